#include "cmd_choice.h"

#include "document.h"
#include "voxel_commands.h"

#include <algorithm>
#include <cstdint>

VCmdChoice::VCmdChoice(VDocument* document, const QString& text, bool modelFollows, Made made)
    : QtCommand(text)
    , document_(document)
    , modelFollows_(modelFollows)
    , made_(made)
{
}

VCmdChoice::~VCmdChoice() = default;

void VCmdChoice::redo()
{
    if (!applied_) {
        applied_ = true;
        if (made_ == Made::OnPush)
            apply(true);
        return;
    }
    apply(true);
    for (const auto& result : results_)
        result->redo();
    emit document_->changed();
}

void VCmdChoice::undo()
{
    // The results were made after the change: they go back before it.
    for (auto it = results_.rbegin(); it != results_.rend(); ++it)
        (*it)->undo();
    apply(false);
    emit document_->changed();
}

unsigned VCmdChoice::cost() const
{
    return unsigned(std::min<uint64_t>(16 + resultsCost(), UINT32_MAX));
}

uint64_t VCmdChoice::resultsCost() const
{
    uint64_t sum = 0;
    for (const auto& result : results_)
        sum += result->cost();
    return sum;
}

bool VCmdChoice::takeResult(QtCommand* command)
{
    if (!modelFollows_ || !qobject_cast<VCmdAddVoxel*>(command))
        return false;
    command->redo();
    results_.emplace_back(command);
    return true;
}

#include "cmd_choice.h"

#include "document.h"
#include "voxel_commands.h"

#include <algorithm>
#include <cstdint>

VCmdChoice::VCmdChoice(VDocument* document, const QString& text, bool modelFollows)
    : QtCommand(text)
    , document_(document)
    , modelFollows_(modelFollows)
{
}

VCmdChoice::~VCmdChoice() = default;

void VCmdChoice::redo()
{
    if (!applied_) {
        applied_ = true;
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
    uint64_t sum = 16;
    for (const auto& result : results_)
        sum += result->cost();
    return unsigned(std::min<uint64_t>(sum, UINT32_MAX));
}

bool VCmdChoice::takeResult(QtCommand* command)
{
    if (!modelFollows_ || !qobject_cast<VCmdAddVoxel*>(command))
        return false;
    command->redo();
    results_.emplace_back(command);
    return true;
}

#include "cmd_step.h"

#include "document.h"

VCmdStep::VCmdStep(VDocument* document, int newStep)
    : QtCommand(QString(), true)
    , document_(document)
    , oldStep_(document->step())
    , newStep_(newStep)
{
}

void VCmdStep::redo()
{
    document_->setStep(newStep_);
}

void VCmdStep::undo()
{
    document_->setStep(oldStep_);
}

unsigned VCmdStep::cost() const
{
    return 12;
}

bool VCmdStep::mergeWith(QtCommand* newer)
{
    auto* other = qobject_cast<VCmdStep*>(newer);
    if (!other || other->oldStep_ != newStep_)
        return false;
    newStep_ = other->newStep_;
    return true;
}

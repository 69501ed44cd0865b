#include "can_print_state.h"

#include "patterns.h"

VCanPrintState::VCanPrintState(VPatterns* patterns)
    : VState(patterns, nullptr)
    , patterns_(patterns)
{
    connect(patterns, &VPatterns::qsignalCurrentChanged, this, &VCanPrintState::checkValidity);
    checkValidity();
}

bool VCanPrintState::isValid()
{
    return valid_;
}

void VCanPrintState::checkValidity()
{
    const bool valid = patterns_->hasCurrent();
    if (valid == valid_)
        return;
    valid_ = valid;
    emit qsignalStateChanged(valid);
}

#include "idle_state.h"

VIdleState::VIdleState(QObject* parent, const VLockUpSource* window)
    : VState(parent, nullptr)
    , window_(window)
{
}

bool VIdleState::isValid()
{
    return !window_->isLockedUp();
}

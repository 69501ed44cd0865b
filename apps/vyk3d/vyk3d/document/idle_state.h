// VIdleState: true while the main window is not locked up. It stores nothing and never signals:
// it is read when a group it belongs to is recomputed for another member's change.
//
// The window is asked through VLockUpSource, which the main window implements; the state is a
// child of that window's object.
#pragma once

#include "state.h"

class VLockUpSource
{
public:
    virtual ~VLockUpSource() = default;
    virtual bool isLockedUp() const = 0;
};

class VIdleState : public VState
{
public:
    // parent is the window's own object, window its lock-up answer (usually the same object).
    VIdleState(QObject* parent, const VLockUpSource* window);

    bool isValid() override;

private:
    const VLockUpSource* window_;
};

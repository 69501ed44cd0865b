// VStateGroup: the AND of several states, itself a state.
//
// The group is recomputed only when one of its members signals a change, so a new group answers
// false until then, whatever its members hold. Members are neither owned nor watched for their
// destruction: each must live as long as any member of the group can still signal.
#pragma once

#include "state.h"

class VStateGroup : public VState
{
    Q_OBJECT

public:
    VStateGroup(QObject* parent, const char* name);
    ~VStateGroup() override;

    bool isValid() override;
    // Appends the member and recomputes the group on its changes; does not recompute now.
    void addState(VState* state);

public slots:
    // Members are asked in the order they were added, up to the first that answers false; a group
    // without members is true. Signals when the result differs from the stored one.
    void updateValidity();

private:
    struct Data;
    Data* d_;
};

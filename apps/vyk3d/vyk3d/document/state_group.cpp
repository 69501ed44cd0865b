#include "state_group.h"

#include <vector>

struct VStateGroup::Data {
    std::vector<VState*> members;
    bool valid = false;
};

VStateGroup::VStateGroup(QObject* parent, const char* name)
    : VState(parent, name)
    , d_(new Data)
{
}

VStateGroup::~VStateGroup()
{
    delete d_;
}

bool VStateGroup::isValid()
{
    return d_->valid;
}

void VStateGroup::addState(VState* state)
{
    d_->members.push_back(state);
    connect(state, &VState::qsignalStateChanged, this, &VStateGroup::updateValidity);
}

void VStateGroup::updateValidity()
{
    bool valid = true;
    for (VState* member : d_->members) {
        if (!member->isValid()) {
            valid = false;
            break;
        }
    }
    if (valid == d_->valid)
        return;
    d_->valid = valid;
    emit qsignalStateChanged(valid);
}

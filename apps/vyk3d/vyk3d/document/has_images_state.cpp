#include "has_images_state.h"

#include "image_list.h"

VHasImagesState::VHasImagesState(VImageList* list)
    : VState(list, nullptr)
    , list_(list)
{
    connect(list, &VImageList::reseted, this, &VHasImagesState::checkValidity);
    connect(list, &VImageList::itemAdded, this, &VHasImagesState::checkValidity);
    connect(list, &VImageList::itemRemoved, this, &VHasImagesState::checkValidity);
    checkValidity();
}

bool VHasImagesState::isValid()
{
    return valid_;
}

void VHasImagesState::checkValidity()
{
    const bool valid = list_->count() != 0;
    if (valid == valid_)
        return;
    valid_ = valid;
    emit qsignalStateChanged(valid);
}

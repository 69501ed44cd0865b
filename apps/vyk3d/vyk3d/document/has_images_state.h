// VHasImagesState: true while the image list holds at least one image. A child of the list.
#pragma once

#include "state.h"

class VImageList;

class VHasImagesState : public VState
{
    Q_OBJECT

public:
    // Checks at once: a list that already has images signals true before anyone can listen.
    explicit VHasImagesState(VImageList* list);

    bool isValid() override;

public slots:
    void checkValidity();

private:
    VImageList* list_;
    bool valid_ = false;
};

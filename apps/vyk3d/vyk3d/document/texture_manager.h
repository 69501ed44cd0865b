// VTextureManager: announces every change of the use-for-texture flag of a calibrated image of a
// group.
//
// Like the voxel manager it watches the groups added to the scene after setScene and their new
// images. Ownership: it holds a reference on the scene. Created directly or by class ID
// (CLSID_VTextureManager). Threads: the signal runs on the thread that changed the image.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component/lock.h"
#include "component/signal.h"

class VScene;

class VTextureManager : public virtual Vcom::CLock
{
public:
    VTextureManager();
    ~VTextureManager() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void setScene(VScene* scene);
    Vcom::Signal<VTextureManager*>* textureImagesChangedSignal();

private:
    struct Data;
    Data* d_;
};

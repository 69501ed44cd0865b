// VVoxelManager: keeps the document's voxel model as a child of the scene and announces a new or
// removed model and every change of an image's use-for-voxel flag.
//
// The manager watches the groups added to the scene after setScene, and the images added to
// those groups. A changed use-for-voxel flag of a calibrated image of a group has the scene
// measure its box again; every change emits voxelImagesChanged.
//
// Ownership: the manager holds a reference on the scene; voxel() hands out a Vcom::Ref. Created
// directly or by class ID (CLSID_VVoxelManager).
// Threads: hasVoxel, voxel, setVoxel and removeVoxel take the component lock (the worker thread
// asks hasVoxel and voxel); image signals arrive on the thread that changed the image.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component/lock.h"
#include "component/signal.h"
#include "component/unknown.h"

class VScene;

namespace Vyk3dApp {
class IVoxel;
}

class VVoxelManager : public virtual Vcom::CLock
{
public:
    VVoxelManager();
    ~VVoxelManager() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // Forgets the old scene and its connections; groups already in the new scene are not watched.
    void setScene(VScene* scene);
    bool hasVoxel();
    // The first voxel model in the scene's tree, or empty.
    Vcom::Ref<Vyk3dApp::IVoxel> voxel();
    // The document holds one model: setVoxel replaces the one there (nothing without a scene), and
    // removeVoxel takes out only the model that is there, so that a command putting back or
    // taking out a model that another replaced meanwhile leaves that other one alone.
    void setVoxel(Vyk3dApp::IVoxel* voxel);
    void removeVoxel(Vyk3dApp::IVoxel* voxel);

    Vcom::Signal<Vyk3dApp::IVoxel*>* voxelChangedSignal();
    Vcom::Signal<VVoxelManager*>* voxelImagesChangedSignal();

private:
    // Holds the scene's lock (nothing without a scene) for the manager's work on the scene's children.
    Vcom::CLocker lockScene();
    struct Data;
    Data* d_;
};

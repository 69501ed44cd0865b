#include "apps/vyk3d/vyk3d/document/voxel_manager.h"

#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"

namespace {

bool inGroup(Vyk3dApp::IImage* image)
{
    void* pointer = nullptr;
    if (!image->QueryInterface(Vcom::IID_ITransform, &pointer))
        return false;
    auto* transform = static_cast<Vcom::ITransform*>(pointer);
    const bool registered = transform->hasParentTransform();
    transform->Release();
    return registered;
}

} // namespace

// Replaced on every setScene: destroying it disconnects it from the old scene's groups and images.
struct VVoxelManager::Data : Vcom::Slots<> {
    VVoxelManager* owner = nullptr;
    VScene* scene = nullptr;
    bool hasVoxel = false;
    Vcom::Signal<Vyk3dApp::IVoxel*> voxelChanged;
    Vcom::Signal<VVoxelManager*> voxelImagesChanged;

    Data(VVoxelManager* manager, VScene* newScene)
        : owner(manager)
        , scene(newScene)
    {
        if (!scene)
            return;
        scene->AddRef();
        scene->groupAddedSignal()->connect(this, &Data::onGroupAdded);
    }
    ~Data() override
    {
        disconnectAll();
        if (scene)
            scene->Release();
    }

    void onGroupAdded(Vyk3dApp::IImageGroup* group)
    {
        group->imageAddedSignal()->connect(this, &Data::onImageAdded);
    }
    void onImageAdded(Vyk3dApp::IImage* image)
    {
        image->objectMaskChangedSignal()->connect(this, &Data::onObjectMask);
        image->useForVoxelChangedSignal()->connect(this, &Data::onUseForVoxel);
    }
    void onObjectMask(Vyk3dApp::IImage*) { }
    void onUseForVoxel(Vyk3dApp::IImage* image)
    {
        if (scene && image->isCalibrated() && inGroup(image))
            scene->updateSceneSize();
        voxelImagesChanged.emitSignal(owner);
    }
};

VVoxelManager::VVoxelManager()
    : d_(new Data(this, nullptr))
{
}

VVoxelManager::~VVoxelManager()
{
    delete d_;
}

bool VVoxelManager::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ILock))
        return offerInterface(static_cast<Vcom::ILock*>(this), out);
    return refuseInterface(out);
}

const char* VVoxelManager::className()
{
    return "VVoxelManager";
}

const GUID* VVoxelManager::classId()
{
    return &CLSID_VVoxelManager;
}

void VVoxelManager::setScene(VScene* scene)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    Data* old = d_;
    d_ = new Data(this, scene);
    delete old;
}

bool VVoxelManager::hasVoxel()
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    return d_->hasVoxel;
}

Vyk3dApp::IVoxel* VVoxelManager::voxel()
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (!d_->scene)
        return nullptr;
    Vcom::IIterator* it = Vcom::createTreeIterator(static_cast<Vcom::ITree*>(d_->scene), 0);
    if (!it)
        return nullptr;
    Vyk3dApp::IVoxel* found = nullptr;
    for (it->reset(); !found && !it->atEnd(); it->next()) {
        void* pointer = nullptr;
        if (it->current()->QueryInterface(Vyk3dApp::IID_IVoxel, &pointer))
            found = static_cast<Vyk3dApp::IVoxel*>(pointer);
    }
    it->Release();
    return found;
}

void VVoxelManager::setVoxel(Vyk3dApp::IVoxel* voxel)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (!d_->scene || !voxel)
        return;
    static_cast<Vcom::ITree*>(d_->scene)->addChild(voxel);
    d_->hasVoxel = true;
    d_->voxelChanged.emitSignal(voxel);
}

void VVoxelManager::removeVoxel(Vyk3dApp::IVoxel* voxel)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (voxel) {
        void* pointer = nullptr;
        if (voxel->QueryInterface(Vcom::IID_ITree, &pointer)) {
            auto* node = static_cast<Vcom::ITree*>(pointer);
            if (Vcom::ITree* parent = node->getParent()) {
                parent->removeChild(voxel);
                parent->Release();
            }
            node->Release();
        }
    }
    d_->hasVoxel = false;
    d_->voxelChanged.emitSignal(nullptr);
}

Vcom::Signal<Vyk3dApp::IVoxel*>* VVoxelManager::voxelChangedSignal()
{
    return &d_->voxelChanged;
}

Vcom::Signal<VVoxelManager*>* VVoxelManager::voxelImagesChangedSignal()
{
    return &d_->voxelImagesChanged;
}

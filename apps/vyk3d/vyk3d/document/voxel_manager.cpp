#include "apps/vyk3d/vyk3d/document/voxel_manager.h"

#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"

namespace {

bool inGroup(Vyk3dApp::IImage* image)
{
    auto transform = Vcom::query<Vcom::ITransform>(image, Vcom::IID_ITransform);
    return transform && transform->hasParentTransform();
}

} // namespace

// Replaced on every setScene: destroying it disconnects it from the old scene's groups and images.
struct VVoxelManager::Data : Vcom::Slots<> {
    VVoxelManager* owner = nullptr;
    Vcom::Ref<VScene> scene;
    bool hasVoxel = false;
    Vcom::Signal<Vyk3dApp::IVoxel*> voxelChanged;
    Vcom::Signal<VVoxelManager*> voxelImagesChanged;

    Data(VVoxelManager* manager, VScene* newScene)
        : owner(manager)
        , scene(Vcom::Ref<VScene>::share(newScene))
    {
        if (!scene)
            return;
        scene->groupAddedSignal()->connect(this, &Data::onGroupAdded);
    }
    // Disconnected before the scene goes (members end after the body).
    ~Data() override { disconnectAll(); }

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

Vcom::CLocker VVoxelManager::lockScene()
{
    // The model is a child of the scene, whose children the pipeline's thread walks under the
    // scene's lock (the scene box reads the groups): a model set or removed without it changes the
    // list under that walk. The scene's lock comes before the manager's, the order in which the
    // scene's signals, sent under its lock, reach the manager.
    return Vcom::CLocker(d_->scene ? static_cast<Vcom::ILock*>(d_->scene.get()) : nullptr);
}

Vcom::Ref<Vyk3dApp::IVoxel> VVoxelManager::voxel()
{
    const Vcom::CLocker scene = lockScene();
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (!d_->scene)
        return nullptr;
    auto it = Vcom::Ref<Vcom::IIterator>::adopt(
        Vcom::createTreeIterator(static_cast<Vcom::ITree*>(d_->scene.get()), 0));
    if (!it)
        return nullptr;
    Vcom::Ref<Vyk3dApp::IVoxel> found;
    for (it->reset(); !found && !it->atEnd(); it->next())
        found = Vcom::query<Vyk3dApp::IVoxel>(it->current(), Vyk3dApp::IID_IVoxel);
    it.reset();
    return found;
}

void VVoxelManager::setVoxel(Vyk3dApp::IVoxel* voxel)
{
    const Vcom::CLocker scene = lockScene();
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (!d_->scene || !voxel)
        return;
    auto* root = static_cast<Vcom::ITree*>(d_->scene.get());
    // The document has one model: the one set replaces any other.
    for (Vcom::Ref<Vyk3dApp::IVoxel> other = this->voxel(); other && other.get() != voxel;
         other = this->voxel())
        root->removeChild(other.get());
    if (!this->voxel())
        root->addChild(voxel);
    d_->hasVoxel = true;
    d_->voxelChanged.emitSignal(voxel);
}

void VVoxelManager::removeVoxel(Vyk3dApp::IVoxel* voxel)
{
    const Vcom::CLocker scene = lockScene();
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    // A model that is no longer the document's (another replaced it) is left alone.
    const Vcom::Ref<Vyk3dApp::IVoxel> current = this->voxel();
    if (!current || current.get() != voxel)
        return;
    if (auto node = Vcom::query<Vcom::ITree>(voxel, Vcom::IID_ITree)) {
        if (auto parent = Vcom::Ref<Vcom::ITree>::adopt(node->getParent()))
            parent->removeChild(voxel);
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

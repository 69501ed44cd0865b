#include "apps/vyk3d/vyk3d/document/texture_manager.h"

#include "apps/vyk3d/vyk3d/document/scene.h"

namespace {

bool inGroup(Vyk3dApp::IImage* image)
{
    auto transform = Vcom::query<Vcom::ITransform>(image, Vcom::IID_ITransform);
    return transform && transform->hasParentTransform();
}

} // namespace

// Replaced on every setScene: destroying it disconnects it from the old scene's groups and images.
struct VTextureManager::Data : Vcom::Slots<> {
    VTextureManager* owner = nullptr;
    Vcom::Ref<VScene> scene;
    Vcom::Signal<VTextureManager*> textureImagesChanged;

    Data(VTextureManager* manager, VScene* newScene)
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
        image->textureOnMaskChangedSignal()->connect(this, &Data::onMask);
        image->textureOffMaskChangedSignal()->connect(this, &Data::onMask);
        image->useForTextureChangedSignal()->connect(this, &Data::onUseForTexture);
    }
    void onMask(Vyk3dApp::IImage*) { }
    void onUseForTexture(Vyk3dApp::IImage* image)
    {
        if (image->isCalibrated() && inGroup(image))
            textureImagesChanged.emitSignal(owner);
    }
};

VTextureManager::VTextureManager()
    : d_(new Data(this, nullptr))
{
}

VTextureManager::~VTextureManager()
{
    delete d_;
}

bool VTextureManager::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ILock))
        return offerInterface(static_cast<Vcom::ILock*>(this), out);
    return refuseInterface(out);
}

const char* VTextureManager::className()
{
    return "VTextureManager";
}

const GUID* VTextureManager::classId()
{
    return &CLSID_VTextureManager;
}

void VTextureManager::setScene(VScene* scene)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    Data* old = d_;
    d_ = new Data(this, scene);
    delete old;
}

Vcom::Signal<VTextureManager*>* VTextureManager::textureImagesChangedSignal()
{
    return &d_->textureImagesChanged;
}

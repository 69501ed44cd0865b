#include "cmd_image_adaptor_manager.h"

#include "cmd_image_adaptor.h"

struct VCmdImageAdaptorManager::Data {
    VDocument* document = nullptr;
    Vcom::Signal<Vyk3dApp::IImageAdjust*> adjustChanged;
    Vcom::Signal<Vyk3dApp::IImagePaint*> paintChanged;
    // Declared last: the adaptor goes before the signals.
    Vcom::Ref<VCmdImageAdaptor> adaptor;
};

VCmdImageAdaptorManager::VCmdImageAdaptorManager(VDocument* document)
    : d_(new Data)
{
    d_->document = document;
}

VCmdImageAdaptorManager::~VCmdImageAdaptorManager()
{
    // The document that owns the manager is going, its pipeline already gone: an adjustment left
    // open must not close its bracket there.
    if (d_->adaptor)
        d_->adaptor->detachDocument();
    delete d_;
}

Vcom::Signal<Vyk3dApp::IImageAdjust*>* VCmdImageAdaptorManager::adjustAdaptorChangedSignal()
{
    return &d_->adjustChanged;
}

Vcom::Signal<Vyk3dApp::IImagePaint*>* VCmdImageAdaptorManager::paintAdaptorChangedSignal()
{
    return &d_->paintChanged;
}

void VCmdImageAdaptorManager::currentImageChanged(Vyk3dApp::IImage* image)
{
    d_->adaptor.reset();
    if (image) {
        d_->adaptor = Vcom::Ref<VCmdImageAdaptor>::adopt(new VCmdImageAdaptor);
        d_->adaptor->setImage(image);
        d_->adaptor->setDocument(d_->document);
    }
    d_->adjustChanged.emitSignal(d_->adaptor.get());
    d_->paintChanged.emitSignal(d_->adaptor.get());
}

#include "cmd_image_adaptor_manager.h"

#include "cmd_image_adaptor.h"

struct VCmdImageAdaptorManager::Data {
    VDocument* document = nullptr;
    VCmdImageAdaptor* adaptor = nullptr;
    Vcom::Signal<Vyk3dApp::IImageAdjust*> adjustChanged;
    Vcom::Signal<Vyk3dApp::IImagePaint*> paintChanged;
};

VCmdImageAdaptorManager::VCmdImageAdaptorManager(VDocument* document)
    : d_(new Data)
{
    d_->document = document;
}

VCmdImageAdaptorManager::~VCmdImageAdaptorManager()
{
    if (d_->adaptor)
        d_->adaptor->Release();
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
    if (d_->adaptor)
        d_->adaptor->Release();
    d_->adaptor = nullptr;
    if (image) {
        d_->adaptor = new VCmdImageAdaptor;
        d_->adaptor->setImage(image);
        d_->adaptor->setDocument(d_->document);
    }
    d_->adjustChanged.emitSignal(d_->adaptor);
    d_->paintChanged.emitSignal(d_->adaptor);
}

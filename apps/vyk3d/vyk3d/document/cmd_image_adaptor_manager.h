// VCmdImageAdaptorManager: makes a fresh VCmdImageAdaptor for each new current image and announces
// it to the tools (adjust first, then paint; null interfaces when no image is current).
//
// Ownership: the document owns the manager, the manager its adaptor; receivers of the signals get
// the interfaces without a reference. GUI thread only.
#pragma once

#include "component/signal.h"

class VDocument;

namespace Vyk3dApp {
class IImage;
class IImageAdjust;
class IImagePaint;
}

class VCmdImageAdaptorManager : public Vcom::Slots<>
{
public:
    explicit VCmdImageAdaptorManager(VDocument* document);
    ~VCmdImageAdaptorManager() override;

    Vcom::Signal<Vyk3dApp::IImageAdjust*>* adjustAdaptorChangedSignal();
    Vcom::Signal<Vyk3dApp::IImagePaint*>* paintAdaptorChangedSignal();
    // Connected to the image list's current-image signal.
    void currentImageChanged(Vyk3dApp::IImage* image);

private:
    struct Data;
    Data* d_;
};

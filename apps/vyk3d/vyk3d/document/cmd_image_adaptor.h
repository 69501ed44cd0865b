// VCmdImageAdaptor: the paint and adjust interfaces of an image that record each finished edit as
// one undo command.
//
// Every call goes on to the image. begin takes a snapshot of the pixels; end compares and pushes a
// VCmdPaint for the lowest changed mask bit over the rectangle that really changed, or a
// VCmdImageChanged when colour bytes changed (every adjustment); cancel puts the snapshot back
// and pushes nothing.
//
// Ownership: a component made directly or by class ID (CLSID_VCmdImageAdaptor); it holds a
// reference on its image, not on the document. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component_ids.h"
#include "libvqt/vqtcore/image_interfaces.h"

class VDocument;

class VCmdImageAdaptor : public virtual Vyk3dApp::IImagePaint, public virtual Vyk3dApp::IImageAdjust
{
public:
    VCmdImageAdaptor();
    ~VCmdImageAdaptor() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void setImage(Vyk3dApp::IImage* image);
    void setDocument(VDocument* document);

    void beginPaint() override;
    void endPaint() override;
    void cancelPaint() override;
    void paint(VMaskOp* op) override;

    void beginAdjust() override;
    void endAdjust() override;
    void cancelAdjust() override;
    void brightnessContrast(double brightness, double contrast) override;
    void rgb(double red, double green, double blue, double fourth) override;

private:
    struct Data;
    Data* d_;
};

// VCmdImageAdaptor: the paint and adjust interfaces of an image that record each finished edit as
// one undo command.
//
// Every call goes on to the image. begin takes a snapshot of the pixels; end compares and pushes a
// VCmdPaint for the lowest changed mask bit over the rectangle that really changed, or a
// VCmdImageChanged when colour bytes changed (every adjustment); cancel puts the snapshot back
// and pushes nothing.
//
// An adjustment writes the pixels from its first brightnessContrast or rgb to its end or cancel,
// across the events of a dialog: the first write opens the document's VChangePixels bracket (which
// stops a step reading the pixels first) and the end, the cancel or the adaptor's destruction
// closes it. A cancel without a write leaves the pixels alone.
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
    // A bracket open on the previous document is closed there first.
    void setDocument(VDocument* document);
    // The document is being destroyed: the adaptor forgets it, and an open bracket with it, without
    // calling it again.
    void detachDocument();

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
    // Ends the stroke or adjustment; with restore, the snapshot of its start goes back.
    void cancelEdit(bool restore);

    struct Data;
    Data* d_;
};

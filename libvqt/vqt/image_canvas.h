// The ready-made canvas that shows an image: the pixels of an image-data source of the document
// (Vyk3dApp::IImageData) or the output of a VqtDrawingSource.
//
// The canvas holds one reference to its image source and none to its drawing source; an enabled
// drawing source wins over the image source. Pixels in another format than BGRA32 are converted
// once per change into a copy the canvas owns; BGRA32 pixels are blitted straight at every paint.
// The canvas takes the size of the source's pixels when the source is set and again on each change
// signal, and never samples outside the pixels it currently has. The source's signals are
// handled in the emitting thread, which for the document's images is the GUI thread.
#pragma once

#include "libvqt/vqt/2d_canvas.h"

class VqtDrawingSource;

namespace Vyk3dApp {
class IImageData;
}

class VqtImageCanvas : public Vqt2dCanvas
{
public:
    explicit VqtImageCanvas(QObject* parent = nullptr, const char* name = nullptr);
    ~VqtImageCanvas() override;

    void drawImage(
        VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override;

    // Null removes the source. Neither emits qsignalUpdate for a drawing source.
    virtual void setDrawingSource(VqtDrawingSource* source);
    virtual void setImageSource(Vyk3dApp::IImageData* source);

    Vyk3dApp::IImageData* imageSource() const;
    VqtDrawingSource* drawingSource() const;
    // The BGRA32 copy of pixels in another format, or null.
    const VykImage* convertedCopy() const;

private:
    struct Holder;
    Holder* d;
};

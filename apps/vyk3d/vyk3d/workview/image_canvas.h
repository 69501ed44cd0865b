// VImageCanvas: the canvas that shows the document's current photograph in the work view; the
// base of the canvases of the adjust, calibrate and mask steps.
//
// The canvas holds one counted reference on the shown image. Its size is the image's pixel size,
// (-1, -1) without an image. Drawing acquires the image's pixels for the duration of one
// drawImage and copies them, scaled by nearest neighbour, into the view's off-screen image. The
// canvas is a receiver of component signals (the current-image signal calls setImage) and leaves
// them when destroyed. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/work_canvas.h"
#include "component/signal.h"

namespace Vyk3dApp {
class IImage;
}

class VImageCanvas : public VWorkCanvas, public Vcom::Slots<>
{
    Q_OBJECT

public:
    VImageCanvas(VWorkView* view, const char* name);
    ~VImageCanvas() override;

    // The image's size, (-1, -1) without one.
    QSize size() override;
    void drawImage(
        VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override;

    // The shown image, without a new reference.
    virtual Vyk3dApp::IImage* image();
    // Takes a reference on the new image before dropping the old one, then asks the view to
    // recompute and redraw, whether or not this canvas is shown.
    virtual void setImage(Vyk3dApp::IImage* image);

private:
    struct Private;
    Private* d;
};

// VPaintCanvas: the mask step's canvas ("paintCanvas"). It shows the image with the painted mask
// bit as a tinted overlay and holds what the mask tools need: the paint state and the paint target
// of the current image.
//
// Overlay rule, per pixel of the scaled copy: the pixel is marked when exactly one of "display
// inverse is on" and "the pixel's mask byte has the painted bit" holds; a marked pixel has its
// red, green and blue halved and then the top bit of its display channel (red, green or blue)
// set. Before the paint observer has been registered with VPaint::addObserver the plain image is
// drawn.
//
// The canvas owns its paint observer, which holds a counted reference on the paint target; the
// paint state is not owned. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/image_canvas.h"

class VPaint;
class VPaintObserver;

namespace Vyk3dApp {
class IImagePaint;
}

class VPaintCanvas : public VImageCanvas
{
    Q_OBJECT

public:
    VPaintCanvas(VWorkView* view, const char* name);
    ~VPaintCanvas() override;

    void drawImage(
        VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override;

    // The paint state last received by the observer, null before its registration.
    virtual VPaint* paintState();
    virtual Vyk3dApp::IImagePaint* imagePaint();
    // Takes a reference on the new target and drops the old one; nothing is redrawn.
    virtual void setImagePaint(Vyk3dApp::IImagePaint* paint);

    // The observer to register with VPaint::addObserver.
    VPaintObserver* paintObserver() const;

private:
    class Observer;
    Observer* observer_;
};

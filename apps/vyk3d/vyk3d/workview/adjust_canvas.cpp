/*
 * Keeps the adjust step's target in a private block that the canvas owns and that its destructor
 * frees.
 */
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"

#include "libvqt/vqtcore/image_interfaces.h"

struct VAdjustCanvas::Private {
    Vcom::Ref<Vyk3dApp::IImageAdjust> target;
};

VAdjustCanvas::VAdjustCanvas(VWorkView* view, const char* name)
    : VImageCanvas(view, name)
    , d(new Private)
{
}

VAdjustCanvas::~VAdjustCanvas()
{
    delete d;
}

void VAdjustCanvas::setAdjustTarget(Vyk3dApp::IImageAdjust* target)
{
    d->target = Vcom::Ref<Vyk3dApp::IImageAdjust>::share(target);
}

Vyk3dApp::IImageAdjust* VAdjustCanvas::adjustTarget()
{
    // The caller gets no reference of its own.
    return d->target.get();
}

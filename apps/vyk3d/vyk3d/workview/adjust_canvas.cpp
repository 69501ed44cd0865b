#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"

#include "libvqt/vqtcore/image_interfaces.h"

struct VAdjustCanvas::Private {
    Vyk3dApp::IImageAdjust* target = nullptr;
};

VAdjustCanvas::VAdjustCanvas(VWorkView* view, const char* name)
    : VImageCanvas(view, name)
    , d(new Private)
{
}

VAdjustCanvas::~VAdjustCanvas()
{
    if (d->target)
        d->target->Release();
    delete d;
}

void VAdjustCanvas::setAdjustTarget(Vyk3dApp::IImageAdjust* target)
{
    if (target)
        target->AddRef();
    Vyk3dApp::IImageAdjust* old = d->target;
    d->target = target;
    if (old)
        old->Release();
}

Vyk3dApp::IImageAdjust* VAdjustCanvas::adjustTarget()
{
    return d->target;
}

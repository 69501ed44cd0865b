#include "apps/vyk3d/vyk3d/workview/image_canvas.h"

#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image_ops.h"

struct VImageCanvas::Private {
    Vyk3dApp::IImage* image = nullptr;
};

VImageCanvas::VImageCanvas(VWorkView* view, const char* name)
    : VWorkCanvas(view, name)
    , d(new Private)
{
}

VImageCanvas::~VImageCanvas()
{
    // Leave the component signals before the image goes, so no emission reaches a half-gone
    // canvas.
    disconnectAll();
    if (d->image)
        d->image->Release();
    delete d;
}

QSize VImageCanvas::size()
{
    if (!d->image)
        return QSize(-1, -1);
    return QSize(d->image->width(), d->image->height());
}

void VImageCanvas::drawImage(
    VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh)
{
    if (!d->image)
        return;
    auto* data = Vcom::detail::query<Vyk3dApp::IImageData>(d->image, Vyk3dApp::IID_IImageData);
    if (!data)
        return;
    if (VykImage* pixels = data->acquirePixels()) {
        vyk_image_blit_scaled(target, x, y, w, h, pixels, sx, sy, sw, sh);
        data->releasePixels();
    }
    data->Release();
}

Vyk3dApp::IImage* VImageCanvas::image()
{
    return d->image;
}

void VImageCanvas::setImage(Vyk3dApp::IImage* image)
{
    if (image)
        image->AddRef();
    Vyk3dApp::IImage* old = d->image;
    d->image = image;
    if (old)
        old->Release();
    if (VWorkView* v = view())
        v->updateView();
}

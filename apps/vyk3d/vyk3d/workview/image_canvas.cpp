/*
 * Holds the shown image through a counted reference in a private block, and draws it by asking the
 * image for its pixel-data interface and blitting a scaled pixel loan into the target.
 */
#include "apps/vyk3d/vyk3d/workview/image_canvas.h"

#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image_ops.h"

struct VImageCanvas::Private {
    Vcom::Ref<Vyk3dApp::IImage> image;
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
    // An image without the data interface, or one whose loan fails, draws nothing and leaves the
    // target block as it was.
    auto data = d->image.query<Vyk3dApp::IImageData>(Vyk3dApp::IID_IImageData);
    if (!data)
        return;
    if (const Vyk3dApp::PixelLoan pixels(data.get()); pixels)
        vyk_image_blit_scaled(target, x, y, w, h, pixels.get(), sx, sy, sw, sh);
}

Vyk3dApp::IImage* VImageCanvas::image()
{
    return d->image.get();
}

void VImageCanvas::setImage(Vyk3dApp::IImage* image)
{
    d->image = Vcom::Ref<Vyk3dApp::IImage>::share(image);
    // A canvas that has no view yet only stores the image.
    if (VWorkView* v = view())
        v->updateView();
}

#include "libvqt/vqt/image_canvas.h"

#include "apps/vyk3d/vyk3d/document/image_interfaces.h"
#include "libvqt/vqt/drawing_source.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Nearest-neighbour blit of the source region (sx, sy, sw, sh) into the block (x, y, w, h) of the
// target, limited to the target pixels whose samples fall inside the source and to the target
// itself, so a region reaching past the pixels (a source that shrank, rounding at the far edge)
// draws what there is instead of being refused or read out of bounds.
void blitInside(VykImage* target, int x, int y, int w, int h, const VykImage* source, double sx, double sy,
    double sw, double sh)
{
    if (!target || !target->pixels || !source || !source->pixels || w <= 0 || h <= 0 || !(sw > 0.0)
        || !(sh > 0.0))
        return;
    // One axis: destination start d, count n, source start s and the step f in source units per
    // destination pixel; the sample of destination pixel i is floor(s + i * f) in 16.16 fixed
    // point, as the foundation's blit steps.
    const auto clip = [](int& d, int& n, double& s, double f, int sourceSize, int targetSize) {
        if (!std::isfinite(s) || !std::isfinite(f))
            return false;
        int64_t i0 = 0, i1 = n;
        if (s < 0.0)
            i0 = static_cast<int64_t>(std::ceil(-s / f));
        const double limit = (sourceSize - s) / f;
        if (limit < static_cast<double>(i1))
            i1 = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(limit)));
        i0 = std::max<int64_t>(i0, -int64_t(d));
        i1 = std::min<int64_t>(i1, int64_t(targetSize) - d);
        if (i1 <= i0)
            return false;
        s = std::max(0.0, s + static_cast<double>(i0) * f);
        d += static_cast<int>(i0);
        n = static_cast<int>(i1 - i0);
        // Rounding may leave the last sample on the far edge; step back until it is inside.
        while (n > 0) {
            const int64_t first = static_cast<int64_t>(std::floor(s * 65536.0));
            const int64_t step = static_cast<int64_t>(std::floor(n * f * 65536.0 / n));
            if (((first + (n - 1) * step) >> 16) < sourceSize)
                break;
            --n;
        }
        return n > 0;
    };
    const double fx = sw / w, fy = sh / h;
    if (!clip(x, w, sx, fx, source->width, target->width) || !clip(y, h, sy, fy, source->height, target->height))
        return;
    vyk_image_blit_scaled(target, x, y, w, h, source, sx, sy, w * fx, h * fy);
}

} // namespace

struct VqtImageCanvas::Holder : public Vcom::Slots<> {
    VqtImageCanvas* canvas;
    Vyk3dApp::IImageData* imageSource = nullptr;
    VqtDrawingSource* drawingSource = nullptr;
    VykImage* copy = nullptr;

    explicit Holder(VqtImageCanvas* owner)
        : canvas(owner)
    {
    }

    ~Holder() override
    {
        // Leave every signal before the source may go with the last reference.
        disconnectAll();
        vyk_image_free(copy);
        if (imageSource)
            imageSource->Release();
    }

    // Renews the BGRA32 copy and reports the size of the pixels now held (-1 x -1 without).
    QSize refreshCopy()
    {
        vyk_image_free(copy);
        copy = nullptr;
        QSize size(-1, -1);
        if (!imageSource)
            return size;
        if (VykImage* pixels = imageSource->acquirePixels()) {
            size = QSize(pixels->width, pixels->height);
            if (pixels->format != VYK_PIXEL_BGRA32)
                copy = vyk_image_convert(pixels, VYK_PIXEL_BGRA32);
            imageSource->releasePixels();
        }
        return size;
    }

    // A changed image may have a new size; the views must learn it before they paint again.
    void refreshAfterChange()
    {
        const QSize size = refreshCopy();
        if (size.isValid() && size != canvas->size())
            canvas->setSize(size);
    }

    void imageChanged(Vyk3dApp::IImageData*)
    {
        refreshAfterChange();
        emit canvas->qsignalUpdate();
    }

    void drawingChanged(VqtDrawingSource*) { emit canvas->qsignalUpdate(); }

    void drawingRegionChanged(const VykRect* r) { emit canvas->qsignalUpdateRegion(r); }
};

VqtImageCanvas::VqtImageCanvas(QObject* parent, const char* name)
    : Vqt2dCanvas(parent, name)
    , d(new Holder(this))
{
    setSize(QSize(0, 0));
}

VqtImageCanvas::~VqtImageCanvas()
{
    delete d;
}

Vyk3dApp::IImageData* VqtImageCanvas::imageSource() const
{
    return d->imageSource;
}

VqtDrawingSource* VqtImageCanvas::drawingSource() const
{
    return d->drawingSource;
}

const VykImage* VqtImageCanvas::convertedCopy() const
{
    return d->copy;
}

void VqtImageCanvas::drawImage(VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh)
{
    if (!d->drawingSource && !d->imageSource)
        return;
    if (d->drawingSource && d->drawingSource->enabled()) {
        d->drawingSource->draw(target, x, y, w, h, sx, sy, sw, sh);
        return;
    }
    if (d->copy) {
        blitInside(target, x, y, w, h, d->copy, sx, sy, sw, sh);
        return;
    }
    if (!d->imageSource)
        return;
    if (VykImage* pixels = d->imageSource->acquirePixels()) {
        blitInside(target, x, y, w, h, pixels, sx, sy, sw, sh);
        d->imageSource->releasePixels();
    }
}

void VqtImageCanvas::setImageSource(Vyk3dApp::IImageData* source)
{
    Vyk3dApp::IImageData* old = d->imageSource;
    if (source) {
        d->imageSource = source;
        source->AddRef();
        if (VykImage* pixels = source->acquirePixels()) {
            setSize(QSize(pixels->width, pixels->height));
            source->releasePixels();
        }
        // The same source set again is first connected a second time and then loses its oldest
        // connection below, so it stays connected once.
        source->pixelsChangedSignal()->connect(d, &Holder::imageChanged);
    }
    d->refreshCopy();
    if (!source) {
        d->imageSource = nullptr;
        setSize(QSize(0, 0));
    }
    if (old) {
        old->pixelsChangedSignal()->disconnect(d);
        old->Release();
    }
    emit qsignalUpdate();
}

void VqtImageCanvas::setDrawingSource(VqtDrawingSource* source)
{
    if (VqtDrawingSource* old = d->drawingSource) {
        old->changedSignal()->removeReceiver(d);
        old->regionChangedSignal()->removeReceiver(d);
        d->removeSender(old->changedSignal());
        d->removeSender(old->regionChangedSignal());
        d->drawingSource = nullptr;
    }
    if (source) {
        setSize(QSize(source->width(), source->height()));
        d->drawingSource = source;
        source->changedSignal()->connect(d, &Holder::drawingChanged);
        source->regionChangedSignal()->connect(d, &Holder::drawingRegionChanged);
    } else {
        setSize(QSize(0, 0));
    }
}

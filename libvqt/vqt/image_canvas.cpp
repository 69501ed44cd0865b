#include "libvqt/vqt/image_canvas.h"

#include "libvqt/vqt/drawing_source.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Nearest-neighbour blit of the source region (sx, sy, sw, sh) into the block (x, y, w, h) of the
// target, both BGRA32. Target pixel i of a row shows the source pixel under its centre,
// floor(sx + (i + 0.5) * sw / w), so at an integer zoom every source pixel becomes an exact
// zoom x zoom block wherever the region starts. Target pixels whose centre falls outside the source
// (a source that shrank, rounding at the far edge) and pixels outside the target are left alone.
void blitInside(VykImage* target, int x, int y, int w, int h, const VykImage* source, double sx, double sy,
    double sw, double sh)
{
    if (!target || !target->pixels || !source || !source->pixels || w <= 0 || h <= 0 || !(sw > 0.0)
        || !(sh > 0.0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sw)
        || !std::isfinite(sh))
        return;
    if (target->format != VYK_PIXEL_BGRA32 || source->format != VYK_PIXEL_BGRA32)
        return;
    const double fx = sw / w, fy = sh / h;
    const auto sample = [](double start, double step, int i) { return std::floor(start + (i + 0.5) * step); };
    // The samples grow with i, so the usable columns are one run [first, last).
    const int tx0 = std::max(x, 0), tx1 = std::min<int64_t>(int64_t(x) + w, target->width);
    int first = tx0, last = tx1;
    while (first < last && sample(sx, fx, first - x) < 0.0)
        ++first;
    while (last > first && sample(sx, fx, last - 1 - x) >= source->width)
        --last;
    if (first >= last)
        return;
    std::vector<int32_t> columns(size_t(last - first));
    for (int tx = first; tx < last; ++tx)
        columns[size_t(tx - first)] = static_cast<int32_t>(sample(sx, fx, tx - x));
    const int ty0 = std::max(y, 0), ty1 = std::min<int64_t>(int64_t(y) + h, target->height);
    const auto* src = reinterpret_cast<const uint32_t*>(source->pixels);
    auto* dst = reinterpret_cast<uint32_t*>(target->pixels);
    const size_t count = columns.size();
    double previousRow = -1.0;
    const uint32_t* previous = nullptr;
    for (int ty = ty0; ty < ty1; ++ty) {
        const double row = sample(sy, fy, ty - y);
        if (row < 0.0 || row >= source->height)
            continue;
        uint32_t* out = dst + size_t(ty) * size_t(target->width) + size_t(first);
        if (row == previousRow && previous) {
            // Zoomed in, neighbouring rows show the same source row.
            std::memcpy(out, previous, count * 4);
        } else {
            const uint32_t* in = src + size_t(row) * size_t(source->width);
            for (size_t i = 0; i < count; ++i)
                out[i] = in[columns[i]];
        }
        previousRow = row;
        previous = out;
    }
}

} // namespace

struct VqtImageCanvas::Holder : public Vcom::Slots<> {
    VqtImageCanvas* canvas;
    Vcom::Ref<Vyk3dApp::IImageData> imageSource;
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
    }

    // Renews the BGRA32 copy and reports the size of the pixels now held (-1 x -1 without).
    QSize refreshCopy()
    {
        vyk_image_free(copy);
        copy = nullptr;
        QSize size(-1, -1);
        if (!imageSource)
            return size;
        if (const Vyk3dApp::PixelLoan pixels(imageSource.get()); pixels) {
            size = QSize(pixels->width, pixels->height);
            if (pixels->format != VYK_PIXEL_BGRA32)
                copy = vyk_image_convert(pixels.get(), VYK_PIXEL_BGRA32);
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
    return d->imageSource.get();
}

VqtDrawingSource* VqtImageCanvas::drawingSource() const
{
    return d->drawingSource;
}

const VykImage* VqtImageCanvas::convertedCopy() const
{
    return d->copy;
}

void VqtImageCanvas::drawImage(
    VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh)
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
    if (const Vyk3dApp::PixelLoan pixels(d->imageSource.get()); pixels)
        blitInside(target, x, y, w, h, pixels.get(), sx, sy, sw, sh);
}

void VqtImageCanvas::setImageSource(Vyk3dApp::IImageData* source)
{
    Vcom::Ref<Vyk3dApp::IImageData> old;
    if (source) {
        old = std::exchange(d->imageSource, Vcom::Ref<Vyk3dApp::IImageData>::share(source));
        if (const Vyk3dApp::PixelLoan pixels(source); pixels)
            setSize(QSize(pixels->width, pixels->height));
        // The same source set again is first connected a second time and then loses its oldest
        // connection below, so it stays connected once.
        source->pixelsChangedSignal()->connect(d, &Holder::imageChanged);
    }
    d->refreshCopy();
    if (!source) {
        old = std::move(d->imageSource);
        setSize(QSize(0, 0));
    }
    if (old) {
        old->pixelsChangedSignal()->disconnect(d);
        old.reset();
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

#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"

#include "apps/vyk3d/vyk3d/document/paint.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

class VPaintCanvas::Observer : public VPaintObserver
{
public:
    ~Observer() override
    {
        // Leave the component signals before the target goes.
        disconnectAll();
        target.reset();
    }
    void slotModeChanged(VPaint* p) override { paint = p; }
    void slotMaskIndexChanged(VPaint* p) override { paint = p; }
    void slotDisplayColorChanged(VPaint* p) override { paint = p; }
    void slotDisplayInverseChanged(VPaint* p) override { paint = p; }

    Vcom::Ref<Vyk3dApp::IImagePaint> target;
    VPaint* paint = nullptr;
};

namespace {

int nibble(VykPixelFormat format, int shift)
{
    return int((format >> shift) & 0xfu);
}

// 16.16 position of a source coordinate, kept in 64 bits so that large images and large offsets
// neither wrap nor lose the integer part.
int64_t fixed(double v)
{
    v = std::trunc(v * 65536.0);
    if (!(v > -9.0e15 && v < 9.0e15))
        return 0;
    return int64_t(v);
}

// The scaled copy with the mask overlay: both images four bytes per pixel in the same format, the
// destination block inside the destination. Every source index is clamped to the image, so no
// rounding of the steps reads outside it.
void drawMasked(VykImage* target, int x, int y, int w, int h, const VykImage* source, double sx,
    double sy, double sw, double sh, int maskBit, int displayColor, bool inverse)
{
    const VykPixelFormat format = source->format;
    const int redPos = nibble(format, 24), greenPos = nibble(format, 20), bluePos = nibble(format, 16);
    const int maskPos = nibble(format, 12);
    const int displayPos = displayColor == 1 ? greenPos : displayColor == 2 ? bluePos : redPos;

    uint32_t halfKeep = 0; // the colour bytes, each shifted right by one bit
    for (int pos : {redPos, greenPos, bluePos})
        if (pos < 4)
            halfKeep |= 0x7fu << (8 * pos);
    const uint32_t otherKeep = ~(halfKeep | (halfKeep << 1));
    const uint32_t tint = displayPos < 4 ? 0x80u << (8 * displayPos) : 0;
    // Bit maskBit of the mask byte, or nothing when the format has none or the bit is not one.
    const uint32_t maskTest
        = maskPos < 4 && maskBit >= 0 && maskBit < 8 ? (1u << maskBit) << (8 * maskPos) : 0;
    const uint32_t invert = inverse ? maskTest : 0;

    const int64_t x0 = fixed(sx), y0 = fixed(sy);
    const int64_t dx = fixed(sw / w), dy = fixed(sh / h);
    const int64_t lastX = source->width - 1, lastY = source->height - 1;

    std::vector<uint32_t> columns(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i) {
        int64_t c = (x0 + i * dx) >> 16;
        columns[size_t(i)] = uint32_t(c < 0 ? 0 : c > lastX ? lastX : c);
    }
    const size_t sourceStride = size_t(source->width) * 4;
    const size_t targetStride = size_t(target->width) * 4;
    int64_t previousRow = -1;
    for (int j = 0; j < h; ++j) {
        int64_t r = (y0 + j * dy) >> 16;
        r = r < 0 ? 0 : r > lastY ? lastY : r;
        uint8_t* to = target->pixels + size_t(y + j) * targetStride + size_t(x) * 4;
        // Zoomed in, neighbouring rows sample the same source row: copy the finished one.
        if (r == previousRow) {
            std::memcpy(to, to - targetStride, size_t(w) * 4);
            continue;
        }
        previousRow = r;
        const uint8_t* from = source->pixels + size_t(r) * sourceStride;
        uint32_t previousColumn = ~0u, shown = 0;
        for (int i = 0; i < w; ++i, to += 4) {
            const uint32_t column = columns[size_t(i)];
            if (column != previousColumn) {
                previousColumn = column;
                std::memcpy(&shown, from + size_t(column) * 4, 4);
                // Marked when exactly one of "inverse" and "bit set" holds.
                if (((shown & maskTest) ^ invert) != 0)
                    shown = (((shown >> 1) & halfKeep) | (shown & otherKeep)) | tint;
            }
            std::memcpy(to, &shown, 4);
        }
    }
}

} // namespace

VPaintCanvas::VPaintCanvas(VWorkView* view, const char* name)
    : VImageCanvas(view, name)
    , observer_(new Observer)
{
}

VPaintCanvas::~VPaintCanvas()
{
    delete observer_;
}

void VPaintCanvas::drawImage(
    VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh)
{
    Vyk3dApp::IImage* shown = image();
    if (!shown)
        return;
    VPaint* paint = observer_->paint;
    if (!paint) {
        VImageCanvas::drawImage(target, x, y, w, h, sx, sy, sw, sh);
        return;
    }
    auto data = Vcom::query<Vyk3dApp::IImageData>(shown, Vyk3dApp::IID_IImageData);
    if (!data)
        return;
    if (const Vyk3dApp::PixelLoan loan(data.get()); loan) {
        const VykImage* pixels = loan.get();
        const bool sameFormat = target && target->format == pixels->format && (target->format >> 28) == 4;
        const bool inside = target && target->pixels && w > 0 && h > 0 && x >= 0 && y >= 0
            && int64_t(x) + w <= target->width && int64_t(y) + h <= target->height;
        if (sameFormat && inside && pixels->width > 0 && pixels->height > 0 && pixels->pixels) {
            drawMasked(target, x, y, w, h, pixels, sx, sy, sw, sh, paint->maskIndex(),
                paint->displayColor(), paint->displayInverse());
        } else if (!sameFormat) {
            // Another destination format never comes from the work view: the plain picture.
            vyk_image_blit_scaled(target, x, y, w, h, pixels, sx, sy, sw, sh);
        }
    }
}

VPaint* VPaintCanvas::paintState()
{
    return observer_->paint;
}

Vyk3dApp::IImagePaint* VPaintCanvas::imagePaint()
{
    return observer_->target.get();
}

void VPaintCanvas::setImagePaint(Vyk3dApp::IImagePaint* paint)
{
    observer_->target = Vcom::Ref<Vyk3dApp::IImagePaint>::share(paint);
}

VPaintObserver* VPaintCanvas::paintObserver() const
{
    return observer_;
}

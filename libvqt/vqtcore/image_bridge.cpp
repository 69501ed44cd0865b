#include "libvqt/vqtcore/image_bridge.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <cstring>

namespace {

// Formats whose fourth nibble is a real alpha channel (in indexed-8 it is the palette index).
bool hasAlpha(VykPixelFormat format)
{
    return ((format >> 12) & 0xf) != 0xf && format != VYK_PIXEL_INDEXED8;
}

} // namespace

VqtImageBridge::VqtImageBridge(const VykImage* image)
    : image_(image ? vyk_image_convert(image, VYK_PIXEL_BGRA32) : nullptr)
{
    // The foundation leaves alpha 0 where the source has none; toolkit images read that as fully
    // transparent, so such pixels become opaque here.
    if (image_ && !hasAlpha(image->format)) {
        const size_t count = static_cast<size_t>(image_->width) * image_->height;
        for (size_t i = 0; i < count; ++i)
            image_->pixels[4 * i + 3] = 255;
    }
}

VqtImageBridge::VqtImageBridge(const QImage& image)
    : image_(nullptr)
{
    if (image.isNull())
        return;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    image_ = vyk_image_new(VYK_PIXEL_BGRA32, argb.width(), argb.height());
    if (!image_)
        return;
    const size_t row = static_cast<size_t>(argb.width()) * 4;
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(image_->pixels + row * y, argb.constScanLine(y), row);
}

VqtImageBridge::~VqtImageBridge()
{
    vyk_image_free(image_);
}

const VykImage* VqtImageBridge::image() const
{
    return image_;
}

VykImage* VqtImageBridge::takeImage()
{
    VykImage* image = image_;
    image_ = nullptr;
    return image;
}

QImage VqtImageBridge::toQImage() const
{
    if (!image_)
        return QImage();
    const QImage view(
        image_->pixels, image_->width, image_->height, image_->width * 4, QImage::Format_ARGB32);
    return view.copy();
}

QPixmap VqtImageBridge::toPixmap() const
{
    return QPixmap::fromImage(toQImage());
}

#include "libvqt/vqt/offscreen_buffer.h"

#include "libvyk/image.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

// The bitmap is a QImage in Format_RGB32: on a little-endian machine its 0xffRRGGBB words are the
// bytes blue, green, red, fourth, which is the BGRA32 layout the canvases write, and its rows of
// 4 * width bytes have no gap.
struct VqtOffscreenBuffer::Private {
    int width = 0;
    int height = 0;
    VykImage header {};
    QImage bitmap;

    void dropBitmap()
    {
        bitmap = QImage();
        std::memset(&header, 0, sizeof header);
    }
};

VqtOffscreenBuffer::VqtOffscreenBuffer()
    : d(new Private)
{
}

VqtOffscreenBuffer::~VqtOffscreenBuffer()
{
    delete d;
}

void VqtOffscreenBuffer::reserve(int w, int h)
{
    if (d->width >= w && d->height >= h)
        return;
    d->width = w;
    d->height = h;
    d->dropBitmap();
}

VykImage* VqtOffscreenBuffer::image()
{
    if (d->bitmap.isNull() && d->width > 0 && d->height > 0) {
        QImage bitmap(d->width, d->height, QImage::Format_RGB32);
        if (!bitmap.isNull() && bitmap.bytesPerLine() == 4 * qsizetype(d->width)) {
            d->bitmap = std::move(bitmap);
            if (!vyk_image_init(
                    &d->header, VYK_PIXEL_BGRA32, d->width, d->height, d->bitmap.bits(), nullptr, 1))
                d->dropBitmap();
        }
    }
    return &d->header;
}

void VqtOffscreenBuffer::blit(QPainter* painter, int dx, int dy, int w, int h, int sx, int sy)
{
    if (!painter || d->bitmap.isNull())
        return;
    // Clip the source block to the bitmap and move the destination along.
    if (sx < 0) {
        w += sx, dx -= sx, sx = 0;
    }
    if (sy < 0) {
        h += sy, dy -= sy, sy = 0;
    }
    w = std::min(w, d->width - sx);
    h = std::min(h, d->height - sy);
    if (w <= 0 || h <= 0)
        return;
    // Canvases may leave anything in the fourth byte (photographs carry alpha 0 or a mask there);
    // the copy must be opaque, and Format_RGB32 promises 0xff in that byte.
    // Through the header's pointer: bits() could detach and leave the header behind.
    uint8_t* bits = d->header.pixels;
    const qsizetype stride = d->bitmap.bytesPerLine();
    for (int y = sy; y < sy + h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bits + y * stride) + sx;
        for (int x = 0; x < w; ++x)
            row[x] |= 0xff000000u;
    }
    const QPainter::CompositionMode mode = painter->compositionMode();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPoint(dx, dy), d->bitmap, QRect(sx, sy, w, h));
    painter->setCompositionMode(mode);
}

int VqtOffscreenBuffer::width() const
{
    return d->width;
}

int VqtOffscreenBuffer::height() const
{
    return d->height;
}

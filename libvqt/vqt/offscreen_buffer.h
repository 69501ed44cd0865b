// The scratch bitmap through which the 2-D views paint.
//
// A view reserves the size of the area it repaints, lets its canvas write pixels straight into
// image() (a BGRA32 VykImage header that borrows the bitmap's pixels, rows top to bottom, no gap
// between rows) and copies the finished rectangle to the screen with blit(). The bitmap is kept
// between paints and replaced only when a larger one is needed. The buffer owns the pixels; the
// header stays valid until the next reserve() that grows the size. GUI thread only.
#pragma once

class QPainter;
struct VykImage;

class VqtOffscreenBuffer
{
public:
    VqtOffscreenBuffer();
    ~VqtOffscreenBuffer();
    VqtOffscreenBuffer(const VqtOffscreenBuffer&) = delete;
    VqtOffscreenBuffer& operator=(const VqtOffscreenBuffer&) = delete;

    // Nothing when the remembered size covers (w, h); otherwise the size becomes exactly (w, h),
    // also in a dimension that was larger, and the bitmap is dropped until the next image().
    void reserve(int w, int h);
    // The header over the bitmap's pixels, making the bitmap first; without pixels (an empty size
    // or no memory) a header with null pixels and zero size.
    VykImage* image();
    // Copies (sx, sy, w, h) of the bitmap to (dx, dy) of the painter's device, opaque whatever the
    // fourth byte holds; nothing without a bitmap. The rectangle is clipped to the bitmap.
    void blit(QPainter* painter, int dx, int dy, int w, int h, int sx, int sy);

    int width() const;
    int height() const;

private:
    struct Private;
    Private* d;
};

// Conversion between the foundation's VykImage and the toolkit's QImage and QPixmap.
//
// Every conversion goes through 32-bit pixels stored blue, green, red, alpha (BGRA32), the byte
// order of the toolkit's 32-bit ARGB images on a little-endian machine; alpha stays alpha. A bridge owns the
// image it holds; toQImage and toPixmap return deep copies, so they outlive the bridge.
//
// A bridge is used by one thread at a time; QPixmaps are made on the GUI thread only.
#pragma once

#include <QImage>
#include <QPixmap>

struct VykImage;

class VqtImageBridge
{
public:
    // A BGRA32 copy of the image; null stays null, a failed conversion holds null. Pixels of a
    // format without alpha come out opaque (alpha 255).
    explicit VqtImageBridge(const VykImage* image);
    // The toolkit image converted to 32 bits per pixel (not premultiplied) and copied.
    explicit VqtImageBridge(const QImage& image);
    ~VqtImageBridge();
    VqtImageBridge(const VqtImageBridge&) = delete;
    VqtImageBridge& operator=(const VqtImageBridge&) = delete;

    // The held BGRA32 image (owned by the bridge), or null.
    const VykImage* image() const;
    // The held image, handed over to the caller (vyk_image_free); the bridge then holds null.
    VykImage* takeImage();

    // A 32-bit ARGB image of the held pixels, not sharing memory with the bridge; a null QImage
    // when the bridge holds nothing.
    QImage toQImage() const;
    QPixmap toPixmap() const;

private:
    VykImage* image_;
};

// Helpers of the 2-D view tests: an image-data source of our own (the document's images are
// checked later by the work view), a picture whose every pixel has its own colour, a tool that
// records what the widget hands it, and reading pixels back from grabbed widgets.
#pragma once

#include "libvqt/vqt/2d_tool.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace test2d {

// The colour of canvas pixel (x, y): different for every pixel of a picture up to 4096 x 4096.
inline QRgb patternColor(int x, int y)
{
    return qRgb(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8));
}

// A new image of the format filled with patternColor; alpha (where present) 0, as photographs.
inline VykImage* patternImage(int w, int h, VykPixelFormat format = VYK_PIXEL_BGRA32)
{
    VykImage* image = vyk_image_new(format, w, h);
    const int bpp = int(format >> 28);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = patternColor(x, y);
            const uint32_t packed = vyk_image_pack_color(format, qRed(c), qGreen(c), qBlue(c), 0);
            std::memcpy(image->pixels + (size_t(y) * w + x) * bpp, &packed, bpp);
        }
    return image;
}

// An image-data source over an image it owns; changed() emits the change signal.
class ImageSource : public Vyk3dApp::IImageData
{
public:
    explicit ImageSource(VykImage* image)
        : image_(image)
    {
    }
    ~ImageSource() override { vyk_image_free(image_); }

    bool QueryInterface(const GUID& interfaceId, void** out) override
    {
        if (Vcom::guidEquals(interfaceId, Vyk3dApp::IID_IImageData)
            || Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
            return offerInterface(static_cast<Vyk3dApp::IImageData*>(this), out);
        return refuseInterface(out);
    }
    const char* className() override { return "ImageSource"; }
    const GUID* classId() override { return &Vyk3dApp::IID_IImageData; }

    const VykImage* acquirePixels() override
    {
        if (image_)
            ++acquired;
        return image_;
    }
    void releasePixels() override { --acquired; }
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsChangedSignal() override { return &changed_; }
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsReleasedSignal() override { return &released_; }

    VykImage* image() const { return image_; }
    // Takes the image.
    void setImage(VykImage* image)
    {
        vyk_image_free(image_);
        image_ = image;
    }
    void changed() { changed_.emitSignal(this); }

    int acquired = 0;

private:
    VykImage* image_;
    Vcom::Signal<Vyk3dApp::IImageData*> changed_;
    Vcom::Signal<Vyk3dApp::IImageData*> released_;
};

// Records the canvas positions the widget hands it; while shown, its overlay is a filled
// rectangle of canvas units.
class RecordingTool : public Vqt2dTool
{
public:
    struct Event {
        QEvent::Type type;
        QPointF pos;
        Qt::MouseButtons buttons;
    };
    std::vector<Event> events;
    int cancels = 0;
    int shows = 0;
    int hides = 0;
    QRectF overlay; // canvas units; empty: nothing drawn

    void draw(QPainter* painter, double zoom, int) override
    {
        if (overlay.isEmpty())
            return;
        painter->fillRect(
            QRectF(overlay.x() * zoom, overlay.y() * zoom, overlay.width() * zoom, overlay.height() * zoom),
            Qt::white);
    }
    void onCancel() override { ++cancels; }
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }
    void mousePressEvent(QMouseEvent* e, const QPointF& p) override
    {
        events.push_back({ e->type(), p, e->buttons() });
    }
    void mouseReleaseEvent(QMouseEvent* e, const QPointF& p) override
    {
        events.push_back({ e->type(), p, e->buttons() });
    }
    void mouseMoveEvent(QMouseEvent* e, const QPointF& p) override
    {
        events.push_back({ e->type(), p, e->buttons() });
    }
};

// The widget as drawn now, in 32-bit RGB.
inline QImage grabbed(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace test2d

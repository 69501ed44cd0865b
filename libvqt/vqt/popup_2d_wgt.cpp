#include "libvqt/vqt/popup_2d_wgt.h"

#include "libvqt/vqt/2d_canvas.h"
#include "libvqt/vqt/offscreen_buffer.h"
#include "libvyk/image_ops.h"
#include "libvyk/rect.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

int truncToInt(double v)
{
    return static_cast<int>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

} // namespace

struct VqtPopup2dWgt::Private {
    VqtOffscreenBuffer buffer;
    QPointer<Vqt2dCanvas> canvas; // null again when the canvas is destroyed
    double zoom = 4.0;
    QPointF offset;
    QPointF centre;
    bool showCoordinates = false;
};

VqtPopup2dWgt::VqtPopup2dWgt(QWidget* parent, const char* name)
    : VqtPopupWgt(parent, name)
    , d(new Private)
{
    setCenter(QPointF(0.0, 0.0));
    resize(400, 400);
}

VqtPopup2dWgt::~VqtPopup2dWgt()
{
    delete d;
}

Vqt2dCanvas* VqtPopup2dWgt::canvas() const
{
    return d->canvas;
}

double VqtPopup2dWgt::zoom() const
{
    return d->zoom;
}

QPointF VqtPopup2dWgt::center() const
{
    return d->centre;
}

void VqtPopup2dWgt::setCenter(const QPointF& centre)
{
    d->centre = centre;
    d->offset = QPointF(width() / 2.0 - d->zoom * centre.x(), height() / 2.0 - d->zoom * centre.y());
    update();
}

void VqtPopup2dWgt::resizeEvent(QResizeEvent* event)
{
    VqtPopupWgt::resizeEvent(event);
    // The centre stays in the middle of the resized window.
    setCenter(d->centre);
}

void VqtPopup2dWgt::setZoom(double zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0.0 || zoom == d->zoom)
        return;
    d->zoom = zoom;
    update();
}

void VqtPopup2dWgt::setShowCoordinates(bool on)
{
    d->showCoordinates = on;
    update();
}

QString VqtPopup2dWgt::coordinatesText() const
{
    return QString::number(d->centre.x(), 'g', 6) + QStringLiteral(", ")
        + QString::number(d->centre.y(), 'g', 6);
}

QPoint VqtPopup2dWgt::canvasToWidget(const QPointF& p) const
{
    return QPoint(
        truncToInt(d->zoom * p.x() + d->offset.x() + 0.5), truncToInt(d->zoom * p.y() + d->offset.y() + 0.5));
}

void VqtPopup2dWgt::setCanvas(Vqt2dCanvas* canvas)
{
    if (canvas == d->canvas)
        return;
    if (d->canvas)
        disconnect(d->canvas, nullptr, this, nullptr);
    d->canvas = canvas;
    if (canvas) {
        connect(canvas, &Vqt2dCanvas::qsignalUpdate, this, &VqtPopup2dWgt::updateWgt);
        connect(canvas, &Vqt2dCanvas::qsignalUpdateRegion, this, &VqtPopup2dWgt::repaintRect);
        update();
    }
    emit qsignalCanvasChanged(canvas);
}

void VqtPopup2dWgt::updateWgt()
{
    if (d->canvas)
        update();
}

void VqtPopup2dWgt::repaintRect(const VykRect* rect)
{
    if (!rect)
        return;
    VykRect r;
    vyk_rect_normalize(&r, rect);
    const QPoint a = canvasToWidget(QPointF(r.x0, r.y0)) - QPoint(1, 1);
    const QPoint b = canvasToWidget(QPointF(r.x1, r.y1)) + QPoint(1, 1);
    update(QRect(a, b - QPoint(1, 1)));
}

void VqtPopup2dWgt::paintEvent(QPaintEvent* event)
{
    VqtPopupWgt::paintEvent(event);
    QPainter painter(this);
    drawContents(&painter);
}

void VqtPopup2dWgt::drawContents(QPainter* painter)
{
    const QRect r = contentsRect();
    if (!d->canvas || r.isEmpty())
        return;
    const QSize s = d->canvas->size();
    const double zoom = d->zoom;
    // Z: the zoomed canvas in its own pixels; T: the visible part of it; A: the same in widget
    // pixels.
    const QRect z(0, 0, truncToInt(s.width() * zoom), truncToInt(s.height() * zoom));
    const QRect t
        = r.translated(truncToInt(0.5 - d->offset.x()) - r.x(), truncToInt(0.5 - d->offset.y()) - r.y()) & z;
    const QRect a = r & z.translated(truncToInt(d->offset.x() + 0.5), truncToInt(d->offset.y() + 0.5));
    const QBrush background = palette().brush(backgroundRole());
    if (a.isEmpty()) {
        painter->fillRect(r, background);
    } else {
        const QRect parts[] = {
            QRect(QPoint(r.left(), r.top()), QPoint(r.right(), a.top() - 1)),
            QRect(QPoint(r.left(), a.bottom() + 1), QPoint(r.right(), r.bottom())),
            QRect(QPoint(r.left(), a.top()), QPoint(a.left() - 1, a.bottom())),
            QRect(QPoint(a.right() + 1, a.top()), QPoint(r.right(), a.bottom())),
        };
        for (const QRect& part : parts)
            if (part.isValid())
                painter->fillRect(part, background);
    }
    d->canvas->beginDraw();
    if (s.width() >= 0 && s.height() >= 0 && !a.isEmpty()) {
        d->buffer.reserve(a.width(), a.height());
        VykImage* image = d->buffer.image();
        vyk_image_clear_rect(image, 0, 0, a.width(), a.height());
        d->canvas->drawImage(image, 0, 0, a.width(), a.height(), static_cast<float>(t.x() / zoom),
            static_cast<float>(t.y() / zoom), static_cast<float>(t.width() / zoom),
            static_cast<float>(t.height() / zoom));
        d->buffer.blit(painter, a.x(), a.y(), a.width(), a.height(), 0, 0);
    }
    painter->save();
    painter->translate(d->offset);
    d->canvas->drawOverlay(painter, zoom);
    painter->restore();
    if (d->showCoordinates) {
        painter->save();
        painter->drawText(QPoint(16, 16), coordinatesText());
        painter->restore();
    }
    painter->save();
    painter->translate(canvasToWidget(d->centre));
    drawCursor(painter);
    painter->restore();
    d->canvas->endDraw();
}

void VqtPopup2dWgt::drawCursor(QPainter*) { }

#include "libvqt/vqt/2d_wgt.h"

#include "libvqt/vqt/2d_canvas.h"
#include "libvqt/vqt/2d_tool.h"
#include "libvqt/vqt/offscreen_buffer.h"
#include "libvyk/rect.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The larger contents side stays well inside 32-bit pixel arithmetic (positions, scroll ranges,
// the blit's 16.16 steps).
constexpr double kMaxContentsSide = 16777216.0;

int truncToInt(double v)
{
    return static_cast<int>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

} // namespace

struct Vqt2dWgt::Private {
    VqtOffscreenBuffer buffer;
    Vqt2dWgt* owner;
    // Guarded: a canvas or tool destroyed while still set leaves null here, not a dangling pointer.
    QPointer<Vqt2dCanvas> canvas;
    QPointer<Vqt2dTool> tool;
    double zoom = 1.0;
    bool mouseInside = false;
    bool fitOnFirstShow = true;
    bool overlayShown = true;

    explicit Private(Vqt2dWgt* w)
        : owner(w)
    {
    }
};

Vqt2dWgt::Vqt2dWgt(QWidget* parent, const char* name)
    : VqtScrollWgt(parent, name)
    , d(new Private(this))
{
    connectZoomRequests(true);
}

Vqt2dWgt::~Vqt2dWgt()
{
    delete d;
}

void Vqt2dWgt::connectZoomRequests(bool on)
{
    disconnect(this, qOverload<double, const QPoint&>(&Vqt2dWgt::qsignalChangeZoom), this,
        qOverload<double, const QPoint&>(&Vqt2dWgt::setZoom));
    disconnect(
        this, qOverload<double>(&Vqt2dWgt::qsignalChangeZoom), this, qOverload<double>(&Vqt2dWgt::setZoom));
    if (!on)
        return;
    connect(this, qOverload<double, const QPoint&>(&Vqt2dWgt::qsignalChangeZoom), this,
        qOverload<double, const QPoint&>(&Vqt2dWgt::setZoom));
    connect(
        this, qOverload<double>(&Vqt2dWgt::qsignalChangeZoom), this, qOverload<double>(&Vqt2dWgt::setZoom));
}

Vqt2dCanvas* Vqt2dWgt::canvas() const
{
    return d->canvas;
}

Vqt2dTool* Vqt2dWgt::tool() const
{
    return d->tool;
}

double Vqt2dWgt::zoom() const
{
    return d->zoom;
}

QSize Vqt2dWgt::sizeHint() const
{
    return d->canvas ? d->canvas->size() : QSize(-1, -1);
}

QPoint Vqt2dWgt::canvasToContents(const QPointF& p) const
{
    return QPoint(truncToInt(d->zoom * p.x() + 0.5), truncToInt(d->zoom * p.y() + 0.5));
}

QPointF Vqt2dWgt::contentsToCanvas(const QPoint& p) const
{
    const double z = d->zoom < 1e-8 ? 1.0 : d->zoom;
    return QPointF((p.x() + 0.5) / z, (p.y() + 0.5) / z);
}

QPoint Vqt2dWgt::canvasToViewport(const QPointF& p) const
{
    return contentsToViewport(canvasToContents(p));
}

QPointF Vqt2dWgt::viewportToCanvas(const QPoint& p) const
{
    return contentsToCanvas(viewportToContents(p));
}

double Vqt2dWgt::clampZoom(double zoom) const
{
    const QSize s = d->canvas ? d->canvas->size() : QSize(-1, -1);
    if (s.width() > 0 && s.height() > 0) {
        // At least one contents pixel on the smaller side, at most kMaxContentsSide on the larger.
        const double low = 1.0 / std::min(s.width(), s.height());
        const double high = kMaxContentsSide / std::max(s.width(), s.height());
        zoom = std::clamp(zoom, low, high);
    }
    return std::clamp(zoom, 1e-6, kMaxContentsSide);
}

void Vqt2dWgt::setZoom(double zoom)
{
    if (!std::isfinite(zoom))
        return;
    zoom = clampZoom(zoom);
    if (std::fabs(d->zoom - zoom) <= 1e-8)
        return;
    d->zoom = zoom;
    updateWgt();
    drawToolOverlay(0);
}

void Vqt2dWgt::setZoom(double zoom, const QPoint& pos)
{
    if (!std::isfinite(zoom))
        return;
    zoom = clampZoom(zoom);
    if (std::fabs(d->zoom - zoom) <= 1e-8)
        return;
    d->zoom = zoom;
    if (!d->canvas)
        return;
    const QSize s = d->canvas->size();
    if (s.width() >= 0 && s.height() >= 0)
        resizeContentsAnchored(QSize(truncToInt(s.width() * zoom), truncToInt(s.height() * zoom)), pos);
    repaintViewport();
}

void Vqt2dWgt::updateWgt()
{
    if (d->canvas) {
        const QSize s = d->canvas->size();
        if (s.width() >= 0 && s.height() >= 0) {
            // A new canvas size may put the zoom out of its range.
            d->zoom = clampZoom(d->zoom);
            resizeContentsCentred(QSize(truncToInt(s.width() * d->zoom), truncToInt(s.height() * d->zoom)));
        }
    }
    repaintViewport();
    drawToolOverlay(1);
}

void Vqt2dWgt::setZoomFit()
{
    if (!isVisible() || !d->canvas)
        return;
    const QSize s = d->canvas->size();
    if (s.width() <= 0 || s.height() <= 0)
        return;
    const QSize v = viewportSize();
    emit qsignalChangeZoom(std::min(double(v.width()) / s.width(), double(v.height()) / s.height()));
}

void Vqt2dWgt::showEvent(QShowEvent* event)
{
    VqtScrollWgt::showEvent(event);
    if (d->fitOnFirstShow) {
        d->fitOnFirstShow = false;
        setZoomFit();
    }
}

void Vqt2dWgt::repaintRect(const VykRect* rect)
{
    if (!rect)
        return;
    VykRect r;
    vyk_rect_normalize(&r, rect);
    const QPoint a(truncToInt(d->zoom * r.x0 + 0.5) - 1, truncToInt(d->zoom * r.y0 + 0.5) - 1);
    const QPoint b(truncToInt(d->zoom * r.x1 + 0.5) + 1, truncToInt(d->zoom * r.y1 + 0.5) + 1);
    // b is exclusive.
    repaintViewport(contentsToViewport(QRect(a, b - QPoint(1, 1))));
}

void Vqt2dWgt::setCanvas(Vqt2dCanvas* canvas)
{
    if (canvas == d->canvas)
        return;
    if (d->canvas)
        disconnect(d->canvas, nullptr, this, nullptr);
    d->canvas = canvas;
    if (canvas) {
        connect(canvas, &Vqt2dCanvas::qsignalUpdate, this, &Vqt2dWgt::updateWgt);
        connect(canvas, &Vqt2dCanvas::qsignalUpdateRegion, this, &Vqt2dWgt::repaintRect);
    }
    updateGeometry();
    updateWgt();
    emit qsignalCanvasChanged(canvas);
}

void Vqt2dWgt::setCursor(const QCursor& cursor)
{
    viewport()->setCursor(cursor);
}

void Vqt2dWgt::setCursorPos(const QPoint& p)
{
    QCursor::setPos(viewport()->mapToGlobal(p));
    if (d->tool)
        drawToolOverlay(1);
}

void Vqt2dWgt::setCursorPos(double x, double y)
{
    setCursorPos(canvasToViewport(QPointF(x, y)));
}

void Vqt2dWgt::showOverlay(bool on)
{
    if (d->tool)
        drawToolOverlay(on ? 0 : 2);
}

void Vqt2dWgt::drawToolOverlay(int mode)
{
    if (!d->tool)
        return;
    // The overlay is painted from the tool's state in every paint; outside a paint each mode only
    // records whether it is shown and asks for a repaint.
    if (mode != 1)
        d->overlayShown = mode == 0;
    repaintViewport();
}

void Vqt2dWgt::setTool(Vqt2dTool* tool)
{
    if (Vqt2dTool* old = d->tool) {
        disconnect(old, nullptr, this, nullptr);
        old->onCancel();
        if (d->mouseInside)
            old->onHide();
        d->tool = nullptr;
        viewport()->setCursor(Qt::ArrowCursor);
        repaintViewport();
    }
    d->tool = tool;
    d->overlayShown = true;
    if (!tool)
        return;
    connect(
        tool, &Vqt2dTool::qsignalCursorPosChanged, this, qOverload<double, double>(&Vqt2dWgt::setCursorPos));
    connect(tool, &Vqt2dTool::qsignalCursorChanged, this, &Vqt2dWgt::setCursor);
    connect(tool, &Vqt2dTool::qsignalToolVisibilityChanged, this, &Vqt2dWgt::showOverlay);
    if (d->mouseInside)
        tool->onShow();
    repaintViewport();
}

bool Vqt2dWgt::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
            e->accept();
            emit spacePressed();
            return true;
        }
    }
    return VqtScrollWgt::event(event);
}

bool Vqt2dWgt::eventFilter(QObject* object, QEvent* event)
{
    if (object == viewport() && event->type() == QEvent::ContextMenu)
        return viewportContextMenuEvent(static_cast<QContextMenuEvent*>(event));
    return VqtScrollWgt::eventFilter(object, event);
}

bool Vqt2dWgt::viewportContextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    if (d->tool)
        handled = d->tool->contextMenuEvent(event, viewportToCanvas(event->pos()));
    if (!handled && d->canvas)
        handled = d->canvas->contextMenu(event);
    if (handled)
        event->accept();
    return handled;
}

void Vqt2dWgt::viewportPaintEvent(QPaintEvent* event)
{
    if (!d->canvas)
        return;
    const QSize contents = contentsSize();
    if (contents.width() < 0 || contents.height() < 0)
        return;
    QPainter painter(viewport());
    painter.setClipRect(visibleContentsRect());
    d->canvas->beginDraw();
    const QSize s = d->canvas->size();
    const QRect e = event->rect();
    const QPoint pos = contentsPos(), origin = contentsOrigin();
    if (s.width() < 0 || s.height() < 0) {
        painter.fillRect(e, viewport()->palette().brush(viewport()->backgroundRole()));
    } else if (contents.width() > 0 && contents.height() > 0) {
        // Zero-sized contents have nothing to show, and their scale would divide by zero.
        const QSize v = viewportSize();
        d->buffer.reserve(v.width(), v.height());
        VykImage* image = d->buffer.image();
        const double fx = double(s.width()) / contents.width(), fy = double(s.height()) / contents.height();
        d->canvas->drawImage(image, e.x(), e.y(), e.width(), e.height(),
            static_cast<float>(fx * (pos.x() + e.x() - origin.x())),
            static_cast<float>(fy * (pos.y() + e.y() - origin.y())), static_cast<float>(fx * e.width()),
            static_cast<float>(fy * e.height()));
        d->buffer.blit(&painter, e.x(), e.y(), e.width(), e.height(), e.x(), e.y());
        painter.save();
        painter.translate(origin.x() - pos.x(), origin.y() - pos.y());
        d->canvas->drawOverlay(&painter, d->zoom);
        painter.restore();
    }
    if (d->tool && d->overlayShown) {
        painter.save();
        painter.translate(origin.x() - pos.x(), origin.y() - pos.y());
        painter.setPen(Qt::white);
        painter.setBrush(Qt::NoBrush);
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        d->tool->draw(&painter, d->zoom, 0);
        painter.restore();
    }
    d->canvas->endDraw();
}

void Vqt2dWgt::viewportEnterEvent(QEvent*)
{
    d->mouseInside = true;
    if (d->tool)
        d->tool->onShow();
}

void Vqt2dWgt::viewportLeaveEvent(QEvent*)
{
    stopAutoScroll();
    if (d->tool)
        d->tool->onHide();
    d->mouseInside = false;
}

void Vqt2dWgt::viewportWheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const double x = (delta.y() != 0 ? delta.y() : delta.x()) / 1200.0;
    const double zoom = x < 0 ? d->zoom / (1.0 - x) : d->zoom * (1.0 + x);
    emit qsignalChangeZoom(zoom, event->position().toPoint());
    event->accept();
}

void Vqt2dWgt::viewportMousePressEvent(QMouseEvent* event)
{
    if (!d->tool)
        return;
    d->tool->mousePressEvent(event, viewportToCanvas(event->position().toPoint()));
    if (d->tool)
        drawToolOverlay(1);
}

void Vqt2dWgt::viewportMouseReleaseEvent(QMouseEvent* event)
{
    stopAutoScroll();
    if (!d->tool)
        return;
    d->tool->mouseReleaseEvent(event, viewportToCanvas(event->position().toPoint()));
    if (d->tool)
        drawToolOverlay(1);
}

void Vqt2dWgt::viewportMouseDoubleClickEvent(QMouseEvent* event)
{
    if (d->tool)
        d->tool->mouseDoubleClickEvent(event, viewportToCanvas(event->position().toPoint()));
}

void Vqt2dWgt::viewportMouseMoveEvent(QMouseEvent* event)
{
    if (d->tool
        && (d->tool->isVisible() || event->buttons() != Qt::NoButton
            || event->modifiers() != Qt::NoModifier)) {
        d->tool->mouseMoveEvent(event, viewportToCanvas(event->position().toPoint()));
        if (d->tool)
            drawToolOverlay(1);
    }
    VqtScrollWgt::viewportMouseMoveEvent(event);
}

void Vqt2dWgt::viewportKeyPressEvent(QKeyEvent* event)
{
    if (d->tool)
        d->tool->keyPressEvent(event);
}

void Vqt2dWgt::viewportKeyReleaseEvent(QKeyEvent* event)
{
    if (d->tool)
        d->tool->keyReleaseEvent(event);
}

/*
 * Shows the current work canvas in a scroll view at the document's zoom and routes the viewport's
 * input to the current tool. updateView sizes the contents as the canvas size times the zoom. Each
 * paint samples the canvas into an offscreen buffer for the damaged rectangle only, then draws the
 * canvas overlay and, last, the tool's figure. The figure's shown state and position live here,
 * and every change goes through showToolOverlay, which repaints the figure's recorded extent so
 * that hiding or moving erases the old drawing. Shift with any button, or any press without a
 * tool, pans. Otherwise left and right presses reach the tool, and the wheel and the middle double
 * click change the document's zoom.
 */
#include "apps/vyk3d/vyk3d/workview/work_view.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/workview/work_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_tool.h"
#include "libvqt/vqt/offscreen_buffer.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvyk/image.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QWheelEvent>

namespace {

// The what's-this text of the view follows the document's work step.
class StepWhatsThis : public Vqt::WhatsThis
{
public:
    StepWhatsThis(QWidget* widget, VDocument* document)
        : Vqt::WhatsThis(widget, QString())
        , document_(document)
    {
    }

    QString text(const QPoint&) override
    {
        // Indexed by the document's step 0 to 4; with no document or a step out of range the text
        // is empty.
        static const char* const keys[] = {"GUI_AdjustView:WTT", "GUI_CalibrateView:WTT",
            "GUI_MaskView:WTT", "GUI_3dView:WTT", "GUI_TextureView:WTT"};
        const int step = document_ ? document_->step() : -1;
        if (step < 0 || step > 4)
            return QString();
        return Vqt::translate(keys[step]);
    }

private:
    VDocument* document_;
};

// Zoom factors under this divide as 1.
constexpr double kTinyZoom = 1e-8;

} // namespace

VWorkView::VWorkView(VDocument* document, QWidget* parent, const char* name)
    : VScrollView(parent, name)
    , document_(document)
    , buffer_(new VqtOffscreenBuffer)
    , savedCursor_(new QCursor)
{
    if (document_) {
        // The view relayouts on every zoom change, but a mesh change only matters while step 4 is
        // shown, which slotMeshChanged checks.
        connect(document_, &VDocument::zoomChanged, this, &VWorkView::qslotZoomChanged);
        connect(document_, &VDocument::meshChanged, this, &VWorkView::slotMeshChanged);
    }
    QFont font = viewport()->font();
    font.setPointSize(12);
    viewport()->setFont(font);
    // The text is looked up when it is asked for, so it follows step changes without any update
    // here.
    new StepWhatsThis(this, document_);
}

VWorkView::~VWorkView()
{
    disconnectAll();
    delete savedCursor_;
    delete buffer_;
}

VDocument* VWorkView::document() const
{
    return document_;
}

VWorkCanvas* VWorkView::canvas() const
{
    return canvas_;
}

VWorkTool* VWorkView::tool() const
{
    return tool_;
}

void VWorkView::setCanvas(VWorkCanvas* canvas)
{
    // Setting the same canvas again skips the relayout and the repaint.
    if (canvas == canvas_)
        return;
    canvas_ = canvas;
    updateView();
    updateViewport();
}

void VWorkView::setTool(VWorkTool* tool)
{
    // The old figure is hidden while tool_ is still the old tool, because its extent comes from
    // that tool's paint(); the old tool is deactivated only if the pointer was inside.
    const bool shown = showToolOverlay(false);
    bool wasActive = false;
    if (tool_ && toolActive_) {
        viewportLeaveEvent(nullptr);
        wasActive = true;
    }
    tool_ = nullptr;
    viewport()->setCursor(Qt::ArrowCursor);
    tool_ = tool;
    // The new tool is activated only when the old one was active, i.e. the pointer is still
    // inside; its figure is then shown if the old one was.
    if (tool_ && wasActive)
        viewportEnterEvent(nullptr);
    showToolOverlay(shown);
}

double VWorkView::zoom() const
{
    return document_ ? double(document_->zoom()) : 1.0;
}

// Returns the state from before the call in every branch, so callers hide, change something, then
// pass the result back to restore the state.
bool VWorkView::showToolOverlay(bool show, QPainter* painter)
{
    // With no tool the flag is left unchanged, so it can stay set across a tool change to null.
    if (!tool_ || show == overlayShown_)
        return overlayShown_;
    // With a painter (during a paint) showing draws straight into it and hiding only clears the
    // flag; without one the extent is scheduled for repaint, and the next paint draws or omits the
    // figure by overlayShown_.
    if (painter) {
        if (show)
            paintOverlayOn(painter, true);
    } else {
        updateViewportRect(overlayRect());
    }
    overlayShown_ = show;
    return !show;
}

bool VWorkView::isToolOverlayShown() const
{
    return overlayShown_;
}

QPoint VWorkView::toolOverlayPos() const
{
    return overlayPos_;
}

void VWorkView::moveToolOverlay(const QPoint& viewportPos)
{
    // Hide at the old position (its extent repaints), move, then show again at the new one.
    const bool shown = showToolOverlay(false);
    overlayPos_ = viewportPos;
    showToolOverlay(shown);
}

void VWorkView::moveToolOverlayToCursor()
{
    moveToolOverlay(viewport()->mapFromGlobal(QCursor::pos()));
}

void VWorkView::repaintContents(const QRect& zoomedRect)
{
    // Zoomed contents to viewport coordinates, the same shift as contentsToViewport.
    const QRect r = zoomedRect.translated(contentsOffset() - contentsPos());
    viewport()->repaint(r);
}

QPoint VWorkView::zoomedToCanvas(const QPoint& p) const
{
    double z = zoom();
    if (z < kTinyZoom)
        z = 1.0;
    // Truncates toward zero: at zoom 3, zoomed x 8 gives canvas x 2.
    return QPoint(int(p.x() / z), int(p.y() / z));
}

void VWorkView::zoomedToCanvasF(double& x, double& y) const
{
    double z = zoom();
    if (z < kTinyZoom)
        z = 1.0;
    x /= z;
    y /= z;
}

QRect VWorkView::zoomedToCanvasRect(const QRect& r) const
{
    double z = zoom();
    if (z < kTinyZoom)
        z = 1.0;
    const int x0 = int(r.left() / z), y0 = int(r.top() / z);
    // Example: at zoom 2, (10,10)-(19,19) gives x0 5 and a width of 10 / 2 = 5, so x1 is 9.
    const int x1 = x0 + int((r.right() - r.left() + 1) / z) - 1;
    const int y1 = y0 + int((r.bottom() - r.top() + 1) / z) - 1;
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

QPoint VWorkView::canvasToZoomed(const QPoint& p) const
{
    const double z = zoom();
    // The 0.5 picks the middle of the canvas pixel: at zoom 4, pixel 2 maps to 10, inside zoomed 8
    // to 11.
    return QPoint(int(z * (p.x() + 0.5)), int(z * (p.y() + 0.5)));
}

void VWorkView::canvasToZoomedF(double& x, double& y) const
{
    const double z = zoom();
    x *= z;
    y *= z;
}

QRect VWorkView::canvasToZoomedRect(const QRect& r) const
{
    const double z = zoom();
    const int x = int(z * r.left()), y = int(z * r.top());
    const int w = int(z * (r.right() - r.left() + 1)), h = int(z * (r.bottom() - r.top() + 1));
    // One pixel of margin on each side: at zoom 2, (5,5)-(9,9) covers zoomed 10 to 19 and is
    // returned as (9,9)-(20,20).
    return QRect(QPoint(x - 1, y - 1), QPoint(x + w, y + h));
}

QPoint VWorkView::contentsToViewport(const QPoint& p) const
{
    return p + contentsOffset() - contentsPos();
}

bool VWorkView::isPanning() const
{
    return panning_;
}

void VWorkView::setContentsPos(int x, int y)
{
    const QPoint before = contentsPos();
    // Measured before the scroll, while the figure still sits at its old viewport position.
    const QRect figure = overlayShown_ ? overlayRect() : QRect();
    const bool shown = showToolOverlay(false);
    VScrollView::setContentsPos(x, y);
    // The scroll carried the figure's pixels along; repaint where they went.
    if (figure.isValid())
        updateViewportRect(figure.translated(before - contentsPos()));
    showToolOverlay(shown);
}

void VWorkView::slotModeChanged(VPaint*) {}

void VWorkView::slotMaskIndexChanged(VPaint*)
{
    updateView();
}

void VWorkView::slotDisplayColorChanged(VPaint*)
{
    updateView();
}

void VWorkView::slotDisplayInverseChanged(VPaint*)
{
    updateView();
}

void VWorkView::updateView()
{
    const double z = zoom();
    if (canvas_) {
        const QSize s = canvas_->size();
        // A negative canvas size leaves the contents size as it was; 640 x 480 at zoom 3.7 becomes
        // 2368 x 1776.
        if (s.width() >= 0 && s.height() >= 0) {
            const QSize zoomed(int(z * s.width()), int(z * s.height()));
            // When the document keeps a zoom position (the wheel passes the pointer position) the
            // resize goes through setContentsSizeAbout with that point.
            if (document_ && document_->hasZoomPos())
                setContentsSizeAbout(zoomed, document_->zoomPos());
            else
                setContentsSize(zoomed);
        }
    }
    if (tool_)
        tool_->actionsChanged();
}

void VWorkView::qslotZoomChanged(float zoom)
{
    // Listeners hear the new zoom before the contents are resized.
    emit qsignalZoomChanged(double(zoom));
    updateView();
}

void VWorkView::slotDataChanged()
{
    updateView();
}

void VWorkView::slotCalibChanged()
{
    if (document_ && document_->step() == 1)
        updateView();
}

void VWorkView::slotMaskChanged()
{
    if (document_ && document_->step() == 2)
        updateView();
}

void VWorkView::slotMeshChanged()
{
    if (document_ && document_->step() == 4)
        updateView();
}

bool VWorkView::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A fresh Space press is consumed here, before the base class handles the event;
        // auto-repeats go on to the base class and do not emit again.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
            key->accept();
            emit spacePressed();
            return true;
        }
    }
    return VScrollView::event(event);
}

void VWorkView::contextMenuEvent(QContextMenuEvent* event)
{
    // The canvas may take the request itself; otherwise the tool fills the menu, and the canvas's
    // actions follow.
    if (canvas_ && canvas_->handleContextMenu(event)) {
        event->accept();
        return;
    }
    if (!tool_) {
        event->ignore();
        return;
    }
    // Parented to the view and deleted right after exec returns, so no menu is left behind either
    // way.
    auto* menu = new QMenu(this);
    // The base VWorkTool::contextMenu always returns true; an override returning false lets the
    // event go unhandled.
    if (tool_->contextMenu(menu)) {
        if (canvas_)
            canvas_->addActionsTo(menu);
        menu->exec(event->globalPos());
        delete menu;
        event->accept();
    } else {
        delete menu;
        event->ignore();
    }
}

void VWorkView::viewportPaintEvent(QPaintEvent* event)
{
    if (!canvas_)
        return;
    const QRect r = event->rect();
    // Clipped to this rectangle: the overlay is drawn once for every rectangle of the damage.
    QPainter painter(viewport());
    painter.setClipRect(r & visibleContentsRect());
    const QSize contents = contentsSize();
    const QPoint c = contentsPos(), o = contentsOffset();
    // Contents of width or height 0 (a tiny picture at a small zoom) show background only.
    if (contents.width() > 0 && contents.height() > 0 && !r.isEmpty()) {
        const QSize canvasSize = canvas_->size();
        const int cw = canvasSize.width(), ch = canvasSize.height();
        if (cw < 0 || ch < 0) {
            painter.fillRect(r, viewport()->palette().color(viewport()->backgroundRole()));
        } else {
            const QSize view = viewportSize();
            // Reserved at the full viewport size so the damage rectangle's viewport coordinates
            // index the buffer directly, both for drawImage and for the blit.
            buffer_->reserve(view.width(), view.height());
            VykImage* image = buffer_->image();
            const int x0 = r.left(), y0 = r.top(), w = r.width(), h = r.height();
            const double cW = contents.width(), cH = contents.height();
            if (image && image->pixels) {
                // The source rectangle in canvas pixels: at zoom 2 (contents 1280 wide, canvas
                // 640), contentsPos x 100, offset 0 and damage x 10 give sx 55.
                const double sx = (c.x() + x0 - o.x()) * double(cw) / cW;
                const double sy = (c.y() + y0 - o.y()) * double(ch) / cH;
                const double sw = w * double(cw) / cW, sh = h * double(ch) / cH;
                canvas_->drawImage(image, x0, y0, w, h, float(sx), float(sy), float(sw), float(sh));
                buffer_->blit(&painter, x0, y0, w, h, x0, y0);
            }
            painter.save();
            // This shift puts the painter in zoomed contents coordinates, as paintOverlay expects.
            painter.translate(o - c);
            canvas_->paintOverlay(&painter);
            painter.restore();
        }
    }
    // Drawn last, on top of the picture, and also when the contents are empty.
    if (overlayShown_)
        paintOverlayOn(&painter, true);
}

void VWorkView::viewportEnterEvent(QEvent*)
{
    if (tool_) {
        // toolActive_ records that the pointer is inside, which setTool uses to move the
        // activation to a new tool.
        toolActive_ = true;
        tool_->activate();
    }
}

void VWorkView::viewportLeaveEvent(QEvent*)
{
    stopAutoScroll();
    if (tool_)
        tool_->deactivate();
    toolActive_ = false;
}

void VWorkView::viewportWheelEvent(QWheelEvent* event)
{
    // Only the vertical delta zooms; a purely horizontal wheel event is ignored and goes on to the
    // parent.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (document_) {
        // One factor per event whatever the size of the delta: 240 zooms by 1.1 just as 120 does.
        const float factor = delta > 0 ? 1.1f : 0.9f;
        // No resize here; the view relies on its connection to the document's zoomChanged to
        // relayout.
        document_->setZoom(document_->zoom() * factor, event->position().toPoint());
    }
    event->accept();
}

void VWorkView::viewportMousePressEvent(QMouseEvent* event)
{
    // With a tool and no Shift, buttons other than left and right are dropped, so they neither pan
    // nor reach the tool.
    if (tool_ && !(event->modifiers() & Qt::ShiftModifier)) {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
            // A copy with the position in zoomed contents coordinates; the global position,
            // buttons and modifiers are kept.
            QMouseEvent moved(event->type(), QPointF(toContents(event->position())),
                event->globalPosition(), event->button(), event->buttons(), event->modifiers());
            tool_->mousePress(&moved);
        }
        return;
    }
    // A second press during a pan is ignored, so the pan's origin stays put.
    if (panning_)
        return;
    panning_ = true;
    panStart_ = event->position().toPoint();
    panOrigin_ = contentsPos();
    *savedCursor_ = viewport()->cursor();
    viewport()->setCursor(Qt::SizeAllCursor);
    // The figure is hidden for the pan, and its state is kept for the release.
    overlayShownBeforePan_ = showToolOverlay(false);
}

void VWorkView::viewportMouseReleaseEvent(QMouseEvent* event)
{
    stopAutoScroll();
    if (panning_) {
        panning_ = false;
        viewport()->setCursor(*savedCursor_);
        // The contents moved under the pointer, so the figure is put at the pointer's current
        // place before it is shown again.
        moveToolOverlayToCursor();
        showToolOverlay(overlayShownBeforePan_);
        return;
    }
    if (tool_) {
        QMouseEvent moved(event->type(), QPointF(toContents(event->position())),
            event->globalPosition(), event->button(), event->buttons(), event->modifiers());
        tool_->mouseRelease(&moved);
    }
}

void VWorkView::viewportMouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && document_)
        document_->setZoom(1.0f);
}

void VWorkView::viewportMouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (panning_) {
        // Example: origin (100,100), press at (200,150) and move to (170,130) give contents
        // position (130,120).
        setContentsPos(panOrigin_.x() + panStart_.x() - pos.x(), panOrigin_.y() + panStart_.y() - pos.y());
        updateScrollBars();
        return;
    }
    // The figure follows every move, even with no tool; the position is stored, while showing does
    // nothing without a tool.
    moveToolOverlay(pos);
    showToolOverlay(true);
    // The tool gets moves while it is set active, during a left or right drag, or while Ctrl is
    // held.
    if (tool_
        && (tool_->isActive() || (event->buttons() & (Qt::LeftButton | Qt::RightButton))
            || (event->modifiers() & Qt::ControlModifier))) {
        QMouseEvent moved(event->type(), QPointF(toContents(event->position())),
            event->globalPosition(), event->button(), event->buttons(), event->modifiers());
        tool_->mouseMove(&moved);
    }
    VScrollView::viewportMouseMoveEvent(event);
}

void VWorkView::viewportKeyPressEvent(QKeyEvent* event)
{
    // Keys are swallowed during a pan and when there is no tool.
    if (panning_ || !tool_)
        return;
    if (event->key() == Qt::Key_Escape) {
        tool_->reset();
        event->accept();
        return;
    }
    tool_->keyPress(event);
}

void VWorkView::viewportKeyReleaseEvent(QKeyEvent* event)
{
    if (panning_ || !tool_)
        return;
    tool_->keyRelease(event);
}

QPoint VWorkView::toContents(const QPointF& viewportPos) const
{
    // Rounds the viewport position, then applies the inverse of contentsToViewport.
    return viewportPos.toPoint() + contentsPos() - contentsOffset();
}

void VWorkView::paintOverlayOn(QPainter* painter, bool show)
{
    // The painter is moved into contents coordinates, and the stored viewport position is
    // converted to match (overlayPos_ + contentsPos - contentsOffset).
    const QPoint shift = contentsOffset() - contentsPos();
    painter->save();
    painter->translate(shift);
    tool_->paint(painter, overlayPos_ - shift, show);
    painter->restore();
}

QRect VWorkView::overlayRect()
{
    if (!tool_)
        return QRect();
    // Recording into a QPicture measures the figure without drawing it; the viewport's font is set
    // so text figures measure as they draw.
    QPicture picture;
    {
        QPainter recorder(&picture);
        recorder.setFont(viewport()->font());
        paintOverlayOn(&recorder, true);
    }
    const QRect bounds = picture.boundingRect();
    // A figure that draws nothing gives an empty rectangle, so nothing is scheduled for repaint.
    if (bounds.isEmpty())
        return QRect();
    // Pens are drawn about the path; a small margin covers their outer half and antialiasing.
    return bounds.adjusted(-3, -3, 3, 3);
}

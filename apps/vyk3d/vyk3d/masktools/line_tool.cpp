/*
 * Paints one straight mask stroke from a left press to its release. The press stores the start in
 * canvas pixels, takes a counted reference on the current paint target and opens a stroke on it.
 * While that reference is held, paint draws the capsule the release would fill. The release hands
 * one VMaskLineOp to the target and ends the stroke, or cancels it when the paint state is gone,
 * then repaints the line's box. A Ctrl + left press and the moves after it go to the pen's resize
 * gesture instead, and reset cancels a line that is still open.
 */
#include "apps/vyk3d/vyk3d/masktools/line_tool.h"

#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QMouseEvent>
#include <QPainter>

// start is the press in canvas pixels; a non-null target means a line is being dragged.
struct VLineTool::Private {
    QPoint start;
    VDrawTool* pen = nullptr;
    Vcom::Ref<Vyk3dApp::IImagePaint> target;
};

VLineTool::VLineTool(VPaintCanvas* canvas, VWorkView* view)
    : VPaintTool(canvas, view)
    , d(new Private)
{
    // The pen may be null; a press does nothing without one, so a line is only begun with a pen.
    d->pen = VDrawTool::instance(canvas, view);
    auto* action = new VqtAction("LineMaskTool", view);
    action->setPixmap(Vqt::pixmap("libvyk3d", "action_paint_line"));
    action->setToggleAction(true);
    action_ = action;
}

VLineTool::~VLineTool()
{
    delete d;
}

int VLineTool::addToolActions(QWidget* target)
{
    return d->pen ? d->pen->addToolActions(target) : 0;
}

void VLineTool::paint(QPainter* painter, const QPoint& m, bool show)
{
    if (!d->pen)
        return;
    // With no line open, during a resize or without a view, the overlay is the pen's own outline.
    if (!d->target || d->pen->isResizing() || !view_) {
        d->pen->paint(painter, m, show);
        return;
    }
    const QPoint s = view_->canvasToZoomed(d->start);
    // The mouse is passed through canvas pixels and back, so the shown end sits on the pixel the
    // release would use.
    const QPoint e = view_->canvasToZoomed(view_->zoomedToCanvas(m));
    const int diameter = d->pen->zoomedPenSize();
    const VMaskCapsule c = vmask_line_capsule(s, e, diameter);
    painter->save();
    // Difference composition with white inverts what lies under the outline, so it shows on light
    // and dark pixels alike.
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // The two arcs run in opposite directions over the same angles, so each half circle lies on
    // the outer side of its end point.
    painter->drawArc(c.endBox, c.startAngle, -c.span);
    painter->drawArc(c.startBox, c.startAngle, c.span);
    painter->drawLine(c.line1From, c.line1To);
    painter->drawLine(c.line2From, c.line2To);
    painter->restore();
}

void VLineTool::activate()
{
    setCursor(d->pen && d->pen->isResizing() ? Qt::PointingHandCursor : Qt::CrossCursor);
}

void VLineTool::deactivate()
{
    if (view_)
        view_->showToolOverlay(false);
}

void VLineTool::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->pen || !view_)
        return;
    // Exactly Ctrl, with no button held before the press, starts the resize instead of a line.
    if (buttonState(event) == VControlButton) {
        d->pen->beginResize(event);
        return;
    }
    // A plain left press during a resize ends it without an event.
    if (d->pen->isResizing()) {
        d->pen->endResize(nullptr);
        return;
    }
    // A further press while a line is open is ignored.
    if (d->target)
        return;
    Vyk3dApp::IImagePaint* target = imagePaint();
    if (!target || !paintState())
        return;
    // The overlay is hidden while the state changes and then restored as it was, so the old
    // outline is erased before the capsule replaces it.
    const bool shown = view_->showToolOverlay(false);
    // The reference is taken before the stroke opens, so the target outlives a new current image
    // while the line is dragged.
    d->target = Vcom::Ref<Vyk3dApp::IImagePaint>::share(target);
    beginStroke(target);
    grabKeyboard();
    d->start = view_->zoomedToCanvas(event->position().toPoint());
    view_->showToolOverlay(shown);
}

void VLineTool::mouseMove(QMouseEvent* event)
{
    // Moves only feed the resize; the capsule follows the mouse through paint.
    if (d->pen && d->pen->isResizing())
        d->pen->resizeTo(event);
}

void VLineTool::mouseRelease(QMouseEvent* event)
{
    if (d->pen && d->pen->isResizing()) {
        // Only a left release passes its event on to endResize.
        d->pen->endResize(event->button() == Qt::LeftButton ? event : nullptr);
        return;
    }
    if (!d->target || !view_)
        return;
    const QPoint end = view_->zoomedToCanvas(event->position().toPoint());
    const int width = d->pen->penSize();
    const bool shown = view_->showToolOverlay(false);
    // Without a paint state at release time the stroke is cancelled, so the change bracket still
    // closes and no undo command is made.
    if (paintState()) {
        paintOp(d->target.get(), new VMaskLineOp(d->start, end, width, eraseFlag(), maskBit()));
        endStroke(d->target.get());
    } else {
        cancelStroke(d->target.get());
    }
    d->target.reset();
    view_->showToolOverlay(shown);
    releaseKeyboard();
    // The two end points, grown by the pen size and one pixel: the whole stroke, either way round.
    const QRect box = vmask_drag_rect(d->start, end).adjusted(-width - 1, -width - 1, width + 1, width + 1);
    // For example, start (10,10), end (20,5) and width 4 give the drag rect (10,5)-(20,10) and the
    // repainted box (5,0)-(25,15).
    view_->repaintContents(view_->canvasToZoomedRect(box));
}

void VLineTool::reset()
{
    // This acts only while a line is open: the stroke is cancelled, so nothing is painted.
    if (!d->target || !view_)
        return;
    const bool shown = view_->showToolOverlay(false);
    releaseKeyboard();
    cancelStroke(d->target.get());
    d->target.reset();
    view_->showToolOverlay(shown);
}

VDrawTool* VLineTool::pen() const
{
    return d->pen;
}

bool VLineTool::isDragging() const
{
    // True from the press that opens a stroke until its release or a reset.
    return bool(d->target);
}

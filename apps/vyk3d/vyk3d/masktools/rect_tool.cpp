/*
 * Paints the axis-parallel rectangle dragged with the left button. A plain press stores the anchor
 * in canvas pixels, and paint draws the rubber band while the drag lasts. A left release away from
 * the anchor opens a stroke, hands it one VMaskRectOp and closes it at once; any release ends the
 * drag. Unlike the other tools, no target is held during the drag: it is looked up at release
 * time.
 */
#include "apps/vyk3d/vyk3d/masktools/rect_tool.h"

#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QMouseEvent>
#include <QPainter>

VRectTool::VRectTool(VPaintCanvas* canvas, VWorkView* view)
    : VPaintTool(canvas, view)
{
    auto* action = new VqtAction("RectMaskTool", view);
    action->setPixmap(Vqt::pixmap("libvqt", "action_paint_rect"));
    action->setToggleAction(true);
    action_ = action;
}

VRectTool::~VRectTool() = default;

void VRectTool::paint(QPainter* painter, const QPoint& m, bool)
{
    // The rubber band shows only while dragging.
    if (!dragging_ || !view_)
        return;
    const QPoint a = view_->canvasToZoomed(anchor_);
    // The mouse is snapped to a canvas pixel so the band matches what the release would paint.
    const QPoint b = view_->canvasToZoomed(view_->zoomedToCanvas(m));
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // Both corner pixels included: one more than the difference of the corners.
    painter->drawRect(QRect(a, b).normalized().adjusted(0, 0, -1, -1));
    painter->restore();
}

void VRectTool::activate()
{
    setCursor(Qt::CrossCursor);
}

void VRectTool::deactivate()
{
    if (view_)
        view_->showToolOverlay(false);
}

void VRectTool::mousePress(QMouseEvent* event)
{
    // Only a plain left press, with no modifier and no other button held, starts a drag.
    if (event->button() != Qt::LeftButton || buttonState(event) != 0 || !view_)
        return;
    dragging_ = true;
    anchor_ = view_->zoomedToCanvas(event->position().toPoint());
}

void VRectTool::mouseRelease(QMouseEvent* event)
{
    if (!dragging_ || !view_)
        return;
    // Any button's release ends the drag, but only a left release paints.
    const bool shown = view_->showToolOverlay(false);
    dragging_ = false;
    view_->showToolOverlay(shown);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint e = view_->zoomedToCanvas(event->position().toPoint());
    Vyk3dApp::IImagePaint* target = imagePaint();
    // A release on the anchor pixel paints nothing.
    if (e != anchor_ && target && paintState()) {
        // The stroke keeps the target alive even if the image goes meanwhile.
        auto hold = Vcom::Ref<Vyk3dApp::IImagePaint>::share(target);
        beginStroke(target);
        // For example, anchor (5,5) and release (2,8) give the drag rect (2,5)-(5,8), which is
        // handed on as (2,5)-(6,9).
        paintOp(target, new VMaskRectOp(vmask_rect_op_rect(vmask_drag_rect(anchor_, e)), eraseFlag(), maskBit()));
        endStroke(target);
    }
    // The whole viewport is updated to erase the rubber band and show the result.
    view_->viewport()->update();
}

void VRectTool::reset()
{
    if (!view_)
        return;
    const bool shown = view_->showToolOverlay(false);
    // Ending the drag here means the next release paints nothing.
    dragging_ = false;
    view_->showToolOverlay(shown);
}

bool VRectTool::isDragging() const
{
    return dragging_;
}

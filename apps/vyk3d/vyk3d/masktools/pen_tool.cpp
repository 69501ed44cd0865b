/*
 * Paints round dabs of the pen while the left button is held. The press takes a counted reference
 * on the current paint target, opens a stroke, paints a first dab and grabs the keyboard. Each
 * move with only the left button held paints one more dab at the mouse. The release ends the
 * stroke as one undo command. A Ctrl + left press, and the moves and release after it, go to the
 * pen's resize gesture instead.
 */
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"

#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QMouseEvent>

struct VPenTool::Private {
    VDrawTool* pen = nullptr;
    Vcom::Ref<Vyk3dApp::IImagePaint> target;
};

VPenTool::VPenTool(VPaintCanvas* canvas, VWorkView* view)
    : VPaintTool(canvas, view)
    , d(new Private)
{
    // The pen may be null; every mouse handler then does nothing.
    d->pen = VDrawTool::instance(canvas, view);
    auto* action = new VqtAction("PenMaskTool", view);
    action->setPixmap(Vqt::pixmap("libvqt", "action_paint_pen"));
    action->setToggleAction(true);
    // This tool's action starts out checked.
    action->setChecked(true);
    action_ = action;
}

VPenTool::~VPenTool()
{
    delete d;
}

int VPenTool::addToolActions(QWidget* target)
{
    return d->pen ? d->pen->addToolActions(target) : 0;
}

void VPenTool::paint(QPainter* painter, const QPoint& position, bool show)
{
    if (d->pen)
        d->pen->paint(painter, position, show);
}

void VPenTool::activate()
{
    setCursor(d->pen && d->pen->isResizing() ? Qt::PointingHandCursor : Qt::CrossCursor);
}

void VPenTool::deactivate()
{
    if (view_)
        view_->showToolOverlay(false);
}

void VPenTool::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->pen)
        return;
    if (buttonState(event) == VControlButton) {
        d->pen->beginResize(event);
    } else if (d->pen->isResizing()) {
        d->pen->endResize(nullptr);
    } else if (!d->target) {
        // Without a paint state there is no mode or bit to paint in.
        Vyk3dApp::IImagePaint* target = imagePaint();
        if (!target || !paintState())
            return;
        // The reference is taken before the stroke opens, so the target outlives a new current
        // image in mid-stroke.
        d->target = Vcom::Ref<Vyk3dApp::IImagePaint>::share(target);
        beginStroke(target);
        // The first dab is painted at the press itself, so a click without moving still marks one
        // dab.
        dab(event->position().toPoint());
        grabKeyboard();
    }
}

void VPenTool::mouseMove(QMouseEvent* event)
{
    if (d->pen && d->pen->isResizing())
        d->pen->resizeTo(event);
    else if (d->target && buttonState(event) == VLeftButton)
        dab(event->position().toPoint());
}

void VPenTool::mouseRelease(QMouseEvent* event)
{
    if (d->pen && d->pen->isResizing()) {
        d->pen->endResize(event->button() == Qt::LeftButton ? event : nullptr);
    } else if (d->target) {
        // The stroke ends before the keyboard is released and the reference dropped.
        endStroke(d->target.get());
        releaseKeyboard();
        d->target.reset();
    }
}

void VPenTool::reset() {}

VDrawTool* VPenTool::pen() const
{
    return d->pen;
}

bool VPenTool::isStrokeOpen() const
{
    return bool(d->target);
}

void VPenTool::dab(const QPoint& zoomedPos)
{
    // If the paint state disappears mid-stroke, dabs are skipped but the stroke stays open until
    // the release.
    if (!view_ || !paintState())
        return;
    // For example, pen size 5 at canvas (10,10) gives the box (8,8)-(12,12).
    const QRect box = vmask_dab_box(view_->zoomedToCanvas(zoomedPos), d->pen->penSize());
    paintOp(d->target.get(), new VMaskPenOp(box, eraseFlag(), maskBit()));
    // Only the dab's own box is repainted.
    view_->repaintContents(view_->canvasToZoomedRect(box));
}

#include "apps/vyk3d/vyk3d/calibtools/calib_tool.h"

#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

VCalibPointDrag::VCalibPointDrag(VDocument* document, VCalib* calib, double x, double y)
    : document_(document)
    , calib_(Vcom::Ref<VCalib>::share(calib))
    , x_(x)
    , y_(y)
{
}

VCalibPointDrag::~VCalibPointDrag() = default;

void VCalibPointDrag::drop(double x, double y)
{
    if (document_ && calib_)
        document_->dropManualPoint(calib_.get(), x, y, VykVec2 { x_, y_ });
}

struct VCalibTool::Private {
    bool normal = true;
    VCalibPointDrag* drag = nullptr;
    // From the pointer to the dragged point, in image pixels: the point keeps it through the drag,
    // so that a release where the press was puts it back exactly where it was.
    double grabX = 0;
    double grabY = 0;
};

namespace {

// Runs a change of what the overlay shows with the overlay hidden, then restores its visibility.
template <class Change> void underOverlay(VWorkView* view, Change change)
{
    const bool shown = view ? view->showToolOverlay(false) : false;
    change();
    if (view)
        view->showToolOverlay(shown);
}

bool withCtrl(const QMouseEvent* event)
{
    return event->modifiers() & Qt::ControlModifier;
}

} // namespace

VCalibTool::VCalibTool(VCalibCanvas* canvas, VWorkView* view)
    : VCalibStepTool(1, canvas, view)
    , d(new Private)
{
}

VCalibTool::~VCalibTool()
{
    if (d->drag) {
        VCalibPointDrag* drag = d->drag;
        d->drag = nullptr;
        drag->drop(drag->startX(), drag->startY());
        delete drag;
        showDraggedPoint(0, 0);
    }
    delete d;
}

void VCalibTool::paint(QPainter* painter, const QPoint& m, bool)
{
    if (!d->drag)
        return;
    // The cross marks where the point goes: the pointer and the grab's offset.
    double dx = d->grabX, dy = d->grabY, ox = 0, oy = 0;
    if (view_) {
        view_->canvasToZoomedF(dx, dy);
        view_->canvasToZoomedF(ox, oy);
    }
    const QPoint c = m + QPoint(qRound(dx - ox), qRound(dy - oy));
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter->drawLine(QPoint(c.x(), c.y() - 25), QPoint(c.x(), c.y() + 25));
    painter->drawLine(QPoint(c.x() - 25, c.y()), QPoint(c.x() + 25, c.y()));
    painter->restore();
}

void VCalibTool::activate()
{
    setNormalMode(true);
    updateCursor();
}

void VCalibTool::deactivate()
{
    setNormalMode(false);
    if (view_)
        view_->showToolOverlay(false);
}

void VCalibTool::mousePress(QMouseEvent* event)
{
    // A press while a point is dragged changes nothing: the dragged point waits for its release.
    if (event->button() != Qt::LeftButton || d->drag)
        return;
    double x, y;
    imagePosition(event, x, y);
    // A press with Ctrl enters Ctrl mode and drags the point under it at once: the Ctrl key
    // itself may have gone to another widget, and the mouse need not move between key and press.
    if (d->normal)
        setNormalMode(!withCtrl(event));
    if (!d->normal && hitPoint(x, y)) {
        if (VCalibPointDrag* drag = beginDrag(x, y)) {
            underOverlay(view_, [&] {
                d->drag = drag;
                d->normal = false;
                d->grabX = drag->startX() - x;
                d->grabY = drag->startY() - y;
            });
            showDraggedPoint(drag->startX(), drag->startY());
        }
    }
    updateCursor();
}

void VCalibTool::mouseRelease(QMouseEvent* event)
{
    double x, y;
    imagePosition(event, x, y);
    if (d->drag) {
        VCalibPointDrag* drag = d->drag;
        underOverlay(view_, [&] { d->drag = nullptr; });
        // Dropped first: the canvas never shows the point back at its start in between.
        drag->drop(x + d->grabX, y + d->grabY);
        delete drag;
        showDraggedPoint(0, 0);
    } else if (isValidPosition(x, y)) {
        placePoint(x, y);
    }
    updateCursor();
}

void VCalibTool::mouseMove(QMouseEvent* event)
{
    if (!d->drag) {
        const bool ctrl = withCtrl(event);
        if (ctrl && d->normal) {
            setNormalMode(false);
            updateCursor();
        } else if (!ctrl && !d->normal) {
            setNormalMode(true);
            updateCursor();
        }
    }
    double x, y;
    imagePosition(event, x, y);
    if (d->drag)
        showDraggedPoint(x + d->grabX, y + d->grabY);
    Qt::CursorShape shape = Qt::ForbiddenCursor;
    if (d->normal && hitPoint(x, y))
        shape = Qt::ArrowCursor;
    else if (d->normal && isValidPosition(x, y))
        shape = Qt::CrossCursor;
    else if ((!d->drag && hitPoint(x, y)) || (d->drag && isValidPosition(x, y)))
        shape = Qt::PointingHandCursor;
    setCursor(shape);
}

void VCalibTool::keyPress(QKeyEvent* event)
{
    if (d->drag || event->key() != Qt::Key_Control)
        return;
    setNormalMode(false);
    updateCursor();
    event->accept();
}

void VCalibTool::keyRelease(QKeyEvent* event)
{
    if (d->drag || event->key() != Qt::Key_Control)
        return;
    setNormalMode(true);
    updateCursor();
    event->accept();
}

void VCalibTool::reset()
{
    if (!d->drag)
        return;
    VCalibPointDrag* drag = d->drag;
    underOverlay(view_, [&] {
        d->drag = nullptr;
        d->normal = false;
    });
    drag->drop(drag->startX(), drag->startY());
    delete drag;
    showDraggedPoint(0, 0);
}

bool VCalibTool::isValidPosition(double x, double y)
{
    Vyk3dApp::IImage* shown = image();
    return shown && x >= 0 && y >= 0 && x < shown->width() && y < shown->height();
}

bool VCalibTool::isNormalMode() const
{
    return d->normal;
}

bool VCalibTool::isDragging() const
{
    return d->drag != nullptr;
}

void VCalibTool::updateCursor()
{
    setCursor(d->normal ? Qt::CrossCursor : Qt::PointingHandCursor);
}

void VCalibTool::setNormalMode(bool normal)
{
    underOverlay(view_, [&] { d->normal = normal; });
}

void VCalibTool::imagePosition(const QMouseEvent* event, double& x, double& y) const
{
    x = event->position().x();
    y = event->position().y();
    if (view_)
        view_->zoomedToCanvasF(x, y);
}

void VCalibTool::showDraggedPoint(double x, double y)
{
    VCalibCanvas* canvas = calibCanvas();
    if (!canvas)
        return;
    VDraggedPoint now;
    if (d->drag)
        now = { d->drag->calib(), { d->drag->startX(), d->drag->startY() }, { x, y } };
    const VDraggedPoint was = canvas->draggedPoint();
    if (now.calib == was.calib && now.from.x == was.from.x && now.from.y == was.from.y && now.to.x == was.to.x
        && now.to.y == was.to.y)
        return;
    canvas->setDraggedPoint(now);
    if (!view_)
        return;
    // Both places of both states: the point's start shows or hides its ellipse as well.
    const double z = view_->zoom();
    QRegion damaged;
    for (const VDraggedPoint& shown : { was, now }) {
        if (shown.calib) {
            damaged += VCalibOverlay::pointRect(image(), z, shown.from);
            damaged += VCalibOverlay::pointRect(image(), z, shown.to);
        }
    }
    for (const QRect& r : damaged)
        view_->repaintContents(r);
}

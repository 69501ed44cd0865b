/*
 * Builds a polygon in canvas pixels, one left click per vertex, and paints it filled in a single
 * stroke. The first vertex grabs the mouse, takes a counted reference on the current paint target
 * and grabs the keyboard; a non-null target marks an open polygon. finish opens, paints and closes
 * the stroke all at once, then clears the vertices. Moving with only Ctrl held enters adjust mode,
 * in which a Ctrl + left press on a vertex drags it. reset throws the polygon away; since no
 * stroke has been opened by then, nothing needs cancelling.
 */
#include "apps/vyk3d/vyk3d/masktools/poly_tool.h"

#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

// adjusting stops plain clicks from adding vertices; dragging and dragIndex name the vertex being
// moved.
struct VPolyTool::Private {
    Vcom::Ref<Vyk3dApp::IImagePaint> target;
    bool adjusting = false;
    bool dragging = false;
    int dragIndex = -1;
    QPolygon vertices;
    // The press that added the last vertex, to know the second press of a double click.
    QPoint lastAddPos;
    // The event timestamp, in milliseconds, of the press that added the last vertex.
    quint64 lastAddTime = 0;
};

VPolyTool::VPolyTool(VPaintCanvas* canvas, VWorkView* view)
    : VPaintTool(canvas, view)
    , d(new Private)
{
    auto* action = new VqtAction("PolyMaskTool", view);
    action->setPixmap(Vqt::pixmap("libvqt", "action_paint_poly"));
    action->setToggleAction(true);
    action_ = action;
}

VPolyTool::~VPolyTool()
{
    delete d;
}

void VPolyTool::paint(QPainter* painter, const QPoint& m, bool)
{
    if (!d->target || d->vertices.isEmpty() || !view_)
        return;
    QPolygon zoomed;
    // Vertices are converted on each paint so the overlay follows the zoom and scrolling.
    for (const QPoint& v : d->vertices)
        zoomed << view_->canvasToZoomed(v);
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::yellow, 1, Qt::SolidLine));
    // 9 x 9 pixels: the outline covers width + 1 pixels.
    for (const QPoint& v : zoomed)
        painter->drawRect(QRect(v.x() - 4, v.y() - 4, 8, 8));
    painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
    // The polyline needs at least two vertices.
    if (zoomed.size() > 1)
        painter->drawPolyline(zoomed);
    if (!d->adjusting)
        painter->drawLine(zoomed.last(), view_->canvasToZoomed(view_->zoomedToCanvas(m)));
    painter->restore();
}

void VPolyTool::activate()
{
    setCursor(d->adjusting ? Qt::PointingHandCursor : Qt::CrossCursor);
}

void VPolyTool::deactivate() {}

void VPolyTool::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !view_)
        return;
    const QPoint p = event->position().toPoint();
    const int state = buttonState(event);
    // State 0 means no button was held before the press and no modifier is down.
    if (state == 0 && !d->adjusting) {
        // The toolkit delivers the second click of a double click as a press of its own before
        // the double-click event; a double click adds one vertex, so that press is no click on
        // the vertex it just added.
        const bool secondOfDouble = !d->vertices.isEmpty() && vertexAt(p) == d->vertices.size() - 1
            && event->timestamp() - d->lastAddTime < quint64(QApplication::doubleClickInterval())
            && (p - d->lastAddPos).manhattanLength() < QApplication::startDragDistance();
        if (secondOfDouble)
            return;
        // A hit on any vertex finishes, even when the polygon has only one vertex.
        if (vertexAt(p) >= 0) {
            finish();
        } else {
            // lastAddPos stays in zoomed pixels, the same space as the press it is compared with.
            addVertex(p);
            d->lastAddPos = p;
            d->lastAddTime = event->timestamp();
        }
    } else if (state == VControlButton) {
        // A Ctrl + left press on no vertex does nothing.
        d->dragIndex = vertexAt(p);
        if (d->dragIndex >= 0) {
            // Called while dragging is still false, mouseMove only enters adjust mode here if it
            // is not on already; the vertex moves from the next move on.
            mouseMove(event);
            d->dragging = true;
        }
    }
}

void VPolyTool::mouseMove(QMouseEvent* event)
{
    // Moves do nothing while no polygon is open.
    if (!d->target || !view_)
        return;
    if (d->dragging) {
        const bool shown = view_->showToolOverlay(false);
        // The range check keeps a stale index from writing outside the vertices.
        if (d->dragIndex >= 0 && d->dragIndex < d->vertices.size())
            d->vertices[d->dragIndex] = view_->zoomedToCanvas(event->position().toPoint());
        view_->showToolOverlay(shown);
    } else if (!d->adjusting && buttonState(event) == VControlButton) {
        startAdjust();
    }
}

void VPolyTool::mouseRelease(QMouseEvent* event)
{
    // A left release ends a vertex drag; adjust mode lasts until Ctrl is released.
    if (d->target && event->button() == Qt::LeftButton)
        d->dragging = false;
}

void VPolyTool::keyRelease(QKeyEvent* event)
{
    if (d->adjusting && event->key() == Qt::Key_Control) {
        stopAdjust();
        event->accept();
    }
}

void VPolyTool::reset()
{
    if (!view_)
        return;
    if (d->adjusting) {
        const bool shown = view_->showToolOverlay(false);
        d->adjusting = false;
        setCursor(Qt::CrossCursor);
        view_->showToolOverlay(shown);
    }
    const bool shown = view_->showToolOverlay(false);
    if (d->target) {
        // Dropping the reference throws the polygon away with no undo command, since the stroke is
        // only opened in finish.
        d->target.reset();
        releaseKeyboard();
    }
    d->dragging = false;
    d->vertices.clear();
    // This releases the mouse grab taken by the first vertex.
    view_->viewport()->releaseMouse();
    view_->showToolOverlay(shown);
}

bool VPolyTool::contextMenu(QMenu* menu)
{
    // With no polygon open, the base's menu is used.
    if (!d->target)
        return VPaintTool::contextMenu(menu);
    QAction* close = menu->addAction(Vqt::translate("GUI_PolyTool:Close"));
    connect(close, &QAction::triggered, this, &VPolyTool::finish);
    return true;
}

bool VPolyTool::isOpen() const
{
    return bool(d->target);
}

bool VPolyTool::isAdjusting() const
{
    return d->adjusting;
}

QPolygon VPolyTool::vertices() const
{
    return d->vertices;
}

void VPolyTool::finish()
{
    if (!view_)
        return;
    const bool shown = view_->showToolOverlay(false);
    if (Vyk3dApp::IImagePaint* target = d->target.get()) {
        // Without a paint state there is no mode or bit to paint in: the polygon is dropped.
        if (paintState()) {
            // The stroke, and with it the document's change bracket, spans only this one
            // operation, not the time spent placing vertices.
            beginStroke(target);
            paintOp(target, new VMaskPolyOp(d->vertices, eraseFlag(), maskBit()));
            endStroke(target);
        }
        d->target.reset();
        // The whole viewport is updated to erase the outline and show the filled polygon.
        view_->viewport()->update();
    }
    releaseKeyboard();
    d->dragging = false;
    d->vertices.clear();
    view_->viewport()->releaseMouse();
    view_->showToolOverlay(shown);
}

void VPolyTool::startAdjust()
{
    if (!view_)
        return;
    const bool shown = view_->showToolOverlay(false);
    d->adjusting = true;
    setCursor(Qt::PointingHandCursor);
    view_->showToolOverlay(shown);
}

void VPolyTool::stopAdjust()
{
    if (!view_)
        return;
    const bool shown = view_->showToolOverlay(false);
    d->adjusting = false;
    setCursor(Qt::CrossCursor);
    view_->showToolOverlay(shown);
}

int VPolyTool::vertexAt(const QPoint& zoomedPos) const
{
    // Hits are tested in zoomed pixels, so the square stays 9 x 9 view pixels at any zoom.
    QPolygon zoomed;
    for (const QPoint& v : d->vertices)
        zoomed << view_->canvasToZoomed(v);
    return vmask_vertex_at(zoomed, zoomedPos);
}

void VPolyTool::addVertex(const QPoint& zoomedPos)
{
    const bool shown = view_->showToolOverlay(false);
    // The first vertex opens the polygon; the keyboard is grabbed only when a target was found.
    if (!d->target) {
        view_->viewport()->grabMouse();
        d->target = Vcom::Ref<Vyk3dApp::IImagePaint>::share(imagePaint());
        if (d->target)
            grabKeyboard();
    }
    // Vertices are stored in canvas pixels, so they keep their place in the image when the zoom
    // changes.
    d->vertices << view_->zoomedToCanvas(zoomedPos);
    view_->showToolOverlay(shown);
}

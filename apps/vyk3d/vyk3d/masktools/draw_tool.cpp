/*
 * Keeps the round pen's diameter in image pixels and in view pixels, draws its outline, and runs
 * the mouse resize gesture. beginResize anchors the gesture at the press and puts the cursor on
 * the rim, resizeTo turns the drag into a new size, and endResize applies it or drops it. Every
 * change to what paint() draws goes through underOverlay, which hides the view's tool overlay
 * during the change and restores it afterwards. A zoom change, and each size change, recompute the
 * view diameter from the image diameter.
 */
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"

#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

struct VDrawTool::Private {
    // The diameter in image pixels. zoomedSize is the diameter in view pixels and is recomputed
    // from it.
    int size = 50;
    int zoomedSize = 0;
    QPoint anchor;
    QPoint current;
    // Used during the gesture: anchor is the pen's centre, current is the dragged point, and
    // newSize is the size these two give.
    bool resizing = false;
    int newSize = 1;
    VqtAction* inc = nullptr;
    VqtAction* dec = nullptr;
};

namespace {

// Runs a change of what the overlay shows with the overlay hidden, then restores its visibility.
template <class Change>
void underOverlay(VWorkView* view, Change change)
{
    // showToolOverlay returns the visibility before the call, and that value is restored
    // afterwards. Without a view, only the change runs.
    const bool shown = view ? view->showToolOverlay(false) : false;
    change();
    if (view)
        view->showToolOverlay(shown);
}

void setXorPen(QPainter* painter, Qt::PenStyle style)
{
    // Difference with white inverts the pixels under the outline, so the outline shows on both
    // light and dark images.
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setPen(QPen(Qt::white, 1, style));
    painter->setBrush(Qt::NoBrush);
}

} // namespace

VDrawTool* VDrawTool::instance(VPaintCanvas* canvas, VWorkView* view)
{
    if (!view)
        return nullptr;
    // Only direct children are searched, and the pen is one because the constructor makes the view
    // its parent. On later calls the canvas argument is ignored.
    if (auto* pen = view->findChild<VDrawTool*>(QString(), Qt::FindDirectChildrenOnly))
        return pen;
    return new VDrawTool(canvas, view);
}

VDrawTool::VDrawTool(VPaintCanvas* canvas, VWorkView* view)
    : VPaintTool(canvas, view)
    , d(new Private)
{
    setParent(view);
    d->zoomedSize = vmask_zoomed_size(d->size, view->zoom());
    connect(view, &VWorkView::qsignalZoomChanged, this, &VDrawTool::qslotZoomChanged);
    d->inc = new VqtAction("PenMaskInc", view);
    d->inc->setPixmap(Vqt::pixmap("libvqt", "action_paint_pen_inc"));
    d->inc->connectActivated(this, SLOT(penSizeInc()));
    d->dec = new VqtAction("PenMaskDec", view);
    d->dec->setPixmap(Vqt::pixmap("libvqt", "action_paint_pen_dec"));
    d->dec->connectActivated(this, SLOT(penSizeDec()));
}

VDrawTool::~VDrawTool()
{
    delete d;
}

int VDrawTool::addToolActions(QWidget* target)
{
    d->inc->addTo(target);
    d->dec->addTo(target);
    return 2;
}

void VDrawTool::paint(QPainter* painter, const QPoint& m, bool)
{
    painter->save();
    setXorPen(painter, Qt::DashLine);
    const int zs = d->zoomedSize;
    // The dab is centred on the mouse: with a zoomed size of 50, r is 25 and the circle's box runs
    // from m - 25 to m + 25.
    const int r = zs / 2;
    if (!d->resizing) {
        painter->drawEllipse(QRect(m.x() - r, m.y() - r, zs, zs));
    } else {
        // During a resize the circle stays at the anchor with the new size. A line joins the
        // anchor to the cursor, a 40-pixel cross marks the centre, and the size is written 20
        // pixels below and right of the cursor.
        const QPoint& a = d->anchor;
        painter->drawEllipse(QRect(a.x() - r, a.y() - r, zs, zs));
        painter->drawLine(a, d->current);
        painter->drawLine(QPoint(a.x() - 20, a.y()), QPoint(a.x() + 20, a.y()));
        painter->drawLine(QPoint(a.x(), a.y() - 20), QPoint(a.x(), a.y() + 20));
        if (view_)
            painter->setFont(view_->viewport()->font());
        painter->drawText(d->current + QPoint(20, 20), QString::number(d->newSize));
    }
    painter->restore();
}

bool VDrawTool::isResizing() const
{
    return d->resizing;
}

int VDrawTool::penSize() const
{
    return d->size;
}

int VDrawTool::zoomedPenSize() const
{
    return d->zoomedSize;
}

int VDrawTool::newPenSize() const
{
    return d->newSize;
}

QAction* VDrawTool::incAction() const
{
    return d->inc;
}

QAction* VDrawTool::decAction() const
{
    return d->dec;
}

void VDrawTool::beginResize(QMouseEvent* event)
{
    underOverlay(view_, [&] {
        d->resizing = true;
        d->newSize = d->size;
        d->anchor = event->position().toPoint();
        // The gesture starts on the rim straight below the centre, half the current zoomed
        // diameter down (25 pixels for 50).
        d->current = QPoint(d->anchor.x(), d->anchor.y() + d->zoomedSize / 2);
    });
    moveCursorTo(d->current);
    setCursor(Qt::PointingHandCursor);
}

void VDrawTool::resizeTo(QMouseEvent* event)
{
    underOverlay(view_, [&] {
        d->current = event->position().toPoint();
        // The size comes from the distance between the anchor and the cursor at the view's zoom (1
        // without a view). Only zoomedSize follows the drag; size stays until endResize.
        d->newSize = vmask_resize_size(d->anchor, d->current, view_ ? view_->zoom() : 1.0);
        d->zoomedSize = vmask_zoomed_size(d->newSize, view_ ? view_->zoom() : 1.0);
    });
}

void VDrawTool::endResize(QMouseEvent* event)
{
    // With no event the gesture is dropped: updatePenSize with the old size also puts back the
    // zoomedSize that resizeTo changed.
    updatePenSize(event ? d->newSize : d->size);
    underOverlay(view_, [&] { d->resizing = false; });
    // The cursor returns to the centre where the gesture began.
    moveCursorTo(d->anchor);
    setCursor(Qt::CrossCursor);
}

void VDrawTool::qslotZoomChanged(double zoom)
{
    underOverlay(view_, [&] { d->zoomedSize = vmask_zoomed_size(d->size, zoom); });
}

void VDrawTool::updatePenSize(int size)
{
    underOverlay(view_, [&] {
        d->size = size;
        d->zoomedSize = vmask_zoomed_size(size, view_ ? view_->zoom() : 1.0);
    });
}

void VDrawTool::penSizeInc()
{
    // Doubling goes 50 → 100 → 200 and is capped at kMaxPenSize.
    updatePenSize(std::min(2 * d->size, kMaxPenSize));
}

void VDrawTool::penSizeDec()
{
    // Halving uses integer division: 50 → 25 → 12, and the result never goes below 1.
    updatePenSize(std::max(d->size / 2, 1));
}

/*
 * Keeps the overlay painter and the marker pixmaps in file-level statics, and only the dragged
 * point per canvas; paintOverlay hands each overlay pass to whatever painter is installed.
 */
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"

#include "libvqt/vqtcore/pixmap_registry.h"

#include <QPixmap>
#include <QTransform>

namespace {

VCalibCanvas::OverlayPainter overlayPainter_ = nullptr;
QPixmap* markerPixmap_ = nullptr;
QPixmap* turnedMarkerPixmap_ = nullptr;

} // namespace

VCalibCanvas::VCalibCanvas(VWorkView* view, const char* name)
    : VImageCanvas(view, name)
{
    // The null check lets only the first canvas load the pixmaps; the turned copy is made from the
    // loaded one, so it must come second.
    if (!markerPixmap_) {
        markerPixmap_ = new QPixmap(Vqt::pixmap("libvyk3d", "action_calib_marker_position"));
        turnedMarkerPixmap_ = new QPixmap(markerPixmap_->transformed(QTransform().rotate(90)));
    }
}

VCalibCanvas::~VCalibCanvas()
{
    // Resetting to null lets the next constructor reload; a canvas still alive gets null from
    // markerPixmap until then.
    delete markerPixmap_;
    markerPixmap_ = nullptr;
    delete turnedMarkerPixmap_;
    turnedMarkerPixmap_ = nullptr;
}

void VCalibCanvas::paintOverlay(QPainter* painter)
{
    if (overlayPainter_)
        overlayPainter_(this, painter);
}

void VCalibCanvas::setOverlayPainter(OverlayPainter painter)
{
    overlayPainter_ = painter;
}

VCalibCanvas::OverlayPainter VCalibCanvas::overlayPainter()
{
    return overlayPainter_;
}

QPixmap* VCalibCanvas::markerPixmap()
{
    return markerPixmap_;
}

QPixmap* VCalibCanvas::turnedMarkerPixmap()
{
    return turnedMarkerPixmap_;
}

void VCalibCanvas::setDraggedPoint(const VDraggedPoint& point)
{
    dragged_ = point;
}

const VDraggedPoint& VCalibCanvas::draggedPoint() const
{
    return dragged_;
}

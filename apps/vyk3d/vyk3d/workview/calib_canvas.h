// VCalibCanvas: the calibrate step's canvas ("calibCanvas"). It shows the current image and, on
// top of it, the calibration marks, axes, labels and marker positions.
//
// The drawing of those marks belongs to the calibration tools' module, which installs it with
// setOverlayPainter; without one nothing is drawn over the image. The two marker pixmaps (the
// "libvyk3d" picture "action_calib_marker_position" and a copy turned by 90 degrees) are shared
// by all calibration canvases: made by the first canvas and dropped by the destruction of any, so
// that the next canvas loads them again.
//
// While a manual point is dragged the calibration keeps it at its place until the drop; the
// canvas holds where the drag would put it, so that the overlay shows it there. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/workview/image_canvas.h"
#include "libvyk/math_types.h"

class QPixmap;
class VCalib;

// A manual point on its way: the point of calib lying exactly at `from` shows at `to` (image
// coordinates). calib is only compared with the shown image's calibration, never used; null for
// no dragged point.
struct VDraggedPoint {
    VCalib* calib = nullptr;
    VykVec2 from = { 0, 0 };
    VykVec2 to = { 0, 0 };
};

class VCalibCanvas : public VImageCanvas
{
    Q_OBJECT

public:
    using OverlayPainter = void (*)(VCalibCanvas* canvas, QPainter* painter);

    VCalibCanvas(VWorkView* view, const char* name);
    ~VCalibCanvas() override;

    void paintOverlay(QPainter* painter) override;

    // The drawing of the calibration overlay; null for none. Process-wide, GUI thread.
    static void setOverlayPainter(OverlayPainter painter);
    static OverlayPainter overlayPainter();
    // Null while no calibration canvas exists.
    static QPixmap* markerPixmap();
    static QPixmap* turnedMarkerPixmap();

    // Only the state: the caller repaints what changed.
    void setDraggedPoint(const VDraggedPoint& point);
    const VDraggedPoint& draggedPoint() const;

private:
    VDraggedPoint dragged_;
};

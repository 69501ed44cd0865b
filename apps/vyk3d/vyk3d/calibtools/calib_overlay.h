// The calibration overlay: what the calibration canvas draws over the current photograph in the
// calibrate step. Manual points as plus crosses with their pattern ellipses (red while the image is
// not calibrated, yellow once it is); for a calibrated image the numbered corner marks, the world
// axes (X red, Y green, Z blue), each point pair's image point with an arrow to where the camera
// projects its model point, the ellipse pairs (projected model ellipses green, image ellipses red);
// and the named markers with the canvas's marker pixmaps and their names. A manual point being
// dragged shows where the drop will leave it: at the drop position, and without its ellipse once
// it has left its place, as the drop removes that.
//
// Everything is drawn in zoomed contents coordinates: an image point (x, y) lies at (z x, z y). The
// image's calibration is locked for the whole drawing. Positions that are not finite or lie far
// outside any view (from a damaged project file) are skipped, never converted to integers.
// GUI thread only.
#pragma once

#include "libvyk/math_types.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class VCalibCanvas;
struct VDraggedPoint;
struct VykEllipse;

namespace Vyk3dApp {
class IImage;
}

namespace VCalibOverlay {

// The canvas's overlay hook: the image the canvas shows at the view's zoom, with the canvas's
// dragged point.
void paintCanvas(VCalibCanvas* canvas, QPainter* painter);
// Installs paintCanvas as the calibration canvases' overlay drawing.
void install();
// The whole overlay of an image at zoom z; nothing for a null painter or image. A dragged point
// of another calibration than the image's is ignored.
void paint(QPainter* painter, Vyk3dApp::IImage* image, double z, const VDraggedPoint* dragged = nullptr);
// The zoomed contents rectangle that a manual point's cross at p covers, together with the stored
// ellipse centred exactly at p: what to repaint when a dragged point comes or goes there. Empty
// for a null image or a position that is not drawn.
QRect pointRect(Vyk3dApp::IImage* image, double z, const VykVec2& p);

// Half-length of the plus crosses at zoom z: 2 b / 3 with b = trunc(25 z) below zoom 1, else 25.
int crossHalfLength(double z);
// The rounded view position of an image point, trunc(z v + 0.5); false when it is not finite or
// out of range.
bool viewPosition(double z, double x, double y, QPoint& out);

// Light text on dark bold text, its start at (trunc(x), trunc(y)).
void label(QPainter* painter, double x, double y, const QString& text);
void labelAt(QPainter* painter, double z, const VykVec2& position, const QString& text);
// Line A-B and two head lines of length m at +-a from B; nothing shorter than 1.
void arrow(QPainter* painter, const QPoint& a, const QPoint& b, double m, double angle);
// The arrow from z p to z q with head length f |z q - z p|.
void scaledArrow(QPainter* painter, double z, const VykVec2& p, const VykVec2& q, double f, double angle);
void axisArrow(QPainter* painter, double z, const VykVec2& origin, const VykVec2& end);
// n points closed back to the first.
void closedPolyline(QPainter* painter, double z, int n, const VykVec2* points);
// 40 points on the ellipse.
void ellipse(QPainter* painter, double z, const VykEllipse& e);
// The 40 points of a model ellipse on the pattern's plane, each (x, y, 0) mapped by M and divided
// by its third coordinate.
void projectedEllipse(QPainter* painter, double z, const VykMat4& M, const VykEllipse& e);

} // namespace VCalibOverlay

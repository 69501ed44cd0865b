/*
 * Draws the calibration overlay of one image in view coordinates, holding the image's calibration
 * lock while it draws. It draws the manual points as crosses with their ellipses, shown where a
 * drag would leave them. For a calibrated camera it also draws the numbered mark labels, the
 * projected X, Y and Z axes, an arrow from each measured point to its projected model point, and
 * the projected model ellipses beside the measured ones; named markers come last. Every position
 * goes through viewPosition, which scales by the zoom and rejects non-finite or huge values before
 * they are converted to int. install hands paintCanvas to VCalibCanvas, and pointRect gives the
 * view area a point's drawing covers.
 */
#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "calibration/calib_record.h"
#include "calibration/calibrate.h"
#include "calibration/conic.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/vec.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// View coordinates beyond this are far outside any view; they are not drawn.
constexpr double kMaxView = 1e7;
// The angle between the arrow's shaft and each of its two head strokes.
constexpr double kHeadAngle = 0.39269908169872414; // pi / 8
// The number of samples used to draw an ellipse as a closed polyline.
constexpr int kEllipsePoints = 40;

const QColor yellow(255, 255, 0);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
// Labels are drawn bold in the dark colour first and then in the normal weight in the light
// colour, so the light text gets a dark rim.
const QColor darkLabel(63, 88, 115);
const QColor lightLabel(201, 217, 233);

// NaN and infinities fail isfinite; the bound keeps any value far inside int range before it is
// converted.
bool inRange(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxView;
}

QFont labelFont(QFont::Weight weight)
{
    QFont font(QFont().defaultFamily(), 12, weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Each arm reaches l pixels to either side, so a cross spans 2l + 1 pixels.
void cross(QPainter* painter, const QPoint& p, int l)
{
    painter->drawLine(QPoint(p.x() - l, p.y()), QPoint(p.x() + l, p.y()));
    painter->drawLine(QPoint(p.x(), p.y() - l), QPoint(p.x(), p.y() + l));
}

bool finiteEllipse(const VykEllipse& e)
{
    return std::isfinite(e.axes.x) && std::isfinite(e.axes.y) && std::isfinite(e.centre.x)
        && std::isfinite(e.centre.y) && std::isfinite(e.angle);
}

// Exact comparison, with no tolerance: a point or ellipse is found only at exactly the stored
// coordinates.
bool samePlace(const VykVec2& a, const VykVec2& b)
{
    return a.x == b.x && a.y == b.y;
}

// The first of n points lying exactly at p, as the drop finds the dragged one; -1 for none.
int firstAt(const VykVec2* points, int n, const VykVec2& p)
{
    for (int i = 0; points && i < n; ++i) {
        if (samePlace(points[i], p))
            return i;
    }
    return -1;
}

// A point's ellipse is the first correspondence whose centre equals the point exactly.
int firstEllipseAt(const VykArray* ellipses, const VykVec2& p)
{
    for (int i = 0; ellipses && i < ellipses->count; ++i) {
        if (samePlace(static_cast<const VykEllipse*>(ellipses->data)[i].centre, p))
            return i;
    }
    return -1;
}

// Crosses are yellow once the calibration is calibrated and red before that.
void manualPoints(QPainter* painter, VCalib* calib, bool calibrated, double z, const VDraggedPoint* dragged)
{
    painter->setPen(QPen(calibrated ? yellow : red));
    const int l = VCalibOverlay::crossHalfLength(z);
    const VykArray* points = calib->points();
    const VykVec2* at = points ? static_cast<const VykVec2*>(points->data) : nullptr;
    const int n = points ? points->count : 0;
    const VykArray* ellipses = calib->correspondences();
    // The dragged point shows where the drop leaves it; moved off its place, the drop takes its
    // ellipse away.
    int moved = -1, hiddenEllipse = -1;
    // A drag belonging to another image's calibration is ignored.
    if (dragged && dragged->calib == calib) {
        moved = firstAt(at, n, dragged->from);
        // A drag whose target equals its start keeps its ellipse shown.
        if (moved >= 0 && !samePlace(dragged->from, dragged->to))
            hiddenEllipse = firstEllipseAt(ellipses, dragged->from);
    }
    auto crosses = [&] {
        for (int i = 0; i < n; ++i) {
            // moved is at least 0 only when dragged is non-null, so dragged is only read when it
            // is set.
            const VykVec2& p = i == moved ? dragged->to : at[i];
            QPoint view;
            if (VCalibOverlay::viewPosition(z, p.x, p.y, view))
                cross(painter, view, l);
        }
    };
    crosses();
    for (int i = 0; ellipses && i < ellipses->count; ++i) {
        if (i != hiddenEllipse)
            VCalibOverlay::ellipse(painter, z, static_cast<const VykEllipse*>(ellipses->data)[i]);
    }
    // The crosses are drawn a second time after the ellipses, so they lie on top wherever the two
    // overlap.
    crosses();
}

void calibratedCamera(QPainter* painter, const VykCalib* camera, double z)
{
    // Present marks are labelled 1 to 4, 10 pixels right of and 10 pixels above their view
    // position.
    for (int i = 0; i < 4; ++i) {
        QPoint at;
        if (camera->mark_present[i]
            && VCalibOverlay::viewPosition(z, camera->mark_image[i].x, camera->mark_image[i].y, at))
            VCalibOverlay::label(painter, at.x() + 10, at.y() - 10, QStringLiteral("%1").arg(i + 1));
    }

    VykMat4 M;
    vyk_calib_matrix(camera, &M);
    VykVec2 axes[4];
    // axes[0] is the projected origin and axes[1] to axes[3] are the projected ends of the X, Y
    // and Z axes.
    vyk_calib_project_axes(axes, &M, 30.0);
    const QColor axisColours[3] = { red, green, blue };
    const char* axisNames[3] = { "X", "Y", "Z" };
    for (int i = 0; i < 3; ++i) {
        painter->setPen(QPen(axisColours[i]));
        VCalibOverlay::axisArrow(painter, z, axes[0], axes[i + 1]);
        // The name sits a quarter of the axis length beyond its end. For example, origin (100,
        // 100) and end (140, 100) put it at (150, 100).
        const VykVec2 at { axes[0].x + 1.25 * (axes[i + 1].x - axes[0].x),
            axes[0].y + 1.25 * (axes[i + 1].y - axes[0].y) };
        VCalibOverlay::labelAt(painter, z, at, QStringLiteral("%1").arg(QLatin1String(axisNames[i])));
    }

    const int l = VCalibOverlay::crossHalfLength(z);
    // The loop stops at once if either pair array is null.
    for (int i = 0; i < camera->pair_count && camera->pair_image && camera->pair_model; ++i) {
        VykVec3 q;
        vyk_vec3_transform(&q, &M, &camera->pair_model[i]);
        vyk_vec3_dehomogenize(&q);
        const VykVec2& p = camera->pair_image[i];
        QPoint at;
        painter->setPen(QPen(green));
        if (VCalibOverlay::viewPosition(z, p.x, p.y, at))
            cross(painter, at, l);
        painter->setPen(QPen(red));
        // The arrow runs from the measured point to the projected model point, and with f = 1 its
        // head strokes are as long as the shaft.
        VCalibOverlay::scaledArrow(painter, z, p, VykVec2 { q.x, q.y }, 1.0, kHeadAngle);
    }

    // Projected model ellipses are green and measured image ellipses are red.
    if (camera->ellipse_count > 0 && camera->ellipse_image && camera->ellipse_model) {
        painter->setPen(QPen(green));
        for (int i = 0; i < camera->ellipse_count; ++i)
            VCalibOverlay::projectedEllipse(painter, z, M, camera->ellipse_model[i]);
        painter->setPen(QPen(red));
        for (int i = 0; i < camera->ellipse_count; ++i)
            VCalibOverlay::ellipse(painter, z, camera->ellipse_image[i]);
    }
}

void markers(QPainter* painter, VCalib* calib, double z)
{
    painter->setPen(QPen(blue));
    const QPixmap* marker = VCalibCanvas::markerPixmap();
    const QPixmap* turned = VCalibCanvas::turnedMarkerPixmap();
    for (const VCalibMarker& m : calib->markers()) {
        QPoint at;
        if (!VCalibOverlay::viewPosition(z, m.position().x, m.position().y, at))
            continue;
        // Nothing is drawn unless both pixmaps exist; the turned pixmap is centred with width and
        // height swapped.
        if (marker && turned && !marker->isNull()) {
            const int w = marker->width();
            const int h = marker->height();
            painter->drawPixmap(at.x() - w / 2, at.y() - h / 2, *marker);
            painter->drawPixmap(at.x() - h / 2, at.y() - w / 2, *turned);
        }
        // A marker without a name gets an empty label.
        const QString name = m.name() ? VqtString(m.name()).toQString() : QString();
        VCalibOverlay::label(painter, at.x() + 10, at.y() + 16, QStringLiteral("%1").arg(name));
    }
}

} // namespace

namespace VCalibOverlay {

void paintCanvas(VCalibCanvas* canvas, QPainter* painter)
{
    if (!canvas)
        return;
    // Zoom 1 is used when the canvas has no view.
    const double z = canvas->view() ? canvas->view()->zoom() : 1.0;
    paint(painter, canvas->image(), z, &canvas->draggedPoint());
}

void install()
{
    VCalibCanvas::setOverlayPainter(&paintCanvas);
}

void paint(QPainter* painter, Vyk3dApp::IImage* image, double z, const VDraggedPoint* dragged)
{
    if (!painter || !image)
        return;
    // The lock is held for the whole drawing, so the worker cannot replace the calibration partway
    // through.
    VLocked<VCalib> locked(image->calib());
    VCalib* calib = locked.get();
    if (!calib)
        return;
    const bool calibrated = calib->isCalibrated();
    // save and restore give the caller its pen and font back unchanged.
    painter->save();
    painter->setFont(labelFont(QFont::Bold));
    if (calib->isManual())
        manualPoints(painter, calib, calibrated, z, dragged);
    const VykCalib* camera = calib->camera();
    // Only a calibrated value of exactly 1 draws the camera part.
    if (camera && camera->calibrated == 1)
        calibratedCamera(painter, camera, z);
    if (calib->hasMarkers())
        markers(painter, calib, z);
    painter->restore();
}

// The covered area is the cross plus a margin. For example, z = 2 gives half-length 16 and l = 18,
// so a 37 x 37 square. If an ellipse is centred exactly on the point, the area also takes in that
// ellipse's bounding square.
QRect pointRect(Vyk3dApp::IImage* image, double z, const VykVec2& p)
{
    // Pens are drawn about their path; the margin covers their outer half.
    constexpr int kMargin = 2;
    QPoint view;
    if (!image || !viewPosition(z, p.x, p.y, view))
        return QRect();
    const int l = crossHalfLength(z) + kMargin;
    QRect covered(view.x() - l, view.y() - l, 2 * l + 1, 2 * l + 1);
    VLocked<VCalib> calib(image->calib());
    const VykArray* ellipses = calib ? calib->correspondences() : nullptr;
    const int e = firstEllipseAt(ellipses, p);
    if (e >= 0) {
        const VykEllipse& found = static_cast<const VykEllipse*>(ellipses->data)[e];
        // The larger absolute axis value is used as the radius, so the square contains the ellipse
        // at any angle.
        const double r = z * std::max(std::fabs(found.axes.x), std::fabs(found.axes.y));
        const double x0 = z * p.x - r, y0 = z * p.y - r, x1 = z * p.x + r, y1 = z * p.y + r;
        if (finiteEllipse(found) && inRange(x0) && inRange(y0) && inRange(x1) && inRange(y1)) {
            covered |= QRect(QPoint(int(std::floor(x0)) - kMargin, int(std::floor(y0)) - kMargin),
                QPoint(int(std::ceil(x1)) + kMargin, int(std::ceil(y1)) + kMargin));
        }
    }
    return covered;
}

int crossHalfLength(double z)
{
    const int b = z < 1.0 ? int(25.0 * z) : 25;
    return (2 * b) / 3;
}

bool viewPosition(double z, double x, double y, QPoint& out)
{
    // int() truncates toward zero, so adding 0.5 rounds non-negative values to the nearest pixel.
    // For example, z = 1.5 and x = 10.2 give 15.8, which becomes 15.
    const double vx = z * x + 0.5;
    const double vy = z * y + 0.5;
    if (!inRange(vx) || !inRange(vy))
        return false;
    out = QPoint(int(vx), int(vy));
    return true;
}

// x and y are already view coordinates; the painter's pen and font are restored afterwards.
void label(QPainter* painter, double x, double y, const QString& text)
{
    if (!inRange(x) || !inRange(y))
        return;
    const QPen saved = painter->pen();
    const QFont savedFont = painter->font();
    const QPoint at { int(x), int(y) };
    painter->setPen(QPen(darkLabel));
    painter->setFont(labelFont(QFont::Bold));
    painter->drawText(at, text);
    painter->setPen(QPen(lightLabel));
    painter->setFont(labelFont(QFont::Normal));
    painter->drawText(at, text);
    painter->setFont(savedFont);
    painter->setPen(saved);
}

void labelAt(QPainter* painter, double z, const VykVec2& position, const QString& text)
{
    label(painter, z * position.x, z * position.y, text);
}

// The head is drawn at b. The unit vector points from b back towards a and is turned by plus and
// minus angle to make the two strokes of length m. Shafts shorter than 1 pixel, and NaN lengths,
// draw nothing.
void arrow(QPainter* painter, const QPoint& a, const QPoint& b, double m, double angle)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 1.0) || !std::isfinite(m))
        return;
    painter->drawLine(a, b);
    const double ux = dx / length;
    const double uy = dy / length;
    for (double t : { angle, -angle }) {
        const double c = std::cos(t);
        const double s = std::sin(t);
        const double ex = b.x() + m * (c * ux - s * uy);
        const double ey = b.y() + m * (s * ux + c * uy);
        if (inRange(ex) && inRange(ey))
            painter->drawLine(b, QPoint(int(ex), int(ey)));
    }
}

// The head length is f times the shaft's length, taken from the unrounded zoomed positions.
void scaledArrow(QPainter* painter, double z, const VykVec2& p, const VykVec2& q, double f, double angle)
{
    QPoint a, b;
    if (!viewPosition(z, p.x, p.y, a) || !viewPosition(z, q.x, q.y, b))
        return;
    const double dx = z * q.x - z * p.x;
    const double dy = z * q.y - z * p.y;
    arrow(painter, a, b, f * std::sqrt(dx * dx + dy * dy), angle);
}

void axisArrow(QPainter* painter, double z, const VykVec2& origin, const VykVec2& end)
{
    // Axis arrow heads are a tenth of the axis length.
    scaledArrow(painter, z, origin, end, 0.1, kHeadAngle);
}

// If any point has no view position, nothing of the polygon is drawn. The extra slot repeats the
// first point to close the outline.
void closedPolyline(QPainter* painter, double z, int n, const VykVec2* points)
{
    if (n <= 0 || !points)
        return;
    std::vector<QPoint> at(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        if (!viewPosition(z, points[i].x, points[i].y, at[size_t(i)]))
            return;
    }
    at[size_t(n)] = at[0];
    for (int i = 0; i < n; ++i)
        painter->drawLine(at[size_t(i)], at[size_t(i) + 1]);
}

void ellipse(QPainter* painter, double z, const VykEllipse& e)
{
    if (!finiteEllipse(e))
        return;
    VykVec2 points[kEllipsePoints + 1];
    vyk_ellipse_sample(kEllipsePoints, points, &e, 0.0);
    closedPolyline(painter, z, kEllipsePoints, points);
}

// Each sample is mapped through M in turn, so the drawn outline follows the projection itself
// rather than an ellipse fitted to it.
void projectedEllipse(QPainter* painter, double z, const VykMat4& M, const VykEllipse& e)
{
    if (!finiteEllipse(e))
        return;
    VykVec2 points[kEllipsePoints + 1];
    vyk_ellipse_sample(kEllipsePoints, points, &e, 0.0);
    for (int i = 0; i < kEllipsePoints; ++i) {
        // The model ellipses lie on the pattern's plane, z = 0.
        VykVec3 v { points[i].x, points[i].y, 0.0 };
        VykVec3 out;
        vyk_vec3_transform(&out, &M, &v);
        vyk_vec3_dehomogenize(&out);
        points[i] = VykVec2 { out.x, out.y };
    }
    closedPolyline(painter, z, kEllipsePoints, points);
}

} // namespace VCalibOverlay

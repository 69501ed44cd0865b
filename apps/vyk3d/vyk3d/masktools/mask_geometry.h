// Mask tool geometry: the shapes the mask tools hand to the mask operations and the figures they
// draw, as plain functions of points, sizes and the zoom, so that they can be checked without a
// view.
//
// Points are canvas (image) pixels unless named zoomed (view pixels, canvas pixels times the zoom).
// Rectangles have inclusive corners as QRect has them. Everything here is pure and thread-safe.
#pragma once

#include <QPoint>
#include <QPolygon>
#include <QRect>

// The largest pen diameter, in image pixels.
constexpr int kMaxPenSize = 1000;

// The square box of a pen dab of diameter size around c: from c - size / 2 over size pixels.
QRect vmask_dab_box(const QPoint& c, int size);

// The inclusive rectangle a drag from a to b covers, whatever the direction.
QRect vmask_drag_rect(const QPoint& a, const QPoint& b);

// The rectangle handed to the rectangle operation for an inclusive rectangle: the operation leaves
// out its right column and bottom row, so the far corner lies one pixel further.
QRect vmask_rect_op_rect(const QRect& inclusive);

// The colour distance of a fill tolerance in percent: trunc(t * 2.55f), the factor in single
// precision, so 20 gives 50 and 100 gives 254.
int vmask_fill_threshold(int tolerance);

// A pen diameter as the view shows it: trunc(zoom * size + 0.5).
int vmask_zoomed_size(int size, double zoom);

// The pen diameter chosen by the resize gesture with the pointer at current and the centre at
// anchor (both zoomed): trunc(2 d / zoom + 0.5) for their distance d, within 1 to kMaxPenSize.
int vmask_resize_size(const QPoint& anchor, const QPoint& current, double zoom);

// The outline of a line stroke of zoomed diameter d from S to E (zoomed pixel centres): two half
// circles round the end points joined by two lines at d / 2 on either side of the segment.
struct VMaskCapsule {
    // Boxes of the two arcs (at E and at S), angles in sixteenths of a degree.
    QRect endBox;
    QRect startBox;
    int startAngle = 0;
    // The arc at E runs over -span, the arc at S over span.
    int span = 0;
    QPoint line1From, line1To;
    QPoint line2From, line2To;
};
VMaskCapsule vmask_line_capsule(const QPoint& start, const QPoint& end, int diameter);

// The index of the first vertex whose 9 x 9 square of view pixels round its zoomed position
// contains p (edges included), -1 when none does.
int vmask_vertex_at(const QPolygon& zoomedVertices, const QPoint& p);

/*
 * Pure geometry for the mask tools: dab and drag boxes, the rectangle handed to the rectangle
 * operation, the fill threshold, zoomed and resized pen sizes, the outline of a line stroke and
 * the hit test for polygon vertices. No state is shared; each result depends only on the
 * arguments.
 */
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"

#include <algorithm>
#include <cmath>

QRect vmask_dab_box(const QPoint& c, int size)
{
    // For size 5 at (10,10) the box is (8,8)-(12,12). For size 4 it is (8,8)-(11,11), one pixel
    // more on the left of c than on the right.
    const int left = c.x() - size / 2;
    const int top = c.y() - size / 2;
    return QRect(QPoint(left, top), QPoint(left + size - 1, top + size - 1));
}

QRect vmask_drag_rect(const QPoint& a, const QPoint& b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRect vmask_rect_op_rect(const QRect& inclusive)
{
    // For example, the inclusive (0,0)-(9,9) becomes (0,0)-(10,10).
    return QRect(inclusive.topLeft(), QPoint(inclusive.right() + 1, inclusive.bottom() + 1));
}

int vmask_fill_threshold(int tolerance)
{
    // The factor is the single-precision 2.55 (2.549999952316284), multiplied in double.
    return static_cast<int>(tolerance * static_cast<double>(2.55f));
}

int vmask_zoomed_size(int size, double zoom)
{
    // For example, zoom 1.5 and size 3 give trunc(4.5 + 0.5) = 5.
    return static_cast<int>(zoom * size + 0.5);
}

int vmask_resize_size(const QPoint& anchor, const QPoint& current, double zoom)
{
    const double dx = current.x() - anchor.x();
    const double dy = current.y() - anchor.y();
    const double d = std::sqrt(dx * dx + dy * dy);
    // A zoom this close to zero is taken as 1, which avoids dividing by zero.
    const double z = zoom < 1e-8 ? 1.0 : zoom;
    // For example, anchor (0,0), current (3,4) and zoom 2 give d = 5 and a size of trunc(5 + 0.5)
    // = 5.
    const int size = static_cast<int>(2.0 * d / z + 0.5);
    return std::clamp(size, 1, kMaxPenSize);
}

VMaskCapsule vmask_line_capsule(const QPoint& s, const QPoint& e, int d)
{
    // r truncates, so diameter 5 gives r = 2 while the arc boxes stay 5 wide.
    const int r = d / 2;
    double t;
    int ox;
    int oy;
    // A horizontal segment would divide by zero in atan, so its angle is set directly and the side
    // offsets are purely vertical.
    if (s.y() == e.y()) {
        t = s.x() < e.x() ? -M_PI / 2 : M_PI / 2;
        ox = 0;
        oy = r;
    } else {
        // t is the segment's angle from the vertical. For example, s (0,0), e (10,10) and d 10
        // give t = pi/4, r = 5 and ox = oy = 4, so the offset (-4,4) is perpendicular to the
        // segment.
        t = std::atan(static_cast<double>(s.x() - e.x()) / static_cast<double>(s.y() - e.y()));
        ox = static_cast<int>(r * std::cos(t) + 0.5);
        oy = static_cast<int>(r * std::sin(t) + 0.5);
    }
    VMaskCapsule c;
    // Sixteenths of a degree: 180 * 16 / pi.
    c.startAngle = static_cast<int>(t * 180.0 * 16.0 / M_PI + 0.5);
    // 2880 sixteenths make a half circle; the sign follows whether the start lies above the end.
    c.span = s.y() < e.y() ? 2880 : -2880;
    c.endBox = QRect(e.x() - r, e.y() - r, d, d);
    c.startBox = QRect(s.x() - r, s.y() - r, d, d);
    c.line1From = QPoint(e.x() - ox, e.y() + oy);
    c.line1To = QPoint(s.x() - ox, s.y() + oy);
    c.line2From = QPoint(e.x() + ox, e.y() - oy);
    c.line2To = QPoint(s.x() + ox, s.y() - oy);
    return c;
}

int vmask_vertex_at(const QPolygon& zoomedVertices, const QPoint& p)
{
    for (int i = 0; i < zoomedVertices.size(); ++i) {
        const QPoint& v = zoomedVertices[i];
        // Edges included, the square is 9 x 9, and the first matching vertex in order wins.
        if (p.x() >= v.x() - 4 && p.x() <= v.x() + 4 && p.y() >= v.y() - 4 && p.y() <= v.y() + 4)
            return i;
    }
    return -1;
}

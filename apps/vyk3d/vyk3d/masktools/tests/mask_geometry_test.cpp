// The mask tools' geometry: dab boxes, dragged rectangles, fill thresholds, pen sizes of the
// resize gesture, the line outline and the vertex hit test.
#include "apps/vyk3d/vyk3d/masktools/mask_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

TEST(MaskGeometry, DabBoxesAreSquaresAroundThePoint)
{
    struct Case {
        QPoint c;
        int size;
        QRect box;
    };
    const Case cases[] = {
        { { 10, 10 }, 4, QRect(QPoint(8, 8), QPoint(11, 11)) },
        { { 10, 10 }, 1, QRect(QPoint(10, 10), QPoint(10, 10)) },
        { { 10, 10 }, 5, QRect(QPoint(8, 8), QPoint(12, 12)) },
        { { 0, 0 }, 50, QRect(QPoint(-25, -25), QPoint(24, 24)) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vmask_dab_box(c.c, c.size), c.box) << c.size;
}

TEST(MaskGeometry, DraggedRectanglesIncludeBothCornersAndReachOneFurtherForTheOperation)
{
    struct Case {
        QPoint a, b;
        QRect inclusive;
    };
    const Case cases[] = {
        { { 10, 10 }, { 5, 20 }, QRect(QPoint(5, 10), QPoint(10, 20)) },
        { { 5, 20 }, { 10, 10 }, QRect(QPoint(5, 10), QPoint(10, 20)) },
        { { 3, 3 }, { 4, 3 }, QRect(QPoint(3, 3), QPoint(4, 3)) },
    };
    for (const Case& c : cases) {
        const QRect r = vmask_drag_rect(c.a, c.b);
        EXPECT_EQ(r, c.inclusive);
        const QRect op = vmask_rect_op_rect(r);
        EXPECT_EQ(op.topLeft(), r.topLeft());
        EXPECT_EQ(op.bottomRight(), r.bottomRight() + QPoint(1, 1));
    }
}

TEST(MaskGeometry, FillThresholdTruncatesTheSinglePrecisionProduct)
{
    const int table[][2] = { { 100, 254 }, { 75, 191 }, { 50, 127 }, { 33, 84 }, { 25, 63 }, { 20, 50 },
        { 15, 38 }, { 10, 25 }, { 5, 12 }, { 0, 0 }, { 64, 163 } };
    for (const auto& row : table)
        EXPECT_EQ(vmask_fill_threshold(row[0]), row[1]) << row[0];
}

TEST(MaskGeometry, PenSizesOfZoomAndResizeGesture)
{
    EXPECT_EQ(vmask_zoomed_size(50, 0.5), 25);
    EXPECT_EQ(vmask_zoomed_size(50, 2.0), 100);
    EXPECT_EQ(vmask_zoomed_size(3, 0.5), 2);
    // Distance 75 view pixels at zoom 2 is a diameter of 75 image pixels.
    EXPECT_EQ(vmask_resize_size({ 100, 100 }, { 100, 175 }, 2.0), 75);
    EXPECT_EQ(vmask_resize_size({ 100, 100 }, { 100, 100 }, 1.0), 1);
    EXPECT_EQ(vmask_resize_size({ 100, 100 }, { 2100, 100 }, 1.0), 1000);
    EXPECT_EQ(vmask_resize_size({ 0, 0 }, { 3, 4 }, 1.0), 10);
}

TEST(MaskGeometry, HorizontalCapsuleBulgesOutwardAtBothEnds)
{
    // Start left of the end, then right of it: the half circles lie on the outer sides.
    for (bool leftToRight : { true, false }) {
        const QPoint s = leftToRight ? QPoint(10, 50) : QPoint(90, 50);
        const QPoint e = leftToRight ? QPoint(90, 50) : QPoint(10, 50);
        const VMaskCapsule c = vmask_line_capsule(s, e, 20);
        EXPECT_EQ(c.endBox, QRect(e.x() - 10, 40, 20, 20));
        EXPECT_EQ(c.startBox, QRect(s.x() - 10, 40, 20, 20));
        // Qt's arcs run counter-clockwise from 3 o'clock; the middle of each arc tells its side.
        const double endMid = (c.startAngle - c.span / 2.0) / 16.0;
        const double startMid = (c.startAngle + c.span / 2.0) / 16.0;
        const double rightSide = 0.0;
        const double leftSide = 180.0;
        auto near = [](double angle, double want) {
            const double d = std::fmod(std::fabs(angle - want), 360.0);
            return std::min(d, 360.0 - d) < 1.0;
        };
        EXPECT_TRUE(near(endMid, e.x() > s.x() ? rightSide : leftSide)) << endMid;
        EXPECT_TRUE(near(startMid, s.x() < e.x() ? leftSide : rightSide)) << startMid;
        // The two lines run r above and below the segment.
        EXPECT_EQ(std::abs(c.line1From.y() - 50), 10);
        EXPECT_EQ(c.line1From.y(), c.line1To.y());
        EXPECT_EQ(c.line2From.y(), 100 - c.line1From.y());
    }
}

TEST(MaskGeometry, SlantedCapsuleLinesAreParallelAtHalfTheDiameter)
{
    const QPoint s(20, 10);
    const QPoint e(60, 70);
    const VMaskCapsule c = vmask_line_capsule(s, e, 40);
    EXPECT_EQ(c.span, 2880);
    for (const auto& [from, to] : { std::pair(c.line1From, c.line1To), std::pair(c.line2From, c.line2To) }) {
        EXPECT_EQ(to - from, s - e);
        // Distance of the line from the segment: |cross(e - s, from - s)| / |e - s| = 20.
        const double ex = e.x() - s.x(), ey = e.y() - s.y();
        const double cross = ex * (from.y() - s.y()) - ey * (from.x() - s.x());
        EXPECT_NEAR(std::fabs(cross) / std::hypot(ex, ey), 20.0, 1.0);
    }
}

TEST(MaskGeometry, VertexHitTestTakesTheFirstSquareThatHolds)
{
    // At zoom 4 vertices one image pixel apart lie 4 view pixels apart: between them the first
    // one in the array wins.
    const QPolygon zoomed({ QPoint(2, 2), QPoint(6, 2), QPoint(40, 40) });
    EXPECT_EQ(vmask_vertex_at(zoomed, QPoint(4, 2)), 0);
    EXPECT_EQ(vmask_vertex_at(zoomed, QPoint(10, 6)), 1);
    EXPECT_EQ(vmask_vertex_at(zoomed, QPoint(11, 6)), -1);
    EXPECT_EQ(vmask_vertex_at(zoomed, QPoint(36, 44)), 2);
    EXPECT_EQ(vmask_vertex_at(QPolygon(), QPoint(0, 0)), -1);
}

} // namespace

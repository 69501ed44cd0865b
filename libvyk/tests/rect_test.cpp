#include "libvyk/rect.h"

#include <gtest/gtest.h>

namespace {

VykRect R(int x0, int y0, int x1, int y1)
{
    return { x0, y0, x1, y1 };
}

void expect_rect(const VykRect& r, int x0, int y0, int x1, int y1)
{
    EXPECT_EQ(r.x0, x0);
    EXPECT_EQ(r.y0, y0);
    EXPECT_EQ(r.x1, x1);
    EXPECT_EQ(r.y1, y1);
}

} // namespace

TEST(Rect, ContainsIsHalfOpenInEitherCornerOrder)
{
    VykRect r;
    vyk_rect_set_xywh(&r, 10, 20, 5, 6);
    expect_rect(r, 10, 20, 15, 26);
    struct Case {
        VykRect r;
        int x, y, inside;
    };
    const Case cases[] = {
        { R(10, 20, 15, 26), 14, 25, 1 }, { R(10, 20, 15, 26), 15, 20, 0 }, { R(10, 20, 15, 26), 10, 20, 1 },
        { R(10, 10, 0, 0), 0, 0, 1 }, // reversed corners: the smaller is still inclusive
        { R(10, 10, 0, 0), 10, 10, 0 }, { R(5, 5, 5, 9), 5, 6, 0 }, // zero width holds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyk_rect_contains(&c.r, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(Rect, EmptyOnlyWhenBothCornersCoincide)
{
    const VykRect line = R(5, 5, 5, 9), point = R(5, 5, 5, 5);
    EXPECT_EQ(vyk_rect_is_empty(&line), 0);
    EXPECT_EQ(vyk_rect_area(&line), 0);
    EXPECT_EQ(vyk_rect_is_empty(&point), 1);
}

TEST(Rect, Intersect)
{
    struct Case {
        VykRect a, b, expected;
    };
    const Case cases[] = {
        { R(0, 0, 10, 10), R(5, 5, 5, 9), R(5, 5, 5, 9) }, // zero width but not empty
        { R(0, 0, 10, 10), R(5, 5, 5, 5), R(0, 0, 0, 0) }, // empty operand
        { R(5, 5, 5, 5), R(0, 0, 10, 10), R(0, 0, 0, 0) },
        { R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 0, 0, 0) }, // touching edges
        { R(0, 0, 10, 10), R(12, 8, 4, 2), R(4, 2, 10, 8) }, // reversed corners
        { R(10, 10, 0, 0), R(-5, -5, 3, 4), R(0, 0, 3, 4) },
    };
    for (const Case& c : cases) {
        VykRect out;
        vyk_rect_intersect(&out, &c.a, &c.b);
        expect_rect(out, c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1);
    }
}

TEST(Rect, UnionSkipsEmptyOperands)
{
    struct Case {
        VykRect a, b, expected;
    };
    const Case cases[] = {
        { R(3, 3, 3, 3), R(1, 2, 3, 4), R(1, 2, 3, 4) },
        { R(1, 2, 3, 4), R(7, 7, 7, 7), R(1, 2, 3, 4) },
        { R(0, 0, 0, 0), R(7, 7, 7, 7), R(0, 0, 0, 0) },
        { R(0, 0, 2, 2), R(5, -1, 6, 1), R(0, -1, 6, 2) },
    };
    for (const Case& c : cases) {
        VykRect out;
        vyk_rect_union(&out, &c.a, &c.b);
        expect_rect(out, c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1);
    }
}

TEST(Rect, CenterFitScale)
{
    VykRect r = R(0, 0, 5, 4);
    vyk_rect_center_at(&r, 10, 10);
    expect_rect(r, 8, 8, 12, 12); // the odd width loses one

    const VykRect in = R(-2, 0, 8, 4), bounds = R(0, 0, 100, 100);
    vyk_rect_fit_inside(&r, &in, &bounds);
    expect_rect(r, 0, 0, 6, 4);
    const VykRect wide = R(95, 98, 110, 104);
    vyk_rect_fit_inside(&r, &wide, &bounds);
    expect_rect(r, 105, 102, 100, 100); // each far edge pulls its opposite edge inward

    r = R(0, 0, 10, 10);
    vyk_rect_scale(&r, 0.5);
    expect_rect(r, 3, 3, 8, 8);
    r = R(10, 10, 0, 0);
    vyk_rect_scale(&r, 2.0);
    expect_rect(r, 15, 15, -4, -4); // corner order kept; -4.5 truncates toward zero
}

TEST(Rect, MeasuresAndMoves)
{
    const VykRect r = R(7, 9, 1, 2);
    int pair[2];
    vyk_rect_get_size(&r, pair);
    EXPECT_EQ(pair[0], 6);
    EXPECT_EQ(pair[1], 7);
    vyk_rect_get_min(&r, pair);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
    vyk_rect_get_max(&r, pair);
    EXPECT_EQ(pair[0], 7);
    EXPECT_EQ(pair[1], 9);
    const VykRect odd = R(-3, -3, 0, 0);
    vyk_rect_get_center(&odd, pair);
    EXPECT_EQ(pair[0], -1); // truncation toward zero
    EXPECT_EQ(vyk_rect_area(&r), 42);

    VykRect m = R(1, 2, 4, 8);
    vyk_rect_move_to(&m, 10, 10);
    expect_rect(m, 10, 10, 13, 16);
    vyk_rect_translate(&m, &m, -10, 1);
    expect_rect(m, 0, 11, 3, 17);
    vyk_rect_normalize(&m, &r);
    expect_rect(m, 1, 2, 7, 9);

    const VykRect swapped = R(1, 2, 7, 9);
    EXPECT_EQ(vyk_rect_equal(&r, &swapped), 1);
    const VykRect other = R(1, 2, 7, 8);
    EXPECT_EQ(vyk_rect_equal(&r, &other), 0);
}

TEST(Rect, PrintWritesSizeOrInvalid)
{
    const VykRect r = R(3, 4, 1, 10);
    testing::internal::CaptureStdout();
    vyk_rect_print(&r);
    vyk_rect_print(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "x: 3, y: 4, w: 2, h: 6\ninvalid\n");
}

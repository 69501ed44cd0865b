#include "calibration/lines.h"

#include "libvyk/array.h"
#include "libvyk/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

void expect_line(const double got[3], const double expected[3], double tol, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], tol) << what << " element " << i;
}

} // namespace

TEST(Lines, ThroughAndFit)
{
    double line[3];
    const VykVec2 p { 0, 0 }, q { 1, 0 };
    vyk_line2_through(line, &p, &q);
    const double through[3] = { 0, -1, 0 };
    expect_line(line, through, 1e-15, "through");

    const double r5 = std::sqrt(5.0);
    struct Case {
        const char* what;
        std::vector<VykVec2> points;
        double line[3];
    };
    const Case cases[] = {
        { "slope 2", { { 0, 1 }, { 1, 3 }, { 2, 5 } }, { -2 / r5, 1 / r5, -1 / r5 } },
        { "horizontal", { { -1, 4 }, { 2, 4 }, { 7, 4 } }, { 0, 1, -4 } },
        { "slope -0.5", { { 0, 0 }, { 2, -1 }, { 4, -2 } }, { 1 / r5, 2 / r5, 0 } },
        // Marks in a vertical row: the vertical line, not a division by zero.
        { "vertical", { { 3, 0 }, { 3, 10 }, { 3, 25 }, { 3, -4 } }, { 1, 0, -3 } },
        { "vertical at 0.1", { { 0.1, 0 }, { 0.1, 1 }, { 0.1, 2 } }, { 1, 0, -0.1 } },
        { "steep", { { 0, 0 }, { 1, 10 }, { 2, 20 } }, { -10 / std::sqrt(101.0), 1 / std::sqrt(101.0), 0 } },
        { "one point", { { 2, 5 } }, { 0, 1, -5 } },
    };
    for (const Case& c : cases) {
        vyk_line2_fit(line, static_cast<int>(c.points.size()), c.points.data());
        expect_line(line, c.line, 1e-12, c.what);
        EXPECT_NEAR(line[0] * line[0] + line[1] * line[1], 1.0, 1e-12) << c.what;
    }
}

// A noisy near-vertical row of marks is fitted as well as a flat one.
TEST(Lines, FitOfNoisyRowsInAnyDirection)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (double angle : { 0.0, 0.4, 1.2, 1.5, M_PI / 2, 2.0, 3.0 }) {
        const VykVec2 dir { std::cos(angle), std::sin(angle) };
        std::vector<VykVec2> points;
        for (int i = 0; i < 20; ++i) {
            const double s = 15.0 * i - 140;
            points.push_back({ 300 + s * dir.x + noise(rng), 200 + s * dir.y + noise(rng) });
        }
        double line[3];
        vyk_line2_fit(line, 20, points.data());
        // The normal is perpendicular to the row's direction and the line passes through its centre.
        EXPECT_LT(std::fabs(line[0] * dir.x + line[1] * dir.y), 0.01) << angle;
        const VykVec2 centre { 300 - 5 * dir.x, 200 - 5 * dir.y };
        EXPECT_LT(std::fabs(vyk_line2_eval(line, &centre)), 0.5) << angle;
        EXPECT_LT(vyk_line2_mse(line, points.data(), 20), 0.3) << angle;
    }
}

TEST(Lines, PointsNearALine)
{
    const double line[3] = { 0, 1, -2 }; // y = 2
    VykArray* points = vyk_array_new(sizeof(VykVec2), 2);
    const VykVec2 data[] = { { 0, 2.05 }, { 5, 3 }, { 1, 1.91 }, { 2, 2.1 }, { 9, 2 } };
    for (const VykVec2& p : data)
        vyk_array_append(points, &p);
    EXPECT_EQ(vyk_line2_count_near(line, points, 0.1), 3); // 2.1 is not closer than 0.1
    VykArray* indices = vyk_line2_indices_near(line, points, 0.1);
    VykArray* near = vyk_line2_points_near(line, points, 0.1);
    ASSERT_TRUE(indices && near);
    ASSERT_EQ(vyk_array_count(indices), 3);
    const int expected[] = { 0, 2, 4 };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*static_cast<int*>(vyk_array_at(indices, i)), expected[i]);
        EXPECT_EQ(static_cast<VykVec2*>(vyk_array_at(near, i))->x, data[expected[i]].x);
    }
    vyk_array_free(indices);
    vyk_array_free(near);
    vyk_array_free(points);

    VykVec2 a, b;
    const VykLine2Polar polar { { 0.6, 0.8 }, 5 };
    vyk_line2_points(&polar, &a, &b);
    EXPECT_DOUBLE_EQ(a.x, 3);
    EXPECT_DOUBLE_EQ(a.y, 4);
    EXPECT_DOUBLE_EQ(b.x, 3.8); // one unit along the line
    EXPECT_DOUBLE_EQ(b.y, 3.4);
}

TEST(Lines, SortNearestAndProject)
{
    VykVec2 row[] = { { 0, 0 }, { 3, 0 }, { -1, 0 }, { 1, 0 } };
    vyk_points2_sort_along(4, row);
    const double xs[] = { -1, 0, 1, 3 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row[i].x, xs[i]);
    VykVec2 pair[] = { { 5, 0 }, { 1, 0 } };
    vyk_points2_sort_along(2, pair); // fewer than 3: unchanged
    EXPECT_EQ(pair[0].x, 5);

    const VykVec2 target { 0.9, 0.1 };
    EXPECT_EQ(vyk_points2_nearest(&target, 4, row), 2);
    const VykVec2 tie { 0.5, 0 };
    EXPECT_EQ(vyk_points2_nearest(&tie, 4, row), 1); // (0, 0) and (1, 0) tie: the first wins
    EXPECT_EQ(vyk_points2_nearest(&tie, 0, row), -1);

    VykVec2 noisy[] = { { 0, 0.1 }, { 1, -0.1 }, { 2, 0.1 }, { 3, -0.1 } };
    vyk_points2_project_to_line(4, noisy);
    double line[3];
    vyk_line2_fit(line, 4, noisy);
    for (const VykVec2& p : noisy)
        EXPECT_NEAR(vyk_line2_eval(line, &p), 0, 1e-12);
}

TEST(Lines, NormalizePoints)
{
    VykVec2 points[] = { { 10, 20 }, { 14, 20 }, { 10, 23 }, { 12, 21 } };
    const VykVec2 original[] = { { 10, 20 }, { 14, 20 }, { 10, 23 }, { 12, 21 } };
    VykMat3 T;
    vyk_points2_normalize(&T, 4, points);
    double largest = 0, mx = 0, my = 0;
    for (int i = 0; i < 4; ++i) {
        largest = std::max(largest, std::hypot(points[i].x, points[i].y));
        mx += points[i].x;
        my += points[i].y;
        // T (normalised, 1) is s (original, 1).
        const VykVec3 n { points[i].x, points[i].y, 1 };
        VykVec3 back;
        vyk_vec3_mul_mat3(&back, &T, &n);
        EXPECT_NEAR(back.x / back.z, original[i].x, 1e-12);
        EXPECT_NEAR(back.y / back.z, original[i].y, 1e-12);
    }
    EXPECT_NEAR(largest, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(mx, 0, 1e-12);
    EXPECT_NEAR(my, 0, 1e-12);

    VykVec2 same[] = { { 4, 4 }, { 4, 4 } };
    vyk_points2_normalize(&T, 2, same);
    EXPECT_EQ(same[0].x, 0);
    EXPECT_EQ(T.m[8], 1);
}

TEST(Lines, CrossRatioIsProjectiveInvariant)
{
    const VykVec2 p[] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } };
    EXPECT_DOUBLE_EQ(vyk_cross_ratio(&p[0], &p[1], &p[2], &p[3]), 0.25);
    // The same marks seen through a perspective mapping (and a vertical row of them).
    struct Map {
        double h[9]; // by rows
    };
    const Map maps[] = {
        { { 1, 0.2, 5, -0.3, 1.1, 7, 0.05, 0.01, 1 } }, { { 0, -1, 40, 2, 0, 10, 0, 0.03, 1 } },
        { { 0, 0, 12, 3, 0, 1, 0.02, 0, 1 } }, // x stays 12: a vertical row
    };
    for (const Map& m : maps) {
        VykVec2 q[4];
        for (int i = 0; i < 4; ++i) {
            const double x = p[i].x, y = p[i].y;
            const double w = m.h[6] * x + m.h[7] * y + m.h[8];
            q[i] = { (m.h[0] * x + m.h[1] * y + m.h[2]) / w, (m.h[3] * x + m.h[4] * y + m.h[5]) / w };
        }
        EXPECT_NEAR(vyk_cross_ratio(&q[0], &q[1], &q[2], &q[3]), 0.25, 1e-9) << m.h[0];
    }
}

TEST(Lines, Vec2Helpers)
{
    const VykVec2 a { 1, 2 }, b { 3, 5 };
    EXPECT_EQ(vyk_vec2_cross_ba(&a, &b), 2 * 3 - 5 * 1);
    VykVec2 c {};
    vyk_vec2_copy_to(&a, &c);
    EXPECT_EQ(c.y, 2);
    const VykVec2 x { 0.1, 0.3 }, y { -3, 1 };
    EXPECT_NEAR(vyk_vec2_angle(&x, &y), M_PI / 2, 1e-15);
    // (Anti)parallel vectors: 0 or pi, never NaN from a rounded cosine just beyond 1.
    for (int k = 1; k <= 200; ++k) {
        const VykVec2 a { 0.1 * k, 0.37 * k + 0.01 }, b { 3 * a.x, 3 * a.y }, c { -a.x / 7, -a.y / 7 };
        const double same = vyk_vec2_angle(&a, &b), opposite = vyk_vec2_angle(&a, &c);
        ASSERT_FALSE(std::isnan(same) || std::isnan(opposite)) << k;
        EXPECT_NEAR(same, 0, 1e-7);
        EXPECT_NEAR(opposite, M_PI, 1e-7);
    }
}

TEST(Lines, RowsAndTheirMeetingMark)
{
    // An L of marks sharing the corner (0, 0), given out of order.
    const VykVec2 horizontal[] = { { 20, 0.1 }, { 0, 0 }, { 10, -0.1 }, { 30, 0 } };
    const VykVec2 vertical[] = { { 0.1, 30 }, { 0, 10 }, { 0.05, 0.05 }, { -0.1, 20 } };
    const VykVec2 parallel[] = { { 0, 50 }, { 10, 50 }, { 20, 50 } };
    VykRow* h = vyk_row_new(4, horizontal);
    VykRow* v = vyk_row_new(4, vertical);
    VykRow* p = vyk_row_new(3, parallel);
    ASSERT_TRUE(h && v && p);
    // Sorted along the direction from the first given mark to the second.
    const double xs[] = { 30, 20, 10, 0 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(h->points[k].x, xs[k]);
    EXPECT_GT(h->mse, 0);
    EXPECT_LT(h->mse, 0.01);

    int i = -1, j = -1;
    EXPECT_EQ(vyk_rows_intersect(&i, &j, h, v, 1.0), 1);
    EXPECT_EQ(h->points[i].x, 0);
    EXPECT_EQ(v->points[j].y, 0.05);
    EXPECT_EQ(vyk_rows_intersect(&i, &j, h, v, 0.01), 0); // the two corner marks are 0.07 apart
    EXPECT_EQ(vyk_rows_intersect(&i, &j, h, p, 1.0), 0); // parallel rows never meet
    vyk_row_free(h);
    vyk_row_free(v);
    vyk_row_free(p);
    EXPECT_EQ(vyk_row_new(0, horizontal), nullptr);
}

TEST(Lines, LinesInSpace)
{
    const VykVec3 u { 0, 0, 1 }, p0 { 1, 2, 0 }, q { 4, 6, 7 };
    VykVec3 out;
    vyk_line3_project_point(&out, &u, &p0, &q);
    EXPECT_EQ(out.z, 7);
    EXPECT_EQ(out.x, 1);
    const VykVec3 u_long { 0, 0, 10 }; // the distance does not depend on the direction's length
    EXPECT_DOUBLE_EQ(vyk_line3_point_distance(&p0, &u_long, &q), 5);
    EXPECT_DOUBLE_EQ(vyk_plane_offset(&q, &u, &p0), 7);

    // Skew lines: the x axis and the line through (0, 0, 2) along y; closest points (0,0,0), (0,0,2).
    VykClosestPoint r;
    const VykVec3 ux { 2, 0, 0 }, origin { 5, 0, 0 }, uy { 0, 3, 0 }, w { -5, 4, 2 };
    EXPECT_DOUBLE_EQ(vyk_lines3_midpoint(&r, &ux, &origin, &uy, &w), 1.0);
    EXPECT_EQ(r.valid, 1.0);
    EXPECT_NEAR(r.point.x, 0, 1e-12);
    EXPECT_NEAR(r.point.y, 0, 1e-12);
    EXPECT_NEAR(r.point.z, 1, 1e-12);
    EXPECT_EQ(vyk_lines3_midpoint(&r, &ux, &origin, &ux, &w), -1.0);
    EXPECT_EQ(r.valid, 0.0);

    // Three lines through (1, 2, 3).
    const VykVec3 target { 1, 2, 3 };
    const VykVec3 dirs[3] = { { 1, 0, 0 }, { 0, 2, 1 }, { 1, 1, -1 } };
    VykVec3 points[3];
    for (int i = 0; i < 3; ++i) {
        points[i] = dirs[i];
        vyk_vec3_scale(&points[i], 3.0 - i);
        vyk_vec3_add(&points[i], &points[i], &target);
    }
    EXPECT_NEAR(
        vyk_lines3_nearest_point3(&r, &dirs[0], &points[0], &dirs[1], &points[1], &dirs[2], &points[2]), 0,
        1e-12);
    EXPECT_EQ(r.valid, 1.0);
    EXPECT_NEAR(vyk_vec3_distance(&r.point, &target), 0, 1e-12);

    // Parallel lines: no unique point; the minimum-norm point between them, marked invalid.
    const VykVec3 pd[2] = { { 0, 0, 1 }, { 0, 0, 1 } };
    const VykVec3 pp[2] = { { 2, 0, 5 }, { 4, 0, -1 } };
    EXPECT_EQ(vyk_lines3_nearest_point(&r, 2, pd, pp), -1.0);
    EXPECT_EQ(r.valid, 0.0);
    EXPECT_NEAR(r.point.x, 3, 1e-9);
    EXPECT_NEAR(r.point.z, 0, 1e-9);
}

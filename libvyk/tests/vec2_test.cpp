#include "libvyk/array.h"
#include "libvyk/vec2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

TEST(Vec2, FallbacksBelowTolerance)
{
    struct Case {
        void (*op)(VykVec2*);
        VykVec2 in, expected;
    };
    const Case cases[] = {
        { vyk_vec2_normalize, { 0, 0 }, { 0, 1 } },
        { vyk_vec2_normalize, { 5e-9, 0 }, { 0, 1 } },
        { vyk_vec2_normalize, { 3, 4 }, { 0.6, 0.8 } },
        { vyk_vec2_dehomogenize, { 3, 5e-9 }, { 0, 1 } },
        { vyk_vec2_dehomogenize, { 3, -2 }, { -1.5, 1 } },
        { vyk_vec2_div_x_by_y, { 3, -5e-9 }, { 0, 1 } },
        { vyk_vec2_div_x_by_y, { 3, -2 }, { -1.5, -2 } },
    };
    for (const Case& c : cases) {
        VykVec2 v = c.in;
        c.op(&v);
        EXPECT_DOUBLE_EQ(v.x, c.expected.x) << c.in.x << " " << c.in.y;
        EXPECT_DOUBLE_EQ(v.y, c.expected.y) << c.in.x << " " << c.in.y;
    }
}

TEST(Vec2, CopyReturnsSourceAndSolveUsesCramer)
{
    VykVec2 a = { 1, 2 }, b;
    EXPECT_EQ(vyk_vec2_copy(&b, &a), &a);
    EXPECT_EQ(b.y, 2);
    // 2x + y = 5, x - y = 1.
    vyk_vec2_solve(&b, 2, 1, 1, -1, 5, 1);
    EXPECT_DOUBLE_EQ(b.x, 2);
    EXPECT_DOUBLE_EQ(b.y, 1);
    const VykMat3 m = { { 2, 0, 0, 0, 3, 0, 10, 20, 1 } };
    vyk_vec2_transform_mat3(&b, &m, &a);
    EXPECT_EQ(b.x, 12);
    EXPECT_EQ(b.y, 26);
}

TEST(Vec2, HermiteHitsEndsWithTheirTangents)
{
    const VykVec2 p0 = { 1, 2 }, t0 = { 3, -1 }, t1 = { 0, 4 }, p1 = { 5, 6 };
    VykVec2 out;
    vyk_vec2_hermite(&out, &p0, &t0, &t1, &p1, 0.0);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 2);
    vyk_vec2_hermite(&out, &p0, &t0, &t1, &p1, 1.0);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 6);
    // Tangent at t = 0 by a one-sided difference.
    const double h = 1e-6;
    vyk_vec2_hermite(&out, &p0, &t0, &t1, &p1, h);
    EXPECT_NEAR((out.x - 1) / h, 3, 1e-4);
    EXPECT_NEAR((out.y - 2) / h, -1, 1e-4);
}

TEST(Vec2, SegmentIntersection)
{
    struct Case {
        VykVec2 a1, a2, b1, b2;
        int result;
        VykVec2 point;
    };
    const Case cases[] = {
        { { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, 1, { 1, 1 } },
        { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, 2, {} }, // collinear though apart
        { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, 0, {} }, // parallel
        { { 0, 0 }, { 1, 1 }, { 1, 1 }, { 2, 0 }, 1, { 1, 1 } }, // touching endpoints
        { { 0, 0 }, { 4, 0 }, { 1, -1 }, { 1, 3 }, 1, { 1, 0 } },
        { { 0, 0 }, { 4, 0 }, { 5, -1 }, { 5, 3 }, 0, {} }, // the lines cross beyond a2
        { { 0, 0 }, { 4, 0 }, { 2, 1e-9 }, { 2, 3 }, 1, { 2, 0 } }, // within the tolerance of the line
    };
    for (const Case& c : cases) {
        VykVec2 p = { -7, -7 };
        EXPECT_EQ(vyk_vec2_segment_intersect(&p, &c.a1, &c.a2, &c.b1, &c.b2), c.result)
            << c.b1.x << " " << c.b1.y;
        if (c.result == 1) {
            EXPECT_NEAR(p.x, c.point.x, 1e-12);
            EXPECT_NEAR(p.y, c.point.y, 1e-12);
        }
        EXPECT_EQ(vyk_vec2_segment_intersect(nullptr, &c.a1, &c.a2, &c.b1, &c.b2), c.result);
    }
}

TEST(Vec2, SortByYOrdersManyPoints)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-50, 50);
    for (int n : { 1, 2, 3, 17, 500 }) {
        std::vector<VykVec2> pts(n);
        for (auto& p : pts)
            p = { double(coord(rng)), double(coord(rng)) };
        std::vector<VykVec2> sorted = pts;
        vyk_vec2_sort_by_y(sorted.data(), 0, n - 1);
        for (int i = 1; i < n; ++i)
            EXPECT_LE(sorted[i - 1].y, sorted[i].y);
        // Same multiset of points.
        auto key = [](const VykVec2& p) { return std::pair(p.x, p.y); };
        std::multiset<std::pair<double, double>> a, b;
        for (int i = 0; i < n; ++i) {
            a.insert(key(pts[i]));
            b.insert(key(sorted[i]));
        }
        EXPECT_EQ(a, b);
    }
}

namespace {

std::vector<int> hull_indices(const std::vector<VykVec2>& pts)
{
    VykIntArray* hull = vyk_vec2_convex_hull(int(pts.size()), pts.data());
    EXPECT_NE(hull, nullptr);
    std::vector<int> out(static_cast<int*>(hull->data), static_cast<int*>(hull->data) + hull->count);
    vyk_intarray_free(hull);
    return out;
}

double side(const VykVec2& a, const VykVec2& b, const VykVec2& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Hull vertices by brute force: i is a vertex when some j makes every other point lie strictly on
// one side of the line i-j (points in general position).
std::set<int> brute_force_hull(const std::vector<VykVec2>& pts)
{
    std::set<int> hull;
    const int n = int(pts.size());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i == j)
                continue;
            bool left = true;
            for (int k = 0; k < n && left; ++k) {
                if (k != i && k != j && side(pts[i], pts[j], pts[k]) <= 0)
                    left = false;
            }
            if (left) {
                hull.insert(i);
                hull.insert(j);
            }
        }
    }
    return hull;
}

} // namespace

TEST(Vec2, ConvexHullSmallCases)
{
    EXPECT_EQ(hull_indices({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), (std::vector<int> { 0, 3, 2, 1 }));
    EXPECT_EQ(hull_indices({ { 2, 3 } }), (std::vector<int> { 0 }));
    EXPECT_EQ(hull_indices({ { 2, 3 }, { 1, 1 } }), (std::vector<int> { 1, 0 }));
    EXPECT_TRUE(hull_indices({}).empty());
    // Lowest point on a tie: the first of them.
    EXPECT_EQ(hull_indices({ { 1, 0 }, { 0, 0 }, { 0.5, 1 } })[0], 0);
}

TEST(Vec2, ConvexHullMatchesBruteForce)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-10, 10);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<VykVec2> pts(4 + trial * 2);
        for (auto& p : pts)
            p = { coord(rng), coord(rng) };
        const std::vector<int> hull = hull_indices(pts);
        EXPECT_EQ(std::set<int>(hull.begin(), hull.end()), brute_force_hull(pts)) << trial;
        EXPECT_EQ(std::set<int>(hull.begin(), hull.end()).size(), hull.size()) << "repeated index";
        // The hull runs clockwise (as the square above): every point lies right of or on each edge.
        const int m = int(hull.size());
        for (int e = 0; e < m; ++e) {
            const VykVec2& a = pts[hull[e]];
            const VykVec2& b = pts[hull[(e + 1) % m]];
            for (const VykVec2& p : pts)
                EXPECT_LE(side(a, b, p), 1e-9) << trial << " edge " << e;
        }
    }
}

namespace {

struct Pixels {
    std::vector<std::pair<int, int>> list;
};

void collect(int x, int y, void* user)
{
    static_cast<Pixels*>(user)->list.emplace_back(x, y);
}

} // namespace

TEST(Vec2, PolygonScan)
{
    const VykVec2 square[] = { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
    const VykRect clip = { 0, 0, 10, 10 };
    Pixels px;
    EXPECT_EQ(vyk_polygon_scan(4, square, &clip, collect, &px), 20);
    ASSERT_EQ(px.list.size(), 20u);
    for (auto [x, y] : px.list) {
        EXPECT_GE(y, 0);
        EXPECT_LE(y, 3);
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 4);
    }
    // The clip rectangle's second corner is included.
    const VykRect small = { 1, 1, 2, 2 };
    px.list.clear();
    EXPECT_EQ(vyk_polygon_scan(4, square, &small, collect, &px), 4);
    // Entirely outside the clip rows.
    const VykRect far = { 0, 100, 10, 200 };
    EXPECT_EQ(vyk_polygon_scan(4, square, &far, collect, &px), 0);
    // A triangle: row y covers x from 0 to the truncated crossing of the hypotenuse.
    const VykVec2 tri[] = { { 0, 0 }, { 8, 0 }, { 0, 8 } };
    px.list.clear();
    const int n = vyk_polygon_scan(3, tri, &clip, collect, &px);
    int expected = 0;
    for (int y = 0; y < 8; ++y)
        expected += (8 - y) + 1;
    EXPECT_EQ(n, expected);
}

TEST(Vec2, PolygonScanSurvivesHugeCoordinates)
{
    const VykVec2 poly[] = { { -1e300, 0 }, { 1e300, 0 }, { 1e300, 3 }, { -1e300, 3 } };
    const VykRect clip = { 0, 0, 4, 4 };
    Pixels px;
    EXPECT_EQ(vyk_polygon_scan(4, poly, &clip, collect, &px), 15);
}

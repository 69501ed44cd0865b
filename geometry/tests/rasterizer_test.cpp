/*
 * Tests the triangle scan converter v3d_rasterize against exact expectations. The helper run hands
 * it points, index triples, an inclusive clip rectangle, a per-pixel sample count s and flags, and
 * gathers every reported sample into a Record passed as the callback context. It also records how
 * well each sample's weights rebuild its position and, optionally, each pixel event. Coverage is
 * checked against closed-form counts and against exact_inside, an integer orientation test, on
 * random soups whose coordinates lie on dyadic grids, so samples on edges are decided without
 * rounding.
 */
#include "geometry/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// One reported sample: its triangle and position. The ordering lets hits be gathered in a multiset
// and compared as a whole, duplicates included.
struct Hit {
    int triangle;
    double x, y;
    bool operator<(const Hit& o) const { return std::tie(triangle, x, y) < std::tie(o.triangle, o.x, o.y); }
    bool operator==(const Hit& o) const = default;
};

// Callback context for run. Points and triangles live here because on_sample reads the corners
// through the context to check the weights.
struct Record {
    std::vector<Hit> hits;
    std::vector<std::pair<int, int>> pixels;
    // Largest absolute gap, over all samples and both axes, between a sample and the weighted sum
    // of its triangle's corners.
    double max_weight_error = 0;
    std::vector<VykVec2> points;
    std::vector<int> triangles;
};

void on_sample(int t, const VykVec2* s, const double* w, void* context)
{
    auto* r = static_cast<Record*>(context);
    r->hits.push_back({t, s->x, s->y});
    // The weights reproduce the sample from the corners.
    const VykVec2* p = r->points.data();
    // Triangle t's three corner indices start at 3 * t in the flat index list.
    const int* v = r->triangles.data() + 3 * t;
    double x = w[0] * p[v[0]].x + w[1] * p[v[1]].x + w[2] * p[v[2]].x;
    double y = w[0] * p[v[0]].y + w[1] * p[v[1]].y + w[2] * p[v[2]].y;
    r->max_weight_error = std::max({r->max_weight_error, std::fabs(x - s->x), std::fabs(y - s->y)});
}

void on_pixel(int x, int y, void* context)
{
    static_cast<Record*>(context)->pixels.push_back({x, y});
}

// The inputs are moved into the Record before the call, so v3d_rasterize and on_sample see the
// same arrays. The pixel callback is passed only on request, and a return other than 1 fails the
// test without stopping it.
Record run(std::vector<VykVec2> points, std::vector<int> triangles, VykRect clip, int s, int flags,
           bool pixels = false)
{
    Record r;
    r.points = std::move(points);
    r.triangles = std::move(triangles);
    int ok = v3d_rasterize(static_cast<int>(r.points.size()), static_cast<int>(r.triangles.size() / 3),
                           r.points.data(), r.triangles.data(), &clip, on_sample,
                           pixels ? on_pixel : nullptr, &r, sizeof r, s, flags, nullptr);
    EXPECT_EQ(ok, 1);
    return r;
}

// Exact inside test on coordinates that are multiples of 1/64: scaled to integers, every cross
// product is exact in 128-bit arithmetic. A sample on an edge is inside.
using Int = __int128;
Int cross(Int ax, Int ay, Int bx, Int by)
{
    return ax * by - ay * bx;
}
int sign(Int v)
{
    return (v > 0) - (v < 0);
}

bool exact_inside(const VykVec2& p0, const VykVec2& p1, const VykVec2& p2, double sx, double sy)
{
    // Scaling by 128 makes every coordinate used here an integer: the 1/2 and 1/64 grids, and
    // sample centres with s up to 4, which lie on eighths. So llround rounds nothing.
    auto q = [](double v) { return static_cast<Int>(std::llround(v * 128.0)); };
    Int x0 = q(p0.x), y0 = q(p0.y), x1 = q(p1.x), y1 = q(p1.y), x2 = q(p2.x), y2 = q(p2.y);
    Int x = q(sx), y = q(sy);
    // d is the orientation of the whole triangle; zero area means a degenerate triangle, which
    // covers nothing.
    int d = sign(cross(x1 - x2, y1 - y2, x0 - x2, y0 - y2));
    if (d == 0)
        return false;
    // Multiplying each sub-triangle's sign by d makes the test independent of winding. A point is
    // inside when no sub-area has the sign opposite to the whole, so a point on an edge or corner
    // counts as inside.
    int a = sign(cross(x1 - x2, y1 - y2, x - x2, y - y2)) * d;
    int b = sign(cross(x - x2, y - y2, x0 - x2, y0 - y2)) * d;
    int c = sign(cross(x1 - x, y1 - y, x0 - x, y0 - y)) * d;
    return a >= 0 && b >= 0 && c >= 0;
}

TEST(Rasterizer, RightTriangleReportsItsEdgeCentres)
{
    // With s = 1 the samples sit at pixel centres i + 0.5, j + 0.5. The triangle holds those with
    // i + j <= 10, which is 11 * 12 / 2 = 66, the hypotenuse included.
    Record r = run({{0.5, 0.5}, {0.5, 10.5}, {10.5, 0.5}}, {0, 1, 2}, {0, 0, 99, 99}, 1, 0);
    EXPECT_EQ(r.hits.size(), 66u);
    for (const Hit& h : r.hits)
        EXPECT_LE(h.x + h.y, 11.0 + 1e-12);
    EXPECT_LT(r.max_weight_error, 1e-12);
}

TEST(Rasterizer, CoverageEqualsExactInsideTest)
{
    std::mt19937 rng(12345);
    // Coordinates on a 1/2 or 1/64 grid put many samples exactly on edges and corners.
    int den = 2;
    auto coord = [&](int range) {
        // Yields values from -2 up to range - 2 in steps of 1 / den, so some corners fall left of
        // or above the clip.
        return static_cast<double>(static_cast<int>(rng() % (range * den)) - 2 * den) / den;
    };
    for (int round = 0; round < 60; ++round) {
        den = round % 2 ? 2 : 64;
        const int s = 1 << (round % 3); // samples stay on a dyadic grid
        // The clip is inclusive, as the loops below read it: 21 to 27 columns by 18 rows.
        const VykRect clip{0, 0, 20 + round % 7, 17};
        std::vector<VykVec2> pts;
        std::vector<int> tris;
        const int n = 1 + round % 6;
        for (int t = 0; t < n; ++t) {
            for (int k = 0; k < 3; ++k) {
                pts.push_back({coord(28), coord(24)});
                tris.push_back(static_cast<int>(pts.size()) - 1);
            }
            if (round % 4 == 0) // a degenerate triangle now and then
                pts.back() = pts[pts.size() - 2];
        }
        // Back faces are kept so every triangle, whatever its winding, must match the
        // winding-independent exact test.
        Record r = run(pts, tris, clip, s, V3D_RASTER_KEEP_BACK);
        std::multiset<Hit> got(r.hits.begin(), r.hits.end());
        std::multiset<Hit> want;
        // Every sample of every clipped pixel that the points' rounded bounds reach.
        for (int t = 0; t < n; ++t)
            for (int py = clip.y0; py <= clip.y1; ++py)
                for (int px = clip.x0; px <= clip.x1; ++px)
                    for (int j = 0; j < s; ++j)
                        for (int i = 0; i < s; ++i) {
                            double sx = (px * s + i + 0.5) / s, sy = (py * s + j + 0.5) / s;
                            if (exact_inside(pts[3 * t], pts[3 * t + 1], pts[3 * t + 2], sx, sy))
                                want.insert({t, sx, sy});
                        }
        EXPECT_TRUE(got == want) << "round " << round << ": " << got.size() << " samples, expected " << want.size();
        EXPECT_LT(r.max_weight_error, 1e-9);
    }
}

TEST(Rasterizer, BackFacingTrianglesAreDroppedOnlyWhenTheRegionSplits)
{
    struct Case {
        std::vector<VykVec2> pts;
        int flags;
        size_t hits;
    };
    const std::vector<VykVec2> big = {{0.5, 0.5}, {10.5, 0.5}, {0.5, 10.5}}; // D < 0
    const std::vector<VykVec2> small = {{0.5, 0.5}, {3.5, 0.5}, {0.5, 3.5}};
    // By the right-triangle count, the big triangle covers 66 centres and the small one the 10
    // with i + j <= 3. Without the flag only the big one is dropped.
    const Case cases[] = {
        {big, 0, 0},
        {big, V3D_RASTER_KEEP_BACK, 66},
        {small, 0, 10},
    };
    for (const Case& c : cases) {
        Record r = run(c.pts, {0, 1, 2}, {0, 0, 99, 99}, 1, c.flags);
        EXPECT_EQ(r.hits.size(), c.hits);
    }
}

TEST(Rasterizer, FirstOnlyReportsTheFirstCoveringTriangle)
{
    std::vector<VykVec2> pts = {{0, 0}, {0, 8}, {8, 0}};
    // Each copy covers the 36 centres with i + j <= 7. Listed twice, that gives 72 hits in all,
    // and 36 with first-only, each credited to triangle 0.
    Record all = run(pts, {0, 1, 2, 0, 1, 2}, {0, 0, 9, 9}, 1, 0);
    Record first = run(pts, {0, 1, 2, 0, 1, 2}, {0, 0, 9, 9}, 1, V3D_RASTER_FIRST_ONLY);
    EXPECT_EQ(all.hits.size(), 2 * first.hits.size());
    for (const Hit& h : first.hits)
        EXPECT_EQ(h.triangle, 0);
}

TEST(Rasterizer, PixelCallbackFollowsEachPixelsSamplesOnce)
{
    Record r;
    r.points = {{0, 0}, {0, 13}, {13, 0}};
    r.triangles = {0, 1, 2};
    std::vector<std::pair<char, std::pair<int, int>>> events;
    struct Ctx {
        std::vector<std::pair<char, std::pair<int, int>>>* events;
    } ctx{&events};
    auto sample = [](int, const VykVec2* s, const double*, void* c) {
        // Truncating a sample centre x + 0.5 gives its pixel index, so sample and pixel events can
        // be compared.
        static_cast<Ctx*>(c)->events->push_back({'s', {static_cast<int>(s->x), static_cast<int>(s->y)}});
    };
    auto pixel = [](int x, int y, void* c) { static_cast<Ctx*>(c)->events->push_back({'p', {x, y}}); };
    VykRect clip{0, 0, 9, 9};
    ASSERT_EQ(v3d_rasterize(3, 1, r.points.data(), r.triangles.data(), &clip, sample, pixel, &ctx,
                            sizeof ctx, 1, 0, nullptr),
              1);
    std::set<std::pair<int, int>> seen;
    std::pair<int, int> pending{-1, -1};
    // pending holds the latest sample's pixel, and the next pixel event must be that pixel. So a
    // pixel's callback follows its samples before any other pixel is reported.
    for (const auto& [kind, p] : events) {
        if (kind == 's') {
            pending = p;
        } else {
            EXPECT_TRUE(seen.insert(p).second) << p.first << "," << p.second;
            if (pending.first >= 0) {
                EXPECT_EQ(pending, p);
                pending = {-1, -1};
            }
        }
    }
    EXPECT_EQ(seen.size(), 100u); // every clipped pixel, once
    EXPECT_EQ(pending.first, -1);
}

// Triangle by triangle the scan reports the same samples with the same weights, bit for bit, as
// the region scan, triangles in ascending order: on random soups with back faces, degenerate and
// invalid triangles, shared edges on a coarse grid, several sample counts (3 divides inexactly),
// regions small enough to keep back faces and clips that cut the soup.
TEST(Rasterizer, ByTriangleReportsTheRegionScansSamples)
{
    struct Sample {
        int triangle;
        double x, y, w0, w1, w2;
        bool operator<(const Sample& o) const
        {
            return std::tie(triangle, x, y, w0, w1, w2) < std::tie(o.triangle, o.x, o.y, o.w0, o.w1, o.w2);
        }
        bool operator==(const Sample& o) const = default;
    };
    const auto collect = [](const std::vector<VykVec2>& pts, const std::vector<int>& tris, const VykRect& clip,
                             int s, int flags) {
        std::vector<Sample> out;
        // Weights are kept with each sample so the comparison below is bit for bit, not only
        // positional.
        v3d_rasterize(static_cast<int>(pts.size()), static_cast<int>(tris.size() / 3), pts.data(), tris.data(),
            &clip,
            [](int t, const VykVec2* p, const double* w, void* c) {
                static_cast<std::vector<Sample>*>(c)->push_back({t, p->x, p->y, w[0], w[1], w[2]});
            },
            nullptr, &out, sizeof out, s, flags, nullptr);
        return out;
    };
    std::mt19937 rng(77);
    for (int round = 0; round < 48; ++round) {
        const double scale = round % 4 == 3 ? 0.15 : 1.0; // every fourth soup fits in 5 x 5 samples
        const double grid = round % 2 ? 0.5 : 1.0 / 1024;
        auto coord = [&](double range) {
            // Draws from -2 to range, scales, then snaps to the grid; with grid 0.5 many corners
            // and edges coincide.
            return std::round(std::uniform_real_distribution<double>(-2.0, range)(rng) * scale / grid) * grid;
        };
        std::vector<VykVec2> pts;
        for (int i = 0; i < 40; ++i)
            pts.push_back({coord(30), coord(22)});
        // Index 40 has a NaN coordinate. Random triangles that pick it, or repeat an index, are
        // the invalid and degenerate cases.
        pts.push_back({NAN, 3.0});
        std::vector<int> tris;
        for (int t = 0; t < 60; ++t)
            for (int k = 0; k < 3; ++k)
                tris.push_back(static_cast<int>(rng() % pts.size()));
        tris.insert(tris.end(), {0, 1, 99, 2, 2, 3}); // an index outside the points, a degenerate one
        // The cut clip applies only to full-size soups on rounds divisible by 3; scaled soups
        // always get the whole inclusive 41 x 41 range.
        const VykRect clip = round % 3 || scale < 1.0 ? VykRect{0, 0, 40, 40} : VykRect{3, 2, 17, 12};
        const int s = 1 + round % 3;
        const int flags = round % 5 == 1 ? V3D_RASTER_KEEP_BACK : 0;
        std::vector<Sample> region = collect(pts, tris, clip, s, flags);
        std::vector<Sample> grouped = collect(pts, tris, clip, s, flags | V3D_RASTER_BY_TRIANGLE);
        // Only triangle order is checked here. Within one triangle the samples may come in any
        // order, hence the full sorts before comparing.
        EXPECT_TRUE(std::is_sorted(grouped.begin(), grouped.end(),
            [](const Sample& a, const Sample& b) { return a.triangle < b.triangle; }))
            << "round " << round;
        std::sort(region.begin(), region.end());
        std::sort(grouped.begin(), grouped.end());
        EXPECT_FALSE(region.empty()) << "round " << round;
        EXPECT_TRUE(region == grouped) << "round " << round << ": " << grouped.size() << " samples, expected "
                                       << region.size();
    }
}

TEST(Rasterizer, BadInputCoversNothing)
{
    // The first triangle uses the NaN point and the second indexes past the four points. The third
    // winds like the big back-facing triangle above, and with flags 0 it yields nothing.
    Record r = run({{0, 0}, {0, 5}, {5, 0}, {NAN, 1}}, {0, 1, 3, 0, 1, 7, 0, 2, 1}, {0, 0, 9, 9}, 1, 0);
    EXPECT_TRUE(r.hits.empty());
    // Lies wholly at negative coordinates, outside the clip.
    Record outside = run({{-20, -20}, {-20, -10}, {-10, -20}}, {0, 1, 2}, {0, 0, 9, 9}, 1, 0);
    EXPECT_TRUE(outside.hits.empty());
}

} // namespace

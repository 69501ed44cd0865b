/*
 * Exercises the run-length region API. A region holds pixels as (row, x0, x1) runs with x1
 * exclusive, kept sorted by row and then x0, and merged where they touch. The tests build regions
 * by adding and removing runs and pixels, then check runs, size, centroid, adjacency, label
 * filling and grey statistics. Last come the boundary chains, traced either from the runs or from
 * a label matrix, which must agree with each other and with reference point sets. Each owned
 * handle sits in a unique_ptr with its matching free function, so an early ASSERT return still
 * releases it.
 */
#include "calibration/region.h"

#include "calibration/int_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using RegionPtr = std::unique_ptr<VykRegion, decltype(&vyk_region_free)>;
using ContourPtr = std::unique_ptr<VykContour, decltype(&vyk_contour_free)>;
using Runs = std::vector<std::tuple<int, int, int>>;

// A fresh empty region with vyk_region_free as deleter; a temporary made here is freed at the end
// of the full expression that created it.
RegionPtr region()
{
    return RegionPtr(vyk_region_new(), vyk_region_free);
}

// Copies the runs in index order into tuples so a whole layout compares in one EXPECT_EQ, e.g.
// {{3, 0, 8}} for row 3, pixels 0 to 7.
Runs runs_of(const VykRegion* r)
{
    Runs out;
    for (int i = 0; i < vyk_region_run_count(r); ++i) {
        const VykRun* run = vyk_region_run(r, i);
        out.emplace_back(run->row, run->x0, run->x1);
    }
    return out;
}

// Reads the chain codes as ints from the contour's code array, taking only the first
// vyk_contour_length entries.
std::vector<int> codes_of(const VykContour* c)
{
    const int* p = static_cast<const int*>(c->codes->data);
    return std::vector<int>(p, p + vyk_contour_length(c));
}

TEST(Region, AddingRunsAndPixelsMerges)
{
    RegionPtr r = region();
    EXPECT_EQ(vyk_region_add_run(r.get(), 3, 0, 5), 5);
    // Run [5, 8) starts where [0, 5) ends, so the two join into one run of 8 pixels instead of
    // staying side by side.
    vyk_region_add_run(r.get(), 3, 5, 8);
    EXPECT_EQ(runs_of(r.get()), (Runs { { 3, 0, 8 } }));
    EXPECT_EQ(vyk_region_size(r.get()), 8);
    vyk_region_add_run(r.get(), 3, 10, 12);
    vyk_region_add_run(r.get(), 1, 4, 6);
    vyk_region_add_run(r.get(), 5, 0, 1);
    // Row 3 keeps two runs because x 8 and 9 are missing; rows come out in ascending order
    // whatever the insertion order, so row 1 is listed first.
    EXPECT_EQ(runs_of(r.get()), (Runs { { 1, 4, 6 }, { 3, 0, 8 }, { 3, 10, 12 }, { 5, 0, 1 } }));

    RegionPtr p = region();
    vyk_region_add_run(p.get(), 0, 0, 5);
    vyk_region_add_run(p.get(), 0, 6, 9);
    // Pixel x 5 fills the one-pixel gap between [0, 5) and [6, 9), so the pieces collapse into one
    // run of 9.
    vyk_region_add_pixel(p.get(), 5, 0);
    EXPECT_EQ(runs_of(p.get()), (Runs { { 0, 0, 9 } }));
    EXPECT_EQ(vyk_region_size(p.get()), 9);
    vyk_region_add_pixel(p.get(), 3, 0); // already inside
    vyk_region_add_pixel(p.get(), 20, 0);
    // Arguments are x then y, so this adds a pixel on row -1; negative rows are stored like any
    // other.
    vyk_region_add_pixel(p.get(), 2, -1);
    EXPECT_EQ(runs_of(p.get()), (Runs { { -1, 2, 3 }, { 0, 0, 9 }, { 0, 20, 21 } }));
    EXPECT_EQ(vyk_region_size(p.get()), 11);
}

TEST(Region, RemovingPixelsAndSpans)
{
    RegionPtr r = region();
    vyk_region_add_run(r.get(), 0, 0, 8);
    // Removing an interior pixel splits the run in two at x 3: [0, 3) and [4, 8).
    vyk_region_remove_pixel(r.get(), 3, 0);
    EXPECT_EQ(runs_of(r.get()), (Runs { { 0, 0, 3 }, { 0, 4, 8 } }));
    EXPECT_EQ(vyk_region_size(r.get()), 7);
    // Removing x 7 shortens [4, 8) to [4, 7), x 0 trims the first run's start, and x 9 lies
    // outside and changes nothing, so the size drops by 2 to 5.
    vyk_region_remove_pixel(r.get(), 7, 0);
    vyk_region_remove_pixel(r.get(), 0, 0);
    vyk_region_remove_pixel(r.get(), 9, 0);
    EXPECT_EQ(runs_of(r.get()), (Runs { { 0, 1, 3 }, { 0, 4, 7 } }));
    EXPECT_EQ(vyk_region_size(r.get()), 5);

    RegionPtr s = region();
    vyk_region_add_run(s.get(), 2, 0, 8);
    EXPECT_EQ(vyk_region_remove_run(s.get(), 2, 2, 6), 4);
    EXPECT_EQ(runs_of(s.get()), (Runs { { 2, 0, 2 }, { 2, 6, 8 } }));

    RegionPtr t = region();
    vyk_region_add_run(t.get(), 0, 2, 4);
    vyk_region_add_run(t.get(), 0, 6, 8);
    vyk_region_add_run(t.get(), 0, 10, 15);
    // The span [3, 12) cuts across all three runs: it trims [2, 4) to x 2, empties [6, 8) and
    // leaves [12, 15) of the last run.
    EXPECT_EQ(vyk_region_remove_run(t.get(), 0, 3, 12), 4);
    EXPECT_FALSE(vyk_region_contains(t.get(), 6, 0));
    EXPECT_TRUE(vyk_region_contains(t.get(), 2, 0));
    EXPECT_TRUE(vyk_region_contains(t.get(), 12, 0));
    EXPECT_EQ(vyk_region_remove_run(t.get(), 0, 0, 20), 0);

    RegionPtr a = region(), b = region();
    vyk_region_add_run(a.get(), 1, 0, 10);
    vyk_region_add_run(b.get(), 1, 3, 5);
    vyk_region_subtract(a.get(), b.get());
    EXPECT_EQ(vyk_region_size(a.get()), 8);
    vyk_region_unite(a.get(), b.get());
    EXPECT_EQ(runs_of(a.get()), (Runs { { 1, 0, 10 } }));
    // Subtracting a region from itself must empty it even though both arguments are the same
    // object.
    vyk_region_subtract(a.get(), a.get());
    EXPECT_EQ(vyk_region_size(a.get()), 0);
}

TEST(Region, QueriesCentroidStartAndAdjacency)
{
    RegionPtr r = region();
    VykVec2 c { -7, -7 };
    // On an empty region both queries return 0 and leave the output untouched, which the sentinel
    // -7 shows.
    EXPECT_EQ(vyk_region_centroid(r.get(), &c), 0);
    EXPECT_EQ(vyk_region_start_pixel(r.get(), &c), 0);
    EXPECT_EQ(c.x, -7);
    EXPECT_FALSE(vyk_region_contains(r.get(), 0, 0));
    vyk_region_add_run(r.get(), 2, 0, 4);
    ASSERT_EQ(vyk_region_centroid(r.get(), &c), 1);
    // The mean of x 0, 1, 2 and 3 is 6 / 4 = 1.5.
    EXPECT_EQ(c.x, 1.5);
    EXPECT_EQ(c.y, 2);
    // x1 is exclusive: run [0, 4) covers x 3 but not x 4.
    EXPECT_FALSE(vyk_region_contains(r.get(), 4, 2));
    EXPECT_TRUE(vyk_region_contains(r.get(), 3, 2));

    // Wide images: the per-run sums must not overflow 32 bits.
    RegionPtr wide = region();
    vyk_region_add_run(wide.get(), 40000, 60000, 60002);
    ASSERT_EQ(vyk_region_centroid(wide.get(), &c), 1);
    EXPECT_EQ(c.x, 60000.5);
    EXPECT_EQ(c.y, 40000);

    RegionPtr below = region(), beside = region(), apart = region();
    vyk_region_add_run(below.get(), 3, 3, 9);
    vyk_region_add_run(beside.get(), 2, 4, 6);
    vyk_region_add_run(apart.get(), 4, 0, 2);
    vyk_region_add_run(apart.get(), 9, 0, 2);
    // below's run on row 3 covers x 3, straight beneath r's last pixel on row 2, and adjacency
    // holds in both argument orders.
    EXPECT_TRUE(vyk_region_adjacent(r.get(), below.get()));
    EXPECT_TRUE(vyk_region_adjacent(below.get(), r.get()));
    // beside starts at x 4 on the same row, exactly where r's run ends.
    EXPECT_TRUE(vyk_region_adjacent(r.get(), beside.get()));
    // apart's nearest row is 4, two rows below r, so it does not touch even though the columns
    // line up.
    EXPECT_FALSE(vyk_region_adjacent(r.get(), apart.get()));
    EXPECT_FALSE(vyk_region_adjacent(apart.get(), r.get()));
}

TEST(Region, LabelsAndGreyStatistics)
{
    RegionPtr r = region();
    vyk_region_add_run(r.get(), -1, 0, 3);
    vyk_region_add_run(r.get(), 1, -2, 2);
    vyk_region_add_run(r.get(), 2, 2, 10);
    std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)> labels(vyk_intmat_new(4, 3), vyk_intmat_free);
    vyk_intmat_zero(labels.get());
    // Runs outside the 4 x 3 matrix are clipped: row -1 is dropped, row 1's [-2, 2) writes x 0 and
    // 1, and row 2's [2, 10) writes only x 2 and 3, each cell set to 9.
    vyk_region_fill_labels(r.get(), labels.get(), 9);
    const std::vector<int> expected = { 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 9, 9 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(labels->rows[i / 4][i % 4], expected[i]) << i;

    // 70,000 bright pixels: the sum of squares passes 2^32.
    const int w = 700, h = 100;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h, 255);
    std::vector<uint8_t*> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = bytes.data() + y * w;
    VykByteMatrix m { w, h, rows.data() };
    RegionPtr big = region();
    for (int y = 0; y < h; ++y)
        vyk_region_add_run(big.get(), y, 0, w);
    // The matrix holds row pointers into bytes, so zeroing one pixel after the runs are added
    // still changes what the statistics read.
    bytes[0] = 0;
    double mean = 0, variance = 0;
    vyk_region_grey_stats(big.get(), &m, &mean, &variance);
    const double n = w * h;
    EXPECT_NEAR(mean, 255 * (n - 1) / n, 1e-9);
    // Population variance: with n - 1 values of 255 and one 0, E[x^2] - mean^2 = 255^2 (n - 1) /
    // n^2.
    EXPECT_NEAR(variance, 255.0 * 255 * (n - 1) / (n * n), 1e-6);
}

TEST(Region, SmallContours)
{
    RegionPtr one = region();
    vyk_region_add_pixel(one.get(), 4, 2);
    ContourPtr c(vyk_contour_new(one.get()), vyk_contour_free);
    ASSERT_NE(c, nullptr);
    // A lone pixel still yields a closed two-code chain, and both of its points sit on the pixel
    // itself.
    EXPECT_EQ(codes_of(c.get()), (std::vector<int> { 8, 0 }));
    EXPECT_EQ(c->closed, 1);
    std::unique_ptr<VykArray, decltype(&vyk_array_free)> points(vyk_contour_points(c.get()), vyk_array_free);
    ASSERT_EQ(points->count, 2);
    const int* p = static_cast<const int*>(points->data);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int> { 4, 2, 4, 2 }));

    RegionPtr two = region();
    vyk_region_add_run(two.get(), 1, 5, 7);
    c.reset(vyk_contour_new(two.get()));
    // The two-pixel run gives a two-step chain out and back, whose points (5, 1) and (6, 1)
    // average to x 5.5.
    EXPECT_EQ(codes_of(c.get()), (std::vector<int> { 0, 4 }));
    VykVec2 mean;
    EXPECT_NE(vyk_contour_mean(c.get(), &mean), 0);
    EXPECT_EQ(mean.x, 5.5);
    // An empty region has no boundary, so no contour is made.
    EXPECT_EQ(vyk_contour_new(region().get()), nullptr);
}

// Outer boundaries against OpenCV's findContours point sets (make_region_fixtures.py).
TEST(Region, ContourPointsMatchReference)
{
    // Per case the fixture holds width, height, point count n, the w * h label values in row
    // order, and then n expected boundary points.
    std::ifstream in(VYK_TEST_DATA "/contours.txt");
    ASSERT_TRUE(in.good());
    int cases;
    in >> cases;
    for (int k = 0; k < cases; ++k) {
        int w, h, n;
        in >> w >> h >> n;
        RegionPtr r = region();
        std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)> labels(
            vyk_intmat_new(w, h), vyk_intmat_free);
        // The first nonzero cell in raster order seeds the label-matrix variant.
        int first[2] = { -1, -1 };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int v;
                in >> v;
                labels->rows[y][x] = v;
                if (v) {
                    vyk_region_add_pixel(r.get(), x, y);
                    if (first[0] < 0)
                        first[0] = x, first[1] = y;
                }
            }
        // Compared as sets, so neither point order nor repeated visits to a point matter.
        std::set<std::pair<int, int>> expected;
        for (int i = 0; i < n; ++i) {
            int x, y;
            in >> x >> y;
            expected.insert({ x, y });
        }
        for (int variant = 0; variant < 2; ++variant) {
            // Variant 0 traces from the region's runs, variant 1 from the label matrix starting at
            // the first labelled cell.
            ContourPtr c(variant == 0 ? vyk_contour_new(r.get()) : vyk_contour_new_label(first, labels.get()),
                vyk_contour_free);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->closed, 1) << "shape " << k;
            std::unique_ptr<VykArray, decltype(&vyk_array_free)> points(
                vyk_contour_points(c.get()), vyk_array_free);
            std::set<std::pair<int, int>> got;
            for (int i = 0; i < points->count; ++i) {
                const int* p = static_cast<const int*>(vyk_array_at(points.get(), i));
                got.insert({ p[0], p[1] });
            }
            EXPECT_EQ(got, expected) << "shape " << k << " variant " << variant;
            // Every step of the chain moves to an 8-neighbour inside the shape.
            for (int code : codes_of(c.get()))
                EXPECT_TRUE(code >= 0 && code <= 8);
            const int inside[2] = { first[0], first[1] };
            // The first raster pixel lies on the boundary and counts as enclosed; a point beyond
            // the matrix does not.
            EXPECT_EQ(vyk_contour_encloses(c.get(), inside), 1);
            const int outside[2] = { w + 5, h + 5 };
            EXPECT_EQ(vyk_contour_encloses(c.get(), outside), 0);
        }
    }
}

// A region's outline walks the same chain whether membership is looked up in its runs or in a label
// matrix: ragged shapes with holes and several runs per row, from one pixel to rows far apart.
TEST(Region, ContourOfRunsEqualsContourOfLabels)
{
    // A fixed seed gives the same 60 shapes on every run, each 1 to 40 cells wide and high.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)> labels(
            vyk_intmat_new(w, h), vyk_intmat_free);
        vyk_intmat_zero(labels.get());
        // A blob grown by a random walk, with random holes punched in it.
        RegionPtr r = region();
        int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
        const int steps = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < steps; ++i) {
            labels->rows[y][x] = 1;
            // Each step moves by -1, 0 or +1 on each axis and is clamped, so the walk piles up
            // along the borders instead of leaving the matrix.
            x = std::clamp(x + static_cast<int>(rng() % 3) - 1, 0, w - 1);
            y = std::clamp(y + static_cast<int>(rng() % 3) - 1, 0, h - 1);
        }
        // About one cell in 20 is cleared, which can split the blob or empty it entirely.
        for (int i = 0; i < w * h / 20; ++i)
            labels->rows[rng() % h][rng() % w] = 0;
        int first[2] = { -1, -1 };
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                if (labels->rows[row][col]) {
                    vyk_region_add_pixel(r.get(), col, row);
                    if (first[0] < 0)
                        first[0] = col, first[1] = row;
                }
        // The holes can erase every pixel, and an empty shape has no contour to compare.
        if (first[0] < 0)
            continue;
        ContourPtr runs(vyk_contour_new(r.get()), vyk_contour_free);
        ContourPtr grid(vyk_contour_new_label(first, labels.get()), vyk_contour_free);
        ASSERT_TRUE(runs && grid);
        // Both tracers must pick the same start pixel, not only the same code sequence.
        EXPECT_EQ(std::tie(runs->start_x, runs->start_y), std::tie(grid->start_x, grid->start_y));
        EXPECT_EQ(codes_of(runs.get()), codes_of(grid.get())) << "round " << round;
    }
}

TEST(Region, LabelContourStaysInsideItsMatrix)
{
    // The area touches every border: probes outside the matrix count as outside.
    std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)> labels(vyk_intmat_new(3, 2), vyk_intmat_free);
    vyk_intmat_fill(labels.get(), 4);
    const int start[2] = { 2, 1 };
    // The trace does not begin at the given (2, 1): start_x comes back 0. Every cell of a 3 x 2
    // block is on its boundary, giving 6 codes.
    ContourPtr c(vyk_contour_new_label(start, labels.get()), vyk_contour_free);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->start_x, 0);
    EXPECT_EQ(c->closed, 1);
    EXPECT_EQ(vyk_contour_length(c.get()), 6);
    const int outside[2] = { 3, 0 };
    // x 3 is one past the last column, so the start cell is outside the matrix and no contour is
    // made.
    EXPECT_EQ(vyk_contour_new_label(outside, labels.get()), nullptr);
}

} // namespace

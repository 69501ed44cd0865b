/*
 * Tests the region-set layer. A byte matrix is labelled into regions of equal values joined
 * through edges, numbered in raster order of their first pixel, with a label matrix holding region
 * index plus one. The tests then cover filtering, absorbing small regions, merging similar
 * neighbours, and growing regions by value or colour. Results are checked against reference
 * fixtures and against slower equivalent paths: growing each region one at a time, and binarising
 * before labelling. Picture supplies the byte matrices these calls read, while SetPtr and
 * RegionPtr free each owned set and region on every exit path.
 */
#include "calibration/regions.h"

#include "calibration/int_matrix.h"
#include "libvyk/image.h"
#include "libvyk/vec_array.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vyk_test::ImagePtr;

using SetPtr = std::unique_ptr<VykRegions, decltype(&vyk_regions_free)>;
using RegionPtr = std::unique_ptr<VykRegion, decltype(&vyk_region_free)>;

// Owns the pixel bytes and one row pointer per line, and m borrows both: m.rows points at rows,
// whose entries point into bytes, so m is valid only while this same object keeps its buffers.
struct Picture {
    int w, h;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
    VykByteMatrix m;

    // Takes the values in row order; width * height of them are needed, since row y starts at y *
    // width.
    Picture(int width, int height, std::vector<uint8_t> values)
        : w(width)
        , h(height)
        , bytes(std::move(values))
        , rows(static_cast<size_t>(height))
        , m { width, height, nullptr }
    {
        for (int y = 0; y < h; ++y)
            rows[y] = bytes.data() + static_cast<size_t>(y) * w;
        m.rows = rows.data();
    }
};

// Each character becomes its digit value, '0' to 0 and '1' to 1; the width comes from the first
// line, so every line must be as long.
Picture from_text(const std::vector<std::string>& lines)
{
    std::vector<uint8_t> v;
    for (const std::string& l : lines)
        for (char c : l)
            v.push_back(static_cast<uint8_t>(c - '0'));
    return Picture(static_cast<int>(lines[0].size()), static_cast<int>(lines.size()), v);
}

// The number of regions the set currently holds.
int count(const VykRegions* s)
{
    return vyk_ptrarray_count(s->regions);
}

// Labels and centroids against scikit-image's label/regionprops (make_region_fixtures.py).
TEST(Regions, LabellingMatchesReference)
{
    // Per case the fixture holds width, height and region count n, the pixel values, the expected
    // label of every pixel in row order, then n lines of label, area and centroid x and y.
    std::ifstream in(VYK_TEST_DATA "/labelling.txt");
    ASSERT_TRUE(in.good());
    int cases;
    in >> cases;
    for (int k = 0; k < cases; ++k) {
        int w, h, n;
        in >> w >> h >> n;
        std::vector<uint8_t> values(static_cast<size_t>(w) * h);
        for (uint8_t& v : values) {
            int x;
            in >> x;
            v = static_cast<uint8_t>(x);
        }
        Picture p(w, h, values);
        SetPtr set(vyk_regions_new(&p.m), vyk_regions_free);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(count(set.get()), n) << "case " << k;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int label;
                in >> label;
                ASSERT_EQ(set->labels->rows[y][x], label) << "case " << k << " at " << x << "," << y;
            }
        for (int i = 0; i < n; ++i) {
            int label, area;
            double cx, cy;
            in >> label >> area >> cx >> cy;
            // Reference labels start at 1, so label L is region index L - 1.
            const VykRegion* r = vyk_regions_get(set.get(), label - 1);
            EXPECT_EQ(vyk_region_size(r), area);
            VykVec2 c;
            ASSERT_EQ(vyk_region_centroid(r, &c), 1);
            EXPECT_NEAR(c.x, cx, 1e-9);
            EXPECT_NEAR(c.y, cy, 1e-9);
        }
    }
}

// The fast labelling must give what growing every region from its first pixel gives.
TEST(Regions, LabellingEqualsRegionGrowing)
{
    // Values 0 to 2 on pictures of 1 to 30 by 1 to 30 give many small, touching regions of each
    // value.
    std::mt19937 rng(3);
    for (int round = 0; round < 10; ++round) {
        const int w = 1 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 30);
        std::vector<uint8_t> v(static_cast<size_t>(w) * h);
        for (uint8_t& b : v)
            b = static_cast<uint8_t>(rng() % 3);
        Picture p(w, h, v);
        SetPtr set(vyk_regions_new(&p.m), vyk_regions_free);
        std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)> seen(vyk_intmat_new(w, h), vyk_intmat_free);
        vyk_intmat_zero(seen.get());
        int index = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixels marked by earlier growing belong to a region already compared; the next
                // unmarked pixel in raster order starts the next region, so the set must list
                // regions in that order.
                if (seen->rows[y][x])
                    continue;
                RegionPtr grown(vyk_region_new(), vyk_region_free);
                // Growing must mark every pixel it takes in seen, or the skip above would regrow
                // the same region and overrun the index.
                vyk_region_grow(grown.get(), x, y, &p.m, seen.get());
                ASSERT_LT(index, count(set.get()));
                const VykRegion* ours = vyk_regions_get(set.get(), index++);
                ASSERT_EQ(vyk_region_run_count(ours), vyk_region_run_count(grown.get()));
                for (int i = 0; i < vyk_region_run_count(ours); ++i) {
                    const VykRun* a = vyk_region_run(ours, i);
                    const VykRun* b = vyk_region_run(grown.get(), i);
                    EXPECT_EQ(std::tie(a->row, a->x0, a->x1), std::tie(b->row, b->x0, b->x1));
                }
                EXPECT_EQ(vyk_region_size(ours), vyk_region_size(grown.get()));
            }
        EXPECT_EQ(index, count(set.get()));
    }
}

// The detection's labelling straight from grey levels keeps exactly the regions, in the same order
// and with the same runs, that binarising, labelling and filtering keep: pictures of grey blobs on
// noise, rings (whose centroid falls outside them), widths around the sixteen-byte steps of the
// run scan, and the thresholds at both ends of the grey scale.
TEST(Regions, ThresholdFilteredEqualsBinariseLabelAndFilter)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        // Widths up to 70 cover several sixteen-byte steps plus the partial step at a row's end.
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 40);
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
        const int blobs = static_cast<int>(rng() % 6);
        std::vector<std::array<int, 4>> centres; // x, y, outer radius, inner radius (a ring when > 0)
        for (int b = 0; b < blobs; ++b)
            centres.push_back({ static_cast<int>(rng() % w), static_cast<int>(rng() % h),
                2 + static_cast<int>(rng() % 10), static_cast<int>(rng() % 3) });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Noise spans 120 to 179 and blobs 40 to 79, so threshold 100 separates blobs from
                // noise, 121 and 150 cut through the noise, and 0 makes every pixel foreground.
                int v = 150 + static_cast<int>(rng() % 60) - 30;
                for (const auto& c : centres) {
                    const int d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]);
                    // With inner radius 0 every distance passes the lower test, so the blob is a
                    // full disc; otherwise its middle keeps the noise and forms a ring.
                    if (d2 <= c[2] * c[2] && d2 >= c[3] * c[3])
                        v = 40 + static_cast<int>(rng() % 40);
                }
                grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
            }
        for (const int threshold : { 0, 1, 100, 121, 150, 255 }) {
            for (const unsigned minimum : { 0u, 5u, 40u }) {
                std::vector<uint8_t> binary(grey.size());
                for (size_t i = 0; i < grey.size(); ++i)
                    binary[i] = grey[i] >= threshold ? 1 : 0;
                Picture b(w, h, binary), g(w, h, grey);
                SetPtr expected(vyk_regions_new(&b.m), vyk_regions_free);
                vyk_regions_filter(expected.get(), minimum);
                SetPtr got(vyk_regions_threshold_filtered(&g.m, threshold, minimum), vyk_regions_free);
                ASSERT_TRUE(expected && got);
                // The direct path builds no label matrix.
                EXPECT_EQ(got->labels, nullptr);
                ASSERT_EQ(count(got.get()), count(expected.get()))
                    << w << " x " << h << " threshold " << threshold << " minimum " << minimum;
                for (int r = 0; r < count(got.get()); ++r) {
                    const VykRegion* x = vyk_regions_get(got.get(), r);
                    const VykRegion* e = vyk_regions_get(expected.get(), r);
                    EXPECT_EQ(vyk_region_size(x), vyk_region_size(e));
                    ASSERT_EQ(vyk_region_run_count(x), vyk_region_run_count(e));
                    for (int i = 0; i < vyk_region_run_count(x); ++i) {
                        const VykRun* a = vyk_region_run(x, i);
                        const VykRun* c = vyk_region_run(e, i);
                        EXPECT_EQ(std::tie(a->row, a->x0, a->x1), std::tie(c->row, c->x0, c->x1));
                    }
                }
            }
        }
    }
    // A null picture gives no set rather than an empty one.
    EXPECT_EQ(vyk_regions_threshold_filtered(nullptr, 1, 0), nullptr);
}

TEST(Regions, FilterDropsSmallAndRingShapedRegions)
{
    Picture p = from_text({ "000", "010", "000" });
    SetPtr set(vyk_regions_new(&p.m), vyk_regions_free);
    // The 8 zeros connect through edges around the centre; being first in raster order they are
    // index 0, and the centre 1 carries label 2.
    ASSERT_EQ(count(set.get()), 2);
    EXPECT_EQ(vyk_region_size(vyk_regions_get(set.get(), 0)), 8);
    EXPECT_EQ(set->labels->rows[1][1], 2);
    vyk_regions_filter(set.get(), 0);
    ASSERT_EQ(count(set.get()), 1); // the ring's centroid (1, 1) is not its own pixel
    EXPECT_EQ(vyk_region_size(vyk_regions_get(set.get(), 0)), 1);
    // The one-pixel region falls below a minimum of 2, so nothing is left.
    vyk_regions_filter(set.get(), 2);
    EXPECT_EQ(count(set.get()), 0);

    Picture diagonal = from_text({ "10", "01" });
    SetPtr d(vyk_regions_new(&diagonal.m), vyk_regions_free);
    // Diagonal contact does not connect: the two 1s and the two 0s give four one-pixel regions.
    EXPECT_EQ(count(d.get()), 4);
}

TEST(Regions, AbsorbSmallGivesPixelsToTheNearestRegion)
{
    // Regions by index: the labels are list indices here.
    SetPtr set(vyk_regions_alloc(5, 1), vyk_regions_free);
    // Pixels 0 and 1 are region 0, pixel 2 is region 1, pixels 3 and 4 are region 2; the runs
    // appended below must match these labels.
    const int labels[5] = { 0, 0, 1, 2, 2 };
    for (int x = 0; x < 5; ++x)
        set->labels->rows[0][x] = labels[x];
    for (const auto& [x0, x1] : { std::pair { 0, 2 }, { 2, 3 }, { 3, 5 } }) {
        VykRegion* r = vyk_region_new();
        vyk_region_add_run(r, 0, x0, x1);
        vyk_ptrarray_append(set->regions, r);
    }
    // Region 1 has 1 pixel, below the minimum of 2, so its pixel moves to a neighbour and the set
    // shrinks to two.
    vyk_regions_absorb_small(set.get(), 2);
    ASSERT_EQ(count(set.get()), 2);
    // Equal distance to both sides: the forward pass reaches it from the left first.
    EXPECT_EQ(set->labels->rows[0][2], 0);
    // Region 0 grows to 3 pixels, and region 2 shifts down to index 1 with its 2 pixels.
    EXPECT_EQ(vyk_region_size(vyk_regions_get(set.get(), 0)), 3);
    EXPECT_EQ(vyk_region_size(vyk_regions_get(set.get(), 1)), 2);
}

TEST(Regions, MergeSimilarJoinsAdjacentSmallRegions)
{
    SetPtr set(vyk_regions_alloc(6, 1), vyk_regions_free);
    // One (x, y) entry per region, indexed like the regions: x is the grey mean and y is 4 for all
    // three.
    std::unique_ptr<VykArray, decltype(&vyk_vec2array_free)> stats(vyk_vec2array_new(3), vyk_vec2array_free);
    const double means[3] = { 10, 10.1, 200 };
    for (int i = 0; i < 3; ++i) {
        VykRegion* r = vyk_region_new();
        vyk_region_add_run(r, 0, 2 * i, 2 * i + 2);
        vyk_ptrarray_append(set->regions, r);
        const VykVec2 s { means[i], 4 };
        vyk_vec2array_append(stats.get(), &s);
        // Both pixels of region i carry label i, as list indices.
        set->labels->rows[0][2 * i] = set->labels->rows[0][2 * i + 1] = i;
    }
    int calls = 0;
    vyk_regions_merge_similar(
        set.get(), 0, stats.get(),
        [](VykRegions*, int kept, int absorbed, void* user) {
            EXPECT_EQ(kept, 0);
            EXPECT_EQ(absorbed, 1);
            ++*static_cast<int*>(user);
        },
        &calls);
    // Only means 10 and 10.1 are close enough to merge; 200 stays apart.
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(count(set.get()), 2);
    EXPECT_EQ(set->labels->rows[0][3], 0);
    EXPECT_EQ(stats->count, 2);
    // With both regions 2 pixels, the merged mean is 10.05, halfway between them, and stats
    // shrinks to 2 entries alongside the regions.
    EXPECT_NEAR(static_cast<VykVec2*>(vyk_array_at(stats.get(), 0))->x, 10.05, 1e-12);
    // A minimum above every size merges everything that touches.
    vyk_regions_merge_similar(set.get(), 100, stats.get(), nullptr, nullptr);
    EXPECT_EQ(count(set.get()), 1);
    EXPECT_EQ(vyk_region_size(vyk_regions_get(set.get(), 0)), 6);
}

TEST(Regions, GrowingOverEqualValuesAndColours)
{
    Picture checker = from_text({ "0101", "1010", "0101" });
    RegionPtr r(vyk_region_new(), vyk_region_free);
    // Seed (1, 1) is a 0 whose edge neighbours are all 1, so growing stops at the seed and the
    // diagonal 0s are not reached; a null seen matrix is accepted.
    vyk_region_grow(r.get(), 1, 1, &checker.m, nullptr);
    EXPECT_EQ(vyk_region_size(r.get()), 1);
    std::unique_ptr<VykIntMatrix, decltype(&vyk_intmat_free)> labels(vyk_intmat_new(4, 3), vyk_intmat_free);
    vyk_intmat_zero(labels.get());
    labels->rows[0][0] = 3;
    RegionPtr none(vyk_region_new(), vyk_region_free);
    // The seed cell is already marked with 3 in the matrix, so nothing is grown.
    vyk_region_grow(none.get(), 0, 0, &checker.m, labels.get());
    EXPECT_EQ(vyk_region_size(none.get()), 0);

    ImagePtr rgb(vyk_image_new(VYK_PIXEL_RGB24, 4, 2));
    // 4 x 2 RGB pixels fill 24 bytes; byte i is 10 * i, all below 256.
    for (int i = 0; i < 24; ++i)
        rgb->pixels[i] = static_cast<uint8_t>(i * 10);
    RegionPtr seed(vyk_region_new(), vyk_region_free);
    // Tolerance 0 keeps only the seed; 256 exceeds any channel difference and takes all 8 pixels.
    vyk_region_grow_colour(seed.get(), 1, 1, rgb.get(), 0);
    EXPECT_EQ(vyk_region_size(seed.get()), 1);
    RegionPtr all(vyk_region_new(), vyk_region_free);
    vyk_region_grow_colour(all.get(), 1, 1, rgb.get(), 256);
    EXPECT_EQ(vyk_region_size(all.get()), 8);
    RegionPtr near(vyk_region_new(), vyk_region_free);
    // With 31, (1, 0) differs by 30 and joins, but (2, 0) is 60 from the seed, though only 30 from
    // (1, 0), and stays out, so the difference is not measured only against the pixel stepped
    // from.
    vyk_region_grow_colour(near.get(), 0, 0, rgb.get(), 31);
    // Neighbours differ by 30 per channel along a row and by 120 down a column.
    EXPECT_EQ(vyk_region_size(near.get()), 2);
}

} // namespace

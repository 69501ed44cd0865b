#include "calibration/segmentation.h"

#include "libvyk/byte_matrix_filter.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"
#include "libvyk/mem.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using vyk_test::ImagePtr;
struct RegionsFree {
    void operator()(VykRegions* r) const { vyk_regions_free(r); }
};
using RegionsPtr = std::unique_ptr<VykRegions, RegionsFree>;
struct EdgesFree {
    void operator()(VykSegEdge* e) const { vyk_mem_free(e); }
};
using EdgesPtr = std::unique_ptr<VykSegEdge, EdgesFree>;
struct UniverseFree {
    void operator()(VykUniverse* u) const { vyk_universe_free(u); }
};
using UniversePtr = std::unique_ptr<VykUniverse, UniverseFree>;

ImagePtr gray(int w, int h, const std::vector<int>& values)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
    for (size_t i = 0; i < values.size(); ++i)
        image->pixels[i] = static_cast<uint8_t>(values[i]);
    return image;
}

std::vector<int> labels_of(const VykRegions* set)
{
    std::vector<int> out;
    for (int y = 0; y < set->labels->height; ++y)
        for (int x = 0; x < set->labels->width; ++x)
            out.push_back(set->labels->rows[y][x]);
    return out;
}

// Every label names the region holding that pixel, and the regions hold nothing else.
void expect_consistent(const VykRegions* set)
{
    const int n = vyk_ptrarray_count(set->regions);
    int total = 0;
    for (int r = 0; r < n; ++r)
        total += vyk_region_size(static_cast<VykRegion*>(vyk_ptrarray_get(set->regions, r)));
    EXPECT_EQ(total, set->labels->width * set->labels->height);
    for (int y = 0; y < set->labels->height; ++y)
        for (int x = 0; x < set->labels->width; ++x) {
            const int label = set->labels->rows[y][x];
            ASSERT_GE(label, 0);
            ASSERT_LT(label, n);
            EXPECT_TRUE(
                vyk_region_contains(static_cast<VykRegion*>(vyk_ptrarray_get(set->regions, label)), x, y));
        }
}

TEST(Segmentation, GraphHoldsEveryNeighbourPairOnce)
{
    const std::pair<int, int> sizes[] = { { 3, 2 }, { 1, 1 }, { 1, 5 }, { 6, 1 }, { 4, 4 }, { 7, 3 } };
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        std::vector<int> values(static_cast<size_t>(w * h));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int>((i * 37) % 251);
        ImagePtr image = gray(w, h, values);
        int count = -1;
        EdgesPtr edges(vyk_segment_build_graph(&count, image.get()));
        ASSERT_TRUE(edges);
        EXPECT_EQ(count, h * (4 * w - 3) - 3 * w + 2);
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < count; ++i) {
            const int a = edges.get()[i].a, b = a + edges.get()[i].offset;
            ASSERT_TRUE(a >= 0 && b < w * h);
            const int dx = b % w - a % w, dy = b / w - a / w;
            EXPECT_TRUE(std::abs(dx) <= 1 && dy >= 0 && dy <= 1 && (dx != 0 || dy != 0)) << a << "-" << b;
            EXPECT_TRUE(seen.insert({ std::min(a, b), std::max(a, b) }).second) << a << "-" << b;
            EXPECT_EQ(edges.get()[i].weight, std::abs(values[a] - values[b]));
        }
        // Every 8-neighbour pair: horizontal, vertical and both diagonals.
        const int pairs = (w - 1) * h + w * (h - 1) + 2 * (w - 1) * (h - 1);
        EXPECT_EQ(static_cast<int>(seen.size()), pairs);
    }
}

TEST(Segmentation, GraphOrderOfOneRow)
{
    ImagePtr image = gray(3, 2, { 0, 0, 0, 0, 0, 0 });
    int count = 0;
    EdgesPtr edges(vyk_segment_build_graph(&count, image.get()));
    ASSERT_EQ(count, 11);
    const std::pair<int, int> expected[] = { { 0, 1 }, { 0, 3 }, { 0, 4 }, { 1, 3 }, { 1, 2 }, { 1, 4 },
        { 1, 5 }, { 2, 4 }, { 2, 5 }, { 3, 4 }, { 4, 5 } };
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(std::make_pair(edges.get()[i].a, edges.get()[i].a + edges.get()[i].offset), expected[i])
            << i;
}

TEST(Segmentation, GraphRefusesWhatItCannotHold)
{
    int count = 7;
    ImagePtr wide(vyk_image_new(VYK_PIXEL_GRAY8, 32768, 1));
    std::fill(wide->pixels, wide->pixels + 32768, 0);
    EXPECT_EQ(vyk_segment_build_graph(&count, wide.get()), nullptr);
    EXPECT_EQ(count, 0);
    ImagePtr empty(vyk_image_new(VYK_PIXEL_GRAY8, 0, 4));
    EXPECT_EQ(vyk_segment_build_graph(&count, empty.get()), nullptr);
    ImagePtr colour(vyk_image_new(VYK_PIXEL_RGB24, 2, 2));
    EXPECT_EQ(vyk_segment_build_graph(&count, colour.get()), nullptr);
    EXPECT_EQ(vyk_segment_build_graph(&count, nullptr), nullptr);
    VykUniverse* forest = reinterpret_cast<VykUniverse*>(1);
    EXPECT_EQ(vyk_segment_image(wide.get(), 10.0f, &forest), -1);
    EXPECT_EQ(forest, nullptr);
    EXPECT_EQ(vyk_image_segment_graph(wide.get(), 10.0), nullptr);
    EXPECT_EQ(vyk_image_segment_graph(nullptr, 10.0), nullptr);
}

TEST(Segmentation, SortIsStableByWeight)
{
    std::vector<VykSegEdge> edges;
    const int weights[] = { 5, 0, 255, 5, 3, 0, 5, 255, 1 };
    for (int i = 0; i < 9; ++i)
        edges.push_back({ i, 1, static_cast<int16_t>(weights[i]) });
    vyk_segment_sort_edges(static_cast<int>(edges.size()), edges.data());
    const int order[] = { 1, 5, 8, 4, 0, 3, 6, 2, 7 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(edges[i].a, order[i]) << i;
}

TEST(Segmentation, UnionByRank)
{
    UniversePtr u(vyk_universe_new(5));
    ASSERT_TRUE(u);
    VykUniverse* e = u.get();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(e[i].parent == &e[i] && e[i].rank == 0 && e[i].size == 1 && e[i].threshold == 0.0f);
    // Equal ranks: the second goes under the first, whose rank rises.
    VykUniverse* r = vyk_universe_join(&e[0], &e[1]);
    EXPECT_EQ(r, &e[0]);
    EXPECT_EQ(e[0].rank, 1);
    // Lower rank first: it goes under the other.
    r = vyk_universe_join(&e[2], &e[0]);
    EXPECT_EQ(r, &e[0]);
    EXPECT_EQ(e[0].rank, 1);
    EXPECT_EQ(vyk_universe_size(&e[0]), 3);
    vyk_universe_join(&e[3], &e[4]);
    r = vyk_universe_join(vyk_universe_find_compress(&e[4]), vyk_universe_find_compress(&e[2]));
    EXPECT_EQ(r, &e[3]);
    EXPECT_EQ(vyk_universe_size(r), 5);
    EXPECT_EQ(e[1].parent, &e[0]); // not shortened yet
    vyk_universe_compress_all(5, e);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e[i].parent, &e[3]) << i;
    VykUniverse *ra = nullptr, *rb = nullptr;
    vyk_universe_find_pair(&e[1], &e[2], &ra, &rb);
    EXPECT_TRUE(ra == &e[3] && rb == &e[3]);
}

// Agreement with scikit-image's felzenszwalb on gray pictures (make_segmentation_fixtures.py).
TEST(Segmentation, MatchesReferenceOnGrayPictures)
{
    std::ifstream in(VYK_TEST_DATA "/segmentation.txt");
    ASSERT_TRUE(in.good());
    int cases = 0;
    in >> cases;
    ASSERT_GT(cases, 0);
    for (int c = 0; c < cases; ++c) {
        int w, h, segments;
        double k;
        in >> w >> h >> k >> segments;
        SCOPED_TRACE(testing::Message() << "case " << c << " " << w << "x" << h << " k " << k);
        std::vector<int> values(static_cast<size_t>(w * h)), expected(values.size());
        for (int& v : values)
            in >> v;
        for (int& v : expected)
            in >> v;
        ASSERT_TRUE(in.good());
        ImagePtr image = gray(w, h, values);
        RegionsPtr set(vyk_image_segment_graph(image.get(), k));
        ASSERT_TRUE(set);
        EXPECT_EQ(vyk_ptrarray_count(set->regions), segments);
        EXPECT_EQ(labels_of(set.get()), expected);
        expect_consistent(set.get());
        VykUniverse* forest = nullptr;
        EXPECT_EQ(vyk_segment_image(image.get(), static_cast<float>(k), &forest), segments);
        vyk_universe_free(forest);
    }
}

TEST(Segmentation, ThresholdGrowsWithK)
{
    // Two flat areas of ten pixels with a step of 100: k / 10 decides whether the step is crossed
    // (a weight equal to the threshold still merges).
    std::vector<int> values(20, 10);
    std::fill(values.begin() + 10, values.end(), 110);
    ImagePtr steps = gray(10, 2, values);
    ImagePtr flat = gray(6, 5, std::vector<int>(30, 77));
    struct Case {
        const VykImage* image;
        double k;
        int components;
    } const cases[] = { { steps.get(), 300.0, 2 }, { steps.get(), 999.0, 2 }, { steps.get(), 1000.0, 1 },
        { steps.get(), 2000.0, 1 }, { flat.get(), 0.001, 1 }, { flat.get(), 1e6, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k);
        RegionsPtr set(vyk_image_segment_graph(c.image, c.k));
        ASSERT_TRUE(set);
        EXPECT_EQ(vyk_ptrarray_count(set->regions), c.components);
        expect_consistent(set.get());
        if (c.components == 2) {
            EXPECT_EQ(set->labels->rows[0][9], 0);
            EXPECT_EQ(set->labels->rows[1][0], 1);
        }
    }
}

TEST(Segmentation, ChannelSegmentationsIntersect)
{
    // Red splits left from right, green top from bottom, blue is flat: four quadrants.
    ImagePtr image(vyk_image_new(VYK_PIXEL_RGB24, 8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = image->pixels + 3 * (y * 8 + x);
            p[0] = x < 4 ? 0 : 200;
            p[1] = y < 3 ? 0 : 200;
            p[2] = 50;
        }
    VykUniverse* forest = nullptr;
    EXPECT_EQ(vyk_segment_image(image.get(), 100.0f, &forest), 4);
    vyk_universe_free(forest);
    RegionsPtr set(vyk_image_segment_graph(image.get(), 100.0));
    ASSERT_TRUE(set);
    ASSERT_EQ(vyk_ptrarray_count(set->regions), 4);
    EXPECT_EQ(set->labels->rows[0][0], 0);
    EXPECT_EQ(set->labels->rows[0][7], 1);
    EXPECT_EQ(set->labels->rows[5][0], 2);
    EXPECT_EQ(set->labels->rows[5][7], 3);
    expect_consistent(set.get());
}

TEST(Segmentation, PreviewPaintsEverySegmentInOneColour)
{
    struct Case {
        int w, h, pw, ph;
    } const cases[] = { { 640, 480, 320, 240 }, { 100, 400, 80, 320 }, { 50, 50, 320, 320 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Left half dark, right half bright: two segments after the reduction.
        ImagePtr image(vyk_image_new(VYK_PIXEL_RGB24, c.w, c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                std::fill_n(
                    image->pixels + 3 * (static_cast<size_t>(y) * c.w + x), 3, x < c.w / 2 ? 20 : 230);
        ImagePtr preview(vyk_image_segment_preview(image.get()));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->width, c.pw);
        EXPECT_EQ(preview->height, c.ph);
        // The segments of the reduced, filtered picture, each painted in a colour of its own.
        ImagePtr reduced(vyk_image_resize(image.get(), c.pw, c.ph));
        ImagePtr filtered(vyk_image_median_filter(reduced.get()));
        RegionsPtr set(vyk_image_segment_graph(filtered.get(), 3500.0));
        ASSERT_TRUE(set);
        const int segments = vyk_ptrarray_count(set->regions);
        EXPECT_GE(segments, 2);
        std::map<int, uint32_t> colour_of;
        std::set<uint32_t> colours;
        for (int y = 0; y < c.ph; ++y)
            for (int x = 0; x < c.pw; ++x) {
                const uint8_t* p = preview->pixels + 3 * (static_cast<size_t>(y) * c.pw + x);
                const uint32_t colour = p[0] << 16 | p[1] << 8 | p[2];
                const auto [it, added] = colour_of.emplace(set->labels->rows[y][x], colour);
                ASSERT_EQ(it->second, colour) << x << "," << y;
                colours.insert(colour);
            }
        EXPECT_EQ(static_cast<int>(colours.size()), segments);
    }
    EXPECT_EQ(vyk_image_segment_preview(nullptr), nullptr);
}

} // namespace

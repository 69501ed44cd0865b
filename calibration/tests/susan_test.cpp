#include "calibration/susan.h"

#include "libvyk/math_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Picture {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
    VykByteMatrix m;

    Picture(int w, int h, uint8_t fill)
        : bytes(static_cast<size_t>(w) * h, fill)
        , rows(static_cast<size_t>(h))
        , m { w, h, nullptr }
    {
        for (int y = 0; y < h; ++y)
            rows[y] = bytes.data() + static_cast<size_t>(y) * w;
        m.rows = rows.data();
    }
    uint8_t& at(int x, int y) { return rows[y][x]; }
};

using ArrayPtr = std::unique_ptr<VykArray, decltype(&vyk_array_free)>;

TEST(Susan, BrightnessTable)
{
    uint8_t table[513];
    vyk_susan_lut(6, table, 20);
    EXPECT_EQ(table[256], 100);
    EXPECT_EQ(table[256 + 20], 36);
    EXPECT_EQ(table[256 - 20], 36);
    EXPECT_EQ(table[256 + 40], 0);
    vyk_susan_lut(2, table, 20);
    EXPECT_EQ(table[256 + 20], 36);
    EXPECT_EQ(table[256 + 40], 1); // exp(-4)
}

TEST(Susan, UniformAndTinyPicturesGiveNothing)
{
    Picture flat(20, 20, 90);
    EXPECT_EQ(vyk_susan_corners(&flat.m, 20), nullptr);
    ArrayPtr edges(vyk_susan_edges(&flat.m, 20), vyk_array_free);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->count, 0);
    Picture tiny(8, 30, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 4; x < 8; ++x)
            tiny.at(x, y) = 200;
    ArrayPtr none(vyk_susan_edges(&tiny.m, 20), vyk_array_free);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(vyk_susan_corners(&tiny.m, 20), nullptr);
}

TEST(Susan, StepEdgeIsFoundAlongItsColumn)
{
    Picture p(24, 20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 12; x < 24; ++x)
            p.at(x, y) = 200;
    const std::vector<uint8_t> before = p.bytes;
    ArrayPtr edges(vyk_susan_edges(&p.m, 20), vyk_array_free);
    EXPECT_EQ(p.bytes, before);
    ASSERT_GT(edges->count, 0);
    for (int i = 0; i < edges->count; ++i) {
        const VykVec2* e = static_cast<const VykVec2*>(vyk_array_at(edges.get(), i));
        EXPECT_EQ(e->x, 12); // ties on the darker side go to the brighter one
        EXPECT_GE(e->y, 4);
        EXPECT_LE(e->y, 15);
        if (i > 0) { // raster order
            const VykVec2* prev = static_cast<const VykVec2*>(vyk_array_at(edges.get(), i - 1));
            EXPECT_TRUE(prev->y < e->y || (prev->y == e->y && prev->x < e->x));
        }
    }
    // One edge pixel on every row the edge test visits (4 to 15).
    EXPECT_EQ(edges->count, 12);
    EXPECT_EQ(vyk_susan_corners(&p.m, 20), nullptr);
}

TEST(Susan, SquareCornersAreFound)
{
    Picture p(40, 40, 30);
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 28; ++x)
            p.at(x, y) = 220;
    ArrayPtr corners(vyk_susan_corners(&p.m, 20), vyk_array_free);
    ASSERT_NE(corners, nullptr);
    const int expected[4][2] = { { 12, 12 }, { 27, 12 }, { 12, 27 }, { 27, 27 } };
    for (const auto& c : expected) {
        bool found = false;
        for (int i = 0; i < corners->count; ++i) {
            const VykVec2* q = static_cast<const VykVec2*>(vyk_array_at(corners.get(), i));
            found |= std::abs(q->x - c[0]) <= 2 && std::abs(q->y - c[1]) <= 2;
        }
        EXPECT_TRUE(found) << c[0] << "," << c[1];
    }
    EXPECT_LE(corners->count, 8);
}

TEST(Susan, RawCornerListStopsAtItsLimit)
{
    Picture p(60, 60, 30);
    for (int k = 0; k < 4; ++k)
        for (int y = 10; y < 20; ++y)
            for (int x = 8 + 12 * k; x < 14 + 12 * k; ++x)
                p.at(x, y) = 220;
    uint8_t table[513];
    vyk_susan_lut(6, table, 20);
    std::vector<int> response(p.bytes.size());
    VykSusanCorner list[3];
    const int n = vyk_susan_corners_raw(60, p.bytes.data(), response.data(), table, 1850, 3, list, 60);
    EXPECT_EQ(n, 3);
    for (const VykSusanCorner& c : list) {
        EXPECT_EQ(c.info, 0);
        EXPECT_EQ(c.brightness, p.at(c.x, c.y));
    }
}

} // namespace

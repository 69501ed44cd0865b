#include "libvyk/flood_fill.h"

#include "libvyk/image.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using vyk_test::ImagePtr;

// Gray image from rows of '#' (inside) and '.' (outside); marking writes 2.
ImagePtr picture(const std::vector<std::string>& rows)
{
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    ImagePtr img(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->pixels[y * w + x] = rows[y][x] == '#' ? 1 : 0;
    return img;
}

struct Calls {
    int tests = 0, sets = 0;
};

int test_one(void* pixel, int, int, void* user)
{
    ++static_cast<Calls*>(user)->tests;
    return *static_cast<uint8_t*>(pixel) == 1;
}

void set_two(void* pixel, int, int, void* user)
{
    ++static_cast<Calls*>(user)->sets;
    *static_cast<uint8_t*>(pixel) = 2;
}

// The plain 4-connected breadth-first fill the scan-line fill must agree with.
std::vector<uint8_t> reference_fill(const VykImage* img, int sx, int sy)
{
    std::vector<uint8_t> p(img->pixels, img->pixels + img->width * img->height);
    const int w = img->width, h = img->height;
    if (p[sy * w + sx] != 1)
        return p;
    std::queue<std::pair<int, int>> q;
    q.push({ sx, sy });
    p[sy * w + sx] = 2;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        const int n[4][2] = { { x + 1, y }, { x - 1, y }, { x, y + 1 }, { x, y - 1 } };
        for (const auto& c : n)
            if (c[0] >= 0 && c[1] >= 0 && c[0] < w && c[1] < h && p[c[1] * w + c[0]] == 1) {
                p[c[1] * w + c[0]] = 2;
                q.push({ c[0], c[1] });
            }
    }
    return p;
}

TEST(FloodFill, AgreesWithBreadthFirstFillOnRandomPictures)
{
    std::mt19937 rng(8);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 30);
        const double density = 0.45 + 0.1 * (round % 4);
        ImagePtr img(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
        for (int i = 0; i < w * h; ++i)
            img->pixels[i] = std::uniform_real_distribution<double>(0, 1)(rng) < density;
        const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
        const std::vector<uint8_t> expected = reference_fill(img.get(), sx, sy);
        Calls calls;
        const int n = vyk_image_flood_fill(img.get(), sx, sy, test_one, set_two, &calls);
        ASSERT_EQ(std::vector<uint8_t>(img->pixels, img->pixels + w * h), expected) << "round " << round;
        int marked = 0;
        for (uint8_t v : expected)
            marked += v == 2;
        EXPECT_EQ(n, marked);
        EXPECT_EQ(calls.sets, marked);
        EXPECT_LE(calls.tests, 8 * w * h + 8);
    }
}

TEST(FloodFill, HorseshoeIsReachedThroughTheBottom)
{
    ImagePtr img = picture({
        "#...#",
        "#...#",
        "#...#",
        "#####",
    });
    Calls calls;
    EXPECT_EQ(vyk_image_flood_fill(img.get(), 4, 0, test_one, set_two, &calls), 11);
    EXPECT_EQ(img->pixels[0], 2);
}

TEST(FloodFill, SeedRulesAndDiagonals)
{
    ImagePtr img = picture({
        "#.",
        ".#",
    });
    Calls calls;
    EXPECT_EQ(vyk_image_flood_fill(img.get(), 0, 0, test_one, set_two, &calls), 1);
    EXPECT_EQ(img->pixels[3], 1); // touches only at a corner
    calls = Calls();
    EXPECT_EQ(vyk_image_flood_fill(img.get(), 1, 0, test_one, set_two, &calls), 0);
    EXPECT_EQ(calls.tests, 1);
    EXPECT_EQ(calls.sets, 0);
    for (const auto& [x, y] : { std::pair { -1, 0 }, { 0, -1 }, { 2, 0 }, { 0, 2 } })
        EXPECT_EQ(vyk_image_flood_fill(img.get(), x, y, test_one, set_two, &calls), 0);
    EXPECT_EQ(calls.tests, 1);

    ImagePtr full = picture({ "#####", "#####", "#####", "#####", "#####" });
    EXPECT_EQ(vyk_image_flood_fill(full.get(), 2, 2, test_one, set_two, &calls), 25);
    ImagePtr one = picture({ "#" });
    EXPECT_EQ(vyk_image_flood_fill(one.get(), 0, 0, test_one, set_two, &calls), 1);
}

TEST(FloodFill, DeepSpiralNeedsNoRecursion)
{
    // A one-pixel-wide serpentine over a large picture: many spans on the stack at once.
    const int w = 601, h = 601;
    ImagePtr img(vyk_image_new(VYK_PIXEL_GRAY8, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->pixels[y * w + x] = (y % 2 == 0) || (y % 4 == 1 ? x == w - 1 : x == 0);
    const std::vector<uint8_t> expected = reference_fill(img.get(), 0, 0);
    Calls calls;
    vyk_image_flood_fill(img.get(), 0, 0, test_one, set_two, &calls);
    EXPECT_EQ(std::vector<uint8_t>(img->pixels, img->pixels + w * h), expected);
}

} // namespace

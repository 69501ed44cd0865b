// The 3-D scene's arithmetic: power-of-two texture sides, the driver's size search, the planes
// from a box, and clipping texture-coordinate edges to a picture.
#include "apps/vyk3d/vyk3d/3dwgt/scene_math.h"

#include "libvyk/mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SceneMath, TextureSides)
{
    struct Case {
        int size, limit, side;
    } cases[] = { { -5, 0, 1 }, { 0, 0, 1 }, { 1, 0, 1 }, { 2, 0, 2 }, { 3, 0, 4 }, { 600, 0, 1024 },
        { 1000, 0, 1024 }, { 1024, 0, 1024 }, { 1025, 0, 2048 }, { 1000, 512, 512 }, { 100, 512, 128 } };
    for (const Case& c : cases)
        EXPECT_EQ(v3d_texture_side(c.size, c.limit), c.side) << c.size << " " << c.limit;
}

TEST(SceneMath, TextureFitCopiesOrScales)
{
    const auto any = [](int, int) { return true; };
    V3dTextureFit fit;
    ASSERT_TRUE(v3d_texture_fit(1000, 600, 16384, any, &fit));
    EXPECT_EQ(fit.width, 1024);
    EXPECT_EQ(fit.height, 1024);
    EXPECT_FALSE(fit.scaled);
    EXPECT_EQ(fit.sx, 0.9765625);
    EXPECT_EQ(fit.sy, 0.5859375);

    ASSERT_TRUE(v3d_texture_fit(1000, 600, 512, any, &fit));
    EXPECT_EQ(fit.width, 512);
    EXPECT_EQ(fit.height, 512);
    EXPECT_TRUE(fit.scaled);
    EXPECT_EQ(fit.sx, 1.0);
    EXPECT_EQ(fit.sy, 1.0);

    // A driver that takes nothing above 256 x 128: the wider side is halved first.
    std::vector<std::pair<int, int>> asked;
    const auto small = [&](int w, int h) {
        asked.emplace_back(w, h);
        return w <= 256 && h <= 128;
    };
    ASSERT_TRUE(v3d_texture_fit(1000, 600, 1024, small, &fit));
    EXPECT_EQ(fit.width, 256);
    EXPECT_EQ(fit.height, 128);
    EXPECT_TRUE(fit.scaled);
    const std::vector<std::pair<int, int>> expected
        = { { 1024, 1024 }, { 1024, 512 }, { 512, 512 }, { 512, 256 }, { 256, 256 }, { 256, 128 } };
    EXPECT_EQ(asked, expected);
}

TEST(SceneMath, TextureFitStopsAtOneByOneWhenNothingIsAccepted)
{
    int questions = 0;
    V3dTextureFit fit;
    EXPECT_FALSE(v3d_texture_fit(1000, 600, 1 << 30, [&](int, int) { return ++questions > 1000; }, &fit));
    EXPECT_LE(questions, 64);
    EXPECT_EQ(fit.width, 1);
    EXPECT_EQ(fit.height, 1);
    EXPECT_FALSE(v3d_texture_fit(0, 600, 1024, [](int, int) { return true; }, &fit));
}

TEST(SceneMath, PlanesFromTheBoxSeenByTheCamera)
{
    VykMat4 mv;
    vyk_mat4_identity(&mv);
    mv.m[14] = -400.0; // the camera 400 in front of the origin
    struct Case {
        VykVec3 min, max;
        double znear, zfar;
    } cases[] = {
        { { -100, -100, -100 }, { 100, 100, 100 }, 300.0, 500.0 },
        { { -100, -100, -100 }, { 100, 100, 395 }, 10.0, 500.0 }, // reaches nearer than 10
        { { -100, -100, 500 }, { 100, 100, 700 }, 10.0, 10.0 }, // wholly behind the camera
        { { 0, 0, 0 }, { 0, 0, std::numeric_limits<double>::quiet_NaN() }, 10.0, 10.0 },
    };
    for (const Case& c : cases) {
        double znear = 0.0, zfar = 0.0;
        v3d_near_far(mv, c.min, c.max, &znear, &zfar);
        EXPECT_DOUBLE_EQ(znear, c.znear);
        EXPECT_DOUBLE_EQ(zfar, c.zfar);
    }
}

TEST(SceneMath, SegmentsAreClippedToThePicture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x0, y0, x1, y1;
        bool inside;
        double cx0, cy0, cx1, cy1;
    } cases[] = {
        { 10, 20, 30, 40, true, 10, 20, 30, 40 }, // inside: unchanged
        { -100, 50, 200, 50, true, 0, 50, 99, 50 }, // across
        { 50, -1e12, 50, 1e12, true, 50, 0, 50, 99 }, // far ends
        { -10, -10, -1, 500, false, 0, 0, 0, 0 }, // left of the picture
        { 0, 0, 200, 300, true, 0, 0, 66, 99 }, // leaves at the bottom
        { nan, 0, 10, 10, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(v3d_clip_segment(&x0, &y0, &x1, &y1, 100, 100), c.inside) << c.x0 << " " << c.y0;
        if (!c.inside)
            continue;
        // Ends far out lose some precision on the way in; a hundredth of a pixel is plenty.
        EXPECT_NEAR(x0, c.cx0, 0.01);
        EXPECT_NEAR(y0, c.cy0, 0.01);
        EXPECT_NEAR(x1, c.cx1, 0.01);
        EXPECT_NEAR(y1, c.cy1, 0.01);
    }
}

} // namespace

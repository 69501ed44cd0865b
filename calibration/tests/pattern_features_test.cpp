#include "calibration/pattern_features.h"

#include "calibration/region.h"

#include "libvyk/array.h"
#include "libvyk/image.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"
#include "libvyk/rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A grey picture of size w x h, light (220) with dark (30) discs (centre x, centre y, radius).
VykImage* disc_picture(int w, int h, const std::vector<VykVec3>& discs)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_GRAY8, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = 220;
            for (const VykVec3& d : discs)
                if (std::hypot(x + 0.5 - d.x, y + 0.5 - d.y) <= d.z)
                    v = 30;
            image->pixels[y * w + x] = v;
        }
    return image;
}

VykRegion* region_where(int w, int h, bool (*inside)(double x, double y))
{
    VykRegion* region = vyk_region_new();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y))
                vyk_region_add_pixel(region, x, y);
    return region;
}

TEST(EllipseFromRegion, FitsDiscsAndRejectsRingsAndSpecks)
{
    VykEllipse e;
    VykRegion* disc
        = region_where(80, 80, [](double x, double y) { return std::hypot(x - 40, y - 35) <= 20.0; });
    ASSERT_EQ(vyk_calib_ellipse_from_region(&e, disc, 1.0), 1);
    EXPECT_NEAR(e.centre.x, 40.5, 0.3);
    EXPECT_NEAR(e.centre.y, 35.5, 0.3);
    EXPECT_NEAR(e.axes.x, 20.0, 0.6); // through the boundary pixels' centres
    vyk_region_free(disc);

    // A ring's centroid is not one of its pixels.
    VykRegion* ring = region_where(80, 80, [](double x, double y) {
        const double r = std::hypot(x - 40, y - 40);
        return r >= 15.0 && r <= 20.0;
    });
    EXPECT_EQ(vyk_calib_ellipse_from_region(&e, ring, 0.5), 0);
    vyk_region_free(ring);

    // A 2 x 2 speck has a boundary of four points: too few to fit.
    VykRegion* speck
        = region_where(10, 10, [](double x, double y) { return x >= 4 && x < 6 && y >= 4 && y < 6; });
    EXPECT_EQ(vyk_calib_ellipse_from_region(&e, speck, 0.5), 0);
    vyk_region_free(speck);
}

TEST(RobustEllipseFit, IgnoresOutliers)
{
    vyk_srand(3);
    const VykEllipse truth { { 40, 25 }, { 100, 80 }, 0.6 };
    std::vector<VykVec2> points(120);
    vyk_ellipse_sample(84, points.data(), &truth, 0.2);
    for (int i = 84; i < 120; ++i)
        points[i] = { 60.0 + (vyk_rand() % 80), 50.0 + (vyk_rand() % 60) };
    for (double tol : { 1.0, 0.0 }) {
        VykEllipse e;
        ASSERT_EQ(vyk_ellipse_fit_robust(&e, 120, points.data(), tol), 1) << tol;
        EXPECT_NEAR(e.centre.x, 100.0, 0.5) << tol;
        EXPECT_NEAR(e.centre.y, 80.0, 0.5) << tol;
        EXPECT_NEAR(e.axes.x, 40.0, 0.5) << tol;
        EXPECT_NEAR(e.axes.y, 25.0, 0.5) << tol;
        EXPECT_NEAR(e.angle, 0.6, 0.02) << tol;
    }
}

TEST(FindEllipse, TakesTheDiscUnderThePointWithoutTouchingThePicture)
{
    VykImage* image = disc_picture(200, 160, { { 60, 60, 18 }, { 140, 90, 25 } });
    const std::vector<uint8_t> before(image->pixels, image->pixels + 200 * 160);
    const VykRect rect { 90, 40, 200, 150 };
    const VykVec2 point { 150, 95 };
    VykEllipse e;
    ASSERT_EQ(vyk_calib_find_ellipse(&e, image, &point, &rect), 1);
    EXPECT_NEAR(e.centre.x, 140.0, 0.5);
    EXPECT_NEAR(e.centre.y, 90.0, 0.5);
    EXPECT_NEAR(e.axes.x, 25.0, 1.0);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 200 * 160), before);

    // Nothing under the point: the 64 x 64 crop is halved once (32 x 32 is not halved again).
    const VykRect empty { 0, 100, 64, 164 };
    const VykVec2 nowhere { 30, 130 };
    EXPECT_EQ(vyk_calib_find_ellipse(&e, image, &nowhere, &empty), 0);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 200 * 160), before);
    vyk_image_free(image);
}

TEST(DetectFeatures, FindsTheDiscsAndHonoursCancellation)
{
    std::vector<VykVec3> discs;
    for (int i = 0; i < 5; ++i)
        discs.push_back({ 40.0 + 60.0 * i, 50.0, 12.0 });
    VykImage* image = disc_picture(320, 240, discs);
    VykArray* found = vyk_calib_ellipses_at(image, 1.0 / 3.0, 320 / 256.0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(vyk_array_count(found), 5);
    vyk_array_free(found);

    // No pattern among five discs: all twelve passes run.
    static int updates;
    updates = 0;
    VykProgress* counting = vyk_progress_new(
        nullptr, 0.0, nullptr, nullptr, nullptr, [](void*, double) { ++updates; }, nullptr, nullptr, 0);
    found = vyk_calib_detect_features(image, counting);
    ASSERT_NE(found, nullptr);
    EXPECT_GE(updates, 12);
    vyk_array_free(found);
    vyk_progress_free(counting);

    VykProgress* cancelled = vyk_progress_new(
        nullptr, 0.0, nullptr, [](void*) { return 1; }, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(vyk_calib_detect_features(image, cancelled), nullptr);
    vyk_progress_free(cancelled);
    vyk_image_free(image);
}

} // namespace

#include "calibration/pattern_features.h"

#include "calibration/pattern_model.h"
#include "calibration/region.h"
#include "calibration/tests/pattern_photo.h"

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

// A grey picture of size w x h with anti-aliased dark (30) discs on light (220) paper: each pixel
// takes the covered share of 8 x 8 samples. Pixel (x, y) covers [x, x + 1) x [y, y + 1).
VykImage* smooth_disc_picture(int w, int h, const std::vector<VykVec3>& discs)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_GRAY8, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ink = 0;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const double sx = x + (i + 0.5) / 8, sy = y + (j + 0.5) / 8;
                    for (const VykVec3& d : discs)
                        if (std::hypot(sx - d.x, sy - d.y) <= d.z) {
                            ++ink;
                            break;
                        }
                }
            image->pixels[y * w + x] = static_cast<uint8_t>(std::lround(220.0 - 190.0 * ink / 64.0));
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

    // Bare paper filling a window of 32 x 30: more than half its border lies on two long straight
    // sides, along which the fit finds a flat "ellipse" of enormous semi-axis; no disc.
    VykRegion* paper = region_where(32, 30, [](double, double) { return true; });
    EXPECT_EQ(vyk_calib_ellipse_from_region(&e, paper, 0.5), 0);
    vyk_region_free(paper);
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

// A click finds the same ellipse of its disc whatever drew from the thread's random sequence before
// it, and a click on bare paper finds none; either way the sequence is left where it was for
// whoever draws next. The window is the one a point placed by hand searches: an eighth of the
// picture around the click.
TEST(FindEllipse, SameResultWhateverDrewBefore)
{
    // Clear discs centred on a pixel centre and on a pixel corner, and the marks of a photographed
    // pattern.
    VykImagePtr clear(disc_picture(640, 480, { { 120.5, 100.5, 14 }, { 300, 220, 14 } }));
    pattern_photo::Truth truth;
    VykImagePtr photo(pattern_photo::render(pattern_photo::Camera {}, pattern_photo::Options {}, &truth));
    struct Click {
        const VykImage* image;
        VykVec2 point;
        bool disc;
        VykVec2 centre;
    };
    std::vector<Click> clicks = {
        { clear.get(), { 120, 100 }, true, { 120.5, 100.5 } }, // half a pixel off the centre
        { clear.get(), { 127, 93 }, true, { 120.5, 100.5 } }, // halfway to the edge
        { clear.get(), { 300, 220 }, true, { 300, 220 } }, // on the centre
        { clear.get(), { 200, 320 }, false, {} }, // bare paper
        { clear.get(), { 560, 60 }, false, {} }, // bare paper
    };
    for (int i = 0; i < 16; ++i) {
        const VykVec2 mark = pattern_photo::project(truth, vyk_pattern_init_marks()[i]);
        clicks.push_back({ photo.get(), mark, true, mark });
    }
    for (const Click& click : clicks) {
        const int w = click.image->width, h = click.image->height;
        const int x0 = static_cast<int>(click.point.x - w / 16.0),
                  y0 = static_cast<int>(click.point.y - h / 16.0);
        const VykRect window { x0, y0, x0 + w / 8, y0 + h / 8 };
        VykEllipse first {};
        for (unsigned k = 0; k < 40; ++k) {
            SCOPED_TRACE(testing::Message() << "click " << click.point.x << ", " << click.point.y << " after "
                                            << k << " draws from seed " << k);
            vyk_srand(k);
            for (unsigned j = 0; j < k; ++j)
                vyk_rand();
            const unsigned before = vyk_rand_state();
            VykEllipse e {};
            ASSERT_EQ(vyk_calib_find_ellipse(&e, click.image, &click.point, &window), click.disc ? 1 : 0);
            EXPECT_EQ(vyk_rand_state(), before);
            if (!click.disc)
                continue;
            if (k == 0) {
                first = e;
                EXPECT_LT(std::hypot(e.centre.x - click.centre.x, e.centre.y - click.centre.y), 1.0);
                continue;
            }
            EXPECT_EQ(e.centre.x, first.centre.x);
            EXPECT_EQ(e.centre.y, first.centre.y);
            EXPECT_EQ(e.axes.x, first.axes.x);
            EXPECT_EQ(e.axes.y, first.axes.y);
            EXPECT_EQ(e.angle, first.angle);
        }
    }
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

namespace {

// The smoothing before the threshold averages pixels x..x + 1, y..y + 1 into (x, y); the centres
// found must still be those of the photograph, to a twentieth of a pixel.
TEST(DetectFeatures, CentresCarryNoHalfPixelShift)
{
    const VykVec3 discs[] = { { 60.3, 50.7, 15.0 }, { 140.5, 50.5, 11.0 }, { 60.05, 120.95, 20.0 },
        { 140.77, 121.18, 13.5 } };
    VykImage* image = smooth_disc_picture(200, 170, std::vector<VykVec3>(std::begin(discs), std::end(discs)));
    VykArray* found = vyk_calib_ellipses_at(image, 1.0 / 3.0, 170 / 256.0);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(vyk_array_count(found), 4);
    const auto* e = static_cast<const VykEllipse*>(found->data);
    for (const VykVec3& d : discs) {
        int nearest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::hypot(e[i].centre.x - d.x, e[i].centre.y - d.y)
                < std::hypot(e[nearest].centre.x - d.x, e[nearest].centre.y - d.y))
                nearest = i;
        EXPECT_NEAR(e[nearest].centre.x, d.x, 0.05) << d.x << ", " << d.y;
        EXPECT_NEAR(e[nearest].centre.y, d.y, 0.05) << d.x << ", " << d.y;
        // The thresholded region is smaller than the disc; the ellipse has the disc's area.
        EXPECT_NEAR(std::sqrt(e[nearest].axes.x * e[nearest].axes.y), d.z, 0.05) << d.x << ", " << d.y;
    }
    vyk_array_free(found);
    vyk_image_free(image);
}

} // namespace

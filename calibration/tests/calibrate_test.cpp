#include "calibration/calibrate.h"

#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"
#include "calibration/pattern_model.h"
#include "calibration/tests/pattern_photo.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"

#include "calibration/tests/calib_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using vyk_test::CalibPtr;
using vyk_test::ImagePtr;

VykVec3 camera_centre(const VykCalib* calib)
{
    VykMat3 A, R;
    VykVec3 t;
    vyk_calib_get_camera(calib, &A, &R, &t);
    // -R^T t
    return { -(R.m[0] * t.x + R.m[1] * t.y + R.m[2] * t.z), -(R.m[3] * t.x + R.m[4] * t.y + R.m[5] * t.z),
        -(R.m[6] * t.x + R.m[7] * t.y + R.m[8] * t.z) };
}

struct PhotoCase {
    const char* name;
    pattern_photo::Camera camera;
};

// Poses, distances and sizes: straight-on and grazing views, all four sides nearest to the camera,
// rolled cameras, long and short lenses.
const PhotoCase kPhotos[] = {
    { "front_1024", { 1024, 768, 1000.0, 650.0, 0.0, 55.0, 0.0, { 0, 0 } } },
    { "oblique_right_1024", { 1024, 768, 850.0, 780.0, 40.0, 42.0, 8.0, { 10, -5 } } },
    { "from_top_1600", { 1600, 1200, 1700.0, 900.0, 185.0, 62.0, -5.0, { 0, 0 } } },
    { "from_left_640", { 640, 480, 560.0, 720.0, -110.0, 48.0, 0.0, { -5, 5 } } },
    { "steep_2048", { 2048, 1536, 2600.0, 1000.0, 120.0, 75.0, 20.0, { 0, 0 } } },
    { "portrait_768", { 768, 1024, 1100.0, 600.0, 260.0, 50.0, 90.0, { 0, 0 } } },
    { "close_1024", { 1024, 768, 900.0, 430.0, 330.0, 58.0, -12.0, { 0, 0 } } },
};

class CalibrateImage : public ::testing::TestWithParam<PhotoCase>
{
};

TEST_P(CalibrateImage, RecoversFocalAndCameraCentre)
{
    const PhotoCase& photo = GetParam();
    pattern_photo::Truth truth;
    ImagePtr image(pattern_photo::render(photo.camera, pattern_photo::Options {}, &truth));
    ASSERT_TRUE(image);
    CalibPtr calib(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    // The ellipse fits draw from the thread's random sequence: start it alike whatever ran before.
    vyk_srand(1);
    ASSERT_EQ(vyk_calib_calibrate_image(calib.get(), image.get(), &intrinsics, nullptr, 0,
                  vyk_calib_tolerance_from_sensitivity(50), nullptr),
        1);
    EXPECT_EQ(calib->calibrated, 1);
    EXPECT_EQ(intrinsics.centre_x, photo.camera.width / 2);
    EXPECT_EQ(intrinsics.centre_y, photo.camera.height / 2);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&intrinsics), photo.camera.focal, 0.01 * photo.camera.focal);

    const VykVec3 C = camera_centre(calib.get());
    const double distance = std::sqrt(
        truth.centre.x * truth.centre.x + truth.centre.y * truth.centre.y + truth.centre.z * truth.centre.z);
    const double error = std::sqrt((C.x - truth.centre.x) * (C.x - truth.centre.x)
        + (C.y - truth.centre.y) * (C.y - truth.centre.y) + (C.z - truth.centre.z) * (C.z - truth.centre.z));
    EXPECT_LT(error, 0.01 * distance) << "estimated (" << C.x << ", " << C.y << ", " << C.z << ")";
    EXPECT_TRUE(std::isfinite(calib->mean_error));
    EXPECT_LT(calib->mean_error, 1.0);

    // The finder named the right corner: every stored corner mark and every pair lies where the
    // true camera projects its model point.
    int present = 0;
    for (int k = 0; k < 4; ++k) {
        if (!calib->mark_present[k])
            continue;
        ++present;
        VykVec2 corner;
        vyk_pattern_corner_point(&corner, k);
        EXPECT_EQ(calib->mark_model[k].x, corner.x);
        EXPECT_EQ(calib->mark_model[k].y, corner.y);
        const VykVec2 p = pattern_photo::project(truth, calib->mark_model[k]);
        EXPECT_NEAR(calib->mark_image[k].x, p.x, 2.0) << "corner " << k;
        EXPECT_NEAR(calib->mark_image[k].y, p.y, 2.0) << "corner " << k;
    }
    EXPECT_EQ(present, 3);
    EXPECT_GE(calib->pair_count, 9);
    for (int i = 0; i < calib->pair_count; ++i) {
        const VykVec2 p = pattern_photo::project(truth, calib->pair_model[i]);
        EXPECT_NEAR(calib->pair_image[i].x, p.x, 2.0) << "pair " << i;
        EXPECT_NEAR(calib->pair_image[i].y, p.y, 2.0) << "pair " << i;
    }
    EXPECT_EQ(calib->ellipse_count, calib->pair_count);
}

INSTANTIATE_TEST_SUITE_P(Photos, CalibrateImage, ::testing::ValuesIn(kPhotos),
    [](const ::testing::TestParamInfo<PhotoCase>& info) { return std::string(info.param.name); });

// Paper laid over a side of one disc (here a corner mark, every time): its thresholded region is
// no whole disc, and its ellipse centre lies off the mark. The finder still needs the mark to see
// its rows and names the corner, but the camera is measured without it.
TEST(CalibrateImage, CutDiscIsNoPair)
{
    const pattern_photo::Camera cam = kPhotos[0].camera;
    pattern_photo::Options options;
    options.object = false;
    pattern_photo::Truth truth;
    ImagePtr image(pattern_photo::render(cam, options, &truth));
    ASSERT_TRUE(image);
    for (int corner = 0; corner < 4; ++corner) {
        VykVec2 mark;
        vyk_pattern_corner_point(&mark, corner);
        const VykVec3 X { mark.x, mark.y, 0.0 };
        // The disc's right edge in the image and its extent there.
        const VykVec2 centre = pattern_photo::project(truth, X);
        const VykVec2 right = pattern_photo::project(truth, { X.x + 10, X.y, 0.0 });
        const double radius = std::hypot(right.x - centre.x, right.y - centre.y);
        ImagePtr cut(vyk_image_clone(image.get()));
        ASSERT_TRUE(cut);
        // Everything right of a line a quarter of the radius inside the disc's right edge.
        const int x0 = static_cast<int>(centre.x + 0.75 * radius);
        for (int y = static_cast<int>(centre.y - radius - 3); y <= static_cast<int>(centre.y + radius + 3); ++y)
            for (int x = x0; x <= static_cast<int>(centre.x + radius + 3); ++x) {
                uint8_t* px = cut->pixels + 3 * (static_cast<size_t>(y) * cut->width + x);
                px[0] = 225;
                px[1] = 220;
                px[2] = 209;
            }
        CalibPtr calib(vyk_calib_new());
        VykIntrinsics intrinsics;
        vyk_intrinsics_init(&intrinsics);
        ASSERT_EQ(vyk_calib_calibrate_image(calib.get(), cut.get(), &intrinsics, nullptr, 0,
                      vyk_calib_tolerance_from_sensitivity(50), nullptr),
            1)
            << "corner " << corner;
        EXPECT_NEAR(vyk_intrinsics_focal_pixels(&intrinsics), cam.focal, 0.01 * cam.focal) << "corner " << corner;
        int present = 0;
        for (int k = 0; k < 4; ++k)
            present += calib->mark_present[k];
        EXPECT_EQ(present, 3) << "corner " << corner;
        EXPECT_EQ(calib->ellipse_count, calib->pair_count);
        for (int i = 0; i < calib->pair_count; ++i) {
            EXPECT_FALSE(calib->pair_model[i].x == X.x && calib->pair_model[i].y == X.y) << "corner " << corner;
            const VykVec2 p = pattern_photo::project(truth, calib->pair_model[i]);
            EXPECT_NEAR(calib->pair_image[i].x, p.x, 1.0) << "corner " << corner << ", pair " << i;
            EXPECT_NEAR(calib->pair_image[i].y, p.y, 1.0) << "corner " << corner << ", pair " << i;
        }
    }
}

TEST(CalibrateImage, PhotographWithoutPatternFailsCleanly)
{
    pattern_photo::Options options;
    options.pattern = false;
    ImagePtr image(pattern_photo::render(kPhotos[0].camera, options, nullptr));
    ASSERT_TRUE(image);
    const std::vector<uint8_t> before(image->pixels, image->pixels + 3 * image->width * image->height);
    CalibPtr calib(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    EXPECT_EQ(vyk_calib_calibrate_image(calib.get(), image.get(), &intrinsics, nullptr, 0, 0.05, nullptr), 0);
    EXPECT_EQ(calib->calibrated, 0);
    EXPECT_EQ(calib->pair_count, 0);
    EXPECT_EQ(calib->pair_image, nullptr);
    EXPECT_EQ(calib->ellipse_count, 0);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + before.size()), before);
}

// The sixteen marks exactly where the camera sees them, in the front view's order.
std::vector<VykVec2> projected_marks(const pattern_photo::Truth& truth)
{
    std::vector<VykVec2> points;
    for (int i = 0; i < 16; ++i)
        points.push_back(pattern_photo::project(truth, vyk_pattern_init_marks()[i]));
    return points;
}

TEST(CalibratePoints, GivenMarksGiveTheCamera)
{
    const pattern_photo::Camera cam = kPhotos[1].camera;
    pattern_photo::Truth truth = pattern_photo::make_truth(cam);
    const std::vector<VykVec2> points = projected_marks(truth);
    CalibPtr calib(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    EXPECT_EQ(vyk_calib_calibrate_points(calib.get(), 16, points.data(), cam.width, cam.height, &intrinsics,
                  nullptr, 0, 0.01, nullptr),
        1);
    ASSERT_EQ(calib->calibrated, 1);
    EXPECT_EQ(calib->pair_count, 16);
    EXPECT_NEAR(vyk_intrinsics_focal_pixels(&intrinsics), cam.focal, 0.01 * cam.focal);
    const VykVec3 C = camera_centre(calib.get());
    EXPECT_NEAR(C.x, truth.centre.x, 0.01 * cam.distance);
    EXPECT_NEAR(C.y, truth.centre.y, 0.01 * cam.distance);
    EXPECT_NEAR(C.z, truth.centre.z, 0.01 * cam.distance);

    // Points that hold no pattern: 1 all the same, but not calibrated.
    std::vector<VykVec2> scatter;
    for (int i = 0; i < 16; ++i)
        scatter.push_back({ 31.0 * i, 7.0 * i * i });
    EXPECT_EQ(vyk_calib_calibrate_points(calib.get(), 16, scatter.data(), cam.width, cam.height, &intrinsics,
                  nullptr, 0, 0.01, nullptr),
        1);
    EXPECT_EQ(calib->calibrated, 0);
    EXPECT_EQ(calib->pair_count, 0);
}

TEST(CalibrateFeatures, TooFewPointsReturnBeforeAnyProgress)
{
    static int progress_calls;
    progress_calls = 0;
    VykProgress* progress = vyk_progress_new(
        nullptr, 0.0, [](void*) { ++progress_calls; }, nullptr, nullptr,
        [](void*, double) { ++progress_calls; }, [](void*) { ++progress_calls; }, nullptr, 0);
    const std::vector<VykVec2> points = projected_marks(pattern_photo::make_truth(kPhotos[0].camera));
    CalibPtr calib(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    EXPECT_EQ(vyk_calib_calibrate_features(calib.get(), 0, nullptr, 8, points.data(), 1024, 768, &intrinsics,
                  progress, 0, 0.01, nullptr),
        0);
    EXPECT_EQ(progress_calls, 0);
    // Nine points proceed (these hold only one whole side, so the pattern is not found).
    EXPECT_EQ(vyk_calib_calibrate_features(calib.get(), 0, nullptr, 9, points.data(), 1024, 768, &intrinsics,
                  progress, 0, 0.01, nullptr),
        0);
    EXPECT_GT(progress_calls, 0);
    vyk_progress_free(progress);
}

TEST(FindMarks, CornerSlotsFollowTheCode)
{
    // Codes by the corner the camera's view makes the finder name; the slots are model corners.
    const pattern_photo::Truth truth = pattern_photo::make_truth(kPhotos[0].camera);
    const std::vector<VykVec2> points = projected_marks(truth);
    CalibPtr calib(vyk_calib_new());
    ASSERT_EQ(vyk_calib_find_marks(calib.get(), 3.0, 16, points.data()), 1);
    VykMarkFinder finder(3.0, 4000);
    const int code = finder.run(16, points.data());
    ASSERT_NE(code, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(calib->mark_present[(code + 2 + i) & 3], 1);
    EXPECT_EQ(calib->mark_present[(code + 1) & 3], 0);
    for (int k = 0; k < 4; ++k) {
        if (!calib->mark_present[k])
            continue;
        VykVec2 c;
        vyk_pattern_corner_point(&c, k);
        EXPECT_EQ(calib->mark_model[k].x, c.x);
        EXPECT_EQ(calib->mark_model[k].y, c.y);
    }
    EXPECT_EQ(calib->pair_count, 9);
    // Nothing found: the flags are cleared and no pairs remain.
    EXPECT_EQ(vyk_calib_find_marks(calib.get(), 3.0, 5, points.data()), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(calib->mark_present[k], 0);
    EXPECT_EQ(calib->pair_count, 0);
    EXPECT_EQ(calib->pair_image, nullptr);
}

TEST(FocalGrid, StepsRangesAndTheResultWithoutCandidates)
{
    // 1600 x 1200: range [6.25, 93.75]; with tolerance t each pass has (hi - lo) / t steps, the
    // second one around the first pass's best.
    static std::vector<double> seen;
    static int passes;
    seen.clear();
    passes = 0;
    const pattern_photo::Camera cam { 1600, 1200, 1500.0, 900.0, 30.0, 50.0, 0.0, { 0, 0 } };
    const std::vector<VykVec2> points = projected_marks(pattern_photo::make_truth(cam));
    CalibPtr calib(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    ASSERT_EQ(vyk_calib_find_marks(calib.get(), 4.6875, 16, points.data()), 1);
    intrinsics.centre_x = 800;
    intrinsics.centre_y = 600;
    const double error = vyk_calib_search_focal(calib.get(), &intrinsics, nullptr, 2, 0.875, 6.25, 93.75, 0,
        0, [](double f, const VykMat3*, const VykMat3*, const VykVec3*, double, int finished) {
            if (finished)
                ++passes;
            else
                seen.push_back(f);
        });
    EXPECT_EQ(passes, 2);
    ASSERT_EQ(seen.size(), 202u);
    EXPECT_EQ(seen[0], 6.25);
    EXPECT_DOUBLE_EQ(seen[100], 93.75);
    EXPECT_NEAR(seen[101], 15.0 - 0.875 + 0.00001, 1e-9);
    EXPECT_NEAR(intrinsics.focal, 15.0, 0.875);
    EXPECT_LT(error, 50.0);

    // A record without corner marks accepts no candidate: the focal length is the middle of the
    // range and the camera stays the record's own.
    CalibPtr empty(vyk_calib_new());
    empty->intrinsic.m[0] = 123.0;
    const VykMat4 intrinsic = empty->intrinsic, pose = empty->pose;
    vyk_calib_search_focal_grid(empty.get(), 2, 10, 30.0, 10.0, &intrinsics, nullptr, nullptr, 0);
    EXPECT_EQ(intrinsics.focal, 20.0);
    EXPECT_EQ(0, std::memcmp(&intrinsic, &empty->intrinsic, sizeof(intrinsic)));
    EXPECT_EQ(0, std::memcmp(&pose, &empty->pose, sizeof(pose)));
    EXPECT_EQ(empty->calibrated, 0);
}

TEST(FocalGrid, SensitivityGivesABoundedPositiveStep)
{
    const struct {
        int sensitivity;
        double tolerance;
    } cases[] = { { 50, 0.051 }, { 100, 0.001 }, { 0, 0.101 }, { 250, 0.001 }, { -40, 0.101 } };
    for (const auto& c : cases)
        EXPECT_NEAR(vyk_calib_tolerance_from_sensitivity(c.sensitivity), c.tolerance, 1e-12) << c.sensitivity;
    // A tolerance that is zero or negative still ends.
    CalibPtr calib(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    for (double tolerance : { 0.0, -1.0 })
        vyk_calib_search_focal(calib.get(), &intrinsics, nullptr, 1, tolerance, 1.0, 2.0, 0, 0, nullptr);
    EXPECT_EQ(intrinsics.focal, 1.5);
}

TEST(AxesOverlay, ProjectsAndDrawsTheAxes)
{
    VykVec3 size;
    EXPECT_EQ(vyk_calib_pattern_size(&size), &size);
    EXPECT_EQ(size.x, 250.0);
    EXPECT_EQ(size.y, 170.0);
    EXPECT_EQ(size.z, 0.0);

    // M maps (x, y, z) to (100 + 10 x, 50 + 20 y, 1 + z): the origin lands at (100, 50).
    VykMat4 M;
    vyk_mat4_identity(&M);
    M.m[0] = 10;
    M.m[5] = 20;
    M.m[12] = 100;
    M.m[13] = 50;
    M.m[14] = 1;
    VykVec2 p[4];
    vyk_calib_project_axes(p, &M, 3.0);
    EXPECT_DOUBLE_EQ(p[0].x, 100.0);
    EXPECT_DOUBLE_EQ(p[0].y, 50.0);
    EXPECT_DOUBLE_EQ(p[1].x, 130.0); // 110 moved to three times its distance
    EXPECT_DOUBLE_EQ(p[1].y, 50.0);
    EXPECT_DOUBLE_EQ(p[2].y, 110.0);
    // (0, 0, 1) maps to (100, 50, 2) / 2 = (50, 25): three times as far from the origin.
    EXPECT_DOUBLE_EQ(p[3].x, 100.0 + 3.0 * (50.0 - 100.0));
    EXPECT_DOUBLE_EQ(p[3].y, 50.0 + 3.0 * (25.0 - 50.0));

    ImagePtr image(vyk_image_new(VYK_PIXEL_RGB24, 200, 200));
    std::fill(image->pixels, image->pixels + 3 * 200 * 200, 0);
    ASSERT_EQ(vyk_calib_draw_axes(image.get(), &M, 3.0), 1);
    auto at = [&](int x, int y) {
        const uint8_t* q = image->pixels + 3 * (y * 200 + x);
        return static_cast<uint32_t>(q[0] | q[1] << 8 | q[2] << 16);
    };
    EXPECT_EQ(at(120, 50), 0xff8080u); // on the X axis
    EXPECT_EQ(at(100, 90), 0x80ff80u); // on the Y axis
    EXPECT_EQ(at(0, 199), 0u);
}

} // namespace

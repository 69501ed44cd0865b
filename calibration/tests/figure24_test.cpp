// Calibrating path-traced photographs of an object standing on the printed pattern (1280 x 960,
// JPEG), each alone as the processing worker does: BGRA32 pixels, default intrinsics, the grid
// search of mode 0 at sensitivity 50. The object hides part of a disc in every one of these views.
// The true cameras come from the renderer (data/figure24/cameras.txt, made by
// data/make_figure24.py).
//
// The application stores a photograph reduced to 1024 pixels on its longer side
// (vyk_image_resize); data/occluded_disc holds a view of the same scene in which the object hides
// part of a disc of the upper row, and its calibration is checked at both sizes.
//
// With VYK_FIGURE24_DIR naming a folder of the same layout (all 24 views, as
// data/figure24_report.py prepares it) the test runs on that folder instead; it prints one line per
// view for the report.
#include "calibration/calibrate.h"

#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"
#include "calibration/pattern_model.h"

#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/image_ops.h"
#include "libvyk/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CalibDeleter {
    void operator()(VykCalib* c) const { vyk_calib_free(c); }
};
using CalibPtr = std::unique_ptr<VykCalib, CalibDeleter>;
using ImagePtr = VykImagePtr;

struct View {
    std::string file;
    double fx = 0, cx = 0, cy = 0;
    double M[3][4] {}; // world to camera, rows; the camera looks along -z with y up
};

std::string folder()
{
    const char* dir = std::getenv("VYK_FIGURE24_DIR");
    return dir && *dir ? dir : std::string(VYK_TEST_DATA) + "/figure24";
}

std::vector<View> read_views(const std::string& dir)
{
    std::vector<View> views;
    std::ifstream in(dir + "/cameras.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        View v;
        double fy;
        s >> v.file >> v.fx >> fy >> v.cx >> v.cy;
        for (auto& row : v.M)
            for (double& e : row)
                s >> e;
        if (s)
            views.push_back(v);
    }
    return views;
}

VykVec3 true_centre(const View& v)
{
    // -R^T t
    VykVec3 c { 0, 0, 0 };
    for (int r = 0; r < 3; ++r) {
        c.x -= v.M[r][0] * v.M[r][3];
        c.y -= v.M[r][1] * v.M[r][3];
        c.z -= v.M[r][2] * v.M[r][3];
    }
    return c;
}

// Pixel (x right, y down, pixel centres at + 0.5) of a pattern point under the true camera.
VykVec2 true_pixel(const View& v, double x, double y)
{
    double c[3];
    for (int r = 0; r < 3; ++r)
        c[r] = v.M[r][0] * x + v.M[r][1] * y + v.M[r][3];
    return { v.cx + v.fx * c[0] / -c[2], v.cy - v.fx * c[1] / -c[2] };
}

// Centre of the ellipse the true camera makes of the mark circle around (x, y): the mean of its
// outline's extreme points is not it, so the circle is sampled densely and its image's centre
// taken as the centre of the best-fitting conic.
VykVec2 true_mark_centre(const View& v, double x, double y)
{
    constexpr int n = 72;
    VykVec2 points[n];
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        points[i] = true_pixel(v, x + 10.0 * std::cos(a), y + 10.0 * std::sin(a));
    }
    VykEllipse e {};
    EXPECT_EQ(vyk_ellipse_fit(&e, n, points), 1);
    return e.centre;
}

struct Result {
    int calibrated = 0;
    double focal = 0; // pixels
    VykVec3 centre { 0, 0, 0 };
    double milliseconds = 0;
    CalibPtr calib;
};

// The photograph at full size, or with reduce set as the application stores it: 1024 pixels on
// the longer side.
Result calibrate(const std::string& path, bool reduce = false)
{
    Result result;
    ImagePtr image(vyk_image_load(path.c_str(), VYK_PIXEL_BGRA32));
    EXPECT_TRUE(image) << path;
    if (image && reduce) {
        const double factor = 1024.0 / std::max(image->width, image->height);
        image.reset(vyk_image_resize(
            image.get(), static_cast<int>(factor * image->width), static_cast<int>(factor * image->height)));
        EXPECT_TRUE(image) << path;
    }
    if (!image)
        return result;
    result.calib.reset(vyk_calib_new());
    VykIntrinsics intrinsics;
    vyk_intrinsics_init(&intrinsics);
    const auto start = std::chrono::steady_clock::now();
    vyk_calib_calibrate_image(result.calib.get(), image.get(), &intrinsics, nullptr, 0,
        vyk_calib_tolerance_from_sensitivity(50), nullptr);
    result.milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.calibrated = result.calib->calibrated;
    result.focal = vyk_intrinsics_focal_pixels(&intrinsics);
    VykMat3 A, R;
    VykVec3 t;
    vyk_calib_get_camera(result.calib.get(), &A, &R, &t);
    result.centre = { -(R.m[0] * t.x + R.m[1] * t.y + R.m[2] * t.z), -(R.m[3] * t.x + R.m[4] * t.y + R.m[5] * t.z),
        -(R.m[6] * t.x + R.m[7] * t.y + R.m[8] * t.z) };
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

TEST(Figure24, EveryViewCalibratesWithinTheLimits)
{
    const std::string dir = folder();
    const std::vector<View> views = read_views(dir);
    ASSERT_FALSE(views.empty()) << "no cameras.txt in " << dir;
    std::vector<double> focal_errors, centre_errors;
    for (const View& v : views) {
        const Result r = calibrate(dir + "/" + v.file);
        ASSERT_TRUE(r.calib);
        const VykVec3 truth = true_centre(v);
        const double focal_error = 100.0 * (r.focal - v.fx) / v.fx;
        const double centre_error
            = std::hypot(r.centre.x - truth.x, r.centre.y - truth.y, r.centre.z - truth.z);
        std::printf("figure24 %s calibrated %d focal %.4f centre %.4f %.4f %.4f pairs %d ms %.1f\n",
            v.file.c_str(), r.calibrated, r.focal, r.centre.x, r.centre.y, r.centre.z, r.calib->pair_count,
            r.milliseconds);
        EXPECT_EQ(r.calibrated, 1) << v.file;
        EXPECT_LT(std::fabs(focal_error), 1.0) << v.file << ": focal error in percent";
        EXPECT_LT(centre_error, 3.0) << v.file << ": camera centre error in millimetres";
        focal_errors.push_back(std::fabs(focal_error));
        centre_errors.push_back(centre_error);

        // Only whole discs are pairs: each image point is its mark's ellipse centre. A disc the
        // object cuts would be pixels off.
        for (int i = 0; i < r.calib->pair_count; ++i) {
            const VykVec3& X = r.calib->pair_model[i];
            const VykVec2 p = true_mark_centre(v, X.x, X.y);
            EXPECT_LT(std::hypot(r.calib->pair_image[i].x - p.x, r.calib->pair_image[i].y - p.y), 0.5)
                << v.file << ": mark (" << X.x << ", " << X.y << ")";
        }
    }
    EXPECT_LT(median(focal_errors), 0.1);
    EXPECT_LT(median(centre_errors), 0.5);
}

// The object hides about half of the disc at (95, -85), and what is left of it has an outline that
// an ellipse of half the disc's area fits to a pixel and a half. It must be left out at either size:
// its centre lies pixels off the mark's, enough to move the camera by millimetres.
TEST(OccludedDisc, ReducedAsStoredCalibratesAsAtFullSize)
{
    const std::string dir = std::string(VYK_TEST_DATA) + "/occluded_disc";
    const std::vector<View> views = read_views(dir);
    ASSERT_EQ(views.size(), 1u);
    const View& v = views[0];
    for (const bool reduce : { false, true }) {
        SCOPED_TRACE(reduce ? "reduced to 1024 x 768" : "full size");
        const Result r = calibrate(dir + "/" + v.file, reduce);
        ASSERT_TRUE(r.calib);
        ASSERT_EQ(r.calibrated, 1);
        const double scale = reduce ? 0.8 : 1.0;
        const VykVec3 truth = true_centre(v);
        EXPECT_LT(std::fabs(r.focal - scale * v.fx) / (scale * v.fx), 0.003);
        EXPECT_LT(std::hypot(r.centre.x - truth.x, r.centre.y - truth.y, r.centre.z - truth.z), 1.0);
        EXPECT_GE(r.calib->pair_count, 12);
        for (int i = 0; i < r.calib->pair_count; ++i) {
            const VykVec3& X = r.calib->pair_model[i];
            EXPECT_FALSE(X.x == 95.0 && X.y == -85.0) << "the hidden disc is a pair";
        }
    }
}

TEST(Figure24, ResultDoesNotDependOnWhatRanBefore)
{
    const std::string path = std::string(VYK_TEST_DATA) + "/figure24/view_01.jpg";
    vyk_srand(1);
    const Result first = calibrate(path);
    // Another calibration and a stretch of the thread's random sequence in between.
    calibrate(std::string(VYK_TEST_DATA) + "/figure24/view_09.jpg");
    for (int i = 0; i < 1234; ++i)
        vyk_rand();
    const Result second = calibrate(path);
    ASSERT_TRUE(first.calib && second.calib);
    EXPECT_EQ(first.focal, second.focal);
    EXPECT_EQ(0, std::memcmp(&first.calib->pose, &second.calib->pose, sizeof(VykMat4)));
    EXPECT_EQ(0, std::memcmp(&first.calib->intrinsic, &second.calib->intrinsic, sizeof(VykMat4)));
    EXPECT_EQ(first.calib->pair_count, second.calib->pair_count);
    EXPECT_EQ(first.calib->mean_error, second.calib->mean_error);
}

} // namespace

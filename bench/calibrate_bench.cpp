// Calibrating one photograph of the printed pattern (feature detection, mark finding, focal search
// and refinement) at 1024 x 768, 12 and 24 megapixels, on rendered photographs with blur, noise,
// clutter and an object standing on the pattern. Also the detection alone, its largest part, and
// the final refinement of pose and focal length against sixteen ellipse pairs with its distance.
// And a path-traced photograph (the test data's occluded_disc view, 1280 x 960 JPEG) reduced as the
// application stores a photograph, to 1024 x 768 by vyk_image_resize: the calibration of one
// stored photograph, whole and its detection alone. The calibration runs on the calling thread
// only, so every figure here is one core's.
#include "calibration/calib_record.h"
#include "calibration/calibrate.h"
#include "calibration/intrinsics.h"
#include "calibration/pattern_features.h"
#include "calibration/pattern_model.h"
#include "calibration/refine.h"
#include "calibration/tests/pattern_photo.h"

#include "libvyk/array.h"
#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/image_ops.h"
#include "libvyk/mat3.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same view at every size (4:3, or 3:2 at 24 megapixels): the focal length scales with the
// image width.
pattern_photo::Camera camera_for(int width)
{
    const int height = width == 6000 ? 4000 : width * 3 / 4;
    return { width, height, 1000.0 * width / 1024.0, 650.0, 30.0, 50.0, 5.0, { 0, 0 } };
}

using ImageHolder = VykImagePtr;

VykImage* photo(int width)
{
    static ImageHolder photos[3];
    const int slot = width == 1024 ? 0 : width == 4000 ? 1 : 2;
    if (!photos[slot]) {
        pattern_photo::Options options;
        options.blur = 0.8 * width / 1024.0;
        photos[slot].reset(pattern_photo::render(camera_for(width), options, nullptr));
    }
    return photos[slot].get();
}

void BM_CalibrateImage(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    VykImage* image = photo(width);
    int calibrated = 0;
    for (auto _ : state) {
        VykCalib* calib = vyk_calib_new();
        VykIntrinsics intrinsics;
        vyk_intrinsics_init(&intrinsics);
        calibrated += vyk_calib_calibrate_image(
            calib, image, &intrinsics, nullptr, 0, vyk_calib_tolerance_from_sensitivity(50), nullptr);
        vyk_calib_free(calib);
    }
    if (calibrated != state.iterations())
        state.SkipWithError("the pattern was not calibrated");
    state.counters["megapixels"] = image->width * static_cast<double>(image->height) / 1e6;
}
BENCHMARK(BM_CalibrateImage)
    ->Arg(1024)
    ->Arg(4000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DetectFeatures(benchmark::State& state)
{
    VykImage* image = photo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VykArray* ellipses = vyk_calib_detect_features(image, nullptr);
        benchmark::DoNotOptimize(vyk_array_count(ellipses));
        vyk_array_free(ellipses);
    }
}
BENCHMARK(BM_DetectFeatures)
    ->Arg(1024)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The occluded_disc photograph of the calibration tests, reduced to 1024 pixels on its longer side
// as the application stores it; null when the file is missing.
VykImage* stored_photograph()
{
    static const ImageHolder image([] {
        const std::string path = VYK_SOURCE_DIR "/calibration/tests/data/occluded_disc/photo.jpg";
        VykImage* full = vyk_image_load(path.c_str(), VYK_PIXEL_BGRA32);
        if (!full)
            return static_cast<VykImage*>(nullptr);
        const double factor = 1024.0 / std::max(full->width, full->height);
        VykImage* reduced = vyk_image_resize(
            full, static_cast<int>(factor * full->width), static_cast<int>(factor * full->height));
        vyk_image_free(full);
        return reduced;
    }());
    return image.get();
}

void BM_CalibrateStoredPhotograph(benchmark::State& state)
{
    VykImage* image = stored_photograph();
    if (!image) {
        state.SkipWithError("the photograph could not be loaded");
        return;
    }
    int calibrated = 0;
    for (auto _ : state) {
        VykCalib* calib = vyk_calib_new();
        VykIntrinsics intrinsics;
        vyk_intrinsics_init(&intrinsics);
        calibrated += vyk_calib_calibrate_image(
            calib, image, &intrinsics, nullptr, 0, vyk_calib_tolerance_from_sensitivity(50), nullptr);
        vyk_calib_free(calib);
    }
    if (calibrated != state.iterations())
        state.SkipWithError("the pattern was not calibrated");
    state.counters["width"] = image->width;
    state.counters["height"] = image->height;
}
BENCHMARK(BM_CalibrateStoredPhotograph)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DetectStoredPhotograph(benchmark::State& state)
{
    VykImage* image = stored_photograph();
    if (!image) {
        state.SkipWithError("the photograph could not be loaded");
        return;
    }
    for (auto _ : state) {
        VykArray* ellipses = vyk_calib_detect_features(image, nullptr);
        benchmark::DoNotOptimize(vyk_array_count(ellipses));
        vyk_array_free(ellipses);
    }
}
BENCHMARK(BM_DetectStoredPhotograph)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Sixteen marks seen by the camera of the 1024 x 768 photograph, their image ellipses a few tenths
// of a pixel off (as detection leaves them), and a start camera 3 % off in focal length.
struct EllipseScene {
    std::vector<VykEllipse> model, image;
    VykMat3 K0, R0;
    VykVec3 t0;
    double f0;
    EllipseScene()
    {
        pattern_photo::Truth truth;
        truth = pattern_photo::make_truth(camera_for(1024));
        VykMat3 H, KR;
        vyk_mat3_mul(&KR, &truth.K, &truth.R);
        for (int r = 0; r < 3; ++r) {
            H.m[r] = KR.m[r];
            H.m[3 + r] = KR.m[3 + r];
            H.m[6 + r] = truth.K.m[r] * truth.t.x + truth.K.m[3 + r] * truth.t.y + truth.K.m[6 + r] * truth.t.z;
        }
        const VykVec3* marks = vyk_pattern_init_marks();
        for (int i = 0; i < 16; ++i) {
            const VykEllipse circle { { 10, 10 }, { marks[i].x, marks[i].y }, 0 };
            // The image ellipse through five mapped points of the circle, then nudged.
            VykVec2 points[12];
            for (int k = 0; k < 12; ++k) {
                const double a = k * M_PI / 6, x = circle.centre.x + 10 * std::cos(a), y = circle.centre.y + 10 * std::sin(a);
                const double w = H.m[2] * x + H.m[5] * y + H.m[8];
                points[k] = { (H.m[0] * x + H.m[3] * y + H.m[6]) / w, (H.m[1] * x + H.m[4] * y + H.m[7]) / w };
            }
            VykEllipse e;
            vyk_ellipse_fit(&e, 12, points);
            e.axes.x += 0.3 * std::sin(1.7 * i);
            e.centre.y += 0.2 * std::cos(2.3 * i);
            model.push_back(circle);
            image.push_back(e);
        }
        f0 = 1.03 * truth.K.m[0];
        K0 = truth.K;
        K0.m[0] = f0;
        K0.m[4] = -f0;
        R0 = truth.R;
        const VykVec3 axis { 0.3, -0.5, 0.8 };
        vyk_mat3_rotate_axis(&R0, &axis, 0.02);
        t0 = { truth.t.x + 5, truth.t.y - 5, truth.t.z * 1.02 };
    }
};

void BM_RefineEllipses(benchmark::State& state)
{
    static const EllipseScene scene;
    for (auto _ : state) {
        VykMat3 R;
        VykVec3 t;
        double f;
        vyk_pose_refine_ellipses(&R, &t, &f, 16, scene.model.data(), scene.image.data(), &scene.K0, &scene.R0,
            &scene.t0, scene.f0, 1);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_RefineEllipses)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EllipseTransferError(benchmark::State& state)
{
    static const EllipseScene scene;
    const VykMat3 H { { 1.2, 0.1, 1e-4, -0.05, -1.1, 2e-4, 500, 380, 1 } };
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < 16; ++i)
            sum += vyk_ellipse_transfer_error(&H, &scene.model[i], &scene.image[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EllipseTransferError)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

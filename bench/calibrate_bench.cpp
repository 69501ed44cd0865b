// Calibrating one photograph of the printed pattern (feature detection, mark finding, focal search
// and refinement) at 1024 x 768, 12 and 24 megapixels, on rendered photographs with blur, noise,
// clutter and an object standing on the pattern. Also the detection alone, its largest part.
#include "calibration/calib_record.h"
#include "calibration/calibrate.h"
#include "calibration/intrinsics.h"
#include "calibration/pattern_features.h"
#include "calibration/tests/pattern_photo.h"

#include "libvyk/array.h"
#include "libvyk/image.h"

#include <benchmark/benchmark.h>

namespace {

// The same view at every size (4:3, or 3:2 at 24 megapixels): the focal length scales with the
// image width.
pattern_photo::Camera camera_for(int width)
{
    const int height = width == 6000 ? 4000 : width * 3 / 4;
    return { width, height, 1000.0 * width / 1024.0, 650.0, 30.0, 50.0, 5.0, { 0, 0 } };
}

VykImage* photo(int width)
{
    static VykImage* photos[3] = {};
    const int slot = width == 1024 ? 0 : width == 4000 ? 1 : 2;
    if (!photos[slot]) {
        pattern_photo::Options options;
        options.blur = 0.8 * width / 1024.0;
        photos[slot] = pattern_photo::render(camera_for(width), options, nullptr);
    }
    return photos[slot];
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
        benchmark::DoNotOptimize(ellipses);
        vyk_array_free(ellipses);
    }
}
BENCHMARK(BM_DetectFeatures)
    ->Arg(1024)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

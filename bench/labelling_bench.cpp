// The hot paths of pattern detection on a 12-megapixel photograph-like picture: the relative
// threshold, labelling of the 0/1 picture, Gaussian blur, the 3 x 3 median and the 2 x 2 smoothing.
#include "calibration/float_matrix.h"
#include "calibration/gaussian.h"
#include "calibration/histogram.h"
#include "calibration/regions.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Shading, dark printed discs on a light sheet, texture and sensor noise, like a photograph of the
// calibration sheet.
VykByteMatrix* photograph()
{
    VykByteMatrix* m = vyk_bytemat_new(kWidth, kHeight);
    std::mt19937 rng(12);
    std::normal_distribution<float> noise(0, 6);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = m->rows[y];
        for (int x = 0; x < kWidth; ++x) {
            float v = 150 + 60 * std::sin(x * 0.0011f) * std::cos(y * 0.0017f)
                + 12 * std::sin(x * 0.05f + y * 0.03f);
            const int cx = (x % 250) - 125, cy = (y % 250) - 125;
            if (cx * cx + cy * cy < 45 * 45)
                v -= 100;
            v += noise(rng);
            row[x] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
        }
    }
    return m;
}

const VykByteMatrix* shared_photo()
{
    static VykByteMatrix* photo = photograph();
    return photo;
}

void BM_ThresholdRelative(benchmark::State& state)
{
    VykByteMatrix* work = vyk_bytemat_clone(shared_photo());
    for (auto _ : state) {
        state.PauseTiming();
        vyk_bytemat_copy(work, shared_photo());
        state.ResumeTiming();
        vyk_bytemat_threshold_relative(work, 0.5);
        benchmark::DoNotOptimize(work->rows[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    vyk_bytemat_free(work);
}
BENCHMARK(BM_ThresholdRelative)->Unit(benchmark::kMillisecond);

void BM_Labelling(benchmark::State& state)
{
    VykByteMatrix* binary = vyk_bytemat_clone(shared_photo());
    vyk_bytemat_threshold_relative(binary, 0.5);
    int regions = 0;
    for (auto _ : state) {
        VykRegions* set = vyk_regions_new(binary);
        regions = vyk_ptrarray_count(set->regions);
        vyk_regions_filter(set, 500);
        vyk_regions_free(set);
    }
    state.counters["regions"] = regions;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    vyk_bytemat_free(binary);
}
BENCHMARK(BM_Labelling)->Unit(benchmark::kMillisecond);

void BM_GaussBlur(benchmark::State& state)
{
    VykFloatMatrix* f = vyk_floatmat_from_bytemat(shared_photo());
    const double sigma = state.range(0) / 10.0;
    for (auto _ : state) {
        vyk_floatmat_gauss_blur(f, sigma);
        benchmark::DoNotOptimize(f->rows[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    vyk_floatmat_free(f);
}
BENCHMARK(BM_GaussBlur)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_Median3x3(benchmark::State& state)
{
    VykByteMatrix* out = vyk_bytemat_new(kWidth, kHeight);
    for (auto _ : state) {
        vyk_bytemat_median(out, shared_photo(), 3);
        benchmark::DoNotOptimize(out->rows[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    vyk_bytemat_free(out);
}
BENCHMARK(BM_Median3x3)->Unit(benchmark::kMillisecond);

void BM_Smooth2x2(benchmark::State& state)
{
    VykByteMatrix* work = vyk_bytemat_clone(shared_photo());
    for (auto _ : state) {
        vyk_bytemat_smooth2x2(work);
        benchmark::DoNotOptimize(work->rows[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    vyk_bytemat_free(work);
}
BENCHMARK(BM_Smooth2x2)->Unit(benchmark::kMillisecond);

} // namespace

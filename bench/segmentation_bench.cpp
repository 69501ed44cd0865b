// Graph-based segmentation: a 2-megapixel gray picture (graph, counting sort, union-find and
// labelling) and the painted preview of a 12-megapixel colour photograph.
#include "calibration/regions.h"
#include "calibration/segmentation.h"
#include "libvyk/image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

VykImage* picture(VykPixelFormat format, int w, int h)
{
    VykImage* image = vyk_image_new(format, w, h);
    const int n = static_cast<int>(format >> 28);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                float v = 120 + 70 * std::sin(x * 0.004f + c) * std::cos(y * 0.006f);
                if (((x / 200) + (y / 200)) % 2)
                    v += 50;
                image->pixels[(static_cast<size_t>(y) * w + x) * n + c]
                    = static_cast<uint8_t>(std::clamp(v + noise(rng), 0.0f, 255.0f));
            }
    return image;
}

void BM_SegmentGray(benchmark::State& state)
{
    VykImage* image = picture(VYK_PIXEL_GRAY8, 1600, 1200);
    for (auto _ : state) {
        VykRegions* set = vyk_image_segment_graph(image, 500.0);
        benchmark::DoNotOptimize(set);
        vyk_regions_free(set);
    }
    state.SetItemsProcessed(state.iterations() * 1600 * 1200);
    vyk_image_free(image);
}
BENCHMARK(BM_SegmentGray)->Unit(benchmark::kMillisecond);

void BM_SegmentPreview(benchmark::State& state)
{
    VykImage* image = picture(VYK_PIXEL_RGB24, 4000, 3000);
    for (auto _ : state) {
        VykImage* preview = vyk_image_segment_preview(image);
        benchmark::DoNotOptimize(preview);
        vyk_image_free(preview);
    }
    vyk_image_free(image);
}
BENCHMARK(BM_SegmentPreview)->Unit(benchmark::kMillisecond);

} // namespace

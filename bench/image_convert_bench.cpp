// Pixel format conversion of a 24-megapixel photograph (6000 x 4000). Bytes processed count the
// source and the destination buffers, so the figure compares with the memory bandwidth.
#include "libvyk/image_convert.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

namespace {

const bool kHeapKept = bench_support::keep_large_blocks_in_heap();

constexpr int kWidth = 6000, kHeight = 4000;

VykImage* photo(VykPixelFormat format)
{
    return bench_support::random_image(format, kWidth, kHeight);
}

void convert(benchmark::State& state, VykPixelFormat from, VykPixelFormat to)
{
    VykImage* src = photo(from);
    vyk_image_free(vyk_image_convert(src, to)); // the destination's pages are touched once here
    for (auto _ : state) {
        VykImage* out = vyk_image_convert(src, to);
        benchmark::DoNotOptimize(out->pixels);
        vyk_image_free(out);
    }
    const int64_t pixels = int64_t { kWidth } * kHeight;
    state.SetBytesProcessed(state.iterations() * pixels * ((from >> 28) + (to >> 28)));
    vyk_image_free(src);
}

void BM_Bgr24ToBgra32(benchmark::State& state)
{
    convert(state, VYK_PIXEL_BGR24, VYK_PIXEL_BGRA32);
}
void BM_Bgra32ToGray8(benchmark::State& state)
{
    convert(state, VYK_PIXEL_BGRA32, VYK_PIXEL_GRAY8);
}
void BM_Rgb24ToYcbcr24(benchmark::State& state)
{
    convert(state, VYK_PIXEL_RGB24, VYK_PIXEL_YCBCR24_FULL);
}
void BM_Clone24(benchmark::State& state)
{
    convert(state, VYK_PIXEL_RGB24, VYK_PIXEL_RGB24);
}

} // namespace

BENCHMARK(BM_Bgr24ToBgra32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bgra32ToGray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rgb24ToYcbcr24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Clone24)->Unit(benchmark::kMillisecond)->UseRealTime();

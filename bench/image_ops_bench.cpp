// Resize and scaled blit of a 24-megapixel photograph (6000 x 4000). Bytes processed count the
// source and the destination buffers.
#include "libvyk/image_ops.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const bool kHeapKept = bench_support::keep_large_blocks_in_heap();

constexpr int kWidth = 6000, kHeight = 4000;

VykImage* photo(VykPixelFormat format)
{
    return bench_support::random_image(format, kWidth, kHeight);
}

int64_t bytes(int w, int h, VykPixelFormat format)
{
    return int64_t { w } * h * (format >> 28);
}

// Resize to (w, h) given as a permille of the source size.
void BM_Resize(benchmark::State& state)
{
    const VykPixelFormat format = VYK_PIXEL_RGB24;
    const int w = static_cast<int>(kWidth * state.range(0) / 1000),
              h = static_cast<int>(kHeight * state.range(0) / 1000);
    VykImage* src = photo(format);
    vyk_image_free(vyk_image_resize(src, w, h)); // the destination's pages are touched once here
    for (auto _ : state) {
        VykImage* out = vyk_image_resize(src, w, h);
        benchmark::DoNotOptimize(out->pixels);
        vyk_image_free(out);
    }
    state.SetBytesProcessed(state.iterations() * (bytes(kWidth, kHeight, format) + bytes(w, h, format)));
    vyk_image_free(src);
}

// Scaled blit of the whole source into a block of the given permille size.
void BM_BlitScaled(benchmark::State& state)
{
    const VykPixelFormat format = VYK_PIXEL_BGRA32;
    const int w = static_cast<int>(kWidth * state.range(0) / 1000),
              h = static_cast<int>(kHeight * state.range(0) / 1000);
    VykImage* src = photo(format);
    VykImage* dst = vyk_image_new(format, w, h);
    std::memset(dst->pixels, 0, static_cast<size_t>(bytes(w, h, format)));
    for (auto _ : state) {
        vyk_image_blit_scaled(dst, 0, 0, w, h, src, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst->pixels);
    }
    state.SetBytesProcessed(state.iterations() * 2 * bytes(w, h, format));
    vyk_image_free(dst);
    vyk_image_free(src);
}

} // namespace

BENCHMARK(BM_Resize)->Arg(500)->Arg(333)->Arg(800)->Arg(1250)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlitScaled)->Arg(1000)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resize and scaled blit of a 24-megapixel photograph (6000 x 4000). Bytes processed count the
// source and the destination buffers.
#include "libvyk/image_ops.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <random>

namespace {

// Blocks of this size are normally mapped fresh from the system for every allocation, so each run
// would mostly time the first touch of new pages. Keeping them in the heap measures the pixel loops,
// as an application that converts image after image sees them.
const bool kHeapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

constexpr int kWidth = 6000, kHeight = 4000;

VykImage* photo(VykPixelFormat format)
{
    VykImage* image = vyk_image_new(format, kWidth, kHeight);
    std::mt19937 rng(1);
    const size_t n = static_cast<size_t>(kWidth) * kHeight * (format >> 28);
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t v = rng();
        std::memcpy(image->pixels + i, &v, std::min<size_t>(4, n - i));
    }
    return image;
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

// PNG encode of a 12-megapixel photograph-like RGBA image at level 1 (how the document stores
// its photographs) and its decode, through memory streams.
#include "libvyk/image.h"
#include "libvyk/png_codec.h"
#include "libvyk/stream_memory.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// 4000 * 3000 is the 12 megapixels that the 12.0 in each MPix/s counter counts per iteration.
constexpr int kWidth = 4000, kHeight = 3000;

const VykImage* the_photo()
{
    // Static, so the photograph is built once and shared by both benchmarks; it is kept for the
    // whole run.
    static VykImage* image = bench_support::photograph(VYK_PIXEL_RGBA32, kWidth, kHeight);
    return image;
}

void BM_PngEncodeLevel1(benchmark::State& state)
{
    const VykImage* image = the_photo();
    int64_t size = 0;
    for (auto _ : state) {
        // Initial size of 6 bytes per pixel, 4000 * 3000 * 6 = 72,000,000, with the product taken
        // in 64 bits.
        VykStream* s = vyk_memstream_new(nullptr, int64_t { kWidth } * kHeight * 6);
        benchmark::DoNotOptimize(vyk_image_write_png(image, s, 1));
        // Only the last iteration's size is kept, for the MB counter.
        size = vyk_memstream_get_size(s);
        vyk_memstream_free(s);
    }
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    // kIsRate divides by elapsed time, turning 12 megapixels per iteration into megapixels per
    // second.
    state.counters["MPix/s"]
        = benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PngEncodeLevel1)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state)
{
    // Encoded once outside the timed loop; the bytes are copied out so the stream can be freed.
    VykStream* encoded = vyk_memstream_new(nullptr, int64_t { kWidth } * kHeight * 6);
    vyk_image_write_png(the_photo(), encoded, 1);
    std::vector<uint8_t> bytes(
        vyk_memstream_get_data(encoded), vyk_memstream_get_data(encoded) + vyk_memstream_get_size(encoded));
    vyk_memstream_free(encoded);
    for (auto _ : state) {
        // A fresh stream over the same bytes each iteration, so every decode starts from the first
        // byte.
        VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        VykImage* image = vyk_image_read_png(s);
        benchmark::DoNotOptimize(image);
        vyk_image_free(image);
        vyk_memstream_free(s);
    }
    state.counters["MPix/s"]
        = benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

} // namespace

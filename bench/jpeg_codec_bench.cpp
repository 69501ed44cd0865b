// JPEG decode and encode of a 12-megapixel photograph-like image through memory streams, and the
// reduced-scale decode of the preview. The same image is written to /tmp/vyk_bench_photo.{ppm,jpg}
// so that djpeg and cjpeg can be timed on identical data.
#include "libvyk/image.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream_memory.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

const VykImage* the_photo()
{
    static VykImage* image = bench_support::photograph(VYK_PIXEL_RGB24, kWidth, kHeight);
    return image;
}

const std::vector<uint8_t>& the_jpeg()
{
    static std::vector<uint8_t> bytes = [] {
        VykStream* s = vyk_memstream_new(nullptr, 4000000);
        vyk_image_write_jpeg(the_photo(), s, 95);
        std::vector<uint8_t> b(
            vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
        vyk_memstream_free(s);
        if (FILE* f = std::fopen("/tmp/vyk_bench_photo.jpg", "wb")) {
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        if (FILE* f = std::fopen("/tmp/vyk_bench_photo.ppm", "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
            std::fwrite(the_photo()->pixels, 1, static_cast<size_t>(kWidth) * kHeight * 3, f);
            std::fclose(f);
        }
        return b;
    }();
    return bytes;
}

void BM_JpegDecode(benchmark::State& state)
{
    std::vector<uint8_t> bytes = the_jpeg();
    for (auto _ : state) {
        VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        VykImage* image = vyk_image_read_jpeg(s);
        benchmark::DoNotOptimize(image);
        vyk_image_free(image);
        vyk_memstream_free(s);
    }
    state.counters["MPix/s"]
        = benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeScaled(benchmark::State& state)
{
    std::vector<uint8_t> bytes = the_jpeg();
    const unsigned wanted = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        VykImage* image = vyk_image_read_jpeg_scaled(s, wanted, wanted * 3 / 4);
        benchmark::DoNotOptimize(image);
        vyk_image_free(image);
        vyk_memstream_free(s);
    }
}
// 320 decodes at 1/8 (the preview), 2000 at 1/2.
BENCHMARK(BM_JpegDecodeScaled)->Arg(320)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& state)
{
    const VykImage* image = the_photo();
    the_jpeg();
    for (auto _ : state) {
        VykStream* s = vyk_memstream_new(nullptr, 4000000);
        benchmark::DoNotOptimize(vyk_image_write_jpeg(image, s, 95));
        vyk_memstream_free(s);
    }
    state.counters["MPix/s"]
        = benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

} // namespace

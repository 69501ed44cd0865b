// JPEG decode and encode of a 12-megapixel photograph-like image through memory streams, and the
// reduced-scale decode of the preview. The same image is written to /tmp/vyk_bench_photo.{ppm,jpg}
// so that djpeg and cjpeg can be timed on identical data.
#include "libvyk/image.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream_memory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Smooth shading with edges and sensor-like noise: compresses like a photograph, unlike a flat
// or a random image.
VykImage* photograph()
{
    VykImage* image = vyk_image_new(VYK_PIXEL_RGB24, kWidth, kHeight);
    uint32_t state = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            state = state * 214013u + 2531011u;
            const int noise = static_cast<int>((state >> 16) & 15) - 8;
            const double s = std::sin(x * 0.004) * std::cos(y * 0.006);
            const bool edge = ((x / 400) + (y / 300)) & 1;
            uint8_t* p = image->pixels + (static_cast<size_t>(y) * kWidth + x) * 3;
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(128 + 90 * s * (c + 1) / 3 + (edge ? 30 : -30) + noise);
                p[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return image;
}

const VykImage* the_photo()
{
    static VykImage* image = photograph();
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

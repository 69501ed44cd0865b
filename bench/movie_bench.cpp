// A whole movie export of 36 turntable frames through each writer, at the export's default frame
// size (320 x 240) and at 1024 x 768: every frame coded as JPEG, the movie written to a temporary
// file beside the target and renamed over it, as the exports save.
#include "libvsdk/qtvr_writer.h"
#include "libvsdk/swf_writer.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/stream_file.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

constexpr int kFrames = 36;

// The frames as the frame producer hands them over: blue, green, red and a mask byte.
const VykImage* frame_of(int width, int height)
{
    static VykImage* small = nullptr;
    static VykImage* large = nullptr;
    VykImage*& slot = width <= 320 ? small : large;
    if (!slot) {
        VykImage* rgb = bench_support::photograph(VYK_PIXEL_RGB24, width, height);
        slot = vyk_image_convert(rgb, VYK_PIXEL_BGRA32);
        vyk_image_free(rgb);
    }
    return slot;
}

std::string target(const char* extension)
{
    return "/tmp/vyk_movie_bench_" + std::to_string(getpid()) + "." + extension;
}

void BM_SwfExport36(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const VykImage* frame = frame_of(w, h);
    const std::string path = target("swf");
    for (auto _ : state) {
        VykStream* stream = vyk_filestream_open_replace(path.c_str());
        VsdkSwf* swf = vsdk_swf_new(stream);
        vsdk_swf_set_frame_count(swf, kFrames);
        for (int k = 0; k < kFrames; ++k)
            vsdk_swf_add_frame(swf, k, frame);
        const int ok = vsdk_swf_finish(swf) && vyk_filestream_commit(stream);
        if (!ok)
            state.SkipWithError("the movie was not written");
    }
    unlink(path.c_str());
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(kFrames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwfExport36)->Args({ 320, 240 })->Args({ 1024, 768 })->Unit(benchmark::kMillisecond);

void BM_QtvrExport36(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const VykImage* frame = frame_of(w, h);
    const std::string path = target("mov");
    for (auto _ : state) {
        VykStream* stream = vyk_filestream_open_replace(path.c_str());
        VsdkQtvr* qtvr = vsdk_qtvr_new(stream, w, h);
        for (int k = 0; k < kFrames; ++k)
            vsdk_qtvr_add_frame(qtvr, frame);
        const int ok = vsdk_qtvr_finish(qtvr) && vyk_filestream_commit(stream);
        if (!ok)
            state.SkipWithError("the movie was not written");
    }
    unlink(path.c_str());
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(kFrames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QtvrExport36)->Args({ 320, 240 })->Args({ 1024, 768 })->Unit(benchmark::kMillisecond);

} // namespace

// The toolkit bridges on photographs: a 12-megapixel (4000 x 3000) and a 24-megapixel
// (6000 x 4000) picture passed between the foundation's images and the toolkit's, as the views do
// for every photograph they show, and a file read through a foundation stream over a toolkit file.
// Bytes processed count the source and the destination buffers.
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/image_bridge.h"
#include "libvyk/stream.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <vector>

namespace {

const bool kHeapKept = bench_support::keep_large_blocks_in_heap();

void fromFoundation(benchmark::State& state, VykPixelFormat format)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    VykImage* photo = bench_support::random_image(format, w, h);
    for (auto _ : state) {
        VqtImageBridge bridge(photo);
        QImage image = bridge.toQImage();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(state.iterations() * int64_t { w } * h * ((format >> 28) + 4));
    vyk_image_free(photo);
}

void BM_BridgeRgb24ToQImage(benchmark::State& state)
{
    fromFoundation(state, VYK_PIXEL_RGB24);
}

void BM_BridgeBgra32ToQImage(benchmark::State& state)
{
    fromFoundation(state, VYK_PIXEL_BGRA32);
}

void BM_BridgeQImageToFoundation(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    VykImage* photo = bench_support::random_image(VYK_PIXEL_BGRA32, w, h);
    const QImage image = VqtImageBridge(photo).toQImage();
    vyk_image_free(photo);
    for (auto _ : state) {
        VqtImageBridge bridge(image);
        benchmark::DoNotOptimize(bridge.image()->pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t { w } * h * 8);
}

void BM_FileStreamRead(benchmark::State& state)
{
    const int64_t size = int64_t { 64 } << 20;
    const QString path = QDir::temp().filePath(QStringLiteral("vqt_stream_bench.bin"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(static_cast<int>(size), 'x'));
    }
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        VykStream* stream = Vqt::openStream(path, 0);
        int64_t total = 0;
        for (int64_t n; (n = vyk_stream_read(stream, buffer.data(), buffer.size())) > 0;)
            total += n;
        Vqt::closeStream(stream);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * size);
    QFile::remove(path);
}

} // namespace

BENCHMARK(BM_BridgeRgb24ToQImage)->Args({ 4000, 3000 })->Args({ 6000, 4000 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeBgra32ToQImage)->Args({ 4000, 3000 })->Args({ 6000, 4000 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeQImageToFoundation)
    ->Args({ 4000, 3000 })
    ->Args({ 6000, 4000 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamRead)->Arg(8)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

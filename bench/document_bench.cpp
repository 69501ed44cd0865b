// The document's pixel work: an image taking a 12-megapixel photograph (converted, scaled to 1024
// on its longer side, thumbnail and calibration overlay, background removal), the background
// removal's 16-pass worst case on 1024 x 1024, and mask operations on a 1024 x 768 image (grow,
// shrink and flood fill of the whole image, a 64-pixel pen dab).
#include "apps/vyk3d/vyk3d/document/background_removal.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "component/registry.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const bool kHeapKept = bench_support::keep_large_blocks_in_heap();

VykImage* filled(int w, int h, uint32_t bgra)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    auto* p = reinterpret_cast<uint32_t*>(image->pixels);
    std::fill(p, p + static_cast<size_t>(w) * h, bgra);
    return image;
}

// As a JPEG arrives from the codec: RGBA with alpha 0, so the background removal runs on the
// scaled pixels too.
void BM_SetPixels12MP(benchmark::State& state)
{
    VykImage* photo = bench_support::photograph(VYK_PIXEL_RGBA32, 4000, 3000);
    for (size_t i = 3; i < size_t(4000) * 3000 * 4; i += 4)
        photo->pixels[i] = 0;
    auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
    for (auto _ : state) {
        state.PauseTiming();
        VykImage* copy = vyk_image_clone(photo);
        state.ResumeTiming();
        image->setPixels(copy, true);
        benchmark::DoNotOptimize(image->width());
    }
    vyk_image_free(photo);
}
BENCHMARK(BM_SetPixels12MP)->Unit(benchmark::kMillisecond);

// Black on the left three fifths; on the right a checkerboard of white and magenta that no
// tolerance joins to black or to itself. The fills clear 60 percent plus one pixel per pass, never
// five eighths, so all 16 passes run.
void BM_RemoveBackgroundWorstCase(benchmark::State& state)
{
    const int n = 1024;
    VykImage* image = filled(n, n, 0);
    auto* p = reinterpret_cast<uint32_t*>(image->pixels);
    for (int y = 0; y < n; ++y)
        for (int x = n * 3 / 5; x < n; ++x)
            p[static_cast<size_t>(y) * n + x] = (x + y) % 2 ? 0x00ffffffu : 0x00ff00ffu;
    int passes = 0;
    for (auto _ : state)
        passes = vdoc_remove_background(image);
    state.counters["passes"] = passes;
    vyk_image_free(image);
}
BENCHMARK(BM_RemoveBackgroundWorstCase)->Unit(benchmark::kMillisecond);

// A 1024 x 768 picture with a disc of set bits in the middle.
VykImage* maskPicture()
{
    VykImage* image = filled(1024, 768, 0x00808080u);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if ((x - 512) * (x - 512) + (y - 384) * (y - 384) < 300 * 300)
                image->pixels[(static_cast<size_t>(y) * 1024 + x) * 4 + 3] = 1;
    return image;
}

void BM_MaskGrow(benchmark::State& state)
{
    VykImage* image = maskPicture();
    VMaskGrowOp op(0);
    for (auto _ : state)
        op.apply(image);
    vyk_image_free(image);
}
BENCHMARK(BM_MaskGrow)->Unit(benchmark::kMicrosecond);

void BM_MaskShrink(benchmark::State& state)
{
    VykImage* image = maskPicture();
    VMaskShrinkOp op(0);
    for (auto _ : state)
        op.apply(image);
    vyk_image_free(image);
}
BENCHMARK(BM_MaskShrink)->Unit(benchmark::kMicrosecond);

// Painting and erasing in turn, each over the whole uniform picture.
void BM_MaskFillWholeImage(benchmark::State& state)
{
    VykImage* image = filled(1024, 768, 0x00808080u);
    VMaskFillOp paint(QPoint(512, 384), 10, false, 0);
    VMaskFillOp erase(QPoint(512, 384), 10, true, 0);
    bool painting = true;
    for (auto _ : state) {
        (painting ? paint : erase).apply(image);
        painting = !painting;
    }
    vyk_image_free(image);
}
BENCHMARK(BM_MaskFillWholeImage)->Unit(benchmark::kMicrosecond);

void BM_MaskPenDab64(benchmark::State& state)
{
    VykImage* image = maskPicture();
    VMaskPenOp pen(QRect(480, 352, 64, 64), false, 1);
    for (auto _ : state)
        pen.apply(image);
    vyk_image_free(image);
}
BENCHMARK(BM_MaskPenDab64)->Unit(benchmark::kMicrosecond);

} // namespace

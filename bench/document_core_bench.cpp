// The document's undo recording of a mask stroke on a 1024 x 768 photograph: beginning the stroke
// (snapshot of the pixels through the edit adaptor) and ending it (comparing, extracting the
// before plane of the changed rectangle and pushing the paint command).
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "bench/qt_bench_support.h"
#include "component/registry.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>

namespace {

// A document holding one 1024 x 768 image, current, and an edit adaptor on it as the tools get.
struct StrokeScene {
    VDocument doc;
    Vcom::Ref<Vyk3dApp::IImage> image
        = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
    Vcom::Ref<VCmdImageAdaptor> adaptor = Vcom::Ref<VCmdImageAdaptor>::adopt(new VCmdImageAdaptor);

    StrokeScene()
    {
        VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, 1024, 768);
        auto* p = reinterpret_cast<uint32_t*>(pixels->pixels);
        std::fill(p, p + 1024 * 768, 0x01808080u);
        image->setPixels(pixels, true);
        doc.imageList()->insert(image.get(), -1);
        adaptor->setImage(image.get());
        adaptor->setDocument(&doc);
    }
    ~StrokeScene()
    {
        // The adaptor goes before the document is emptied; the image after.
        adaptor.reset();
        doc.clear();
    }
    // A 64-pixel pen dab at one of eight places, painting the object bit on the first visit and
    // erasing it on the next, so every stroke changes something.
    void dab(int i)
    {
        VMaskPenOp pen(QRect(100 + (i % 8) * 80, 300, 64, 64), ((i / 8) & 1) == 1, 0);
        adaptor->paint(&pen);
    }
};

void BM_StrokeBegin(benchmark::State& state)
{
    bench_support::application();
    StrokeScene scene;
    int i = 0;
    for (auto _ : state) {
        scene.adaptor->beginPaint();
        state.PauseTiming();
        scene.adaptor->cancelPaint();
        state.ResumeTiming();
        ++i;
    }
}
BENCHMARK(BM_StrokeBegin)->Unit(benchmark::kMillisecond);

void BM_StrokeEnd(benchmark::State& state)
{
    bench_support::application();
    StrokeScene scene;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.adaptor->beginPaint();
        scene.dab(i++);
        state.ResumeTiming();
        scene.adaptor->endPaint();
    }
    state.counters["commands"] = static_cast<double>(scene.doc.undoStack()->undoCommands().size());
}
BENCHMARK(BM_StrokeEnd)->Unit(benchmark::kMillisecond);

} // namespace

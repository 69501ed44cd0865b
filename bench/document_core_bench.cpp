// The document's undo recording of a mask stroke on a 1024 x 768 photograph: beginning the stroke
// (snapshot of the pixels through the edit adaptor) and ending it (comparing, extracting the
// before plane of the changed rectangle and pushing the paint command). And the fingerprints of
// what the steps read (step_inputs.h) on 24 such photographs, which the document's check of its
// results takes after every change: after a stroke on one of them, and with every photograph's
// planes to hash, as when the pipeline first reads them.
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "bench/qt_bench_support.h"
#include "calibration/calib_record.h"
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

// 24 photographs of 1024 x 768, calibrated, in one group; the pipeline stands still.
struct FingerprintScene {
    VDocument doc;

    FingerprintScene()
    {
        doc.cancel();
        for (int n = 0; n < 24; ++n) {
            auto image
                = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
            VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, 1024, 768);
            auto* p = reinterpret_cast<uint32_t*>(pixels->pixels);
            for (int i = 0; i < 1024 * 768; ++i)
                p[i] = (uint32_t(i * 2654435761u + n) & 0x00ffffffu) | ((i % 1024) > 300 ? 0x01000000u : 0u);
            image->setPixels(pixels, true);
            VykCalib* record = vyk_calib_new();
            record->calibrated = 1;
            record->pose.m[14] = -6.0 - n * 0.01;
            image->setCalibration(record);
            image->setGroupName(QStringLiteral("objects"));
            doc.addImage(image.get());
        }
    }
    ~FingerprintScene() { doc.clear(); }
    // What the check takes of the steps that read the photographs.
    uint64_t fingerprints(Vyk3dApp::IImage* image)
    {
        const VProcessingSettings& s = doc.settings();
        return vdoc_calib_inputs(&doc, s, image) ^ vdoc_step_inputs(&doc, s, 4) ^ vdoc_step_inputs(&doc, s, 6)
            ^ vdoc_step_inputs(&doc, s, 8);
    }
    void dab(Vyk3dApp::IImage* image, int i)
    {
        auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(image);
        VMaskPenOp pen(QRect(100 + (i % 8) * 80, 300, 64, 64), ((i / 8) & 1) == 1, 0);
        painter->beginPaint();
        painter->paint(&pen);
        painter->endPaint();
    }
};

void BM_FingerprintsAfterStroke(benchmark::State& state)
{
    bench_support::application();
    FingerprintScene scene;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vyk3dApp::IImage* image = scene.doc.imageList()->at(i % 24);
        scene.dab(image, i++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.fingerprints(image));
    }
}
BENCHMARK(BM_FingerprintsAfterStroke)->Unit(benchmark::kMillisecond);

void BM_FingerprintsOfEveryPhotograph(benchmark::State& state)
{
    bench_support::application();
    FingerprintScene scene;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 0; n < 24; ++n)
            scene.dab(scene.doc.imageList()->at(n), i);
        ++i;
        state.ResumeTiming();
        uint64_t all = 0;
        for (int n = 0; n < 24; ++n)
            all ^= scene.fingerprints(scene.doc.imageList()->at(n));
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_FingerprintsOfEveryPhotograph)->Unit(benchmark::kMillisecond);

} // namespace

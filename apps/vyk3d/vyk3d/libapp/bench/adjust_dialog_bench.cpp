// One slider step of the adjust dialogs on a 1024 x 768 photograph: the dialog passes the new value
// to the current image's adjust target, which recomputes the pixels from its snapshot; then the
// thumbnail is fetched again (192 x 144) and the work view repaints its viewport at zoom 1. The
// whole step has to stay within one frame (16 ms). Offscreen platform unless QT_QPA_PLATFORM names
// another.
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"
#include "apps/vyk3d/vyk3d/libapp/library.h"
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "bench/bench_support.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QSlider>

#include <memory>

namespace {

const bool kHeap = bench_support::keep_large_blocks_in_heap();

QApplication* application()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "adjust_dialog_bench";
        static char* argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    return app;
}

// A document with one photograph in the adjust step's canvas, wired as the step set-up does, and
// its thumbnail.
struct Scene {
    Scene()
        : view(&document)
    {
        App::initLibrary();
        canvas = new VAdjustCanvas(&view, "adjustCanvas");
        document.imageAdaptorManager()->adjustAdaptorChangedSignal()->connect(
            canvas, &VAdjustCanvas::setAdjustTarget);
        document.imageList()->currentImageChangedSignal()->connect(
            static_cast<VImageCanvas*>(canvas), &VImageCanvas::setImage);
        view.setCanvas(canvas);
        view.resize(1200, 900);
        view.show();
        auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
        VykImage* rgba = bench_support::photograph(VYK_PIXEL_RGBA32, 1024, 768);
        image->setPixels(vyk_image_convert(rgba, VYK_PIXEL_BGRA32), false);
        vyk_image_free(rgba);
        document.addImage(image.get());
        document.imageList()->setCurrent(0);
        icon = Vcom::Ref<VImageIcon>::adopt(new VImageIcon);
        icon->setImage(image.get());
    }

    VDocument document;
    VWorkView view;
    VAdjustCanvas* canvas = nullptr;
    Vcom::Ref<VImageIcon> icon;
};

Scene& scene()
{
    static std::unique_ptr<Scene> s = [] {
        application();
        return std::make_unique<Scene>();
    }();
    return *s;
}

void slideStep(benchmark::State& state, const char* name, const char* slider)
{
    Scene& s = scene();
    auto dialog = Vcom::Ref<Vcom::IDialog>::adopt(App::createDialog(name, &s.view, nullptr));
    dialog->setTarget(static_cast<Vcom::IUnknown*>(s.canvas->adjustTarget()));
    auto* bar = dynamic_cast<QDialog*>(dialog.get())->findChild<QSlider*>(slider);
    int i = 0;
    for (auto _ : state) {
        bar->setValue(i & 1 ? 20 : 21);
        benchmark::DoNotOptimize(s.icon->thumbnail(192, 144));
        s.view.viewport()->repaint();
        ++i;
    }
}

void BM_RgbSliderStep(benchmark::State& state)
{
    slideStep(state, "rgbdlg", "sliderR");
}
BENCHMARK(BM_RgbSliderStep)->Unit(benchmark::kMillisecond);

void BM_BcSliderStep(benchmark::State& state)
{
    slideStep(state, "bcdlg", "sliderContrast");
}
BENCHMARK(BM_BcSliderStep)->Unit(benchmark::kMillisecond);

} // namespace

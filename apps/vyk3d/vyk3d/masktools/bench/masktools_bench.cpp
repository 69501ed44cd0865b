// The mask tools on a 12-megapixel photograph (4000 x 3000), which the document keeps as 1024 x 768
// (its longer side at most 1024), in a work view at zoom 1: a whole pen stroke (press with its
// snapshot, one dab, release with its undo command), one dab of an open stroke at sizes 10, 50 and
// 200, a fill click at tolerance 20 (filled, then erased), and a line and a rectangle, painted and
// then erased. The stroke and the fill count the commands they made per iteration (one each).
// Offscreen platform unless QT_QPA_PLATFORM names another.
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"
#include "apps/vyk3d/vyk3d/masktools/fill_tool.h"
#include "apps/vyk3d/vyk3d/masktools/line_tool.h"
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"
#include "apps/vyk3d/vyk3d/masktools/rect_tool.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "bench/bench_support.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace {

const bool kHeap = bench_support::keep_large_blocks_in_heap();

QApplication* application()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "masktools_bench";
        static char* argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    return app;
}

// A document with one photograph shown in the mask step's canvas, wired as the step set-up does.
struct Scene {
    Scene()
        : view(&document)
    {
        canvas = new VPaintCanvas(&view, "paintCanvas");
        document.imageAdaptorManager()->paintAdaptorChangedSignal()->connect(canvas, &VPaintCanvas::setImagePaint);
        document.imageList()->currentImageChangedSignal()->connect(
            static_cast<VImageCanvas*>(canvas), &VImageCanvas::setImage);
        document.paint()->addObserver(canvas->paintObserver());
        document.paint()->addObserver(&view);
        view.setCanvas(canvas);
        view.resize(1600, 1000);
        auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
        VykImage* rgba = bench_support::photograph(VYK_PIXEL_RGBA32, 4000, 3000);
        VykImage* pixels = vyk_image_convert(rgba, VYK_PIXEL_BGRA32);
        // An empty mask: every shape below changes it.
        for (size_t i = 3; i < size_t(4000) * 3000 * 4; i += 4)
            pixels->pixels[i] = 0;
        image->setPixels(pixels, false);
        vyk_image_free(rgba);
        document.addImage(image.get());
        document.imageList()->setCurrent(0);
        QObject::connect(&document, &VDocument::changed, [this] { ++pushed; });
    }

    // Commands pushed so far; the stack's own count stops at its limit.
    int commands() const { return pushed; }

    // Zoomed contents coordinates of an image pixel.
    QPoint at(int x, int y) const { return view.canvasToZoomed(QPoint(x, y)); }

    VDocument document;
    VWorkView view;
    VPaintCanvas* canvas = nullptr;
    int pushed = 0;
};

Scene& scene()
{
    // Destroyed at exit, while the (never destroyed) application object still exists.
    static std::unique_ptr<Scene> s = [] {
        application();
        return std::make_unique<Scene>();
    }();
    return *s;
}

QMouseEvent mouse(QEvent::Type type, const QPoint& p, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, QPointF(p), QPointF(p), button, held, Qt::NoModifier);
}

void BM_PenStroke(benchmark::State& state)
{
    Scene& s = scene();
    VPenTool pen(s.canvas, &s.view);
    pen.pen()->updatePenSize(50);
    const int before = s.commands();
    int i = 0;
    for (auto _ : state) {
        // Painted, then erased: every stroke changes the mask and makes one command.
        s.document.paint()->setMode(i & 1);
        const QPoint p = s.at(40 + (i / 2 * 37) % 940, 40 + (i / 2 * 53) % 680);
        auto down = mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        pen.mousePress(&down);
        auto up = mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
        pen.mouseRelease(&up);
        ++i;
    }
    s.document.paint()->setMode(0);
    state.counters["commands"] = benchmark::Counter(double(s.commands() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PenStroke)->Unit(benchmark::kMillisecond);

void BM_PenDab(benchmark::State& state)
{
    Scene& s = scene();
    VPenTool pen(s.canvas, &s.view);
    pen.pen()->updatePenSize(int(state.range(0)));
    auto down = mouse(QEvent::MouseButtonPress, s.at(512, 384), Qt::LeftButton);
    pen.mousePress(&down);
    int i = 0;
    for (auto _ : state) {
        auto over = mouse(QEvent::MouseMove, s.at(100 + i % 820, 100 + (i / 820) % 560), Qt::LeftButton);
        pen.mouseMove(&over);
        ++i;
    }
    auto up = mouse(QEvent::MouseButtonRelease, s.at(512, 384), Qt::NoButton);
    pen.mouseRelease(&up);
}
BENCHMARK(BM_PenDab)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_FillClick(benchmark::State& state)
{
    Scene& s = scene();
    VFillTool fill(s.canvas, &s.view);
    const int before = s.commands();
    int i = 0;
    for (auto _ : state) {
        // Filled, then erased from the same seed.
        s.document.paint()->setMode(i & 1);
        const QPoint p = s.at(512, 384);
        auto down = mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        fill.mousePress(&down);
        auto up = mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
        fill.mouseRelease(&up);
        ++i;
    }
    s.document.paint()->setMode(0);
    state.counters["commands"] = benchmark::Counter(double(s.commands() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FillClick)->Unit(benchmark::kMillisecond);

void BM_LineAndRectangle(benchmark::State& state)
{
    Scene& s = scene();
    VLineTool line(s.canvas, &s.view);
    VRectTool rect(s.canvas, &s.view);
    line.pen()->updatePenSize(50);
    int i = 0;
    for (auto _ : state) {
        // Painted, then erased: the erasing rectangle clears everything outside itself.
        s.document.paint()->setMode(i++ & 1);
        for (VWorkTool* tool : { static_cast<VWorkTool*>(&line), static_cast<VWorkTool*>(&rect) }) {
            auto down = mouse(QEvent::MouseButtonPress, s.at(100, 80), Qt::LeftButton);
            tool->mousePress(&down);
            auto up = mouse(QEvent::MouseButtonRelease, s.at(900, 700), Qt::NoButton);
            tool->mouseRelease(&up);
        }
    }
    s.document.paint()->setMode(0);
}
BENCHMARK(BM_LineAndRectangle)->Unit(benchmark::kMillisecond);

} // namespace

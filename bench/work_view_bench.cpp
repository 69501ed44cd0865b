// Repainting a full 1920 x 1080 viewport of the work view showing a 1024 x 768 photograph through
// the mask step's canvas (the tinted mask overlay in the pixel loop), at zooms 0.5, 1, 3.7 and 10,
// and while panning at 3.7 (the uncovered strips of a 24-pixel move). Offscreen platform unless
// QT_QPA_PLATFORM names another. Every case reports the median frame in ms (a frame's budget is
// 16 ms) and the median of the view's paint handler alone.
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/workview/paint_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "bench/qt_bench_support.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>

#include <algorithm>
#include <vector>

namespace {

class TimedView : public VWorkView
{
public:
    explicit TimedView(VDocument* doc)
        : VWorkView(doc)
    {
    }
    std::vector<double> paints;

protected:
    void viewportPaintEvent(QPaintEvent* e) override
    {
        QElapsedTimer clock;
        clock.start();
        VWorkView::viewportPaintEvent(e);
        paints.push_back(clock.nsecsElapsed() / 1e6);
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A photograph with a mask bit set in a quarter of its pixels, the mask step's canvas over it and
// a 1920 x 1080 viewport.
struct Scene {
    VDocument doc;
    TimedView view{&doc};
    VPaintCanvas canvas{&view, "paintCanvas"};
    Vcom::Ref<Vyk3dApp::IImage> image
        = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);

    Scene()
    {
        const int w = 1024, h = 768;
        VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = pixels->pixels + size_t(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                row[4 * x] = uint8_t(x * 7 + y);
                row[4 * x + 1] = uint8_t(x + y * 3);
                row[4 * x + 2] = uint8_t(x ^ y);
                row[4 * x + 3] = ((x / 16 + y / 16) % 4 == 0) ? 0x01 : 0x00;
            }
        }
        image->setPixels(pixels, false);
        canvas.setImage(image.get());
        doc.paint()->addObserver(canvas.paintObserver());
        doc.paint()->addObserver(&view);
        view.setCanvas(&canvas);
        view.resize(1920, 1080);
        view.resize(view.size() + QSize(1920, 1080) - view.viewportSize());
        view.show();
        QApplication::processEvents();
    }
    ~Scene()
    {
        view.setCanvas(nullptr);
        canvas.setImage(nullptr);
    }
};

void report(benchmark::State& state, std::vector<double>& frames, Scene& scene)
{
    state.counters["median_ms"] = median(frames);
    state.counters["paint_ms"] = median(scene.view.paints);
}

// Range 0: zoom times 10.
void BM_MaskViewFullRepaint(benchmark::State& state)
{
    bench_support::application();
    Scene scene;
    scene.doc.setZoom(float(state.range(0)) / 10.0f);
    const QSize contents = scene.view.contentsSize();
    scene.view.setContentsPos(contents.width() / 3, contents.height() / 3);
    QApplication::processEvents();
    std::vector<double> frames;
    scene.view.paints.clear();
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        scene.view.viewport()->repaint();
        frames.push_back(clock.nsecsElapsed() / 1e6);
    }
    report(state, frames, scene);
}
BENCHMARK(BM_MaskViewFullRepaint)->Arg(5)->Arg(10)->Arg(37)->Arg(100)->Unit(benchmark::kMillisecond);

// Panning at zoom 3.7: every frame moves the contents 24 pixels (the pixels are scrolled, the
// uncovered strips painted), back and forth across the photograph.
void BM_MaskViewPan(benchmark::State& state)
{
    bench_support::application();
    Scene scene;
    scene.doc.setZoom(3.7f);
    scene.view.setContentsPos(0, 0);
    QApplication::processEvents();
    std::vector<double> frames;
    scene.view.paints.clear();
    QElapsedTimer clock;
    int step = 24;
    for (auto _ : state) {
        const QPoint pos = scene.view.contentsPos();
        if (pos.x() + step < 0 || pos.x() + step + 1920 > scene.view.contentsSize().width())
            step = -step;
        clock.start();
        scene.view.setContentsPos(pos.x() + step, pos.y() + step / 2);
        scene.view.updateScrollBars();
        // Painting now also paints every strip the scroll left dirty, as the next update would.
        scene.view.viewport()->repaint(QRect(0, 0, 1, 1));
        frames.push_back(clock.nsecsElapsed() / 1e6);
    }
    report(state, frames, scene);
}
BENCHMARK(BM_MaskViewPan)->Unit(benchmark::kMillisecond);

} // namespace

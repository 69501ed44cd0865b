// Repainting a 1920 x 1080 viewport of the 2-D view while zooming and panning over a 1024 x 768
// and a 6000 x 4000 (24-megapixel) photograph, through the image canvas and the off-screen buffer,
// on the offscreen platform unless QT_QPA_PLATFORM names another; and the cost of a changed region and of a
// whole change of the large photograph. Every case reports the median frame in ms (the budget of a frame is
// 16 ms).
#include "bench/qt_bench_support.h"
#include "libvqt/vqt/2d_wgt.h"
#include "libvqt/vqt/drawing_source.h"
#include "libvqt/vqt/image_canvas.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/rect.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

VykImage* photograph(int w, int h, VykPixelFormat format)
{
    VykImage* image = vyk_image_new(format, w, h);
    const int bpp = int(format >> 28);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image->pixels + size_t(y) * w * bpp;
        for (int x = 0; x < w * bpp; ++x)
            row[x] = uint8_t(x * 7 + y * 3);
    }
    return image;
}

class Source : public Vyk3dApp::IImageData, public VqtDrawingSource
{
public:
    explicit Source(VykImage* image)
        : image_(image)
    {
    }
    ~Source() override { vyk_image_free(image_); }
    bool QueryInterface(const GUID&, void** out) override { return refuseInterface(out); }
    const char* className() override { return "Source"; }
    const GUID* classId() override { return &Vyk3dApp::IID_IImageData; }
    const VykImage* acquirePixels() override { return image_; }
    void releasePixels() override { }
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsChangedSignal() override { return &changed_; }
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsReleasedSignal() override { return &released_; }
    void changed() { changed_.emitSignal(this); }

    // As a drawing source: the same pixels, one canvas unit a pixel.
    void draw(VykImage* target, int x, int y, int w, int h, float sx, float sy, float sw, float sh) override
    {
        drawCanvas->drawImage(target, x, y, w, h, sx, sy, sw, sh);
    }
    Vcom::Signal<VqtDrawingSource*>* changedSignal() override { return &drawChanged_; }
    Vcom::Signal<const VykRect*>* regionChangedSignal() override { return &region_; }
    bool enabled() override { return true; }
    int width() override { return image_->width; }
    int height() override { return image_->height; }
    void regionChanged(const VykRect* r) { region_.emitSignal(r); }

    VqtImageCanvas* drawCanvas = nullptr;

private:
    VykImage* image_;
    Vcom::Signal<Vyk3dApp::IImageData*> changed_;
    Vcom::Signal<Vyk3dApp::IImageData*> released_;
    Vcom::Signal<VqtDrawingSource*> drawChanged_;
    Vcom::Signal<const VykRect*> region_;
};

// Times its own paint handler: the canvas render, the blit and the overlays, without the window
// system's share of a frame.
class TimedWgt : public Vqt2dWgt
{
public:
    std::vector<double> paints;

protected:
    void viewportPaintEvent(QPaintEvent* e) override
    {
        QElapsedTimer clock;
        clock.start();
        Vqt2dWgt::viewportPaintEvent(e);
        paints.push_back(clock.nsecsElapsed() / 1e6);
    }
};

struct View {
    TimedWgt widget;
    VqtImageCanvas canvas;
    View()
    {
        widget.resize(1920, 1080);
        widget.resize(widget.size() + QSize(1920, 1080) - widget.viewportSize());
        widget.setCanvas(&canvas);
        widget.show();
        QApplication::processEvents();
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// median_ms: the whole frame as the caller sees it; paint_ms: the view's paint handler alone.
void reportMedian(benchmark::State& state, std::vector<double>& frames, View& view)
{
    state.counters["median_ms"] = median(frames);
    state.counters["paint_ms"] = median(view.widget.paints);
}

// Range 0: photograph width (height 3/4 of it or 2/3 for 6000); range 1: 1 for RGB24 pixels
// (drawn from the converted copy), 0 for BGRA32 (drawn straight).
void BM_ZoomAndPan(benchmark::State& state)
{
    bench_support::application();
    const int w = int(state.range(0)), h = w == 6000 ? 4000 : w * 3 / 4;
    auto source = Vcom::Ref<Source>::adopt(
        new Source(photograph(w, h, state.range(1) ? VYK_PIXEL_RGB24 : VYK_PIXEL_BGRA32)));
    {
        View view;
        view.canvas.setImageSource(source.get());
        const QSize v = view.widget.viewportSize();
        const double fit = std::min(double(v.width()) / w, double(v.height()) / h);
        const double zooms[] = { fit, fit * 1.1, fit * 1.5, 1.0, 1.7, 3.0, 0.5 * fit + 0.5, 2.2 };
        std::vector<double> frames;
        view.widget.paints.clear();
        int i = 0;
        QElapsedTimer clock;
        for (auto _ : state) {
            clock.start();
            view.widget.setZoom(zooms[i % 8], QPoint(960 + (i % 5) * 30, 540 - (i % 3) * 40));
            const QPoint pos = view.widget.contentsPos();
            view.widget.setContentsPos(pos.x() + 37 * (i % 4) - 40, pos.y() + 23 * (i % 3) - 20);
            view.widget.updateScrollBars();
            view.widget.viewport()->repaint();
            frames.push_back(clock.nsecsElapsed() / 1e6);
            ++i;
        }
        reportMedian(state, frames, view);
        view.widget.setCanvas(nullptr);
        view.canvas.setImageSource(nullptr);
    }
}
BENCHMARK(BM_ZoomAndPan)
    ->Args({ 1024, 0 })
    ->Args({ 6000, 0 })
    ->Args({ 6000, 1 })
    ->Unit(benchmark::kMillisecond);

// A 64 x 64 region of the 24-megapixel photograph changes at zoom 1 (a paint stroke): the signal,
// the repaint of that region and its blit.
void BM_RegionChange24MP(benchmark::State& state)
{
    bench_support::application();
    auto source = Vcom::Ref<Source>::adopt(new Source(photograph(6000, 4000, VYK_PIXEL_BGRA32)));
    {
        View view;
        VqtImageCanvas inner;
        inner.setImageSource(source.get());
        source->drawCanvas = &inner;
        view.canvas.setDrawingSource(source.get());
        view.widget.updateWgt();
        view.widget.setZoom(1.0, QPoint(960, 540));
        QApplication::processEvents();
        std::vector<double> frames;
        view.widget.paints.clear();
        QElapsedTimer clock;
        int i = 0;
        for (auto _ : state) {
            const QPoint at = view.widget.viewportToContents(QPoint(400 + (i % 7) * 100, 300 + (i % 5) * 80));
            VykRect r;
            vyk_rect_set_xywh(&r, at.x(), at.y(), 64, 64);
            clock.start();
            source->regionChanged(&r);
            QApplication::processEvents();
            frames.push_back(clock.nsecsElapsed() / 1e6);
            ++i;
        }
        reportMedian(state, frames, view);
        view.widget.setCanvas(nullptr);
        view.canvas.setDrawingSource(nullptr);
        inner.setImageSource(nullptr);
    }
}
BENCHMARK(BM_RegionChange24MP)->Unit(benchmark::kMillisecond);

// A whole change of the 24-megapixel photograph: BGRA32 only repaints; RGB24 pixels are converted
// again first.
void BM_WholeChange24MP(benchmark::State& state)
{
    bench_support::application();
    auto source = Vcom::Ref<Source>::adopt(
        new Source(photograph(6000, 4000, state.range(0) ? VYK_PIXEL_RGB24 : VYK_PIXEL_BGRA32)));
    {
        View view;
        view.canvas.setImageSource(source.get());
        QApplication::processEvents();
        std::vector<double> frames;
        view.widget.paints.clear();
        QElapsedTimer clock;
        for (auto _ : state) {
            clock.start();
            source->changed();
            QApplication::processEvents();
            frames.push_back(clock.nsecsElapsed() / 1e6);
        }
        reportMedian(state, frames, view);
        view.widget.setCanvas(nullptr);
        view.canvas.setImageSource(nullptr);
    }
}
BENCHMARK(BM_WholeChange24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

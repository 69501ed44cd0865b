// Frame rate of the 3-D widget at 640 x 480 over a wavy sheet of about 100k triangles (the size of
// a carved model after decimation), compiled once into a display list and drawn two-sided (no
// face culling, so every triangle is set up in every frame):
// - drawMesh: the view turned by the widget's setter at each frame, the sheet unlit, lit with flat
//   shading and lit with smooth shading;
// - rotationDrag: the view turned by a rotation drag of the navigation tool, one mouse move and one
//   frame per step, and the empty frame (clearing, light, composition into the window).
// A frame is timed from the request to its end: the repaint is asked for, the event loop runs until
// the scene was drawn, and the renderer finishes the frame. The counters give the paints per frame
// (one: a move repaints once) and the page faults per frame (0: the renderer's scratch memory stays
// in the process between frames). Needs an X display with OpenGL; run under xvfb-run (Mesa
// llvmpipe) like the widget tests.
#include "bench/qt_bench_support.h"
#include "libvqt/vqt/3d_nav_tool.h"
#include "libvqt/vqt/3d_wgt.h"
#include "libvyk/quat.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <sys/resource.h>

#include <cmath>
#include <vector>

namespace {

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A sheet of 2 n² triangles over [-100, 100]² with vertex normals, compiled into a display list at
// the first frame.
class MeshWgt : public Vqt3dWgt
{
public:
    enum Shading { Unlit, Flat, Smooth };

    MeshWgt(int n, Shading shading)
        : shading_(shading)
    {
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                const float x = -100.0f + 200.0f * i / n, y = -100.0f + 200.0f * j / n;
                vertices_.insert(vertices_.end(), { x, y, 10.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) });
                const float nx = -std::cos(x * 0.1f) * std::cos(y * 0.1f),
                            ny = std::sin(x * 0.1f) * std::sin(y * 0.1f);
                const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
                normals_.insert(normals_.end(), { nx / len, ny / len, 1.0f / len });
            }
        }
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const unsigned a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                indices_.insert(indices_.end(), { a, b, d, a, d, c });
            }
        }
        setSceneSize(200.0);
        setLightingEnabled(shading != Unlit);
    }
    int paints = 0;

    // False when the frame did not come within 5 seconds.
    bool frame()
    {
        const int before = paints;
        update();
        QElapsedTimer timer;
        timer.start();
        while (paints == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        makeCurrent();
        glFinish();
        return paints != before;
    }

protected:
    void drawScene() override
    {
        ++paints;
        if (indices_.empty())
            return;
        if (!list_) {
            list_ = glGenLists(1);
            glNewList(list_, GL_COMPILE);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, vertices_.data());
            glNormalPointer(GL_FLOAT, 0, normals_.data());
            glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_INT, indices_.data());
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_VERTEX_ARRAY);
            glEndList();
        }
        glDisable(GL_CULL_FACE);
        glShadeModel(shading_ == Smooth ? GL_SMOOTH : GL_FLAT);
        glColor3f(0.8f, 0.7f, 0.5f);
        glCallList(list_);
    }

private:
    Shading shading_;
    std::vector<float> vertices_, normals_;
    std::vector<unsigned> indices_;
    GLuint list_ = 0;
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void setCounters(benchmark::State& state, int n, int paints, long faults)
{
    const double frames = double(state.iterations());
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["paints"] = paints / frames;
    state.counters["faults"] = double(faults) / frames;
}

void drawMesh(benchmark::State& state)
{
    if (!bench_support::application(bench_support::Platform::DisplayOrChosen)) {
        state.SkipWithError("needs an X display with OpenGL (run under xvfb-run)");
        return;
    }
    const int n = 224;
    MeshWgt w(n, MeshWgt::Shading(state.range(0)));
    w.resize(640, 480);
    w.show();
    if (!w.frame()) {
        state.SkipWithError("no frame");
        return;
    }
    // The default view, spun about the sheet's normal: the same part of the window is covered in
    // every frame.
    VykQuat tilt;
    w.getRotation(&tilt);
    const VykVec3 axis = { 0.0, 0.0, 1.0 };
    const int paints = w.paints;
    const long faults = minorFaults();
    int k = 0;
    for (auto _ : state) {
        VykQuat spin, q;
        vyk_quat_from_axis_angle(&spin, &axis, 0.02 * ++k);
        vyk_quat_mul(&q, &tilt, &spin);
        w.setRotation(q);
        w.frame();
    }
    setCounters(state, n, w.paints - paints, minorFaults() - faults);
}

void rotationDrag(benchmark::State& state)
{
    if (!bench_support::application(bench_support::Platform::DisplayOrChosen)) {
        state.SkipWithError("needs an X display with OpenGL (run under xvfb-run)");
        return;
    }
    const int n = int(state.range(0));
    MeshWgt w(n, MeshWgt::Smooth);
    w.resize(640, 480);
    w.show();
    if (!w.frame()) {
        state.SkipWithError("no frame");
        return;
    }
    Vqt3dNavTool tool(&w);
    w.setTool(&tool);
    sendMouse(&w, QEvent::MouseButtonPress, QPoint(320, 240), Qt::LeftButton, Qt::LeftButton);
    const int paints = w.paints;
    const long faults = minorFaults();
    int k = 0;
    for (auto _ : state) {
        ++k;
        sendMouse(
            &w, QEvent::MouseMove, QPoint(320 + (k % 200), 240 + (k % 100)), Qt::NoButton, Qt::LeftButton);
        w.frame();
    }
    setCounters(state, n, w.paints - paints, minorFaults() - faults);
    sendMouse(&w, QEvent::MouseButtonRelease, QPoint(320, 240), Qt::LeftButton, Qt::NoButton);
    w.setTool(nullptr);
}

} // namespace

// 0: unlit; 1: lit, flat shading; 2: lit, smooth shading. 100352 triangles.
BENCHMARK(drawMesh)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// 0: the empty frame; 224: 100352 triangles, lit and smooth-shaded.
BENCHMARK(rotationDrag)->Arg(0)->Arg(224)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Frame rate of the 3-D widget: a rotation drag over a lit mesh of about 100k triangles (the
// size of a carved model after decimation) and an empty frame, at 640 x 480. Needs an X display
// with OpenGL; run under xvfb-run (Mesa llvmpipe) like the widget tests.
#include "libvqt/vqt/3d_nav_tool.h"
#include "libvqt/vqt/3d_wgt.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

QApplication* application()
{
    static int argc = 1;
    static char name[] = "gl_view_bench";
    static char* argv[] = { name, nullptr };
    // Kept to the end of the process: the platform plug-in cannot be torn down after main returns.
    static QApplication* app = nullptr;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            return nullptr;
        app = new QApplication(argc, argv);
    }
    return app;
}

// A wavy sheet of 2 n² triangles with vertex normals, compiled into a display list at the
// first frame.
class MeshWgt : public Vqt3dWgt
{
public:
    explicit MeshWgt(int n)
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
    }
    int paints = 0;

    void frame()
    {
        const int before = paints;
        update();
        while (paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        makeCurrent();
        glFinish();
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
        glCallList(list_);
    }

private:
    std::vector<float> vertices_, normals_;
    std::vector<unsigned> indices_;
    GLuint list_ = 0;
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void rotationDrag(benchmark::State& state)
{
    if (!application()) {
        state.SkipWithError("needs an X display with OpenGL (run under xvfb-run)");
        return;
    }
    const int n = int(state.range(0));
    MeshWgt w(n);
    w.setSceneSize(200.0);
    w.setLightingEnabled(true);
    w.resize(640, 480);
    w.show();
    w.frame();
    Vqt3dNavTool tool(&w);
    w.setTool(&tool);
    sendMouse(&w, QEvent::MouseButtonPress, QPoint(320, 240), Qt::LeftButton, Qt::LeftButton);
    int k = 0;
    for (auto _ : state) {
        ++k;
        sendMouse(
            &w, QEvent::MouseMove, QPoint(320 + (k % 200), 240 + (k % 100)), Qt::NoButton, Qt::LeftButton);
        w.frame();
    }
    sendMouse(&w, QEvent::MouseButtonRelease, QPoint(320, 240), Qt::LeftButton, Qt::NoButton);
    w.setTool(nullptr);
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// 0: the empty frame (clearing, light, composition); 224: 100352 triangles.
BENCHMARK(rotationDrag)->Arg(0)->Arg(224)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

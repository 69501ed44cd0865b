// Frame rate of the 3-D step's scene widget: a model of 100352 triangles (a wavy sheet with
// texture coordinates) turning in front of the camera at 640 x 480, drawn flat (no texture image)
// and textured (a 1024 x 1024 texture). Each frame is one rotation step, drawn and finished.
// Needs an X display with OpenGL; run under xvfb-run (Mesa llvmpipe) like the widget tests.
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/frame/application.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"
#include "libvyk/quat.h"
#include "libvyk/view.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>

namespace {

QApplication* application()
{
    static int argc = 1;
    static char name[] = "view3d_bench";
    static char* argv[] = { name, nullptr };
    // Kept to the end of the process: the platform plug-in cannot be torn down after main returns.
    static QApplication* app = nullptr;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            return nullptr;
        app = new QApplication(argc, argv);
        Vyk3dApp::initLibrary();
    }
    return app;
}

class CountingWgt : public V3dWgt
{
public:
    using V3dWgt::V3dWgt;
    int paints = 0;

    void frame()
    {
        const int before = paints;
        update();
        QElapsedTimer timer;
        timer.start();
        while (paints == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        makeCurrent();
        glFinish();
    }

protected:
    void drawScene() override
    {
        ++paints;
        V3dWgt::drawScene();
    }
};

// 2 n^2 triangles over [-100, 100]^2 with u, v across the sheet.
V3dMesh* sheet(int n)
{
    V3dMesh* mesh = v3d_mesh_new((n + 1) * (n + 1), (n + 1) * (n + 1), 2 * n * n);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const double x = -100.0 + 200.0 * i / n, y = -100.0 + 200.0 * j / n;
            const VykVec3 p = { x, y, 10.0 * std::sin(x * 0.1) * std::cos(y * 0.1) };
            const VykVec2 uv = { double(i) / n, double(j) / n };
            v3d_mesh_add_vertex(mesh, &p);
            v3d_mesh_add_texcoord(mesh, &uv);
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            v3d_mesh_add_triangle(mesh, a, b, d, a, b, d);
            v3d_mesh_add_triangle(mesh, a, d, c, a, d, c);
        }
    }
    return mesh;
}

VykImage* stripes(int size)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = image->pixels + (size_t(y) * size + x) * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t((x / 32 + y / 32) % 2 ? 220 : 40);
            p[3] = 255;
        }
    return image;
}

void turningModel(benchmark::State& state)
{
    if (!application()) {
        state.SkipWithError("needs an X display with OpenGL (run under xvfb-run)");
        return;
    }
    const bool textured = state.range(0) != 0;
    const int n = 224;
    VDocument document;
    document.setStep(3);
    {
        VLocked holder(document.lockMesh());
        holder->setTexMesh(sheet(n), nullptr);
        holder->setTexture(textured ? stripes(1024) : nullptr);
    }
    CountingWgt widget(&document);
    widget.resize(640, 480);
    widget.show();
    widget.setSceneBox({ 0.0, 0.0, 0.0 }, { 300.0, 300.0, 300.0 });
    widget.frame();

    VykView* view = vyk_view_new();
    const VykVec3 t = { 0.0, 0.0, -350.0 };
    vyk_view_set_translation(view, &t);
    vyk_view_set_fovy(view, 0.7853981633974483);
    int k = 0;
    for (auto _ : state) {
        const double angle = 0.02 * ++k;
        const VykQuat q = { std::sin(angle / 2.0) * 0.6, std::sin(angle / 2.0) * 0.8, 0.0, std::cos(angle / 2.0) };
        vyk_view_set_rotation(view, &q);
        widget.setView(view);
        widget.frame();
    }
    vyk_view_free(view);
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// 0: flat-shaded (no texture image); 1: textured.
BENCHMARK(turningModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Movie frames as the exports make them: 36 turntable frames rendered from a model of 100k
// triangles with its texture, and 24 frames of a masked 12-megapixel photograph (scaled to the
// frame, converted, background filled).
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
// The document tests' image helpers; their fixture folder is not used here.
#define VYK_TEST_DATA ""
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/export/export_movie.h"
#include "apps/vyk3d/vyk3d/frame/application.h"
#include "component/name.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"
#include "libvyk/view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Builds the application once and keeps it for every benchmark; argc and argv are static because
// QApplication keeps referring to them for as long as it lives. The offscreen platform is chosen
// only when QT_QPA_PLATFORM is unset, so a value set by the caller wins.
QApplication* application()
{
    static int argc = 1;
    static char name[] = "export_bench";
    static char* argv[] = { name, nullptr };
    static QApplication* app = nullptr;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        Vyk3dApp::initLibrary();
    }
    return app;
}

// A movie whose frames go nowhere: it reports no type, extension or files, and each frame is
// accepted, so only rendering and conversion are measured.
class NullWriter : public VExportMovieData
{
public:
    NullWriter()
        : VExportMovieData(nullptr)
    {
    }
    QString fileTypeName() const override { return {}; }
    QString extension() const override { return {}; }
    QStringList fileNames() const override { return {}; }
    bool addFrame(VykImage* image, int, VykProgress*) override
    {
        // Reading the first pixel keeps the frame's work from being optimized away.
        benchmark::DoNotOptimize(image->pixels[0]);
        return true;
    }
};

// A textured sphere of rings x segments quads, two triangles each.
V3dMesh* sphere(int rings, int segments)
{
    // Seam and pole vertices are repeated so each gets its own texture coordinate: 250 rings by
    // 200 segments give 251 × 201 = 50451 vertices.
    const int vertices = (rings + 1) * (segments + 1);
    V3dMesh* mesh = v3d_mesh_new(vertices, vertices, rings * segments * 2);
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            // Theta runs from pole to pole, phi once around; the radius is 10.
            const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
            const int i = r * (segments + 1) + s;
            mesh->vertices[i] = VykVec3 { 10 * std::sin(theta) * std::cos(phi), 10 * std::sin(theta) * std::sin(phi),
                10 * std::cos(theta) };
            mesh->texcoords[i] = VykVec2 { double(s) / segments, double(r) / rings };
        }
    }
    int t = 0;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // a and b lie on ring r, c and d below them on ring r + 1; the quad splits into
            // triangles a c b and b c d.
            const int a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
            for (int k : { a, c, b, b, c, d })
                mesh->triangles[t] = mesh->texcoord_triangles[t] = k, ++t;
        }
    }
    mesh->vertex_count = mesh->texcoord_count = vertices;
    // 250 × 200 quads × 6 indices / 3 gives 100000 triangles.
    mesh->triangle_count = t / 3;
    return mesh;
}

void BM_RenderedTurntable36(benchmark::State& state)
{
    if (!application()) {
        state.SkipWithError("no display");
        return;
    }
    VDocument doc;
    {
        VLocked holder(doc.lockMesh());
        holder->setTexMesh(sphere(250, 200), nullptr); // 100k triangles
        holder->setTexture(doc_test::makeImage(512, 512, [](int x, int y) {
            return 0xff000000u | (x << 16) | (y << 8);
        }).release());
    }
    NullWriter movie;
    movie.setDocument(&doc);
    VykView* camera = vyk_view_new();
    // The camera stands 40 units back from a sphere of radius 10.
    const VykVec3 t { 0, 0, -40 };
    vyk_view_set_translation(camera, &t);
    movie.addView("v (1)", camera, 0);
    movie.setRender(true);
    // Preparing and releasing the scene inside the loop puts their cost in every timed iteration.
    for (auto _ : state) {
        movie.prepareScene();
        benchmark::DoNotOptimize(movie.runFrames());
        movie.releaseScene();
    }
    // Each iteration makes 36 frames, so the rate is per frame.
    state.SetItemsProcessed(state.iterations() * 36);
}
BENCHMARK(BM_RenderedTurntable36)->Unit(benchmark::kMillisecond);

void BM_PhotoFrames24(benchmark::State& state)
{
    if (!application()) {
        state.SkipWithError("no display");
        return;
    }
    VDocument doc;
    doc_test::ImageRef photo;
    photo->setPixels(doc_test::makeImage(4000, 3000, [](int x, int y) {
        // Pixels within 1200 of the centre are opaque; the rest have alpha 0 and make the
        // background that the frames fill.
        const bool inside = (x - 2000) * (x - 2000) + (y - 1500) * (y - 1500) < 1200 * 1200;
        return (inside ? 0xff000000u : 0u) | uint32_t((x ^ y) & 0xffffff);
    }).release(), true);
    doc.addImage(photo.get());
    NullWriter movie;
    movie.setDocument(&doc);
    movie.addImage(doc.imageList()->at(0), 0);
    const QString name = movie.viewNames().value(0);
    // The 24 choices match the 24 frames counted per iteration below.
    for (int i = 0; i < 24; ++i)
        movie.choose(name);
    for (auto _ : state) {
        movie.prepareScene();
        benchmark::DoNotOptimize(movie.runFrames());
        movie.releaseScene();
    }
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_PhotoFrames24)->Unit(benchmark::kMillisecond);

} // namespace

// Saving and loading a project of 24 photographs of 1024 x 768 with masks and calibrations, a
// voxel model of 96^3, meshes, an atlas and a 512 x 512 texture.
#include "apps/vyk3d/vyk3d/document/tests/project_support.h"
#include "libvqt/vqt/library_init.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

void application()
{
    static const bool ready = qputenv("QT_QPA_PLATFORM", "offscreen") && Vqt::initLibrary();
    static int argc = 1;
    static char name[] = "project_bench";
    static char* argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    (void)ready;
}

// The project, saved once into a scratch folder.
struct Project {
    QTemporaryDir dir;
    VDocument doc;
    QString file;

    Project()
    {
        project_test::fillDocument(doc, 12, { QStringLiteral("top"), QStringLiteral("bottom") }, 1024, 768, 512, 96);
        file = dir.filePath(QStringLiteral("bench.v3d"));
        doc.save(file);
    }
};

Project& project()
{
    application();
    static Project p;
    return p;
}

void BM_SaveProject(benchmark::State& state)
{
    Project& p = project();
    const QString file = p.dir.filePath(QStringLiteral("again.v3d"));
    for (auto _ : state) {
        if (!p.doc.save(file))
            state.SkipWithError("save failed");
    }
    state.counters["MB"] = double(QFileInfo(p.file).size()) / (1 << 20);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state) {
        VDocument doc;
        if (!doc.load(p.file))
            state.SkipWithError("load failed");
        state.PauseTiming();
        doc.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

} // namespace

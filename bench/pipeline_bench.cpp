// The processing pipeline on 24 photographs of 1280 x 960 (a textured ball on the printed
// pattern) at the default settings (grid 96, texture 512 x 512): from loaded images to the
// textured model, with the time of each step as a counter; and how long a mask stroke's
// beginChange(4) blocks while the voxel, mesh and texture steps run.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/tests/figure_fixture.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace {

QApplication* application()
{
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "pipeline_bench";
        static char* argv[] = { name, nullptr };
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

// The step of a status text (the English ones).
std::string stepName(const QString& text)
{
    const char* names[][2] = { { "Calibrat", "s_calibrate" }, { "voxel", "s_voxel" }, { "atlas", "s_atlas" },
        { "mesh", "s_mesh_and_progressive" }, { "texture", "s_texture" }, { "Load", "s_load" } };
    for (const auto& n : names)
        if (text.contains(QLatin1String(n[0]), Qt::CaseInsensitive))
            return n[1];
    return "s_other";
}

// Records when each step's progress begins and ends, by its status text.
class StepClock : public QObject
{
public:
    QElapsedTimer clock;
    QString text;
    double begun = 0;
    bool open = false;
    std::map<std::string, double> seconds;

    bool event(QEvent* e) override
    {
        if (e->type() != VProgressEventType)
            return QObject::event(e);
        auto* p = static_cast<VProgressEvent*>(e);
        const double now = clock.nsecsElapsed() * 1e-9;
        if (p->kind == VProgressEvent::Begin)
            begun = now, open = true, text.clear();
        else if (p->kind == VProgressEvent::Text)
            text = p->text;
        else if (p->kind == VProgressEvent::End) {
            seconds[stepName(text)] += now - begun;
            open = false;
        }
        return true;
    }
    bool runs(const char* word) const { return open && text.contains(QLatin1String(word), Qt::CaseInsensitive); }
};

const QStringList& photographs()
{
    static QTemporaryDir dir;
    static const QStringList files = figure_fixture::writePhotographs(dir.path(), 24, 1280, 960);
    return files;
}

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// A document with the photographs loaded (step 0: the pipeline loads and stops).
std::unique_ptr<VDocument> loadedDocument(StepClock* clock)
{
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(clock);
    doc->loadImages(photographs(), QStringLiteral("objects"));
    waitFor([&] { return doc->imageList()->count() == photographs().size() && !clock->open; });
    return doc;
}

void BM_PipelineFromLoadedImages(benchmark::State& state)
{
    application();
    std::map<std::string, double> total;
    for (auto _ : state) {
        state.PauseTiming();
        StepClock clock;
        clock.clock.start();
        std::unique_ptr<VDocument> doc = loadedDocument(&clock);
        clock.seconds.clear();
        state.ResumeTiming();
        doc->setStep(3);
        waitFor([&] { return doc->hasTexture(); });
        state.PauseTiming();
        for (const auto& [name, s] : clock.seconds)
            total[name] += s;
        doc.reset();
        state.ResumeTiming();
    }
    for (const auto& [name, s] : total)
        state.counters[name] = benchmark::Counter(s / state.iterations());
}
BENCHMARK(BM_PipelineFromLoadedImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One stroke bracket in the middle of each of the voxel, mesh and texture steps: the time
// beginChange(4) takes to return (the step it meets stops first).
void BM_StrokeBlockingDuringSteps(benchmark::State& state)
{
    application();
    double worst = 0;
    std::map<std::string, double> blocked;
    for (auto _ : state) {
        StepClock clock;
        clock.clock.start();
        std::unique_ptr<VDocument> doc = loadedDocument(&clock);
        doc->setStep(3);
        for (const char* step : { "voxel", "mesh", "generat" }) {
            waitFor([&] { return clock.runs(step); });
            QElapsedTimer inside;
            inside.start();
            waitFor([&] { return inside.elapsed() > 30 || !clock.runs(step); });
            QElapsedTimer timer;
            timer.start();
            doc->beginChange(VChangeMasks);
            const double ms = timer.nsecsElapsed() * 1e-6;
            doc->endChange();
            blocked[step] = std::max(blocked[step], ms);
            worst = std::max(worst, ms);
        }
        waitFor([&] { return doc->hasTexture(); });
    }
    for (const auto& [name, ms] : blocked)
        state.counters[std::string("block_ms_") + name] = ms;
    state.counters["block_ms_worst"] = worst;
}
BENCHMARK(BM_StrokeBlockingDuringSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();

// The processing pipeline on 24 photographs of 1280 x 960 (a textured ball on the printed
// pattern) at the default settings (grid 96, texture 512 x 512): from loaded images to the
// textured model, with the time of each step as a counter; and how long a mask stroke's
// beginChange(4) blocks while the voxel, mesh and texture steps run.
//
// On the figure24 sample photographs (VYK_FIGURE24_DIR, else ../shared/samples/figure24 from the
// working folder, as bench.sh runs): the load step on the photographs as they are and on 12 MP
// copies made at run time, the calibrate step, and the whole road from the files to the textured
// model (loading, automatic masks, every step), each with the worker's pool on one processor
// (threads:1) and on all (threads:0).
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/tests/figure_fixture.h"
#include "apps/vyk3d/vyk3d/document/tests/processor_limit.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "bench/qt_bench_support.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image_ops.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/sysinfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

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
    bench_support::application();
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
    bench_support::application();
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
            double ms = 0;
            {
                VChangeBracket change(doc.get(), VChangeMasks);
                ms = timer.nsecsElapsed() * 1e-6;
            }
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

// A document whose worker's pool has the given number of threads (0: one per processor).
std::unique_ptr<VDocument> documentWithThreads(int threads, StepClock* clock)
{
    std::unique_ptr<VDocument> doc;
    {
        ProcessorLimit limit(threads);
        doc = std::make_unique<VDocument>();
    }
    doc->workerThread()->setEventReceiver(clock);
    return doc;
}

const QStringList& figure24()
{
    static const QStringList files = [] {
        const char* env = std::getenv("VYK_FIGURE24_DIR");
        QDir dir(env && *env ? QString::fromUtf8(env) : QStringLiteral(VYK_SOURCE_DIR "/../shared/samples/figure24"));
        QStringList out;
        for (const QString& name : dir.entryList({ QStringLiteral("view_*.jpg") }, QDir::Files, QDir::Name))
            out << dir.filePath(name);
        return out;
    }();
    return files;
}

// The figure24 photographs enlarged to 4000 x 3000 and written as JPEG files (quality 92).
const QStringList& figure24Large()
{
    static QTemporaryDir dir;
    static const QStringList files = [] {
        QStringList out;
        for (const QString& path : figure24()) {
            VykImage* image = vyk_image_load_jpeg(path.toUtf8().constData());
            if (!image)
                continue;
            VykImage* large = vyk_image_resize(image, 4000, 3000);
            vyk_image_free(image);
            const QString file = dir.path() + "/" + QFileInfo(path).fileName();
            if (large && vyk_image_save_jpeg(large, file.toUtf8().constData(), 92))
                out << file;
            vyk_image_free(large);
        }
        return out;
    }();
    return files;
}

bool allHaveRecords(VDocument& doc)
{
    VImageList* list = doc.imageList();
    for (int i = 0; i < list->count(); ++i) {
        const bool has = VLocked(list->at(i)->calib())->camera() != nullptr;
        if (!has)
            return false;
    }
    return true;
}

void reportSteps(benchmark::State& state, const std::map<std::string, double>& total)
{
    for (const auto& [name, s] : total)
        state.counters[name] = benchmark::Counter(s / state.iterations());
    state.counters["pool_threads"] = state.range(0) > 0 ? state.range(0) : vyk_cpu_count();
}

// The load step on 24 photographs: as they are (1280 x 960) or enlarged to 12 MP. The time is
// from queueing the files to the last image in the document; s_load is the step's own time.
void BM_LoadStep(benchmark::State& state)
{
    bench_support::application();
    const QStringList& files = state.range(1) ? figure24Large() : figure24();
    if (files.isEmpty()) {
        state.SkipWithError("no figure24 photographs (VYK_FIGURE24_DIR)");
        return;
    }
    std::map<std::string, double> total;
    for (auto _ : state) {
        state.PauseTiming();
        StepClock clock;
        clock.clock.start();
        std::unique_ptr<VDocument> doc = documentWithThreads(static_cast<int>(state.range(0)), &clock);
        // From target 0 the queued files raise the target and so wake the worker at once.
        doc->cancel();
        state.ResumeTiming();
        doc->loadImages(files, QStringLiteral("objects"));
        waitFor([&] { return doc->imageList()->count() == files.size() && !clock.open; });
        state.PauseTiming();
        for (const auto& [name, s] : clock.seconds)
            total[name] += s;
        doc.reset();
        state.ResumeTiming();
    }
    reportSteps(state, total);
}
BENCHMARK(BM_LoadStep)
    ->ArgNames({ "threads", "12MP" })
    ->Args({ 1, 0 })
    ->Args({ 0, 0 })
    ->Args({ 1, 1 })
    ->Args({ 0, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The calibrate step on the 24 loaded figure24 photographs.
void BM_CalibrateStep(benchmark::State& state)
{
    bench_support::application();
    if (figure24().isEmpty()) {
        state.SkipWithError("no figure24 photographs (VYK_FIGURE24_DIR)");
        return;
    }
    std::map<std::string, double> total;
    for (auto _ : state) {
        state.PauseTiming();
        StepClock clock;
        clock.clock.start();
        std::unique_ptr<VDocument> doc = documentWithThreads(static_cast<int>(state.range(0)), &clock);
        doc->loadImages(figure24(), QStringLiteral("objects"));
        waitFor([&] { return doc->imageList()->count() == figure24().size() && !clock.open; });
        clock.seconds.clear();
        state.ResumeTiming();
        doc->setStep(1);
        waitFor([&] { return allHaveRecords(*doc) && !clock.open; });
        state.PauseTiming();
        for (const auto& [name, s] : clock.seconds)
            total[name] += s;
        doc.reset();
        state.ResumeTiming();
    }
    reportSteps(state, total);
}
BENCHMARK(BM_CalibrateStep)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole road on the figure24 photographs at the default settings, as the figure24 report runs
// it: the files loaded, masked automatically, then every step to the texture. The time runs from
// queueing the files to the texture in the document (with the worker's waits between passes);
// s_steps is the sum of the steps' own times and s_masks the automatic masks.
void BM_Figure24Road(benchmark::State& state)
{
    bench_support::application();
    const QStringList& files = figure24();
    if (files.isEmpty()) {
        state.SkipWithError("no figure24 photographs (VYK_FIGURE24_DIR)");
        return;
    }
    std::map<std::string, double> total;
    for (auto _ : state) {
        state.PauseTiming();
        StepClock clock;
        clock.clock.start();
        std::unique_ptr<VDocument> doc = documentWithThreads(static_cast<int>(state.range(0)), &clock);
        // From target 0 the queued files raise the target and so wake the worker at once.
        doc->cancel();
        state.ResumeTiming();
        doc->loadImages(files, QStringLiteral("objects"));
        waitFor([&] { return doc->imageList()->count() == files.size() && !clock.open; });
        QElapsedTimer masking;
        masking.start();
        for (int i = 0; i < doc->imageList()->count(); ++i) {
            VChangeBracket change(doc.get(), VChangeMasks);
            doc->imageList()->at(i)->autoMask();
        }
        total["s_masks"] += masking.nsecsElapsed() * 1e-9;
        doc->setStep(3);
        waitFor([&] { return doc->hasTexture(); });
        state.PauseTiming();
        double steps = 0;
        for (const auto& [name, s] : clock.seconds) {
            total[name] += s;
            steps += s;
        }
        total["s_steps"] += steps;
        doc.reset();
        state.ResumeTiming();
    }
    reportSteps(state, total);
}
BENCHMARK(BM_Figure24Road)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();

// Resident memory when a large project is replaced by a small one. The figure24 photographs,
// enlarged to 4000 x 3000 JPEGs (stored at 1024 on the longer side once loaded), make a small
// project of 24 (processed and saved once as a project file) and a large one of N (the 24 files
// linked under new names). In one process: the small project opened and processed alone, then
// New; the large one loaded, masked and processed to the texture; the small one opened over it;
// New again. Each figure is the resident set (VmRSS) in MB at that point, with the peak of the
// large project (VmHWM), the heap's bytes in use and free (mallinfo2), the components alive (the
// class registry's count, which after New must be what it was after the first New) and the time
// New and Open take.
//
// heap: 0 runs with the C library's heap settings as they come; 1 as the application runs: one
// heap for every thread (set at its start) and the thresholds the 3-D widget sets (blocks below
// 32 MB from the heap, 128 MB kept free at its end). Without a filter each case runs in a process
// of its own, so that no case finds the heap another one left.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "bench/qt_bench_support.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image_ops.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/mem_heap.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Figures {
    double resident = 0, peak = 0, heapUsed = 0, heapFree = 0;
    size_t live = 0;
};

// VmRSS and VmHWM of /proc/self/status, in MB.
double statusMB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024.0;
}

// Starts the peak (VmHWM) again from the present resident set.
void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

Figures measure()
{
    const struct mallinfo2 heap = mallinfo2();
    Figures f;
    f.resident = statusMB("VmRSS");
    f.peak = statusMB("VmHWM");
    f.heapUsed = (heap.uordblks + heap.hblkhd) / 1048576.0;
    f.heapFree = heap.fordblks / 1048576.0;
    f.live = Vcom::CClassRegistry::instance()->liveObjectCount();
    return f;
}

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets the events that follow a change run out (deferred deletions, queued results).
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Whether the worker has a step running, from its progress events.
class StepWatch : public QObject
{
public:
    bool open = false;
    bool event(QEvent* e) override
    {
        if (e->type() != VProgressEventType)
            return QObject::event(e);
        const auto* p = static_cast<VProgressEvent*>(e);
        if (p->kind == VProgressEvent::Begin)
            open = true;
        else if (p->kind == VProgressEvent::End)
            open = false;
        return true;
    }
};

struct Photographs {
    QTemporaryDir dir;
    QStringList small; // the 24 views at 4000 x 3000
    QStringList large; // count names linked to them in turn
    QString project; // the small project, processed and saved
};

QStringList figure24()
{
    const char* env = std::getenv("VYK_FIGURE24_DIR");
    QDir dir(
        env && *env ? QString::fromUtf8(env) : QStringLiteral(VYK_SOURCE_DIR "/../shared/samples/figure24"));
    QStringList out;
    for (const QString& name : dir.entryList({ QStringLiteral("view_*.jpg") }, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

// Loads files into the document, masks them automatically and processes them to the texture.
void process(VDocument& doc, StepWatch& watch, const QStringList& files)
{
    if (!files.isEmpty()) {
        doc.cancel();
        doc.loadImages(files, QStringLiteral("objects"));
        waitFor([&] {
            return doc.imageList()->count() == files.size() && !doc.isLoadingImages() && !watch.open;
        });
        for (int i = 0; i < doc.imageList()->count(); ++i) {
            VChangeBracket change(&doc, VChangeMasks);
            doc.imageList()->at(i)->autoMask();
        }
    }
    doc.setStep(3);
    waitFor([&] { return doc.hasTexture(); });
    settle();
}

bool prepare(Photographs* p, int count)
{
    for (const QString& path : figure24()) {
        VykImage* image = vyk_image_load_jpeg(path.toUtf8().constData());
        if (!image)
            return false;
        VykImage* large = vyk_image_resize(image, 4000, 3000);
        vyk_image_free(image);
        const QString file = p->dir.path() + "/" + QFileInfo(path).fileName();
        const bool saved = large && vyk_image_save_jpeg(large, file.toUtf8().constData(), 92);
        vyk_image_free(large);
        if (!saved)
            return false;
        p->small << file;
    }
    if (p->small.isEmpty())
        return false;
    for (int i = 0; i < count; ++i) {
        const QString link = p->dir.path() + QStringLiteral("/copy_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::link(p->small[i % p->small.size()], link))
            return false;
        p->large << link;
    }
    // The small project, processed and saved by a document of its own.
    p->project = p->dir.path() + "/small.v3d";
    VDocument doc;
    StepWatch watch;
    doc.workerThread()->setEventReceiver(&watch);
    process(doc, watch, p->small);
    return doc.save(p->project);
}

void BM_ReplaceLargeProject(benchmark::State& state)
{
    bench_support::application();
    const int count = static_cast<int>(state.range(0));
    if (state.range(1)) {
        vyk_mem_use_one_heap();
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    }
    Photographs photographs;
    if (figure24().isEmpty() || !prepare(&photographs, count)) {
        state.SkipWithError("no figure24 photographs (VYK_FIGURE24_DIR)");
        return;
    }
    // What making the photographs left in the heap is not part of the figures.
    vyk_mem_trim();
    for (auto _ : state) {
        VDocument doc;
        StepWatch watch;
        doc.workerThread()->setEventReceiver(&watch);
        settle();
        const Figures start = measure();

        if (!doc.open(photographs.project)) {
            state.SkipWithError("the small project did not open");
            return;
        }
        process(doc, watch, {});
        const Figures smallAlone = measure();
        doc.clear();
        settle();
        const Figures empty = measure();

        resetPeak();
        process(doc, watch, photographs.large);
        const Figures large = measure();

        QElapsedTimer timer;
        timer.start();
        doc.open(photographs.project);
        const double openSeconds = timer.nsecsElapsed() * 1e-9;
        process(doc, watch, {});
        const Figures smallAfter = measure();

        timer.restart();
        doc.clear();
        const double clearSeconds = timer.nsecsElapsed() * 1e-9;
        settle();
        const Figures cleared = measure();

        state.counters["mb_start"] = start.resident;
        state.counters["mb_small_alone"] = smallAlone.resident;
        state.counters["mb_new"] = empty.resident;
        state.counters["mb_large"] = large.resident;
        state.counters["mb_large_peak"] = large.peak;
        state.counters["mb_small_after"] = smallAfter.resident;
        state.counters["mb_new_after"] = cleared.resident;
        state.counters["heap_used_new_after"] = cleared.heapUsed;
        state.counters["heap_free_new_after"] = cleared.heapFree;
        state.counters["live_new"] = double(empty.live);
        state.counters["live_new_after"] = double(cleared.live);
        state.counters["s_open"] = openSeconds;
        state.counters["s_clear"] = clearSeconds;
    }
}
// The cases: photographs, heap.
constexpr int kCases[][2] = { { 60, 0 }, { 240, 0 }, { 60, 1 }, { 240, 1 } };

BENCHMARK(BM_ReplaceLargeProject)
    ->ArgNames({ "photographs", "heap" })
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const auto& c : kCases)
            b->Args({ c[0], c[1] });
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Runs the program once per case with the case as its filter; the worst exit status.
int runEachCaseAlone(int argc, char** argv)
{
    int worst = 0;
    for (const auto& c : kCases) {
        std::string filter = "--benchmark_filter=photographs:" + std::to_string(c[0]) + "/heap:"
            + std::to_string(c[1]) + "/";
        std::vector<char*> args(argv, argv + argc);
        args.push_back(filter.data());
        args.push_back(nullptr);
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0
            || waitpid(child, &status, 0) != child)
            return 1;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        worst = std::max(worst, code);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        chosen = chosen || std::strncmp(argv[i], "--benchmark_filter", 18) == 0
            || std::strncmp(argv[i], "--benchmark_list", 16) == 0;
    if (!chosen)
        return runEachCaseAlone(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

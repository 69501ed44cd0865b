// The voxel step: the hull builder on 24 photographs of 1024 x 768 (two rings of cameras about a
// ball on the ground) at grids of 96 and 256, with one worker and with one worker per processor,
// the box search alone on a ball and on a column through every photograph at 96, 128 and 256, and
// the surface colour cache of a 96-grid model.
//
// Counters of BM_VoxelBuild, in milliseconds per build: "images" collects the photographs (mask
// planes, matrices), "search" is the box search on the small raw grids, "final" the run-length
// carve at full size with the majority filter.
#include "apps/vyk3d/vyk3d/document/tests/voxel_scene_support.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_hull_builder.h"
#include "bench/bench_support.h"
#include "libvyk/hash.h"
#include "libvyk/progress.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using namespace voxel_test;

const Shape kBall = Shape::ball({ 0, 0, 1 }, 1);

// The scene of the photographs, made once and released at exit before the registry reports
// objects still alive.
struct PhotographedScene {
    VoxelScene scene;
    PhotographedScene()
    {
        scene.addGroup();
        for (const Camera& camera : ring(24, { 0, 0, 1 }, 6, 1024, 768, 900))
            scene.addImage(camera, { kBall });
    }
};

VoxelScene& scene()
{
    static PhotographedScene made;
    return made.scene;
}

// Times of the builder's phases, taken from its progress: the outermost range opens after the
// images are collected, and the last update at or below a quarter ends the box search.
struct PhaseClock {
    Clock::time_point begin, searched;
    bool begun = false;
    VykProgress* progress = vyk_progress_new(
        this, 0, &PhaseClock::onBegin, nullptr, nullptr, &PhaseClock::onUpdate, nullptr, nullptr, 0);
    ~PhaseClock() { vyk_progress_free(progress); }
    static void onBegin(void* user)
    {
        // The final carve opens the outermost range again.
        auto* self = static_cast<PhaseClock*>(user);
        if (!self->begun)
            self->begin = self->searched = Clock::now();
        self->begun = true;
    }
    static void onUpdate(void* user, double fraction)
    {
        if (fraction <= 0.25 + 1e-12)
            static_cast<PhaseClock*>(user)->searched = Clock::now();
    }
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One build of an n^3 model in the box given, on one worker or one per processor, timed whole
// and by phases; the caller frees the volume.
struct TimedBuild {
    PhaseClock phases;
    V3dVolume* volume = nullptr;
    int code = -1;
    Clock::time_point start, end;

    TimedBuild(VoxelScene& scene, unsigned n, const VykVec3& centre, const VykVec3& size, bool single)
    {
        bench_support::runner(single).run([&] {
            VVoxelHullBuilder builder;
            builder.setGridSize(n, n, n);
            builder.setCentre(centre);
            builder.setSize(size);
            start = Clock::now();
            code = builder.build(scene.root(), &volume, phases.progress);
            end = Clock::now();
        });
    }
};

void BM_VoxelBuild(benchmark::State& state)
{
    const unsigned n = unsigned(state.range(0));
    const bool single = state.range(1) == 1;
    VoxelScene& s = scene();
    double images = 0, search = 0, final = 0;
    int64_t kept = 0;
    for (auto _ : state) {
        const TimedBuild b(s, n, { 0, 0, 1 }, { 3, 3, 3 }, single);
        images += ms(b.phases.begin - b.start);
        search += ms(b.phases.searched - b.phases.begin);
        final += ms(b.end - b.phases.searched);
        if (b.code != 0 || !b.volume) {
            state.SkipWithError("the build failed");
            break;
        }
        kept = v3d_volume_count(b.volume);
        v3d_volume_free(b.volume);
    }
    state.counters["images"] = benchmark::Counter(images, benchmark::Counter::kAvgIterations);
    state.counters["search"] = benchmark::Counter(search, benchmark::Counter::kAvgIterations);
    state.counters["final"] = benchmark::Counter(final, benchmark::Counter::kAvgIterations);
    state.counters["kept"] = double(kept);
}

BENCHMARK(BM_VoxelBuild)
    ->ArgNames({ "grid", "single" })
    ->Args({ 96, 1 })
    ->Args({ 96, 0 })
    ->Args({ 256, 1 })
    ->Args({ 256, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The box search alone, in the scene's box as the voxel step gives it, on 24 photographs of 1024 x
// 768: of a ball that the box holds ("fitting", found on the first grid with room on every side),
// and of a column through every photograph ("column", whose fit touches the box's faces on every
// grid). The time is the search's, taken from the builder's progress; "build" is the whole build.
struct SearchScene {
    VoxelScene scene;
    VykVec3 centre, size;
    explicit SearchScene(const Shape& shape)
    {
        scene.addGroup();
        for (const Camera& camera : ring(24, { 0, 0, 1 }, 6, 1024, 768, 900))
            scene.addImage(camera, { shape });
        scene.scene->updateSceneSize();
        centre = scene.scene->center();
        size = scene.scene->size();
    }
};

SearchScene& searchScene(int which)
{
    static SearchScene fitting(kBall);
    static SearchScene column(Shape::box({ -0.3, -0.3, -100 }, { 0.3, 0.3, 100 }));
    return which == 0 ? fitting : column;
}

void BM_BoxSearch(benchmark::State& state)
{
    SearchScene& s = searchScene(int(state.range(0)));
    const unsigned n = unsigned(state.range(1));
    double build = 0;
    for (auto _ : state) {
        const TimedBuild b(s.scene, n, s.centre, s.size, false);
        const bool built = b.code == 0 && b.volume;
        v3d_volume_free(b.volume);
        if (!built) {
            state.SkipWithError("the build failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(b.phases.searched - b.phases.begin).count());
        build += ms(b.end - b.start);
    }
    state.counters["build"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_BoxSearch)
    ->ArgNames({ "column", "grid" })
    ->ArgsProduct({ { 0, 1 }, { 96, 128, 256 } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The colours of every surface voxel of a 96-grid model, sampled from the 24 photographs.
void BM_VoxelColours(benchmark::State& state)
{
    VoxelScene& s = scene();
    VVoxelHullBuilder builder;
    builder.setCentre({ 0, 0, 1 });
    builder.setSize({ 3, 3, 3 });
    V3dVolume* built = nullptr;
    if (builder.build(s.root(), &built, nullptr) != 0 || !built) {
        state.SkipWithError("the build failed");
        return;
    }
    auto model = Vcom::Ref<VVoxel>::adopt(new VVoxel);
    model->setScene(s.root());
    unsigned surface = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model->setVolume(v3d_volume_convert(built, built->storage));
        state.ResumeTiming();
        surface = model->colours()->count;
    }
    state.counters["surface_voxels"] = double(surface);
    state.counters["voxels/s"]
        = benchmark::Counter(double(surface), benchmark::Counter::kIsIterationInvariantRate);
    v3d_volume_free(built);
}

BENCHMARK(BM_VoxelColours)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

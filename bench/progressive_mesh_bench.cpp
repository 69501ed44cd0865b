// Progressive-mesh build and extraction on smoothed carved-like meshes of about 100k, 160k and 1M
// triangles (marching cubes of an ellipsoid body with a ball for a head and a notch cut out, border
// cleared, 8 smoothing rounds). Build: input triangles per second, with one worker and with one per
// processor (the set-up and the first costs run on the parallel jobs); the checksum counter of the
// map and the renumbered triangles shows that both give the same order. Extraction at 10 % and 1 %
// of the vertices: input triangles per second.
// BM_PmBuildFigure24 builds on the 128^3 hull of the figure24 sample's true silhouettes, raw from
// marching cubes and smoothed as the mesh step smooths it (48 rounds), carved over the box with the
// hull builder's 10 % margin (about 136k triangles) or over the hull's own bounds (about 164k,
// finer voxels); it is left out, with a note, when the sample is not found (see bench/figure24.h).
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"

#include "bench/bench_support.h"
#include "bench/figure24.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

// Volume edge lengths giving about 100k, 160k and 1M triangles.
constexpr int kSmall = 177;
constexpr int kHull = 223;
constexpr int kLarge = 557;

V3dMesh* figure(int n)
{
    V3dVolume* volume = bench_support::carved_figure_volume(n);
    V3dMesh* mesh = v3d_volume_marching_cubes(volume);
    v3d_volume_free(volume);
    v3d_mesh_smooth(mesh, 8, 0.9, 0.01, 2.0943951023931953, nullptr);
    return mesh;
}

struct Progressive {
    V3dMesh* source = nullptr; // as the mesh step leaves it
    V3dMesh* ordered = nullptr; // after the build
    V3dVertexMap* map = nullptr;
};

const Progressive& progressive_of(int n)
{
    static std::map<int, Progressive> cache;
    Progressive& p = cache[n];
    if (!p.source) {
        p.source = figure(n);
        p.ordered = v3d_mesh_duplicate(p.source);
        p.map = v3d_pm_build(p.ordered, nullptr, nullptr);
    }
    return p;
}

// Builds from copies of source, with one worker (single) or one per processor.
void build_bench(benchmark::State& state, const V3dMesh* source, bool single)
{
    bench_support::Runner& runner = bench_support::runner(single);
    int64_t triangles = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        V3dMesh* mesh = v3d_mesh_duplicate(source);
        state.ResumeTiming();
        V3dVertexMap* map = nullptr;
        runner.run([&] { map = v3d_pm_build(mesh, nullptr, nullptr); });
        benchmark::DoNotOptimize(map);
        triangles += source->triangle_count;
        state.PauseTiming();
        sum = 0;
        for (int i = 0; map && i < map->count; ++i)
            sum = sum * 31 + static_cast<uint32_t>(map->map[i]);
        for (int64_t k = 0; k < 3 * static_cast<int64_t>(mesh->triangle_count); ++k)
            sum = sum * 31 + static_cast<uint32_t>(mesh->triangles[k]);
        v3d_vertexmap_free(map);
        v3d_mesh_free(mesh);
        state.ResumeTiming();
    }
    state.counters["triangles"] = source->triangle_count;
    state.counters["checksum"] = sum % 1000000;
    state.counters["triangles/s"]
        = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}

// Arguments: volume size, one worker (1) or one per processor (0).
void BM_PmBuild(benchmark::State& state)
{
    build_bench(state, progressive_of(static_cast<int>(state.range(0))).source, state.range(1) != 0);
}
BENCHMARK(BM_PmBuild)
    ->ArgNames({ "n", "single" })
    ->Args({ kSmall, 1 })
    ->Args({ kSmall, 0 })
    ->Args({ kHull, 1 })
    ->Args({ kHull, 0 })
    ->Args({ kLarge, 1 })
    ->Args({ kLarge, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: volume size, kept vertices in per mille.
void BM_PmExtract(benchmark::State& state)
{
    const Progressive& p = progressive_of(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(static_cast<int64_t>(p.ordered->vertex_count) * state.range(1) / 1000);
    int64_t triangles = 0;
    int kept = 0;
    for (auto _ : state) {
        V3dMesh* cut = v3d_pm_extract_mesh(p.ordered, p.map, n);
        kept = cut->triangle_count;
        triangles += p.ordered->triangle_count;
        v3d_mesh_free(cut);
    }
    state.counters["triangles"] = p.ordered->triangle_count;
    state.counters["kept"] = kept;
    state.counters["triangles/s"]
        = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PmExtract)
    ->Args({ kSmall, 100 })
    ->Args({ kSmall, 10 })
    ->Args({ kLarge, 100 })
    ->Args({ kLarge, 10 })
    ->Unit(benchmark::kMillisecond);

// The figure24 hull at 128^3: with the builder's margin or not, raw (smoothing rounds 0) or
// smoothed (48).
const V3dMesh* figure24_hull(bool margin, int iterations)
{
    static std::map<std::pair<bool, int>, V3dMesh*> cache;
    V3dMesh*& mesh = cache[{ margin, iterations }];
    if (!mesh)
        mesh = figure24::hull_mesh(128, iterations, margin);
    return mesh;
}

// Arguments: the builder's margin (1) or the hull's own bounds (0), smoothing rounds, one worker
// (1) or one per processor (0).
void BM_PmBuildFigure24(benchmark::State& state)
{
    const V3dMesh* source = figure24_hull(state.range(0) != 0, static_cast<int>(state.range(1)));
    if (!source) {
        state.SkipWithError("the figure24 sample could not be read");
        return;
    }
    build_bench(state, source, state.range(2) != 0);
}

[[maybe_unused]] const bool figure24_registered = [] {
    if (figure24::folder().empty()) {
        std::fprintf(
            stderr, "figure24 sample not found (set VYK_FIGURE24_DIR): BM_PmBuildFigure24 left out\n");
        return false;
    }
    benchmark::RegisterBenchmark("BM_PmBuildFigure24", BM_PmBuildFigure24)
        ->ArgNames({ "margin", "smoothing", "single" })
        ->Args({ 1, 0, 1 })
        ->Args({ 1, 0, 0 })
        ->Args({ 1, 48, 1 })
        ->Args({ 1, 48, 0 })
        ->Args({ 0, 0, 1 })
        ->Args({ 0, 0, 0 })
        ->Args({ 0, 48, 1 })
        ->Args({ 0, 48, 0 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace

// Progressive-mesh build and extraction on smoothed carved-like meshes of about 100k, 160k and 1M
// triangles (marching cubes of an ellipsoid body with a ball for a head and a notch cut out, border
// cleared, 8 smoothing rounds). Build: input triangles per second, with one worker and with one per
// processor (the set-up and the first costs run on the parallel jobs); the checksum counter of the
// map and the renumbered triangles (every build starts the generator from 1) shows that both give the
// same order. Extraction at 10 % and 1 % of the vertices: input triangles per second.
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"
#include "libvyk/random.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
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

// Arguments: volume size, one worker (1) or one per processor (0).
void BM_PmBuild(benchmark::State& state)
{
    const Progressive& p = progressive_of(static_cast<int>(state.range(0)));
    bench_support::Runner& runner = bench_support::runner(state.range(1) != 0);
    int64_t triangles = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        V3dMesh* mesh = v3d_mesh_duplicate(p.source);
        state.ResumeTiming();
        V3dVertexMap* map = nullptr;
        // Every build draws its tie-breaks from the same start, so each run gives the same checksum.
        runner.run([&] {
            vyk_srand(1);
            map = v3d_pm_build(mesh, nullptr, nullptr);
        });
        benchmark::DoNotOptimize(map);
        triangles += p.source->triangle_count;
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
    state.counters["triangles"] = p.source->triangle_count;
    state.counters["checksum"] = sum % 1000000;
    state.counters["triangles/s"]
        = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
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

} // namespace

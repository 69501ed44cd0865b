// Texture atlas of smoothed marching-cubes meshes of about 20k and 100k triangles (the carved
// shape of the mesh step: an ellipsoid body with a spherical head and a notch cut out) into a
// 2048 x 2048 atlas with the worker's settings. triangles/s counts input triangles per second;
// the efficiency counter is chart area over atlas area.
#include "geometry/atlas.h"
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

V3dMesh* carved_mesh(int n)
{
    V3dVolume* volume = bench_support::carved_figure_volume(n);
    V3dMesh* mesh = v3d_volume_marching_cubes(volume);
    v3d_volume_free(volume);
    v3d_mesh_smooth_taubin(mesh, 24, 0.6, 0.1, nullptr);
    return mesh;
}

const V3dMesh* mesh_of(int n)
{
    static std::map<int, V3dMesh*> meshes;
    V3dMesh*& m = meshes[n];
    if (!m)
        m = carved_mesh(n);
    return m;
}

void BM_AtlasBuild(benchmark::State& state)
{
    const V3dMesh* source = mesh_of(static_cast<int>(state.range(0)));
    const int size = 2048;
    double efficiency = 0.0, charts = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        V3dMesh* mesh = v3d_mesh_duplicate(source);
        state.ResumeTiming();
        V3dChartList* list = v3d_atlas_build(mesh, M_PI / 6, M_PI / 18, 1.5, 1.25, 0, size, size, nullptr);
        state.PauseTiming();
        if (!list) {
            state.SkipWithError("atlas failed");
            v3d_mesh_free(mesh);
            break;
        }
        double area = 0.0;
        for (int i = 0; i < list->count; ++i) {
            const V3dChart* c = list->charts[i];
            for (int t = 0; t < c->triangle_count; ++t) {
                const VykVec2 &a = c->positions[c->corners[3 * t]], &b = c->positions[c->corners[3 * t + 1]],
                              &d = c->positions[c->corners[3 * t + 2]];
                area += 0.5 * std::fabs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x));
            }
        }
        efficiency = area / (static_cast<double>(size) * size);
        charts = list->count;
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
        v3d_mesh_free(mesh);
        state.ResumeTiming();
    }
    state.counters["triangles"] = source->triangle_count;
    state.counters["charts"] = charts;
    state.counters["efficiency"] = efficiency;
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(source->triangle_count), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_AtlasBuild)->Arg(79)->Arg(176)->Unit(benchmark::kMillisecond);

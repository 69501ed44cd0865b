// Marching cubes on carved-like run-length volumes of 128^3 and 256^3 voxels (an ellipsoid body
// with a spherical head and a notch cut out, border cleared, as the mesh step receives them), and
// 48 rounds of crease-preserving smoothing on the resulting meshes, as the mesh step runs them.
// triangles/s counts output triangles per second for marching cubes and triangles times rounds per
// second for smoothing, both by the wall clock (smoothing runs on the thread pool).
// bench/marching_cubes_reference.py times scikit-image on the same volumes.
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

const V3dVolume* volume_of(int n)
{
    static std::map<int, V3dVolume*> volumes;
    V3dVolume*& v = volumes[n];
    if (!v)
        v = bench_support::carved_figure_volume(n);
    return v;
}

void BM_MarchingCubes(benchmark::State& state)
{
    const V3dVolume* volume = volume_of(static_cast<int>(state.range(0)));
    int64_t triangles = 0;
    for (auto _ : state) {
        V3dMesh* mesh = v3d_volume_marching_cubes(volume);
        triangles += mesh->triangle_count;
        state.counters["triangles"] = mesh->triangle_count;
        v3d_mesh_free(mesh);
    }
    state.counters["triangles/s"]
        = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MarchingCubes)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Smooth48(benchmark::State& state)
{
    constexpr int kRounds = 48;
    V3dMesh* source = v3d_volume_marching_cubes(volume_of(static_cast<int>(state.range(0))));
    int64_t work = 0;
    for (auto _ : state) {
        state.PauseTiming();
        V3dMesh* mesh = v3d_mesh_duplicate(source);
        state.ResumeTiming();
        v3d_mesh_smooth(mesh, kRounds, 0.9, 0.01, 2.0943951023931953, nullptr);
        work += static_cast<int64_t>(mesh->triangle_count) * kRounds;
        state.PauseTiming();
        v3d_mesh_free(mesh);
        state.ResumeTiming();
    }
    state.counters["triangles"] = source->triangle_count;
    state.counters["triangles/s"]
        = benchmark::Counter(static_cast<double>(work), benchmark::Counter::kIsRate);
    v3d_mesh_free(source);
}
BENCHMARK(BM_Smooth48)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

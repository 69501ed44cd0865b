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

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

bool occupied(int x, int y, int z, int n)
{
    const double u = (x + 0.5) / n * 2 - 1, v = (y + 0.5) / n * 2 - 1, w = (z + 0.5) / n * 2 - 1;
    const double bu = u / 0.55, bv = v / 0.45, bw = (w + 0.2) / 0.6;
    const bool body = bu * bu + bv * bv + bw * bw <= 1.0;
    const double hu = u, hv = v - 0.1, hw = w - 0.55;
    const bool head = hu * hu + hv * hv + hw * hw <= 0.09;
    const bool notch = u > 0.3 && w < -0.3;
    return (body || head) && !notch;
}

V3dVolume* carved_volume(int n)
{
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RLE, n, n, n);
    const VykVec3 extent = { 2.0, 2.0, 2.0 };
    v3d_volume_set_extent(volume, &extent);
    std::vector<uint8_t> row(static_cast<size_t>(n));
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x)
                row[static_cast<size_t>(x)] = occupied(x, y, z, n) ? 1 : 0;
            v3d_volume_set_row(volume, z, y, row.data());
        }
    v3d_volume_clear_border(volume);
    return volume;
}

const V3dVolume* volume_of(int n)
{
    static std::map<int, V3dVolume*> volumes;
    V3dVolume*& v = volumes[n];
    if (!v)
        v = carved_volume(n);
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

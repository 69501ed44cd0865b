// Silhouette carving of run-length volumes of 128^3 and 256^3 voxels from 24 masks of 1024 x 768,
// as the hull builder's final carve does, with one worker and with one worker per processor.
// voxel_views/s counts voxels times images per second of the whole carve. BM_CarveFigure24 carves
// the true silhouettes of the figure24 sample (1280 x 960) over the box the hull builder would
// choose; it is left out, with a note, when the sample is not found (see bench/figure24.h).
#include "geometry/carve.h"

#include "bench/bench_support.h"
#include "bench/figure24.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// BM_Carve reports an error unless the carve returns this count.
constexpr int kViews = 24;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Masks and matrices of 24 cameras around an object of two overlapping spheres (a body and a
// head), on three rings of 8 at different elevations.
struct Views {
    std::vector<VykImage*> masks;
    std::vector<VykMat4> matrices;

    Views()
    {
        struct Ball {
            double x, y, z, r;
        };
        // A body of radius 0.7 and a head of radius 0.4. Their centres are about 0.77 apart, less
        // than 0.7 + 0.4, so the two spheres overlap.
        const Ball balls[] = {{0, 0, -0.2, 0.7}, {0.15, 0.1, 0.55, 0.4}};
        const double f = 900.0, cx = kWidth / 2.0, cy = kHeight / 2.0;
        for (int i = 0; i < kViews; ++i) {
            // Ring i / 8 turns by 0.3 rad more than the one before; for example, i = 9 gives 2π/8
            // + 0.3. Its elevation is -0.5, 0 or 0.5 rad.
            const double azimuth = 2 * M_PI * (i % 8) / 8 + 0.3 * (i / 8);
            const double elevation = (i / 8 - 1) * 0.5;
            // The camera centre lies at distance 4 from the origin.
            const double c[3] = {4 * std::cos(elevation) * std::cos(azimuth),
                                 4 * std::cos(elevation) * std::sin(azimuth), 4 * std::sin(elevation)};
            // A unit vector from the camera towards the origin, because |c| = 4.
            double fw[3] = {-c[0] / 4, -c[1] / 4, -c[2] / 4};
            // A horizontal vector perpendicular to fw. Its length is cos(elevation), which is at
            // least cos(0.5) > 0, so the division below is never by zero.
            double rt[3] = {fw[1], -fw[0], 0};
            const double rl = std::hypot(rt[0], rt[1]);
            rt[0] /= rl;
            rt[1] /= rl;
            // dn = fw × rt completes the frame. The rows rt, dn, fw rotate world directions into
            // camera axes.
            const double dn[3] = {fw[1] * rt[2] - fw[2] * rt[1], fw[2] * rt[0] - fw[0] * rt[2],
                                  fw[0] * rt[1] - fw[1] * rt[0]};
            const double* rows[3] = {rt, dn, fw};
            double P[3][4];
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k)
                    P[r][k] = rows[r][k];
                // The fourth column is -R·c, so P = [R | -R·c] maps the camera centre to zero.
                P[r][3] = -(rows[r][0] * c[0] + rows[r][1] * c[1] + rows[r][2] * c[2]);
            }
            // m.m[col * 4 + row] is filled column by column. Rows 0 and 1 are the focal length and
            // principal point applied to P, row 2 is the depth, and row 3 stays (0, 0, 0, 1) from
            // the zero initialiser plus m.m[15].
            VykMat4 m{};
            for (int col = 0; col < 4; ++col) {
                m.m[col * 4 + 0] = f * P[0][col] + cx * P[2][col];
                m.m[col * 4 + 1] = f * P[1][col] + cy * P[2][col];
                m.m[col * 4 + 2] = P[2][col];
            }
            m.m[15] = 1;
            matrices.push_back(m);

            VykImage* mask = vyk_image_new(VYK_PIXEL_GRAY8, kWidth, kHeight);
            for (int v = 0; v < kHeight; ++v) {
                for (int u = 0; u < kWidth; ++u) {
                    double d[3];
                    for (int k = 0; k < 3; ++k)
                        d[k] = rows[2][k] + (u - cx) / f * rows[0][k] + (v - cy) / f * rows[1][k];
                    const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    bool hit = false;
                    for (const Ball& b : balls) {
                        const double o[3] = {c[0] - b.x, c[1] - b.y, c[2] - b.z};
                        // t is the distance along the unit ray to the point closest to the ball's
                        // centre. q is the squared distance there, and the pixel is hit when q ≤
                        // r².
                        const double t = -(o[0] * d[0] + o[1] * d[1] + o[2] * d[2]) / dl;
                        double q = 0;
                        for (int k = 0; k < 3; ++k) {
                            const double e = o[k] + t * d[k] / dl;
                            q += e * e;
                        }
                        hit = hit || q <= b.r * b.r;
                    }
                    // 255 inside the silhouette of either sphere, 0 outside.
                    mask->pixels[static_cast<size_t>(v) * kWidth + u] = hit ? 255 : 0;
                }
            }
            masks.push_back(mask);
        }
    }
    ~Views()
    {
        for (VykImage* m : masks)
            vyk_image_free(m);
    }
};

// Built on first use, then shared by every run of BM_Carve.
const Views& views()
{
    static Views v;
    return v;
}

using bench_support::runner;

void BM_Carve(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool single = state.range(1) == 1;
    const Views& v = views();
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RLE, n, n, n);
    const VykVec3 extent{2.2, 2.2, 2.2};
    v3d_volume_set_extent(volume, &extent);
    int result = 0;
    for (auto _ : state) {
        // The reset is left out of the timing, so each iteration times only the carve of a freshly
        // reset volume.
        state.PauseTiming();
        v3d_volume_reset(volume);
        state.ResumeTiming();
        // run() blocks until the task has finished on the runner's thread. When single is set,
        // that thread is pinned to one processor.
        runner(single).run([&] {
            result = v3d_volume_carve(volume, V3D_CARVE_SLICES, kViews, v.masks.data(), v.matrices.data(), nullptr);
        });
    }
    // Only the last iteration's result is checked.
    if (result != kViews)
        state.SkipWithError("carve lost the object");
    // For n = 128 this is 2,097,152 voxels × 24 = 50,331,648 voxel-views per iteration. The rate
    // multiplies this by the iterations and divides by the time.
    state.counters["voxel_views/s"] = benchmark::Counter(static_cast<double>(n) * n * n * kViews,
                                                         benchmark::Counter::kIsIterationInvariantRate);
    state.counters["kept"] = static_cast<double>(v3d_volume_count(volume));
    v3d_volume_free(volume);
}

// Real time is used because the carve runs on the runner's thread, not on the thread that
// benchmark measures by CPU time.
BENCHMARK(BM_Carve)
    ->ArgNames({"n", "single"})
    ->Args({128, 1})
    ->Args({128, 0})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: grid size, one worker (1) or one per processor (0).
void BM_CarveFigure24(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool single = state.range(1) == 1;
    const figure24::Views& v = figure24::views();
    if (!v.ok) {
        state.SkipWithError("the figure24 sample could not be read");
        return;
    }
    V3dVolume* volume = figure24::box_volume(v, n);
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v3d_volume_reset(volume);
        state.ResumeTiming();
        runner(single).run([&] { result = v.carve(volume); });
    }
    // The carve must return the sample's image count, as kViews is checked above.
    if (result != v.count())
        state.SkipWithError("carve lost the object");
    state.counters["voxel_views/s"] = benchmark::Counter(static_cast<double>(n) * n * n * v.count(),
                                                         benchmark::Counter::kIsIterationInvariantRate);
    state.counters["kept"] = static_cast<double>(v3d_volume_count(volume));
    v3d_volume_free(volume);
}

// Runs during static initialisation, before the benchmarks are listed. With no sample folder, only
// the note is printed and nothing is registered.
[[maybe_unused]] const bool figure24_registered = [] {
    if (figure24::folder().empty()) {
        std::fprintf(stderr, "figure24 sample not found (set VYK_FIGURE24_DIR): BM_CarveFigure24 left out\n");
        return false;
    }
    benchmark::RegisterBenchmark("BM_CarveFigure24", BM_CarveFigure24)
        ->ArgNames({"n", "single"})
        ->Args({128, 1})
        ->Args({128, 0})
        ->Args({256, 1})
        ->Args({256, 0})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace

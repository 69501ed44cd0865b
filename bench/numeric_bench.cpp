// Closed-form polynomial roots and lens undistortion: the inner loops of the ellipse residuals
// (one quartic per sample point) and of the undistortion of every detected mark.
#include "calibration/intrinsics.h"
#include "calibration/numeric.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The fixed seed 17 gives the same coefficients on every run, so timings stay comparable, each
// drawn uniformly from [-10, 10).
std::vector<double> random_coefficients(int count)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    std::vector<double> k(static_cast<size_t>(count));
    for (double& v : k)
        v = d(rng);
    return k;
}

void BM_SolveCubic(benchmark::State& state)
{
    // 4 * 1024 values make 1024 cubics of four coefficients each, which is the 1024 items reported
    // per iteration below.
    const std::vector<double> k = random_coefficients(4 * 1024);
    int count = 0;
    double roots[3];
    for (auto _ : state) {
        for (size_t i = 0; i < k.size(); i += 4) {
            // Each cubic takes k[i] to k[i + 3]; count receives how many entries of roots were
            // filled.
            vyk_solve_cubic(k[i], k[i + 1], k[i + 2], k[i + 3], &count, roots);
            // Keeps the solver call from being dropped as unused work.
            benchmark::DoNotOptimize(roots);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_SolveCubic);

void BM_SolveQuartic(benchmark::State& state)
{
    // Five coefficients per quartic, so 5 * 1024 values make 1024 quartics.
    const std::vector<double> k = random_coefficients(5 * 1024);
    int count = 0;
    double roots[4];
    for (auto _ : state) {
        for (size_t i = 0; i < k.size(); i += 5) {
            vyk_solve_quartic(k[i], k[i + 1], k[i + 2], k[i + 3], k[i + 4], &count, roots);
            benchmark::DoNotOptimize(roots);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_SolveQuartic);

void BM_Undistort(benchmark::State& state)
{
    VykIntrinsics in;
    vyk_intrinsics_init(&in);
    in.centre_x = 2000;
    in.centre_y = 1500;
    in.radial = -2e-8; // both branches of the cubic occur over a 12-megapixel frame
    // Points spread uniformly over the whole 4000 x 3000 frame about the centre (2000, 1500), so
    // radii run from zero out to the corners.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 4000), y(0, 3000);
    std::vector<VykVec2> points(1024);
    for (VykVec2& p : points)
        p = { x(rng), y(rng) };
    for (auto _ : state) {
        for (const VykVec2& p : points) {
            VykVec2 out;
            vyk_intrinsics_undistort(&in, &out, &p);
            benchmark::DoNotOptimize(out);
        }
    }
    // Each iteration undistorts all 1024 points.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Undistort);

} // namespace

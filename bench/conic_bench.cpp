// Ellipse fitting and exact ellipse distances: the fit runs once per image region and once per
// robust trial, the distance once per sample of every ellipse pair in each residual evaluation of
// the ellipse refinements.
#include "calibration/conic.h"
#include "calibration/robust.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<VykVec2> noisy_ellipse(int n)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.3);
    const VykEllipse e { { 14, 9 }, { 1800, 1200 }, 0.7 };
    std::vector<VykVec2> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        vyk_ellipse_point_at(&p[i], &e, 2 * M_PI * i / n);
        p[i].x += noise(rng);
        p[i].y += noise(rng);
    }
    return p;
}

void BM_EllipseFit(benchmark::State& state)
{
    const std::vector<VykVec2> p = noisy_ellipse(static_cast<int>(state.range(0)));
    VykEllipse e;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyk_ellipse_fit(&e, static_cast<int>(p.size()), p.data()));
        benchmark::DoNotOptimize(e);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EllipseFit)->Arg(5)->Arg(60);

void BM_EllipseDistance(benchmark::State& state)
{
    const VykEllipse e { { 14, 9 }, { 0, 0 }, 0.7 };
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(-30.0, 30.0);
    std::vector<VykVec2> q(1024);
    for (VykVec2& p : q)
        p = { d(rng), d(rng) };
    for (auto _ : state) {
        double sum = 0.0;
        for (const VykVec2& p : q)
            sum += vyk_ellipse_distance(&e, &p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(q.size()));
}
BENCHMARK(BM_EllipseDistance);

// RANSAC over the boundary of one region: 26 trials of five-point fits plus exact residuals.
void BM_EllipseRansac(benchmark::State& state)
{
    const std::vector<VykVec2> p = noisy_ellipse(120);
    for (auto _ : state) {
        VykRobustModel* model = vyk_ellipse_model_new(1, static_cast<int>(p.size()), p.data());
        VykRobustEstimator* ransac = vyk_robust_ransac_new(26, 1.0, 0.0);
        benchmark::DoNotOptimize(vyk_robust_run(ransac, model, nullptr));
        vyk_robust_estimator_free(ransac);
        vyk_robust_model_free(model);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EllipseRansac);

} // namespace

// Levenberg-Marquardt runs of the size the calibration refines: a camera pose and focal length
// (8 parameters) against the projections of a few dozen pattern marks.
#include "calibration/lm_optimizer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Rotation by Euler angles, translation and focal length fitted to the image of a planar grid.
class GridPose : public VykLmProblem
{
public:
    explicit GridPose(int marks)
        : VykLmProblem(7, 2 * marks, 0)
    {
        const double truth[7] = { 0.2, -0.3, 0.1, 5, -8, -600, 1800 };
        for (int i = 0; i < marks; ++i)
            model.push_back({ 20.0 * (i % 8) - 70, 25.0 * (i / 8) - 60 });
        image.resize(static_cast<size_t>(m));
        project(truth, image.data());
    }
    int residuals(const double* x, double* f) override
    {
        project(x, f);
        for (int i = 0; i < m; ++i)
            f[i] -= image[static_cast<size_t>(i)];
        return m;
    }

private:
    void project(const double* x, double* out) const
    {
        const double ca = std::cos(x[0]), sa = std::sin(x[0]), cb = std::cos(x[1]), sb = std::sin(x[1]);
        const double cc = std::cos(x[2]), sc = std::sin(x[2]);
        for (size_t i = 0; i < model.size(); ++i) {
            const double X = model[i][0], Y = model[i][1];
            // R = Rz(c) Ry(b) Rx(a) applied to (X, Y, 0).
            const double y1 = ca * Y, z1 = sa * Y;
            const double x2 = cb * X + sb * z1, z2 = -sb * X + cb * z1;
            const double x3 = cc * x2 - sc * y1 + x[3], y3 = sc * x2 + cc * y1 + x[4], z3 = z2 + x[5];
            out[2 * i] = -x[6] * x3 / z3;
            out[2 * i + 1] = x[6] * y3 / z3;
        }
    }
    std::vector<std::array<double, 2>> model;
    std::vector<double> image;
};

void BM_LmGridPose(benchmark::State& state)
{
    GridPose problem(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double x[7] = { 0.1, -0.2, 0.0, 0, 0, -500, 1500 };
        VykLmOptimizer optimizer;
        benchmark::DoNotOptimize(vyk_lm_run(&optimizer, &problem, x, 7));
        state.counters["nfev"] = optimizer.nfev;
        vyk_lm_free(&optimizer);
    }
}
BENCHMARK(BM_LmGridPose)->Arg(16)->Arg(64);

} // namespace

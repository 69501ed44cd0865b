// Transforms of 10^7 points by a 4x4 matrix: the inner loop of mesh, volume and camera code. Also
// chains of 3x3 and 4x4 products and rotations, as camera poses and the calibration build them.
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/quat.h"
#include "libvyk/vec.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kPoints = 10'000'000;

const std::vector<VykVec3>& points()
{
    static const std::vector<VykVec3> p = [] {
        std::vector<VykVec3> v(kPoints);
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> d(-100, 100);
        for (auto& x : v)
            x = { d(rng), d(rng), d(rng) };
        return v;
    }();
    return p;
}

VykMat4 transform()
{
    VykMat4 m;
    const VykQuat q = { 0.1, 0.2, 0.3, 0.9 };
    vyk_mat4_identity(&m);
    vyk_mat4_translate(&m, 1, 2, 3);
    vyk_mat4_rotate_quat(&m, &q);
    vyk_mat4_scale_axes(&m, 1.5, 1.5, 1.5);
    return m;
}

void BM_Vec3Transform(benchmark::State& state)
{
    const auto& in = points();
    std::vector<VykVec3> out(in.size());
    const VykMat4 m = transform();
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            vyk_vec3_transform(&out[i], &m, &in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_Vec3Transform)->Unit(benchmark::kMillisecond);

void BM_Vec4TransformDehomogenize(benchmark::State& state)
{
    const auto& in = points();
    std::vector<VykVec4> out(in.size());
    VykMat4 m = transform(), p;
    vyk_mat4_perspective(&p, 0.8, 1, 1000, 1.5);
    vyk_mat4_mul(&m, &p, &m);
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i) {
            const VykVec4 h = { in[i].x, in[i].y, in[i].z, 1.0 };
            vyk_vec4_transform(&out[i], &m, &h);
            vyk_vec4_dehomogenize(&out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_Vec4TransformDehomogenize)->Unit(benchmark::kMillisecond);

// 10^6 steps of M = M · Rx · Rz, renormalised now and then so the values stay finite.
template <class Mat, void (*Identity)(Mat*), void (*RotateX)(Mat*, double), void (*RotateZ)(Mat*, double),
    void (*Mul)(Mat*, const Mat*, const Mat*), void (*Orthonormalize)(Mat*, int)>
void BM_MatrixChain(benchmark::State& state)
{
    constexpr int kSteps = 1'000'000;
    Mat step;
    Identity(&step);
    RotateX(&step, 0.001);
    RotateZ(&step, 0.002);
    for (auto _ : state) {
        Mat m;
        Identity(&m);
        for (int i = 0; i < kSteps; ++i) {
            Mul(&m, &m, &step);
            RotateX(&m, 1e-4);
            RotateZ(&m, -1e-4);
            if ((i & 1023) == 0)
                Orthonormalize(&m, 3);
        }
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * int64_t { kSteps });
}
BENCHMARK(BM_MatrixChain<VykMat3, vyk_mat3_identity, vyk_mat3_rotate_x, vyk_mat3_rotate_z, vyk_mat3_mul,
              vyk_mat3_orthonormalize>)
    ->Name("BM_Mat3Chain")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixChain<VykMat4, vyk_mat4_identity, vyk_mat4_rotate_x, vyk_mat4_rotate_z, vyk_mat4_mul,
              vyk_mat4_orthonormalize>)
    ->Name("BM_Mat4Chain")
    ->Unit(benchmark::kMillisecond);

} // namespace

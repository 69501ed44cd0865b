#include "calibration/refine.h"

#include "calibration/calib_error.h"
#include "calibration/linear_estimation.h"

#include "libvyk/debug.h"
#include "libvyk/mat3.h"
#include "libvyk/quat.h"
#include "libvyk/vec.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPenalty = 2e8;
constexpr double kBadFocal = 1e10;
constexpr double kBadDepth = 1e16;
// Samples per ellipse pair of the transfer error (conic.h).
constexpr int kEllipseSamples = 16;

double quat_penalty(const double* x)
{
    const double e = 1.0 - (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]);
    return kPenalty * e * e;
}

double matrix_penalty(const double* x)
{
    double s = 0.0;
    for (int i = 0; i < 9; ++i)
        s += x[i] * x[i];
    const double e = 1.0 - std::sqrt(s);
    return kPenalty * e * e;
}

void rotation_of(const double* x, VykMat3* R)
{
    VykQuat q { x[0], x[1], x[2], x[3] };
    vyk_quat_normalize(&q);
    vyk_mat3_identity(R);
    vyk_mat3_rotate_quat(R, &q);
}

VykMat3 matrix_of(const double* x)
{
    VykMat3 M;
    for (int i = 0; i < 9; ++i)
        M.m[i] = x[i];
    return M;
}

// K' [r1 r2 t] divided by its Frobenius norm.
void plane_homography(VykMat3* H, const VykMat3* K, const VykMat3* R, const VykVec3* t)
{
    VykMat3 I;
    vyk_mat3_identity(&I);
    vyk_mat3_from_rt(H, R, t);
    vyk_homography_compose(H, K, &I);
}

void run(VykLmProblem* problem, double* x)
{
    VykLmOptimizer optimizer {};
    vyk_lm_run(&optimizer, problem, x, problem->n);
    vyk_lm_free(&optimizer);
}

// Runs a pose problem on normalised quaternions. The quaternion penalty, 2e8 times the squared
// deviation of |q|^2 from 1, is so stiff that the forward-difference Jacobian of lmdif carries an
// error of about 8e8 q_j^2 h in every row even at |q| = 1, as large as the image terms, and the
// refinement stalls a pixel away from the minimum. The drivers therefore evaluate the problem at
// q / |q|: the penalty is then 0 at every evaluation, the radial direction of q leaves the
// residuals unchanged, and the rotation is that of the problem's own decoding.
class UnitQuaternionAdapter : public VykLmProblem
{
public:
    explicit UnitQuaternionAdapter(VykLmProblem* inner)
        : VykLmProblem(inner->n, inner->m, 0)
        , inner(inner)
    {
    }

    int residuals(const double* x, double* fvec) override
    {
        double y[8];
        std::copy(x, x + n, y);
        normalise(y);
        return inner->residuals(y, fvec);
    }

    static void normalise(double* x)
    {
        VykQuat q { x[0], x[1], x[2], x[3] };
        vyk_quat_normalize(&q);
        x[0] = q.x;
        x[1] = q.y;
        x[2] = q.z;
        x[3] = q.w;
    }

    VykLmProblem* inner;
};

void run_pose(VykLmProblem* problem, double* x)
{
    UnitQuaternionAdapter adapter(problem);
    run(&adapter, x);
    UnitQuaternionAdapter::normalise(x);
}

void columns_to_params(double* x, const VykVec3 m[3])
{
    for (int c = 0; c < 3; ++c) {
        x[3 * c] = m[c].x;
        x[3 * c + 1] = m[c].y;
        x[3 * c + 2] = m[c].z;
    }
}

void params_to_columns(VykVec3 m[3], const double* x)
{
    for (int c = 0; c < 3; ++c)
        m[c] = { x[3 * c], x[3 * c + 1], x[3 * c + 2] };
}

} // namespace

VykPoseProblem::VykPoseProblem(int count, const VykMat3* K1, double f0, bool free_focal)
    : VykLmProblem(free_focal ? 8 : 7, count, 0)
    , count(count)
    , K1(*K1)
    , f0(f0)
    , free_focal(free_focal)
{
}

void VykPoseProblem::decode(const double* x, VykMat3* R, VykVec3* t, double* f) const
{
    rotation_of(x, R);
    *t = { x[4], x[5], x[6] };
    *f = free_focal ? x[7] : f0;
}

void VykPoseProblem::scaledK(double f, VykMat3* K) const
{
    *K = K1;
    K->m[0] *= f;
    K->m[4] *= f;
}

VykPointPoseProblem::VykPointPoseProblem(
    int count, const VykVec3* model, const VykVec2* image, const VykMat3* K1, double f0, bool free_focal)
    : VykPoseProblem(count, K1, f0, free_focal)
    , model(model, model + count)
    , image(image, image + count)
    , projected(static_cast<size_t>(count))
{
}

int VykPointPoseProblem::residuals(const double* x, double* fvec)
{
    const double P = quat_penalty(x);
    VykMat3 R, K;
    VykVec3 t;
    double f;
    decode(x, &R, &t, &f);
    double s = 0.0;
    if (free_focal) {
        if (f <= 0.0) {
            for (int i = 0; i < count; ++i)
                fvec[i] = kBadFocal;
            return m;
        }
        // Keeps the focal length within a factor of ten of the reference.
        if (f > 10.0 * f0)
            s = 10.0 * f0 / f;
        else if (f < 0.1 * f0)
            s = 10.0 * f / f0;
    }
    scaledK(f, &K);
    vyk_points_project(count, projected.data(), model.data(), &K, &R, &t);
    for (int i = 0; i < count; ++i) {
        const double dx = projected[i].x - image[i].x, dy = projected[i].y - image[i].y;
        fvec[i] = dx * dx + dy * dy + s + P;
    }
    return m;
}

VykEllipsePoseProblem::VykEllipsePoseProblem(
    int count, const VykEllipse* model, const VykEllipse* image, const VykMat3* K1, double f0, bool free_focal)
    : VykPoseProblem(count, K1, f0, free_focal)
    , model(model, model + count)
    , image(image, image + count)
{
    setSizes(n, kEllipseSamples * count);
}

int VykEllipsePoseProblem::residuals(const double* x, double* fvec)
{
    const double P = quat_penalty(x);
    VykMat3 R, K, H;
    VykVec3 t;
    double f;
    decode(x, &R, &t, &f);
    if (free_focal && f <= 0.0) {
        for (int i = 0; i < m; ++i)
            fvec[i] = kBadFocal;
        return m;
    }
    scaledK(f, &K);
    plane_homography(&H, &K, &R, &t);
    // A quarter of each sample's signed distance: the squares of pair i's residuals add up to its
    // transfer error, and the whole sum to the ellipse term of the calibration's cost.
    for (int i = 0; i < count; ++i) {
        double* r = fvec + kEllipseSamples * i;
        vyk_ellipse_transfer_distances(&H, &model[i], &image[i], r);
        for (int j = 0; j < kEllipseSamples; ++j)
            r[j] = 0.25 * r[j] + P;
    }
    return m;
}

VykPlanePoseProblem::VykPlanePoseProblem(int count, const double* pairs, const VykMat3* K1, double f0)
    : VykLmProblem(8, count, 0)
    , count(count)
    , pairs(pairs)
    , K1(*K1)
    , f0(f0)
    , calls(0)
{
}

int VykPlanePoseProblem::residuals(const double* x, double* fvec)
{
    ++calls;
    const double P = quat_penalty(x);
    VykMat3 R, K = K1, H;
    rotation_of(x, &R);
    const VykVec3 t { x[4], x[5], x[6] };
    const double f = x[7];
    if (f <= 0.0) {
        for (int i = 0; i < count; ++i)
            fvec[i] = kBadFocal;
        return m;
    }
    K.m[0] *= f;
    K.m[4] *= f;
    plane_homography(&H, &K, &R, &t);
    for (int i = 0; i < count; ++i) {
        const double* p = pairs + 4 * i;
        const VykVec2 model { p[0], p[1] }, image { p[2], p[3] };
        fvec[i] = vyk_calib_transfer_error_sq(&image, &model, &H) + P;
    }
    return m;
}

VykHomographyProblem::VykHomographyProblem(int count, const double* pairs)
    : VykLmProblem(9, count, 0)
    , count(count)
    , pairs(pairs)
{
}

int VykHomographyProblem::residuals(const double* x, double* fvec)
{
    const double P = matrix_penalty(x);
    const VykMat3 M = matrix_of(x);
    for (int i = 0; i < count; ++i) {
        const double* p = pairs + 4 * i;
        const VykVec2 source { p[0], p[1] }, target { p[2], p[3] };
        fvec[i] = vyk_calib_transfer_error_sq(&target, &source, &M) + P;
    }
    return m;
}

VykCameraHomographyProblem::VykCameraHomographyProblem(int count, const double* pairs)
    : VykHomographyProblem(count, pairs)
{
}

int VykCameraHomographyProblem::residuals(const double* x, double* fvec)
{
    const double P = matrix_penalty(x);
    const VykMat3 M = matrix_of(x);
    VykMat3 K, R, H;
    VykVec3 t;
    vyk_homography_focals_multi(1, &M, &K, &R, &t);
    vyk_mat3_from_rt(&H, &R, &t);
    vyk_mat3_mul(&H, &K, &H);
    for (int i = 0; i < count; ++i) {
        const double* p = pairs + 4 * i;
        const VykVec2 source { p[0], p[1] }, target { p[2], p[3] };
        fvec[i] = vyk_calib_transfer_error_sq(&target, &source, &H) + P;
    }
    return m;
}

VykEllipseHomographyProblem::VykEllipseHomographyProblem(
    int count, const VykEllipse* source, const VykEllipse* target)
    : VykLmProblem(9, count, 0)
    , count(count)
    , source(source)
    , target(target)
{
}

int VykEllipseHomographyProblem::residuals(const double* x, double* fvec)
{
    const double P = matrix_penalty(x);
    const VykMat3 M = matrix_of(x);
    for (int i = 0; i < count; ++i)
        fvec[i] = vyk_ellipse_transfer_error(&M, &source[i], &target[i]) + P;
    return m;
}

VykDepthProblem::VykDepthProblem(int count, const VykVec3* points, const VykVec2* image, const VykMat3* M)
    : VykLmProblem(count, count * (count - 1) / 2, 1)
    , count(count)
    , points(points, points + count)
    , rays(static_cast<size_t>(count))
    , cosines(static_cast<size_t>(m))
    , distances(static_cast<size_t>(m))
    , first(static_cast<size_t>(m))
    , second(static_cast<size_t>(m))
{
    for (int i = 0; i < count; ++i) {
        const VykVec3 p { image[i].x, image[i].y, 1.0 };
        vyk_vec3_mul_mat3(&rays[i], M, &p);
        vyk_vec3_normalize(&rays[i]);
    }
    vyk_rays_cosines(count, cosines.data(), image, M);
    vyk_points_sq_distances(count, distances.data(), points);
    vyk_pair_indices(count, first.data(), second.data());
    vyk_trace("depth problem: %d points, %d pairs\n", count, m);
}

int VykDepthProblem::residuals(const double* x, double* fvec)
{
    for (int k = 0; k < m; ++k) {
        const double di = x[first[k]], dj = x[second[k]];
        fvec[k] = di < 0.0 || dj < 0.0 ? kBadDepth : di * di + dj * dj - 2.0 * di * dj * cosines[k] - distances[k];
    }
    return m;
}

void VykDepthProblem::jacobian(const double* x, double* fjac)
{
    // m x n by columns.
    for (int e = 0; e < m * n; ++e)
        fjac[e] = 0.0;
    for (int k = 0; k < m; ++k) {
        const int i = first[k], j = second[k];
        const double di = x[i], dj = x[j];
        fjac[k + m * i] = 2.0 * di - 2.0 * dj * cosines[k];
        fjac[k + m * j] = 2.0 * dj - 2.0 * di * cosines[k];
    }
}

void VykDepthProblem::startDepths(double* depths) const
{
    if (count <= 0)
        return;
    depths[0] = count > 1 ? vyk_vec3_distance(&points[0], &points[1]) : 0.0;
    for (int i = 1; i < count; ++i)
        depths[i] = vyk_vec3_distance(&points[0], &points[i]);
}

void vyk_pose_pack_params(double* params, const VykMat3* R, const VykVec3* t, double focal, int flag)
{
    VykQuat q;
    vyk_quat_from_mat3(&q, R);
    params[0] = q.x;
    params[1] = q.y;
    params[2] = q.z;
    params[3] = q.w;
    params[4] = t->x;
    params[5] = t->y;
    params[6] = t->z;
    if (flag)
        params[7] = focal;
}

namespace {

template <typename Problem, typename Model, typename Image>
void refine_pose(VykMat3* R, VykVec3* t, double* focal, int n, const Model* model, const Image* image,
    const VykMat3* K, const VykMat3* R0, const VykVec3* t0, double f0, int free_focal)
{
    VykMat3 K1 = *K;
    K1.m[0] /= f0;
    K1.m[4] /= f0;
    const bool free = free_focal == 1;
    double x[8];
    vyk_pose_pack_params(x, R0, t0, f0, free);
    Problem problem(n, model, image, &K1, f0, free);
    run_pose(&problem, x);
    problem.decode(x, R, t, focal);
}

} // namespace

void vyk_pose_refine_points(VykMat3* R, VykVec3* t, double* focal, int n, const VykVec3* model,
    const VykVec2* image, const VykMat3* K, const VykMat3* R0, const VykVec3* t0, double f0, int free_focal)
{
    refine_pose<VykPointPoseProblem>(R, t, focal, n, model, image, K, R0, t0, f0, free_focal);
}

void vyk_pose_refine_ellipses(VykMat3* R, VykVec3* t, double* focal, int n, const VykEllipse* model,
    const VykEllipse* image, const VykMat3* K, const VykMat3* R0, const VykVec3* t0, double f0, int free_focal)
{
    refine_pose<VykEllipsePoseProblem>(R, t, focal, n, model, image, K, R0, t0, f0, free_focal);
}

void vyk_homography_refine_camera(VykVec3 out[3], int n, const double* pairs, const VykVec3 start[3])
{
    double x[9];
    columns_to_params(x, start);
    VykCameraHomographyProblem problem(n, pairs);
    run(&problem, x);
    params_to_columns(out, x);
}

void vyk_homography_refine(VykVec3 out[3], int n, const double* pairs, const VykVec3 start[3])
{
    double x[9];
    columns_to_params(x, start);
    VykHomographyProblem problem(n, pairs);
    run(&problem, x);
    params_to_columns(out, x);
}

void vyk_homography_refine_ellipses(
    VykVec3 out[3], int n, const VykEllipse* source, const VykEllipse* target, const VykVec3 start[3])
{
    double x[9];
    columns_to_params(x, start);
    VykEllipseHomographyProblem problem(n, source, target);
    run(&problem, x);
    params_to_columns(out, x);
}

void vyk_plane_initial_params(const VykPlanePoseProblem*, double* params, const VykMat3* H, const VykMat3*)
{
    VykVec2 f;
    vyk_homography_focal(&f, H);
    VykMat3 R;
    VykVec3 t;
    vyk_homography_pose(&R, &t, f.x, H);
    vyk_pose_pack_params(params, &R, &t, f.x, 1);
}

void vyk_plane_refine_pose_focal(VykMat3* H, VykMat3* R, VykVec3* t, VykVec2* focal, int n, const double* pairs,
    const VykMat3* K, const VykMat3* start)
{
    VykPlanePoseProblem problem(n, pairs, K, focal->x);
    double x[8];
    vyk_plane_initial_params(&problem, x, start, K);
    run_pose(&problem, x);
    rotation_of(x, R);
    *t = { x[4], x[5], x[6] };
    *focal = { x[7], x[7] };
    VykMat3 D;
    const VykVec3 d { x[7], x[7], 1.0 };
    vyk_mat3_diagonal(&D, &d);
    vyk_mat3_from_rt(H, R, t);
    vyk_mat3_mul(H, &D, H);
    vyk_mat3_normalize(H);
}

int vyk_pose_depths(int n, VykVec3* out, const VykVec3* points, const VykVec2* image, const VykMat3* M,
    const double* start)
{
    if (n <= 0)
        return 1;
    VykDepthProblem problem(n, points, image, M);
    std::vector<double> d(static_cast<size_t>(n));
    if (start)
        d.assign(start, start + n);
    else
        problem.startDepths(d.data());
    run(&problem, d.data());
    for (int i = 0; i < n; ++i) {
        out[i] = problem.rays[i];
        vyk_vec3_scale(&out[i], d[i]);
    }
    return 1;
}

void vyk_quat_rotation_derivatives(VykMat3 out[4], const VykQuat* q)
{
    const double x = q->x, y = q->y, z = q->z, w = q->w;
    // Rows as written, stored by columns.
    auto set = [](VykMat3* M, const double (&r)[9]) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                M->m[3 * col + row] = r[3 * row + col];
    };
    set(&out[0], { 0, 2 * y, 2 * z, 2 * y, -4 * x, -2 * w, 2 * z, 2 * w, -4 * x });
    set(&out[1], { -4 * y, 2 * x, 2 * w, 2 * x, 0, 2 * z, -2 * w, 2 * z, -4 * y });
    set(&out[2], { -4 * z, -2 * w, 2 * x, 2 * w, -4 * z, 2 * y, 2 * x, 2 * y, 0 });
    set(&out[3], { 0, -2 * z, 2 * y, 2 * z, 0, -2 * x, -2 * y, 2 * x, 0 });
}

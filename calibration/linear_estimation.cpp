#include "calibration/linear_estimation.h"

#include "libvyk/debug.h"
#include "libvyk/mat3.h"
#include "libvyk/matrix.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct MatrixDeleter {
    void operator()(VykMatrix* A) const { vyk_matrix_free(A); }
};
using MatrixPtr = std::unique_ptr<VykMatrix, MatrixDeleter>;

// Right singular vector of the smallest singular value of A (rows x cols, rows >= cols); A is
// destroyed. False when the decomposition fails.
bool smallest_right_vector(VykMatrix* A, double* out)
{
    const int cols = A->cols;
    MatrixPtr sigma(vyk_matrix_new(cols, 1)), Vt(vyk_matrix_new(cols, cols));
    if (!sigma || !Vt || !vyk_matrix_svd(A, nullptr, sigma.get(), Vt.get()))
        return false;
    for (int j = 0; j < cols; ++j)
        out[j] = Vt->data[(cols - 1) + cols * j];
    return true;
}

// A^T A of a matrix with fewer rows than columns, so that the decomposition yields a full set of
// right vectors.
MatrixPtr normal_matrix(const VykMatrix* A)
{
    MatrixPtr At(vyk_matrix_clone(A)), N(vyk_matrix_new(A->cols, A->cols));
    if (!At || !N || !vyk_matrix_transpose(At.get()))
        return nullptr;
    vyk_matrix_mul(N.get(), At.get(), A);
    return N;
}

VykVec3 column(const VykMat3* M, int k)
{
    return { M->m[3 * k], M->m[3 * k + 1], M->m[3 * k + 2] };
}

void set_column(VykMat3* M, int k, const VykVec3& v)
{
    M->m[3 * k] = v.x;
    M->m[3 * k + 1] = v.y;
    M->m[3 * k + 2] = v.z;
}

// Rotation from two unit columns of a scaled camera matrix: r3 = r1 x r2, then the nearest
// orthogonal matrix.
void rotation_from_columns(VykMat3* R, const VykVec3& r1, const VykVec3& r2)
{
    VykVec3 r3;
    vyk_vec3_cross(&r3, &r1, &r2);
    set_column(R, 0, r1);
    set_column(R, 1, r2);
    set_column(R, 2, r3);
    vyk_mat3_orthonormalize(R, 10);
}

} // namespace

void vyk_homography_design(int n, const double* pairs, VykMatrix* out)
{
    const int rows = 2 * n;
    double* a = out->data;
    for (int i = 0; i < n; ++i) {
        const double x = pairs[4 * i], y = pairs[4 * i + 1], u = pairs[4 * i + 2], v = pairs[4 * i + 3];
        const double r0[9] = { x, y, 1.0, 0.0, 0.0, 0.0, -x * u, -y * u, -u };
        const double r1[9] = { 0.0, 0.0, 0.0, x, y, 1.0, -x * v, -y * v, -v };
        for (int j = 0; j < 9; ++j) {
            a[2 * i + rows * j] = r0[j];
            a[2 * i + 1 + rows * j] = r1[j];
        }
    }
}

int vyk_homography_fit(double h[9], int n, const double* pairs)
{
    if (n < 4 || !pairs)
        return 0;
    MatrixPtr A(vyk_matrix_new(2 * n, 9));
    if (!A)
        return 0;
    vyk_homography_design(n, pairs, A.get());
    if (2 * n < 9) {
        A = normal_matrix(A.get());
        if (!A)
            return 0;
    }
    if (!smallest_right_vector(A.get(), h))
        return 0;
    for (int i = 0; i < 9; ++i)
        if (std::isinf(h[i]))
            return 0;
    return 1;
}

void vyk_homography_to_mat3(VykMat3* out, const double h[9])
{
    *out = { { h[0], h[3], h[6], h[1], h[4], h[7], h[2], h[5], h[8] } };
}

double vyk_homography_transfer_error_sq(const VykMat3* H, const VykVec2* target, const VykVec2* source)
{
    const double* m = H->m;
    const double w = m[2] * source->x + m[5] * source->y + m[8];
    const double x = (m[0] * source->x + m[3] * source->y + m[6]) / w;
    const double y = (m[1] * source->x + m[4] * source->y + m[7]) / w;
    const double dx = x - target->x, dy = y - target->y;
    return dx * dx + dy * dy;
}

int vyk_homography_compose(VykMat3* P, const VykMat3* Q, const VykMat3* D)
{
    VykMat3 Dinv = *D;
    if (!vyk_mat3_invert(&Dinv))
        return 0;
    vyk_mat3_mul(P, Q, P);
    vyk_mat3_mul(P, P, &Dinv);
    vyk_mat3_normalize(P);
    return 1;
}

void vyk_mat3_from_rt(VykMat3* out, const VykMat3* R, const VykVec3* t)
{
    const VykVec3 r1 = column(R, 0), r2 = column(R, 1), tt = *t;
    set_column(out, 0, r1);
    set_column(out, 1, r2);
    set_column(out, 2, tt);
}

void vyk_mat3_normalize(VykMat3* M)
{
    const double n = vyk_mat3_norm(M);
    if (n > 0.0)
        vyk_mat3_scale(M, 1.0 / n, M);
}

void vyk_points_transform(int n, VykVec3* out, const VykVec3* points, const VykMat3* R, const VykVec3* t)
{
    for (int i = 0; i < n; ++i) {
        vyk_vec3_mul_mat3(&out[i], R, &points[i]);
        vyk_vec3_add(&out[i], &out[i], t);
    }
}

void vyk_points_project(
    int n, VykVec2* out, const VykVec3* points, const VykMat3* K, const VykMat3* R, const VykVec3* t)
{
    // K R and K t once, then one product per point.
    VykMat3 KR;
    vyk_mat3_mul(&KR, K, R);
    VykVec3 Kt;
    vyk_vec3_mul_mat3(&Kt, K, t);
    for (int i = 0; i < n; ++i) {
        VykVec3 p;
        vyk_vec3_mul_mat3(&p, &KR, &points[i]);
        vyk_vec3_add(&p, &p, &Kt);
        out[i] = { p.x / p.z, p.y / p.z };
    }
}

void vyk_homography_vij(double out[6], const VykVec3 h[3], int i, int j)
{
    const VykVec3 &a = h[i], &b = h[j];
    out[0] = a.x * b.x;
    out[1] = a.x * b.y + a.y * b.x;
    out[2] = a.y * b.y;
    out[3] = a.x * b.z + a.z * b.x;
    out[4] = a.y * b.z + a.z * b.y;
    out[5] = a.z * b.z;
}

void vyk_homography_iac_rows(double v12[6], double v11_22[6], const VykVec3 h[3])
{
    double v11[6], v22[6];
    vyk_homography_vij(v12, h, 0, 1);
    vyk_homography_vij(v11, h, 0, 0);
    vyk_homography_vij(v22, h, 1, 1);
    for (int k = 0; k < 6; ++k)
        v11_22[k] = v11[k] - v22[k];
}

void vyk_homography_focals_multi(int n, const VykMat3* H, VykMat3* K, VykMat3* R, VykVec3* t)
{
    if (n <= 0 || !H)
        return;
    if (n <= 1) {
        VykVec3 h[3] = { column(H, 0), column(H, 1), column(H, 2) };
        double v12[6], d[6];
        vyk_homography_iac_rows(v12, d, h);
        const VykVec3 a { v12[0], v12[2], v12[5] }, c { d[0], d[2], d[5] };
        VykVec3 b;
        vyk_vec3_cross(&b, &a, &c);
        if (vyk_vec3_length_sq(&b) <= 1e-8 || b.x * b.x + b.y * b.y <= 1e-8 || b.z / b.x <= 1e-8
            || b.z / b.y <= 1e-8) {
            // Equal focal lengths: h1^T B h1 = h2^T B h2 with B = diag(w, w, 1). The equation
            // holds only for h1 and h2 at their common scale, so both are divided by one factor
            // (scaling each to unit length would make w = 1 whatever the camera).
            VykVec3 h1 = h[0], h2 = h[1];
            const double scale = 1.0 / std::fmax(vyk_vec3_length(&h1), vyk_vec3_length(&h2));
            vyk_vec3_scale(&h1, scale);
            vyk_vec3_scale(&h2, scale);
            const double w
                = (h2.z * h2.z - h1.z * h1.z) / (h1.x * h1.x + h1.y * h1.y - h2.x * h2.x - h2.y * h2.y);
            b = { w, w, 1.0 };
        }
        vyk_vec3_normalize(&b);
        vyk_mat3_identity(K);
        K->m[0] = std::sqrt(std::fabs(b.z / b.x));
        K->m[4] = std::sqrt(std::fabs(b.z / b.y));
    }
    VykMat3 Kinv = *K;
    vyk_mat3_invert(&Kinv);
    for (int i = 0; i < n; ++i) {
        VykVec3 h1 = column(&H[i], 0), h2 = column(&H[i], 1), h3 = column(&H[i], 2);
        VykVec3 r1, r2, tt;
        vyk_vec3_mul_mat3(&r1, &Kinv, &h1);
        vyk_vec3_mul_mat3(&r2, &Kinv, &h2);
        vyk_vec3_mul_mat3(&tt, &Kinv, &h3);
        const double l1 = vyk_vec3_length(&r1), l2 = vyk_vec3_length(&r2);
        vyk_vec3_scale(&r1, 1.0 / l1);
        vyk_vec3_scale(&r2, 1.0 / l2);
        vyk_vec3_scale(&tt, 2.0 / (l1 + l2));
        rotation_from_columns(&R[i], r1, r2);
        t[i] = tt;
    }
}

double vyk_solve2_condition(double a0, double b0, double a1, double b1)
{
    return std::fabs(1.0 / (a0 * b1 - b0 * a1));
}

int vyk_solve2_best(const double b[3], const double a[3], VykVec2* out, const double rhs[3])
{
    int best = -1;
    double best_condition = std::numeric_limits<double>::infinity();
    for (int m = 0; m < 3; ++m) {
        const int i = (m + 1) % 3, j = (m + 2) % 3;
        const double c = vyk_solve2_condition(a[i], b[i], a[j], b[j]);
        if (c < best_condition) {
            best_condition = c;
            best = m;
        }
    }
    if (best < 0) {
        *out = { 0.0, 0.0 };
        return 0;
    }
    const int i = (best + 1) % 3, j = (best + 2) % 3;
    vyk_vec2_solve(out, a[i], b[i], a[j], b[j], rhs[i], rhs[j]);
    return 1;
}

int vyk_homography_focal(VykVec2* out, const VykMat3* H)
{
    const VykVec3 h1 = column(H, 0), h2 = column(H, 1);
    const double p[3] = { h1.x * h2.x + h1.y * h2.y, h1.x * h1.x + h1.y * h1.y, h2.x * h2.x + h2.y * h2.y };
    const double q[3] = { h1.z * h2.z, h1.z * h1.z, h2.z * h2.z };
    const double rhs[3] = { 0.0, 1.0, 1.0 };
    VykVec2 uv;
    if (vyk_solve2_best(q, p, &uv, rhs) && uv.y / uv.x >= 1e-8) {
        const double f = std::sqrt(uv.y / uv.x);
        *out = { f, f };
        return 1;
    }
    // All three equations in the least-squares sense.
    const double pp = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    const double pq = p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    const double qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    vyk_vec2_solve(&uv, pp, pq, pq, qq, p[1] + p[2], q[1] + q[2]);
    if (uv.y / uv.x >= 1e-8) {
        const double f = std::sqrt(uv.y / uv.x);
        *out = { f, f };
        return 1;
    }
    *out = { 0.0, 0.0 };
    return 0;
}

int vyk_homography_focals(VykVec2* out, const VykMat3* H)
{
    const VykVec3 h1 = column(H, 0), h2 = column(H, 1);
    // Rows (h1x h2x, h1y h2y, h1z h2z), (h1x^2, h1y^2, h1z^2), (h2x^2, h2y^2, h2z^2), by columns.
    VykMat3 M { { h1.x * h2.x, h1.x * h1.x, h2.x * h2.x, h1.y * h2.y, h1.y * h1.y, h2.y * h2.y, h1.z * h2.z,
        h1.z * h1.z, h2.z * h2.z } };
    if (std::fabs(1.0 / vyk_mat3_det(&M)) >= 1e6 || !vyk_mat3_invert(&M))
        return vyk_homography_focal(out, H);
    const VykVec3 rhs { 0.0, 1.0, 1.0 };
    VykVec3 s;
    vyk_vec3_mul_mat3(&s, &M, &rhs);
    const double rx = s.z / s.x, ry = s.z / s.y;
    if (!(rx >= 1e-8) || !(ry >= 1e-8)) {
        *out = { 0.0, 0.0 };
        return 0;
    }
    *out = { std::sqrt(rx), std::sqrt(ry) };
    return 1;
}

void vyk_homography_pose(VykMat3* R, VykVec3* t, double f, const VykMat3* H)
{
    // diag(1/f, 1/f, 1) H = s [r1 r2 t]: each rotation column is scaled to unit length, t by the
    // mean of the two scales.
    VykVec3 r1 = column(H, 0), r2 = column(H, 1), tt = column(H, 2);
    for (VykVec3* v : { &r1, &r2, &tt }) {
        v->x /= f;
        v->y /= f;
    }
    const double l1 = vyk_vec3_length(&r1), l2 = vyk_vec3_length(&r2);
    vyk_vec3_scale(&r1, 1.0 / l1);
    vyk_vec3_scale(&r2, 1.0 / l2);
    vyk_vec3_scale(&tt, 2.0 / (l1 + l2));
    rotation_from_columns(R, r1, r2);
    *t = tt;
}

void vyk_pose_face_camera(VykMat3* R, VykVec3* t)
{
    // Centre z = -(column 2 of R) . t.
    const VykVec3 r3 = column(R, 2);
    if (-vyk_vec3_dot(&r3, t) > 0.0)
        return;
    for (int e = 0; e < 6; ++e)
        R->m[e] = -R->m[e];
    vyk_vec3_negate(t);
}

void vyk_points3_centroid(VykVec3* out, int n, const VykVec3* points)
{
    *out = { 0.0, 0.0, 0.0 };
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        vyk_vec3_add(out, out, &points[i]);
    vyk_vec3_scale(out, 1.0 / n);
}

int vyk_absolute_orientation(VykMat3* R, VykVec3* t, int n, const VykVec3* A, const VykVec3* B)
{
    if (n < 3 || !A || !B)
        return 0;
    VykVec3 a0, b0;
    vyk_points3_centroid(&a0, n, A);
    vyk_points3_centroid(&b0, n, B);
    VykMat3 M;
    vyk_mat3_zero(&M);
    for (int i = 0; i < n; ++i) {
        VykVec3 a, b;
        vyk_vec3_sub(&a, &A[i], &a0);
        vyk_vec3_sub(&b, &B[i], &b0);
        vyk_mat3_add_outer(&M, &a, &b);
    }
    VykMat3 P, Qt;
    VykVec3 sigma;
    if (!vyk_mat3_svd(&M, &P, &sigma, &Qt))
        return 0;
    // R = Q diag(1, 1, d) P^T with d = det(Q P^T): the nearest rotation, also when the best
    // orthogonal fit is a reflection (planar or noisy sets).
    VykMat3 Q = Qt, Pt = P;
    vyk_mat3_transpose(&Q);
    vyk_mat3_transpose(&Pt);
    VykMat3 QPt;
    vyk_mat3_mul(&QPt, &Q, &Pt);
    if (vyk_mat3_det(&QPt) < 0.0) {
        for (int r = 0; r < 3; ++r)
            Q.m[6 + r] = -Q.m[6 + r];
        vyk_mat3_mul(&QPt, &Q, &Pt);
    }
    *R = QPt;
    VykVec3 Ra;
    vyk_vec3_mul_mat3(&Ra, R, &a0);
    vyk_vec3_sub(t, &b0, &Ra);
    return 1;
}

void vyk_pose_dlt_design(int n, const VykVec3* model, const VykVec2* normalised, VykMatrix* out)
{
    const int rows = 2 * n;
    double* a = out->data;
    for (int i = 0; i < n; ++i) {
        const double X = model[i].x, Y = model[i].y, Z = model[i].z;
        const double u = normalised[i].x, v = normalised[i].y;
        const double r0[12] = { u * X, u * Y, u * Z, -X, -Y, -Z, 0.0, 0.0, 0.0, -1.0, 0.0, u };
        const double r1[12] = { v * X, v * Y, v * Z, 0.0, 0.0, 0.0, -X, -Y, -Z, 0.0, -1.0, v };
        for (int j = 0; j < 12; ++j) {
            a[2 * i + rows * j] = r0[j];
            a[2 * i + 1 + rows * j] = r1[j];
        }
    }
}

int vyk_pose_dlt(VykMat3* R, VykVec3* t, double* focal, int n, const VykVec3* model, const VykVec2* image,
    const VykMat3* K)
{
    if (n < 6 || !model || !image)
        return 0;
    VykMat3 Kinv = *K;
    if (!vyk_mat3_invert(&Kinv))
        return 0;
    std::vector<VykVec2> normalised(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const VykVec3 p { image[i].x, image[i].y, 1.0 };
        VykVec3 q;
        vyk_vec3_mul_mat3(&q, &Kinv, &p);
        normalised[i] = { q.x / q.z, q.y / q.z };
    }
    MatrixPtr A(vyk_matrix_new(2 * n, 12));
    if (!A)
        return 0;
    vyk_pose_dlt_design(n, model, normalised.data(), A.get());
    double p[12];
    if (!smallest_right_vector(A.get(), p))
        return 0;
    VykVec3 r3 { p[0], p[1], p[2] }, r1 { p[3], p[4], p[5] }, r2 { p[6], p[7], p[8] }, tt { p[9], p[10], p[11] };
    // The solution's sign is free. The camera looks along -z, so the model must lie at negative
    // depth: choose the sign that puts the model's centroid there, which also makes R proper.
    VykVec3 c;
    vyk_points3_centroid(&c, n, model);
    double s = 1.0 / vyk_vec3_length(&r3);
    if ((vyk_vec3_dot(&r3, &c) + tt.z) * s > 0.0)
        s = -s;
    for (VykVec3* v : { &r1, &r2, &r3, &tt })
        vyk_vec3_scale(v, s);
    const double f1 = vyk_vec3_length(&r1), f2 = vyk_vec3_length(&r2);
    tt.x /= f1;
    tt.y /= f2;
    vyk_vec3_scale(&r1, 1.0 / f1);
    vyk_vec3_scale(&r2, 1.0 / f2);
    vyk_mat3_set_row(R, 0, &r1);
    vyk_mat3_set_row(R, 1, &r2);
    vyk_mat3_set_row(R, 2, &r3);
    vyk_trace("result: f1: %f f2: %f t: %f %f %f\n", f1, f2, tt.x, tt.y, tt.z);
    vyk_trace("R linear: \n");
    vyk_mat3_print(R);
    vyk_trace("R lengths: r1: %f r2: %f r1^t*r2: %f r1^t*r3: %f r2^t*r3: %f \n", vyk_vec3_length(&r1),
        vyk_vec3_length(&r2), vyk_vec3_dot(&r1, &r2), vyk_vec3_dot(&r1, &r3), vyk_vec3_dot(&r2, &r3));
    vyk_mat3_orthonormalize(R, 10);
    *t = tt;
    *focal = f1;
    return 1;
}

void vyk_rays_cosines(int n, double* out, const VykVec2* image, const VykMat3* M)
{
    std::vector<VykVec3> rays(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        const VykVec3 p { image[i].x, image[i].y, 1.0 };
        vyk_vec3_mul_mat3(&rays[i], M, &p);
        vyk_vec3_normalize(&rays[i]);
    }
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++k) {
            out[k] = vyk_vec3_dot(&rays[i], &rays[j]);
            vyk_trace("angles[%i]: %f\n", k, out[k]);
        }
}

void vyk_points_sq_distances(int n, double* out, const VykVec3* points)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++k) {
            out[k] = vyk_vec3_distance_sq(&points[i], &points[j]);
            vyk_trace("distances[%i]: %f\n", k, out[k]);
        }
}

void vyk_pair_indices(int n, int* first, int* second)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j, ++k) {
            first[k] = i;
            second[k] = j;
        }
}

#include "libvyk/mat3.h"

#include "libvyk/debug.h"
#include "libvyk/matrix_detail.h"
#include "libvyk/matrix.h"
#include "libvyk/vec.h"

#include <cmath>
#include <memory>

namespace {

constexpr double kTiny = 1e-8;
constexpr double kPi = 3.14159265358979323846;

constexpr VykMat3 kIdentity = { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } };

// Rounding may push a cosine or sine computed from unit data just past ±1.
double clamp_unit(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

struct MatrixDeleter {
    void operator()(VykMatrix* A) const { vyk_matrix_free(A); }
};
using MatrixPtr = std::unique_ptr<VykMatrix, MatrixDeleter>;

} // namespace

void vyk_mat3_zero(VykMat3* M)
{
    *M = VykMat3 {};
}

void vyk_mat3_identity(VykMat3* M)
{
    *M = kIdentity;
}

void vyk_mat3_diagonal(VykMat3* M, const VykVec3* p)
{
    const VykVec3 d = *p;
    *M = VykMat3 {};
    M->m[0] = d.x;
    M->m[4] = d.y;
    M->m[8] = d.z;
}

void vyk_mat3_skew(VykMat3* M, const VykVec3* p)
{
    const VykVec3 v = *p;
    *M = { { 0.0, v.z, -v.y, -v.z, 0.0, v.x, v.y, -v.x, 0.0 } };
}

void vyk_mat3_copy(VykMat3* out, const VykMat3* M)
{
    *out = *M;
}

void vyk_mat3_from_mat4(VykMat3* out, const VykMat4* M)
{
    const double* m = M->m;
    *out = { { m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10] } };
}

void vyk_mat3_set_row(VykMat3* M, int k, const VykVec3* p)
{
    M->m[k] = p->x;
    M->m[3 + k] = p->y;
    M->m[6 + k] = p->z;
}

void vyk_mat3_set_column(VykMat3* M, int k, const VykVec3* p)
{
    M->m[3 * k] = p->x;
    M->m[3 * k + 1] = p->y;
    M->m[3 * k + 2] = p->z;
}

void vyk_mat3_set_row_vec2(VykMat3* M, int k, const VykVec2* e)
{
    M->m[k] = e->x;
    M->m[3 + k] = e->y;
    M->m[6 + k] = k == 2 ? 1.0 : 0.0;
}

void vyk_mat3_set_column_vec2(VykMat3* M, int k, const VykVec2* e)
{
    M->m[3 * k] = e->x;
    M->m[3 * k + 1] = e->y;
    M->m[3 * k + 2] = k == 2 ? 1.0 : 0.0;
}

void vyk_mat3_get_row(const VykMat3* M, int k, VykVec3* out)
{
    *out = { M->m[k], M->m[3 + k], M->m[6 + k] };
}

void vyk_mat3_get_column(const VykMat3* M, int k, VykVec3* out)
{
    *out = { M->m[3 * k], M->m[3 * k + 1], M->m[3 * k + 2] };
}

void vyk_mat3_get_row_vec2(const VykMat3* M, int k, VykVec2* out)
{
    *out = { M->m[k], M->m[3 + k] };
}

void vyk_mat3_get_column_vec2(const VykMat3* M, int k, VykVec2* out)
{
    *out = { M->m[3 * k], M->m[3 * k + 1] };
}

void vyk_mat3_frame(VykMat3* M, const VykVec3* a, const VykVec3* b, int k)
{
    const VykVec3 va = *a, vb = *b;
    VykVec3 n, t;
    vyk_vec3_cross(&n, &va, &vb);
    vyk_vec3_normalize(&n);
    vyk_vec3_cross(&t, &n, &va);
    vyk_vec3_normalize(&t);
    vyk_mat3_set_row(M, (k + 1) % 3, &va);
    vyk_mat3_set_row(M, k, &n);
    vyk_mat3_set_row(M, (k + 2) % 3, &t);
}

void vyk_mat3_transpose(VykMat3* M)
{
    vyk_detail::transpose<3>(M->m);
}

void vyk_mat3_mul(VykMat3* out, const VykMat3* a, const VykMat3* b)
{
    vyk_detail::mul<3>(out->m, a->m, b->m);
}

void vyk_mat3_add(VykMat3* out, const VykMat3* a, const VykMat3* b)
{
    for (int i = 0; i < 9; ++i)
        out->m[i] = a->m[i] + b->m[i];
}

void vyk_mat3_sub(VykMat3* out, const VykMat3* a, const VykMat3* b)
{
    for (int i = 0; i < 9; ++i)
        out->m[i] = a->m[i] - b->m[i];
}

void vyk_mat3_scale(VykMat3* out, double s, const VykMat3* a)
{
    for (int i = 0; i < 9; ++i)
        out->m[i] = s * a->m[i];
}

void vyk_mat3_add_outer(VykMat3* M, const VykVec3* a, const VykVec3* b)
{
    const double u[3] = { a->x, a->y, a->z };
    const double v[3] = { b->x, b->y, b->z };
    vyk_detail::add_outer<3>(M->m, u, v);
}

void vyk_mat3_negate(VykMat3* M)
{
    for (double& e : M->m)
        e = -e;
}

void vyk_mat3_abs(VykMat3* M)
{
    for (double& e : M->m)
        e = std::fabs(e);
}

double vyk_mat3_norm(const VykMat3* M)
{
    return std::sqrt(vyk_detail::distance_sq<3>(M->m, nullptr));
}

double vyk_mat3_distance_sq(const VykMat3* a, const VykMat3* b)
{
    return vyk_detail::distance_sq<3>(a->m, b->m);
}

double vyk_mat3_distance(const VykMat3* a, const VykMat3* b)
{
    return std::sqrt(vyk_mat3_distance_sq(a, b));
}

double vyk_mat3_det(const VykMat3* M)
{
    const double* m = M->m;
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2])
        + m[6] * (m[1] * m[5] - m[4] * m[2]);
}

void vyk_mat3_cofactor(VykMat3* M)
{
    const double* m = M->m;
    VykMat3 c;
    for (int col = 0; col < 3; ++col) {
        const int c1 = (col + 1) % 3, c2 = (col + 2) % 3;
        for (int row = 0; row < 3; ++row) {
            const int r1 = (row + 1) % 3, r2 = (row + 2) % 3;
            // The cyclic choice of the remaining rows and columns carries the sign (-1)^(r+c).
            c.m[3 * col + row] = m[3 * c1 + r1] * m[3 * c2 + r2] - m[3 * c2 + r1] * m[3 * c1 + r2];
        }
    }
    *M = c;
}

int vyk_mat3_invert(VykMat3* M)
{
    return vyk_detail::invert_in_place<3>(M->m, 1e-16);
}

void vyk_mat3_orthonormalize(VykMat3* M, int n)
{
    vyk_detail::orthonormalize<3>(M, n, kIdentity, vyk_mat3_mul, vyk_mat3_transpose);
}

void vyk_mat3_print(const VykMat3* M)
{
    for (int r = 0; r < 3; ++r)
        vyk_trace("%f %f %f\n", M->m[r], M->m[3 + r], M->m[6 + r]);
}

void vyk_mat3_scale_axes(VykMat3* M, double x, double y, double z)
{
    vyk_detail::scale_axes<3>(M->m, x, y, z);
}

void vyk_mat3_scale_axes_vec3(VykMat3* M, const VykVec3* p)
{
    vyk_mat3_scale_axes(M, p->x, p->y, p->z);
}

void vyk_mat3_rotate_x(VykMat3* M, double angle)
{
    double r[9];
    vyk_detail::coordinate_rotation<0>(angle, r);
    vyk_detail::post_multiply_3x3<3>(M->m, r);
}

void vyk_mat3_rotate_y(VykMat3* M, double angle)
{
    double r[9];
    vyk_detail::coordinate_rotation<1>(angle, r);
    vyk_detail::post_multiply_3x3<3>(M->m, r);
}

void vyk_mat3_rotate_z(VykMat3* M, double angle)
{
    double r[9];
    vyk_detail::coordinate_rotation<2>(angle, r);
    vyk_detail::post_multiply_3x3<3>(M->m, r);
}

void vyk_mat3_rotate_quat(VykMat3* M, const VykQuat* q)
{
    double r[9];
    vyk_detail::quat_rotation(q, kTiny, r);
    vyk_detail::post_multiply_3x3<3>(M->m, r);
}

void vyk_mat3_rotate_axis(VykMat3* M, const VykVec3* axis, double angle)
{
    double r[9];
    vyk_detail::axis_rotation(axis, angle, r);
    vyk_detail::post_multiply_3x3<3>(M->m, r);
}

void vyk_mat3_rotate_angles(VykMat3* M, const VykVec3* p)
{
    const double ca = std::cos(p->x), sa = std::sin(p->x);
    const double cb = std::cos(p->y), sb = std::sin(p->y);
    const double cc = std::cos(p->z), sc = std::sin(p->z);
    const double r[9] = { cc * ca - sc * sb * sa, -sc * cb, cc * sa + sc * sb * ca, cc * sb * sa + sc * ca,
        cc * cb, sc * sa - cc * sb * ca, -cb * sa, sb, cb * ca };
    vyk_detail::post_multiply_3x3<3>(M->m, r);
}

void vyk_mat3_to_angles(const VykMat3* M, VykVec3* out)
{
    const double* m = M->m;
    const double c0_length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const double h = std::sqrt(m[6] * m[6] + m[8] * m[8]);
    double azimuth, elevation, roll;
    if (h >= kTiny) {
        azimuth = m[8] > 0 ? -std::asin(clamp_unit(m[6] / h)) : std::asin(clamp_unit(m[6] / h)) + kPi;
        if (azimuth < 0)
            azimuth += 2 * kPi;
        elevation = std::atan(m[7] / h);
        const double d = std::cos(azimuth) * m[0] + std::sin(azimuth) * m[2];
        roll = std::acos(clamp_unit(d / c0_length));
        if (m[1] > 0)
            roll = 2 * kPi - roll;
    } else {
        azimuth = 0.0;
        roll = std::acos(clamp_unit(m[0] / c0_length));
        if (m[7] > 0) {
            elevation = kPi / 2;
            if (m[2] < 0)
                roll = 2 * kPi - roll;
        } else {
            elevation = -kPi / 2;
            if (m[2] > 0)
                roll = 2 * kPi - roll;
        }
    }
    *out = { azimuth, elevation, roll };
}

void vyk_mat3_image_matrix(VykMat3* M, double width, double height)
{
    *M = kIdentity;
    M->m[0] = height / 2;
    M->m[4] = -height / 2;
    M->m[6] = width / 2;
    M->m[7] = height / 2;
    M->m[8] = 1.0;
}

int vyk_mat3_svd(const VykMat3* M, VykMat3* P, VykVec3* sigma, VykMat3* Qt)
{
    MatrixPtr a(vyk_matrix_from_mat3(M));
    MatrixPtr p(vyk_matrix_new(3, 3));
    MatrixPtr qt(vyk_matrix_new(3, 3));
    MatrixPtr s(vyk_vector_new(3));
    if (a && p && qt && s && vyk_matrix_svd(a.get(), p.get(), s.get(), qt.get())) {
        vyk_matrix_to_mat3(qt.get(), Qt);
        vyk_matrix_to_mat3(p.get(), P);
        *sigma = { s->data[0], s->data[1], s->data[2] };
        return 1;
    }
    // Defined outputs after a failure, so that no caller reads what LAPACK left behind.
    *P = kIdentity;
    *Qt = kIdentity;
    *sigma = { 0.0, 0.0, 0.0 };
    return 0;
}

void vyk_mat3_svd_pseudo_inverse(
    VykMat3* Pt, VykVec3* sigma_inv, VykMat3* Q, const VykMat3* P, const VykVec3* sigma, const VykMat3* Qt)
{
    const VykVec3 s = *sigma;
    *Pt = *P;
    vyk_mat3_transpose(Pt);
    *Q = *Qt;
    vyk_mat3_transpose(Q);
    *sigma_inv
        = { s.x > kTiny ? 1.0 / s.x : 0.0, s.y > kTiny ? 1.0 / s.y : 0.0, s.z > kTiny ? 1.0 / s.z : 0.0 };
}

VykVec3* vyk_vec3_rotate_quat(VykVec3* out, const VykQuat* q, const VykVec3* v)
{
    VykMat3 R;
    vyk_detail::quat_rotation(q, kTiny, R.m);
    return vyk_vec3_mul_mat3(out, &R, v);
}

VykVec3* vyk_vec3_solve_svd(VykVec3* out, const VykMat3* M, const VykVec3* v)
{
    VykMat3 P, Qt;
    VykVec3 sigma;
    if (!vyk_mat3_svd(M, &P, &sigma, &Qt))
        return vyk_vec3_zero(out);
    vyk_mat3_svd_pseudo_inverse(&P, &sigma, &Qt, &P, &sigma, &Qt);
    return vyk_vec3_mul_factored(out, &P, &sigma, &Qt, v);
}

#include "libvyk/mat4.h"

#include "libvyk/debug.h"
#include "libvyk/matrix_detail.h"
#include "libvyk/vec.h"

#include <cmath>

namespace {

constexpr double kTiny = 1e-8;

constexpr VykMat4 kIdentity = { { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } };

// Determinant of the 3x3 minor of M without row `skip_row` and column `skip_col`.
double minor3(const double* m, int skip_row, int skip_col)
{
    int rows[3], cols[3];
    for (int i = 0, r = 0, c = 0; i < 4; ++i) {
        if (i != skip_row)
            rows[r++] = i;
        if (i != skip_col)
            cols[c++] = i;
    }
    auto e = [&](int r, int c) { return m[4 * cols[c] + rows[r]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2))
        - e(0, 1) * (e(1, 0) * e(2, 2) - e(2, 0) * e(1, 2))
        + e(0, 2) * (e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1));
}

} // namespace

void vyk_mat4_zero(VykMat4* M)
{
    *M = VykMat4 {};
}

void vyk_mat4_identity(VykMat4* M)
{
    *M = kIdentity;
}

void vyk_mat4_diagonal(VykMat4* M, const VykVec4* h)
{
    *M = VykMat4 {};
    M->m[0] = h->x;
    M->m[5] = h->y;
    M->m[10] = h->z;
    M->m[15] = h->w;
}

void vyk_mat4_copy(VykMat4* out, const VykMat4* M)
{
    *out = *M;
}

void vyk_mat4_from_mat3(VykMat4* out, const VykMat3* a)
{
    const VykMat3 src = *a;
    *out = kIdentity;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            out->m[4 * c + r] = src.m[3 * c + r];
    }
}

void vyk_mat4_set_row_vec3(VykMat4* M, int k, const VykVec3* p)
{
    M->m[k] = p->x;
    M->m[4 + k] = p->y;
    M->m[8 + k] = p->z;
    M->m[12 + k] = k == 3 ? 1.0 : 0.0;
}

void vyk_mat4_set_row(VykMat4* M, int k, const VykVec4* h)
{
    M->m[k] = h->x;
    M->m[4 + k] = h->y;
    M->m[8 + k] = h->z;
    M->m[12 + k] = h->w;
}

void vyk_mat4_set_column_vec3(VykMat4* M, int k, const VykVec3* p)
{
    double* c = M->m + 4 * k;
    c[0] = p->x;
    c[1] = p->y;
    c[2] = p->z;
    c[3] = k == 3 ? 1.0 : 0.0;
}

void vyk_mat4_set_column(VykMat4* M, int k, const VykVec4* h)
{
    double* c = M->m + 4 * k;
    c[0] = h->x;
    c[1] = h->y;
    c[2] = h->z;
    c[3] = h->w;
}

void vyk_mat4_get_row_vec3(const VykMat4* M, int k, VykVec3* out)
{
    *out = { M->m[k], M->m[4 + k], M->m[8 + k] };
}

void vyk_mat4_get_row(const VykMat4* M, int k, VykVec4* out)
{
    *out = { M->m[k], M->m[4 + k], M->m[8 + k], M->m[12 + k] };
}

void vyk_mat4_get_column_vec3(const VykMat4* M, int k, VykVec3* out)
{
    const double* c = M->m + 4 * k;
    *out = { c[0], c[1], c[2] };
}

void vyk_mat4_get_column(const VykMat4* M, int k, VykVec4* out)
{
    const double* c = M->m + 4 * k;
    *out = { c[0], c[1], c[2], c[3] };
}

void vyk_mat4_transpose(VykMat4* M)
{
    vyk_detail::transpose<4>(M->m);
}

void vyk_mat4_mul(VykMat4* out, const VykMat4* a, const VykMat4* b)
{
    vyk_detail::mul<4>(out->m, a->m, b->m);
}

void vyk_mat4_add(VykMat4* out, const VykMat4* a, const VykMat4* b)
{
    for (int i = 0; i < 16; ++i)
        out->m[i] = a->m[i] + b->m[i];
}

void vyk_mat4_sub(VykMat4* out, const VykMat4* a, const VykMat4* b)
{
    for (int i = 0; i < 16; ++i)
        out->m[i] = a->m[i] - b->m[i];
}

void vyk_mat4_scale(VykMat4* out, double s, const VykMat4* a)
{
    for (int i = 0; i < 16; ++i)
        out->m[i] = s * a->m[i];
}

void vyk_mat4_add_outer(VykMat4* M, const VykVec4* u, const VykVec4* v)
{
    const double uu[4] = { u->x, u->y, u->z, u->w };
    const double vv[4] = { v->x, v->y, v->z, v->w };
    vyk_detail::add_outer<4>(M->m, uu, vv);
}

void vyk_mat4_negate(VykMat4* M)
{
    for (double& e : M->m)
        e = -e;
}

void vyk_mat4_abs(VykMat4* M)
{
    for (double& e : M->m)
        e = std::fabs(e);
}

double vyk_mat4_norm(const VykMat4* M)
{
    return std::sqrt(vyk_detail::distance_sq<4>(M->m, nullptr));
}

double vyk_mat4_distance_sq(const VykMat4* a, const VykMat4* b)
{
    return vyk_detail::distance_sq<4>(a->m, b->m);
}

double vyk_mat4_distance(const VykMat4* a, const VykMat4* b)
{
    return std::sqrt(vyk_mat4_distance_sq(a, b));
}

double vyk_mat4_det(const VykMat4* M)
{
    // Expansion along the first column.
    double det = 0.0;
    for (int r = 0; r < 4; ++r) {
        const double cof = ((r & 1) ? -1.0 : 1.0) * minor3(M->m, r, 0);
        det += M->m[r] * cof;
    }
    return det;
}

void vyk_mat4_adjugate(VykMat4* M)
{
    VykMat4 adj;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // adj(c, r) = cofactor(r, c).
            adj.m[4 * r + c] = (((r + c) & 1) ? -1.0 : 1.0) * minor3(M->m, r, c);
        }
    }
    *M = adj;
}

int vyk_mat4_invert(VykMat4* M)
{
    return vyk_detail::invert_in_place<4>(M->m, kTiny);
}

void vyk_mat4_orthonormalize(VykMat4* M, int n)
{
    vyk_detail::orthonormalize<4>(M, n, kIdentity, vyk_mat4_mul, vyk_mat4_transpose);
}

void vyk_mat4_print(const VykMat4* M)
{
    for (int r = 0; r < 4; ++r)
        vyk_trace("%f %f %f %f\n", M->m[r], M->m[4 + r], M->m[8 + r], M->m[12 + r]);
}

void vyk_mat4_translate(VykMat4* M, double x, double y, double z)
{
    // Only rows 0 to 2: the fourth row of the matrices this serves is (0, 0, 0, 1).
    double* m = M->m;
    for (int r = 0; r < 3; ++r)
        m[12 + r] += x * m[r] + y * m[4 + r] + z * m[8 + r];
}

void vyk_mat4_translate_vec3(VykMat4* M, const VykVec3* p)
{
    vyk_mat4_translate(M, p->x, p->y, p->z);
}

void vyk_mat4_scale_axes(VykMat4* M, double x, double y, double z)
{
    vyk_detail::scale_axes<4>(M->m, x, y, z);
}

void vyk_mat4_scale_axes_vec3(VykMat4* M, const VykVec3* p)
{
    vyk_mat4_scale_axes(M, p->x, p->y, p->z);
}

void vyk_mat4_rotate_x(VykMat4* M, double angle)
{
    double r[9];
    vyk_detail::coordinate_rotation<0>(angle, r);
    vyk_detail::post_multiply_3x3<4>(M->m, r);
}

void vyk_mat4_rotate_y(VykMat4* M, double angle)
{
    double r[9];
    vyk_detail::coordinate_rotation<1>(angle, r);
    vyk_detail::post_multiply_3x3<4>(M->m, r);
}

void vyk_mat4_rotate_z(VykMat4* M, double angle)
{
    double r[9];
    vyk_detail::coordinate_rotation<2>(angle, r);
    vyk_detail::post_multiply_3x3<4>(M->m, r);
}

void vyk_mat4_rotate_quat(VykMat4* M, const VykQuat* q)
{
    double r[9];
    vyk_detail::quat_rotation(q, kTiny, r);
    vyk_detail::post_multiply_3x3<4>(M->m, r);
}

void vyk_mat4_rotate_axis(VykMat4* M, const VykVec3* axis, double angle)
{
    double r[9];
    vyk_detail::axis_rotation(axis, angle, r);
    vyk_detail::post_multiply_3x3<4>(M->m, r);
}

void vyk_mat4_look_at(VykMat4* M, const VykVec3* eye, const VykVec3* target, double roll)
{
    const VykVec3 e = *eye;
    VykVec3 f, s, u;
    const VykVec3 up = { 0.0, 0.0, 1.0 };
    vyk_vec3_sub(&f, target, &e);
    vyk_vec3_normalize(&f);
    vyk_vec3_cross(&s, &f, &up);
    vyk_vec3_cross(&u, &s, &f);
    vyk_vec3_normalize(&s);
    vyk_vec3_normalize(&u);
    VykMat4 B = kIdentity;
    vyk_mat4_set_row_vec3(&B, 0, &s);
    vyk_mat4_set_row_vec3(&B, 1, &f);
    vyk_mat4_set_row_vec3(&B, 2, &u);
    VykMat4 R = kIdentity;
    vyk_mat4_rotate_y(&R, roll);
    vyk_mat4_mul(M, &R, &B);
    vyk_mat4_translate(M, -e.x, -e.y, -e.z);
}

void vyk_mat4_perspective(VykMat4* M, double fovy, double znear, double zfar, double aspect)
{
    const double h = std::tan(fovy / 2.0);
    *M = VykMat4 {};
    double* m = M->m;
    if (std::fabs(znear) >= kTiny) {
        const double top = znear * h, bottom = -top, right = aspect * top, left = -right;
        m[0] = 2.0 * znear / (right - left);
        m[5] = 2.0 * znear / (top - bottom);
        m[8] = (right + left) / (right - left);
        m[9] = (top + bottom) / (top - bottom);
        m[10] = -(zfar + znear) / (zfar - znear);
        m[11] = -1.0;
        m[14] = -2.0 * zfar * znear / (zfar - znear);
    } else {
        m[0] = 1.0 / (h * aspect);
        m[5] = 1.0 / h;
        m[10] = -1.0;
        m[11] = -1.0;
    }
}

void vyk_mat4_viewport(VykMat4* M, double width, double height)
{
    *M = VykMat4 {};
    M->m[0] = width / 2.0;
    M->m[5] = -height / 2.0;
    M->m[10] = 1.0;
    M->m[12] = width / 2.0;
    M->m[13] = height / 2.0;
    M->m[15] = 1.0;
}

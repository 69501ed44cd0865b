// 3- and 4-component vectors: arithmetic, normalisation, homogeneous division, spherical angles,
// matrix transforms, bounding boxes and Hermite interpolation.
//
// The output is the first argument and may be the same record as any vector argument (not an
// element of an array argument). Lengths, homogeneous divisors and cosines below 1e-8 count as
// zero; the fallbacks are part of each contract. Matrix products treat the vector as a column
// (M · v) with M stored by columns. Nothing allocates and nothing keeps state, so every function may
// run on any number of threads at once.
#pragma once

#include "libvyk/math_types.h"

#include <cmath>

// ---- 3 components -------------------------------------------------------------------------------

inline VykVec3* vyk_vec3_zero(VykVec3* out)
{
    *out = { 0.0, 0.0, 0.0 };
    return out;
}

inline VykVec3* vyk_vec3_set(VykVec3* out, double x, double y, double z)
{
    *out = { x, y, z };
    return out;
}

// (x, y, 0).
inline VykVec3* vyk_vec3_from_vec2(VykVec3* out, const VykVec2* v)
{
    *out = { v->x, v->y, 0.0 };
    return out;
}

inline void vyk_vec3_copy(VykVec3* out, const VykVec3* a)
{
    *out = *a;
}

inline void vyk_vec3_assign(VykVec3* out, const VykVec3* a)
{
    *out = *a;
}

inline VykVec3* vyk_vec3_negate(VykVec3* v)
{
    *v = { -v->x, -v->y, -v->z };
    return v;
}

inline VykVec3* vyk_vec3_abs(VykVec3* v)
{
    *v = { std::fabs(v->x), std::fabs(v->y), std::fabs(v->z) };
    return v;
}

inline void vyk_vec3_add(VykVec3* out, const VykVec3* a, const VykVec3* b)
{
    *out = { a->x + b->x, a->y + b->y, a->z + b->z };
}

inline void vyk_vec3_sub(VykVec3* out, const VykVec3* a, const VykVec3* b)
{
    *out = { a->x - b->x, a->y - b->y, a->z - b->z };
}

// Component-wise product.
inline void vyk_vec3_mul(VykVec3* out, const VykVec3* a, const VykVec3* b)
{
    *out = { a->x * b->x, a->y * b->y, a->z * b->z };
}

inline VykVec3* vyk_vec3_scale(VykVec3* v, double s)
{
    *v = { s * v->x, s * v->y, s * v->z };
    return v;
}

inline VykVec3* vyk_vec3_cross(VykVec3* out, const VykVec3* a, const VykVec3* b)
{
    *out = { a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x };
    return out;
}

inline double vyk_vec3_dot(const VykVec3* a, const VykVec3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

inline double vyk_vec3_length_sq(const VykVec3* a)
{
    return a->x * a->x + a->y * a->y + a->z * a->z;
}

inline double vyk_vec3_length(const VykVec3* a)
{
    return std::sqrt(vyk_vec3_length_sq(a));
}

inline double vyk_vec3_distance_sq(const VykVec3* a, const VykVec3* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

inline double vyk_vec3_distance(const VykVec3* a, const VykVec3* b)
{
    return std::sqrt(vyk_vec3_distance_sq(a, b));
}

// 1 when every component differs by at most eps.
inline int vyk_vec3_equal_eps(const VykVec3* a, const VykVec3* b, double eps)
{
    return std::fabs(a->x - b->x) <= eps && std::fabs(a->y - b->y) <= eps && std::fabs(a->z - b->z) <= eps;
}

inline void vyk_vec3_min(VykVec3* out, const VykVec3* a, const VykVec3* b)
{
    *out = { a->x <= b->x ? a->x : b->x, a->y <= b->y ? a->y : b->y, a->z <= b->z ? a->z : b->z };
}

inline void vyk_vec3_max(VykVec3* out, const VykVec3* a, const VykVec3* b)
{
    *out = { a->x >= b->x ? a->x : b->x, a->y >= b->y ? a->y : b->y, a->z >= b->z ? a->z : b->z };
}

// In place; a vector shorter than 1e-8 becomes (0, 0, 1).
inline void vyk_vec3_normalize(VykVec3* v)
{
    const double l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (l < 1e-8) {
        *v = { 0.0, 0.0, 1.0 };
        return;
    }
    const double r = 1.0 / l;
    *v = { v->x * r, v->y * r, v->z * r };
}

// (x/z, y/z, 1); (0, 0, 1) when |z| < 1e-8.
void vyk_vec3_dehomogenize(VykVec3* v);
// (x/z, y/z, z); (0, 0, 1) when |z| < 1e-8.
void vyk_vec3_dehomogenize_xy(VykVec3* v);

inline VykVec3* vyk_vec3_homogenize(VykVec3* v)
{
    *v = { v->x * v->z, v->y * v->z, v->z };
    return v;
}

inline VykVec3* vyk_vec3_lerp(VykVec3* out, const VykVec3* a, const VykVec3* b, double t)
{
    *out = { a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t };
    return out;
}

// Cubic Hermite point from p0 (tangent m0) to p1 (tangent m1); note the argument order.
VykVec3* vyk_vec3_hermite(
    VykVec3* out, const VykVec3* p0, const VykVec3* m0, const VykVec3* m1, const VykVec3* p1, double t);

// Unit normal of the triangle: normalize((p3 - p2) x (p1 - p2)); (0, 0, 1) when degenerate.
// Corners running counter-clockwise seen from a viewpoint give a normal towards it.
void vyk_vec3_triangle_normal(VykVec3* out, const VykVec3* p1, const VykVec3* p2, const VykVec3* p3);

// Unit vector of azimuth a (in the x-y plane from +x towards +y) and elevation e (towards +z).
VykVec3* vyk_vec3_from_angles(VykVec3* out, double azimuth, double elevation);
// Inverse of vyk_vec3_from_angles for a unit vector; the azimuth is 0 when the vector is vertical.
void vyk_vec3_to_angles(const VykVec3* v, double* azimuth, double* elevation);

// M · v.
inline VykVec3* vyk_vec3_mul_mat3(VykVec3* out, const VykMat3* M, const VykVec3* v)
{
    const double* m = M->m;
    const double x = v->x, y = v->y, z = v->z;
    *out = { m[0] * x + m[3] * y + m[6] * z, m[1] * x + m[4] * y + m[7] * z, m[2] * x + m[5] * y + m[8] * z };
    return out;
}

// The first three rows of M · (x, y, z, 1); no division by the fourth row.
inline VykVec3* vyk_vec3_transform(VykVec3* out, const VykMat4* M, const VykVec3* v)
{
    const double* m = M->m;
    const double x = v->x, y = v->y, z = v->z;
    *out = { m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
        m[2] * x + m[6] * y + m[10] * z + m[14] };
    return out;
}

// B · diag(s) · A · v, as a singular value decomposition applies its factors.
VykVec3* vyk_vec3_mul_factored(
    VykVec3* out, const VykMat3* A, const VykVec3* s, const VykMat3* B, const VykVec3* v);

// Axis-aligned box of n points; both corners (0, 0, 0) when n <= 0.
void vyk_vec3_bounds(VykVec3* min, VykVec3* max, int n, const VykVec3* points);
// Replaces the box given in min and max by the box of its eight corners transformed by M.
void vyk_vec3_transform_box(VykVec3* min, VykVec3* max, const VykMat4* M);
// Mean of n >= 1 points; n = 0 gives (0, 0, 0).
VykVec3* vyk_vec3_centroid(VykVec3* out, int n, const VykVec3* points);

// Writes "%g %g %g\n" to the trace output.
void vyk_vec3_print(const VykVec3* v);

// ---- 4 components -------------------------------------------------------------------------------

inline VykVec4* vyk_vec4_zero(VykVec4* out)
{
    *out = { 0.0, 0.0, 0.0, 0.0 };
    return out;
}

inline VykVec4* vyk_vec4_set(VykVec4* out, double x, double y, double z, double w)
{
    *out = { x, y, z, w };
    return out;
}

// (x, y, z, 0).
inline VykVec4* vyk_vec4_from_vec3(VykVec4* out, const VykVec3* v)
{
    *out = { v->x, v->y, v->z, 0.0 };
    return out;
}

inline void vyk_vec4_copy(VykVec4* out, const VykVec4* a)
{
    *out = *a;
}

inline VykVec4* vyk_vec4_negate(VykVec4* v)
{
    *v = { -v->x, -v->y, -v->z, -v->w };
    return v;
}

inline VykVec4* vyk_vec4_abs(VykVec4* v)
{
    *v = { std::fabs(v->x), std::fabs(v->y), std::fabs(v->z), std::fabs(v->w) };
    return v;
}

inline void vyk_vec4_add(VykVec4* out, const VykVec4* a, const VykVec4* b)
{
    *out = { a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w };
}

inline void vyk_vec4_sub(VykVec4* out, const VykVec4* a, const VykVec4* b)
{
    *out = { a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w };
}

inline void vyk_vec4_mul(VykVec4* out, const VykVec4* a, const VykVec4* b)
{
    *out = { a->x * b->x, a->y * b->y, a->z * b->z, a->w * b->w };
}

// Component-wise product of x, y, z; out->w is not written.
inline void vyk_vec4_mul_xyz(VykVec4* out, const VykVec4* a, const VykVec4* b)
{
    const double x = a->x * b->x, y = a->y * b->y, z = a->z * b->z;
    out->x = x;
    out->y = y;
    out->z = z;
}

inline void vyk_vec4_scale(VykVec4* v, double s)
{
    *v = { s * v->x, s * v->y, s * v->z, s * v->w };
}

inline double vyk_vec4_dot(const VykVec4* a, const VykVec4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

inline double vyk_vec4_length_sq(const VykVec4* a)
{
    return vyk_vec4_dot(a, a);
}

inline double vyk_vec4_length(const VykVec4* a)
{
    return std::sqrt(vyk_vec4_dot(a, a));
}

inline double vyk_vec4_distance_sq(const VykVec4* a, const VykVec4* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z, dw = a->w - b->w;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}

inline double vyk_vec4_distance(const VykVec4* a, const VykVec4* b)
{
    return std::sqrt(vyk_vec4_distance_sq(a, b));
}

inline int vyk_vec4_equal_eps(const VykVec4* a, const VykVec4* b, double eps)
{
    return std::fabs(a->x - b->x) <= eps && std::fabs(a->y - b->y) <= eps && std::fabs(a->z - b->z) <= eps
        && std::fabs(a->w - b->w) <= eps;
}

inline void vyk_vec4_min(VykVec4* out, const VykVec4* a, const VykVec4* b)
{
    *out = { a->x <= b->x ? a->x : b->x, a->y <= b->y ? a->y : b->y, a->z <= b->z ? a->z : b->z,
        a->w <= b->w ? a->w : b->w };
}

inline void vyk_vec4_max(VykVec4* out, const VykVec4* a, const VykVec4* b)
{
    *out = { a->x >= b->x ? a->x : b->x, a->y >= b->y ? a->y : b->y, a->z >= b->z ? a->z : b->z,
        a->w >= b->w ? a->w : b->w };
}

// Over all four components; shorter than 1e-8 becomes (0, 0, 0, 1).
void vyk_vec4_normalize(VykVec4* v);
// 1 and (x/w, y/w, z/w, 1), or 0 and (0, 0, 0, 1) when |w| < 1e-8.
int vyk_vec4_dehomogenize(VykVec4* v);
// (x/w, y/w, z/w, w), or (0, 0, 0, 1) when |w| < 1e-8.
void vyk_vec4_dehomogenize_xyz(VykVec4* v);

inline VykVec4* vyk_vec4_homogenize(VykVec4* v)
{
    *v = { v->x * v->w, v->y * v->w, v->z * v->w, v->w };
    return v;
}

inline VykVec4* vyk_vec4_lerp(VykVec4* out, const VykVec4* a, const VykVec4* b, double t)
{
    *out = { a->x + t * (b->x - a->x), a->y + t * (b->y - a->y), a->z + t * (b->z - a->z),
        a->w + t * (b->w - a->w) };
    return out;
}

VykVec4* vyk_vec4_hermite(
    VykVec4* out, const VykVec4* p0, const VykVec4* m0, const VykVec4* m1, const VykVec4* p1, double t);

// Full product M · v.
inline VykVec4* vyk_vec4_transform(VykVec4* out, const VykMat4* M, const VykVec4* v)
{
    const double* m = M->m;
    const double x = v->x, y = v->y, z = v->z, w = v->w;
    *out = { m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
        m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w };
    return out;
}

// Writes "%g %g %g %g\n" to the trace output.
void vyk_vec4_print(const VykVec4* v);

/*
 * Out-of-line routines for 3- and 4-component vectors: homogeneous division and normalisation with
 * fixed fallbacks below kTiny, cubic Hermite blending, a triangle normal built from subtraction,
 * cross product and normalisation, conversion between spherical angles and unit vectors, a
 * factored matrix product, bounding boxes, a centroid and trace printing. The routines keep no
 * state and combine the inline helpers from vec.h.
 */
#include "libvyk/vec.h"

#include "libvyk/debug.h"

#include <cmath>
#include <limits>

namespace {

// Magnitudes below this count as zero, and the routine returns its fixed fallback instead of
// dividing.
constexpr double kTiny = 1e-8;

// Keeps v inside [-1, 1] so that the asin below stays defined.
double clamp_unit(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

} // namespace

void vyk_vec3_dehomogenize(VykVec3* v)
{
    if (std::fabs(v->z) < kTiny) {
        *v = { 0.0, 0.0, 1.0 };
        return;
    }
    // One reciprocal, two products: (4, 6, 2) becomes (2, 3, 1).
    const double r = 1.0 / v->z;
    *v = { v->x * r, v->y * r, 1.0 };
}

void vyk_vec3_dehomogenize_xy(VykVec3* v)
{
    if (std::fabs(v->z) < kTiny) {
        *v = { 0.0, 0.0, 1.0 };
        return;
    }
    // Unlike vyk_vec3_dehomogenize, z is kept: (4, 6, 2) becomes (2, 3, 2).
    const double r = 1.0 / v->z;
    v->x *= r;
    v->y *= r;
}

VykVec3* vyk_vec3_hermite(
    VykVec3* out, const VykVec3* p0, const VykVec3* m0, const VykVec3* m1, const VykVec3* p1, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    // h01 weighs m1 and h11 weighs p1, matching the argument order. At t = 0 only h00 is 1, giving
    // p0; at t = 1 only h11 is 1, giving p1; at t = 0.5 the weights are 0.5, 0.125, -0.125, 0.5.
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = t3 - t2, h11 = 3 * t2 - 2 * t3;
    *out = { h00 * p0->x + h10 * m0->x + h01 * m1->x + h11 * p1->x,
        h00 * p0->y + h10 * m0->y + h01 * m1->y + h11 * p1->y,
        h00 * p0->z + h10 * m0->z + h01 * m1->z + h11 * p1->z };
    return out;
}

void vyk_vec3_triangle_normal(VykVec3* out, const VykVec3* p1, const VykVec3* p2, const VykVec3* p3)
{
    VykVec3 u, w;
    // Both edges start at p2, and their order fixes the normal's side: p1 = (1, 0, 0), p2 =
    // origin, p3 = (0, 1, 0) gives (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    vyk_vec3_sub(&u, p3, p2);
    vyk_vec3_sub(&w, p1, p2);
    vyk_vec3_cross(out, &u, &w);
    // A zero cross product from collinear corners falls back to (0, 0, 1) here.
    vyk_vec3_normalize(out);
}

VykVec3* vyk_vec3_from_angles(VykVec3* out, double azimuth, double elevation)
{
    const double ce = std::cos(elevation);
    *out = { ce * std::cos(azimuth), ce * std::sin(azimuth), std::sin(elevation) };
    return out;
}

void vyk_vec3_to_angles(const VykVec3* v, double* azimuth, double* elevation)
{
    // A unit vector may carry |z| slightly above 1 after rounding; asin would give NaN.
    const double e = std::asin(clamp_unit(v->z));
    // e lies in [-pi/2, pi/2], so ce is never negative and dividing by it keeps the quadrant of
    // (x, y); (0, 1, 0) gives e = 0 and azimuth atan2(1, 0) = pi/2.
    const double ce = std::cos(e);
    const double a = std::fabs(ce) <= kTiny ? 0.0 : std::atan2(v->y / ce, v->x / ce);
    *azimuth = a;
    *elevation = e;
}

VykVec3* vyk_vec3_mul_factored(
    VykVec3* out, const VykMat3* A, const VykVec3* s, const VykMat3* B, const VykVec3* v)
{
    VykVec3 t;
    // The temporary t lets out be the same record as v.
    vyk_vec3_mul_mat3(&t, A, v);
    vyk_vec3_mul(&t, &t, s);
    return vyk_vec3_mul_mat3(out, B, &t);
}

void vyk_vec3_bounds(VykVec3* min, VykVec3* max, int n, const VykVec3* points)
{
    if (n <= 0) {
        vyk_vec3_zero(min);
        vyk_vec3_zero(max);
        return;
    }
    // Starting from the first point avoids needing sentinel values.
    VykVec3 lo = points[0], hi = points[0];
    for (int i = 1; i < n; ++i) {
        vyk_vec3_min(&lo, &lo, &points[i]);
        vyk_vec3_max(&hi, &hi, &points[i]);
    }
    *min = lo;
    *max = hi;
}

void vyk_vec3_transform_box(VykVec3* min, VykVec3* max, const VykMat4* M)
{
    // Both corners are copied first because min and max are overwritten at the end.
    const VykVec3 box[2] = { *min, *max };
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Infinities make the first transformed corner set both bounds.
    VykVec3 lo = { inf, inf, inf }, hi = { -inf, -inf, -inf };
    for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k pick the min or max corner per axis: k = 5 (binary 101) gives
        // (max.x, min.y, max.z).
        const VykVec3 corner = { box[k & 1].x, box[(k >> 1) & 1].y, box[(k >> 2) & 1].z };
        VykVec3 p;
        vyk_vec3_transform(&p, M, &corner);
        vyk_vec3_min(&lo, &lo, &p);
        vyk_vec3_max(&hi, &hi, &p);
    }
    *min = lo;
    *max = hi;
}

VykVec3* vyk_vec3_centroid(VykVec3* out, int n, const VykVec3* points)
{
    VykVec3 sum = { 0.0, 0.0, 0.0 };
    for (int i = 0; i < n; ++i)
        vyk_vec3_add(&sum, &sum, &points[i]);
    // n <= 0 skips the division and leaves the zero sum.
    if (n > 0)
        vyk_vec3_scale(&sum, 1.0 / n);
    *out = sum;
    return out;
}

void vyk_vec3_print(const VykVec3* v)
{
    vyk_trace("%g %g %g\n", v->x, v->y, v->z);
}

void vyk_vec4_normalize(VykVec4* v)
{
    const double l = vyk_vec4_length(v);
    // The fallback (0, 0, 0, 1) is the unit vector along w.
    if (l < kTiny) {
        *v = { 0.0, 0.0, 0.0, 1.0 };
        return;
    }
    const double r = 1.0 / l;
    *v = { v->x * r, v->y * r, v->z * r, v->w * r };
}

int vyk_vec4_dehomogenize(VykVec4* v)
{
    if (std::fabs(v->w) < kTiny) {
        *v = { 0.0, 0.0, 0.0, 1.0 };
        // 0 tells the caller the fallback was used rather than a real division.
        return 0;
    }
    const double r = 1.0 / v->w;
    *v = { v->x * r, v->y * r, v->z * r, 1.0 };
    return 1;
}

void vyk_vec4_dehomogenize_xyz(VykVec4* v)
{
    if (std::fabs(v->w) < kTiny) {
        *v = { 0.0, 0.0, 0.0, 1.0 };
        return;
    }
    const double r = 1.0 / v->w;
    *v = { v->x * r, v->y * r, v->z * r, v->w };
}

VykVec4* vyk_vec4_hermite(
    VykVec4* out, const VykVec4* p0, const VykVec4* m0, const VykVec4* m1, const VykVec4* p1, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    // The same basis as vyk_vec3_hermite, applied to all four components.
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = t3 - t2, h11 = 3 * t2 - 2 * t3;
    *out = { h00 * p0->x + h10 * m0->x + h01 * m1->x + h11 * p1->x,
        h00 * p0->y + h10 * m0->y + h01 * m1->y + h11 * p1->y,
        h00 * p0->z + h10 * m0->z + h01 * m1->z + h11 * p1->z,
        h00 * p0->w + h10 * m0->w + h01 * m1->w + h11 * p1->w };
    return out;
}

void vyk_vec4_print(const VykVec4* v)
{
    vyk_trace("%g %g %g %g\n", v->x, v->y, v->z, v->w);
}

// 2-D vectors: arithmetic, small geometric algorithms and polygon scan conversion.
//
// Results are written through the first argument; out may be the same record as an input. Lengths,
// denominators and side values below 1e-8 count as zero and give the fixed fallbacks stated below.
// The functions keep no state and may run on any number of threads at once; the ones that return
// new arrays hand ownership to the caller.
#pragma once

#include "libvyk/array.h"
#include "libvyk/math_types.h"
#include "libvyk/rect.h"

#include <cmath>

inline VykVec2* vyk_vec2_zero(VykVec2* v)
{
    v->x = 0.0;
    v->y = 0.0;
    return v;
}

inline VykVec2* vyk_vec2_set(VykVec2* v, double x, double y)
{
    v->x = x;
    v->y = y;
    return v;
}

// Returns src, not dst.
inline const VykVec2* vyk_vec2_copy(VykVec2* dst, const VykVec2* src)
{
    *dst = *src;
    return src;
}

inline void vyk_vec2_assign(VykVec2* dst, const VykVec2* src)
{
    *dst = *src;
}

inline VykVec2* vyk_vec2_negate(VykVec2* v)
{
    v->x = -v->x;
    v->y = -v->y;
    return v;
}

inline VykVec2* vyk_vec2_abs(VykVec2* v)
{
    v->x = std::fabs(v->x);
    v->y = std::fabs(v->y);
    return v;
}

inline void vyk_vec2_add(VykVec2* out, const VykVec2* a, const VykVec2* b)
{
    *out = { a->x + b->x, a->y + b->y };
}

inline void vyk_vec2_sub(VykVec2* out, const VykVec2* a, const VykVec2* b)
{
    *out = { a->x - b->x, a->y - b->y };
}

// Component-wise product.
inline void vyk_vec2_mul(VykVec2* out, const VykVec2* a, const VykVec2* b)
{
    *out = { a->x * b->x, a->y * b->y };
}

// 1 when both coordinates differ by at most tolerance (a square, not a disc).
inline int vyk_vec2_equal_eps(const VykVec2* a, const VykVec2* b, double tolerance)
{
    return std::fabs(a->x - b->x) <= tolerance && std::fabs(a->y - b->y) <= tolerance;
}

inline VykVec2* vyk_vec2_scale(VykVec2* v, double s)
{
    v->x *= s;
    v->y *= s;
    return v;
}

inline double vyk_vec2_dot(const VykVec2* a, const VykVec2* b)
{
    return a->x * b->x + a->y * b->y;
}

// z of the 3-D cross product: positive when b lies counter-clockwise of a.
inline double vyk_vec2_cross(const VykVec2* a, const VykVec2* b)
{
    return a->x * b->y - a->y * b->x;
}

inline double vyk_vec2_length_sq(const VykVec2* v)
{
    return v->x * v->x + v->y * v->y;
}

inline double vyk_vec2_length(const VykVec2* v)
{
    return std::sqrt(vyk_vec2_length_sq(v));
}

inline double vyk_vec2_distance_sq(const VykVec2* a, const VykVec2* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y;
    return dx * dx + dy * dy;
}

inline double vyk_vec2_distance(const VykVec2* a, const VykVec2* b)
{
    return std::sqrt(vyk_vec2_distance_sq(a, b));
}

// A vector shorter than 1e-8 becomes (0, 1).
void vyk_vec2_normalize(VykVec2* v);
// (x, w) becomes (x / w, 1); (0, 1) when |w| < 1e-8.
void vyk_vec2_dehomogenize(VykVec2* v);
// x becomes x / y, y kept; (0, 1) when |y| < 1e-8.
void vyk_vec2_div_x_by_y(VykVec2* v);

inline VykVec2* vyk_vec2_mul_x_by_y(VykVec2* v)
{
    v->x *= v->y;
    return v;
}

inline VykVec2* vyk_vec2_lerp(VykVec2* out, const VykVec2* a, const VykVec2* b, double t)
{
    *out = { a->x + t * (b->x - a->x), a->y + t * (b->y - a->y) };
    return out;
}

inline void vyk_vec2_min(VykVec2* out, const VykVec2* a, const VykVec2* b)
{
    *out = { a->x <= b->x ? a->x : b->x, a->y <= b->y ? a->y : b->y };
}

inline void vyk_vec2_max(VykVec2* out, const VykVec2* a, const VykVec2* b)
{
    *out = { a->x >= b->x ? a->x : b->x, a->y >= b->y ? a->y : b->y };
}

// m is a 2x2 matrix of four doubles stored by columns.
inline void vyk_vec2_mul_mat2(VykVec2* out, const double* m, const VykVec2* v)
{
    *out = { m[0] * v->x + m[2] * v->y, m[1] * v->x + m[3] * v->y };
}

// The affine part of m applied to (x, y, 1); no division by the third row.
inline void vyk_vec2_transform_mat3(VykVec2* out, const VykMat3* m, const VykVec2* v)
{
    const double* e = m->m;
    *out = { e[0] * v->x + e[3] * v->y + e[6], e[1] * v->x + e[4] * v->y + e[7] };
}

// Solves [a b; c d] (x, y) = (e, f) by Cramer's rule. The determinant is not checked: a singular
// system gives infinities or NaN.
VykVec2* vyk_vec2_solve(VykVec2* out, double a, double b, double c, double d, double e, double f);

// Writes "%g %g\n" to the trace output.
void vyk_vec2_print(const VykVec2* v);

// Cubic Hermite interpolation from p0 (tangent t0) to p1 (tangent t1).
VykVec2* vyk_vec2_hermite(
    VykVec2* out, const VykVec2* p0, const VykVec2* t0, const VykVec2* t1, const VykVec2* p1, double t);

// Axis-aligned box of n points; both corners (0, 0) when n <= 0.
void vyk_vec2_bounds(VykVec2* min, VykVec2* max, int n, const VykVec2* points);

// 0 when the segments a1-a2 and b1-b2 do not meet, 1 when they do (the point goes to out unless out
// is null), 2 when they lie on one line, overlapping or not. Endpoints within 1e-8 of the other
// line count as touching.
int vyk_vec2_segment_intersect(
    VykVec2* out, const VykVec2* a1, const VykVec2* a2, const VykVec2* b1, const VykVec2* b2);

// Sorts points[first] ... points[last] in place by ascending y; equal y keep no particular order.
void vyk_vec2_sort_by_y(VykVec2* points, int first, int last);

// Indices of the convex hull by gift wrapping, starting at the lowest point (the first of equal
// lowest) and running along the hull; collinear hull points may or may not appear. A new int array
// the caller frees with vyk_intarray_free; empty for n <= 0, null when allocation fails.
VykIntArray* vyk_vec2_convex_hull(int n, const VykVec2* points);

// Called once for every covered pixel (x, y).
typedef void (*VykPolygonScanFunc)(int x, int y, void* user);

// Scan converts the closed polygon of n points: on each row the crossings of the edges, truncated
// toward zero, are paired and every x from one crossing to the next (both included) is reported.
// The clip rectangle's second corner is included here. Returns the number of callback calls; 0
// when the working copies cannot be allocated.
int vyk_polygon_scan(int n, const VykVec2* points, const VykRect* clip, VykPolygonScanFunc span, void* user);

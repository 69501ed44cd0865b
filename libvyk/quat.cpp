/*
 * Quaternion arithmetic, conversions and interpolation as free functions on VykQuat records,
 * vector part first. Inputs are read into locals or a complete initialiser before the output is
 * written, which lets the output alias an input. log and exp turn rotations into vectors and back,
 * and together with the inverse they build log_diff and squad_control. squad nests three slerps.
 * The trackball lifts two points onto a surface and passes their cross product and chord to
 * vyk_quat_from_axis_angle.
 */
#include "libvyk/quat.h"

#include "libvyk/vec.h"

#include <cmath>

namespace {

// kHalfPi is π/2, the quarter turn that slerp makes toward a perpendicular quaternion when the
// ends are opposite.
constexpr double kTiny = 1e-8;
constexpr double kHalfPi = 1.57079632679489661923;

double clamp_unit(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// Shared by the 3x3 and 4x4 forms; e(r, c) reads row r, column c of the rotation.
template <typename Element> int quat_from_rotation(VykQuat* out, Element e)
{
    // For a unit quaternion the trace is 4w² - 1, so a positive trace means |w| > 1/2 and w is a
    // safe pivot. The identity gives t = 3, s = 2 and (0, 0, 0, 1).
    const double t = e(0, 0) + e(1, 1) + e(2, 2);
    if (t > 0) {
        const double s = std::sqrt(t + 1.0);
        *out = { (e(2, 1) - e(1, 2)) * 0.5 / s, (e(0, 2) - e(2, 0)) * 0.5 / s, (e(1, 0) - e(0, 1)) * 0.5 / s,
            s / 2 };
        return 1;
    }
    // Otherwise the largest diagonal element picks the pivot component, keeping the divisor s away
    // from zero, and j and k follow i cyclically. A half turn about x has diagonal (1, -1, -1): t
    // = -1, i = 0, s = 2, giving (1, 0, 0, 0).
    static constexpr int next[3] = { 1, 2, 0 };
    int i = 0;
    if (e(1, 1) > e(0, 0))
        i = 1;
    if (e(2, 2) > e(i, i))
        i = 2;
    const int j = next[i], k = next[j];
    // With t <= 0 and e(i, i) the largest diagonal element the radicand is at least 1.
    const double s = std::sqrt(e(i, i) - (e(k, k) + e(j, j)) + 1.0);
    double v[3];
    v[i] = s / 2;
    v[j] = (e(j, i) + e(i, j)) * 0.5 / s;
    v[k] = (e(k, i) + e(i, k)) * 0.5 / s;
    *out = { v[0], v[1], v[2], (e(k, j) - e(j, k)) * 0.5 / s };
    return 1;
}

} // namespace

VykQuat* vyk_quat_zero(VykQuat* q)
{
    *q = { 0.0, 0.0, 0.0, 0.0 };
    return q;
}

VykQuat* vyk_quat_identity(VykQuat* q)
{
    *q = { 0.0, 0.0, 0.0, 1.0 };
    return q;
}

VykQuat* vyk_quat_set(VykQuat* q, double x, double y, double z, double w)
{
    *q = { x, y, z, w };
    return q;
}

void vyk_quat_copy(VykQuat* out, const VykQuat* q)
{
    *out = *q;
}

VykQuat* vyk_quat_from_axis_angle(VykQuat* out, const VykVec3* axis, double angle)
{
    const double l = vyk_vec3_length(axis);
    if (l < kTiny)
        return vyk_quat_identity(out);
    // Dividing by the axis length normalises the axis in the same step: axis (0, 0, 2) with angle
    // π gives k = 1/2 and (0, 0, 1, 0).
    const double k = std::sin(angle / 2) / l;
    *out = { k * axis->x, k * axis->y, k * axis->z, std::cos(angle / 2) };
    return out;
}

void vyk_quat_to_axis_angle(const VykQuat* q, VykVec3* axis, double* angle)
{
    if (!angle)
        return;
    const VykQuat c = *q;
    const double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (l < kTiny) {
        *axis = { 1.0, 0.0, 0.0 };
        *angle = 0.0;
        return;
    }
    // A unit quaternion may carry |w| slightly above 1 after rounding; acos would give NaN.
    *angle = 2.0 * std::acos(clamp_unit(c.w));
    *axis = { c.x / l, c.y / l, c.z / l };
}

int vyk_quat_from_mat3(VykQuat* out, const VykMat3* M)
{
    const double* m = M->m;
    // Column-major storage: row r, column c is m[3c + r]; the 4x4 form below uses a stride of 4
    // and reads only the upper-left block.
    return quat_from_rotation(out, [m](int r, int c) { return m[3 * c + r]; });
}

int vyk_quat_from_mat4(VykQuat* out, const VykMat4* M)
{
    const double* m = M->m;
    return quat_from_rotation(out, [m](int r, int c) { return m[4 * c + r]; });
}

VykQuat* vyk_quat_mul(VykQuat* out, const VykQuat* a, const VykQuat* b)
{
    const double x1 = a->x, y1 = a->y, z1 = a->z, w1 = a->w;
    const double x2 = b->x, y2 = b->y, z2 = b->z, w2 = b->w;
    *out = { w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 + y1 * w2 + z1 * x2 - x1 * z2,
        w1 * z2 + z1 * w2 + x1 * y2 - y1 * x2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2 };
    return out;
}

double vyk_quat_dot(const VykQuat* a, const VykQuat* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

VykQuat* vyk_quat_scale(VykQuat* out, double s, const VykQuat* q)
{
    *out = { s * q->x, s * q->y, s * q->z, s * q->w };
    return out;
}

double vyk_quat_norm_sq(const VykQuat* q)
{
    return vyk_quat_dot(q, q);
}

double vyk_quat_norm(const VykQuat* q)
{
    return std::sqrt(vyk_quat_dot(q, q));
}

VykQuat* vyk_quat_negate(VykQuat* q)
{
    *q = { -q->x, -q->y, -q->z, -q->w };
    return q;
}

VykQuat* vyk_quat_abs(VykQuat* q)
{
    *q = { std::fabs(q->x), std::fabs(q->y), std::fabs(q->z), std::fabs(q->w) };
    return q;
}

VykQuat* vyk_quat_conjugate(VykQuat* q)
{
    *q = { -q->x, -q->y, -q->z, q->w };
    return q;
}

int vyk_quat_normalize(VykQuat* q)
{
    const double n = vyk_quat_norm(q);
    if (n < kTiny) {
        vyk_quat_identity(q);
        return 0;
    }
    vyk_quat_scale(q, 1.0 / n, q);
    return 1;
}

int vyk_quat_inverse(VykQuat* q)
{
    const double n = vyk_quat_norm(q);
    if (n < kTiny) {
        vyk_quat_identity(q);
        return 0;
    }
    // Divides by |q|, not |q|²: callers pass unit quaternions and rely on this form.
    vyk_quat_conjugate(q);
    vyk_quat_scale(q, 1.0 / n, q);
    return 1;
}

int vyk_quat_log(VykQuat* q)
{
    const double l = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    if (l < kTiny) {
        vyk_quat_zero(q);
        return 0;
    }
    // atan2 of the vector length and w gives the half angle without acos's domain limit, even when
    // the norm has drifted from 1. (0, 0, 1, 0) gives atan2(1, 0) = π/2 and so (0, 0, π/2, 0).
    const double k = std::atan2(l, q->w) / l;
    *q = { q->x * k, q->y * k, q->z * k, 0.0 };
    return 1;
}

int vyk_quat_exp(VykQuat* q)
{
    // The incoming w is ignored; only the vector length a matters. (0, 0, π/2, 0) gives k = 2/π,
    // so z becomes 1 and w = cos(π/2) = 0.
    const double a = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    if (a < kTiny) {
        vyk_quat_identity(q);
        return 0;
    }
    const double k = std::sin(a) / a;
    *q = { q->x * k, q->y * k, q->z * k, std::cos(a) };
    return 1;
}

int vyk_quat_log_diff(VykQuat* out, const VykQuat* a, const VykQuat* b)
{
    VykQuat ia = *a;
    const VykQuat vb = *b;
    vyk_quat_inverse(&ia);
    vyk_quat_mul(out, &ia, &vb);
    return vyk_quat_log(out);
}

VykQuat* vyk_quat_slerp(VykQuat* out, const VykQuat* a, const VykQuat* b, double t)
{
    const VykQuat qa = *a;
    VykQuat qb = *b;
    double d = vyk_quat_dot(&qa, &qb);
    // This runs before the sign flip below, so a dot product within 1e-8 of -1 takes the
    // perpendicular path instead of negating b.
    if (d + 1.0 <= kTiny) {
        // Opposite ends: turn through a quaternion perpendicular to a.
        const VykQuat p = { -qa.y, qa.x, -qa.w, qa.z };
        const double s0 = std::sin((1.0 - t) * kHalfPi), s1 = std::sin(t * kHalfPi);
        *out = { s0 * qa.x + s1 * p.x, s0 * qa.y + s1 * p.y, s0 * qa.z + s1 * p.z, s0 * qa.w + s1 * p.w };
        return out;
    }
    // Rounding can push the dot product of unit quaternions just past ±1; dividing by its
    // magnitude snaps it back into acos's domain.
    if (std::fabs(d) > 1.0)
        d /= std::fabs(d);
    // q and -q are the same rotation; negating b keeps the path on the shorter arc.
    if (d < 0) {
        vyk_quat_negate(&qb);
        d = -d;
    }
    const double theta = std::acos(d);
    const double st = std::sin(theta);
    double w0, w1;
    // Nearly parallel ends make sin(theta) vanish, so the weights fall back to linear
    // interpolation.
    if (std::fabs(st) <= kTiny) {
        w0 = 1.0 - t;
        w1 = t;
    } else {
        w0 = std::sin((1.0 - t) * theta) / st;
        w1 = std::sin(t * theta) / st;
    }
    *out = { w0 * qa.x + w1 * qb.x, w0 * qa.y + w1 * qb.y, w0 * qa.z + w1 * qb.z, w0 * qa.w + w1 * qb.w };
    return out;
}

VykQuat* vyk_quat_squad(
    VykQuat* out, const VykQuat* q0, const VykQuat* c0, const VykQuat* c1, const VykQuat* q1, double t)
{
    VykQuat a, b;
    vyk_quat_slerp(&a, q0, q1, t);
    vyk_quat_slerp(&b, c0, c1, t);
    // The blend weight 2t(1 - t) is 0 at both ends, so the curve passes through q0 and q1, and it
    // peaks at 0.5 when t = 1/2.
    return vyk_quat_slerp(out, &a, &b, 2.0 * t * (1.0 - t));
}

VykQuat* vyk_quat_squad_control(
    VykQuat* out, const VykQuat* previous, const VykQuat* current, const VykQuat* next)
{
    const VykQuat cur = *current;
    VykQuat inv = cur, u, v;
    vyk_quat_inverse(&inv);
    vyk_quat_mul(&u, &inv, next);
    vyk_quat_log(&u);
    vyk_quat_mul(&v, &inv, previous);
    vyk_quat_log(&v);
    // Both logs have w = 0 (or are all zero), so e is the pure vector -¼ of their sum before exp
    // turns it back into a rotation.
    VykQuat e = { (u.x + v.x) * -0.25, (u.y + v.y) * -0.25, (u.z + v.z) * -0.25, (u.w + v.w) * -0.25 };
    vyk_quat_exp(&e);
    return vyk_quat_mul(out, &cur, &e);
}

double vyk_trackball_height(double r, double x, double y)
{
    // The two factors are adjacent doubles: the nearest to √0.5 and the next smaller one.
    const double d = std::sqrt(x * x + y * y);
    // Inside r/√2 the point lies on the sphere; r = 1 at (0.5, 0) gives √0.75 ≈ 0.866. Beyond that
    // point the sheet (r²/2)/d takes over, meeting the sphere at the same height r/√2.
    if (d < r * 0.7071067811865476)
        return std::sqrt(r * r - d * d);
    const double k = r * 0.7071067811865475;
    return k * k / d;
}

VykQuat* vyk_quat_trackball(VykQuat* out, const VykVec2* p1, const VykVec2* p2)
{
    if (std::fabs(p1->x - p2->x) < kTiny && std::fabs(p1->y - p2->y) < kTiny)
        return vyk_quat_identity(out);
    // Radius 0.8: 0.6400000000000001 is 0.8², 0.5656854249492381 is 0.8 · 0.7071067811865476 and
    // 0.565685424949238 is 0.8 · 0.7071067811865475, each as the double it rounds to.
    auto lift = [](const VykVec2* p) {
        const double d = std::sqrt(p->x * p->x + p->y * p->y);
        const double z = d < 0.5656854249492381 ? std::sqrt(0.6400000000000001 - d * d)
                                                : 0.565685424949238 * (0.565685424949238 / d);
        return VykVec3 { p->x, p->y, z };
    };
    const VykVec3 a = lift(p1), b = lift(p2);
    VykVec3 axis, diff;
    vyk_vec3_cross(&axis, &b, &a);
    vyk_vec3_sub(&diff, &a, &b);
    // The chord between the lifted points divided by twice the radius (0.625 = 1/1.6) is taken as
    // the sine of half the turn. Clamping keeps asin defined for long drags.
    const double t = clamp_unit(vyk_vec3_length(&diff) * 0.625);
    return vyk_quat_from_axis_angle(out, &axis, -2.0 * std::asin(t));
}

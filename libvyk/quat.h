// Quaternions: arithmetic, conversions from and to axis-angle and rotation matrices, spherical and
// spline interpolation, and the virtual trackball.
//
// Components are (x, y, z, w), vector part first; the rotation by angle a about the unit axis n is
// (n sin(a/2), cos(a/2)) and the product a · b applies b first. The output is the first argument
// and may alias an input. Magnitudes below 1e-8 count as zero. No function keeps state; any thread
// may call any function.
#pragma once

#include "libvyk/math_types.h"

VykQuat* vyk_quat_zero(VykQuat* q);
VykQuat* vyk_quat_identity(VykQuat* q);
VykQuat* vyk_quat_set(VykQuat* q, double x, double y, double z, double w);
void vyk_quat_copy(VykQuat* out, const VykQuat* q);

// The axis need not be of unit length; an axis shorter than 1e-8 gives the identity.
VykQuat* vyk_quat_from_axis_angle(VykQuat* out, const VykVec3* axis, double angle);
// Unit axis and angle 2 acos(w); (1, 0, 0) and 0 for a vector part shorter than 1e-8. Nothing is
// written when angle is null.
void vyk_quat_to_axis_angle(const VykQuat* q, VykVec3* axis, double* angle);
// ±q for a rotation matrix R(q); always 1.
int vyk_quat_from_mat3(VykQuat* out, const VykMat3* M);
// The same on the upper-left block of a 4x4 matrix.
int vyk_quat_from_mat4(VykQuat* out, const VykMat4* M);

// Hamilton product a · b.
VykQuat* vyk_quat_mul(VykQuat* out, const VykQuat* a, const VykQuat* b);
double vyk_quat_dot(const VykQuat* a, const VykQuat* b);
VykQuat* vyk_quat_scale(VykQuat* out, double s, const VykQuat* q);
double vyk_quat_norm_sq(const VykQuat* q);
double vyk_quat_norm(const VykQuat* q);
VykQuat* vyk_quat_negate(VykQuat* q);
VykQuat* vyk_quat_abs(VykQuat* q);
VykQuat* vyk_quat_conjugate(VykQuat* q);
// 1 and q/|q|, or 0 and the identity when |q| < 1e-8.
int vyk_quat_normalize(VykQuat* q);
// 1 and conjugate/|q| (note: |q|, not |q|², so the true inverse only for unit quaternions), or 0
// and the identity when |q| < 1e-8.
int vyk_quat_inverse(VykQuat* q);
// (n sin(a/2), cos(a/2)) -> (n a/2, 0); 0 and (0, 0, 0, 0) for a vector part shorter than 1e-8.
int vyk_quat_log(VykQuat* q);
// (v, ·) -> (v sin|v| / |v|, cos|v|); 0 and the identity for |v| < 1e-8.
int vyk_quat_exp(VykQuat* q);
// out = log(inverse(a) · b); the result of vyk_quat_log.
int vyk_quat_log_diff(VykQuat* out, const VykQuat* a, const VykQuat* b);

// Spherical interpolation along the shorter arc; not renormalised.
VykQuat* vyk_quat_slerp(VykQuat* out, const VykQuat* a, const VykQuat* b, double t);
// slerp(slerp(q0, q1, t), slerp(c0, c1, t), 2t(1 - t)) with the control points c0, c1 of q0, q1.
VykQuat* vyk_quat_squad(
    VykQuat* out, const VykQuat* q0, const VykQuat* c0, const VykQuat* c1, const VykQuat* q1, double t);
// Squad control point of current between its neighbours.
VykQuat* vyk_quat_squad_control(
    VykQuat* out, const VykQuat* previous, const VykQuat* current, const VykQuat* next);

// Height of the trackball surface of radius r above (x, y): a sphere near the centre, a hyperbolic
// sheet from r/√2 outwards.
double vyk_trackball_height(double r, double x, double y);
// Rotation of a drag from p1 to p2 on a trackball of radius 0.8 (coordinates scaled so that half
// the widget is 1, y up).
VykQuat* vyk_quat_trackball(VykQuat* out, const VykVec2* p1, const VykVec2* p2);

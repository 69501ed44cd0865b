// 4x4 matrices: the rigid and projective transforms of cameras, components, volumes and meshes.
//
// Storage is by columns as OpenGL expects (row r, column c at index 4c + r; translation in m[12..14]).
// Vectors are columns (M · v). The output is the first argument; products are formed in a
// temporary, so the output may be the same record as an input. Every transform post-multiplies
// (M = M · T, as OpenGL's matrix stack does): of several calls on one matrix, the last call's
// transform acts on a point first. Angles are radians, counter-clockwise about the axis seen from
// its positive end. Nothing allocates and nothing keeps state; any thread may call any function.
#pragma once

#include "libvyk/math_types.h"

void vyk_mat4_zero(VykMat4* M);
void vyk_mat4_identity(VykMat4* M);
// Zero matrix with h.x, h.y, h.z, h.w on the diagonal.
void vyk_mat4_diagonal(VykMat4* M, const VykVec4* h);
void vyk_mat4_copy(VykMat4* out, const VykMat4* M);
// Upper-left block from a, fourth row and column (0, 0, 0, 1).
void vyk_mat4_from_mat3(VykMat4* out, const VykMat3* a);

// Row k = (p.x, p.y, p.z, 1 when k = 3 else 0).
void vyk_mat4_set_row_vec3(VykMat4* M, int k, const VykVec3* p);
void vyk_mat4_set_row(VykMat4* M, int k, const VykVec4* h);
// Column k = (p.x, p.y, p.z, 1 when k = 3 else 0).
void vyk_mat4_set_column_vec3(VykMat4* M, int k, const VykVec3* p);
void vyk_mat4_set_column(VykMat4* M, int k, const VykVec4* h);
void vyk_mat4_get_row_vec3(const VykMat4* M, int k, VykVec3* out);
void vyk_mat4_get_row(const VykMat4* M, int k, VykVec4* out);
void vyk_mat4_get_column_vec3(const VykMat4* M, int k, VykVec3* out);
void vyk_mat4_get_column(const VykMat4* M, int k, VykVec4* out);
void vyk_mat4_transpose(VykMat4* M);

// a · b.
void vyk_mat4_mul(VykMat4* out, const VykMat4* a, const VykMat4* b);
void vyk_mat4_add(VykMat4* out, const VykMat4* a, const VykMat4* b);
void vyk_mat4_sub(VykMat4* out, const VykMat4* a, const VykMat4* b);
void vyk_mat4_scale(VykMat4* out, double s, const VykMat4* a);
// M += u · vᵀ.
void vyk_mat4_add_outer(VykMat4* M, const VykVec4* u, const VykVec4* v);
void vyk_mat4_negate(VykMat4* M);
void vyk_mat4_abs(VykMat4* M);
// Frobenius norm.
double vyk_mat4_norm(const VykMat4* M);
double vyk_mat4_distance(const VykMat4* a, const VykMat4* b);
double vyk_mat4_distance_sq(const VykMat4* a, const VykMat4* b);
double vyk_mat4_det(const VykMat4* M);
// Transposed cofactor matrix: M · adj(M) = det(M) · I.
void vyk_mat4_adjugate(VykMat4* M);
// In place by Gauss-Jordan elimination with full pivoting. 0 when the magnitude of the running
// product of pivots falls below 1e-8; M is then partly transformed, so callers keep a copy.
int vyk_mat4_invert(VykMat4* M);
// Approximates the nearest orthogonal matrix M · (MᵀM)^(-1/2) by n <= 10 terms of the binomial
// series; n <= 1 leaves M unchanged. Converges only for M close to orthogonal.
void vyk_mat4_orthonormalize(VykMat4* M, int n);
// Four lines "%f %f %f %f\n", top row first, to the trace output.
void vyk_mat4_print(const VykMat4* M);

// Post-multiplying transforms.
void vyk_mat4_translate(VykMat4* M, double x, double y, double z);
void vyk_mat4_translate_vec3(VykMat4* M, const VykVec3* p);
void vyk_mat4_scale_axes(VykMat4* M, double x, double y, double z);
void vyk_mat4_scale_axes_vec3(VykMat4* M, const VykVec3* p);
void vyk_mat4_rotate_x(VykMat4* M, double angle);
void vyk_mat4_rotate_y(VykMat4* M, double angle);
void vyk_mat4_rotate_z(VykMat4* M, double angle);
// M · R(q); a non-unit q is normalised implicitly, |q|² below 1e-8 leaves M unchanged.
void vyk_mat4_rotate_quat(VykMat4* M, const VykQuat* q);
// M · R(axis, angle); the axis is used as given (pass a unit axis).
void vyk_mat4_rotate_axis(VykMat4* M, const VykVec3* axis, double angle);

// Replaces M (does not multiply) by a viewing matrix for a +z-up world: the camera's side maps to
// +x, its viewing direction to +y and its up direction to +z; then Ry(roll), then T(-eye).
void vyk_mat4_look_at(VykMat4* M, const VykVec3* eye, const VykVec3* target, double roll);
// Replaces M by the OpenGL projection of vertical field of view fovy (radians) and aspect
// width/height; |znear| < 1e-8 gives the limit form that does not map depth.
void vyk_mat4_perspective(VykMat4* M, double fovy, double znear, double zfar, double aspect);
// Replaces M by the map from normalised device coordinates to pixels with y down.
void vyk_mat4_viewport(VykMat4* M, double width, double height);

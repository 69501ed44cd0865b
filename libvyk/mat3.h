// 3x3 matrices: rotations, intrinsic camera matrices, homographies and their decomposition.
//
// Storage is by columns (row r, column c at index 3c + r); vectors are columns (M · v). The output
// is the first argument and may alias an input; transforms post-multiply (M = M · R) with the
// rotation conventions of mat4.h. vyk_mat3_svd and vyk_vec3_solve_svd take temporary dynamic
// matrices from the shared, locked header pool; everything else works on the caller's storage.
// No function keeps state; any thread may call any function.
#pragma once

#include "libvyk/math_types.h"

void vyk_mat3_zero(VykMat3* M);
void vyk_mat3_identity(VykMat3* M);
// Zero matrix with p on the diagonal.
void vyk_mat3_diagonal(VykMat3* M, const VykVec3* p);
// Cross-product matrix: [p]x · w = p x w.
void vyk_mat3_skew(VykMat3* M, const VykVec3* p);
void vyk_mat3_copy(VykMat3* out, const VykMat3* M);
// Upper-left 3x3 block.
void vyk_mat3_from_mat4(VykMat3* out, const VykMat4* M);

void vyk_mat3_set_row(VykMat3* M, int k, const VykVec3* p);
void vyk_mat3_set_column(VykMat3* M, int k, const VykVec3* p);
// Row or column k = (e.x, e.y, 1 when k = 2 else 0).
void vyk_mat3_set_row_vec2(VykMat3* M, int k, const VykVec2* e);
void vyk_mat3_set_column_vec2(VykMat3* M, int k, const VykVec2* e);
void vyk_mat3_get_row(const VykMat3* M, int k, VykVec3* out);
void vyk_mat3_get_column(const VykMat3* M, int k, VykVec3* out);
// The first two elements of row or column k.
void vyk_mat3_get_row_vec2(const VykMat3* M, int k, VykVec2* out);
void vyk_mat3_get_column_vec2(const VykMat3* M, int k, VykVec2* out);
// Writes rows only: row (k+1)%3 = a, row k = normalize(a x b), row (k+2)%3 = normalize(row k x a).
void vyk_mat3_frame(VykMat3* M, const VykVec3* a, const VykVec3* b, int k);
void vyk_mat3_transpose(VykMat3* M);

void vyk_mat3_mul(VykMat3* out, const VykMat3* a, const VykMat3* b);
void vyk_mat3_add(VykMat3* out, const VykMat3* a, const VykMat3* b);
void vyk_mat3_sub(VykMat3* out, const VykMat3* a, const VykMat3* b);
void vyk_mat3_scale(VykMat3* out, double s, const VykMat3* a);
// M += a · bᵀ.
void vyk_mat3_add_outer(VykMat3* M, const VykVec3* a, const VykVec3* b);
void vyk_mat3_negate(VykMat3* M);
void vyk_mat3_abs(VykMat3* M);
double vyk_mat3_norm(const VykMat3* M);
double vyk_mat3_distance(const VykMat3* a, const VykMat3* b);
double vyk_mat3_distance_sq(const VykMat3* a, const VykMat3* b);
double vyk_mat3_det(const VykMat3* M);
// Element (r, c) becomes (-1)^(r+c) times its minor.
void vyk_mat3_cofactor(VykMat3* M);
// In place, full pivoting; 0 when the running pivot product falls below 1e-16 in magnitude (M is
// then partly transformed).
int vyk_mat3_invert(VykMat3* M);
// Nearest orthogonal matrix by n <= 10 series terms; n <= 1 leaves M unchanged.
void vyk_mat3_orthonormalize(VykMat3* M, int n);
// Three lines "%f %f %f\n", top row first, to the trace output.
void vyk_mat3_print(const VykMat3* M);

// Post-multiplying transforms.
void vyk_mat3_scale_axes(VykMat3* M, double x, double y, double z);
void vyk_mat3_scale_axes_vec3(VykMat3* M, const VykVec3* p);
void vyk_mat3_rotate_x(VykMat3* M, double angle);
void vyk_mat3_rotate_y(VykMat3* M, double angle);
void vyk_mat3_rotate_z(VykMat3* M, double angle);
void vyk_mat3_rotate_quat(VykMat3* M, const VykQuat* q);
void vyk_mat3_rotate_axis(VykMat3* M, const VykVec3* axis, double angle);
// M · Ry(-azimuth) · Rx(-elevation) · Rz(-roll), the angles taken from p.x, p.y, p.z.
void vyk_mat3_rotate_angles(VykMat3* M, const VykVec3* p);
// The angles (azimuth in [0, 2π), elevation in [-π/2, π/2], roll in [0, 2π)) whose
// vyk_mat3_rotate_angles of the identity gives the rotation M.
void vyk_mat3_to_angles(const VykMat3* M, VykVec3* out);
// Replaces M by the map from normalised image coordinates (half-height 1, y up) to pixels (y down):
// (x, y, 1) -> (h/2 x + w/2, h/2 - h/2 y, 1).
void vyk_mat3_image_matrix(VykMat3* M, double width, double height);

// M = P · diag(sigma) · Qt with sigma descending and non-negative; M is not modified. 1 on
// success; 0 when the decomposition failed or its scratch could not be allocated (the outputs are
// then the identity, zero and the identity).
int vyk_mat3_svd(const VykMat3* M, VykMat3* P, VykVec3* sigma, VykMat3* Qt);
// Pt = Pᵀ, Q = Qtᵀ, sigma_inv[i] = 1/sigma[i] when sigma[i] > 1e-8, else 0. Outputs may be the
// same records as their inputs.
void vyk_mat3_svd_pseudo_inverse(
    VykMat3* Pt, VykVec3* sigma_inv, VykMat3* Q, const VykMat3* P, const VykVec3* sigma, const VykMat3* Qt);

// R(q) · v with the rotation of vyk_mat3_rotate_quat.
VykVec3* vyk_vec3_rotate_quat(VykVec3* out, const VykQuat* q, const VykVec3* v);
// Minimum-norm least-squares solution of M x = v through the pseudo-inverse; a zero matrix, or a
// failed decomposition, gives (0, 0, 0).
VykVec3* vyk_vec3_solve_svd(VykVec3* out, const VykMat3* M, const VykVec3* v);

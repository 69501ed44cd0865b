// First camera estimates in closed form: plane homographies by the direct linear transform,
// focal lengths from the image of the absolute conic, pose from a homography, the rigid transform
// between two point sets, a direct linear pose, and the tables of the depth problem (refine.h).
//
// Homographies: a fit returns nine coefficients h0..h8 of H = [[h0, h1, h2], [h3, h4, h5],
// [h6, h7, h8]] (row order, as the design matrix lists them); everything else takes H as a
// VykMat3 by columns (vyk_homography_to_mat3 converts). Point pairs for a fit are four doubles
// (x, y, u, v), H mapping (x, y) to (u, v). The focal-length routines work on homographies of
// the pattern plane in coordinates centred on the principal point, H ~ diag(f, f, 1) [r1 r2 t];
// the camera of a model point X is then R X + t.
//
// Nothing is kept between calls; scratch is freed before returning. Every function is safe from
// any thread.
#pragma once

#include "libvyk/math_types.h"

struct VykMatrix;

// Rows (x, y, 1, 0, 0, 0, -xu, -yu, -u) and (0, 0, 0, x, y, 1, -xv, -yv, -v) per pair, into a
// 2n x 9 matrix.
void vyk_homography_design(int n, const double* pairs, VykMatrix* out);
// 1 and the coefficients (not normalised); 0 for fewer than four pairs, a failed decomposition
// or an infinite coefficient.
int vyk_homography_fit(double h[9], int n, const double* pairs);
// The coefficients h0..h8 as a matrix by columns.
void vyk_homography_to_mat3(VykMat3* out, const double h[9]);
// Squared distance of the target from H (source), after division by the third coordinate.
double vyk_homography_transfer_error_sq(const VykMat3* H, const VykVec2* target, const VykVec2* source);
// P = Q P D^-1, divided by its Frobenius norm; 0 (P unchanged) when D cannot be inverted.
int vyk_homography_compose(VykMat3* P, const VykMat3* Q, const VykMat3* D);
// Columns r1, r2, t.
void vyk_mat3_from_rt(VykMat3* out, const VykMat3* R, const VykVec3* t);
// Divides by the Frobenius norm; a zero matrix stays.
void vyk_mat3_normalize(VykMat3* M);
// out_i = R X_i + t.
void vyk_points_transform(int n, VykVec3* out, const VykVec3* points, const VykMat3* R, const VykVec3* t);
// out_i = K (R X_i + t) divided by its third coordinate.
void vyk_points_project(
    int n, VykVec2* out, const VykVec3* points, const VykMat3* K, const VykMat3* R, const VykVec3* t);

// The image of the absolute conic B = (B11, B12, B22, B13, B23, B33): the constraints
// v_12 . B = 0 and (v_11 - v_22) . B = 0 of one homography given as three columns.
void vyk_homography_iac_rows(double v12[6], double v11_22[6], const VykVec3 h[3]);
void vyk_homography_vij(double out[6], const VykVec3 h[3], int i, int j);
// With n <= 1, K = diag(fx, fy, 1) from the first homography (zero skew, principal point at the
// origin); with n >= 2, K is used as given. Then R_i, t_i of every homography i.
void vyk_homography_focals_multi(int n, const VykMat3* H, VykMat3* K, VykMat3* R, VykVec3* t);
// Equal focal lengths: 1 and (f, f); 0 and (0, 0) when no positive solution exists.
int vyk_homography_focal(VykVec2* out, const VykMat3* H);
// Two focal lengths: 1 and (fx, fy), 0 when none exist.
int vyk_homography_focals(VykVec2* out, const VykMat3* H);
// R and t of H ~ diag(f, f, 1) [r1 r2 t]. The sign of H is free, so the result may be the
// mirrored pose (see vyk_pose_face_camera).
void vyk_homography_pose(VykMat3* R, VykVec3* t, double f, const VykMat3* H);

// Solves first * a[i] + second * b[i] = rhs[i] by the best-conditioned two of the three
// equations; out = (first, second). 0 and (0, 0) when every pair of equations is singular.
int vyk_solve2_best(const double b[3], const double a[3], VykVec2* out, const double rhs[3]);
// |1 / det| of [[a0, b0], [a1, b1]] (infinity for a singular system).
double vyk_solve2_condition(double a0, double b0, double a1, double b1);
// When the camera centre -R^T t has z <= 0, negates the first two columns of R and all of t: still
// a rotation, the centre mirrored to positive z, every point of the plane z = 0 projected as before.
void vyk_pose_face_camera(VykMat3* R, VykVec3* t);
// R, t with R a_i + t closest to b_i (least squares); R is a proper rotation. 0 for n < 3 or a
// failed decomposition.
int vyk_absolute_orientation(VykMat3* R, VykVec3* t, int n, const VykVec3* A, const VykVec3* B);
// Mean of n points; (0, 0, 0) for n <= 0.
void vyk_points3_centroid(VykVec3* out, int n, const VykVec3* points);
// Direct linear pose from n >= 6 model points and their pixels under K: 1 with R, t and the focal
// correction f1 (1 when K is exact); 0 when there are too few points or the decomposition fails.
int vyk_pose_dlt(VykMat3* R, VykVec3* t, double* focal, int n, const VykVec3* model, const VykVec2* image,
    const VykMat3* K);
// Rows (u X, u Y, u Z, -X, -Y, -Z, 0, 0, 0, -1, 0, u) and (v X, v Y, v Z, 0, 0, 0, -X, -Y, -Z, 0,
// -1, v) for normalised image points (u, v), into a 2n x 12 matrix.
void vyk_pose_dlt_design(int n, const VykVec3* model, const VykVec2* normalised, VykMatrix* out);

// Pairs i < j in the order (0, 1), (0, 2), ..., (1, 2), ...: n (n - 1) / 2 entries each.
// Cosines of the angles between the unit rays M (x, y, 1) of the image points.
void vyk_rays_cosines(int n, double* out, const VykVec2* image, const VykMat3* M);
void vyk_points_sq_distances(int n, double* out, const VykVec3* points);
void vyk_pair_indices(int n, int* first, int* second);

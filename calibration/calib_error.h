// Error measures of a calibration record and the projection helpers shared by the pose and focal
// estimation, the refinement problems and the grid target matching.
//
// The homography of a record is H = A [r1 r2 t] (A the intrinsic block, r1 and r2 the first two
// rotation columns and t the translation of the pose), scaled to Frobenius norm 1: it maps pattern
// points (x, y, 1) of the plane z = 0 into the image. Points mapped by a 3x3 matrix are divided by
// their third coordinate. Matrices are by columns.
//
// Nothing here allocates or keeps state; vyk_calib_jitter_points draws from the calling thread's
// random sequence. Safe from any thread.
#pragma once

#include "libvyk/math_types.h"

struct VykCalib;
struct VykView;

void vyk_calib_homography(const VykCalib* calib, VykMat3* out);
// Mean over the pairs of the squared (plain) distance between the image point and the centre of
// the ellipse that H makes of the mark circle (radius 10) around the model point; 0 without pairs.
// Image points are ellipse centres, which perspective moves off H (model x, model y, 1).
double vyk_calib_pair_error_sq(const VykCalib* calib, const VykMat3* H);
double vyk_calib_pair_distance(const VykCalib* calib, const VykMat3* H);
// Pair term plus the mean of the ellipse pairs' transfer errors under the record's homography.
double vyk_calib_cost(const VykCalib* calib);
// The same with plain distances (square roots of the ellipse transfer errors).
double vyk_calib_mean_distance(const VykCalib* calib);
// -1 when not calibrated (or null), else vyk_calib_mean_distance.
double vyk_calib_error(const VykCalib* calib);

// Squared distance between the image point and H (model, 1).
double vyk_calib_transfer_error_sq(const VykVec2* image, const VykVec2* model, const VykMat3* H);
// K (R X + t) divided by its third coordinate.
void vyk_calib_project(VykVec2* out, const VykVec3* X, const VykMat3* K, const VykMat3* R, const VykVec3* t);
double vyk_calib_project_distance(
    const VykVec2* image, const VykVec3* X, const VykMat3* K, const VykMat3* R, const VykVec3* t);
// Sum (not mean) of the n reprojection distances.
double vyk_calib_reprojection_sum(const VykMat3* K, const VykMat3* R, const VykVec3* t, int n,
    const VykVec3* model, const VykVec2* image);
// Mean distance between the image points and the first two coordinates of K q, q the view's
// camera matrix applied to X and divided by its third coordinate; 0 for n <= 0.
double vyk_calib_view_mean_distance(
    const VykView* view, const VykMat3* K, int n, const VykVec3* model, const VykVec2* image);
// centre + (r a_x, r a_y, r a_z) / 32767 per point, with three fresh vyk_rand() values r.
void vyk_calib_jitter_points(const VykVec3* centre, const double amplitudes[3], int n, VykVec3* out);
void vyk_calib_map_points(int n, const VykVec2* in, const VykMat3* H, VykVec2* out);
// out_i = M in_i.
void vyk_calib_transform_points(int n, const VykVec3* in, const VykMat3* M, VykVec3* out);
// out_i = the view's camera matrix applied to in_i, not divided.
void vyk_calib_view_transform_points(int n, const VykVec3* in, const VykView* view, VykVec3* out);
// Each point divided by its third coordinate; (0, 0, 1) when that is below 1e-8 in magnitude.
void vyk_calib_dehomogenize_points(int n, VykVec3* points);
// (M X + t) divided by its third coordinate.
void vyk_calib_project_affine(const VykMat3* M, VykVec2* out, const VykVec3* X, const VykVec3* t);
double vyk_calib_project_error(const VykMat3* M, const VykVec3* t, const VykVec3* X, const VykVec2* image);
// 1 when |b - a c| < 1e-7.
int vyk_calib_is_close(double a, double b, double c);

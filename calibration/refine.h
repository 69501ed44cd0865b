// Refinement problems of the calibration and the drivers that run them through the
// Levenberg-Marquardt optimiser (lm_optimizer.h): camera pose and focal length against point pairs
// or ellipse pairs, plane homographies against point or ellipse pairs, and the depths of points
// seen along known rays.
//
// Every residual is itself a squared distance (the optimiser squares it again), except those of the
// ellipse pose problem, which are plain signed distances, plus penalty terms: 2e8 (1 - |q|^2)^2 for
// the quaternion of a pose, 2e8 (1 - ||M||)^2 (Frobenius norm) for the nine entries of a homography. Pose parameter vectors are (quaternion x, y, z, w, translation x, y, z
// [, focal length in pixels]); the rotation is that of the normalised quaternion. Intrinsic
// matrices follow intrinsics.h. A "unit-focal" K1 is K with entries (0, 0) and (1, 1) divided by
// the reference focal length f0; a problem multiplies them by its current focal length.
//
// Ownership: pose problems copy their data; homography and plane problems borrow the caller's
// arrays for their lifetime. The drivers keep nothing. A problem is used by one thread at a time.
#pragma once

#include "calibration/conic.h"
#include "calibration/lm_optimizer.h"

#include "libvyk/math_types.h"

#include <vector>

// Shared part of the pose problems.
class VykPoseProblem : public VykLmProblem
{
public:
    VykPoseProblem(int count, const VykMat3* K1, double f0, bool free_focal);

    // R from the normalised quaternion, t = x[4..6], f = x[7] with a free focal length, else f0.
    void decode(const double* x, VykMat3* R, VykVec3* t, double* f) const;
    // K1 with entries (0, 0) and (1, 1) multiplied by f.
    void scaledK(double f, VykMat3* K) const;

    int count; // point or pair count
    VykMat3 K1;
    double f0;
    bool free_focal;
};

class VykPointPoseProblem : public VykPoseProblem
{
public:
    VykPointPoseProblem(int count, const VykVec3* model, const VykVec2* image, const VykMat3* K1, double f0,
        bool free_focal);
    int residuals(const double* x, double* fvec) override;

    std::vector<VykVec3> model;
    std::vector<VykVec2> image;
    std::vector<VykVec2> projected; // made once, filled per evaluation
};

// Sixteen residuals per ellipse pair, a quarter of the signed distances of the transfer error
// (conic.h), so that the sum of squares is the sum of the pairs' transfer errors. A residual that
// is itself the pair's squared error leaves Gauss-Newton steps a Jacobian that vanishes at the fit:
// the optimiser then crawls and stops on its evaluation limit far from the minimum.
class VykEllipsePoseProblem : public VykPoseProblem
{
public:
    VykEllipsePoseProblem(int count, const VykEllipse* model, const VykEllipse* image, const VykMat3* K1,
        double f0, bool free_focal);
    int residuals(const double* x, double* fvec) override;

    std::vector<VykEllipse> model;
    std::vector<VykEllipse> image;
};

// Pairs are four doubles (model x, model y, image x, image y), borrowed. K1 is used as given; the
// eighth parameter is the focal length.
class VykPlanePoseProblem : public VykLmProblem
{
public:
    VykPlanePoseProblem(int count, const double* pairs, const VykMat3* K1, double f0);
    int residuals(const double* x, double* fvec) override;

    int count;
    const double* pairs;
    VykMat3 K1;
    double f0;
    int calls; // residual evaluations so far
};

// Pairs are four doubles (source x, y, target x, y), borrowed; the parameters are the nine entries
// of the homography by columns.
class VykHomographyProblem : public VykLmProblem
{
public:
    VykHomographyProblem(int count, const double* pairs);
    int residuals(const double* x, double* fvec) override;

    int count;
    const double* pairs;
};

// As VykHomographyProblem, but the residuals measure the homography that a camera with a diagonal
// intrinsic matrix produces from the parameters.
class VykCameraHomographyProblem : public VykHomographyProblem
{
public:
    VykCameraHomographyProblem(int count, const double* pairs);
    int residuals(const double* x, double* fvec) override;
};

class VykEllipseHomographyProblem : public VykLmProblem
{
public:
    VykEllipseHomographyProblem(int count, const VykEllipse* source, const VykEllipse* target);
    int residuals(const double* x, double* fvec) override;

    int count;
    const VykEllipse* source;
    const VykEllipse* target;
};

// Depths d_i of n points along their unit rays M (x, y, 1) from the points' pairwise distances:
// residual of pair (i, j) = di^2 + dj^2 - 2 di dj cos_ij - D_ij (1e16 for a negative depth).
class VykDepthProblem : public VykLmProblem
{
public:
    VykDepthProblem(int count, const VykVec3* points, const VykVec2* image, const VykMat3* M);
    int residuals(const double* x, double* fvec) override;
    void jacobian(const double* x, double* fjac) override;
    // |X0 X1| for point 0, |X0 Xi| for every other point.
    void startDepths(double* depths) const;

    int count;
    std::vector<VykVec3> points;
    std::vector<VykVec3> rays;
    std::vector<double> cosines;
    std::vector<double> distances;
    std::vector<int> first;
    std::vector<int> second;
};

// Refined R, t and focal length (f0 when not free, free_focal = 1 frees it) from the start R0, t0.
// The pose drivers evaluate their problem at the normalised quaternion, where the quaternion
// penalty vanishes: the penalty's stiffness spoils the optimiser's forward-difference Jacobian.
void vyk_pose_refine_points(VykMat3* R, VykVec3* t, double* focal, int n, const VykVec3* model,
    const VykVec2* image, const VykMat3* K, const VykMat3* R0, const VykVec3* t0, double f0, int free_focal);
void vyk_pose_refine_ellipses(VykMat3* R, VykVec3* t, double* focal, int n, const VykEllipse* model,
    const VykEllipse* image, const VykMat3* K, const VykMat3* R0, const VykVec3* t0, double f0, int free_focal);
// Refined homography (three columns) from the start matrix over n pairs (source x, y, target x, y).
void vyk_homography_refine_camera(VykVec3 out[3], int n, const double* pairs, const VykVec3 start[3]);
void vyk_homography_refine(VykVec3 out[3], int n, const double* pairs, const VykVec3 start[3]);
void vyk_homography_refine_ellipses(
    VykVec3 out[3], int n, const VykEllipse* source, const VykEllipse* target, const VykVec3 start[3]);
// Pose and focal length of a plane camera over n pairs (model x, y, image x, y) from the start
// homography: H = diag(f, f, 1) [r1 r2 t] normalised, focal = (f, f). focal->x is the reference
// focal length on entry.
void vyk_plane_refine_pose_focal(VykMat3* H, VykMat3* R, VykVec3* t, VykVec2* focal, int n, const double* pairs,
    const VykMat3* K, const VykMat3* start);
// Quaternion, translation and focal length from a homography (8 values).
void vyk_plane_initial_params(const VykPlanePoseProblem* problem, double* params, const VykMat3* H, const VykMat3* K);
// The n points along their rays M (x, y, 1) whose pairwise distances match those of the given
// points; start depths may be null. Returns 1. The depth problem declares an analytic Jacobian,
// which vyk_lm_run does not minimise: the points are those of the start depths until the
// optimiser gains an analytic path.
int vyk_pose_depths(int n, VykVec3* out, const VykVec3* points, const VykVec2* image, const VykMat3* M,
    const double* start);
// Quaternion of R, then t, then the focal length when the flag is set.
void vyk_pose_pack_params(double* params, const VykMat3* R, const VykVec3* t, double focal, int flag);
// Partial derivatives of the rotation matrix of a unit quaternion by x, y, z and w.
void vyk_quat_rotation_derivatives(VykMat3 out[4], const VykQuat* q);

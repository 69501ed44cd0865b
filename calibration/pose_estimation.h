// First cameras of a calibration record and the focal-length searches: a pose from point pairs (at
// a given focal length or with the focal length estimated), a pose from the three corner marks
// by the three-point solver, the two focal objectives minimised by Brent's method and a grid search
// of the focal length on a fitted homography.
//
// The searches change the focal length of the intrinsics they are given (the candidate, then the
// result) and the camera of the record. Their state (record, intrinsics, callback) travels in a
// VykFocalSearch handed to the objectives as the minimiser's user pointer, so nothing is kept
// process-wide: distinct records and intrinsics may be searched on several threads at once.
// Nothing returned here is owned by the caller.
#pragma once

#include "libvyk/math_types.h"

struct VykCalib;
struct VykIntrinsics;

// Called for every focal length evaluated (finished 0) and at the end of a grid pass (focal 0,
// error 0, finished 1).
typedef void (*VykCalibSearchCallback)(
    double focal, const VykMat3* K, const VykMat3* R, const VykVec3* t, double error, int finished);

struct VykFocalSearch {
    VykCalib* calib;
    VykIntrinsics* intrinsics;
    VykCalibSearchCallback callback; // may be null
};

// Pose from n >= 4 point pairs at the given focal length in pixels, K built from it and the
// principal point.
void vyk_pose_from_pairs(int n, const VykVec2* image, const VykVec3* model, const VykVec2* centre,
    double focal, VykMat3* K, VykMat3* R, VykVec3* t);
// Pose and focal length (K[0][0]) from n >= 4 point pairs.
void vyk_pose_from_pairs_focal(int n, const VykVec2* image, const VykVec3* model, const VykVec2* centre,
    VykMat3* K, VykMat3* R, VykVec3* t);
// The record's camera from its pairs at the intrinsics' focal length; 1, or 0 (not calibrated)
// with fewer than 4 pairs. The error field holds the sum of the pairs' reprojection distances.
int vyk_calib_initial_pose(VykCalib* calib, VykIntrinsics* intrinsics);
// The same with the focal length estimated; it is written to the intrinsics.
int vyk_calib_initial_pose_focal(VykCalib* calib, VykIntrinsics* intrinsics);
// The record's camera from its three present corner marks at the intrinsics' focal length; of the
// three-point solutions with the camera above the pattern the one with the smallest reprojection
// sum over the pairs (the later on ties). 1 when one was found; 0 with no pairs or not exactly
// three corner marks (record unchanged but for the calibrated flag, which is cleared).
int vyk_pose_from_corners(VykCalib* calib, const VykIntrinsics* intrinsics);
// The present corner marks (at most four); 1 when exactly three are present.
int vyk_calib_corner_pairs(const VykCalib* calib, VykVec2 image[4], VykVec3 model[4]);

// Objectives of the Brent search; search is a VykFocalSearch. Both set the intrinsics' focal
// length to f, give the record a camera and return its cost (calib_error.h).
double vyk_calib_focal_objective(double f, void* search);
double vyk_calib_focal_objective_refine(double f, void* search);
// Brent search of the focal length over [lo, hi]; the intrinsics keep the minimiser; returns the
// pose-from-corners objective at it.
double vyk_calib_search_focal_brent(VykCalib* calib, double tolerance, double hi, double lo,
    VykIntrinsics* intrinsics, int refine, VykCalibSearchCallback callback);
// Grid search of the focal length on the homography fitted to the record's point and ellipse
// pairs; the record and intrinsics take the best camera; returns its cost (+infinity when no
// candidate was evaluated). The calibrated flag is not changed.
double vyk_calib_search_focal_homography(VykCalib* calib, int passes, int steps, double hi, double lo,
    VykIntrinsics* intrinsics, VykCalibSearchCallback callback);

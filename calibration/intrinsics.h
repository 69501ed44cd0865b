// Camera intrinsics of the calibration: focal length, principal point, aspect ratio, skew, one
// radial distortion coefficient and pixel size, with the intrinsic matrix, field-of-view
// conversions and the radial distortion and its exact inverse.
//
// Intrinsic matrix convention of the whole calibration (3x3 by columns):
//     [ fx   s  -cx ]
//     [  0 -fy  -cy ]
//     [  0   0   -1 ]
// A camera-space point (X, Y, Z) with Z < 0 (the camera looks along -z) maps to the pixel
// u = cx - (fx X + s Y) / Z, v = cy + fy Y / Z: image x grows to the right and y downwards.
// Radial distortion: a point p relative to the principal point becomes p (1 + k |p|^2).
//
// Nothing here allocates. Every output may alias an input. All functions keep no state and are
// safe from any thread.
#pragma once

#include "libvyk/math_types.h"

struct VykImage;

struct VykIntrinsics {
    double focal; // in the length unit of pixel_size
    double centre_x; // principal point, pixels
    double centre_y;
    double aspect; // focal length in y over focal length in x
    double skew; // skew entry of the intrinsic matrix, pixels
    double radial; // radial distortion coefficient k
    double pixel_size; // in the unit of focal
};

// Defaults: focal 35, centre (0.5, 0.5), aspect 1, skew 0, radial 0, pixel size 0.01. Returns the
// record; null records are ignored (as by every function below).
VykIntrinsics* vyk_intrinsics_init(VykIntrinsics* intrinsics);
VykIntrinsics* vyk_intrinsics_copy(VykIntrinsics* dest, const VykIntrinsics* source);
double vyk_intrinsics_focal(const VykIntrinsics* intrinsics);
// focal / pixel_size.
double vyk_intrinsics_focal_pixels(const VykIntrinsics* intrinsics);
// fx = focal in pixels, fy = fx * aspect, s = skew, principal point from the record.
void vyk_intrinsics_k_matrix(VykMat3* out, const VykIntrinsics* intrinsics);

// fx = fy = f, no skew.
void vyk_calib_k_matrix(VykMat3* out, double f, const VykVec2* centre);
void vyk_calib_k_matrix_full(VykMat3* out, double fx, double fy, const VykVec2* centre, double s);
// extent / (2 tan(angle / 2)); angle in radians, extent in pixels.
double vyk_calib_focal_from_fov(double angle, double extent);
// 2 atan(extent / (2 f)), the inverse of vyk_calib_focal_from_fov.
double vyk_calib_fov_from_focal(double f, double extent);

// Between pixel coordinates and coordinates relative to the principal point.
void vyk_intrinsics_to_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in);
void vyk_intrinsics_from_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in);
// Radial distortion of a point relative to the principal point, and of a pixel.
void vyk_intrinsics_distort_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in);
void vyk_intrinsics_distort(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in);
// Exact inverses of the two above. A point within 1e-8 of the principal point in both
// coordinates, or |k| < 1e-8, is returned unchanged. For k < 0, a distorted radius beyond the
// largest one the distortion reaches maps to the radius at which the distortion turns back.
void vyk_intrinsics_undistort_centred(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in);
void vyk_intrinsics_undistort(const VykIntrinsics* intrinsics, VykVec2* out, const VykVec2* in);

// Real cube root keeping the sign.
double vyk_calib_cbrt(double x);

// Writes "focal length: <value>" at pixel (0, 0) of the image in bitmap font 0 (white, left,
// top); the result is that of the text drawing, 0 for a null argument.
int vyk_intrinsics_draw_focal(const double* focal, VykImage* image);
// Hands the labels of the intrinsics settings file to the trace output (which prints nothing).
void vyk_intrinsics_trace(void);

// Compact cameras of the joint calibration: an intrinsic matrix K (the convention of
// intrinsics.h), a rotation R from world to camera coordinates and a translation t, so that a
// world point X maps to K (R X + t).
//
// vyk_camera_new returns a heap record that the caller frees with vyk_camera_free. A camera is
// used by one thread at a time; the functions keep no state.
#pragma once

#include "libvyk/math_types.h"

struct VykCamera {
    VykMat3 K;
    VykMat3 R;
    VykVec3 t;
};

// K = R = identity, t = 0; null when memory is exhausted.
VykCamera* vyk_camera_new(void);
void vyk_camera_free(VykCamera* camera);
// out = (4x4 form of K) x (4x4 form of R with translation t).
void vyk_camera_projection(const VykCamera* camera, VykMat4* out);
void vyk_camera_get(const VykCamera* camera, VykMat3* K, VykMat3* R, VykVec3* t);
void vyk_camera_set_pose(VykCamera* camera, const VykMat3* R, const VykVec3* t);
void vyk_camera_copy_mat3(VykMat3* out, const VykMat3* in);
// K[0] = f, K[4] = -f; the rest of K stays. Returns the camera.
VykCamera* vyk_camera_set_focal(VykCamera* camera, double f);
double vyk_camera_focal(const VykCamera* camera);
// K (R X + t) divided by its third coordinate; (0, 0) when that is below 1e-8 in magnitude.
void vyk_camera_project(const VykCamera* camera, const VykVec3* X, VykVec2* out);
// The same for a homogeneous point through the 4x4 projection.
void vyk_camera_project_point4(const VykCamera* camera, const VykVec4* X, VykVec2* out);

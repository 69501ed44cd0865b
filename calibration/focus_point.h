// The focus point of a set of cameras: the point closest, in the least-squares sense, to the
// optical axes of all cameras (each axis as the meeting line of two planes through the camera
// centre, spanned with the camera's z axis and its x or y axis).
//
// vyk_focuspoint_new returns a record that the caller frees with vyk_focuspoint_free; it owns its
// copies of the camera matrices. A record is used by one thread at a time.
#pragma once

#include "libvyk/math_types.h"

struct VykArray;

struct VykFocusPoint {
    VykArray* cameras; // VykMat4 elements: world-to-camera matrices by columns
    VykVec3 point; // the estimate
    int valid; // 1 when point holds an estimate
};

// Null when memory is exhausted.
VykFocusPoint* vyk_focuspoint_new(void);
void vyk_focuspoint_free(VykFocusPoint* focus);
int vyk_focuspoint_camera_count(const VykFocusPoint* focus);
// Appends a copy of the camera matrix; returns its index, or -1 when the array cannot grow.
int vyk_focuspoint_add_camera(VykFocusPoint* focus, const VykMat4* camera);
// With at least two cameras: computes the point, stores it with its validity and copies it to
// out; returns valid. With fewer cameras returns 0 and changes nothing. Axes parallel to each
// other give no point: point (0, 0, 0), valid 0. A camera matrix that cannot be inverted adds
// nothing.
int vyk_focuspoint_compute(VykFocusPoint* focus, VykVec3* out);
void vyk_focuspoint_set(VykFocusPoint* focus, const VykVec3* point);
// When valid: the point of camera index's optical axis closest to the focus point. Otherwise,
// or for an index out of range or a camera that cannot be inverted, out is not written.
void vyk_focuspoint_axis_point(const VykFocusPoint* focus, int index, VykVec3* out);
// The plane through the camera centre whose normal is column c (0 to 2) of the inverted camera
// matrix, normalised: (n, -n . C). (0, 0, 0, 0) for a matrix that cannot be inverted.
void vyk_focuspoint_axis_plane(const VykMat4* camera, int c, VykVec4* out);

// M += v v^T.
void vyk_mat3_add_outer_self(VykMat3* M, const VykVec3* v);
// accumulator += d n for the plane (n, d).
void vyk_vec3_add_plane(VykVec3* accumulator, const VykVec4* plane);

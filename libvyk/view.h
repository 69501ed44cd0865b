// Camera view record: a rigid pose, a vertical field of view and a depth range, with the matrices
// derived from it, the relations of two views, interpolation and a small text file.
//
// A world point x has camera coordinates R(q) x + t (x right, y up, looking along -z); the centre is
// -R(q)ᵀ t. Views come from vyk_view_new / vyk_view_clone / vyk_view_read_text / vyk_view_load and
// are released with vyk_view_free. Functions take a null view and then do nothing or return 0. A view
// belongs to one thread at a time; distinct views may be used on several threads at once. Numbers
// in the text form are written and read in the C locale whatever the process locale.
#pragma once

#include "libvyk/math_types.h"

struct VykStream;

struct VykView {
    VykQuat rotation; // default (0, 0, 0, 1)
    VykVec3 translation; // default (0, 0, 0)
    double fovy; // vertical field of view in radians; default π/4
    double znear; // default 0
    double zfar; // default 20000
};

// A new view with the defaults; null when memory is exhausted.
VykView* vyk_view_new();
VykView* vyk_view_clone(const VykView* view);
void vyk_view_free(VykView* view);
void vyk_view_copy(VykView* dst, const VykView* src);

void vyk_view_set_rotation(VykView* view, const VykQuat* q);
void vyk_view_get_rotation(const VykView* view, VykQuat* q);
void vyk_view_set_translation(VykView* view, const VykVec3* t);
void vyk_view_get_translation(const VykView* view, VykVec3* t);
VykView* vyk_view_set_fovy(VykView* view, double fovy);
// fovy = 2 atan(cy / fy) from the stored elements 7 and 4 of the intrinsic matrix K.
VykView* vyk_view_set_fovy_from_intrinsics(VykView* view, const VykMat3* K);
void vyk_view_set_clip(VykView* view, double znear, double zfar);
double vyk_view_get_fovy(const VykView* view);
double vyk_view_get_znear(const VykView* view);
double vyk_view_get_zfar(const VykView* view);

// R(q).
void vyk_view_get_rotation_matrix(const VykView* view, VykMat3* out);
// MV = T(t) · R(q).
void vyk_view_get_modelview(const VykView* view, VykMat4* out);
// diag(f, f, -1, 1) · MV with f = 1/tan(fovy/2): normalised image coordinates, half-height 1, y up.
void vyk_view_get_camera_matrix(const VykView* view, VykMat4* out);
// diag(f, f, -1).
void vyk_view_get_intrinsic_matrix(const VykView* view, VykMat3* out);
// viewport(w, h) · perspective(fovy, znear, zfar, w/h) · MV: pixels (y down) after division by the
// fourth component.
void vyk_view_get_pixel_matrix(const VykView* view, int width, int height, VykMat4* out);
// The same with aspect = width · pixel_aspect / height.
void vyk_view_get_pixel_matrix_aspect(
    const VykView* view, int width, int height, double pixel_aspect, VykMat4* out);
// Takes the camera matrix's output to pixels (divide by the fourth component); the view itself is
// not consulted.
void vyk_view_get_image_matrix(const VykView* view, double width, double height, double aspect, VykMat4* out);

// Camera centre -R(q)ᵀ t.
void vyk_view_get_position(const VykView* view, VykVec3* out);
// Centre of b minus centre of a.
void vyk_view_baseline(const VykView* a, const VykView* b, VykVec3* out);
// t = t + v.
void vyk_view_translate(VykView* view, const VykVec3* v);
// Moves the view with the world transformed by the invertible M: R(q) becomes R(q) · M⁻¹, t stays.
void vyk_view_apply_transform(VykView* view, const VykMat3* M);
// Fundamental matrix of normalised image coordinates: xbᵀ · F · xa = 0, scaled to Frobenius norm 1.
// Two views with the same centre give the zero matrix.
void vyk_view_get_fundamental(const VykView* a, const VykView* b, VykMat3* out);
// Image of b's centre in a: 1 and (x, y, 1), or 1 and a direction (x, y, 0) at infinity, or 0 when
// b's centre coincides with a's.
int vyk_view_epipole(const VykView* a, const VykView* b, VykVec3* out);
// Dot product of the world z axis expressed in each camera.
double vyk_view_z_alignment(const VykView* a, const VykView* b);
// 1 when | 1 - |z alignment| | < 1e-8.
int vyk_view_is_parallel(const VykView* a, const VykView* b);
// acos of the z alignment.
double vyk_view_z_angle(const VykView* a, const VykView* b);
// Translation and the three scalars linearly, rotation by slerp.
void vyk_view_interpolate(VykView* out, const VykView* a, const VykView* b, double t);

// Text form: four "# ..." comment lines, each followed by a line of numbers with six decimals.
// 1 after writing; 0 when the view or the stream is null or writing failed.
int vyk_view_write_text(const VykView* view, VykStream* stream);
// A new view, or null for a null stream, a truncated text, a value line that does not hold its
// count of numbers, or a failed allocation.
VykView* vyk_view_read_text(VykStream* stream);
// 1 after writing the file; 0 when it cannot be created or written.
int vyk_view_save(const VykView* view, const char* path);
VykView* vyk_view_load(const char* path);
// Debug print to standard output.
void vyk_view_print(const VykView* view);

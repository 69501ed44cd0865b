// The calibration of one photograph: intrinsic matrix and pose, the pattern's four corner marks as
// found in the image, the point pairs and ellipse pairs the estimate rests on, and the mean
// reprojection error; with its life cycle, accessors and its chunk 0x80002100.
//
// Chunk 0x80002100 holds the leaves, written in this order (sizes include the 8-byte header):
//   0x2110  265       byte calibrated, 16 doubles intrinsic, 16 doubles pose (by columns)
//   0x2120  172       4 x (byte present, 2 doubles image position, 3 doubles model position)
//   0x2130  12 + 40n  int32 n, n image points (x, y), then n model points (x, y, z)
//   0x2150  16        double mean error
//   0x2140  12 + 80m  int32 m, m image ellipses, then m model ellipses (5 doubles each)
//
// Ownership: vyk_calib_new and vyk_calib_duplicate return records freed with vyk_calib_free; a
// record owns its four arrays (null when their count is 0). vyk_calib_image_points and
// vyk_calib_model_points return new arrays freed with vyk_vec2array_free / vyk_vec3array_free.
// A record is used by one thread at a time; nothing keeps state.
#pragma once

#include "calibration/conic.h"

#include "libvyk/math_types.h"

struct VykArray;
struct VykStream;
struct VykView;

constexpr unsigned VYK_CHUNK_CALIB = 0x80002100u;
constexpr unsigned VYK_CHUNK_CALIB_CAMERA = 0x2110u;
constexpr unsigned VYK_CHUNK_CALIB_MARKS = 0x2120u;
constexpr unsigned VYK_CHUNK_CALIB_PAIRS = 0x2130u;
constexpr unsigned VYK_CHUNK_CALIB_ELLIPSES = 0x2140u;
constexpr unsigned VYK_CHUNK_CALIB_ERROR = 0x2150u;

struct VykCalib {
    int calibrated; // 1 when intrinsic and pose hold a valid estimate
    VykMat4 intrinsic; // the 3x3 intrinsic matrix (intrinsics.h) in the upper-left block
    VykMat4 pose; // pattern to camera coordinates: rotation block, translation in m[12..14]
    int mark_present[4];
    VykVec2 mark_image[4]; // pixels
    VykVec3 mark_model[4];
    int pair_count;
    VykVec2* pair_image; // pixels
    VykVec3* pair_model; // z = 0 on the printed pattern
    int ellipse_count;
    VykEllipse* ellipse_image; // pixels
    VykEllipse* ellipse_model; // the pattern circles
    double mean_error; // mean squared pixel distance; +infinity until calibrated
};

// Zero-filled, not calibrated, identity matrices, error +infinity; null when out of memory.
VykCalib* vyk_calib_new(void);
// Frees the arrays and the record; 0 for null, else 1.
int vyk_calib_free(VykCalib* calib);
// Deep copy; null for a null record or when out of memory.
VykCalib* vyk_calib_duplicate(const VykCalib* calib);
// Copies of the pairs' image and model points in order; null when out of memory.
VykArray* vyk_calib_image_points(const VykCalib* calib);
VykArray* vyk_calib_model_points(const VykCalib* calib);
// Upper-left blocks of intrinsic and pose, and the translation.
void vyk_calib_get_camera(const VykCalib* calib, VykMat3* A, VykMat3* R, VykVec3* t);
// intrinsic and pose become the 4x4 forms of A and R, the pose's translation t; calibrated stays.
void vyk_calib_set_camera(VykCalib* calib, const VykMat3* A, const VykMat3* R, const VykVec3* t);
// intrinsic x pose for a calibrated record; the identity otherwise (also for null).
void vyk_calib_matrix(const VykCalib* calib, VykMat4* out);
// Adapts the record to its image scaled by f: focal lengths, skew and principal point, the image
// positions of present marks, the pairs' image points and the image ellipses scale by f.
void vyk_calib_scale(VykCalib* calib, double f);
// Horizontal field of view 2 atan(cx / f) in radians for a principal point at the image centre;
// 0 when not calibrated.
double vyk_calib_fov(const VykCalib* calib);
// 1 after setting the view's rotation, translation and vertical field of view; 0 when the record
// is not calibrated.
int vyk_calib_to_view(const VykCalib* calib, VykView* view);

// Reads chunk 0x80002100 at the stream position into a fresh record; 1 on success. A malformed
// chunk (sizes or counts that disagree, a leaf given twice, a value that is not finite, a leaf
// passing its container) gives 0 and a record that vyk_calib_free still frees completely.
int vyk_calib_read(VykCalib* calib, VykStream* stream);
// Writes the chunk; 1 on success, 0 at the first failed write.
int vyk_calib_write(const VykCalib* calib, VykStream* stream);

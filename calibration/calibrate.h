// Calibrating one photograph of the printed pattern: the pattern's marks are found (in the image,
// or among points the user placed), a first camera is estimated, the focal length is searched and
// the estimate refined against the marks' ellipses; the record receives intrinsic matrix, pose,
// point and ellipse pairs and the mean squared reprojection error. Also the axes overlay.
//
// Arguments shared by the entry points: the record (its former contents are replaced); the
// intrinsics (the principal point is set to the image centre, integer halves; the focal length
// found is left in focal; aspect, skew, radial and pixel_size are read); a progress tracker (may be
// null; each entry point works inside its own range 0 to 1); the search mode (0 grid search of the
// focal length, 1 Brent search with the pose-from-corners objective, 2 Brent search with the
// refining objective, 3 pose from the pairs at the current focal length); the tolerance (grid
// step width of mode 0, Brent tolerance of modes 1 and 2); a callback (may be null) that sees
// every focal length evaluated.
//
// The focal length is searched between M / 256 and 15 M / 256 (M the larger image side) in the
// unit of pixel_size. Nothing is kept between calls: the searches carry their state in their own
// frames, so distinct records and intrinsics may be calibrated on several threads at once. The
// entry points restart the calling thread's random sequence at 1 for their own work (and leave it
// at a value drawn on entry), so a photograph gives the same record whatever ran before.
//
// A photograph's marks are taken from whole discs only: a disc that the object, the image border
// or another shape cuts helps the finder see its rows but is no point or ellipse pair.
#pragma once

#include "calibration/conic.h"
#include "calibration/pose_estimation.h"

#include "libvyk/math_types.h"

#include <cstdint>

struct VykCalib;
struct VykImage;
struct VykIntrinsics;
struct VykProgress;

// The grid step of the worker's calibration from its whole-number sensitivity s, clamped to
// 0..100: (100 - s + 1) * 0.001, so always in [0.001, 0.101].
double vyk_calib_tolerance_from_sensitivity(int sensitivity);

// Finds the pattern's features in the image and calibrates from them; 0 when no features were
// found, else the result of vyk_calib_calibrate_features.
int vyk_calib_calibrate_image(VykCalib* calib, const VykImage* image, VykIntrinsics* intrinsics,
    VykProgress* progress, int mode, double tolerance, VykCalibSearchCallback callback);
// From m feature ellipses and n image points (the marks are sought among the points); 1 when
// calibrated, 0 on failure (at once, without progress calls, for m = 0 and n < 9).
int vyk_calib_calibrate_features(VykCalib* calib, int m, const VykEllipse* features, int n,
    const VykVec2* points, int width, int height, VykIntrinsics* intrinsics, VykProgress* progress, int mode,
    double tolerance, VykCalibSearchCallback callback);
// From image points only; returns 1 always, success is the record's calibrated flag.
int vyk_calib_calibrate_points(VykCalib* calib, int n, const VykVec2* points, int width, int height,
    VykIntrinsics* intrinsics, VykProgress* progress, int mode, double tolerance,
    VykCalibSearchCallback callback);
// The common first stage: marks, first camera, one focal search, extended pairs. 1 when the marks
// were found and a pose estimated.
int vyk_calib_calibrate_marks(VykCalib* calib, VykIntrinsics* intrinsics, VykProgress* progress, int n,
    const VykVec2* points, int width, int height, int mode, VykCalibSearchCallback callback);
// Resets the record and looks for the pattern among the points with the mark size x as tolerance;
// 1 with three corner marks and nine pairs stored.
int vyk_calib_find_marks(VykCalib* calib, double mark_size, int n, const VykVec2* points);
// The focal search of the mode; returns the record's cost afterwards.
double vyk_calib_search_focal(VykCalib* calib, VykIntrinsics* intrinsics, VykProgress* progress, int passes,
    double tolerance, double lo, double hi, int pose_flag, int mode, VykCalibSearchCallback callback);
// Grid search in passes of `steps` steps, each pass narrowing the range to two steps about the best
// focal length; a candidate counts only when its pose leaves the record calibrated. The record and
// intrinsics take the best candidate; when none counted, the focal length becomes the middle of
// the first range and the record keeps the camera it had. Returns the best error of the last pass.
double vyk_calib_search_focal_grid(VykCalib* calib, int passes, int steps, double hi, double lo,
    VykIntrinsics* intrinsics, VykProgress* progress, VykCalibSearchCallback callback, int pose_flag);

// (|max x - min x|, |max y - min y|, 0) of the pattern's corner marks; returns out.
VykVec3* vyk_calib_pattern_size(VykVec3* out);
// Image positions of the origin and of the ends of the unit axes under M (divided by the third
// coordinate), the axis ends moved to origin + s (end - origin).
void vyk_calib_project_axes(VykVec2 out[4], const VykMat4* M, double s);
// Draws the X, Y and Z axes (0xff8080, 0x80ff80, 0x8080ff) with their labels; 1 when drawn.
int vyk_calib_draw_axes(VykImage* image, const VykMat4* M, double s);
// The label centred at origin + 1.25 (end - origin) in bitmap font 0.
int vyk_calib_draw_axis_label(
    const VykVec2* origin, const VykVec2* end, VykImage* image, const char* text, uint32_t colour);

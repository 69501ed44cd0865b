// Joint calibration of the photographs of one image group. A generic alternation runs two steps in
// turn until the error stops changing: here, triangulating the group's named markers from the
// current cameras (marker_set.h), and re-estimating every camera from the markers it sees plus its
// own pattern point pairs (pose and focal length refined by least squares, refine.h).
//
// The alternation stops when the relative change of the error is at most its tolerance, or after
// VYK_ALTERNATION_MAX_REPETITIONS repetitions, whichever comes first.
//
// Ownership: an alternation owns copies of its matrices (VykMat4 elements) and positions
// (VykVec4 elements). A group calibration owns copies of the per-view point arrays and its
// alternation; it borrows the marker set and the pointer array of cameras (VykCamera*, one per
// view in view order), which must outlive the run and are left in their refined state.
//
// Threads: the camera step runs the least-squares optimiser; a group calibration is used by one
// thread at a time and keeps no process-wide state.
#pragma once

#include "calibration/marker_set.h"
#include "libvyk/array.h"

struct VykProgress;

constexpr int VYK_ALTERNATION_MAX_REPETITIONS = 100;

// A step of the alternation: works on the array and returns its error.
typedef double (*VykAlternationStep)(void* user, VykArray* array);

struct VykAlternation {
    VykArray* matrices; // of VykMat4, the cameras' projections in view order
    VykArray* positions; // of VykVec4, the marker positions
    double tolerance; // relative change of the error at which the alternation stops
};

struct VykGroupCalib {
    VykMarkerSet* markers; // borrowed
    VykPtrArray* model_points; // one VykVec3 array per view, owned
    VykPtrArray* image_points; // one VykVec2 array per view, owned
    VykAlternation* alternation; // owned
    VykPtrArray* cameras; // borrowed, of VykCamera*
};

VykAlternation* vyk_alternation_new(void);
void vyk_alternation_free(VykAlternation* alternation);
VykAlternation* vyk_alternation_set_tolerance(VykAlternation* alternation, double tolerance);
// Replace the array by a copy of the given one (the old one freed); return the copy, or null
// when it cannot be made (the old array is then kept).
VykArray* vyk_alternation_set_matrices(VykAlternation* alternation, const VykArray* matrices);
VykArray* vyk_alternation_matrices(const VykAlternation* alternation);
VykArray* vyk_alternation_set_positions(VykAlternation* alternation, const VykArray* positions);
VykArray* vyk_alternation_positions(const VykAlternation* alternation);
// e = a(positions); then repeatedly b(matrices), a(positions), r = the smaller of the two (b on a
// tie), until |e - r| / e is at most the tolerance (else e = r) or the repetition limit is
// reached. Returns r. The progress is not read.
double vyk_alternation_run(VykAlternation* alternation, VykProgress* progress, VykAlternationStep a,
    VykAlternationStep b, void* user);

VykGroupCalib* vyk_groupcalib_new(void);
void vyk_groupcalib_free(VykGroupCalib* calib);
// Stores copies of view i's pattern pairs: replaces the stored ones when i is below the number of
// views stored, else appends. Returns 1, or 0 when a copy cannot be made.
int vyk_groupcalib_set_points(
    VykGroupCalib* calib, int view, const VykArray* image_points, const VykArray* model_points);
void vyk_groupcalib_set_markerset(VykGroupCalib* calib, VykMarkerSet* markers);
void vyk_groupcalib_set_cameras(VykGroupCalib* calib, VykPtrArray* cameras);
// Refines the cameras (and the marker set's view matrices and positions) in place.
void vyk_groupcalib_run(VykGroupCalib* calib, VykProgress* progress);

// The two steps of vyk_groupcalib_run (user: the group calibration).
// Copies the matrices into the marker set, triangulates it, refills the positions with those of
// the markers observed more than once; returns the mean over the views of their errors.
double vyk_groupcalib_triangulation_step(void* user, VykArray* positions);
// Refines every camera from its markers and pattern pairs and stores its projection in the
// matrices; returns the mean over the views of their reprojection errors (0 for a skipped view).
double vyk_groupcalib_camera_step(void* user, VykArray* matrices);

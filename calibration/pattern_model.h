// The printed calibration pattern and the mark finder.
//
// The pattern carries sixteen round marks of radius 10 in its plane z = 0 (one unit is one
// millimetre on the default 27 x 19 cm print, the origin at the pattern's centre, y towards the top
// of the page). Five marks lie along every side of the rectangle (+-125, +-85), the corner marks
// included, spaced 30 apart except for one long gap, so a side is told from its cross ratio and its
// direction from the end at which three marks lie close together (the dense end). Corner k is the
// corner mark of group k; side k runs from corner k to corner k + 1 (indices modulo 4).
//
// The mark finder looks among the centres of ellipses found in a photograph for rows of five
// collinear centres, pairs two rows that meet at a row end, names the corner they share (result
// code k + 1, 0 when the pattern was not found) and gives three corner marks and nine image/model
// point pairs.
//
// Ownership: vyk_markfinder_new returns a handle freed with vyk_markfinder_free; the finder owns
// its segments. vyk_markrows_find returns a pointer array of rows (vyk_row_free each, then
// vyk_ptrarray_free). vyk_pattern_model_points / _ellipses return element arrays freed with
// vyk_array_free; vyk_calib_extend_pairs returns blocks freed with vyk_mem_free.
//
// Threads: the table of model marks is built once (thread-safe one-time initialisation) and then
// only read. A finder belongs to one thread at a time. The robust estimators restart the calling
// thread's random sequence (libvyk/random.h), so runs repeat exactly on every thread.
#pragma once

#include "calibration/conic.h"

#include "libvyk/math_types.h"

struct VykArray;
struct VykPtrArray;
struct VykRow;
class VykRansac;

struct VykMarkFinder {
    VykMarkFinder(double tolerance, int iteration_cap);
    ~VykMarkFinder();
    VykMarkFinder(const VykMarkFinder&) = delete;
    VykMarkFinder& operator=(const VykMarkFinder&) = delete;

    // Searches the n centres; returns the result code 0..4.
    int run(int n, const VykVec2* centres);
    // Copies the three corner points always; nonzero when the code is nonzero.
    int cornerImagePoints(VykVec2 out[3]) const;
    // The corner marks of model corners (i + code - 2) & 3, i = 0, 1, 2; 0 without copying when the
    // code is 0.
    int cornerModelPoints(VykVec3 out[3]) const;
    // The nine pairs; nothing is copied when the code is 0.
    int imagePoints(VykVec2 out[9]) const;
    int modelPoints(VykVec3 out[9]) const;
    // A new block (vyk_mem_free) of count x 2 points, the first and last point of every row of the
    // last run; null and count 0 when there were none.
    void segments(int* count, VykVec2** out) const;

    double tolerance; // pixels
    int iteration_cap; // of the row search's RANSAC
    VykVec2 corner_image[3]; // corners k - 1, k, k + 1
    int code; // 0 not found, else corner index k + 1
    int segment_count;
    VykVec2* segment_points; // segment_count x 2, owned
    int pair_count;
    VykVec3 model[9];
    VykVec2 image[9];
};

struct VykMarkFinderHandle {
    VykMarkFinder* finder;
};

VykMarkFinderHandle* vyk_markfinder_new(double tolerance, int iteration_cap);
void vyk_markfinder_free(VykMarkFinderHandle* handle);
int vyk_markfinder_run(VykMarkFinderHandle* handle, int n, const VykVec2* centres);
int vyk_markfinder_corner_image_points(const VykMarkFinderHandle* handle, VykVec2 out[3]);
int vyk_markfinder_corner_model_points(const VykMarkFinderHandle* handle, VykVec3 out[3]);
int vyk_markfinder_image_points(const VykMarkFinderHandle* handle, VykVec2 out[9]);
int vyk_markfinder_model_points(const VykMarkFinderHandle* handle, VykVec3 out[9]);

// The whole search: rows, pairing, identification. corners, model and image receive the result
// when the code is nonzero; segments (may be null) a new block of the rows' end points.
int vyk_markfinder_search(int n, const VykVec2* centres, VykVec2 corners[3], double tolerance,
    VykVec3 model[9], VykVec2 image[9], int* segment_count, VykVec2** segments, int iteration_cap);
// Rows of five marks among the centres, found with the given RANSAC (line model).
VykPtrArray* vyk_markrows_find(int n, const VykVec2* centres, VykRansac* ransac);
// Names the corner at which the two rows meet (index i1 in row1, i2 in row2); code 0 when the rows
// do not fit the pattern.
int vyk_markrows_identify(const VykRow* row1, const VykRow* row2, int i1, int i2, VykVec2 corners[3],
    double tolerance, VykVec3 model[9], VykVec2 image[9]);
// qsort order of rows (pointers to VykRow*): larger mean squared residual first.
int vyk_markrow_compare(const void* a, const void* b);
// Cross ratio of points 0, 1, n - 2, n - 1; 0 for fewer than four points.
double vyk_markrow_cross_ratio(const VykRow* row);
// 1 when the corner at index i is at the row's dense end.
int vyk_markrow_corner_dense(const VykRow* row, int i);
// Copies a row so that it ends at the corner (five points), or its other points starting next to
// the corner (fewer); returns the number copied.
int vyk_markrow_copy(const VykRow* row, int corner, int count, VykVec2* out);
// Projective prediction of the middle mark of a five-point row from its outer marks and the
// reference row's spacings; 1 when it lands within the tolerance of point 2.
int vyk_markrow_predict_check(const VykRow* row, const VykRow* reference, double tolerance);
// The reference rows: 0 long side, 1 short side (five points on y = 1).
const VykRow* vyk_pattern_reference_row(int which);

// ---- pattern model ----------------------------------------------------------------------------

int vyk_pattern_corner_count(void);
// Corner mark of corner c (0..3, taken modulo 4).
void vyk_pattern_corner_point(VykVec2* out, int c);
// The last m (at most 5) marks of side k with z = 0.
void vyk_pattern_side_marks(int k, VykVec3* out, int m);
// The sixteen marks in corner-group order; returns 4, the size of the last group.
int vyk_pattern_marks(VykVec2 out[16]);
// The sixteen marks as 3-D points in corner-group order, built once.
const VykVec3* vyk_pattern_init_marks(void);
VykArray* vyk_pattern_model_points(void);
VykArray* vyk_pattern_model_ellipses(void);

// Index of the first point within squared distance 1e-9, else -1.
int vyk_vec3_find(const VykVec3* array, int n, const VykVec3* point);

// Ellipse pairs: for every point pair in order, every feature ellipse whose centre lies within
// squared distance 1e-7 of the pair's image point, with the model circle at the model point; at
// most n pairs are written. Returns their number.
int vyk_calib_match_ellipses(int n, VykEllipse* image_out, VykEllipse* model_out, const VykVec2* image,
    const VykVec3* model, int m, const VykEllipse* features);
// More point pairs from the camera K, R, t: each model mark either keeps its current pair or takes
// the feature centre nearest to its projection (closer than 10 tol); a RANSAC homography keeps the
// consistent ones. 1 with new blocks and their count, else 0 (nothing allocated).
int vyk_calib_extend_pairs(int* count, VykVec2** image_out, VykVec3** model_out, const VykMat3* K,
    const VykMat3* R, const VykVec3* t, int m, const VykVec2* features, int n, const VykVec2* image,
    const VykVec3* model, double tolerance);

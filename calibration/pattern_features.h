// Finding the pattern's round marks in a photograph: the picture is binarised at a rising relative
// threshold, cut into connected regions, and an ellipse is fitted robustly to the outer boundary of
// every plausible region, until the mark finder (pattern_model.h) recognises the pattern among the
// ellipse centres. Also the single ellipse under an image point (marks picked by hand) and an
// edge-based variant of it.
//
// Images may have any pixel format; the routines work on grey copies and never change the image
// they are given. Centres are in pixels of that image, a pixel's centre at index + 0.5. The
// tolerance of the detection is min(width, height) / 256 pixels.
//
// Ownership: every VykArray returned holds VykEllipse elements and is freed by the caller with
// vyk_array_free. Nothing is kept between calls. Every robust fit draws from the calling thread's
// random sequence started afresh and leaves that sequence as it found it, so the ellipses depend
// on the pixels alone, not on what drew before; a detection may run on any thread.
#pragma once

#include "calibration/conic.h"

#include "libvyk/math_types.h"

#include <cstdint>

struct VykArray;
struct VykImage;
struct VykProgress;
struct VykRect;
struct VykRegion;
struct VykRobustEstimator;

// Up to twelve passes at the thresholds 1/3, 1/3 * 1.1, ... below 0.99; the ellipses of the first
// pass at which the pattern is recognised, else those of the last pass. Null only when
// cancellation is reported before the first pass (or out of memory).
VykArray* vyk_calib_detect_features(const VykImage* image, VykProgress* progress);
// vyk_calib_detect_features, and whole (may be null) receives a new block (vyk_mem_free) of one
// flag per ellipse: 1 when the region's whole outline lies on its ellipse, 0 for a disc partly
// hidden by another shape or cut by the image border, whose centre and axes are not the mark's.
// Null also when the block cannot be made.
VykArray* vyk_calib_detect_features_whole(const VykImage* image, VykProgress* progress, uint8_t** whole);
// Ellipses of the regions of the smoothed picture binarised at the relative threshold t, each
// scaled to the area of its disc's ink and centred on the ink (a thresholded region is smaller
// than its disc).
VykArray* vyk_calib_ellipses_at(const VykImage* image, double t, double tolerance);
// Ellipses of the picture binarised at 0.5 without smoothing; null when no region is left.
VykArray* vyk_calib_detect_ellipses(const VykImage* image);
// The ellipse under the point inside the rectangle, nearest to it by centre; retried on halved
// crops while they are larger than 32 x 32 pixels. 1 when found.
int vyk_calib_find_ellipse(VykEllipse* out, const VykImage* image, const VykVec2* point, const VykRect* rect);
// Ellipses of the accepted regions, in region order.
VykArray* vyk_calib_ellipses_from_regions(int count, VykRegion* const* regions, double tolerance, int flag);
// 1 with the ellipse fitted to the region's outer boundary when the region's centroid pixel is its
// own, the fitted centre lies within squared distance 2 tol of the centroid and no semi-axis is
// longer than the diagonal of the boundary's bounding box; else 0.
int vyk_calib_ellipse_from_region(VykEllipse* out, const VykRegion* region, double tolerance);
// The ellipse fitted to the SUSAN edge points of the equalised crop; nonzero when it contains the
// point.
int vyk_calib_ellipse_from_edges(
    VykEllipse* out, const VykImage* image, const VykVec2* point, const VykRect* rect);

// Robust ellipse fits: RANSAC with tolerance tol when tol > 1e-8, else least median of squares.
int vyk_ellipse_fit_robust(VykEllipse* out, int n, const VykVec2* points, double tolerance);
int vyk_ellipse_fit_ransac(VykEllipse* out, int n, const VykVec2* points, double tolerance);
int vyk_ellipse_fit_lmeds(VykEllipse* out, int n, const VykVec2* points);
// Runs the estimator over the ellipse model of the points and fits the final ellipse to its
// inliers; 1 on success.
int vyk_ellipse_fit_with(int n, const VykVec2* points, VykEllipse* out, VykRobustEstimator* estimator);

// Pixel regions stored as sorted run lists, and boundary contours stored as 8-direction chain
// codes.
//
// A region is its pixel count and an array of runs (row, x0, x1: columns x0 <= x < x1) sorted by
// row and x0, the runs of one row never overlapping; callers add only spans not yet in the region.
// Runs emptied by removals stay in the array. A contour is a start pixel, a closed flag and an
// array of chain codes (0 to 7, steps below; 8 = no neighbour found, moves nothing). Its points are
// the start pixel followed by the pixel reached after each code but the last.
//
// Code:  0       1        2       3        4       5        6       7
// Step: (+1,0)  (+1,+1)  (0,+1)  (-1,+1)  (-1,0)  (-1,-1)  (0,-1)  (+1,-1)    (y grows downwards)
//
// Ownership: regions and contours made by _new/_clone are freed with vyk_region_free and
// vyk_contour_free; vyk_contour_points returns an array freed with vyk_array_free. Everything runs
// in the caller's thread and takes no lock.
#pragma once

#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/math_types.h"

#include <cstdint>

struct VykImage;

struct VykRun {
    int row;
    int x0;
    int x1; // one past the last column
};

struct VykRegion {
    int size; // pixel count
    VykArray* runs; // of VykRun
};

struct VykContour {
    int start_x;
    int start_y;
    int closed; // 1 when the chain is known to return to its start
    VykArray* codes; // of int
};

// Nonzero when (x, y) is inside.
typedef int (*VykPixelPredicate)(int x, int y, void* user);
typedef void (*VykPixelVisit)(int x, int y, void* user);

// The user word of vyk_contour_label_test: the label matrix and the label of the area.
struct VykLabelArea {
    const VykIntMatrix* labels;
    int label;
};

VykRegion* vyk_region_new(void);
VykRegion* vyk_region_clone(const VykRegion* region);
void vyk_region_free(VykRegion* region);
int vyk_region_size(const VykRegion* region);
int vyk_region_run_count(const VykRegion* region);
// Null for a null region or an index outside 0 to count - 1.
VykRun* vyk_region_run(const VykRegion* region, int index);

// Adds the span [x0, x1) of the row, merging touching runs; returns x1 - x0.
int vyk_region_add_run(VykRegion* region, int row, int x0, int x1);
// Removes the span [x0, x1) of the row; returns the new size.
int vyk_region_remove_run(VykRegion* region, int row, int x0, int x1);
void vyk_region_add_pixel(VykRegion* region, int x, int y);
void vyk_region_remove_pixel(VykRegion* region, int x, int y);
// Adds every run of other (the two must be disjoint), or removes every run of other.
void vyk_region_unite(VykRegion* region, const VykRegion* other);
void vyk_region_subtract(VykRegion* region, const VykRegion* other);

int vyk_region_contains(const VykRegion* region, int x, int y);
// 1 when a run of one lies beside a run of the other in its row, or overlaps or touches diagonally
// a run of the row above or below.
int vyk_region_adjacent(const VykRegion* a, const VykRegion* b);
// 1 with the mean pixel position; 0 for an empty region (out untouched).
int vyk_region_centroid(const VykRegion* region, VykVec2* out);
// 1 with (smallest x0 of the smallest row, smallest row); 0 for an empty region (out untouched).
int vyk_region_start_pixel(const VykRegion* region, VykVec2* out);
void vyk_region_foreach_pixel(const VykRegion* region, VykPixelVisit visit, void* user);
void vyk_region_draw(const VykRegion* region, VykImage* image, uint32_t value, uint32_t mask);
// Writes value at the region's pixels that lie inside the matrix.
void vyk_region_fill_labels(const VykRegion* region, VykIntMatrix* labels, int value);
// Mean and population variance of the bytes at the region's pixels (0 and 0 for an empty region).
void vyk_region_grey_stats(
    const VykRegion* region, const VykByteMatrix* matrix, double* mean, double* variance);

// The outer boundary of a non-empty region, traced from its start pixel; closed is 1.
VykContour* vyk_contour_new(const VykRegion* region);
// The boundary of the area of pixels holding the start pixel's label; closed once the chain closes.
VykContour* vyk_contour_new_label(const int* start, const VykIntMatrix* labels);
void vyk_contour_free(VykContour* contour);
int vyk_contour_length(const VykContour* contour);
void vyk_contour_start(const VykContour* contour, int* out);
// A new array of int pairs (x, y), one per code, in chain order.
VykArray* vyk_contour_points(const VykContour* contour);
// Mean of the points: nonzero, or 0 with (0, 0) for an empty chain.
int vyk_contour_mean(const VykContour* contour, VykVec2* out);
// 0 for an open contour; 1 when the point is on the contour or the contour winds around it.
int vyk_contour_encloses(const VykContour* contour, const int* point);

// Chain steps and the boundary search.
void vyk_chain_step(int* point, int code);
int vyk_chain_probe(int code, int x, int y, int* out, VykPixelPredicate predicate, void* user);
int vyk_chain_next(int previous, int x, int y, int* out, VykPixelPredicate predicate, void* user);
void vyk_contour_trace(VykContour* contour, VykPixelPredicate predicate, void* user);
// Predicates: user word is a VykRegion, or a VykLabelArea (pixels outside the matrix are outside).
int vyk_contour_region_test(int x, int y, void* user);
int vyk_contour_label_test(int x, int y, void* user);

// Region sets and labelling: a partition of a picture into regions (region.h) with a label matrix
// that names, for every pixel, the region it belongs to; region growing over equal values and by
// colour similarity.
//
// Labels: vyk_regions_new writes 1 + the region's index in the list; vyk_regions_absorb_small and
// vyk_regions_merge_similar read and write a label as the region's index itself. Removing regions
// from the list does not renumber the labels of the others.
//
// Ownership: a set owns its label matrix, its list and every region in it; vyk_regions_free
// releases them all. Operations touch only the set, matrices and images they are given; no locks.
#pragma once

#include "calibration/region.h"
#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"

#include <cstdint>

struct VykImage;

struct VykRegions {
    VykIntMatrix* labels;
    VykPtrArray* regions; // of VykRegion*
};

// Running statistics of the colour region growing: accepted pixels and their byte sums.
struct VykColourStats {
    int64_t count;
    int64_t sum[3];
    int threshold;
};

// Label matrix contents undefined, empty list. Null when anything cannot be allocated.
VykRegions* vyk_regions_alloc(int width, int height);
// The 4-connected regions of equal bytes, listed in the raster order of their first pixel.
VykRegions* vyk_regions_new(const VykByteMatrix* matrix);
void vyk_regions_free(VykRegions* set);
VykRegion* vyk_regions_get(const VykRegions* set, int index);
// Removes (and frees) the regions below the minimum size and those whose truncated centroid is not
// one of their pixels.
void vyk_regions_filter(VykRegions* set, unsigned minimum);
// The regions that vyk_regions_new and vyk_regions_filter (minimum) keep of the binary picture in
// which a byte is 1 when it reaches the threshold, in the same order and with the same runs, made
// without binarising the matrix and without a label matrix (labels is null). Null when out of
// memory.
VykRegions* vyk_regions_threshold_filtered(const VykByteMatrix* matrix, int threshold, unsigned minimum);
// Hands the pixels of regions below the minimum size to the nearest remaining region (city-block
// distance) and rebuilds the list.
void vyk_regions_absorb_small(VykRegions* set, unsigned minimum);
typedef void (*VykRegionsMergeFunc)(VykRegions* set, int kept, int absorbed, void* user);
// Merges adjacent regions that are small (size at most minimum) or similar in grey mean and
// variance; statistics holds one VykVec2 (mean, variance) per region in list order and is kept up
// to date. Nothing happens when it holds fewer entries than there are regions.
void vyk_regions_merge_similar(
    VykRegions* set, int minimum, VykArray* statistics, VykRegionsMergeFunc callback, void* user);

// Adds the 4-connected pixels around (x, y) whose byte equals the seed's and whose label is 0,
// setting their label to 1 (labels may be null: a temporary zeroed matrix is used).
void vyk_region_grow(VykRegion* region, int x, int y, const VykByteMatrix* matrix, VykIntMatrix* labels);

// Flood fill of the image from (x, y) over the pixels not yet in the region that test accepts;
// each is added to the region and then passed to mark. Returns the number of pixels filled.
typedef int (*VykRegionFillTest)(void* pixel, int x, int y, void* user);
typedef void (*VykRegionFillMark)(void* pixel, int x, int y, void* user);
int vyk_region_fill(VykRegion* region, int x, int y, VykImage* image, VykRegionFillTest test,
    VykRegionFillMark mark, void* user);
// The fill callbacks behind vyk_region_fill (user: its internal record).
int vyk_region_fill_test(void* pixel, int x, int y, void* user);
void vyk_region_fill_mark(void* pixel, int x, int y, void* user);

// Grows the region from (x, y) over the 4-connected pixels whose red, green and blue each differ
// from the running integer mean of the pixels accepted so far by less than the threshold.
void vyk_region_grow_colour(VykRegion* region, int x, int y, const VykImage* image, int threshold);
// The colour callbacks (user: a VykColourStats; pixel: three bytes red, green, blue).
int vyk_colour_region_test(void* pixel, int x, int y, void* user);
void vyk_colour_region_add(void* pixel, int x, int y, void* user);

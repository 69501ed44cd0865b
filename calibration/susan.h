// SUSAN corner and edge detectors on grey byte matrices.
//
// Every pixel is compared with the 36 other pixels of a 37-pixel circular mask around it through a
// brightness table: s = table[I_centre - I_pixel], 100 for equal brightness falling to 0 beyond the
// threshold. Few similar pixels (a small "USAN") mark corners and edges.
//
// The detectors work on a private contiguous copy of the matrix and never change their input. Each
// detection fills its own brightness table, so detections may run on several threads at once.
// Returned arrays are freed with vyk_array_free.
#pragma once

#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"

#include <cstdint>

struct VykSusanCorner {
    int x; // column
    int y; // row
    int info; // 0 for a corner
    int dx; // centre-of-gravity offsets scaled by 51 / n
    int dy;
    int brightness;
};

// Fills table[0 .. 512] for brightness differences -256 to 256 (index k + 256) with
// trunc(100 * exp(-(k / t)^2)), or with the sixth power for form 6.
void vyk_susan_lut(int form, uint8_t* table, int threshold);
// Corners of a contiguous width x height image; returns their number (at most max_corners).
int vyk_susan_corners_raw(int height, const uint8_t* image, int* response, const uint8_t* table, int max_no,
    int max_corners, VykSusanCorner* corners, int width);
// Corner positions as VykVec2 (x, y) in detection order, or null when there are none.
VykArray* vyk_susan_corners(const VykByteMatrix* matrix, int threshold);
// Edge types 1 (direction from the centre of gravity) or 2 (from the second moments) are written
// into edge_type, which the caller zeroes.
void vyk_susan_edges_raw(const uint8_t* image, int* response, uint8_t* edge_type, const uint8_t* table,
    int max_no, int width, int height);
// Edge pixels as VykVec2 (x = column, y = row) in raster order; empty when there are none, null
// when the buffers cannot be had.
VykArray* vyk_susan_edges(const VykByteMatrix* matrix, int threshold);

// Neighbourhood operations and resampling of byte matrices and, channel by channel, of images:
// box and pixel medians, a masked circular median, convolution with a float kernel, binary
// dilation and erosion, 2 x 2 smoothing, halving, doubling and filter-based resampling.
//
// Byte results are the low 8 bits of the computed value unless a clamp is stated. Functions that
// return a matrix, image, table or array return a new object the caller frees (vyk_bytemat_free,
// vyk_image_free, vyk_bytemat_weights_free, vyk_intarray_free); null when it cannot be allocated.
// No locks: each call works only on the objects it is given.
#pragma once

#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"

#include <cstdint>

// One output sample of a resampling pass: weights[0 .. last - first] apply to the inputs first to
// last (inclusive).
struct VykResampleEntry {
    double* weights;
    int first;
    int last;
};

// A resampling weight table, shared by the byte, float and int matrix modules.
struct VykResampleWeights {
    VykResampleEntry* entries; // n entries of at most taps weights each
    int taps;
    int n;
};

// The k-th smallest (k from 0) of n bytes, reordering them; 0 when n < 1 or k is out of range.
uint8_t vyk_byte_select(uint8_t* bytes, int k, int n);

// k x k median clipped at the borders (the upper median of an even count), over the source size.
void vyk_bytemat_median(VykByteMatrix* dst, const VykByteMatrix* src, int k);
void vyk_bytemat_median_inplace(VykByteMatrix* matrix, int k);
// 3 x 3 median of whole pixels ranked by grey value; border pixels are kept.
VykImage* vyk_image_median_filter(const VykImage* image);

// Convolution with a float kernel, not mirrored, renormalised at the borders (0 where the
// kernel weights inside the matrix sum to 0).
uint8_t vyk_bytemat_convolve_at(int y, const VykByteMatrix* src, int x, const VykFloatMatrix* kernel);
void vyk_bytemat_convolve(VykByteMatrix* dst, const VykByteMatrix* src, const VykFloatMatrix* kernel);
VykByteMatrix* vyk_bytemat_convolved(const VykByteMatrix* src, const VykFloatMatrix* kernel);

// Binary (0/1) dilation and erosion with the 4-neighbour cross; nothing happens when an argument
// is null, both are the same matrix, the sizes differ or the matrix has fewer than 2 columns.
void vyk_bytemat_dilate(VykByteMatrix* dst, const VykByteMatrix* src);
void vyk_bytemat_erode(VykByteMatrix* dst, const VykByteMatrix* src);
// 1, or 0 when the temporary cannot be allocated.
int vyk_bytemat_dilate_inplace(VykByteMatrix* matrix);
int vyk_bytemat_erode_inplace(VykByteMatrix* matrix);

// 2 x 2 box smoothing in place (rounded); 0 for a null matrix or one of fewer than 2 rows or
// columns, else 1.
int vyk_bytemat_smooth2x2(VykByteMatrix* matrix);
// Each channel as vyk_bytemat_smooth2x2 does; a one-byte image is smoothed in place in bands of
// rows on the calling thread's parallel jobs (not to be called from a parallel job).
void vyk_image_smooth2x2(VykImage* image);

VykByteMatrix* vyk_bytemat_half(const VykByteMatrix* matrix);
VykByteMatrix* vyk_bytemat_double(const VykByteMatrix* matrix);

// Resampling with a filter: weight tables and the passes over rows and columns.
VykResampleWeights* vyk_bytemat_weights_new(int taps, int n);
void vyk_bytemat_weights_free(VykResampleWeights* table);
// Null for sizes below 1 or a null filter.
VykResampleWeights* vyk_bytemat_weights(int n_out, int n_in, double scale, const VykFilter* filter);
void vyk_bytemat_resample_row(
    int row, const VykByteMatrix* src, VykByteMatrix* dst, const VykResampleWeights* table);
void vyk_bytemat_resample_col(
    int col, const VykByteMatrix* src, VykByteMatrix* dst, const VykResampleWeights* table);
void vyk_bytemat_resample_x(VykByteMatrix* dst, const VykByteMatrix* src, const VykFilter* filter);
void vyk_bytemat_resample_y(VykByteMatrix* dst, const VykByteMatrix* src, const VykFilter* filter);
VykByteMatrix* vyk_bytemat_resample(const VykByteMatrix* src, int w, int h, const VykFilter* filter);
VykImage* vyk_image_resample(const VykImage* image, int w, int h, const VykFilter* filter);

// Offsets within radius r, packed as (dx & 0x1FF) | (dy << 9), row by row from dy = -r.
VykIntArray* vyk_circle_offsets(int r);
void vyk_circle_offset_unpack(int packed, int* dx, int* dy);

// Masked circular median: for every position, the bytes of `values` at the circle offsets whose
// mask byte is nonzero are ranked (by value, then by offset order); all bytes_per_pixel bytes of
// the destination pixel are copied from the neighbour of middle rank in `values`. A position
// without any masked neighbour keeps its own bytes. Rows 0 to height - 1 and pixel columns 1 to
// width - 2 are written; dst and values must not be the same matrix. `unused` is not read.
// vyk_bytemat_masked_median_at returns the packed offset of the chosen neighbour (0 when none).
int vyk_bytemat_masked_median_at(const VykByteMatrix* values, const VykByteMatrix* padded_mask, int x, int y,
    int r, const VykIntArray* offsets);
void vyk_bytemat_masked_median(VykByteMatrix* dst, const VykByteMatrix* unused, int bytes_per_pixel,
    const VykByteMatrix* values, const VykByteMatrix* mask, int r);
// A new image of the same format: the masked median of `image` under the gray-8 mask image.
VykImage* vyk_image_masked_median(const VykImage* image, const VykImage* mask, int r);

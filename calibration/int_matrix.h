// Integer matrices: two-dimensional arrays of 32-bit signed ints with the row-pointer layout of the
// byte matrix (libvyk/byte_matrix.h, where the record VykIntMatrix is declared): label matrices of
// region sets, distance matrices for label propagation, the image-analysis arithmetic shared with
// the float matrices, and a binary file format.
//
// File format: width and height as unsigned 32-bit numbers in the stream's byte order (little
// endian for the files of vyk_intmat_save), then every element row by row as the low 16 bits of
// the int, low byte first; reading gives each element the 16-bit value as an unsigned number, so
// only values 0 to 65535 survive a round trip. The reader is fed outside data: it allocates only
// as much as the stream actually holds and fails with null on anything short or malformed.
//
// Integer arithmetic wraps (32-bit two's complement); division and remainder by 0 give 0. Float
// results are truncated toward zero and saturate at the int range. Ownership as for the float
// matrices (vyk_intmat_free). No locks: a matrix belongs to one thread at a time.
#pragma once

#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"

#include <cstdint>

struct VykImage;
struct VykStream;

VykIntMatrix* vyk_intmat_new(int width, int height);
void vyk_intmat_free(VykIntMatrix* matrix);
void vyk_intmat_zero(VykIntMatrix* matrix);
void vyk_intmat_fill(VykIntMatrix* matrix, int32_t value);
void vyk_intmat_copy(VykIntMatrix* dst, const VykIntMatrix* src);
VykIntMatrix* vyk_intmat_clone(const VykIntMatrix* matrix);
VykIntMatrix* vyk_intmat_subview(const VykIntMatrix* matrix, int x, int y, int w, int h);
VykIntMatrix* vyk_intmat_wrap(int32_t* block, int width, int height);

void vyk_intmat_minmax(const VykIntMatrix* matrix, int32_t* min, int32_t* max);
void vyk_intmat_clamp(VykIntMatrix* matrix, int32_t lo, int32_t hi);
// v := trunc((v - min) * (-2147483648.0 / (max - min))): min maps to 0 and max to INT32_MIN; a
// constant matrix becomes all 0.
void vyk_intmat_normalize(VykIntMatrix* matrix);
double vyk_intmat_sum(const VykIntMatrix* matrix);
double vyk_intmat_mean(const VykIntMatrix* matrix);
double vyk_intmat_variance(const VykIntMatrix* matrix, double mean);
double vyk_intmat_correlation(const VykIntMatrix* a, const VykIntMatrix* b, double mean_a, double variance_a,
    double mean_b, double variance_b);
double vyk_intmat_ncc(const VykIntMatrix* a, const VykIntMatrix* b);
double vyk_intmat_msd(const VykIntMatrix* a, const VykIntMatrix* b);

// The k-th smallest of n values (k from 0), reordering them; 0 when n < 1 or k is out of range.
int32_t vyk_int_select(int n, int32_t* values, int k);
void vyk_intmat_median(VykIntMatrix* dst, const VykIntMatrix* src, int k);
VykIntMatrix* vyk_intmat_half(const VykIntMatrix* matrix);
VykIntMatrix* vyk_intmat_double(const VykIntMatrix* matrix);

VykResampleWeights* vyk_intmat_weights_new(int taps, int n);
void vyk_intmat_weights_free(VykResampleWeights* table);
VykResampleWeights* vyk_intmat_weights(int n_out, int n_in, double scale, const VykFilter* filter);
void vyk_intmat_resample_row(
    int row, const VykIntMatrix* src, VykIntMatrix* dst, const VykResampleWeights* table);
void vyk_intmat_resample_col(
    int col, const VykIntMatrix* src, VykIntMatrix* dst, const VykResampleWeights* table);
void vyk_intmat_resample_x(VykIntMatrix* dst, const VykIntMatrix* src, const VykFilter* filter);
void vyk_intmat_resample_y(VykIntMatrix* dst, const VykIntMatrix* src, const VykFilter* filter);
VykIntMatrix* vyk_intmat_resample(const VykIntMatrix* matrix, int w, int h, const VykFilter* filter);

// Element-wise: dst = a op b. Integer operands: integer arithmetic, division toward zero. A float a
// with an integer b is truncated first; with a float b the operation is floating and the result
// truncated (a float a truncated first).

void vyk_intmat_add_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_sub_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_mul_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_div_ii(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_add_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_intmat_sub_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_intmat_mul_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_intmat_div_bb(VykIntMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_intmat_add_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_intmat_sub_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_intmat_mul_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_intmat_div_bi(VykIntMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_intmat_add_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_intmat_sub_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_intmat_mul_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_intmat_div_ib(VykIntMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_intmat_add_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_intmat_sub_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_intmat_mul_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_intmat_div_fb(VykIntMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_intmat_add_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_intmat_sub_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_intmat_mul_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_intmat_div_fi(VykIntMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_intmat_add_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_sub_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_mul_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_div_bf(VykIntMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_add_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_sub_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_mul_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_div_if(VykIntMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_add_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_sub_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_mul_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_div_ff(VykIntMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_intmat_add(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_sub(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_mul(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_intmat_div(VykIntMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);

// In place, 32-bit arithmetic: |v|, v * v, v * v * v, v + n, v - n, v * n, v / n (toward zero),
// v % n (sign of v), shifts by n & 31 (the right shift arithmetic).
void vyk_intmat_abs(VykIntMatrix* matrix);
void vyk_intmat_square(VykIntMatrix* matrix);
void vyk_intmat_cube(VykIntMatrix* matrix);
void vyk_intmat_add_scalar(VykIntMatrix* matrix, int32_t n);
void vyk_intmat_sub_scalar(VykIntMatrix* matrix, int32_t n);
void vyk_intmat_mul_scalar(VykIntMatrix* matrix, int32_t n);
void vyk_intmat_div_scalar(VykIntMatrix* matrix, int32_t n);
void vyk_intmat_mod_scalar(VykIntMatrix* matrix, int32_t n);
void vyk_intmat_shl(VykIntMatrix* matrix, int n);
void vyk_intmat_shr(VykIntMatrix* matrix, int n);

// Images: gray-8 or indexed-8 only. to_image clamps to 0 to 255 and returns 1, or 0 (nothing
// written) for a null argument, another format or a size mismatch.
VykIntMatrix* vyk_intmat_from_image(const VykImage* image);
int vyk_intmat_to_image(const VykIntMatrix* matrix, VykImage* image);
VykIntMatrix* vyk_intmat_from_bytemat(const VykByteMatrix* matrix);
VykIntMatrix* vyk_intmat_from_floatmat(const VykFloatMatrix* matrix);

// Convolution with a float kernel (not mirrored, renormalised at the borders), truncated.
int32_t vyk_intmat_convolve_at(const VykIntMatrix* src, int x, int y, const VykFloatMatrix* kernel);
void vyk_intmat_convolve(VykIntMatrix* dst, const VykIntMatrix* src, const VykFloatMatrix* kernel);
VykIntMatrix* vyk_intmat_convolved(const VykIntMatrix* src, const VykFloatMatrix* kernel);

// Two-pass city-block distance transform that carries labels along: pixels of distance 0 are the
// sources; every other pixel gets the label of its nearest source (the first found at equal
// distance) and that distance. Nothing happens unless both matrices have the same size.
void vyk_intmat_propagate_labels(VykIntMatrix* labels, VykIntMatrix* distances);

// 1 when written and the stream reports no error; 0 for a null argument or a failure.
int vyk_intmat_write(const VykIntMatrix* matrix, VykStream* stream);
// Null on any stream error, short data or an unusable size.
VykIntMatrix* vyk_intmat_read(VykStream* stream);
int vyk_intmat_save(const VykIntMatrix* matrix, const char* path);
VykIntMatrix* vyk_intmat_load(const char* path);
// Writes the matrix as a gray-8 image file, its range centred on 128 (type by extension).
int vyk_intmat_save_image(const VykIntMatrix* matrix, const char* path);

// Float matrices: two-dimensional arrays of 32-bit floats with the row-pointer layout of the byte
// matrix (libvyk/byte_matrix.h, where the record VykFloatMatrix is declared), and the
// image-analysis arithmetic on them: statistics, selection and medians, halving, doubling,
// filter-based resampling, element-wise arithmetic over float, byte and int operands, derivatives,
// convolution and conversions from and to images.
//
// Element (x, y) is rows[y][x]. Operations take the destination first and run over its size;
// operands must be at least that large. Arithmetic is done in extended precision and rounded to
// float.
//
// Ownership: functions returning a matrix return one heap block freed with vyk_floatmat_free, or a
// view (subview, wrap) whose elements belong to the matrix or block it was made from. No locks: a
// matrix belongs to one thread at a time.
#pragma once

#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/math_types.h"

struct VykImage;

// Null for negative sizes or when the block cannot be allocated; elements are not initialised.
VykFloatMatrix* vyk_floatmat_new(int width, int height);
void vyk_floatmat_free(VykFloatMatrix* matrix);
void vyk_floatmat_zero(VykFloatMatrix* matrix);
void vyk_floatmat_fill(VykFloatMatrix* matrix, float value);
void vyk_floatmat_copy(VykFloatMatrix* dst, const VykFloatMatrix* src);
VykFloatMatrix* vyk_floatmat_clone(const VykFloatMatrix* matrix);
VykFloatMatrix* vyk_floatmat_subview(const VykFloatMatrix* matrix, int x, int y, int w, int h);
VykFloatMatrix* vyk_floatmat_wrap(float* block, int width, int height);

// Statistics; an empty matrix gives 0 throughout.
void vyk_floatmat_minmax(const VykFloatMatrix* matrix, float* min, float* max);
void vyk_floatmat_clamp(VykFloatMatrix* matrix, float lo, float hi);
// Maps the matrix's range onto [0, 1]; a constant matrix becomes all 0.
void vyk_floatmat_normalize(VykFloatMatrix* matrix);
double vyk_floatmat_sum(const VykFloatMatrix* matrix);
double vyk_floatmat_mean(const VykFloatMatrix* matrix);
double vyk_floatmat_variance(const VykFloatMatrix* matrix, double mean);
double vyk_floatmat_correlation(const VykFloatMatrix* a, const VykFloatMatrix* b, double mean_a,
    double variance_a, double mean_b, double variance_b);
double vyk_floatmat_ncc(const VykFloatMatrix* a, const VykFloatMatrix* b);
double vyk_floatmat_msd(const VykFloatMatrix* a, const VykFloatMatrix* b);

// The k-th smallest of n values (k from 0), reordering them; 0 when n < 1 or k is out of range.
float vyk_float_select(int n, float* values, int k);
// k x k median clipped at the borders (upper median of an even count).
void vyk_floatmat_median(VykFloatMatrix* dst, const VykFloatMatrix* src, int k);

VykFloatMatrix* vyk_floatmat_half(const VykFloatMatrix* matrix);
VykFloatMatrix* vyk_floatmat_double(const VykFloatMatrix* matrix);

// Resampling with a filter (tables as in byte_matrix_filter.h).
VykResampleWeights* vyk_resample_weights_new(int taps, int n);
void vyk_resample_weights_free(VykResampleWeights* table);
VykResampleWeights* vyk_resample_weights(int n_out, int n_in, double scale, const VykFilter* filter);
void vyk_floatmat_resample_row(
    int row, const VykFloatMatrix* src, VykFloatMatrix* dst, const VykResampleWeights* table);
void vyk_floatmat_resample_col(
    int col, const VykFloatMatrix* src, VykFloatMatrix* dst, const VykResampleWeights* table);
void vyk_floatmat_resample_x(VykFloatMatrix* dst, const VykFloatMatrix* src, const VykFilter* filter);
void vyk_floatmat_resample_y(VykFloatMatrix* dst, const VykFloatMatrix* src, const VykFilter* filter);
VykFloatMatrix* vyk_floatmat_resample(const VykFloatMatrix* matrix, int w, int h, const VykFilter* filter);

// Element-wise: dst = a op b; division is a floating division for every operand type.

void vyk_floatmat_add_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_sub_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_mul_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_div_ff(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_add_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_sub_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_mul_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_div_bb(VykFloatMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_add_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_sub_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_mul_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_div_ii(VykFloatMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_add_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_sub_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_mul_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_div_fb(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_add_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_sub_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_mul_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_div_bf(VykFloatMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_add_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_sub_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_mul_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_div_fi(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_add_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_sub_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_mul_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_div_if(VykFloatMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_add_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_sub_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_mul_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_div_bi(VykFloatMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_floatmat_add_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_sub_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_mul_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_div_ib(VykFloatMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_floatmat_add(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_sub(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_mul(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_floatmat_div(VykFloatMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);

// In place: |v|, v * v, v * v * v, s + v, v - s, s * v, (1 / s) * v.
void vyk_floatmat_abs(VykFloatMatrix* matrix);
void vyk_floatmat_square(VykFloatMatrix* matrix);
void vyk_floatmat_cube(VykFloatMatrix* matrix);
void vyk_floatmat_add_scalar(VykFloatMatrix* matrix, float s);
void vyk_floatmat_sub_scalar(VykFloatMatrix* matrix, float s);
void vyk_floatmat_mul_scalar(VykFloatMatrix* matrix, float s);
void vyk_floatmat_div_scalar(VykFloatMatrix* matrix, float s);

// Central differences (the outer columns or rows copy their inner neighbours); a matrix narrower
// (x) or lower (y) than 3 gives zeros. New matrices, null on a null argument or failed allocation.
VykFloatMatrix* vyk_floatmat_grad_x(const VykFloatMatrix* matrix);
VykFloatMatrix* vyk_floatmat_grad_y(const VykFloatMatrix* matrix);
VykFloatMatrix* vyk_floatmat_grad_x_bytemat(const VykByteMatrix* matrix);
VykFloatMatrix* vyk_floatmat_grad_y_bytemat(const VykByteMatrix* matrix);
VykFloatMatrix* vyk_floatmat_grad_x_intmat(const VykIntMatrix* matrix);
VykFloatMatrix* vyk_floatmat_grad_y_intmat(const VykIntMatrix* matrix);
// Second differences by repeated central differences with spacings dx and dy.
VykFloatMatrix* vyk_floatmat_laplacian(const VykFloatMatrix* matrix, float dx, float dy);
VykFloatMatrix* vyk_floatmat_laplacian_bytemat(const VykByteMatrix* matrix, float dx, float dy);
VykFloatMatrix* vyk_floatmat_laplacian_intmat(const VykIntMatrix* matrix, float dx, float dy);

// Convolution (kernel not mirrored, renormalised at the borders; 0 where the weights inside sum to
// 0). dst may be src.
float vyk_floatmat_convolve_at(const VykFloatMatrix* src, int x, int y, const VykFloatMatrix* kernel);
void vyk_floatmat_convolve(VykFloatMatrix* dst, const VykFloatMatrix* src, const VykFloatMatrix* kernel);
VykFloatMatrix* vyk_floatmat_convolved(const VykFloatMatrix* src, const VykFloatMatrix* kernel);

// Images: gray-8 or indexed-8 only; bytes map to byte / 255 and back to trunc(v * 255) clamped to
// 0 to 255. to_image returns 1, or 0 (nothing written) for a null argument, another format or a
// size mismatch.
VykFloatMatrix* vyk_floatmat_from_image(const VykImage* image);
int vyk_floatmat_to_image(const VykFloatMatrix* matrix, VykImage* image);
VykFloatMatrix* vyk_floatmat_from_bytemat(const VykByteMatrix* matrix);
VykFloatMatrix* vyk_floatmat_from_intmat(const VykIntMatrix* matrix);
// Writes a normalised copy as a gray-8 image file (type by extension); the save's result.
int vyk_floatmat_save(const VykFloatMatrix* matrix, const char* path);
// Weighted derivative over the channels of an image (weights: one per byte of a pixel).
VykFloatMatrix* vyk_floatmat_image_grad_x(const VykImage* image, const float* weights);
VykFloatMatrix* vyk_floatmat_image_grad_y(const VykImage* image, const float* weights);
// ((R, G, B) - origin) . direction / |direction|^2 per pixel, clamped to [0, 1] (0 for a zero
// direction).
VykFloatMatrix* vyk_floatmat_colour_projection(
    const VykImage* image, const VykVec3* direction, const VykVec3* origin);

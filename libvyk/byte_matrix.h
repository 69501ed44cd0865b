// Byte matrices: two-dimensional arrays of bytes addressed through row pointers, so that a matrix
// can also be a view into an image's pixels or into another matrix without copying. Also the
// records shared with the float and int matrix modules (VykFloatMatrix, VykIntMatrix) and the
// resampling filter VykFilter.
//
// Element (x, y) is rows[y][x]: x the column, y the row from the top. Operations take the
// destination first and run over the destination's size; sizes and null matrices are checked only
// where stated.
//
// Ownership: vyk_bytemat_new/clone/from_image(copy)/load return one heap block (header, row
// pointers, bytes) that vyk_bytemat_free releases. Views (subview, wrap, from_image without copy)
// hold the header and row pointers only; their bytes belong to the matrix, image or block they
// were made from, which must outlive the view. No locks: a matrix belongs to one thread at a time.
#pragma once

#include <cstdint>

struct VykImage;

struct VykByteMatrix {
    int width; // bytes per row
    int height;
    uint8_t** rows;
};

struct VykFloatMatrix {
    int width;
    int height;
    float** rows;
};

struct VykIntMatrix {
    int width;
    int height;
    int32_t** rows;
};

typedef double (*VykFilterKernel)(double x, double support);

struct VykFilter {
    double support; // half width of the kernel's non-zero part
    VykFilterKernel kernel;
};

// Module initialiser: 1 when usable. Safe from any thread; threads racing to the first call wait
// for one bring-up, and the exit hook vyk_bytemat_cleanup is registered once.
int vyk_bytemat_init(void);
void vyk_bytemat_cleanup(void);

// Null for negative sizes or when the block cannot be allocated. Bytes are not initialised.
VykByteMatrix* vyk_bytemat_new(int width, int height);
void vyk_bytemat_free(VykByteMatrix* matrix);
void vyk_bytemat_clear(VykByteMatrix* matrix);
void vyk_bytemat_fill(VykByteMatrix* matrix, uint8_t value);
void vyk_bytemat_copy(VykByteMatrix* dst, const VykByteMatrix* src);
VykByteMatrix* vyk_bytemat_clone(const VykByteMatrix* matrix);
// A w x h view whose row i points at byte x of row y + i (no range check).
VykByteMatrix* vyk_bytemat_subview(const VykByteMatrix* matrix, int x, int y, int w, int h);
// A view whose row i starts at byte i * width of the block.
VykByteMatrix* vyk_bytemat_wrap(uint8_t* block, int width, int height);

// Statistics. An empty matrix gives min = max = 0 and a mean and variance of 0.
void vyk_bytemat_minmax(const VykByteMatrix* matrix, uint8_t* min, uint8_t* max);
void vyk_bytemat_clamp(VykByteMatrix* matrix, uint8_t lo, uint8_t hi);
// Maps the matrix's own range onto 0 to 128; a constant matrix becomes all 0.
void vyk_bytemat_normalize(VykByteMatrix* matrix);
double vyk_bytemat_sum(const VykByteMatrix* matrix);
double vyk_bytemat_mean(const VykByteMatrix* matrix);
double vyk_bytemat_variance(const VykByteMatrix* matrix, double mean);
double vyk_bytemat_correlation(const VykByteMatrix* a, const VykByteMatrix* b, double mean_a,
    double variance_a, double mean_b, double variance_b);
// Normalised cross-correlation, -1 to 1 (0 when either matrix is constant).
double vyk_bytemat_ncc(const VykByteMatrix* a, const VykByteMatrix* b);
// Mean squared difference.
double vyk_bytemat_msd(const VykByteMatrix* a, const VykByteMatrix* b);

// Masks: 1 (or 255 for the nonzero mask) where the test holds, else 0. The greater and nonzero
// masks write nothing when an argument is null or the sizes differ.
void vyk_bytemat_equal_mask(VykByteMatrix* dst, const VykByteMatrix* src, uint8_t value);
void vyk_bytemat_greater_mask(VykByteMatrix* dst, const VykByteMatrix* src, uint8_t value);
void vyk_bytemat_nonzero_mask(VykByteMatrix* dst, const VykByteMatrix* src);

// Least-squares fit of target ~ gain * source + offset over the source's size (gain 1 and
// offset 0 when the source is constant).
void vyk_bytemat_fit_gain_offset(
    const VykByteMatrix* target, const VykByteMatrix* source, double* gain, double* offset);
// table[v] = trunc(v * gain + offset) clamped to 0 to 255.
void vyk_lut_from_gain_offset(uint8_t* table, double gain, double offset);
void vyk_bytemat_apply_lut(VykByteMatrix* dst, const VykByteMatrix* src, const uint8_t* table);

// Images: width = bytes per pixel * image width. copy 1: a new matrix with a copy of the pixel
// bytes; 0: a view into the image's pixels. Null for a null image.
VykByteMatrix* vyk_bytemat_from_image(const VykImage* image, int copy);
// 1 after copying into a gray-8 or indexed-8 image of the same size; 0 (nothing written) else.
int vyk_bytemat_to_image(const VykByteMatrix* matrix, VykImage* image);
// The image file read as gray-8; null when it cannot be read.
VykByteMatrix* vyk_bytemat_load(const char* path);
// Writes a gray-8 image file (type by extension); the save's result, 0 for a null argument.
int vyk_bytemat_save(const VykByteMatrix* matrix, const char* path);

// Resampling filters. The caller chooses the support.
double vyk_filter_box(double x, double support);
double vyk_filter_tent(double x, double support);
double vyk_filter_gaussian(double x, double support);
double vyk_filter_hamming(double x, double support);
double vyk_filter_blackman(double x, double support);
VykFilter* vyk_filter_new(double support, VykFilterKernel kernel);
void vyk_filter_free(VykFilter* filter);
double vyk_filter_eval(const VykFilter* filter, double x);
double vyk_filter_support(const VykFilter* filter);

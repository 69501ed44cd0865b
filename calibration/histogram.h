// Grey-level histograms and the byte-matrix operations built on them: equalisation (whole and
// tiled) and a threshold relative to the 5 % and 95 % grey levels.
//
// A histogram counts values between min (lower edge of bin 0) and max (upper edge of the last
// bin) in `bins` bins; byte-matrix histograms have min 0, max 255 and 256 bins, bin v counting the
// byte v. Ownership: histograms are freed with vyk_hist_free, arrays with vyk_intarray_free,
// matrices with vyk_floatmat_free. No locks; each call touches only what it is given.
#pragma once

#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"

#include <cstdint>

struct VykHistogram {
    double min;
    double max;
    int bins;
    int* counts;
    int total; // values counted
};

// Null for bins < 1 or when it cannot be allocated.
VykHistogram* vyk_hist_new(int bins, double min, double max);
VykHistogram* vyk_hist_clone(const VykHistogram* hist);
void vyk_hist_free(VykHistogram* hist);
void vyk_hist_clear(VykHistogram* hist);
// The bin of x, clamped to 0 to bins - 1 (0 for an empty value range).
int vyk_hist_bin(const VykHistogram* hist, double x);
// The lower edge of bin i, clamped to [min, max].
double vyk_hist_value(const VykHistogram* hist, int i);

// Counting bytes needs at least 256 bins (nothing is counted otherwise).
void vyk_hist_add_bytemat(VykHistogram* hist, const VykByteMatrix* matrix);
void vyk_hist_add_bytemat_masked(
    VykHistogram* hist, const VykByteMatrix* matrix, const VykByteMatrix* mask, uint8_t value);
VykHistogram* vyk_hist_new_bytemat(const VykByteMatrix* matrix);
// Without (inner) or only (border) a border of a columns left and right and b rows top and bottom.
VykHistogram* vyk_hist_new_bytemat_inner(const VykByteMatrix* matrix, int a, int b);
VykHistogram* vyk_hist_new_bytemat_border(const VykByteMatrix* matrix, int a, int b);
VykHistogram* vyk_hist_new_bytemat_masked(
    const VykByteMatrix* matrix, const VykByteMatrix* mask, uint8_t value);
// Over the matrix's own [min, max]; a constant matrix gives one bin holding every element.
VykHistogram* vyk_hist_new_intmat(const VykIntMatrix* matrix, int max_bins);
VykHistogram* vyk_hist_new_floatmat(const VykFloatMatrix* matrix, int bins);

void vyk_hist_cumulate(VykHistogram* hist);
// A bins x 1 float matrix of factor * counts[i].
VykFloatMatrix* vyk_hist_to_floatmat(const VykHistogram* hist, float factor);
int vyk_hist_argmax(const VykHistogram* hist);
// 1 when bin i is nonzero and no bin within n positions has a larger count (n below 1 counts as 1).
int vyk_hist_is_peak(const VykHistogram* hist, int i, int n);
// Peaks by falling count, at least trunc(bins * fraction) apart.
VykIntArray* vyk_hist_peaks(const VykHistogram* hist, double fraction);
// qsort comparison of (bin, count) int pairs, larger count first.
int vyk_hist_compare_counts(const void* a, const void* b);
// Gaussian smoothing of the counts in place (the total is kept).
void vyk_hist_smooth(VykHistogram* hist, double sigma);
// Text file of lines "lower edge, fraction of the total"; 1, or 0 when it cannot be written.
int vyk_hist_write(const VykHistogram* hist, const char* path);

// Equalisation: the table maps v to trunc(255 * cumulative count(v) / total).
void vyk_bytemat_equalize_lut(const VykByteMatrix* matrix, uint8_t* table);
int vyk_bytemat_equalize(VykByteMatrix* matrix);
// Adaptive equalisation with tiles of a x a pixels, blended between tile centres; matrices of
// fewer than 3 tiles in either direction are left unchanged.
void vyk_bytemat_equalize_tiled(VykByteMatrix* matrix, int a);
// Bilinear blend of four tables over an a x a block (tables for its top-left, top-right,
// bottom-left and bottom-right corners).
void vyk_bytemat_blend_luts(
    VykByteMatrix* block, int a, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br);
// Table of 0 and 1: 1 from the threshold trunc((lo + hi) * x), clamped to 0 to 255, where lo and hi
// are the grey levels below the 5 % and 95 % points.
void vyk_bytemat_threshold_lut(const VykByteMatrix* matrix, uint8_t* table, double x);
// The two grey levels behind the relative threshold: lo and hi, the last levels below which fewer
// than 5 % and 95 % of the pixels lie (0 and 255 when there are none). 0 without a matrix or memory.
int vyk_bytemat_grey_range(const VykByteMatrix* matrix, int* lo, int* hi);
// The relative threshold of factor x over that range: trunc((lo + hi) x), clamped to 0..255; a grey
// level at or above it counts as 1.
int vyk_threshold_from_range(int lo, int hi, double x);
int vyk_bytemat_threshold_relative(VykByteMatrix* matrix, double x);

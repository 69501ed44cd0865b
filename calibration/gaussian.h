// Sampled Gaussian kernels and a separable Gaussian blur of float matrices and images.
//
// A half kernel is a VykArray of doubles k[0 .. m - 1]: k[0] the centre weight, k[j] the weight at
// distance j on either side, normalised so that k[0] + 2 (k[1] + ... + k[m - 1]) = 1, with
// m - 1 = trunc(8 sigma + 0.5). The blur repeats the edge values beyond the borders.
//
// Ownership: kernels are freed with vyk_doublearray_free, disc kernels with vyk_floatmat_free. The
// functions take no lock and touch only what they are given.
#pragma once

#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"

struct VykImage;

// Null for a negative, non-finite or absurdly large sigma, or when the array cannot be made.
VykArray* vyk_gauss_half_kernel(double sigma);
// In place; nothing changes when the scratch buffer or the kernel cannot be made.
void vyk_floatmat_gauss_blur(VykFloatMatrix* matrix, double sigma);
void vyk_floatmat_gauss_blur_f(VykFloatMatrix* matrix, float sigma);
// Every byte channel (alpha included) through a float matrix of byte / 255, written back as
// trunc(v * 255) clamped to 0 to 255.
void vyk_image_gauss_blur(VykImage* image, float sigma);
// (2r + 1) x (2r + 1): (1/255)^(d^2 / r^2) within distance r of the centre, 0 outside; null for
// r < 1 or when it cannot be made.
VykFloatMatrix* vyk_gauss_disc_kernel(int r);

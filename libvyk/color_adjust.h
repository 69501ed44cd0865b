// Colour adjustment, blending and radial lens resampling of images.
//
// The adjustments (brightness/contrast, channel offsets) need a source and a destination of one
// four-byte format and one size (error 6 for a bad format, 4 for a size mismatch; result 0); the
// byte positions of the channels come from the format word. The _mmx functions are the four-pixel
// kernels chosen when the processor reports MMX (vyk_cpu_has_feature(0)), the _table functions the
// lookup-table kernels used otherwise; both give exactly the same bytes on every machine. Functions returning
// VykImage* make a new image owned by the caller. An image is used by one thread at a time.
#pragma once

#include "libvyk/image.h"

// Colour bytes v become B + ((v x G) >> 7), limited to 0..255, with B = brightness x 255 / 100 and
// G = (contrast + 100) x 128 / 100 (in 1/128); alpha is copied.
int vyk_image_brightness_contrast(
    VykImage* destination, const VykImage* source, int brightness, int contrast);
int vyk_image_brightness_contrast_inplace(VykImage* image, int brightness, int contrast);
int vyk_image_brightness_contrast_mmx(
    VykImage* destination, const VykImage* source, int brightness, int contrast);
int vyk_image_brightness_contrast_table(
    VykImage* destination, const VykImage* source, int brightness, int contrast);
// Each byte at the red, green, blue and alpha positions gets percent x 255 / 100 added, limited to
// 0..255.
int vyk_image_adjust_rgb(
    VykImage* destination, const VykImage* source, int red, int green, int blue, int alpha);
int vyk_image_adjust_rgb_inplace(VykImage* image, int red, int green, int blue, int alpha);
int vyk_image_adjust_rgb_mmx(
    VykImage* destination, const VykImage* source, int red, int green, int blue, int alpha);
int vyk_image_adjust_rgb_table(
    VykImage* destination, const VykImage* source, int red, int green, int blue, int alpha);

// (g x b + (256 - g) x a + 128) >> 8 with g = t x 256 (t taken into 0..1), over the common size;
// null when the formats differ.
VykImage* vyk_image_blend(const VykImage* a, const VykImage* b, double t);
// (b x (255 - m) + a x m + 128) >> 8 with m the byte of the one-byte mask; null when a and b
// differ in format or the mask is not one byte per pixel.
VykImage* vyk_image_blend_masked(const VykImage* a, const VykImage* b, const VykImage* mask);

// Radial distortion d = u (1 + k |u|^2) about centre (two doubles, pixels), with positions
// normalised by half the image height. Nearest neighbour; outside the source gives zero bytes.
VykImage* vyk_image_radial_resample(const VykImage* source, const double* centre, double k, int remove);
int vyk_image_undistort_radial(VykImage* destination, const VykImage* source, const double* centre, double k);
int vyk_image_distort_radial(VykImage* destination, const VykImage* source, const double* centre, double k);
// The factor turning a distorted normalised position into the undistorted one (Cardano).
double vyk_radial_inverse_factor(double k, double x, double y);
// The real cube root with the sign of x.
double vyk_image_cbrt(double x);

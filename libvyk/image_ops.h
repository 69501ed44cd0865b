// Image operations: clearing, cropping, copying and scaled blits, channel and alpha helpers,
// mirroring, rotation and orientation, halving, doubling and resizing.
//
// Functions returning VykImage* make a new image owned by the caller (vyk_image_free); the others
// work in place. Formats are compatible when equal or when they are RGB24/RGBA32 or BGR24/BGRA32.
// Failures set the image error code (6 for a missing or unsuitable format). Block arguments of the
// clear, copy and blit functions must lie inside the images; blocks that do not are refused
// (result 0) and nothing is written. An image is used by one thread at a time.
#pragma once

#include "libvyk/image.h"
#include "libvyk/rect.h"

#include <cstdint>

int vyk_image_clear(VykImage* image);
int vyk_image_clear_rect(VykImage* image, int x, int y, int w, int h);
// Zeroes a border n pixels wide; the whole image when 2n reaches the width or the height.
int vyk_image_clear_border(VykImage* image, int n);
// A new image of the rectangle (normal corner order); parts outside the source are zero.
VykImage* vyk_image_crop(const VykImage* image, const VykRect* rect);
// Copies a w x h block; between three- and four-byte partners the colour bytes move and a
// four-byte destination gets alpha 0.
int vyk_image_copy_rect(
    VykImage* destination, int dx, int dy, int w, int h, const VykImage* source, int sx, int sy);
// Nearest-neighbour scaling of the source region (sx, sy, sw, sh) into the w x h block at
// (dx, dy), stepping in 16.16 fixed point.
int vyk_image_blit_scaled(VykImage* destination, int dx, int dy, int w, int h, const VykImage* source,
    double sx, double sy, double sw, double sh);

// Exchanges red and blue and relabels the format (indexed-8: the palette).
void vyk_image_swap_rb(VykImage* image);
// The alpha helpers need a four-byte format with an alpha byte (else error 6 and 0).
int vyk_image_set_alpha(VykImage* image, int value);
int vyk_image_invert_alpha(VykImage* image);
// alpha = (alpha AND keep) OR (set where bit i of the packed mask is 1); bit 0 of byte 0 first.
int vyk_image_apply_mask(VykImage* image, const uint8_t* bits, int keep, int set);
// One bit per pixel, 1 where (alpha AND test) is nonzero; bits must hold (w x h + 7) / 8 bytes.
int vyk_image_extract_mask(const VykImage* image, uint8_t* bits, int test);

// In place; both flags turn the image by 180 degrees.
int vyk_image_mirror(VykImage* image, int horizontal, int vertical);
// 0 copy, 1 or 6 counter-clockwise, 2 or 5 half turn, 3 or 4 clockwise; null for other codes.
VykImage* vyk_image_rotate(const VykImage* image, int code);
// 1 to 6 as vyk_image_rotate, 7 mirrored horizontally, 8 vertically, 9 transverse, 10 transpose.
VykImage* vyk_image_orient(const VykImage* image, int code);

// Half size by rounded 2 x 2 means (indexed-8 comes back as RGBA32).
VykImage* vyk_image_half(const VykImage* image);
VykImage* vyk_image_double(const VykImage* image);
// An n x n gray-8 Gaussian (sigma sqrt(1/2)) scaled so the weights sum to about 255.
VykImage* vyk_image_gaussian_kernel(int n);
// Half size filtered with the 4 x 4 Gaussian (the border by 2 x 2 means).
VykImage* vyk_image_half_smooth(const VykImage* image);
// A w x h image of the source format. Null for indexed-8 or format-less images and for a target
// or source without pixels.
VykImage* vyk_image_resize(const VykImage* image, int w, int h);
// Resamples one row of source_count pixels into output_count pixels.
void vyk_image_resample_row(
    int source_count, int bytes_per_pixel, uint8_t* output, const uint8_t* source, int output_count);

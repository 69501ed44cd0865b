// Drawing into images without a toolkit: masked pixels, wide dashed lines and bitmap text.
//
// Pixel values and masks are 32-bit words in the image's own layout: byte k of a pixel uses bits
// 8k to 8k + 7 (one-byte formats use the low byte). Each byte becomes (old AND NOT mask) OR
// (value AND mask). Pixels outside the image are skipped, so shapes may reach past the edges. An
// image is drawn into by one thread at a time.
#pragma once

#include "libvyk/image.h"

#include <cstdint>

void vyk_image_put_pixel(VykImage* image, int x, int y, uint32_t value, uint32_t mask);
void vyk_image_fill_masked(VykImage* image, uint32_t value, uint32_t mask);
// Draws both end points and everything between, width pixels thick across the minor axis. Bits
// 27 to 0 of pattern repeat along the line as on/off dashes (the first pixel uses bit 22).
void vyk_image_draw_line(VykImage* image, int x0, int y0, int x1, int y1, int width, uint32_t pattern,
    uint32_t value, uint32_t mask);
// Draws a zero-terminated text in font 0 (5x8), 1 (6x10) or 2 (8x13). align bits 2-3: 4 left, 8
// right, 12 centre at x; bits 0-1: 1 top, 2 bottom, 3 middle at y. Returns 1 when it drew, 0 for
// an unknown font, missing alignment or a null argument.
int vyk_image_draw_text(
    VykImage* image, int x, int y, const char* text, uint32_t value, uint32_t mask, int font, int align);

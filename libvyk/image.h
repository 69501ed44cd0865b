// The image buffer of the foundation library and its pixel format word.
//
// A VykImage holds width x height pixels, rows top to bottom with no padding; indexed-8 images
// also carry a 256-entry palette of 4 bytes per entry (red, green, blue, unused). Images made by
// vyk_image_new/vyk_image_new_wrap are freed by the caller with vyk_image_free; headers in the
// caller's own storage are filled with vyk_image_init and emptied with vyk_image_release. A
// borrowed image never frees its pixels or palette.
//
// Errors: every image function and codec that fails records its code in the image error code
// (vyk_image_get_error); success never resets it. The code is kept per thread. Images take no
// lock: one thread at a time uses an image; different images may be used on different threads.
#pragma once

#include "libvyk/rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The pixel format word: eight nibbles, from the most significant: bytes per pixel, then the byte
// positions of red, green, blue, alpha (or palette index), Y, Cb and Cr; 0xf marks an absent
// channel, and bit 3 of the Y nibble marks the full-range YCbCr coding.
using VykPixelFormat = uint32_t;

constexpr VykPixelFormat VYK_PIXEL_GRAY8 = 0x1ffff0ffu;
constexpr VykPixelFormat VYK_PIXEL_INDEXED8 = 0x1fff0fffu;
constexpr VykPixelFormat VYK_PIXEL_RGB24 = 0x3012ffffu;
constexpr VykPixelFormat VYK_PIXEL_BGR24 = 0x3210ffffu;
constexpr VykPixelFormat VYK_PIXEL_RGBA32 = 0x40123fffu;
constexpr VykPixelFormat VYK_PIXEL_ARGB32 = 0x41230fffu;
constexpr VykPixelFormat VYK_PIXEL_BGRA32 = 0x42103fffu;
constexpr VykPixelFormat VYK_PIXEL_ABGR32 = 0x43210fffu;
constexpr VykPixelFormat VYK_PIXEL_YCBCR24 = 0x3ffff012u; // studio range, Y 16 to 235
constexpr VykPixelFormat VYK_PIXEL_YCBCR24_FULL = 0x3ffff812u;
constexpr VykPixelFormat VYK_PIXEL_YCBCRA32 = 0x4fff3012u;
constexpr VykPixelFormat VYK_PIXEL_YCBCRA32_FULL = 0x4fff3812u;

// Image error codes.
enum {
    VYK_IMAGE_ERR_NO_MEMORY = 1,
    VYK_IMAGE_ERR_OPEN = 2,
    VYK_IMAGE_ERR_UNKNOWN_TYPE = 3,
    VYK_IMAGE_ERR_SIZE = 4,
    VYK_IMAGE_ERR_NOT_THIS_TYPE = 5,
    VYK_IMAGE_ERR_FORMAT = 6,
    VYK_IMAGE_ERR_IO = 8,
    VYK_IMAGE_ERR_DEPTH = 9,
    VYK_IMAGE_ERR_COLORMAP = 10,
};

struct VykImage {
    int32_t borrowed; // nonzero: pixels and palette belong to the caller
    VykPixelFormat format;
    int32_t width;
    int32_t height;
    uint8_t* palette; // 1024 bytes, indexed-8 only
    uint8_t* pixels; // width * height * bytes per pixel
};

int vyk_image_get_error();
void vyk_image_set_error(int code);

// Creation. Sizes must be non-negative and the byte count must be allocatable; otherwise the
// result is null (error 6 for a negative size or a bad format, 1 when the bytes cannot be had).
// New pixel and palette bytes are not initialised.
VykImage* vyk_image_new(VykPixelFormat format, int width, int height);
VykImage* vyk_image_new_wrap(VykPixelFormat format, int width, int height, void* pixels, void* palette);
// Fills a header in caller storage, allocating the pixels (and for indexed-8 the palette) when
// not given. Returns 1, or 0 with the pointer fields null; buffers given by the caller are never
// freed. A format word that is not one of the twelve fails without an error code.
int vyk_image_init(
    VykImage* image, VykPixelFormat format, int width, int height, void* pixels, void* palette, int borrowed);
void vyk_image_release(VykImage* image);
void vyk_image_free(VykImage* image);
// Owns an image made by vyk_image_new and frees it at scope end.
struct VykImageFree {
    void operator()(VykImage* image) const { vyk_image_free(image); }
};
using VykImagePtr = std::unique_ptr<VykImage, VykImageFree>;

// Raw transfer of width * height * bytes per pixel bytes; format must equal the image's (else
// error 6 and 0).
int vyk_image_set_pixels(VykImage* image, const void* bytes, VykPixelFormat format);
int vyk_image_get_pixels(const VykImage* image, void* buffer, VykPixelFormat format);
// The 1024 palette bytes of an indexed-8 image (else error 6 and 0).
int vyk_image_set_palette(VykImage* image, const void* palette);
int vyk_image_get_palette(const VykImage* image, void* buffer);

// One pixel of the colour in the format, as a 32-bit value whose bytes in memory order form the
// pixel; unused bytes keep those of the format word.
uint32_t vyk_image_pack_color(VykPixelFormat format, int red, int green, int blue, int alpha);

// 1 when both images show the same colours pixel by pixel (alpha compared unless ignored or
// absent in either); indexed-8 and YCbCr images are never equal.
int vyk_image_equal(const VykImage* a, const VykImage* b, int ignore_alpha);
// The smallest rectangle outside which two images of one format and size are byte-identical.
int vyk_image_diff_rect(const VykImage* a, const VykImage* b, VykRect* rect);
// Intersects rect with the image bounds (all zero for a null image).
void vyk_image_clip_rect(const VykImage* image, VykRect* rect);

// A new gray-8 image of byte k of every pixel, or null.
VykImage* vyk_image_extract_channel(const VykImage* image, int k);
VykImage* vyk_image_extract_alpha(const VykImage* image);
// Writes the one-byte source into byte k of every pixel of target. A source that is not a
// one-byte image of the target's size sets error 4 (size) or 6 (format) and writes nothing.
void vyk_image_insert_channel(VykImage* target, const VykImage* source, int k);
// Writes a gray-8 image into the alpha bytes of a four-byte target with alpha (error 6 for a bad
// format, 4 for a size mismatch; nothing written then).
void vyk_image_set_alpha_from_gray(VykImage* target, const VykImage* gray);

// Pixel bytes plus the header plus 1024 with a palette; 0 for null.
size_t vyk_image_memory_size(const VykImage* image);

/*
 * Holds the image headers and the per-thread image error code, and implements creation, release,
 * raw pixel and palette transfer, colour packing, comparison and channel copying for VykImage.
 * Headers come from a pool that is created on first use. vyk_image_init checks the format and
 * sizes and allocates any pixel or palette buffer the caller did not give. vyk_image_free clears a
 * header through vyk_image_release and then returns it to the pool. Byte offsets inside a pixel
 * are read from the format word's nibbles rather than from code written for each format.
 */
#include "libvyk/image.h"

#include "libvyk/core.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"

#include <cstring>

namespace {

// The error code is per thread: codecs run on the worker and on the GUI thread at once.
thread_local int t_error = 0;

// Header pool shared by every thread. vyk_pool_new_once creates it on the first header request,
// and vyk_image_free returns headers to it.
VykPool* g_header_pool = nullptr;

bool is_valid_format(VykPixelFormat f)
{
    switch (f) {
    case VYK_PIXEL_GRAY8:
    case VYK_PIXEL_INDEXED8:
    case VYK_PIXEL_RGB24:
    case VYK_PIXEL_BGR24:
    case VYK_PIXEL_RGBA32:
    case VYK_PIXEL_ARGB32:
    case VYK_PIXEL_BGRA32:
    case VYK_PIXEL_ABGR32:
    case VYK_PIXEL_YCBCR24:
    case VYK_PIXEL_YCBCR24_FULL:
    case VYK_PIXEL_YCBCRA32:
    case VYK_PIXEL_YCBCRA32_FULL:
        return true;
    default:
        return false;
    }
}

inline int bytes_per_pixel(VykPixelFormat f)
{
    // The top nibble of the format word, e.g. 4 for VYK_PIXEL_RGBA32 (0x40123fff). Format 0 gives
    // 0, so a released image reports no bytes.
    return static_cast<int>(f >> 28);
}

inline size_t pixel_count(const VykImage* image)
{
    // A non-positive side counts as no pixels, so callers loop zero times.
    if (image->width <= 0 || image->height <= 0)
        return 0;
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

inline size_t byte_count(const VykImage* image)
{
    return pixel_count(image) * static_cast<size_t>(bytes_per_pixel(image->format));
}

// Largest pixel buffer asked of the heap (512 GiB). A larger byte count (up to 2^64 from two
// 31-bit sizes and four bytes) cannot be allocated and is refused with error 1 before any request.
constexpr uint64_t kMaxBytes = uint64_t { 1 } << 39;

VykImage* new_header(VykPixelFormat format, int width, int height, void* pixels, void* palette, int borrowed)
{
    // Format 0, or any word whose top nibble is 0, cannot size a buffer. Other unknown words are
    // left for vyk_image_init to reject.
    if (bytes_per_pixel(format) == 0) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return nullptr;
    }
    // If the pool cannot be created, g_header_pool stays null and the request is reported as out
    // of memory.
    vyk_pool_new_once(&g_header_pool, sizeof(VykImage), 128);
    auto* image = g_header_pool ? static_cast<VykImage*>(vyk_pool_alloc(g_header_pool)) : nullptr;
    if (!image) {
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        return nullptr;
    }
    // vyk_image_init has already recorded any error code, so the header only goes back to the
    // pool.
    if (!vyk_image_init(image, format, width, height, pixels, palette, borrowed)) {
        vyk_pool_dealloc(g_header_pool, image);
        return nullptr;
    }
    return image;
}

} // namespace

int vyk_image_get_error()
{
    return t_error;
}

void vyk_image_set_error(int code)
{
    t_error = code;
}

int vyk_image_init(
    VykImage* image, VykPixelFormat format, int width, int height, void* pixels, void* palette, int borrowed)
{
    if (!image)
        return 0;
    // The fields are written before validation, so a failed init still leaves the format and sizes
    // in the header; fail then nulls only the two pointers.
    image->borrowed = borrowed;
    image->format = format;
    image->width = width;
    image->height = height;
    image->palette = static_cast<uint8_t*>(palette);
    image->pixels = static_cast<uint8_t*>(pixels);
    auto fail = [image](int code) {
        // A code of 0 leaves the thread's error code untouched, which is how an unknown format
        // fails without a code.
        if (code)
            vyk_image_set_error(code);
        image->palette = nullptr;
        image->pixels = nullptr;
        return 0;
    };
    if (!is_valid_format(format))
        return fail(0);
    if (width < 0 || height < 0)
        return fail(VYK_IMAGE_ERR_FORMAT);
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height)
        * static_cast<uint64_t>(bytes_per_pixel(format));
    if (bytes > kMaxBytes)
        return fail(VYK_IMAGE_ERR_NO_MEMORY);

    uint8_t* own_palette = nullptr;
    // 1024 bytes hold 256 entries of four bytes each. A palette given by the caller is used as it
    // is.
    if (format == VYK_PIXEL_INDEXED8 && !palette) {
        own_palette = static_cast<uint8_t*>(vyk_mem_alloc(1024));
        if (!own_palette)
            return fail(VYK_IMAGE_ERR_NO_MEMORY);
        image->palette = own_palette;
    }
    // A zero-sized image keeps null pixels and still succeeds, so later code must accept null
    // pixels together with a zero count.
    if (!pixels && bytes > 0) {
        image->pixels = static_cast<uint8_t*>(vyk_mem_alloc(static_cast<size_t>(bytes)));
        if (!image->pixels) {
            // Only the palette allocated just above is freed. A caller's palette is left alone.
            vyk_mem_free(own_palette);
            return fail(VYK_IMAGE_ERR_NO_MEMORY);
        }
    }
    return 1;
}

VykImage* vyk_image_new(VykPixelFormat format, int width, int height)
{
    return new_header(format, width, height, nullptr, nullptr, 0);
}

VykImage* vyk_image_new_wrap(VykPixelFormat format, int width, int height, void* pixels, void* palette)
{
    return new_header(format, width, height, pixels, palette, 1);
}

void vyk_image_release(VykImage* image)
{
    if (!image)
        return;
    // Zeroing the format and sizes makes byte_count and pixel_count of a released header 0, so
    // later transfers copy nothing.
    image->format = 0;
    image->width = 0;
    image->height = 0;
    if (!image->borrowed) {
        vyk_mem_free(image->pixels);
        vyk_mem_free(image->palette);
    }
    image->pixels = nullptr;
    image->palette = nullptr;
}

void vyk_image_free(VykImage* image)
{
    if (!image)
        return;
    vyk_image_release(image);
    vyk_pool_dealloc(g_header_pool, image);
}

int vyk_image_set_pixels(VykImage* image, const void* bytes, VykPixelFormat format)
{
    if (!image || !bytes)
        return 0;
    // The formats must match exactly, so no conversion happens here. Format 0 is refused,
    // including the format of a released image.
    if (format == 0 || format != image->format) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    // Null pixels with a matching format mean a zero-sized image; nothing is copied and the call
    // still returns 1.
    if (image->pixels)
        vyk_mem_copy(image->pixels, bytes, byte_count(image));
    return 1;
}

int vyk_image_get_pixels(const VykImage* image, void* buffer, VykPixelFormat format)
{
    if (!image || !buffer)
        return 0;
    if (format == 0 || format != image->format) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    if (image->pixels)
        vyk_mem_copy(buffer, image->pixels, byte_count(image));
    return 1;
}

int vyk_image_set_palette(VykImage* image, const void* palette)
{
    if (!image || !palette)
        return 0;
    if (image->format != VYK_PIXEL_INDEXED8 || !image->palette) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    vyk_mem_copy(image->palette, palette, 1024);
    return 1;
}

int vyk_image_get_palette(const VykImage* image, void* buffer)
{
    if (!image || !buffer)
        return 0;
    if (image->format != VYK_PIXEL_INDEXED8 || !image->palette) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    vyk_mem_copy(buffer, image->palette, 1024);
    return 1;
}

uint32_t vyk_image_pack_color(VykPixelFormat format, int red, int green, int blue, int alpha)
{
    // The low three bits of a nibble give a byte position. An absent channel (0xf) gives 7, and
    // the full-range flag on Y (8) gives 0. Positions of 4 and up are skipped below.
    auto pos = [format](int shift) { return static_cast<int>((format >> shift) & 7); };
    int y = 0, cb = 0, cr = 0;
    switch (format) {
    case VYK_PIXEL_GRAY8:
        // The weights sum to 8192, so white (255, 255, 255) gives 255 and black gives 0.
        y = (2449 * red + 4809 * green + 934 * blue) / 8192;
        break;
    case VYK_PIXEL_YCBCR24:
    case VYK_PIXEL_YCBCRA32:
        // Black gives Y 16 with Cb and Cr 128. White gives Y = 7034 x 255 / 8192 + 16 = 234 after
        // truncation.
        y = (2103 * red + 4129 * green + 802 * blue) / 8192 + 16;
        cb = (3598 * blue - 2383 * green - 1214 * red) / 8192 + 128;
        cr = (3598 * red - 3012 * green - 585 * blue) / 8192 + 128;
        break;
    case VYK_PIXEL_YCBCR24_FULL:
    case VYK_PIXEL_YCBCRA32_FULL:
        y = (2449 * red + 4809 * green + 934 * blue) / 8192;
        cb = (4101 * blue - 2717 * green - 1384 * red) / 8192 + 128;
        cr = (4095 * red - 3429 * green - 666 * blue) / 8192 + 128;
        break;
    default:
        break;
    }
    const int values[7] = { red, green, blue, y, cb, cr, alpha };
    const int positions[7] = { pos(24), pos(20), pos(16), pos(8), pos(4), pos(0), pos(12) };
    // The result's bytes in memory order are the pixel; start from the format word's bytes.
    uint8_t bytes[4];
    std::memcpy(bytes, &format, 4);
    // Example for VYK_PIXEL_BGR24 (0x3210ffff) with colour (10, 20, 30): bytes 2, 1 and 0 become
    // 10, 20 and 30, and byte 3 keeps the format word's own byte. A value of 300 would be written
    // as 255.
    for (int i = 0; i < 7; ++i) {
        if (positions[i] < 4) {
            const int v = values[i];
            bytes[positions[i]] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    uint32_t result;
    std::memcpy(&result, bytes, 4);
    return result;
}

int vyk_image_equal(const VykImage* a, const VykImage* b, int ignore_alpha)
{
    if (!a || !b || a->width != b->width || a->height != b->height)
        return 0;
    const size_t count = pixel_count(a);
    if (a->format == VYK_PIXEL_GRAY8) {
        if (b->format != VYK_PIXEL_GRAY8)
            return 0;
        return count == 0 || std::memcmp(a->pixels, b->pixels, count) == 0 ? 1 : 0;
    }
    auto nib = [](VykPixelFormat f, int shift) { return static_cast<int>((f >> shift) & 0xf); };
    const int ar = nib(a->format, 24), ag = nib(a->format, 20), ab = nib(a->format, 16);
    const int br = nib(b->format, 24), bg = nib(b->format, 20), bb = nib(b->format, 16);
    // A red, green or blue nibble of 0xf marks indexed-8 or YCbCr, so those images never compare
    // equal, not even to themselves. Gray-8 was handled above.
    if (ar == 0xf || ag == 0xf || ab == 0xf || br == 0xf || bg == 0xf || bb == 0xf)
        return 0;
    const int aa = nib(a->format, 12), ba = nib(b->format, 12);
    // Alpha counts only when both formats have it, so RGB24 against RGBA32 compares colour alone.
    const bool alpha = !ignore_alpha && aa != 0xf && ba != 0xf;
    const int sa = bytes_per_pixel(a->format), sb = bytes_per_pixel(b->format);
    const uint8_t* p = a->pixels;
    const uint8_t* q = b->pixels;
    // Each pointer advances by its own pixel size, so channels are compared by position. For
    // example, red is at byte 0 of RGBA32 and at byte 2 of BGRA32.
    for (size_t i = 0; i < count; ++i, p += sa, q += sb) {
        if (p[ar & 7] != q[br & 7] || p[ag & 7] != q[bg & 7] || p[ab & 7] != q[bb & 7])
            return 0;
        if (alpha && p[aa & 7] != q[ba & 7])
            return 0;
    }
    return 1;
}

int vyk_image_diff_rect(const VykImage* a, const VykImage* b, VykRect* rect)
{
    if (!a || !b || !rect)
        return 0;
    if (a->format != b->format || a->width != b->width || a->height != b->height)
        return 0;
    // The rectangle is zeroed first, so identical pointers and empty images return 1 with an
    // all-zero rectangle.
    vyk_rect_zero(rect);
    if (a == b)
        return 1;
    const int w = a->width, h = a->height;
    if (w <= 0 || h <= 0)
        return 1;
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(a->format));
    const size_t row = static_cast<size_t>(w) * bpp;
    auto same_row = [&](int y) { return std::memcmp(a->pixels + y * row, b->pixels + y * row, row) == 0; };
    int y0 = 0, y1 = h;
    // Equal rows are trimmed from the top. The bottom loop stops at y0 and trims from below, which
    // leaves the half-open row range y0 to y1.
    while (y0 < h && same_row(y0))
        ++y0;
    for (int y = h - 1; y >= y0 && same_row(y); --y)
        y1 = y;
    // Columns are compared only over the differing rows. Example: in a 4x3 image that differs only
    // at (2, 1), y0 = 1, y1 = 2, x0 = 2 and x1 = 3, giving the rectangle (2, 1, 3, 2). Equal
    // images that are separate objects end with y0 = y1 = h and x0 = x1 = w.
    auto same_column = [&](int x) {
        for (int y = y0; y < y1; ++y) {
            const size_t off = y * row + x * bpp;
            if (std::memcmp(a->pixels + off, b->pixels + off, bpp) != 0)
                return false;
        }
        return true;
    };
    int x0 = 0, x1 = w;
    while (x0 < w && same_column(x0))
        ++x0;
    for (int x = w - 1; x >= x0 && same_column(x); --x)
        x1 = x;
    vyk_rect_set(rect, x0, y0, x1, y1);
    return 1;
}

void vyk_image_clip_rect(const VykImage* image, VykRect* rect)
{
    if (!rect)
        return;
    if (!image) {
        vyk_rect_zero(rect);
        return;
    }
    const VykRect bounds { 0, 0, image->width, image->height };
    // The input is copied so that the intersection reads a different object from the one it
    // writes.
    const VykRect in = *rect;
    vyk_rect_intersect(rect, &in, &bounds);
}

VykImage* vyk_image_extract_channel(const VykImage* image, int k)
{
    if (!image || k < 0 || k >= bytes_per_pixel(image->format))
        return nullptr;
    VykImage* out = vyk_image_new(VYK_PIXEL_GRAY8, image->width, image->height);
    if (!out)
        return nullptr;
    const size_t count = pixel_count(image);
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(image->format));
    const uint8_t* src = image->pixels + k;
    for (size_t i = 0; i < count; ++i)
        out->pixels[i] = src[i * bpp];
    return out;
}

VykImage* vyk_image_extract_alpha(const VykImage* image)
{
    if (!image)
        return nullptr;
    // In indexed-8 the alpha nibble holds the palette index at byte 0, so this returns the index
    // plane.
    const int nibble = static_cast<int>((image->format >> 12) & 0xf);
    if (nibble == 0xf)
        return nullptr;
    return vyk_image_extract_channel(image, nibble & 7);
}

void vyk_image_insert_channel(VykImage* target, const VykImage* source, int k)
{
    if (!target || !source || k < 0 || k >= bytes_per_pixel(target->format))
        return;
    if (bytes_per_pixel(source->format) != 1) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return;
    }
    const size_t count = pixel_count(target);
    // A source with at least as many pixels as the target is accepted, and its first count bytes
    // are written in order.
    if (pixel_count(source) < count) {
        vyk_image_set_error(VYK_IMAGE_ERR_SIZE);
        return;
    }
    const size_t bpp = static_cast<size_t>(bytes_per_pixel(target->format));
    uint8_t* dst = target->pixels + k;
    for (size_t i = 0; i < count; ++i)
        dst[i * bpp] = source->pixels[i];
}

void vyk_image_set_alpha_from_gray(VykImage* target, const VykImage* gray)
{
    if (!target || !gray)
        return;
    const int nibble = static_cast<int>((target->format >> 12) & 0xf);
    // Indexed-8 is refused because its alpha nibble is the palette index. The four-byte check
    // matches the stride of 4 used below.
    if (nibble == 0xf || target->format == VYK_PIXEL_INDEXED8 || bytes_per_pixel(target->format) != 4
        || gray->format != VYK_PIXEL_GRAY8) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return;
    }
    if (target->width != gray->width || target->height != gray->height) {
        vyk_image_set_error(VYK_IMAGE_ERR_SIZE);
        return;
    }
    const size_t count = pixel_count(target);
    uint8_t* dst = target->pixels + (nibble & 7);
    for (size_t i = 0; i < count; ++i)
        dst[4 * i] = gray->pixels[i];
}

size_t vyk_image_memory_size(const VykImage* image)
{
    if (!image)
        return 0;
    // The palette is counted whenever it is present, whether the image owns it or borrows it.
    return byte_count(image) + sizeof(VykImage) + (image->palette ? 1024 : 0);
}

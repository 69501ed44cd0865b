/*
 * Reads and writes PNG through libpng, with VykStream callbacks moving the bytes. The public
 * functions create and destroy libpng's structures; read_png and write_png, which set the longjmp
 * recovery point, do the work in between and release their own row table and image on either path,
 * so the destroy call after them is the single cleanup. Reading caps sizes and chunk memory, turns
 * every input into gray-8, RGB-24 or RGBA-32 through libpng transforms and decodes straight into
 * the image's rows.
 */
#include "libvyk/png_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>

// libpng leaves through longjmp: the functions that set its recovery point hold only plain data,
// and whatever they allocate is released by hand on both paths.

namespace {

// Bounds on what a hostile file can make libpng allocate besides the image itself.
constexpr png_alloc_size_t kChunkMallocMax = png_alloc_size_t { 64 } << 20;
constexpr png_uint_32 kChunkCacheMax = 1000;

void vyk_png_read_proc(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<VykStream*>(png_get_io_ptr(png));
    // A short read raises a libpng error, which longjmps back to the recovery branch of read_png.
    if (vyk_stream_read(stream, data, static_cast<int64_t>(length)) != static_cast<int64_t>(length))
        png_error(png, "Read Error!");
}

void vyk_png_write_proc(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<VykStream*>(png_get_io_ptr(png));
    if (vyk_stream_write(stream, data, static_cast<int64_t>(length)) != static_cast<int64_t>(length))
        png_error(png, "Write Error!");
}

// libpng takes a flush callback; this one does nothing.
void vyk_png_flush_proc(png_structp) { }

// Reads the image; returns null on any libpng error. Only plain data lives in this frame.
VykImage* read_png(png_structp png, png_infop info, VykStream* stream)
{
    // Locals changed after setjmp are volatile so the recovery branch sees their current values
    // after the longjmp.
    VykImage* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        vyk_image_free(image);
        return nullptr;
    }
    const int64_t limit = vyk_image_get_max_pixels();
    // The total pixel limit also caps each side, clamped to INT32_MAX so an accepted width or
    // height still fits the int of vyk_image_new.
    const png_uint_32 side = limit < INT32_MAX ? static_cast<png_uint_32>(limit) : INT32_MAX;
    png_set_user_limits(png, side, side);
    png_set_chunk_malloc_max(png, kChunkMallocMax);
    png_set_chunk_cache_max(png, kChunkCacheMax);
    png_set_read_fn(png, stream, vyk_png_read_proc);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);
    // A file within the per-side limits may still exceed the total that vyk_image_size_allowed
    // permits.
    if (!vyk_image_size_allowed(width, height)) {
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        return nullptr;
    }
    // These bring every colour type to 8 bits per sample: gray keeps one channel and loses alpha,
    // colour gains alpha only from a tRNS chunk, so a palette file with tRNS ends as RGBA-32 and
    // one without as RGB-24.
    png_set_strip_16(png);
    png_set_packing(png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (color == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (!(color & PNG_COLOR_MASK_COLOR))
        png_set_strip_alpha(png);
    if ((color & PNG_COLOR_MASK_COLOR) && png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Lets png_read_image assemble interlaced files over all passes; png_read_update_info then
    // reports the colour type and row size after the transforms.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    VykPixelFormat format = 0;
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        format = VYK_PIXEL_GRAY8;
        break;
    case PNG_COLOR_TYPE_RGB:
        format = VYK_PIXEL_RGB24;
        break;
    case PNG_COLOR_TYPE_RGBA:
        format = VYK_PIXEL_RGBA32;
        break;
    default:
        return nullptr;
    }
    // The format's bits from 28 up serve as bytes per pixel; a libpng row of any other length
    // would not match the image rows, so the file is refused.
    const size_t row_bytes = static_cast<size_t>(width) * (format >> 28);
    if (png_get_rowbytes(png, info) != row_bytes)
        return nullptr;
    image = vyk_image_new(format, static_cast<int>(width), static_cast<int>(height));
    if (!image)
        return nullptr;
    // The row table points libpng at each image row, so decoding writes in place.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) {
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        vyk_image_free(image);
        return nullptr;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image->pixels + y * row_bytes;
    // An error while reading longjmps to the recovery branch, which frees rows and image; clearing
    // rows after its free keeps a failing png_read_end from freeing it twice.
    png_read_image(png, rows);
    std::free(rows);
    rows = nullptr;
    png_read_end(png, nullptr);
    return image;
}

int write_png(
    png_structp png, png_infop info, const VykImage* image, VykStream* stream, int level, int color, bool bgr)
{
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        return 0;
    }
    png_set_write_fn(png, stream, vyk_png_write_proc, vyk_png_flush_proc);
    // -1 leaves libpng's default level in place.
    if (level >= 0)
        png_set_compression_level(png, level);
    const png_uint_32 width = static_cast<png_uint_32>(image->width);
    const png_uint_32 height = static_cast<png_uint_32>(image->height);
    png_set_IHDR(png, info, width, height, 8, color, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // BGR and BGRA images leave as RGB and RGBA through this byte order swap, set once the header
    // is written.
    if (bgr)
        png_set_bgr(png);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    // png_error longjmps to the recovery branch, which returns 0.
    if (!rows)
        png_error(png, "Out of memory");
    const size_t row_bytes = static_cast<size_t>(width) * (image->format >> 28);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image->pixels + y * row_bytes;
    png_write_image(png, rows);
    std::free(rows);
    rows = nullptr;
    png_write_end(png, info);
    return 1;
}

} // namespace

VykImage* vyk_image_read_png(VykStream* stream)
{
    if (!stream)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    VykImage* image = read_png(png, info, stream);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

int vyk_image_write_png(const VykImage* image, VykStream* stream, int level)
{
    if (!image || !stream)
        return 0;
    int color = 0;
    bool bgr = false;
    switch (image->format) {
    case VYK_PIXEL_GRAY8:
        color = PNG_COLOR_TYPE_GRAY;
        break;
    case VYK_PIXEL_BGR24:
        bgr = true;
        // BGR formats share the RGB colour types and only set the swap flag.
        [[fallthrough]];
    case VYK_PIXEL_RGB24:
        color = PNG_COLOR_TYPE_RGB;
        break;
    case VYK_PIXEL_BGRA32:
        bgr = true;
        [[fallthrough]];
    case VYK_PIXEL_RGBA32:
        color = PNG_COLOR_TYPE_RGBA;
        break;
    default:
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
    if (image->width <= 0 || image->height <= 0)
        return 0;
    // Any level but -1 is clamped, e.g. 12 becomes 9 and -5 becomes 0.
    if (level != -1)
        level = level < 0 ? 0 : level > 9 ? 9 : level;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    const int result = write_png(png, info, image, stream, level, color, bgr);
    png_destroy_write_struct(&png, &info);
    return result;
}

VykImage* vyk_image_load_png(const char* path)
{
    return vyk_codec::load_file(path, 0, [](VykStream* s) { return vyk_image_read_png(s); });
}

int vyk_image_save_png(const VykImage* image, const char* path, int level)
{
    if (!image)
        return 0;
    // save_file's result counts as success only when positive.
    return vyk_codec::save_file(path, [&](VykStream* s) { return vyk_image_write_png(image, s, level); }) > 0
        ? 1
        : 0;
}

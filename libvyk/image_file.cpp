#include "libvyk/image_file.h"

#include "libvyk/bmp_codec.h"
#include "libvyk/codec_support.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_ops.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/path.h"
#include "libvyk/pcd_codec.h"
#include "libvyk/png_codec.h"
#include "libvyk/psd_codec.h"
#include "libvyk/stream.h"
#include "libvyk/tga_codec.h"
#include "libvyk/tiff_codec.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Process-wide so that every thread's decoders obey one setting; read without a lock.
std::atomic<int64_t> g_max_pixels { int64_t { 1 } << 28 };

} // namespace

void vyk_image_set_max_pixels(int64_t count)
{
    g_max_pixels.store(count < 1 ? 1 : count, std::memory_order_relaxed);
}

int64_t vyk_image_get_max_pixels(void)
{
    return g_max_pixels.load(std::memory_order_relaxed);
}

int vyk_image_size_allowed(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return 0;
    return width * height <= vyk_image_get_max_pixels() ? 1 : 0;
}

int vyk_image_stream_holds(VykStream* stream, int64_t count)
{
    if (count <= 0)
        return 1;
    const int64_t here = vyk_stream_tell(stream);
    if (here < 0 || count > INT64_MAX - here)
        return 0;
    uint8_t last = 0;
    const bool ok = vyk_stream_seek(stream, here + count - 1, 0) && vyk_stream_read(stream, &last, 1) == 1;
    return vyk_stream_seek(stream, here, 0) && ok ? 1 : 0;
}

namespace {

struct Extension {
    const char* text;
    int type;
};

constexpr Extension kExtensions[] = {
    { "BMP", VYK_IMAGE_FILE_BMP },
    { "JPG", VYK_IMAGE_FILE_JPEG },
    { "JPEG", VYK_IMAGE_FILE_JPEG },
    { "PCD", VYK_IMAGE_FILE_PCD },
    { "PNG", VYK_IMAGE_FILE_PNG },
    { "PSD", VYK_IMAGE_FILE_PSD },
    { "TIF", VYK_IMAGE_FILE_TIFF },
    { "TIFF", VYK_IMAGE_FILE_TIFF },
    { "TGA", VYK_IMAGE_FILE_TGA },
    { "XPM", VYK_IMAGE_FILE_XPM },
};

constexpr int kPcdResolution = 3;
constexpr int kJpegQuality = 95;
constexpr int kXpmNameLength = 59;

bool is_rgb_swap(VykPixelFormat from, VykPixelFormat to)
{
    return (from == VYK_PIXEL_RGB24 && to == VYK_PIXEL_BGR24)
        || (from == VYK_PIXEL_BGR24 && to == VYK_PIXEL_RGB24)
        || (from == VYK_PIXEL_RGBA32 && to == VYK_PIXEL_BGRA32)
        || (from == VYK_PIXEL_BGRA32 && to == VYK_PIXEL_RGBA32);
}

int type_of_path(const char* path)
{
    char ext[256];
    if (!path || !vyk_path_extension(ext, path))
        return VYK_IMAGE_FILE_UNKNOWN;
    return vyk_image_type_from_ext(ext);
}

int write_xpm_named(const VykImage* image, VykStream* stream, const char* path)
{
    char base[kXpmNameLength + 1];
    vyk_path_split(nullptr, 0, base, sizeof base, nullptr, 0, path);
    const std::string name = std::string(base) + ".xpm";
    return vyk_image_write_xpm(image, stream, name.c_str());
}

} // namespace

int vyk_image_type_from_ext(const char* extension)
{
    if (!extension)
        return VYK_IMAGE_FILE_UNKNOWN;
    if (*extension == '.')
        ++extension;
    char upper[256];
    size_t n = 0;
    for (; n < 255 && extension[n]; ++n)
        upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(extension[n])));
    if (extension[n])
        return VYK_IMAGE_FILE_UNKNOWN; // longer than any extension of the table
    upper[n] = '\0';
    for (const Extension& e : kExtensions)
        if (std::strcmp(upper, e.text) == 0)
            return e.type;
    return VYK_IMAGE_FILE_UNKNOWN;
}

VykImage* vyk_image_read(VykStream* stream, int type, VykPixelFormat format)
{
    VykImage* image = nullptr;
    switch (type) {
    case VYK_IMAGE_FILE_BMP:
        image = vyk_image_read_bmp(stream);
        break;
    case VYK_IMAGE_FILE_JPEG:
        image = vyk_image_read_jpeg(stream);
        break;
    case VYK_IMAGE_FILE_PCD:
        image = vyk_image_read_pcd(stream, kPcdResolution);
        break;
    case VYK_IMAGE_FILE_PNG:
        image = vyk_image_read_png(stream);
        break;
    case VYK_IMAGE_FILE_PSD:
        image = vyk_image_read_psd(stream);
        break;
    case VYK_IMAGE_FILE_TIFF:
        image = vyk_image_read_tiff(stream);
        break;
    case VYK_IMAGE_FILE_TGA:
        image = vyk_image_read_tga(stream);
        break;
    default:
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return nullptr;
    }
    if (!image || format == 0 || format == image->format)
        return image;
    if (is_rgb_swap(image->format, format)) {
        vyk_image_swap_rb(image);
        return image;
    }
    VykImage* converted = vyk_image_convert(image, format);
    vyk_image_free(image);
    return converted;
}

int vyk_image_write(const VykImage* image, VykStream* stream, int type)
{
    switch (type) {
    case VYK_IMAGE_FILE_BMP:
        return vyk_image_write_bmp(image, stream);
    case VYK_IMAGE_FILE_JPEG:
        return vyk_image_write_jpeg(image, stream, kJpegQuality);
    case VYK_IMAGE_FILE_PCD:
        return 0;
    case VYK_IMAGE_FILE_PNG:
        return vyk_image_write_png(image, stream, -1);
    case VYK_IMAGE_FILE_PSD:
        return vyk_image_write_psd(image, stream);
    case VYK_IMAGE_FILE_TIFF:
        return vyk_image_write_tiff(image, stream);
    case VYK_IMAGE_FILE_TGA:
        return vyk_image_write_tga(image, stream);
    case VYK_IMAGE_FILE_XPM:
        return vyk_image_write_xpm(image, stream, "saved_by_io");
    default:
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
}

VykImage* vyk_image_load(const char* path, VykPixelFormat format)
{
    const int type = type_of_path(path);
    if (type == VYK_IMAGE_FILE_UNKNOWN) {
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return nullptr;
    }
    return vyk_codec::load_file(
        path, VYK_IMAGE_ERR_OPEN, [=](VykStream* s) { return vyk_image_read(s, type, format); });
}

int vyk_image_save(const VykImage* image, const char* path)
{
    const int type = type_of_path(path);
    // Refused before any file is made, so an existing file stays as it was.
    if (type == VYK_IMAGE_FILE_UNKNOWN || type == VYK_IMAGE_FILE_PCD) {
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
    // The codec's own code tells why it failed; a failure it gives no code for is a write error.
    const int previous = vyk_image_get_error();
    vyk_image_set_error(0);
    const int result = vyk_codec::save_file(path, [&](VykStream* s) {
        return type == VYK_IMAGE_FILE_XPM ? write_xpm_named(image, s, path) : vyk_image_write(image, s, type);
    });
    if (result > 0)
        vyk_image_set_error(previous);
    else if (result < 0)
        vyk_image_set_error(VYK_IMAGE_ERR_OPEN);
    else if (vyk_image_get_error() == 0)
        vyk_image_set_error(VYK_IMAGE_ERR_IO);
    return result > 0 ? 1 : 0;
}

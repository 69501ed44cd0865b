#include "libvyk/bmp_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vyk_codec;

constexpr uint16_t kSignature = 0x4d42; // "BM" read as a little-endian word
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

int64_t row_stride(int64_t width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

} // namespace

VykImage* vyk_image_read_bmp(VykStream* stream)
{
    if (!stream)
        return fail(VYK_IMAGE_ERR_OPEN);
    ByteOrderScope order(stream, 1);
    const int64_t start = vyk_stream_tell(stream);

    const uint16_t signature = vyk_stream_read_u16(stream);
    vyk_stream_read_u32(stream); // file size: often wrong in the wild, not needed
    vyk_stream_read_u16(stream);
    vyk_stream_read_u16(stream);
    const uint32_t data_offset = vyk_stream_read_u32(stream);
    if (vyk_stream_error(stream))
        return fail(VYK_IMAGE_ERR_IO);
    if (signature != kSignature)
        return fail(VYK_IMAGE_ERR_NOT_THIS_TYPE);

    const uint32_t info_size = vyk_stream_read_u32(stream);
    const int32_t width = vyk_stream_read_s32(stream);
    const int32_t stored_height = vyk_stream_read_s32(stream);
    const uint16_t planes = vyk_stream_read_u16(stream);
    const uint16_t bits = vyk_stream_read_u16(stream);
    const uint32_t compression = vyk_stream_read_u32(stream);
    for (int i = 0; i < 4; ++i)
        vyk_stream_read_u32(stream); // image size, resolutions
    const uint32_t colors_used = vyk_stream_read_u32(stream);
    vyk_stream_read_u32(stream); // important colours
    if (vyk_stream_error(stream))
        return fail(VYK_IMAGE_ERR_IO);
    if (planes != 1 || compression != 0)
        return fail(VYK_IMAGE_ERR_UNKNOWN_TYPE);
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32)
        return fail(VYK_IMAGE_ERR_UNKNOWN_TYPE);
    if (info_size < kInfoHeaderSize)
        return fail(VYK_IMAGE_ERR_NOT_THIS_TYPE);
    const bool top_down = stored_height < 0;
    const int64_t height = top_down ? -int64_t { stored_height } : stored_height;
    if (width <= 0 || height <= 0 || height > INT32_MAX)
        return fail(VYK_IMAGE_ERR_NOT_THIS_TYPE);
    if (!vyk_image_size_allowed(width, height))
        return fail(VYK_IMAGE_ERR_NO_MEMORY);

    // The palette follows the info header, whatever its size. Files may store fewer entries than
    // the depth allows; the rest of the palette is black.
    uint32_t palette_bytes[256] = {};
    const uint32_t max_entries = bits <= 8 ? 1u << bits : 0u;
    const uint32_t entries = colors_used > 0 && colors_used < max_entries ? colors_used : max_entries;
    if (entries > 0) {
        if (!vyk_stream_seek(stream, start + kFileHeaderSize + int64_t { info_size }, 0))
            return fail(VYK_IMAGE_ERR_IO);
        for (uint32_t i = 0; i < entries; ++i)
            palette_bytes[i] = vyk_stream_read_u32(stream);
        if (vyk_stream_error(stream))
            return fail(VYK_IMAGE_ERR_IO);
    }

    const int64_t stride = row_stride(width, bits);
    if (!vyk_stream_seek(stream, start + int64_t { data_offset }, 0)
        || !vyk_image_stream_holds(stream, stride * height))
        return fail(VYK_IMAGE_ERR_IO);

    const VykPixelFormat format = bits <= 8 ? VYK_PIXEL_INDEXED8
        : bits == 24                        ? VYK_PIXEL_BGR24
                                            : VYK_PIXEL_BGRA32;
    ImagePtr image(vyk_image_new(format, width, static_cast<int>(height)));
    if (!image)
        return fail(VYK_IMAGE_ERR_NO_MEMORY);
    if (image->palette) {
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = palette_bytes[i];
            image->palette[4 * i + 0] = static_cast<uint8_t>(c >> 16);
            image->palette[4 * i + 1] = static_cast<uint8_t>(c >> 8);
            image->palette[4 * i + 2] = static_cast<uint8_t>(c);
            image->palette[4 * i + 3] = 0;
        }
    }

    std::vector<uint8_t> row(static_cast<size_t>(stride));
    const int64_t row_bytes = int64_t { width } * (bits <= 8 ? 1 : bits / 8);
    vyk_stream_progress_push(stream, 0.0, 1.0);
    bool ok = true;
    for (int64_t i = 0; i < height; ++i) {
        if (vyk_stream_read(stream, row.data(), stride) != stride) {
            ok = false;
            break;
        }
        const int64_t y = top_down ? i : height - 1 - i;
        uint8_t* out = image->pixels + y * row_bytes;
        if (bits == 1) {
            for (int32_t x = 0; x < width; ++x)
                out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        } else {
            std::memcpy(out, row.data(), static_cast<size_t>(row_bytes));
        }
        if (i & 64)
            vyk_stream_progress_set(stream, static_cast<double>(i + 1) / static_cast<double>(height));
    }
    vyk_stream_progress_pop(stream);
    if (!ok || vyk_stream_error(stream))
        return fail(VYK_IMAGE_ERR_IO);
    return image.release();
}

int vyk_image_write_bmp(const VykImage* image, VykStream* stream)
{
    if (!image || !stream)
        return 0;
    int bits = 0;
    switch (image->format) {
    case VYK_PIXEL_GRAY8:
    case VYK_PIXEL_INDEXED8:
        bits = 8;
        break;
    case VYK_PIXEL_RGB24:
    case VYK_PIXEL_BGR24:
        bits = 24;
        break;
    case VYK_PIXEL_RGBA32:
    case VYK_PIXEL_BGRA32:
        bits = 32;
        break;
    default:
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
    const int64_t width = image->width, height = image->height;
    const int64_t stride = row_stride(width, bits);
    const uint32_t data_offset = kFileHeaderSize + kInfoHeaderSize + (bits == 8 ? 1024 : 0);
    const int64_t file_size = data_offset + stride * height;
    if (width <= 0 || height <= 0 || file_size > UINT32_MAX || width > INT32_MAX) {
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }

    ByteOrderScope order(stream, 1);
    Writer out { stream };
    out.u16(kSignature);
    out.u32(static_cast<uint32_t>(file_size));
    out.u16(0);
    out.u16(0);
    out.u32(data_offset);
    out.u32(kInfoHeaderSize);
    out.u32(static_cast<uint32_t>(width));
    out.u32(static_cast<uint32_t>(height));
    out.u16(1);
    out.u16(static_cast<uint16_t>(bits));
    for (int i = 0; i < 4; ++i)
        out.u32(0); // compression, image size, resolutions
    out.u32(bits == 8 ? 256 : 0);
    out.u32(0);
    if (bits == 8) {
        uint8_t palette[1024];
        for (int i = 0; i < 256; ++i) {
            const bool ramp = image->format == VYK_PIXEL_GRAY8 || !image->palette;
            palette[4 * i + 0] = ramp ? static_cast<uint8_t>(i) : image->palette[4 * i + 2];
            palette[4 * i + 1] = ramp ? static_cast<uint8_t>(i) : image->palette[4 * i + 1];
            palette[4 * i + 2] = ramp ? static_cast<uint8_t>(i) : image->palette[4 * i + 0];
            palette[4 * i + 3] = 0;
        }
        out.bytes(palette, sizeof palette);
    }

    const int bpp = bits / 8;
    const int64_t row_bytes = width * bpp;
    const bool swap = image->format == VYK_PIXEL_RGB24 || image->format == VYK_PIXEL_RGBA32;
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    for (int64_t y = height - 1; y >= 0 && out.ok; --y) {
        const uint8_t* in = image->pixels + y * row_bytes;
        if (swap) {
            for (int64_t x = 0; x < width; ++x) {
                uint8_t* p = row.data() + x * bpp;
                const uint8_t* q = in + x * bpp;
                p[0] = q[2];
                p[1] = q[1];
                p[2] = q[0];
                if (bpp == 4)
                    p[3] = q[3];
            }
        } else {
            std::memcpy(row.data(), in, static_cast<size_t>(row_bytes));
        }
        out.bytes(row.data(), stride);
    }
    if (!out.ok || vyk_stream_error(stream)) {
        vyk_image_set_error(VYK_IMAGE_ERR_IO);
        return 0;
    }
    return 1;
}

int vyk_xpm_make_codes(const VykImage* image, char (*codes)[3])
{
    if (!image || image->format != VYK_PIXEL_INDEXED8 || !codes)
        return 0;
    int largest = 0;
    const int64_t n = int64_t { image->width } * image->height;
    for (int64_t i = 0; i < n; ++i)
        if (image->pixels[i] > largest)
            largest = image->pixels[i];
    const int count = largest + 2;
    const bool two = count >= 26;
    for (int i = 0; i < count; ++i) {
        codes[i][0] = static_cast<char>('A' + i % 26);
        codes[i][1] = two ? static_cast<char>('A' + i / 26) : '\0';
        codes[i][2] = '\0';
    }
    return count;
}

int vyk_image_write_xpm(const VykImage* image, VykStream* stream, const char* name)
{
    if (!image || !stream)
        return 0;
    ImagePtr indexed(vyk_image_convert(image, VYK_PIXEL_INDEXED8));
    if (!indexed)
        return 0;
    char codes[258][3];
    const int count = vyk_xpm_make_codes(indexed.get(), codes);
    const int chars_per_pixel = count < 26 ? 1 : 2;

    // The name becomes a C identifier in the file.
    std::string symbol = name && *name ? name : "image";
    for (char& c : symbol) {
        const bool keep
            = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep)
            c = '_';
    }

    const int alpha_nibble = static_cast<int>((image->format >> 12) & 0xf);
    const int bpp = static_cast<int>(image->format >> 28);
    const int transparent = count - 1;
    bool ok = vyk_stream_printf(stream, "/* XPM */\n")
        && vyk_stream_printf(stream, "static const char *%s[] = {\n", symbol.c_str())
        && vyk_stream_printf(
            stream, "\"%d %d %d %d\",\n", image->width, image->height, count, chars_per_pixel);
    for (int i = 0; ok && i < count - 1; ++i)
        ok = vyk_stream_printf(stream, "\"%s\tc #%02X%02X%02X\",\n", codes[i], indexed->palette[4 * i],
            indexed->palette[4 * i + 1], indexed->palette[4 * i + 2]);
    ok = ok && vyk_stream_printf(stream, "\"%s\tc none\",\n", codes[transparent]);

    std::string line;
    for (int y = 0; ok && y < image->height; ++y) {
        line.assign(1, '"');
        const int64_t first = int64_t { y } * image->width;
        for (int x = 0; x < image->width; ++x) {
            int index = indexed->pixels[first + x];
            if (alpha_nibble != 0xf && image->pixels[(first + x) * bpp + alpha_nibble] == 0)
                index = transparent;
            line.append(codes[index]);
        }
        line.append(y + 1 < image->height ? "\",\n" : "\"\n");
        ok = vyk_stream_write(stream, line.data(), static_cast<int64_t>(line.size()))
            == static_cast<int64_t>(line.size());
    }
    ok = ok && vyk_stream_printf(stream, "};");
    return ok ? 1 : 0;
}

VykImage* vyk_image_load_bmp(const char* path)
{
    return load_file(path, VYK_IMAGE_ERR_OPEN, [](VykStream* s) { return vyk_image_read_bmp(s); });
}

int vyk_image_save_bmp(const VykImage* image, const char* path)
{
    if (!image)
        return 0;
    const int result = save_file(path, [&](VykStream* s) { return vyk_image_write_bmp(image, s); });
    if (result < 0)
        vyk_image_set_error(VYK_IMAGE_ERR_OPEN);
    return result > 0 ? 1 : 0;
}

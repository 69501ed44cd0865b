/*
 * Decodes TGA files from a VykStream into images and encodes images as uncompressed TGA. The
 * reader takes the 18-byte header, skips the image ID, reads any colour map into a 256-entry
 * palette and checks that the stream holds enough bytes. It then makes the image and fills it raw
 * or from run-length packets through Placer, which turns file order into image rows for the file's
 * origin corner. The writer always emits a top-left file and swaps RGB layouts to the BGR order
 * the file uses.
 */
#include "libvyk/tga_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vyk_codec;

namespace {

// Fields of the fixed 18-byte header; the two origin words at bytes 8 to 11 are not kept.
struct Header {
    uint8_t id_length, map_type, image_type;
    uint16_t map_first, map_length;
    uint8_t map_bits;
    uint16_t width, height;
    uint8_t depth, descriptor;
};

bool read_header(VykStream* s, Header& h)
{
    uint8_t b[18];
    if (vyk_stream_read(s, b, 18) != 18)
        return false;
    // Assembles a 16-bit little-endian word from bytes i and i + 1.
    auto word = [&](int i) { return static_cast<uint16_t>(b[i] | (b[i + 1] << 8)); };
    h = { b[0], b[1], b[2], word(3), word(5), b[7], word(12), word(14), b[16], b[17] };
    return true;
}

// Reads the colour map into palette entries first .. first + length - 1 (red, green, blue, 0).
int read_color_map(VykStream* s, const Header& h, uint8_t* palette)
{
    // Caps first + length at 256 so that both the palette and the entries buffer stay within 256
    // entries.
    if (int { h.map_first } + int { h.map_length } > 256)
        return VYK_IMAGE_ERR_COLORMAP;
    // 15- and 16-bit entries take 2 bytes, 24-bit take 3 and 32-bit take 4.
    const int size = h.map_bits == 15 ? 2 : h.map_bits / 8;
    if (h.map_bits != 15 && h.map_bits != 16 && h.map_bits != 24 && h.map_bits != 32)
        return VYK_IMAGE_ERR_COLORMAP;
    uint8_t entries[256 * 4];
    const int64_t bytes = int64_t { h.map_length } * size;
    if (vyk_stream_read(s, entries, bytes) != bytes)
        return VYK_IMAGE_ERR_IO;
    for (int i = 0; i < h.map_length; ++i) {
        const uint8_t* e = entries + i * size;
        uint8_t* p = palette + 4 * (h.map_first + i);
        if (size == 2) {
            // Expands each 5-bit field to 8 bits by shifting left 3, so v = 0x7fff gives 248 for
            // red, green and blue; the top bit is dropped.
            const int v = e[0] | (e[1] << 8);
            p[0] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
            p[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
            p[2] = static_cast<uint8_t>((v & 31) << 3);
        } else {
            // File entries hold blue, green and red in that order; any alpha byte is dropped.
            p[0] = e[2];
            p[1] = e[1];
            p[2] = e[0];
        }
        p[3] = 0;
    }
    return 0;
}

// Places the pixels of file order into the image according to the origin corner.
class Placer
{
public:
    // Bit 1 of origin clear means rows run bottom-up, and bit 0 set means pixels run right to
    // left.
    Placer(VykImage* image, int bpp, int origin)
        : image_(image)
        , bpp_(bpp)
        , bottom_(!(origin & 2))
        , right_(origin & 1)
    {
    }
    // Stores count pixels of file order starting at pixel index first.
    void put(int64_t first, const uint8_t* pixels, int64_t count)
    {
        const int64_t w = image_->width;
        while (count > 0) {
            // Splits the span at row ends. With w = 4, first = 6 and count = 5, it writes 2 pixels
            // at row 1, column 2, then 3 pixels at row 2, column 0.
            const int64_t r = first / w, c = first % w;
            const int64_t n = std::min(count, w - c);
            // A bottom-up file's row r lands at height - 1 - r.
            const int64_t y = bottom_ ? image_->height - 1 - r : r;
            uint8_t* row = image_->pixels + y * w * bpp_;
            if (!right_) {
                std::memcpy(row + c * bpp_, pixels, static_cast<size_t>(n * bpp_));
            } else {
                // For a right-to-left file, the pixel at column c + i lands at w - 1 - c - i.
                for (int64_t i = 0; i < n; ++i)
                    std::memcpy(row + (w - 1 - c - i) * bpp_, pixels + i * bpp_, static_cast<size_t>(bpp_));
            }
            pixels += n * bpp_;
            first += n;
            count -= n;
        }
    }
    // Repeats one pixel count times from pixel index first.
    void fill(int64_t first, const uint8_t* pixel, int64_t count)
    {
        // Holds at most 128 pixels of up to 4 bytes, which is the largest run packet.
        uint8_t run[128 * 4];
        for (int64_t i = 0; i < count; ++i)
            std::memcpy(run + i * bpp_, pixel, static_cast<size_t>(bpp_));
        put(first, run, count);
    }

private:
    VykImage* image_;
    int64_t bpp_;
    bool bottom_;
    bool right_;
};

bool read_raw(VykStream* s, VykImage* image, int bpp, int origin)
{
    const int64_t w = image->width, h = image->height;
    // Origin 2 is top-left, which is the image's own layout, so the data is read in one block.
    if (origin == 2)
        return vyk_stream_read(s, image->pixels, w * h * bpp) == w * h * bpp;
    std::vector<uint8_t> row(static_cast<size_t>(w * bpp));
    Placer placer(image, bpp, origin);
    for (int64_t r = 0; r < h; ++r) {
        if (vyk_stream_read(s, row.data(), w * bpp) != w * bpp)
            return false;
        placer.put(r * w, row.data(), w);
    }
    return true;
}

// Packets run on across rows; one that passes the last pixel is damaged data.
bool read_rle(VykStream* s, VykImage* image, int bpp, int origin)
{
    const int64_t total = int64_t { image->width } * image->height;
    Placer placer(image, bpp, origin);
    uint8_t packet[128 * 4];
    for (int64_t done = 0; done < total;) {
        uint8_t head = 0;
        if (vyk_stream_read(s, &head, 1) != 1)
            return false;
        // The low seven bits give the count minus one, so a packet covers 1 to 128 pixels.
        const int64_t count = (head & 0x7f) + 1;
        if (count > total - done)
            return false;
        // A run packet (top bit set) carries one pixel to repeat, and a raw packet carries count
        // pixels.
        const int64_t bytes = head & 0x80 ? bpp : count * bpp;
        if (vyk_stream_read(s, packet, bytes) != bytes)
            return false;
        if (head & 0x80)
            placer.fill(done, packet, count);
        else
            placer.put(done, packet, count);
        done += count;
    }
    return true;
}

} // namespace

VykImage* vyk_image_read_tga(VykStream* stream)
{
    if (!stream)
        return fail(VYK_IMAGE_ERR_OPEN);
    ByteOrderScope order(stream, 1);
    Header h;
    if (!read_header(stream, h))
        return fail(VYK_IMAGE_ERR_IO);
    // Accepts only type 1 (colour-mapped), 2 (true-colour) and their run-length forms 9 and 10.
    if (h.image_type != 1 && h.image_type != 2 && h.image_type != 9 && h.image_type != 10)
        return fail(VYK_IMAGE_ERR_UNKNOWN_TYPE);
    if (h.depth != 8 && h.depth != 24 && h.depth != 32)
        return fail(VYK_IMAGE_ERR_DEPTH);
    if (h.width == 0 || h.height == 0)
        return fail(VYK_IMAGE_ERR_NOT_THIS_TYPE);
    if (!vyk_image_size_allowed(h.width, h.height))
        return fail(VYK_IMAGE_ERR_NO_MEMORY);
    // Skips the image ID field of id_length bytes that follows the header.
    if (!vyk_stream_seek(stream, h.id_length, 1))
        return fail(VYK_IMAGE_ERR_IO);

    // Entries the map does not cover are black.
    uint8_t palette[1024] = {};
    // The map is read whenever present, also for true-colour files, so that the stream reaches the
    // pixel data.
    if (h.map_type == 1) {
        if (const int code = read_color_map(stream, h, palette))
            return fail(code);
    }

    const int bpp = h.depth / 8;
    // Bits 4 and 5 of the descriptor give the origin corner passed to Placer.
    const int origin = (h.descriptor >> 4) & 3;
    const bool rle = h.image_type >= 9;
    const int64_t pixels = int64_t { h.width } * h.height;
    // A run-length packet covers at most 128 pixels, so even coded data has a least length.
    const int64_t least = rle ? (pixels + 127) / 128 * (1 + bpp) : pixels * bpp;
    // Checked before the image is made, so short input fails without the allocation.
    if (!vyk_image_stream_holds(stream, least))
        return fail(VYK_IMAGE_ERR_IO);

    const VykPixelFormat format = bpp == 1 ? VYK_PIXEL_INDEXED8
        : bpp == 3                         ? VYK_PIXEL_BGR24
                                           : VYK_PIXEL_BGRA32;
    ImagePtr image(vyk_image_new(format, h.width, h.height));
    if (!image)
        return fail(VYK_IMAGE_ERR_NO_MEMORY);
    const bool ok
        = rle ? read_rle(stream, image.get(), bpp, origin) : read_raw(stream, image.get(), bpp, origin);
    if (!ok)
        return fail(VYK_IMAGE_ERR_IO);
    // Only images with a palette (the indexed format here) receive it; 1024 bytes is 256 entries
    // of 4.
    if (image->palette)
        std::memcpy(image->palette, palette, sizeof palette);
    // Ownership passes to the caller.
    return image.release();
}

int vyk_image_write_tga(const VykImage* image, VykStream* stream)
{
    if (!image || !stream)
        return 0;
    int depth = 0;
    switch (image->format) {
    case VYK_PIXEL_GRAY8:
    case VYK_PIXEL_INDEXED8:
        depth = 8;
        break;
    case VYK_PIXEL_RGB24:
    case VYK_PIXEL_BGR24:
        depth = 24;
        break;
    case VYK_PIXEL_RGBA32:
    case VYK_PIXEL_BGRA32:
        depth = 32;
        break;
    default:
        break;
    }
    // Sizes are 16-bit fields in the header.
    if (depth == 0 || image->width <= 0 || image->height <= 0 || image->width > 0xffff
        || image->height > 0xffff) {
        // Nothing has been written when this error is set.
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
    ByteOrderScope order(stream, 1);
    const bool mapped = depth == 8;
    Writer out { stream };
    out.u8(0);
    out.u8(mapped ? 1 : 0);
    out.u8(mapped ? 1 : 2);
    out.u16(0);
    // An 8-bit image is written as colour-mapped with a full 256-entry, 24-bit map.
    out.u16(mapped ? 256 : 0);
    out.u8(mapped ? 24 : 0);
    out.u16(0);
    out.u16(0);
    out.u16(static_cast<uint16_t>(image->width));
    out.u16(static_cast<uint16_t>(image->height));
    out.u8(static_cast<uint8_t>(depth));
    // 0x20 sets the top-left origin, so rows are written in image order.
    out.u8(0x20);
    if (mapped) {
        uint8_t map[768];
        // Gray images, and indexed images without a palette, get the identity ramp i, i, i.
        const bool ramp = image->format == VYK_PIXEL_GRAY8 || !image->palette;
        for (int i = 0; i < 256; ++i) {
            // The map is written blue, green, red from palette entries stored red, green, blue, 0.
            map[3 * i + 0] = ramp ? static_cast<uint8_t>(i) : image->palette[4 * i + 2];
            map[3 * i + 1] = ramp ? static_cast<uint8_t>(i) : image->palette[4 * i + 1];
            map[3 * i + 2] = ramp ? static_cast<uint8_t>(i) : image->palette[4 * i + 0];
        }
        out.bytes(map, sizeof map);
    }
    const int bpp = depth / 8;
    const int64_t row_bytes = int64_t { image->width } * bpp;
    // RGB layouts are swapped to BGR row by row. The loop stops once a write has failed.
    if (image->format == VYK_PIXEL_RGB24 || image->format == VYK_PIXEL_RGBA32) {
        std::vector<uint8_t> row(static_cast<size_t>(row_bytes));
        for (int64_t y = 0; y < image->height && out.ok; ++y) {
            const uint8_t* in = image->pixels + y * row_bytes;
            for (int64_t i = 0; i < row_bytes; i += bpp) {
                row[i] = in[i + 2];
                row[i + 1] = in[i + 1];
                row[i + 2] = in[i];
                if (bpp == 4)
                    row[i + 3] = in[i + 3];
            }
            out.bytes(row.data(), row_bytes);
        }
    } else {
        // BGR and 8-bit data already match the file layout and go out in one block.
        out.bytes(image->pixels, row_bytes * image->height);
    }
    if (!out.ok) {
        vyk_image_set_error(VYK_IMAGE_ERR_IO);
        return 0;
    }
    return 1;
}

VykImage* vyk_image_load_tga(const char* path)
{
    return load_file(path, VYK_IMAGE_ERR_OPEN, [](VykStream* s) { return vyk_image_read_tga(s); });
}

int vyk_image_save_tga(const VykImage* image, const char* path)
{
    if (!image)
        return 0;
    const int result = save_file(path, [&](VykStream* s) { return vyk_image_write_tga(image, s); });
    // A negative result from save_file is taken as a failure to open or make the file.
    if (result < 0)
        vyk_image_set_error(VYK_IMAGE_ERR_OPEN);
    return result > 0 ? 1 : 0;
}

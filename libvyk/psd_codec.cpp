/*
 * Decodes the merged image of a PSD file, raw or PackBits, into an interleaved gray, RGB or RGBA
 * image, and writes raw PSD files from such an image. read_psd checks the header and the channel
 * and mode pair, then skips the three length-prefixed sections. It checks the data sizes and the
 * PackBits count table before allocating, and fills the image plane by plane, placing each channel
 * at a stride of the channel count. The public read wraps it in a big-endian scope and a progress
 * range, and the load and save functions hand the stream functions to the file helpers.
 */
#include "libvyk/psd_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <cstring>
#include <vector>

using namespace vyk_codec;

namespace {

constexpr uint32_t kSignature = 0x38425053; // "8BPS"

// Decodes one PackBits row of count bytes into width bytes at stride steps of out. False for data
// that reads past its end or that does not fill the row; a run passing the row's end is cut.
bool unpack_row(const uint8_t* in, int64_t count, uint8_t* out, int64_t width, int stride)
{
    int64_t x = 0, i = 0;
    while (i < count && x < width) {
        const int n = in[i++];
        // A header below 128 copies n + 1 literal bytes, and one above 128 repeats the next byte
        // 257 - n times (0xFE gives 3). A header of 128 is skipped. Literal bytes past the row's
        // end are still consumed, and bytes after a full row are ignored.
        if (n < 128) {
            const int64_t len = n + 1;
            if (len > count - i)
                return false;
            for (int64_t k = 0; k < len && x < width; ++k, ++x)
                out[x * stride] = in[i + k];
            i += len;
        } else if (n > 128) {
            if (i >= count)
                return false;
            const uint8_t v = in[i++];
            for (int64_t k = 0; k < 257 - n && x < width; ++k, ++x)
                out[x * stride] = v;
        }
    }
    return x == width;
}

// Reads a section's u32 length and skips that many bytes. A length of 0 needs no seek.
bool skip_section(VykStream* s)
{
    const uint32_t length = vyk_stream_read_u32(s);
    if (vyk_stream_error(s))
        return false;
    return length == 0 || vyk_stream_seek(s, length, 1);
}

VykImage* read_psd(VykStream* s)
{
    // Only version 1 is read. The 6 reserved bytes that follow are read but not checked.
    if (vyk_stream_read_u32(s) != kSignature || vyk_stream_read_u16(s) != 1)
        return nullptr;
    uint8_t reserved[6];
    if (vyk_stream_read(s, reserved, 6) != 6)
        return nullptr;
    const int channels = vyk_stream_read_u16(s);
    const uint32_t height = vyk_stream_read_u32(s);
    const uint32_t width = vyk_stream_read_u32(s);
    const int depth = vyk_stream_read_u16(s);
    const int mode = vyk_stream_read_u16(s);
    if (vyk_stream_error(s) || depth != 8)
        return nullptr;
    VykPixelFormat format = 0;
    // In the PSD header mode 1 is grayscale and mode 3 is RGB. Alpha is accepted only as the
    // fourth channel of RGB.
    if (channels == 1 && mode == 1)
        format = VYK_PIXEL_GRAY8;
    else if (channels == 3 && mode == 3)
        format = VYK_PIXEL_RGB24;
    else if (channels == 4 && mode == 3)
        format = VYK_PIXEL_RGBA32;
    else
        return nullptr;
    if (!vyk_image_size_allowed(width, height))
        return nullptr;
    // Skips the colour mode data, image resources and layer and mask sections in that order.
    if (!skip_section(s) || !skip_section(s) || !skip_section(s))
        return nullptr;
    const int compression = vyk_stream_read_u16(s);
    if (vyk_stream_error(s) || (compression != 0 && compression != 1))
        return nullptr;

    // planes is the number of rows over all channels: 3 channels of height 100 give 300.
    const int64_t w = width, h = height, planes = int64_t { channels } * h;
    std::vector<uint16_t> counts;
    if (compression == 0) {
        if (!vyk_image_stream_holds(s, planes * w))
            return nullptr;
    } else {
        // The count table precedes the data; a row needs at least 2 bytes per 128 pixels.
        if (!vyk_image_stream_holds(s, 2 * planes))
            return nullptr;
        // The table holds one u16 byte count per row, channel by channel and then row by row, so
        // row r of channel c is entry c * h + r.
        counts.resize(static_cast<size_t>(planes));
        int64_t sum = 0;
        for (uint16_t& c : counts) {
            c = vyk_stream_read_u16(s);
            sum += c;
        }
        // Example: width 300 needs at least (300 + 127) / 128 * 2 = 6 bytes per row.
        if (vyk_stream_error(s) || sum < planes * ((w + 127) / 128 * 2) || !vyk_image_stream_holds(s, sum))
            return nullptr;
    }

    ImagePtr image(vyk_image_new(format, static_cast<int>(w), static_cast<int>(h)));
    if (!image)
        return nullptr;
    // 2 * w bytes hold the longest compressed row accepted below. Raw rows use the first w bytes.
    std::vector<uint8_t> row(static_cast<size_t>(2 * w));
    for (int c = 0; c < channels; ++c) {
        for (int64_t r = 0; r < h; ++r) {
            // Pixels are interleaved with no row padding, so channel c of row r starts at r * w *
            // channels + c. For RGB with w = 10, row 2's green is at 61.
            uint8_t* out = image->pixels + r * w * channels + c;
            if (compression == 0) {
                if (vyk_stream_read(s, row.data(), w) != w)
                    return nullptr;
                for (int64_t x = 0; x < w; ++x)
                    out[x * channels] = row[x];
                // Rows done over all rows of all planes, so that the value only grows.
                if (r & 64)
                    vyk_stream_progress_set(
                        s, static_cast<double>(c * h + r + 1) / static_cast<double>(planes));
            } else {
                const int64_t count = counts[c * h + r];
                if (count > 2 * w || vyk_stream_read(s, row.data(), count) != count
                    || !unpack_row(row.data(), count, out, w, channels))
                    return nullptr;
            }
        }
        // PackBits data reports progress once per finished channel.
        if (compression == 1)
            vyk_stream_progress_set(s, static_cast<double>(c + 1) / channels);
    }
    // Ownership of the image passes to the caller only on success.
    return image.release();
}

} // namespace

VykImage* vyk_image_read_psd(VykStream* stream)
{
    if (!stream)
        return nullptr;
    // The progress range is popped on every path, whether or not the read succeeds.
    ByteOrderScope order(stream, 0);
    vyk_stream_progress_push(stream, 0.0, 1.0);
    VykImage* image = read_psd(stream);
    vyk_stream_progress_pop(stream);
    return image;
}

int vyk_image_write_psd(const VykImage* image, VykStream* stream)
{
    if (!image || !stream || image->width <= 0 || image->height <= 0)
        return 0;
    ImagePtr copy;
    const VykImage* source = image;
    if (image->format != VYK_PIXEL_GRAY8 && image->format != VYK_PIXEL_RGB24
        && image->format != VYK_PIXEL_RGBA32) {
        // The format's top four bits are taken as its byte count per pixel: 3 converts to RGB-24
        // and any other value to RGBA-32.
        copy.reset(vyk_image_convert(image, (image->format >> 28) == 3 ? VYK_PIXEL_RGB24 : VYK_PIXEL_RGBA32));
        if (!copy)
            return 0;
        source = copy.get();
    }
    const int channels = static_cast<int>(source->format >> 28);
    ByteOrderScope order(stream, 0);
    Writer out { stream };
    out.u32(kSignature);
    out.u16(1);
    const uint8_t reserved[6] = {};
    out.bytes(reserved, 6);
    out.u16(static_cast<uint16_t>(channels));
    out.u32(static_cast<uint32_t>(source->height));
    out.u32(static_cast<uint32_t>(source->width));
    out.u16(8);
    // Colour mode 1 is written for one channel and 3 for RGB and RGBA. The three zero lengths that
    // follow leave the colour mode, resources and layer sections empty, and compression 0 marks
    // the data as raw.
    out.u16(channels == 1 ? 1 : 3);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u16(0);
    const int64_t w = source->width;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    // Each channel is written as a plane gathered from the interleaved pixels, so RGBA pixels
    // RGBARGBA come out as RR GG BB AA. The loops stop at the first failed write.
    for (int c = 0; c < channels && out.ok; ++c) {
        for (int64_t r = 0; r < source->height && out.ok; ++r) {
            const uint8_t* in = source->pixels + r * w * channels + c;
            for (int64_t x = 0; x < w; ++x)
                row[x] = in[x * channels];
            out.bytes(row.data(), w);
        }
    }
    return out.ok ? 1 : 0;
}

VykImage* vyk_image_load_psd(const char* path)
{
    return load_file(path, 0, [](VykStream* s) { return vyk_image_read_psd(s); });
}

int vyk_image_save_psd(const VykImage* image, const char* path)
{
    if (!image)
        return 0;
    // The result of save_file counts as success only when it is positive.
    return save_file(path, [&](VykStream* s) { return vyk_image_write_psd(image, s); }) > 0 ? 1 : 0;
}

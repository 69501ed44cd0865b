/*
 * Bridges libtiff to VykStream: the static procs turn libtiff's reads, writes, seeks and size
 * queries into stream calls, and open_tiff builds a TIFF handle over them with a cap on each
 * libtiff allocation. Each handle lives in a TiffPtr, so every return path closes it, while the
 * close proc leaves the stream to its owner. Reading decodes through libtiff's RGBA reader
 * straight into a new 32-bit image. Writing first converts formats with no direct TIFF layout to
 * RGB or RGBA, then sets the tags and writes uncompressed 8-bit scanlines.
 */
#include "libvyk/tiff_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/core.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <tiffio.h>

#include <cstring>
#include <vector>

using namespace vyk_codec;

namespace {

// Passed to libtiff as the name it reports for the handle.
const char kHandleName[] = "VYKIO Stream";

tmsize_t vyk_tiff_read_proc(thandle_t handle, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(vyk_stream_read(static_cast<VykStream*>(handle), buffer, size));
}

tmsize_t vyk_tiff_write_proc(thandle_t handle, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(vyk_stream_write(static_cast<VykStream*>(handle), buffer, size));
}

toff_t vyk_tiff_seek_proc(thandle_t handle, toff_t offset, int whence)
{
    auto* stream = static_cast<VykStream*>(handle);
    // libtiff's SEEK_SET, SEEK_CUR and SEEK_END become stream modes 0, 1 and 2; any other whence
    // is taken as from the start.
    const int mode = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    // A failed seek answers with all bits of toff_t set; a successful one answers with the new
    // absolute position.
    if (!vyk_stream_seek(stream, static_cast<int64_t>(offset), mode))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(vyk_stream_tell(stream));
}

// Closing the TIFF leaves the stream open, because it belongs to the caller.
int vyk_tiff_close_proc(thandle_t)
{
    return 0;
}

toff_t vyk_tiff_size_proc(thandle_t handle)
{
    auto* stream = static_cast<VykStream*>(handle);
    // The size is found by seeking to the end and back, so the position is unchanged afterwards
    // when both seeks succeed.
    const int64_t here = vyk_stream_tell(stream);
    vyk_stream_seek(stream, 0, 2);
    const int64_t size = vyk_stream_tell(stream);
    vyk_stream_seek(stream, here, 0);
    return static_cast<toff_t>(size);
}

// Returning 0 declines memory mapping, so libtiff reads everything through the read proc.
int vyk_tiff_map_proc(thandle_t, void**, toff_t*)
{
    return 0;
}

void vyk_tiff_unmap_proc(thandle_t, void*, toff_t) { }

TIFF* open_tiff(VykStream* stream, const char* mode)
{
    // The cap is eight bytes for each pixel of the largest accepted image plus 1 MiB: with a limit
    // of 1,000,000 pixels it is 9,048,576 bytes.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    // No single allocation of libtiff beyond what the largest accepted image needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options, static_cast<tmsize_t>(vyk_image_get_max_pixels()) * 8 + (1 << 20));
    TIFF* tiff = TIFFClientOpenExt(kHandleName, mode, stream, vyk_tiff_read_proc, vyk_tiff_write_proc,
        vyk_tiff_seek_proc, vyk_tiff_close_proc, vyk_tiff_size_proc, vyk_tiff_map_proc, vyk_tiff_unmap_proc,
        options);
    // The options are freed as soon as the open returns, whether or not it succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Deleter for TiffPtr, so each early return closes the handle; a null pointer never reaches it.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

} // namespace

VykImage* vyk_image_read_tiff(VykStream* stream)
{
    if (!stream)
        return fail(VYK_IMAGE_ERR_OPEN);
    TiffPtr tiff(open_tiff(stream, "r"));
    if (!tiff)
        return fail(VYK_IMAGE_ERR_OPEN);
    uint32_t width = 0, height = 0;
    // A missing tag leaves its dimension at 0, which the size check below refuses.
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    // A zero dimension counts as unreadable data; two nonzero dimensions that are still refused
    // mean the image is too large.
    if (!vyk_image_size_allowed(width, height))
        return fail(width && height ? VYK_IMAGE_ERR_NO_MEMORY : VYK_IMAGE_ERR_IO);
    // The packed words hold red in their low byte: in memory that is RGBA on little-endian hosts.
    const VykPixelFormat format = vyk_host_is_little_endian() ? VYK_PIXEL_RGBA32 : VYK_PIXEL_ABGR32;
    ImagePtr image(vyk_image_new(format, static_cast<int>(width), static_cast<int>(height)));
    if (!image)
        return fail(VYK_IMAGE_ERR_NO_MEMORY);
    // The RGBA reader premultiplies unassociated alpha; our images keep colour and alpha apart, so
    // the reader is told the samples are associated and passes them through as they are.
    uint16_t extra_count = 0;
    uint16_t* extra = nullptr;
    // extra points into the directory held by libtiff; files with two or more extra samples are
    // left as they are.
    if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra_count == 1
        && extra[0] == EXTRASAMPLE_UNASSALPHA) {
        const uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, &associated);
    }
    // Decoded straight into the image, top row first.
    if (!TIFFReadRGBAImageOriented(
            tiff.get(), width, height, reinterpret_cast<uint32_t*>(image->pixels), ORIENTATION_TOPLEFT, 1))
        return fail(VYK_IMAGE_ERR_IO);
    // Until here ImagePtr owns the image, so each failed step frees it; from here the caller owns
    // it.
    return image.release();
}

int vyk_image_write_tiff(const VykImage* image, VykStream* stream)
{
    // These refusals set no error code.
    if (!image || !stream || image->width <= 0 || image->height <= 0)
        return 0;
    // Gray-8 is written as one sample with black at zero; RGB, RGBA and YCbCr go out as they are;
    // indexed and BGR images are converted to RGB-24 and BGRA to RGBA-32. Any other format is
    // refused before the stream is touched.
    VykPixelFormat target = image->format;
    int photometric = PHOTOMETRIC_RGB;
    switch (image->format) {
    case VYK_PIXEL_GRAY8:
        photometric = PHOTOMETRIC_MINISBLACK;
        break;
    case VYK_PIXEL_RGB24:
    case VYK_PIXEL_RGBA32:
        break;
    case VYK_PIXEL_INDEXED8:
    case VYK_PIXEL_BGR24:
        target = VYK_PIXEL_RGB24;
        break;
    case VYK_PIXEL_BGRA32:
        target = VYK_PIXEL_RGBA32;
        break;
    case VYK_PIXEL_YCBCR24:
    case VYK_PIXEL_YCBCRA32:
        photometric = PHOTOMETRIC_YCBCR;
        break;
    default:
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
    ImagePtr copy;
    const VykImage* source = image;
    if (target != image->format) {
        copy.reset(vyk_image_convert(image, target));
        if (!copy) {
            vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
            return 0;
        }
        source = copy.get();
    }
    // The sample count is the format's top four bits, and alpha is assumed only at four samples,
    // so YCbCr with alpha also gets the extra-sample tag.
    const int samples = static_cast<int>(source->format >> 28);
    const bool alpha = samples == 4;

    // A failed open returns 0 without an error code.
    TiffPtr tiff(open_tiff(stream, "w"));
    if (!tiff)
        return 0;
    TIFF* t = tiff.get();
    // The chain stops at the first tag libtiff refuses.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(source->width))
        && TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(source->height))
        && TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples)
        && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric)
        && TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
        && TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (ok && alpha) {
        // Marked as alpha of its own (not premultiplied), so that every reader sees it as alpha.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (ok && photometric == PHOTOMETRIC_YCBCR) {
        // Without these a reader takes the samples as 2 x 2 subsampled and full range.
        float reference[6] = { 16, 235, 128, 240, 128, 240 };
        ok = TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1)
            && TIFFSetField(t, TIFFTAG_REFERENCEBLACKWHITE, reference);
    }
    // Row y is read at y times this count, so source rows are taken as packed: a 100-pixel RGB row
    // is 300 bytes, and row 2 starts at byte 600.
    const size_t row_bytes = static_cast<size_t>(source->width) * samples;
    std::vector<uint8_t> row(row_bytes);
    for (int y = 0; ok && y < source->height; ++y) {
        // The scanline writer may work in the buffer it is given; the image is not ours to change.
        std::memcpy(row.data(), source->pixels + y * row_bytes, row_bytes);
        // Sample 0 is the only plane in contiguous layout; -1 marks a failed write.
        ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) != -1;
    }
    // The directory is written here so that its failure is reported; TiffPtr closes the handle
    // afterwards.
    ok = ok && TIFFWriteDirectory(t);
    return ok ? 1 : 0;
}

VykImage* vyk_image_load_tiff(const char* path)
{
    return load_file(path, 0, [](VykStream* s) { return vyk_image_read_tiff(s); });
}

int vyk_image_save_tiff(const VykImage* image, const char* path)
{
    if (!image)
        return 0;
    // Any positive result of save_file counts as success.
    return save_file(path, [&](VykStream* s) { return vyk_image_write_tiff(image, s); }) > 0 ? 1 : 0;
}

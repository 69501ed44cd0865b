#include "libvyk/jpeg_codec.h"

#include "libvyk/codec_support.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

// After jpeglib.h, whose configuration decides which messages there are.
#include <jerror.h>

// libjpeg leaves through longjmp: the functions that set its recovery point hold only plain data
// and release by hand what they allocated.
//
// libjpeg's own way with damaged data is to warn and go on, filling what it could not decode with
// gray. A picture with gray parts is of no use to its callers, so the reader fails instead where
// part of the picture is not in the file: the data end before every component has had its scan
// and, in a progressive picture, every coefficient its last refinement; a scan ends early or holds
// codes that do not decode; a restart marker is missing; a progressive scan refines what no earlier
// scan began. A file that lacks only its end-of-image marker, or bytes behind its last scan, holds
// every pixel and decodes, in one scan or several. Other warnings (extraneous bytes before a
// marker, an unknown JFIF revision or Adobe transform, a bad ICC marker, odd parameters of a
// sequential scan) leave every pixel decoded; they pass.

namespace {

constexpr size_t kBufferSize = 4096;
// A progressive file may repeat scans without end; each costs a pass over the whole image.
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    void (*emit_message)(j_common_ptr, int); // the library's, for what is not a failure
};

struct SourceManager {
    jpeg_source_mgr pub;
    VykStream* stream;
    JOCTET buffer[kBufferSize];
    boolean start_of_file;
    // One bit per component (by its index in the frame) that a scan begun so far codes.
    unsigned scanned;
};

struct DestinationManager {
    jpeg_destination_mgr pub;
    VykStream* stream;
    JOCTET* buffer;
};

void vyk_jpeg_error_exit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The warnings after which part of the picture is gray or garbled rather than decoded.
bool damages_picture(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER: // a scan whose data end before its last block
    case JWRN_HUFF_BAD_CODE:
#ifdef D_ARITH_CODING_SUPPORTED
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC: // a restart marker missing: the data up to the next one are lost
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void vyk_jpeg_emit_message(j_common_ptr cinfo, int level)
{
    if (level < 0 && damages_picture(cinfo->err->msg_code))
        vyk_jpeg_error_exit(cinfo);
    (*reinterpret_cast<ErrorManager*>(cinfo->err)->emit_message)(cinfo, level);
}

void vyk_jpeg_init_source(j_decompress_ptr cinfo)
{
    reinterpret_cast<SourceManager*>(cinfo->src)->start_of_file = TRUE;
}

void note_scan(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        src->scanned |= 1u << cinfo->cur_comp_info[i]->component_index;
}

// Whether the picture is whole once the scan being read (if any) ends: every component coded, and
// in a progressive picture every coefficient of every component refined to its last bit. The
// library counts a scan's coefficients as it begins the scan, so a later scan that is still
// missing shows here; whether the current scan ends whole the entropy decoder tells (a warning).
// A progressive file whose scans leave some coefficients short is whole only with its end marker:
// without it, it cannot be told from one that lost its last scans.
bool whole_once_scan_ends(j_decompress_ptr cinfo)
{
    const auto* src = reinterpret_cast<const SourceManager*>(cinfo->src);
    const int components = cinfo->num_components;
    if (components <= 0 || components > MAX_COMPONENTS || src->scanned != (1u << components) - 1)
        return false;
    if (!cinfo->progressive_mode)
        return true;
    if (!cinfo->coef_bits)
        return false;
    for (int c = 0; c < components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo->coef_bits[c][k] != 0)
                return false;
    return true;
}

// Whether the data may end now without a part of the picture missing. With Huffman codes the
// entropy decoder warns, and the read fails, when a scan still needed data after the end; the
// arithmetic decoder reads the end as zero bits without a word (its coder leaves trailing zeros
// out), so there the end may come only in the last row of blocks, where the loss cannot be told.
bool may_end_here(j_decompress_ptr cinfo)
{
    if (!whole_once_scan_ends(cinfo))
        return false;
    return !cinfo->arith_code || cinfo->input_iMCU_row + 1 >= cinfo->total_iMCU_rows;
}

boolean vyk_jpeg_fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    int64_t n = vyk_stream_read(src->stream, src->buffer, kBufferSize);
    if (n <= 0) {
        if (src->start_of_file)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        if (!may_end_here(cinfo))
            ERREXIT(cinfo, JERR_INPUT_EOF);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // An inserted end-of-image marker lets a file that lacks only its last bytes decode.
        src->buffer[0] = 0xff;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->start_of_file = FALSE;
    return TRUE;
}

void vyk_jpeg_skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        vyk_jpeg_fill_input_buffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void vyk_jpeg_term_source(j_decompress_ptr) { }

void vyk_jpeg_stream_src(j_decompress_ptr cinfo, VykStream* stream)
{
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SourceManager)));
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    src->pub.init_source = vyk_jpeg_init_source;
    src->pub.fill_input_buffer = vyk_jpeg_fill_input_buffer;
    src->pub.skip_input_data = vyk_jpeg_skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = vyk_jpeg_term_source;
    src->stream = stream;
    src->scanned = 0;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

void vyk_jpeg_init_destination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
}

boolean vyk_jpeg_empty_output_buffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    if (vyk_stream_write(dest->stream, dest->buffer, kBufferSize) != static_cast<int64_t>(kBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void vyk_jpeg_term_destination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    const int64_t used = static_cast<int64_t>(kBufferSize - dest->pub.free_in_buffer);
    if (used > 0 && vyk_stream_write(dest->stream, dest->buffer, used) != used)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (vyk_stream_error(dest->stream))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void vyk_jpeg_stream_dest(j_compress_ptr cinfo, VykStream* stream)
{
    if (!cinfo->dest)
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(DestinationManager)));
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    dest->pub.init_destination = vyk_jpeg_init_destination;
    dest->pub.empty_output_buffer = vyk_jpeg_empty_output_buffer;
    dest->pub.term_destination = vyk_jpeg_term_destination;
    dest->stream = stream;
}

// The library calls the monitor before it reads each row of blocks of a picture in several scans,
// so it sees every scan begin.
void watch_scans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans)
        ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, kMaxScans);
    note_scan(dinfo);
}

// Decodes at 1/denominator (0: full size with progress and the default DCT). Plain data only.
VykImage* read_jpeg(VykStream* stream, unsigned wanted_width, unsigned wanted_height, bool scaled)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr monitor;
    VykImage* volatile image = nullptr;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = vyk_jpeg_error_exit;
    err.emit_message = err.pub.emit_message;
    err.pub.emit_message = vyk_jpeg_emit_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        vyk_image_free(image);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    monitor.progress_monitor = watch_scans;
    cinfo.progress = &monitor;
    vyk_jpeg_stream_src(&cinfo, stream);
    jpeg_read_header(&cinfo, TRUE);
    note_scan(&cinfo);
    if (!vyk_image_size_allowed(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        return nullptr;
    }
    cinfo.quantize_colors = FALSE;
    if (scaled) {
        unsigned d = 1;
        while (2 * (cinfo.image_width / d) > wanted_width && 2 * (cinfo.image_height / d) > wanted_height
            && d < 8)
            d *= 2;
        cinfo.scale_num = 1;
        cinfo.scale_denom = d;
        cinfo.dct_method = JDCT_IFAST;
    }
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    if (components != 1 && components != 3) {
        jpeg_destroy_decompress(&cinfo);
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return nullptr;
    }
    const bool expand = scaled && components == 3;
    const VykPixelFormat format = components == 1 ? VYK_PIXEL_GRAY8
        : expand                                  ? VYK_PIXEL_RGBA32
                                                  : VYK_PIXEL_RGB24;
    const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
    image = vyk_image_new(format, static_cast<int>(width), static_cast<int>(height));
    if (!image) {
        jpeg_destroy_decompress(&cinfo);
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        return nullptr;
    }
    const size_t row_bytes = static_cast<size_t>(width) * (format >> 28);
    JSAMPARRAY buffer = expand
        ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 3, 1)
        : nullptr;
    while (cinfo.output_scanline < height) {
        uint8_t* out = image->pixels + cinfo.output_scanline * row_bytes;
        JSAMPROW row = expand ? buffer[0] : out;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break; // suspension cannot happen with a stream source; stop rather than spin
        if (expand) {
            const uint8_t* in = buffer[0];
            for (JDIMENSION x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            }
        }
        const JDIMENSION lines = cinfo.output_scanline;
        if (!scaled && (lines & 64))
            vyk_stream_progress_set(stream, static_cast<double>(lines + 1) / static_cast<double>(height));
    }
    if (cinfo.output_scanline < height) {
        jpeg_destroy_decompress(&cinfo);
        vyk_image_free(image);
        return nullptr;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

int write_jpeg(const VykImage* image, VykStream* stream, int quality, J_COLOR_SPACE space, int components)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = vyk_jpeg_error_exit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    vyk_jpeg_stream_dest(&cinfo, stream);
    cinfo.image_width = static_cast<JDIMENSION>(image->width);
    cinfo.image_height = static_cast<JDIMENSION>(image->height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(image->width) * components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = image->pixels + cinfo.next_scanline * row_bytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

} // namespace

VykImage* vyk_image_read_jpeg(VykStream* stream)
{
    if (!stream)
        return nullptr;
    vyk_stream_progress_push(stream, 0.0, 1.0);
    VykImage* image = read_jpeg(stream, 0, 0, false);
    vyk_stream_progress_pop(stream);
    return image;
}

VykImage* vyk_image_read_jpeg_scaled(VykStream* stream, unsigned wanted_width, unsigned wanted_height)
{
    if (!stream)
        return nullptr;
    return read_jpeg(stream, wanted_width, wanted_height, true);
}

int vyk_image_write_jpeg(const VykImage* image, VykStream* stream, int quality)
{
    if (!image || !stream || image->width <= 0 || image->height <= 0)
        return 0;
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    // libjpeg takes the RGB orders with and without a fourth byte directly; the result is the
    // same as converting to RGB first, without the copy.
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int components = 3;
    switch (image->format) {
    case VYK_PIXEL_GRAY8:
        space = JCS_GRAYSCALE;
        components = 1;
        break;
    case VYK_PIXEL_RGB24:
        space = JCS_RGB;
        break;
    case VYK_PIXEL_YCBCR24:
        space = JCS_YCbCr;
        break;
    case VYK_PIXEL_BGR24:
        space = JCS_EXT_BGR;
        break;
    case VYK_PIXEL_RGBA32:
        space = JCS_EXT_RGBX;
        components = 4;
        break;
    case VYK_PIXEL_BGRA32:
        space = JCS_EXT_BGRX;
        components = 4;
        break;
    case VYK_PIXEL_INDEXED8:
    case VYK_PIXEL_YCBCRA32: {
        VykImage* rgb = vyk_image_convert(image, VYK_PIXEL_RGB24);
        if (!rgb) {
            vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
            return 0;
        }
        const int result = write_jpeg(rgb, stream, quality, JCS_RGB, 3);
        vyk_image_free(rgb);
        return result;
    }
    default:
        vyk_image_set_error(VYK_IMAGE_ERR_UNKNOWN_TYPE);
        return 0;
    }
    return write_jpeg(image, stream, quality, space, components);
}

int vyk_jpeg_transform_code(int code)
{
    switch (code) {
    case 1:
    case 6:
        return TJXOP_ROT270;
    case 2:
    case 5:
        return TJXOP_ROT180;
    case 3:
    case 4:
        return TJXOP_ROT90;
    case 7:
        return TJXOP_HFLIP;
    case 8:
        return TJXOP_VFLIP;
    case 9:
        return TJXOP_TRANSPOSE;
    case 10:
        return TJXOP_TRANSVERSE;
    default:
        return TJXOP_NONE;
    }
}

int vyk_jpeg_transform(VykStream* source, VykStream* destination, int code)
{
    if (!source || !destination)
        return 0;
    std::vector<unsigned char> input;
    for (;;) {
        const size_t have = input.size();
        input.resize(have + 65536);
        const int64_t n = vyk_stream_read(source, input.data() + have, 65536);
        input.resize(have + static_cast<size_t>(n > 0 ? n : 0));
        if (n <= 0)
            break;
    }
    tjhandle handle = tjInitTransform();
    if (!handle)
        return 0;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    int result = 0;
    if (tjDecompressHeader3(handle, input.data(), input.size(), &width, &height, &subsampling, &colorspace)
            == 0
        && vyk_image_size_allowed(width, height)) {
        tjtransform xform;
        std::memset(&xform, 0, sizeof xform);
        xform.op = vyk_jpeg_transform_code(code);
        unsigned char* output = nullptr;
        unsigned long output_size = 0;
        if (tjTransform(handle, input.data(), input.size(), 1, &output, &output_size, &xform, 0) == 0) {
            const int64_t size = static_cast<int64_t>(output_size);
            result = vyk_stream_write(destination, output, size) == size && !vyk_stream_error(destination);
        }
        tjFree(output);
    }
    tjDestroy(handle);
    return result;
}

VykImage* vyk_image_load_jpeg(const char* path)
{
    return vyk_codec::load_file(path, 0, [](VykStream* s) { return vyk_image_read_jpeg(s); });
}

VykImage* vyk_image_load_jpeg_preview(const char* path)
{
    return vyk_codec::load_file(
        path, 0, [](VykStream* s) { return vyk_image_read_jpeg_scaled(s, 320, 240); });
}

int vyk_image_save_jpeg(const VykImage* image, const char* path, int quality)
{
    if (!image)
        return 0;
    return vyk_codec::save_file(path, [&](VykStream* s) { return vyk_image_write_jpeg(image, s, quality); })
            > 0
        ? 1
        : 0;
}

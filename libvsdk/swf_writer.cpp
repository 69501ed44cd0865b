#include "libvsdk/swf_writer.h"

#include "libvsdk/jpeg_frame.h"
#include "libvsdk/swf_records.h"

#include "libvyk/image.h"
#include "libvyk/stream.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kTwipsPerPixel = 20;
constexpr int32_t kDefaultWidthTwips = 11000;
constexpr int32_t kDefaultHeightTwips = 8000;
constexpr uint32_t kFrameRate = 0x0C00; // 12.0 in 8.8 fixed point
constexpr int kSwfVersion = 6;
constexpr uint16_t kDepth = 1;
// A straight edge's delta is at most 17 signed bits (a 4-bit width field plus 2).
constexpr int32_t kMaxEdge = 65535;
// Generous bound on every byte of a slot but its JPEG data (tag headers, shape, placement).
constexpr uint64_t kSlotOverhead = 1024;
constexpr uint64_t kMaxFileLength = 0xffffffffu;

struct Frame {
    std::vector<uint8_t> jpeg; // empty: a slot without an image
    int32_t width = 0;
    int32_t height = 0;
};

uint16_t bitmap_id(int slot)
{
    return static_cast<uint16_t>(2 * slot + 1);
}

uint16_t shape_id(int slot)
{
    return static_cast<uint16_t>(2 * slot + 2);
}

void put_edges(VsdkSwfBits& bits, int32_t delta, bool vertical)
{
    while (delta != 0) {
        const int32_t step = delta > kMaxEdge ? kMaxEdge : delta < -kMaxEdge ? -kMaxEdge : delta;
        delta -= step;
        const int n = vsdk_swf_signed_bits(step) < 2 ? 2 : vsdk_swf_signed_bits(step);
        bits.put(1, 1); // edge record
        bits.put(1, 1); // straight
        bits.put(static_cast<uint32_t>(n - 2), 4);
        bits.put(0, 1); // not a general line
        bits.put(vertical ? 1 : 0, 1);
        bits.put_signed(step, n);
    }
}

// A rectangle of the frame's size in twips, filled with the clipped bitmap scaled to 20 twips
// per pixel; drawn clockwise from the origin, so the fill lies on the edges' right (fill style 1).
void put_define_shape(VsdkBytes& out, int slot, const Frame& frame)
{
    const int32_t w = frame.width * kTwipsPerPixel;
    const int32_t h = frame.height * kTwipsPerPixel;
    VsdkBytes body;
    vsdk_swf_put_u16(body, shape_id(slot));
    vsdk_swf_put_rect(body, 0, w, 0, h);
    vsdk_swf_put_u8(body, 1); // one fill style
    vsdk_swf_put_u8(body, 0x41); // clipped bitmap fill
    vsdk_swf_put_u16(body, bitmap_id(slot));
    vsdk_swf_put_scale_matrix(body, kTwipsPerPixel << 16, kTwipsPerPixel << 16);
    vsdk_swf_put_u8(body, 0); // no line styles
    {
        VsdkSwfBits bits(body);
        bits.put(1, 4); // fill style index bits
        bits.put(0, 4); // line style index bits
        // Style change: no new styles, no line style, fill style 1 set, no fill style 0, no move.
        bits.put(0, 1);
        bits.put(0b00100, 5);
        bits.put(1, 1);
        put_edges(bits, w, false);
        put_edges(bits, h, true);
        put_edges(bits, -w, false);
        put_edges(bits, -h, true);
        bits.put(0, 6); // end of shape
    }
    vsdk_swf_put_tag_header(out, VSDK_SWF_TAG_DEFINE_SHAPE, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

struct VsdkSwf {
    VykStream* stream = nullptr;
    int frame_count = 0;
    int32_t width_twips = kDefaultWidthTwips;
    int32_t height_twips = kDefaultHeightTwips;
    std::vector<Frame> frames; // one per slot
    uint64_t jpeg_bytes = 0; // JPEG data held by all slots
};

VsdkSwf* vsdk_swf_new(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VsdkSwf* swf = new (std::nothrow) VsdkSwf;
    if (swf)
        swf->stream = stream;
    return swf;
}

int vsdk_swf_set_frame_count(VsdkSwf* swf, int count)
{
    if (!swf || count < 0 || count > VSDK_SWF_MAX_FRAMES)
        return 0;
    try {
        for (size_t i = static_cast<size_t>(count); i < swf->frames.size(); ++i)
            swf->jpeg_bytes -= swf->frames[i].jpeg.size();
        swf->frames.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    swf->frame_count = count;
    return 1;
}

int vsdk_swf_add_frame(VsdkSwf* swf, int index, const VykImage* image)
{
    if (!swf || index < 0 || index >= VSDK_SWF_MAX_FRAMES)
        return 0;
    Frame frame;
    if (!vsdk_encode_jpeg_frame(image, VSDK_SWF_JPEG_QUALITY, frame.jpeg))
        return 0;
    frame.width = image->width;
    frame.height = image->height;
    const int count = index >= swf->frame_count ? index + 1 : swf->frame_count;
    const uint64_t old_bytes = index < swf->frame_count ? swf->frames[index].jpeg.size() : 0;
    const uint64_t jpeg_bytes = swf->jpeg_bytes - old_bytes + frame.jpeg.size();
    if (jpeg_bytes + static_cast<uint64_t>(count) * kSlotOverhead > kMaxFileLength)
        return 0;
    try {
        if (count > swf->frame_count)
            swf->frames.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    swf->frame_count = count;
    swf->jpeg_bytes = jpeg_bytes;
    if (index == 0) {
        swf->width_twips = frame.width * kTwipsPerPixel;
        swf->height_twips = frame.height * kTwipsPerPixel;
    }
    swf->frames[index] = std::move(frame);
    return 1;
}

namespace {

// Receives the file in pieces: counted first, then written, so the JPEG data is never copied
// into a second buffer.
struct Sink {
    VykStream* stream = nullptr; // null: only count
    uint64_t length = 0;
    bool failed = false;

    void put(const uint8_t* data, size_t n)
    {
        length += n;
        if (!stream || failed || n == 0)
            return;
        if (vyk_stream_write(stream, data, static_cast<int64_t>(n)) != static_cast<int64_t>(n))
            failed = true;
    }
    void put(const VsdkBytes& bytes) { put(bytes.data(), bytes.size()); }
};

void emit(const VsdkSwf& swf, uint32_t file_length, Sink& sink)
{
    VsdkBytes head { 'F', 'W', 'S', kSwfVersion };
    vsdk_swf_put_u32(head, file_length);
    vsdk_swf_put_rect(head, 0, swf.width_twips, 0, swf.height_twips);
    vsdk_swf_put_u16(head, kFrameRate);
    vsdk_swf_put_u16(head, static_cast<uint32_t>(swf.frame_count));
    sink.put(head);
    bool shown = false; // a picture sits at the depth
    VsdkBytes tags;
    for (int slot = 0; slot < swf.frame_count; ++slot) {
        const Frame& frame = swf.frames[slot];
        tags.clear();
        if (!frame.jpeg.empty()) {
            vsdk_swf_put_tag_header(
                tags, VSDK_SWF_TAG_DEFINE_BITS_JPEG2, static_cast<uint32_t>(2 + frame.jpeg.size()));
            vsdk_swf_put_u16(tags, bitmap_id(slot));
            sink.put(tags);
            sink.put(frame.jpeg);
            tags.clear();
            put_define_shape(tags, slot, frame);
            if (shown) {
                vsdk_swf_put_tag_header(tags, VSDK_SWF_TAG_REMOVE_OBJECT2, 2);
                vsdk_swf_put_u16(tags, kDepth);
            }
            vsdk_swf_put_tag_header(tags, VSDK_SWF_TAG_PLACE_OBJECT2, 5);
            vsdk_swf_put_u8(tags, 0x02); // a character, no move, no matrix
            vsdk_swf_put_u16(tags, kDepth);
            vsdk_swf_put_u16(tags, shape_id(slot));
            shown = true;
        }
        vsdk_swf_put_tag_header(tags, VSDK_SWF_TAG_SHOW_FRAME, 0);
        sink.put(tags);
    }
    tags.clear();
    vsdk_swf_put_tag_header(tags, VSDK_SWF_TAG_END, 0);
    sink.put(tags);
}

} // namespace

int vsdk_swf_finish(VsdkSwf* swf)
{
    if (!swf)
        return 0;
    int ok = 0;
    try {
        Sink count;
        emit(*swf, 0, count);
        if (count.length <= kMaxFileLength) {
            Sink out;
            out.stream = swf->stream;
            emit(*swf, static_cast<uint32_t>(count.length), out);
            ok = !out.failed && !vyk_stream_error(swf->stream);
        }
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    delete swf;
    return ok;
}

void vsdk_swf_free(VsdkSwf* swf)
{
    delete swf;
}

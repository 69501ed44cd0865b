// Encoding of the SWF file format's records: little-endian integers, bit-packed fields (most
// significant bit first, padded with zero bits to a byte boundary), RECT and MATRIX records and
// tag headers.
//
// Everything appends to a caller's byte vector (which may throw std::bad_alloc like any vector).
// Reentrant; a VsdkSwfBits belongs to one thread.
#pragma once

#include <cstdint>
#include <vector>

using VsdkBytes = std::vector<uint8_t>;

// Tag codes of the tags the movie writer emits.
enum {
    VSDK_SWF_TAG_END = 0,
    VSDK_SWF_TAG_SHOW_FRAME = 1,
    VSDK_SWF_TAG_DEFINE_SHAPE = 2,
    VSDK_SWF_TAG_DEFINE_BITS_JPEG2 = 21,
    VSDK_SWF_TAG_PLACE_OBJECT2 = 26,
    VSDK_SWF_TAG_REMOVE_OBJECT2 = 28,
};

// The longest tag body a short (two-byte) header can announce; from 63 on the header is long.
constexpr uint32_t VSDK_SWF_SHORT_TAG_MAX = 62;

void vsdk_swf_put_u8(VsdkBytes& out, uint32_t value);
void vsdk_swf_put_u16(VsdkBytes& out, uint32_t value);
void vsdk_swf_put_u32(VsdkBytes& out, uint32_t value);

// Bits an unsigned field needs for the value (0 for 0).
int vsdk_swf_unsigned_bits(uint32_t value);
// Bits a signed (two's complement) field needs for the value, sign included (0 for 0).
int vsdk_swf_signed_bits(int32_t value);

class VsdkSwfBits
{
public:
    explicit VsdkSwfBits(VsdkBytes& out)
        : out_(out)
    {
    }
    ~VsdkSwfBits() { flush(); }
    // The low count bits of value (count 0 to 32).
    void put(uint32_t value, int count);
    void put_signed(int32_t value, int count) { put(static_cast<uint32_t>(value), count); }
    // Pads the pending byte with zero bits and appends it.
    void flush();

private:
    VsdkBytes& out_;
    uint32_t pending_ = 0;
    int pending_bits_ = 0;
};

// A RECT: a 5-bit field width, then xmin, xmax, ymin, ymax as signed fields of that width
// (twips), padded to a byte.
void vsdk_swf_put_rect(VsdkBytes& out, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
// A MATRIX with scale only: the 16.16 fixed-point factors, no rotation, no translation.
void vsdk_swf_put_scale_matrix(VsdkBytes& out, int32_t scale_x, int32_t scale_y);
// A tag header: short (code << 6 | length) up to VSDK_SWF_SHORT_TAG_MAX, else long (code << 6 |
// 0x3f, then the 32-bit length).
void vsdk_swf_put_tag_header(VsdkBytes& out, int code, uint32_t length);

#include "libvsdk/swf_records.h"

#include <algorithm>

void vsdk_swf_put_u8(VsdkBytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
}

void vsdk_swf_put_u16(VsdkBytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void vsdk_swf_put_u32(VsdkBytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

int vsdk_swf_unsigned_bits(uint32_t value)
{
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

int vsdk_swf_signed_bits(int32_t value)
{
    if (value == 0)
        return 0;
    // The magnitude bits of the value (or of its complement when negative) plus the sign bit.
    const uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return vsdk_swf_unsigned_bits(magnitude) + 1;
}

void VsdkSwfBits::put(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        pending_ = (pending_ << 1) | ((value >> i) & 1u);
        if (++pending_bits_ == 8) {
            out_.push_back(static_cast<uint8_t>(pending_));
            pending_ = 0;
            pending_bits_ = 0;
        }
    }
}

void VsdkSwfBits::flush()
{
    if (pending_bits_ == 0)
        return;
    out_.push_back(static_cast<uint8_t>(pending_ << (8 - pending_bits_)));
    pending_ = 0;
    pending_bits_ = 0;
}

void vsdk_swf_put_rect(VsdkBytes& out, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    const int bits = std::max({ vsdk_swf_signed_bits(xmin), vsdk_swf_signed_bits(xmax),
        vsdk_swf_signed_bits(ymin), vsdk_swf_signed_bits(ymax) });
    VsdkSwfBits b(out);
    b.put(static_cast<uint32_t>(bits), 5);
    b.put_signed(xmin, bits);
    b.put_signed(xmax, bits);
    b.put_signed(ymin, bits);
    b.put_signed(ymax, bits);
}

void vsdk_swf_put_scale_matrix(VsdkBytes& out, int32_t scale_x, int32_t scale_y)
{
    const int bits = std::max(vsdk_swf_signed_bits(scale_x), vsdk_swf_signed_bits(scale_y));
    VsdkSwfBits b(out);
    b.put(1, 1); // HasScale
    b.put(static_cast<uint32_t>(bits), 5);
    b.put_signed(scale_x, bits);
    b.put_signed(scale_y, bits);
    b.put(0, 1); // HasRotate
    b.put(0, 5); // no translation bits: the bitmap sits at the shape's origin
}

void vsdk_swf_put_tag_header(VsdkBytes& out, int code, uint32_t length)
{
    const uint32_t tag = static_cast<uint32_t>(code) << 6;
    if (length <= VSDK_SWF_SHORT_TAG_MAX) {
        vsdk_swf_put_u16(out, tag | length);
        return;
    }
    vsdk_swf_put_u16(out, tag | 0x3f);
    vsdk_swf_put_u32(out, length);
}

#include "libvsdk/swf_records.h"

#include "libvsdk/tests/movie_test_support.h"

#include <gtest/gtest.h>

using namespace movie_test;

namespace {

TEST(SwfRecords, FieldWidthsHoldTheirValues)
{
    struct Case {
        int32_t value;
        int bits;
    } cases[] = { { 0, 0 }, { 1, 2 }, { -1, 1 }, { 2, 3 }, { -2, 2 }, { 6400, 14 }, { 8191, 14 },
        { 8192, 15 }, { -8192, 14 }, { 65535, 17 }, { -65535, 17 }, { 20 << 16, 22 } };
    for (const Case& c : cases) {
        EXPECT_EQ(vsdk_swf_signed_bits(c.value), c.bits) << c.value;
        // The value survives a field of that width.
        Bytes out;
        {
            VsdkSwfBits bits(out);
            bits.put_signed(c.value, c.bits);
        }
        BitReader r(out.data(), out.size());
        EXPECT_EQ(r.s(c.bits), c.value);
    }
    EXPECT_EQ(vsdk_swf_unsigned_bits(0), 0);
    EXPECT_EQ(vsdk_swf_unsigned_bits(31), 5);
    EXPECT_EQ(vsdk_swf_unsigned_bits(0xffffffffu), 32);
}

TEST(SwfRecords, BitsPackFromTheTopAndPadWithZeros)
{
    Bytes out;
    {
        VsdkSwfBits bits(out);
        bits.put(0b101, 3);
        bits.put(0xff, 8);
        bits.put(0, 0);
    } // the destructor flushes the last 3 bits
    EXPECT_EQ(out, (Bytes { 0b10111111, 0b11100000 }));
}

TEST(SwfRecords, RectsUseTheWidestValue)
{
    struct Case {
        int32_t xmin, xmax, ymin, ymax;
        int bits;
        size_t bytes;
    } cases[] = {
        { 0, 6400, 0, 4800, 14, 8 }, // 5 + 4 * 14 = 61 bits
        { 0, 11000, 0, 8000, 15, 9 }, // 65 bits
        { -20, 20, -1, 0, 6, 4 },
        { 0, 0, 0, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        Bytes out { 0xaa };
        vsdk_swf_put_rect(out, c.xmin, c.xmax, c.ymin, c.ymax);
        ASSERT_EQ(out.size(), 1 + c.bytes);
        BitReader r(out.data() + 1, out.size() - 1);
        const SwfRect rect = read_rect(r);
        EXPECT_EQ(rect.bits, c.bits);
        EXPECT_EQ(rect.xmin, c.xmin);
        EXPECT_EQ(rect.xmax, c.xmax);
        EXPECT_EQ(rect.ymin, c.ymin);
        EXPECT_EQ(rect.ymax, c.ymax);
        EXPECT_EQ(r.bytes_used(), c.bytes);
    }
}

TEST(SwfRecords, TagHeadersTurnLongAt63)
{
    struct Case {
        int code;
        uint32_t length;
        Bytes bytes;
    } cases[] = {
        { 1, 0, { 0x40, 0x00 } },
        { 0, 0, { 0x00, 0x00 } },
        { 28, 2, { 0x02, 0x07 } },
        { 26, 62, { 0xbe, 0x06 } },
        { 26, 63, { 0xbf, 0x06, 63, 0, 0, 0 } },
        { 21, 0x12345, { 0x7f, 0x05, 0x45, 0x23, 0x01, 0x00 } },
    };
    for (const Case& c : cases) {
        Bytes out;
        vsdk_swf_put_tag_header(out, c.code, c.length);
        EXPECT_EQ(out, c.bytes) << c.code << " " << c.length;
    }
}

TEST(SwfRecords, ScaleMatrixHasNoRotationOrTranslation)
{
    Bytes out;
    vsdk_swf_put_scale_matrix(out, 20 << 16, 20 << 16);
    BitReader r(out.data(), out.size());
    EXPECT_EQ(r.u(1), 1u);
    const int bits = static_cast<int>(r.u(5));
    EXPECT_EQ(bits, 22);
    EXPECT_EQ(r.s(bits), 20 << 16);
    EXPECT_EQ(r.s(bits), 20 << 16);
    EXPECT_EQ(r.u(1), 0u);
    EXPECT_EQ(r.u(5), 0u);
    EXPECT_EQ(r.bytes_used(), out.size());
}

} // namespace

#include "libvyk/psd_codec.h"

#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

ImagePtr read_psd(const Bytes& bytes)
{
    return decode(bytes, vyk_image_read_psd);
}

void put_u16be(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// A PSD header with empty sections and the compression word.
Bytes header(int channels, int width, int height, int mode, int compression, int depth = 8)
{
    Bytes b(26 + 12 + 2, 0);
    std::memcpy(b.data(), "8BPS", 4);
    put_u16be(b, 4, 1);
    put_u16be(b, 12, static_cast<uint16_t>(channels));
    put_u32be(b, 14, static_cast<uint32_t>(height));
    put_u32be(b, 18, static_cast<uint32_t>(width));
    put_u16be(b, 22, static_cast<uint16_t>(depth));
    put_u16be(b, 24, static_cast<uint16_t>(mode));
    put_u16be(b, 38, static_cast<uint16_t>(compression));
    return b;
}

// A one-channel PackBits file of the given coded rows.
Bytes packbits_gray(int width, const std::vector<Bytes>& rows)
{
    Bytes b = header(1, width, static_cast<int>(rows.size()), 1, 1);
    for (const Bytes& r : rows) {
        b.push_back(static_cast<uint8_t>(r.size() >> 8));
        b.push_back(static_cast<uint8_t>(r.size()));
    }
    for (const Bytes& r : rows)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

TEST(PsdCodec, PackBitsRowsDecodeAndRunsAreCutAtTheRowEnd)
{
    // Row 0: literal 1 2 3, then a run of 5 x 9 of which only 1 fits. Row 1: a skipped 128, then
    // four 7s.
    const Bytes file = packbits_gray(4, { { 2, 1, 2, 3, 0xfc, 9 }, { 128, 0xfd, 7 } });
    ImagePtr image = read_psd(file);
    ASSERT_TRUE(image);
    const uint8_t want[8] = { 1, 2, 3, 9, 7, 7, 7, 7 };
    EXPECT_EQ(0, std::memcmp(image->pixels, want, 8));
}

TEST(PsdCodec, WritesRawPlanesAndReadsBack)
{
    struct Case {
        VykPixelFormat written, read;
        int channels;
        Show show;
    } cases[] = {
        { VYK_PIXEL_GRAY8, VYK_PIXEL_GRAY8, 1, Show::Gray },
        { VYK_PIXEL_RGB24, VYK_PIXEL_RGB24, 3, Show::Rgb },
        { VYK_PIXEL_BGR24, VYK_PIXEL_RGB24, 3, Show::Rgb },
        { VYK_PIXEL_RGBA32, VYK_PIXEL_RGBA32, 4, Show::Rgba },
        { VYK_PIXEL_BGRA32, VYK_PIXEL_RGBA32, 4, Show::Rgba },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ImagePtr source = make_pattern(c.written);
        const Bytes file = encode([&](VykStream* s) { return vyk_image_write_psd(source.get(), s); });
        ASSERT_EQ(file.size(), 40u + size_t { kWidth } * kHeight * c.channels);
        EXPECT_EQ(file[13], c.channels);
        ImagePtr back = read_psd(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, c.read);
        EXPECT_EQ(pattern_distance(back.get(), c.show), 0);
    }
    ImagePtr indexed = make_pattern(VYK_PIXEL_INDEXED8);
    const Bytes file = encode([&](VykStream* s) { return vyk_image_write_psd(indexed.get(), s); });
    ASSERT_GT(file.size(), 13u);
    EXPECT_EQ(file[13], 4);
}

TEST(PsdCodec, StreamKeepsItsByteOrder)
{
    ImagePtr source = make_pattern(VYK_PIXEL_RGB24);
    encode([&](VykStream* s) {
        const int ok = vyk_image_write_psd(source.get(), s);
        EXPECT_EQ(vyk_stream_get_byte_order(s), 1);
        return ok;
    });
    decode(header(4, 1, 1, 4, 0), [](VykStream* s) {
        VykImage* image = vyk_image_read_psd(s); // CMYK: refused
        EXPECT_EQ(vyk_stream_get_byte_order(s), 1);
        return image;
    });
}

TEST(PsdCodec, DamagedAndRefusedFilesReadAsNull)
{
    const Bytes good = fixture("im_rgb.psd");
    ASSERT_TRUE(read_psd(packbits_gray(2, { { 1, 5, 6 } })));
    ASSERT_TRUE(read_psd([] {
        Bytes b = header(1, 2, 1, 1, 0);
        b.insert(b.end(), { 4, 5 });
        return b;
    }()));
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "CMYK", header(4, 2, 2, 4, 0) },
        { "16-bit", header(3, 2, 2, 3, 0, 16) },
        { "two channels", header(2, 2, 2, 1, 0) },
        { "compression 2", header(1, 2, 1, 1, 2) },
        { "signature",
            [&] {
                Bytes b = good;
                b[0] = 'X';
                return b;
            }() },
        { "version 2",
            [&] {
                Bytes b = good;
                b[5] = 2;
                return b;
            }() },
        { "zero width", header(1, 0, 1, 1, 0) },
        { "huge", header(4, 0x7fffffff, 0x7fffffff, 3, 0) },
        { "raw rows missing", header(3, 300, 300, 3, 0) },
        { "count table missing", header(3, 300, 300, 3, 1) },
        { "literal reads past the row", packbits_gray(4, { { 5, 1, 2 } }) },
        { "run without its byte", packbits_gray(4, { { 0xfd } }) },
        { "row too short", packbits_gray(4, { { 1, 1, 2 } }) },
        { "count beyond twice the width", packbits_gray(1, { { 0, 1, 0, 1 } }) },
        { "section length past the end",
            [&] {
                Bytes b = header(1, 2, 1, 1, 0);
                put_u32be(b, 26, 0xffffff00u);
                return b;
            }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(read_psd(c.bytes));
    }
}

TEST(PsdCodec, WriterReportsAFailedWrite)
{
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    EXPECT_EQ(encode_into(100, [&](VykStream* s) { return vyk_image_write_psd(rgb.get(), s); }), 0);
    EXPECT_EQ(vyk_image_write_psd(nullptr, nullptr), 0);
}

} // namespace

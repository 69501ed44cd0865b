#include "libvyk/png_codec.h"

#include "libvyk/image_file.h"
#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

ImagePtr read_png(const Bytes& bytes)
{
    return decode(bytes, vyk_image_read_png);
}

Bytes write_png(const VykImage* image, int level, int* result = nullptr)
{
    return encode([&](VykStream* s) { return vyk_image_write_png(image, s, level); }, result);
}

TEST(PngCodec, PalettesExpandAndTransparencyBecomesAlpha)
{
    ImagePtr rgb = read_png(fixture("pil_p.png"));
    ImagePtr rgba = read_png(fixture("pil_p_trns.png"));
    ASSERT_TRUE(rgb && rgba);
    EXPECT_EQ(rgb->format, VYK_PIXEL_RGB24);
    EXPECT_EQ(rgba->format, VYK_PIXEL_RGBA32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int index = (x + 3 * y) % 16;
            const Rgba c = pattern(index, 1);
            EXPECT_EQ(pixel(rgb.get(), x, y), (Rgba { c[0], c[1], c[2], 255 }));
            EXPECT_EQ(pixel(rgba.get(), x, y), (Rgba { c[0], c[1], c[2], index == 3 ? 0 : 255 }));
        }
    ImagePtr bw = read_png(fixture("pil_1.png"));
    ASSERT_TRUE(bw);
    EXPECT_EQ(bw->format, VYK_PIXEL_GRAY8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(bw->pixels[y * kWidth + x], (x + y) % 3 == 0 ? 255 : 0);
}

TEST(PngCodec, WritesEveryFormatAndLevel)
{
    struct Case {
        VykPixelFormat written, read;
        Show show;
    } cases[] = {
        { VYK_PIXEL_GRAY8, VYK_PIXEL_GRAY8, Show::Gray },
        { VYK_PIXEL_RGB24, VYK_PIXEL_RGB24, Show::Rgb },
        { VYK_PIXEL_BGR24, VYK_PIXEL_RGB24, Show::Rgb },
        { VYK_PIXEL_RGBA32, VYK_PIXEL_RGBA32, Show::Rgba },
        { VYK_PIXEL_BGRA32, VYK_PIXEL_RGBA32, Show::Rgba },
    };
    for (const Case& c : cases)
        for (int level : { -1, 0, 1, 9 }) {
            SCOPED_TRACE(testing::Message() << c.written << " level " << level);
            ImagePtr source = make_pattern(c.written);
            ImagePtr back = read_png(write_png(source.get(), level));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->format, c.read);
            EXPECT_EQ(pattern_distance(back.get(), c.show), 0);
        }
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    EXPECT_EQ(write_png(rgb.get(), -5), write_png(rgb.get(), 0));
    EXPECT_EQ(write_png(rgb.get(), 12), write_png(rgb.get(), 9));
    EXPECT_NE(write_png(rgb.get(), 0), write_png(rgb.get(), 9));
}

TEST(PngCodec, RefusedFormatsWriteNothing)
{
    for (VykPixelFormat f : { VYK_PIXEL_INDEXED8, VYK_PIXEL_YCBCR24, VYK_PIXEL_ARGB32 }) {
        ImagePtr image = make_pattern(f);
        vyk_image_set_error(0);
        int result = -1;
        EXPECT_TRUE(encode(
            [&](VykStream* s) {
                const int r = vyk_image_write_png(image.get(), s, -1);
                EXPECT_EQ(vyk_stream_tell(s), 0);
                return r;
            },
            &result)
                        .empty());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);
    }
    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24);
    EXPECT_EQ(encode_into(60, [&](VykStream* s) { return vyk_image_write_png(rgb.get(), s, -1); }), 0);
}

TEST(PngCodec, DamagedFilesReadAsNull)
{
    const Bytes good = fixture("pil_rgba.png");
    // Sizes in the header: zero, beyond the format's limit, and beyond the decoder limit.
    for (uint32_t side : { 0u, 0x80000000u, 0x7fffffffu, 0x10000u }) {
        Bytes bad = good;
        put_u32be(bad, 16, side);
        put_u32be(bad, 20, side);
        EXPECT_FALSE(read_png(bad)) << side; // the header CRC no longer matches either
    }
}

TEST(PngCodec, DecoderLimitRefusesLargeImages)
{
    const int64_t saved = vyk_image_get_max_pixels();
    vyk_image_set_max_pixels(kWidth * kHeight - 1);
    vyk_image_set_error(0);
    EXPECT_FALSE(read_png(fixture("pil_rgb.png")));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_NO_MEMORY);
    vyk_image_set_max_pixels(kWidth * kHeight);
    EXPECT_TRUE(read_png(fixture("pil_rgb.png")));
    vyk_image_set_max_pixels(saved);
}

} // namespace

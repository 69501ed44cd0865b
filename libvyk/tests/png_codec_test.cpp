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

TEST(PngCodec, ReadsEveryColorTypeOfAnotherWriter)
{
    struct Case {
        const char* file;
        VykPixelFormat format;
        Show show;
    } cases[] = {
        { "pil_rgb.png", VYK_PIXEL_RGB24, Show::Rgb }, { "pil_rgba.png", VYK_PIXEL_RGBA32, Show::Rgba },
        { "pil_l.png", VYK_PIXEL_GRAY8, Show::Gray },
        { "pil_la.png", VYK_PIXEL_GRAY8, Show::Gray }, // alpha dropped
        { "pil_i16.png", VYK_PIXEL_GRAY8, Show::Gray }, // high byte kept
        { "im_rgb16.png", VYK_PIXEL_RGB24, Show::Rgb },
        { "im_interlaced.png", VYK_PIXEL_RGB24, Show::Rgb },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ImagePtr image = read_png(fixture(c.file));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->width, kWidth);
        EXPECT_EQ(pattern_distance(image.get(), c.show), 0);
    }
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
    for (size_t n = 0; n < good.size() - 12; ++n) // the last 12 bytes are the end chunk
        EXPECT_FALSE(read_png(Bytes(good.begin(), good.begin() + static_cast<long>(n)))) << n;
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

#include "libvyk/tiff_codec.h"

#include "libvyk/image_file.h"
#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

ImagePtr read_tiff(const Bytes& bytes)
{
    return decode(bytes, vyk_image_read_tiff);
}

Bytes write_tiff(const VykImage* image, int* result = nullptr)
{
    return encode([&](VykStream* s) { return vyk_image_write_tiff(image, s); }, result);
}

TEST(TiffCodec, ReadsPaletteFilesOfAnotherWriterAsRgba)
{
    ImagePtr p = read_tiff(fixture("pil_p.tif"));
    ASSERT_TRUE(p);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba c = pattern((x + 3 * y) % 16, 1);
            ASSERT_EQ(pixel(p.get(), x, y), (Rgba { c[0], c[1], c[2], 255 }));
        }
}

TEST(TiffCodec, WritesEveryFormatAndReadsBack)
{
    struct Case {
        VykPixelFormat written;
        Show show;
        int tolerance;
    } cases[] = {
        { VYK_PIXEL_GRAY8, Show::Gray, 0 },
        { VYK_PIXEL_RGB24, Show::Rgb, 0 },
        { VYK_PIXEL_BGR24, Show::Rgb, 0 },
        { VYK_PIXEL_RGBA32, Show::Rgba, 0 },
        { VYK_PIXEL_BGRA32, Show::Rgba, 0 },
        // Studio-range samples: the reader must apply the reference range written with them.
        { VYK_PIXEL_YCBCR24, Show::Rgb, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ImagePtr source = make_pattern(c.written);
        ImagePtr back = read_tiff(write_tiff(source.get()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, VYK_PIXEL_RGBA32);
        EXPECT_LE(pattern_distance(back.get(), c.show), c.tolerance);
    }
    ImagePtr indexed = make_pattern(VYK_PIXEL_INDEXED8);
    ImagePtr back = read_tiff(write_tiff(indexed.get()));
    ASSERT_TRUE(back);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(pixel(back.get(), x, y), pixel(indexed.get(), x, y));
}

TEST(TiffCodec, RefusedFormatsAndFailedWrites)
{
    ImagePtr argb = make_pattern(VYK_PIXEL_ARGB32);
    vyk_image_set_error(0);
    int result = -1;
    encode(
        [&](VykStream* s) {
            const int r = vyk_image_write_tiff(argb.get(), s);
            EXPECT_EQ(vyk_stream_tell(s), 0);
            return r;
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_UNKNOWN_TYPE);

    ImagePtr rgb = make_pattern(VYK_PIXEL_RGB24, 64, 64);
    for (size_t capacity : { 0, 8, 100, 5000 })
        EXPECT_EQ(encode_into(capacity, [&](VykStream* s) { return vyk_image_write_tiff(rgb.get(), s); }), 0)
            << capacity;
}

TEST(TiffCodec, DamagedFilesReadAsNull)
{
    vyk_image_set_error(0);
    EXPECT_FALSE(read_tiff(fixture("pil_rgb.png")));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_OPEN);
    const int64_t saved = vyk_image_get_max_pixels();
    vyk_image_set_max_pixels(kWidth * kHeight - 1);
    vyk_image_set_error(0);
    EXPECT_FALSE(read_tiff(fixture("pil_rgb.tif")));
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_NO_MEMORY);
    vyk_image_set_max_pixels(saved);
}

} // namespace

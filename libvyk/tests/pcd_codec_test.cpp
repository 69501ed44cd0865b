#include "libvyk/pcd_codec.h"

#include "libvyk/tests/codec_test_support.h"

using namespace codec_test;

namespace {

constexpr size_t kResolution3 = 196608;

// An image pack holding one resolution: luma y + x (per group of two rows), chroma constant.
Bytes image_pack(int resolution, int orientation, uint8_t c1, uint8_t c2)
{
    const int w = resolution == 1 ? 192 : resolution == 2 ? 384 : 768, h = w * 2 / 3;
    const size_t offset = resolution == 1 ? 8192 : resolution == 2 ? 47104 : kResolution3;
    Bytes b(offset, 0);
    b[72] = static_cast<uint8_t>(orientation);
    std::memcpy(&b[2048], "PCD_IPI", 7);
    for (int g = 0; g < h / 2; ++g) {
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < w; ++x)
                b.push_back(static_cast<uint8_t>((2 * g + r + x) & 255));
        b.insert(b.end(), w / 2, c1);
        b.insert(b.end(), w / 2, c2);
    }
    return b;
}

TEST(PcdCodec, ConvertsLumaAndChromaWithTheFixedPointTables)
{
    struct Case {
        uint8_t y, c1, c2;
        Rgba rgb;
    } cases[] = {
        { 100, 156, 137, { 136, 136, 136, 255 } },
        { 255, 156, 137, { 255, 255, 255, 255 } }, // clamped
        { 0, 156, 137, { 0, 0, 0, 255 } },
    };
    for (const Case& c : cases) {
        ImagePtr y(vyk_image_new(VYK_PIXEL_GRAY8, 1, 1)), a(vyk_image_new(VYK_PIXEL_GRAY8, 1, 1)),
            b(vyk_image_new(VYK_PIXEL_GRAY8, 1, 1));
        y->pixels[0] = c.y;
        a->pixels[0] = c.c1;
        b->pixels[0] = c.c2;
        ImagePtr rgb(vyk_pcd_ycc_to_rgb(y.get(), a.get(), b.get()));
        ASSERT_TRUE(rgb);
        EXPECT_EQ(pixel(rgb.get(), 0, 0), c.rgb) << int { c.y };
    }
    ImagePtr one(vyk_image_new(VYK_PIXEL_GRAY8, 1, 1)), two(vyk_image_new(VYK_PIXEL_GRAY8, 2, 1));
    EXPECT_FALSE(vyk_pcd_ycc_to_rgb(one.get(), one.get(), two.get()));
}

TEST(PcdCodec, ReadsEachResolutionAndTurnsByTheOrientation)
{
    struct Case {
        int resolution, orientation, width, height;
    } cases[] = { { 1, 0, 192, 128 }, { 2, 0, 384, 256 }, { 3, 0, 768, 512 }, { 3, 1, 512, 768 },
        { 1, 2, 192, 128 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution * 10 + c.orientation);
        ImagePtr image = decode(image_pack(c.resolution, c.orientation, 156, 137),
            [&](VykStream* s) { return vyk_image_read_pcd(s, c.resolution); });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, VYK_PIXEL_RGB24);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // Neutral chroma: gray whose level follows the luma ramp 1391 / 256 / 4 per step.
        const int x = c.orientation == 2 ? c.width - 1 - 100 : 100,
                  y = c.orientation == 2 ? c.height - 1 - 10 : 10;
        if (c.orientation != 1) {
            const Rgba p = pixel(image.get(), x, y);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_NEAR(p[0], 110 * 1391 / 1024, 1);
        }
    }
}

TEST(PcdCodec, RefusesBadResolutionsSignaturesAndTruncatedData)
{
    const Bytes good = image_pack(1, 0, 128, 128);
    for (int resolution : { 0, 4, -1 })
        EXPECT_FALSE(decode(good, [&](VykStream* s) { return vyk_image_read_pcd(s, resolution); }));
    Bytes unsigned_pack = good;
    unsigned_pack[2050] = 'X';
    EXPECT_FALSE(decode(unsigned_pack, [](VykStream* s) { return vyk_image_read_pcd(s, 1); }));
    // Resolution 2 lies beyond the data of this file; a cut file misses its last rows.
    EXPECT_FALSE(decode(good, [](VykStream* s) { return vyk_image_read_pcd(s, 2); }));
    for (size_t cut : { size_t { 0 }, size_t { 70 }, size_t { 2050 }, good.size() - 1 }) {
        vyk_image_set_error(0);
        EXPECT_FALSE(decode(Bytes(good.begin(), good.begin() + static_cast<long>(cut)), [](VykStream* s) {
            return vyk_image_read_pcd(s, 1);
        })) << cut;
    }
    EXPECT_EQ(vyk_image_get_error(), VYK_IMAGE_ERR_IO);
}

} // namespace

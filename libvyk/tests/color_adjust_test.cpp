#include "libvyk/color_adjust.h"

#include "libvyk/tests/image_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using image_test::Bytes;
using image_test::ImagePtr;
using image_test::make;
using image_test::pixels_of;

using Adjust = int (*)(VykImage*, const VykImage*, int, int);
using AdjustRgb = int (*)(VykImage*, const VykImage*, int, int, int, int);

struct Path {
    const char* name;
    Adjust bc;
    AdjustRgb rgb;
};
const Path kPaths[] = {
    { "dispatch", vyk_image_brightness_contrast, vyk_image_adjust_rgb },
    { "four-pixel", vyk_image_brightness_contrast_mmx, vyk_image_adjust_rgb_mmx },
    { "table", vyk_image_brightness_contrast_table, vyk_image_adjust_rgb_table },
};

} // namespace

TEST(ColorAdjust, BrightnessContrast)
{
    struct Case {
        int brightness, contrast, in, out;
    };
    const Case cases[] = {
        { 0, 0, 77, 77 },
        { 100, 0, 3, 255 },
        { 0, -100, 200, 0 },
        { 50, 0, 100, 227 }, // offset 127
        { -150, 0, 250, 0 }, // offset limited to -255
        { 0, 100, 100, 200 },
        { 0, 100, 200, 255 },
        { 0, 500, 1, 2 }, // gain limited to 256
        { 0, 50, 100, 150 }, // gain 192
        { 10, -30, 200, 164 }, // gain 89, offset 25
        { -20, 20, 10, 0 },
        { 10'000'000, 0, 3, 255 }, // percentages far out of range are limited, not overflowed
        { 0, 20'000'000, 1, 2 },
    };
    // ARGB: alpha in byte 0; five pixels so that the four-pixel path also has a remainder.
    for (const Path& path : kPaths) {
        for (const Case& c : cases) {
            Bytes in, out;
            for (int i = 0; i < 5; ++i) {
                const uint8_t v = static_cast<uint8_t>(c.in), r = static_cast<uint8_t>(c.out);
                in.insert(in.end(), { 33, v, v, v });
                out.insert(out.end(), { 33, r, r, r });
            }
            ImagePtr src = make(VYK_PIXEL_ARGB32, 5, 1, in);
            ImagePtr dst = make(VYK_PIXEL_ARGB32, 5, 1, Bytes(20, 0));
            ASSERT_EQ(path.bc(dst.get(), src.get(), c.brightness, c.contrast), 1);
            EXPECT_EQ(pixels_of(dst.get()), out) << path.name << " b " << c.brightness << " c " << c.contrast;
        }
    }
}

TEST(ColorAdjust, ChannelOffsetsFollowTheLayout)
{
    struct Case {
        VykPixelFormat format;
        Bytes in, out;
    };
    // Red +10% (25), green 0, blue -50% (-127), alpha -100% (-255).
    const Case cases[] = {
        { VYK_PIXEL_RGBA32, { 100, 100, 100, 200 }, { 125, 100, 0, 0 } },
        { VYK_PIXEL_BGRA32, { 100, 100, 100, 200 }, { 0, 100, 125, 0 } },
        { VYK_PIXEL_ARGB32, { 200, 100, 240, 130 }, { 0, 125, 240, 3 } },
        { VYK_PIXEL_ABGR32, { 200, 130, 240, 250 }, { 0, 3, 240, 255 } },
    };
    for (const Path& path : kPaths) {
        for (const Case& c : cases) {
            ImagePtr image = make(c.format, 1, 1, c.in);
            ASSERT_EQ(path.rgb(image.get(), image.get(), 10, 0, -50, -100), 1);
            EXPECT_EQ(pixels_of(image.get()), c.out) << path.name << " " << std::hex << c.format;
        }
    }
}

TEST(ColorAdjust, TablePathAndFourPixelPathGiveTheSameBytes)
{
    std::mt19937 rng(7);
    for (int count : { 1, 3, 4, 7, 64, 67 }) {
        Bytes bytes(static_cast<size_t>(count) * 4);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        for (VykPixelFormat f : { VYK_PIXEL_RGBA32, VYK_PIXEL_ARGB32, VYK_PIXEL_YCBCRA32 }) {
            ImagePtr src = make(f, count, 1, bytes);
            for (int b = -260; b <= 260; b += 37) {
                for (int c = -120; c <= 300; c += 53) {
                    ImagePtr t = make(f, count, 1, Bytes(bytes.size(), 0));
                    ImagePtr m = make(f, count, 1, Bytes(bytes.size(), 0));
                    vyk_image_brightness_contrast_table(t.get(), src.get(), b, c);
                    vyk_image_brightness_contrast_mmx(m.get(), src.get(), b, c);
                    ASSERT_EQ(pixels_of(t.get()), pixels_of(m.get())) << count << " " << b << " " << c;
                    vyk_image_adjust_rgb_table(t.get(), src.get(), b, c, -b * 100, c / 2);
                    vyk_image_adjust_rgb_mmx(m.get(), src.get(), b, c, -b * 100, c / 2);
                    ASSERT_EQ(pixels_of(t.get()), pixels_of(m.get())) << count << " " << b << " " << c;
                }
            }
        }
    }
}

TEST(ColorAdjust, RefusesMismatchedImages)
{
    struct Case {
        VykPixelFormat dst_format;
        int dw, dh;
        VykPixelFormat src_format;
        int sw, sh;
        int error;
    };
    const Case cases[] = {
        { VYK_PIXEL_RGB24, 2, 2, VYK_PIXEL_RGB24, 2, 2, 6 },
        { VYK_PIXEL_RGBA32, 2, 2, VYK_PIXEL_BGRA32, 2, 2, 6 },
        { VYK_PIXEL_RGBA32, 2, 2, VYK_PIXEL_RGBA32, 4, 4, 4 }, // source larger than the destination
        { VYK_PIXEL_RGBA32, 4, 4, VYK_PIXEL_RGBA32, 2, 2, 4 },
        { VYK_PIXEL_RGBA32, 2, 4, VYK_PIXEL_RGBA32, 4, 2, 4 },
    };
    for (const Path& path : kPaths) {
        for (const Case& c : cases) {
            const size_t n = static_cast<size_t>(c.dw) * c.dh * (c.dst_format >> 28);
            ImagePtr dst = make(c.dst_format, c.dw, c.dh, Bytes(n, 9));
            ImagePtr src = make(c.src_format, c.sw, c.sh,
                Bytes(static_cast<size_t>(c.sw) * c.sh * (c.src_format >> 28), 200));
            vyk_image_set_error(99);
            EXPECT_EQ(path.bc(dst.get(), src.get(), 10, 10), 0);
            EXPECT_EQ(vyk_image_get_error(), c.error) << path.name;
            vyk_image_set_error(99);
            EXPECT_EQ(path.rgb(dst.get(), src.get(), 10, 10, 10, 10), 0);
            EXPECT_EQ(vyk_image_get_error(), c.error) << path.name;
            EXPECT_EQ(pixels_of(dst.get()), Bytes(n, 9));
        }
    }
    ImagePtr rgb = make(VYK_PIXEL_RGB24, 1, 1, { 1, 2, 3 });
    vyk_image_set_error(99);
    EXPECT_EQ(vyk_image_brightness_contrast_inplace(rgb.get(), 10, 10), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
    EXPECT_EQ(vyk_image_adjust_rgb_inplace(nullptr, 1, 1, 1, 1), 0);
}

TEST(ColorAdjust, Blends)
{
    ImagePtr a = make(VYK_PIXEL_GRAY8, 3, 2, { 0, 0, 0, 255, 255, 255 });
    ImagePtr b = make(VYK_PIXEL_GRAY8, 2, 3, { 255, 255, 0, 0, 9, 9 });
    struct Case {
        double t;
        Bytes out; // over the common 2 x 2
    };
    const Case cases[] = {
        { 0.5, { 128, 128, 128, 128 } },
        { 0.0, { 0, 0, 255, 255 } },
        { 1.0, { 255, 255, 0, 0 } },
        { 0.25, { 64, 64, 191, 191 } },
        { 1.5, { 255, 255, 0, 0 } }, // taken as 1 rather than wrapping
        { -1.0, { 0, 0, 255, 255 } },
    };
    for (const Case& c : cases) {
        ImagePtr out(vyk_image_blend(a.get(), b.get(), c.t));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, 2);
        EXPECT_EQ(out->height, 2);
        EXPECT_EQ(pixels_of(out.get()), c.out) << c.t;
    }
    ImagePtr rgb = make(VYK_PIXEL_RGB24, 1, 1, { 1, 2, 3 });
    EXPECT_FALSE(vyk_image_blend(a.get(), rgb.get(), 0.5));

    ImagePtr p = make(VYK_PIXEL_RGB24, 3, 1, { 255, 255, 255, 100, 100, 100, 10, 20, 30 });
    ImagePtr q = make(VYK_PIXEL_RGB24, 3, 1, { 200, 200, 200, 200, 200, 200, 0, 0, 0 });
    ImagePtr mask = make(VYK_PIXEL_GRAY8, 2, 1, { 255, 0 });
    ImagePtr masked(vyk_image_blend_masked(p.get(), q.get(), mask.get()));
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->width, 2);
    // Full weight 255 on a gives 254; weight 0 gives b scaled by 255/256.
    EXPECT_EQ(pixels_of(masked.get()), (Bytes { 254, 254, 254, 199, 199, 199 }));
    EXPECT_FALSE(vyk_image_blend_masked(p.get(), q.get(), rgb.get()));
    EXPECT_FALSE(vyk_image_blend_masked(p.get(), a.get(), mask.get()));
}

TEST(ColorAdjust, InverseRadialFactorSolvesTheCubic)
{
    struct Case {
        double k, x, y;
    };
    const Case cases[] = {
        { 0.1, 0.5, 0.0 },
        { 0.1, 0.3, -0.4 },
        { 2.0, 1.0, 1.0 },
        { -0.3, 0.6, 0.0 }, // the trigonometric branch
        { -0.1, 0.5, 0.5 },
    };
    for (const Case& c : cases) {
        const double r = std::hypot(c.x, c.y);
        const double s = vyk_radial_inverse_factor(c.k, c.x, c.y) * r;
        EXPECT_NEAR(s + c.k * s * s * s, r, 1e-12) << c.k << " " << c.x << " " << c.y;
    }
    EXPECT_NEAR(vyk_radial_inverse_factor(0.1, 0.5, 0) * 0.5, 0.4884, 1e-4);
    // Beyond the radius where the distortion stops growing: that radius.
    EXPECT_NEAR(vyk_radial_inverse_factor(-0.3, 0.8, 0), std::sqrt(1.0 / 0.9) / 0.8, 1e-12);
    EXPECT_EQ(vyk_radial_inverse_factor(0.0, 0.5, 0.5), 1.0);
    EXPECT_EQ(vyk_radial_inverse_factor(0.3, 0.0, 1e-9), 1.0);
    EXPECT_EQ(vyk_image_cbrt(-8.0), -2.0);
    EXPECT_EQ(vyk_image_cbrt(0.0), 0.0);
}

TEST(ColorAdjust, RadialResampling)
{
    Bytes bytes(25);
    for (int i = 0; i < 25; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    ImagePtr src = make(VYK_PIXEL_GRAY8, 5, 5, bytes);
    const double centre[2] = { 2.0, 2.0 };
    for (int remove : { 0, 1 }) {
        ImagePtr same(vyk_image_radial_resample(src.get(), centre, 0.0, remove));
        ASSERT_TRUE(same);
        EXPECT_EQ(pixels_of(same.get()), bytes);
    }
    auto at = [](const VykImage* image, int x, int y) { return image->pixels[y * 5 + x]; };
    // Removing with k = 0.5 (h = 2.5): (4, 2) reads x = 2 + 0.8 * 1.32 * 2.5 = 4.64 -> 4; (4, 4)
    // reads 5.28 -> outside; (0, 2) reads -0.64, truncated toward zero to column 0.
    ImagePtr removed(vyk_image_radial_resample(src.get(), centre, 0.5, 1));
    EXPECT_EQ(at(removed.get(), 4, 2), at(src.get(), 4, 2));
    EXPECT_EQ(at(removed.get(), 4, 4), 0);
    EXPECT_EQ(at(removed.get(), 0, 2), at(src.get(), 0, 2));
    EXPECT_EQ(at(removed.get(), 0, 0), 0);
    EXPECT_EQ(at(removed.get(), 2, 2), at(src.get(), 2, 2));
    EXPECT_EQ(at(removed.get(), 3, 2), at(src.get(), 3, 2)); // 3.08
    // Applying: (4, 2) has s + 0.5 s^3 = 0.8, s = 0.6578, so x = 2 + 1.64 -> 3.
    ImagePtr applied(vyk_image_radial_resample(src.get(), centre, 0.5, 0));
    EXPECT_EQ(at(applied.get(), 4, 2), at(src.get(), 3, 2));
    EXPECT_EQ(at(applied.get(), 2, 4), at(src.get(), 2, 3));

    ImagePtr rgb = make(VYK_PIXEL_RGB24, 5, 5, Bytes(75, 1));
    vyk_image_set_error(99);
    EXPECT_EQ(vyk_image_undistort_radial(rgb.get(), src.get(), centre, 0.1), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
}

#include "libvyk/image_ops.h"

#include "libvyk/image_convert.h"

#include "libvyk/tests/image_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using image_test::Bytes;
using image_test::ImagePtr;
using image_test::make;
using image_test::pixels_of;

Bytes iota(size_t n, int start = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(start + static_cast<int>(i));
    return b;
}

// 3 x 2 gray image:  0 1 2 / 3 4 5
ImagePtr small()
{
    return make(VYK_PIXEL_GRAY8, 3, 2, iota(6));
}

} // namespace

TEST(ImageOps, CropPadsOutsideWithZero)
{
    ImagePtr src = make(VYK_PIXEL_GRAY8, 4, 4, iota(16, 1));
    const VykRect r { -2, -2, 3, 3 };
    ImagePtr out(vyk_image_crop(src.get(), &r));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 5);
    EXPECT_EQ(out->height, 5);
    const Bytes expected = { 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, //
        0, 0, 1, 2, 3, //
        0, 0, 5, 6, 7, //
        0, 0, 9, 10, 11 };
    EXPECT_EQ(pixels_of(out.get()), expected);

    ImagePtr indexed = make(VYK_PIXEL_INDEXED8, 4, 4, iota(16));
    for (int i = 0; i < 1024; ++i)
        indexed->palette[i] = static_cast<uint8_t>(i ^ 0x5a);
    const VykRect inner { 3, 3, 1, 1 }; // reversed corners
    ImagePtr part(vyk_image_crop(indexed.get(), &inner));
    ASSERT_TRUE(part);
    EXPECT_EQ(pixels_of(part.get()), (Bytes { 5, 6, 9, 10 }));
    EXPECT_EQ(std::memcmp(part->palette, indexed->palette, 1024), 0);
}

TEST(ImageOps, Clearing)
{
    ImagePtr a = make(VYK_PIXEL_GRAY8, 5, 4, Bytes(20, 9));
    ASSERT_EQ(vyk_image_clear_border(a.get(), 1), 1);
    EXPECT_EQ(pixels_of(a.get()),
        (Bytes { 0, 0, 0, 0, 0, //
            0, 9, 9, 9, 0, //
            0, 9, 9, 9, 0, //
            0, 0, 0, 0, 0 }));
    ImagePtr b = make(VYK_PIXEL_RGB24, 10, 3, Bytes(90, 9));
    ASSERT_EQ(vyk_image_clear_border(b.get(), 2), 1); // 2n reaches the height: everything
    EXPECT_EQ(pixels_of(b.get()), Bytes(90, 0));

    ImagePtr c = make(VYK_PIXEL_GRAY8, 4, 3, Bytes(12, 9));
    ASSERT_EQ(vyk_image_clear_rect(c.get(), 1, 1, 2, 2), 1);
    EXPECT_EQ(pixels_of(c.get()), (Bytes { 9, 9, 9, 9, 9, 0, 0, 9, 9, 0, 0, 9 }));
    EXPECT_EQ(vyk_image_clear_rect(c.get(), 3, 1, 2, 1), 0); // reaches past the right edge
    EXPECT_EQ(c->pixels[7], 9);

    VykImage none {};
    vyk_image_set_error(99);
    EXPECT_EQ(vyk_image_clear(&none), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
}

TEST(ImageOps, CopyRectBetweenCompatibleFormats)
{
    ImagePtr rgb = make(VYK_PIXEL_RGB24, 2, 1, { 1, 2, 3, 4, 5, 6 });
    ImagePtr rgba = make(VYK_PIXEL_RGBA32, 2, 1, Bytes(8, 0xee));
    ASSERT_EQ(vyk_image_copy_rect(rgba.get(), 0, 0, 2, 1, rgb.get(), 0, 0), 1);
    EXPECT_EQ(pixels_of(rgba.get()), (Bytes { 1, 2, 3, 0, 4, 5, 6, 0 }));
    rgba->pixels[3] = 77;
    ImagePtr back = make(VYK_PIXEL_RGB24, 2, 1, Bytes(6, 0));
    ASSERT_EQ(vyk_image_copy_rect(back.get(), 1, 0, 1, 1, rgba.get(), 0, 0), 1);
    EXPECT_EQ(pixels_of(back.get()), (Bytes { 0, 0, 0, 1, 2, 3 }));

    ImagePtr bgra = make(VYK_PIXEL_BGRA32, 2, 1, Bytes(8, 0xee));
    vyk_image_set_error(99);
    EXPECT_EQ(vyk_image_copy_rect(bgra.get(), 0, 0, 1, 1, rgb.get(), 0, 0), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
    EXPECT_EQ(pixels_of(bgra.get()), Bytes(8, 0xee));
    EXPECT_EQ(vyk_image_copy_rect(back.get(), 0, 0, 2, 1, rgb.get(), 1, 0), 0); // source block too wide
}

TEST(ImageOps, ScaledBlitSamplesIn16Dot16)
{
    ImagePtr src = make(VYK_PIXEL_GRAY8, 4, 2, { 10, 11, 12, 13, 20, 21, 22, 23 });
    struct Case {
        int w, h;
        double sx, sy, sw, sh;
        Bytes expected;
    };
    const Case cases[] = {
        { 4, 4, 0, 0, 2, 2, { 10, 10, 11, 11, 10, 10, 11, 11, 20, 20, 21, 21, 20, 20, 21, 21 } },
        { 2, 1, 0, 0, 4, 2, { 10, 12 } }, // steps of two source pixels
        { 3, 1, 1, 1, 3, 1, { 21, 22, 23 } },
        { 4, 1, 1.5, 0.9, 2, 1, { 11, 12, 12, 13 } }, // fractional start: 1.5 + c / 2, row 0
        { 3, 1, 0, 0, 4, 1, { 10, 11, 12 } }, // step floor(4 * 65536 / 3) = 87381
    };
    for (const Case& c : cases) {
        ImagePtr dst = make(VYK_PIXEL_GRAY8, c.w, c.h, Bytes(static_cast<size_t>(c.w) * c.h, 0));
        ASSERT_EQ(vyk_image_blit_scaled(dst.get(), 0, 0, c.w, c.h, src.get(), c.sx, c.sy, c.sw, c.sh), 1);
        EXPECT_EQ(pixels_of(dst.get()), c.expected) << c.w << "x" << c.h << " from " << c.sx << "," << c.sy;
    }
    // Sampling past the source is refused before anything is written.
    ImagePtr dst = make(VYK_PIXEL_GRAY8, 4, 1, Bytes(4, 7));
    EXPECT_EQ(vyk_image_blit_scaled(dst.get(), 0, 0, 4, 1, src.get(), 2, 0, 4, 1), 0);
    EXPECT_EQ(vyk_image_blit_scaled(dst.get(), 1, 0, 4, 1, src.get(), 0, 0, 4, 1), 0);
    EXPECT_EQ(pixels_of(dst.get()), Bytes(4, 7));

    // Three-byte source into four bytes: colour bytes and alpha 0; equal four-byte formats keep alpha.
    ImagePtr rgb = make(VYK_PIXEL_RGB24, 1, 1, { 1, 2, 3 });
    ImagePtr rgba = make(VYK_PIXEL_RGBA32, 2, 1, Bytes(8, 0xee));
    ASSERT_EQ(vyk_image_blit_scaled(rgba.get(), 0, 0, 2, 1, rgb.get(), 0, 0, 1, 1), 1);
    EXPECT_EQ(pixels_of(rgba.get()), (Bytes { 1, 2, 3, 0, 1, 2, 3, 0 }));
    ImagePtr other = make(VYK_PIXEL_RGBA32, 1, 1, { 5, 6, 7, 8 });
    ASSERT_EQ(vyk_image_blit_scaled(rgba.get(), 1, 0, 1, 1, other.get(), 0, 0, 1, 1), 1);
    EXPECT_EQ(pixels_of(rgba.get()), (Bytes { 1, 2, 3, 0, 5, 6, 7, 8 }));
}

TEST(ImageOps, SwapRedBlue)
{
    struct Case {
        VykPixelFormat from, to;
        Bytes in, out;
    };
    const Case cases[] = {
        { VYK_PIXEL_RGB24, VYK_PIXEL_BGR24, { 1, 2, 3 }, { 3, 2, 1 } },
        { VYK_PIXEL_BGR24, VYK_PIXEL_RGB24, { 1, 2, 3 }, { 3, 2, 1 } },
        { VYK_PIXEL_RGBA32, VYK_PIXEL_BGRA32, { 1, 2, 3, 4 }, { 3, 2, 1, 4 } },
        { VYK_PIXEL_BGRA32, VYK_PIXEL_RGBA32, { 1, 2, 3, 4 }, { 3, 2, 1, 4 } },
        { VYK_PIXEL_ARGB32, VYK_PIXEL_ABGR32, { 1, 2, 3, 4 }, { 1, 4, 3, 2 } },
        { VYK_PIXEL_ABGR32, VYK_PIXEL_ARGB32, { 1, 2, 3, 4 }, { 1, 4, 3, 2 } },
        { VYK_PIXEL_GRAY8, VYK_PIXEL_GRAY8, { 1 }, { 1 } },
        { VYK_PIXEL_YCBCR24, VYK_PIXEL_YCBCR24, { 1, 2, 3 }, { 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        ImagePtr image = make(c.from, 1, 1, c.in);
        vyk_image_swap_rb(image.get());
        EXPECT_EQ(image->format, c.to);
        EXPECT_EQ(pixels_of(image.get()), c.out) << std::hex << c.from;
    }
    ImagePtr indexed = make(VYK_PIXEL_INDEXED8, 1, 1, { 0 });
    indexed->palette[0] = 1, indexed->palette[1] = 2, indexed->palette[2] = 3;
    vyk_image_swap_rb(indexed.get());
    EXPECT_EQ(indexed->format, VYK_PIXEL_INDEXED8);
    EXPECT_EQ(indexed->palette[0], 3);
    EXPECT_EQ(indexed->palette[2], 1);
}

TEST(ImageOps, AlphaAndMaskHelpers)
{
    ImagePtr image = make(VYK_PIXEL_ARGB32, 10, 1, Bytes(40, 0));
    ASSERT_EQ(vyk_image_set_alpha(image.get(), 0xf0), 1);
    ASSERT_EQ(vyk_image_invert_alpha(image.get()), 1);
    EXPECT_EQ(image->pixels[0], 0x0f);
    EXPECT_EQ(image->pixels[1], 0); // colour untouched
    const uint8_t bits[2] = { 0b1000'0101, 0b10 }; // pixels 0, 2, 7 and 9
    ASSERT_EQ(vyk_image_apply_mask(image.get(), bits, 0x01, 0x80), 1);
    Bytes alpha;
    for (int i = 0; i < 10; ++i)
        alpha.push_back(image->pixels[4 * i]);
    EXPECT_EQ(alpha, (Bytes { 0x81, 1, 0x81, 1, 1, 1, 1, 0x81, 1, 0x81 }));
    uint8_t out[2] = { 0xaa, 0xaa };
    ASSERT_EQ(vyk_image_extract_mask(image.get(), out, 0x80), 1);
    EXPECT_EQ(out[0], bits[0]);
    EXPECT_EQ(out[1], bits[1]); // the last partial byte too, its unused bits clear

    // Formats without an alpha byte are refused before anything is touched.
    for (VykPixelFormat f : { VYK_PIXEL_RGB24, VYK_PIXEL_GRAY8, VYK_PIXEL_INDEXED8, VYK_PIXEL_YCBCR24 }) {
        const size_t n = 4 * (f >> 28);
        ImagePtr bad = make(f, 4, 1, Bytes(n, 5));
        vyk_image_set_error(99);
        EXPECT_EQ(vyk_image_set_alpha(bad.get(), 1), 0);
        EXPECT_EQ(vyk_image_invert_alpha(bad.get()), 0);
        EXPECT_EQ(vyk_image_apply_mask(bad.get(), bits, 0, 1), 0);
        EXPECT_EQ(vyk_image_extract_mask(bad.get(), out, 1), 0);
        EXPECT_EQ(vyk_image_get_error(), 6);
        EXPECT_EQ(pixels_of(bad.get()), Bytes(n, 5));
    }
}

TEST(ImageOps, MirrorRotateOrient)
{
    struct Case {
        int code; // orientation code; 100 + h * 2 + v for a mirror of a copy
        int w, h;
        Bytes expected;
    };
    const Case cases[] = {
        { 1, 2, 3, { 2, 5, 1, 4, 0, 3 } }, // counter-clockwise: top right comes to the top left
        { 6, 2, 3, { 2, 5, 1, 4, 0, 3 } },
        { 3, 2, 3, { 3, 0, 4, 1, 5, 2 } }, // clockwise: bottom left comes to the top left
        { 4, 2, 3, { 3, 0, 4, 1, 5, 2 } },
        { 2, 3, 2, { 5, 4, 3, 2, 1, 0 } },
        { 5, 3, 2, { 5, 4, 3, 2, 1, 0 } },
        { 7, 3, 2, { 2, 1, 0, 5, 4, 3 } },
        { 8, 3, 2, { 3, 4, 5, 0, 1, 2 } },
        { 9, 2, 3, { 5, 2, 4, 1, 3, 0 } }, // transverse
        { 10, 2, 3, { 0, 3, 1, 4, 2, 5 } }, // transpose
        { 100 + 3, 3, 2, { 5, 4, 3, 2, 1, 0 } }, // both mirrors: the half turn
        { 100 + 2, 3, 2, { 2, 1, 0, 5, 4, 3 } },
        { 100 + 1, 3, 2, { 3, 4, 5, 0, 1, 2 } },
        { 100 + 0, 3, 2, { 0, 1, 2, 3, 4, 5 } },
    };
    for (const Case& c : cases) {
        ImagePtr out;
        if (c.code >= 100) {
            out.reset(vyk_image_clone(small().get()));
            ASSERT_EQ(vyk_image_mirror(out.get(), (c.code - 100) >> 1, (c.code - 100) & 1), 1);
        } else {
            out.reset(vyk_image_orient(small().get(), c.code));
        }
        ASSERT_TRUE(out) << c.code;
        EXPECT_EQ(out->width, c.w) << c.code;
        EXPECT_EQ(out->height, c.h) << c.code;
        EXPECT_EQ(pixels_of(out.get()), c.expected) << c.code;
    }
    EXPECT_FALSE(vyk_image_orient(small().get(), 0));
    EXPECT_FALSE(vyk_image_orient(small().get(), 11));
    EXPECT_FALSE(vyk_image_rotate(small().get(), 7));
    ImagePtr copy(vyk_image_rotate(small().get(), 0));
    EXPECT_EQ(pixels_of(copy.get()), iota(6));

    // Multi-byte pixels move whole; a rotated indexed image keeps its palette.
    ImagePtr rgb = make(VYK_PIXEL_RGB24, 2, 1, { 1, 2, 3, 4, 5, 6 });
    ImagePtr turned(vyk_image_rotate(rgb.get(), 1));
    EXPECT_EQ(pixels_of(turned.get()), (Bytes { 4, 5, 6, 1, 2, 3 }));
    ImagePtr indexed = make(VYK_PIXEL_INDEXED8, 2, 1, { 0, 1 });
    indexed->palette[5] = 42;
    ImagePtr ti(vyk_image_rotate(indexed.get(), 3));
    EXPECT_EQ(ti->palette[5], 42);

    vyk_image_set_error(99);
    EXPECT_EQ(vyk_image_mirror(nullptr, 1, 0), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
}

TEST(ImageOps, HalfDoubleAndKernel)
{
    ImagePtr src = make(VYK_PIXEL_GRAY8, 5, 3, { 1, 2, 9, 9, 7, 3, 4, 9, 8, 7, 7, 7, 7, 7, 7 });
    ImagePtr half(vyk_image_half(src.get()));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 2);
    EXPECT_EQ(half->height, 1);
    EXPECT_EQ(pixels_of(half.get()), (Bytes { 3, 9 })); // (1 + 2 + 3 + 4 + 2) >> 2, (9+9+9+8+2) >> 2

    ImagePtr indexed = make(VYK_PIXEL_INDEXED8, 2, 2, { 0, 1, 1, 1 });
    std::memset(indexed->palette, 0, 1024);
    indexed->palette[4] = 200;
    ImagePtr hi(vyk_image_half(indexed.get()));
    ASSERT_TRUE(hi);
    EXPECT_EQ(hi->format, VYK_PIXEL_RGBA32);
    EXPECT_EQ(pixels_of(hi.get()), (Bytes { 150, 0, 0, 0 }));

    ImagePtr two = make(VYK_PIXEL_RGB24, 2, 1, { 1, 2, 3, 4, 5, 6 });
    ImagePtr doubled(vyk_image_double(two.get()));
    ASSERT_TRUE(doubled);
    const Bytes row = { 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6 };
    Bytes both = row;
    both.insert(both.end(), row.begin(), row.end());
    EXPECT_EQ(pixels_of(doubled.get()), both);

    ImagePtr k(vyk_image_gaussian_kernel(4));
    ASSERT_TRUE(k);
    EXPECT_EQ(pixels_of(k.get()), (Bytes { 0, 6, 6, 0, 6, 49, 49, 6, 6, 49, 49, 6, 0, 6, 6, 0 }));
    EXPECT_FALSE(vyk_image_gaussian_kernel(0));
}

TEST(ImageOps, HalfSmoothUsesTheShiftedWindow)
{
    ImagePtr flat = make(VYK_PIXEL_GRAY8, 8, 8, Bytes(64, 100));
    ImagePtr out(vyk_image_half_smooth(flat.get()));
    ASSERT_TRUE(out);
    Bytes expected(16, 100);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            expected[y * 4 + x] = 95; // 244 * 100 >> 8: the kernel darkens slightly
    EXPECT_EQ(pixels_of(out.get()), expected);

    // The window of output (1, 1) spans source columns 0..3 but rows 1..4.
    ImagePtr dot = make(VYK_PIXEL_GRAY8, 8, 8, Bytes(64, 0));
    dot->pixels[1 * 8 + 1] = 255;
    ImagePtr smooth(vyk_image_half_smooth(dot.get()));
    EXPECT_EQ(smooth->pixels[1 * 4 + 1], (6 * 255) >> 8);
    EXPECT_EQ(smooth->pixels[0], (255 + 2) >> 2); // the border is a plain 2 x 2 mean
}

TEST(ImageOps, ResampleRow)
{
    struct Case {
        Bytes in;
        int w;
        Bytes out;
    };
    const Case cases[] = {
        { { 0, 100, 200 }, 4, { 0, 50, 150, 200 } }, // the last w / 2W + 1 outputs repeat
        { { 0, 100 }, 4, { 0, 50, 100, 100 } },
        { { 10, 20, 30, 40, 50 }, 2, { 10, 35 } }, // accumulator at half: mean with the next
        { { 10, 20, 30, 40 }, 2, { 10, 30 } },
        { { 10, 20, 30, 40, 50, 60 }, 4, { 10, 25, 40, 55 } },
        { { 7 }, 3, { 7, 7, 7 } },
    };
    for (const Case& c : cases) {
        Bytes out(c.out.size(), 0xcc);
        vyk_image_resample_row(static_cast<int>(c.in.size()), 1, out.data(), c.in.data(), c.w);
        EXPECT_EQ(out, c.out);
    }
    const Bytes rgb = { 0, 10, 20, 100, 110, 120 };
    Bytes out(9);
    vyk_image_resample_row(2, 3, out.data(), rgb.data(), 3);
    EXPECT_EQ(out, (Bytes { 0, 10, 20, 50, 60, 70, 100, 110, 120 })); // every byte of the pixel
}

TEST(ImageOps, Resize)
{
    ImagePtr src = make(VYK_PIXEL_GRAY8, 3, 3, { 0, 100, 200, 40, 140, 240, 80, 180, 220 });
    ImagePtr up(vyk_image_resize(src.get(), 4, 4));
    ASSERT_TRUE(up);
    EXPECT_EQ(pixels_of(up.get()),
        (Bytes { 0, 50, 150, 200, //
            20, 70, 170, 220, //
            60, 110, 195, 230, //
            80, 130, 200, 220 }));

    // A one-pixel checkerboard: halving first turns it into an even 128; without the halving the
    // rows and columns pick up single pixels.
    Bytes board(100 * 100);
    for (int i = 0; i < 100 * 100; ++i)
        board[i] = ((i / 100 + i % 100) & 1) ? 255 : 0;
    ImagePtr checker = make(VYK_PIXEL_GRAY8, 100, 100, board);
    ImagePtr small30(vyk_image_resize(checker.get(), 30, 30));
    ASSERT_TRUE(small30);
    EXPECT_EQ(std::set<uint8_t>(small30->pixels, small30->pixels + 900), std::set<uint8_t> { 128 });
    ImagePtr small60(vyk_image_resize(checker.get(), 60, 60));
    EXPECT_GT(std::set<uint8_t>(small60->pixels, small60->pixels + 3600).size(), 1u);

    ImagePtr same(vyk_image_resize(src.get(), 3, 3));
    ASSERT_TRUE(same);
    EXPECT_NE(same->pixels, src->pixels);
    EXPECT_EQ(pixels_of(same.get()), pixels_of(src.get()));

    ImagePtr indexed = make(VYK_PIXEL_INDEXED8, 2, 2, { 0, 1, 2, 3 });
    EXPECT_FALSE(vyk_image_resize(indexed.get(), 4, 4));
    // Zero or negative target sizes fail cleanly.
    for (auto [w, h] : { std::pair { 0, 3 }, { 3, 0 }, { -2, 3 }, { 0, 0 } })
        EXPECT_FALSE(vyk_image_resize(src.get(), w, h)) << w << "x" << h;
    ImagePtr empty(vyk_image_new(VYK_PIXEL_GRAY8, 0, 5));
    EXPECT_FALSE(vyk_image_resize(empty.get(), 3, 3));
}

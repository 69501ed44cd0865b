#include "libvyk/image.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using vyk_test::ImagePtr;

ImagePtr make(VykPixelFormat format, int w, int h, std::vector<uint8_t> bytes)
{
    ImagePtr image(vyk_image_new(format, w, h));
    EXPECT_TRUE(image);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(w) * h * (format >> 28));
    std::memcpy(image->pixels, bytes.data(), bytes.size());
    return image;
}

std::vector<uint8_t> bytes_of(uint32_t value)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &value, 4);
    return b;
}

constexpr int kSentinel = 99;

} // namespace

TEST(Image, CreationRefusesBadFormatsAndSizes)
{
    struct Case {
        VykPixelFormat format;
        int w, h;
        bool made;
        int error; // the error code afterwards; kSentinel when untouched
    };
    const Case cases[] = {
        { VYK_PIXEL_GRAY8, 0, 5, true, kSentinel },
        { VYK_PIXEL_RGB24, 3, 2, true, kSentinel },
        { 0x0fffffff, 1, 1, false, 6 }, // no bytes per pixel
        { 0x2fffffff, 1, 1, false, kSentinel }, // not one of the twelve formats
        { VYK_PIXEL_GRAY8, -1, 5, false, 6 },
        { VYK_PIXEL_RGBA32, 4, -3, false, 6 },
        { VYK_PIXEL_RGBA32, 0x7fffffff, 0x7fffffff, false, 1 }, // 2^64 bytes: would wrap in 64 bits
        { VYK_PIXEL_RGB24, 1 << 24, 1 << 24, false, 1 },
    };
    for (const Case& c : cases) {
        vyk_image_set_error(kSentinel);
        ImagePtr image(vyk_image_new(c.format, c.w, c.h));
        EXPECT_EQ(static_cast<bool>(image), c.made)
            << std::hex << c.format << std::dec << " " << c.w << "x" << c.h;
        EXPECT_EQ(vyk_image_get_error(), c.error)
            << std::hex << c.format << std::dec << " " << c.w << "x" << c.h;
        if (image) {
            EXPECT_EQ(image->borrowed, 0);
            EXPECT_EQ(image->pixels == nullptr, c.w * c.h == 0);
        }
    }
}

TEST(Image, IndexedImagesCarryAPaletteAndCountIt)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_INDEXED8, 10, 10));
    ASSERT_TRUE(image);
    ASSERT_NE(image->palette, nullptr);
    EXPECT_EQ(vyk_image_memory_size(image.get()), 100 + sizeof(VykImage) + 1024);
    ImagePtr rgb(vyk_image_new(VYK_PIXEL_RGB24, 10, 10));
    EXPECT_EQ(rgb->palette, nullptr);
    EXPECT_EQ(vyk_image_memory_size(rgb.get()), 300 + sizeof(VykImage));
    EXPECT_EQ(vyk_image_memory_size(nullptr), 0u);
}

TEST(Image, CallerBuffersAreNeverFreed)
{
    uint8_t pixels[12] = {};
    uint8_t palette[1024] = {};
    // Borrowed: freeing the image must not free the stack buffers (the sanitizer would object).
    VykImage* wrap = vyk_image_new_wrap(VYK_PIXEL_INDEXED8, 4, 3, pixels, palette);
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->pixels, pixels);
    EXPECT_EQ(wrap->palette, palette);
    vyk_image_free(wrap);

    // A failing init leaves the caller's buffers alone and the pointer fields empty.
    VykImage header;
    EXPECT_EQ(vyk_image_init(&header, 0x2fffffff, 4, 3, pixels, palette, 0), 0);
    EXPECT_EQ(header.pixels, nullptr);
    EXPECT_EQ(header.palette, nullptr);
    EXPECT_EQ(vyk_image_init(&header, VYK_PIXEL_GRAY8, -4, 3, pixels, nullptr, 0), 0);
    EXPECT_EQ(header.pixels, nullptr);

    // An own header in caller storage: release frees what init allocated and empties the fields.
    ASSERT_EQ(vyk_image_init(&header, VYK_PIXEL_INDEXED8, 2, 2, nullptr, nullptr, 0), 1);
    EXPECT_NE(header.palette, nullptr);
    vyk_image_release(&header);
    EXPECT_EQ(header.pixels, nullptr);
    EXPECT_EQ(header.palette, nullptr);
    EXPECT_EQ(header.width, 0);
    EXPECT_EQ(header.format, 0u);
}

TEST(Image, RawTransferChecksTheFormat)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_RGB24, 2, 1));
    const uint8_t in[6] = { 1, 2, 3, 4, 5, 6 };
    uint8_t out[6] = {};
    vyk_image_set_error(kSentinel);
    EXPECT_EQ(vyk_image_set_pixels(image.get(), in, VYK_PIXEL_BGR24), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
    EXPECT_EQ(vyk_image_set_pixels(image.get(), in, VYK_PIXEL_RGB24), 1);
    EXPECT_EQ(vyk_image_get_pixels(image.get(), out, 0), 0);
    EXPECT_EQ(vyk_image_get_pixels(image.get(), out, VYK_PIXEL_RGB24), 1);
    EXPECT_EQ(std::memcmp(in, out, 6), 0);

    uint8_t palette[1024];
    vyk_image_set_error(kSentinel);
    EXPECT_EQ(vyk_image_get_palette(image.get(), palette), 0);
    EXPECT_EQ(vyk_image_get_error(), 6);
    ImagePtr indexed(vyk_image_new(VYK_PIXEL_INDEXED8, 1, 1));
    for (int i = 0; i < 1024; ++i)
        palette[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(vyk_image_set_palette(indexed.get(), palette), 1);
    EXPECT_EQ(std::memcmp(indexed->palette, palette, 1024), 0);
}

TEST(Image, PackColor)
{
    struct Case {
        VykPixelFormat format;
        int r, g, b, a;
        std::vector<uint8_t> bytes; // in memory order
    };
    const Case cases[] = {
        { VYK_PIXEL_RGB24, 1, 2, 3, 4, { 1, 2, 3, 0x30 } }, // the unused byte comes from the format word
        { VYK_PIXEL_BGRA32, 1, 2, 3, 4, { 3, 2, 1, 4 } },
        { VYK_PIXEL_ARGB32, 1, 2, 3, 4, { 4, 1, 2, 3 } },
        { VYK_PIXEL_RGB24, -5, 300, 7, 0, { 0, 255, 7, 0x30 } }, // clamped
        { VYK_PIXEL_GRAY8, 255, 255, 255, 0, { 255, 0xf0, 0xff, 0x1f } },
        { VYK_PIXEL_GRAY8, 10, 20, 30, 0, { 18, 0xf0, 0xff, 0x1f } }, // (24490 + 96180 + 28020) / 8192
        { VYK_PIXEL_INDEXED8, 10, 20, 30, 9, { 9, 0x0f, 0xff, 0x1f } }, // alpha is the index
        { VYK_PIXEL_YCBCR24, 255, 0, 0, 0, { 81, 91, 239, 0x3f } },
        { VYK_PIXEL_YCBCR24_FULL, 255, 0, 0, 0, { 76, 85, 255, 0x3f } },
        { VYK_PIXEL_YCBCRA32, 0, 0, 0, 200, { 16, 128, 128, 200 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes_of(vyk_image_pack_color(c.format, c.r, c.g, c.b, c.a)), c.bytes)
            << std::hex << c.format;
}

TEST(Image, EqualComparesColoursAcrossLayouts)
{
    auto rgba = make(VYK_PIXEL_RGBA32, 2, 1, { 1, 2, 3, 4, 5, 6, 7, 8 });
    auto bgra = make(VYK_PIXEL_BGRA32, 2, 1, { 3, 2, 1, 9, 7, 6, 5, 8 });
    auto rgb = make(VYK_PIXEL_RGB24, 2, 1, { 1, 2, 3, 5, 6, 7 });
    auto bgr = make(VYK_PIXEL_BGR24, 2, 1, { 3, 2, 1, 7, 6, 5 });
    auto bgr_off = make(VYK_PIXEL_BGR24, 2, 1, { 3, 2, 1, 7, 6, 4 });
    auto wide = make(VYK_PIXEL_RGB24, 1, 2, { 1, 2, 3, 5, 6, 7 });
    auto gray = make(VYK_PIXEL_GRAY8, 2, 1, { 1, 5 });
    auto gray2 = make(VYK_PIXEL_GRAY8, 2, 1, { 1, 5 });
    auto ycc = make(VYK_PIXEL_YCBCR24, 2, 1, { 1, 2, 3, 5, 6, 7 });
    struct Case {
        const VykImage *a, *b;
        int ignore_alpha, equal;
    };
    const Case cases[] = {
        { rgba.get(), bgra.get(), 0, 0 }, // alpha differs in the first pixel
        { rgba.get(), bgra.get(), 1, 1 },
        { rgb.get(), bgr.get(), 0, 1 },
        { rgb.get(), rgba.get(), 0, 1 }, // alpha only where both have it
        { rgb.get(), bgr_off.get(), 0, 0 },
        { rgb.get(), wide.get(), 0, 0 },
        { gray.get(), gray2.get(), 0, 1 },
        { gray.get(), rgb.get(), 0, 0 },
        { rgb.get(), gray.get(), 0, 0 },
        { ycc.get(), ycc.get(), 0, 0 }, // YCbCr has no colour positions
        { nullptr, rgb.get(), 0, 0 },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(vyk_image_equal(cases[i].a, cases[i].b, cases[i].ignore_alpha), cases[i].equal)
            << "case " << i;
}

TEST(Image, DiffRectBoundsTheDifferingPixels)
{
    struct Case {
        std::vector<std::pair<int, int>> changed;
        VykRect expected;
    };
    const Case cases[] = {
        { {}, { 7, 5, 7, 5 } }, // identical: the empty rectangle at the far corner
        { { { 3, 2 } }, { 3, 2, 4, 3 } },
        { { { 0, 0 } }, { 0, 0, 1, 1 } },
        { { { 6, 4 } }, { 6, 4, 7, 5 } },
        { { { 2, 1 }, { 5, 3 } }, { 2, 1, 6, 4 } },
        { { { 5, 1 }, { 2, 3 } }, { 2, 1, 6, 4 } },
    };
    for (const Case& c : cases) {
        ImagePtr a(vyk_image_new(VYK_PIXEL_RGB24, 7, 5));
        std::memset(a->pixels, 0x55, 7 * 5 * 3);
        ImagePtr b(vyk_image_new(VYK_PIXEL_RGB24, 7, 5));
        std::memset(b->pixels, 0x55, 7 * 5 * 3);
        for (auto [x, y] : c.changed)
            b->pixels[(y * 7 + x) * 3 + 2] ^= 1;
        VykRect r;
        ASSERT_EQ(vyk_image_diff_rect(a.get(), b.get(), &r), 1);
        EXPECT_EQ(r.x0, c.expected.x0);
        EXPECT_EQ(r.y0, c.expected.y0);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.y1, c.expected.y1);
    }
    ImagePtr a(vyk_image_new(VYK_PIXEL_RGB24, 7, 5));
    ImagePtr other(vyk_image_new(VYK_PIXEL_BGR24, 7, 5));
    VykRect r { 1, 1, 1, 1 };
    EXPECT_EQ(vyk_image_diff_rect(a.get(), a.get(), &r), 1);
    EXPECT_EQ(vyk_rect_is_empty(&r), 1);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(vyk_image_diff_rect(a.get(), other.get(), &r), 0);
}

TEST(Image, ClipRect)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_GRAY8, 10, 8));
    VykRect r { -5, 3, 20, 4 };
    vyk_image_clip_rect(image.get(), &r);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y0, 3);
    EXPECT_EQ(r.y1, 4);
    r = { 1, 1, 2, 2 };
    vyk_image_clip_rect(nullptr, &r);
    EXPECT_EQ(r.x1, 0);
}

TEST(Image, ChannelsAndAlpha)
{
    auto argb = make(VYK_PIXEL_ARGB32, 2, 1, { 10, 1, 2, 3, 20, 4, 5, 6 });
    ImagePtr alpha(vyk_image_extract_alpha(argb.get()));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->format, VYK_PIXEL_GRAY8);
    EXPECT_EQ(alpha->pixels[0], 10);
    EXPECT_EQ(alpha->pixels[1], 20);
    ImagePtr green(vyk_image_extract_channel(argb.get(), 2));
    EXPECT_EQ(green->pixels[1], 5);
    EXPECT_FALSE(vyk_image_extract_channel(argb.get(), 4));
    EXPECT_FALSE(vyk_image_extract_channel(argb.get(), -1));
    auto rgb = make(VYK_PIXEL_RGB24, 2, 1, { 1, 2, 3, 4, 5, 6 });
    EXPECT_FALSE(vyk_image_extract_alpha(rgb.get()));

    auto gray = make(VYK_PIXEL_GRAY8, 2, 1, { 77, 88 });
    vyk_image_insert_channel(rgb.get(), gray.get(), 1);
    EXPECT_EQ(rgb->pixels[1], 77);
    EXPECT_EQ(rgb->pixels[4], 88);
    vyk_image_set_alpha_from_gray(argb.get(), gray.get());
    EXPECT_EQ(argb->pixels[0], 77);
    EXPECT_EQ(argb->pixels[4], 88);
}

TEST(Image, ChannelWritersRefuseMismatchedImages)
{
    struct Case {
        VykPixelFormat target;
        int tw, th;
        VykPixelFormat source;
        int sw, sh;
        bool alpha_helper; // set_alpha_from_gray, else insert_channel at byte 0
        int error;
    };
    const Case cases[] = {
        { VYK_PIXEL_RGB24, 4, 4, VYK_PIXEL_GRAY8, 2, 2, false, 4 }, // source too small to read
        { VYK_PIXEL_RGB24, 4, 4, VYK_PIXEL_RGB24, 4, 4, false, 6 }, // source not one byte per pixel
        { VYK_PIXEL_RGBA32, 4, 4, VYK_PIXEL_GRAY8, 4, 3, true, 4 },
        { VYK_PIXEL_RGBA32, 4, 4, VYK_PIXEL_GRAY8, 5, 4, true, 4 },
        { VYK_PIXEL_RGB24, 4, 4, VYK_PIXEL_GRAY8, 4, 4, true, 6 }, // no alpha byte
        { VYK_PIXEL_INDEXED8, 4, 4, VYK_PIXEL_GRAY8, 4, 4, true, 6 }, // the index is no alpha
        { VYK_PIXEL_YCBCR24, 4, 4, VYK_PIXEL_GRAY8, 4, 4, true, 6 },
        { VYK_PIXEL_RGBA32, 4, 4, VYK_PIXEL_INDEXED8, 4, 4, true, 6 },
    };
    for (const Case& c : cases) {
        ImagePtr target(vyk_image_new(c.target, c.tw, c.th));
        const size_t n = static_cast<size_t>(c.tw) * c.th * (c.target >> 28);
        std::memset(target->pixels, 0x11, n);
        ImagePtr source(vyk_image_new(c.source, c.sw, c.sh));
        std::memset(source->pixels, 0xee, static_cast<size_t>(c.sw) * c.sh * (c.source >> 28));
        vyk_image_set_error(kSentinel);
        if (c.alpha_helper)
            vyk_image_set_alpha_from_gray(target.get(), source.get());
        else
            vyk_image_insert_channel(target.get(), source.get(), 0);
        EXPECT_EQ(vyk_image_get_error(), c.error) << std::hex << c.target << " " << c.source;
        EXPECT_EQ(std::vector<uint8_t>(target->pixels, target->pixels + n), std::vector<uint8_t>(n, 0x11));
    }
}

TEST(Image, ErrorCodeIsPerThread)
{
    vyk_image_set_error(kSentinel);
    std::thread other([] {
        EXPECT_EQ(vyk_image_get_error(), 0);
        EXPECT_FALSE(vyk_image_new(0x0fffffff, 1, 1));
        EXPECT_EQ(vyk_image_get_error(), 6);
    });
    other.join();
    EXPECT_EQ(vyk_image_get_error(), kSentinel);
}

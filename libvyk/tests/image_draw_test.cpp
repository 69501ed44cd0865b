#include "libvyk/image_draw.h"

#include "libvyk/bitmap_fonts.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using vyk_test::ImagePtr;
using Points = std::set<std::pair<int, int>>;

ImagePtr blank(int w, int h, VykPixelFormat format = VYK_PIXEL_GRAY8)
{
    ImagePtr image(vyk_image_new(format, w, h));
    std::memset(image->pixels, 0, static_cast<size_t>(w) * h * (format >> 28));
    return image;
}

Points drawn(const VykImage* image)
{
    Points p;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (image->pixels[y * image->width + x])
                p.insert({ x, y });
    return p;
}

std::vector<std::string> picture(const VykImage* image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image->height; ++y) {
        std::string row;
        for (int x = 0; x < image->width; ++x)
            row += image->pixels[y * image->width + x] ? 'X' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(ImageDraw, PixelsUnderAMask)
{
    ImagePtr rgb = blank(2, 1, VYK_PIXEL_RGB24);
    std::memset(rgb->pixels, 0x11, 6);
    vyk_image_put_pixel(rgb.get(), 1, 0, 0xabcdef, 0x00ff00);
    EXPECT_EQ(std::vector<uint8_t>(rgb->pixels, rgb->pixels + 6),
        (std::vector<uint8_t> { 0x11, 0x11, 0x11, 0x11, 0xcd, 0x11 }));

    ImagePtr rgba = blank(1, 1, VYK_PIXEL_RGBA32);
    vyk_image_put_pixel(rgba.get(), 0, 0, 0x44332211, 0xffffffff);
    EXPECT_EQ(std::vector<uint8_t>(rgba->pixels, rgba->pixels + 4),
        (std::vector<uint8_t> { 0x11, 0x22, 0x33, 0x44 }));
    vyk_image_put_pixel(rgba.get(), 0, 0, 0, 0x0f0000f0); // partial bytes
    EXPECT_EQ(std::vector<uint8_t>(rgba->pixels, rgba->pixels + 4),
        (std::vector<uint8_t> { 0x01, 0x22, 0x33, 0x40 }));

    ImagePtr gray = blank(2, 2);
    vyk_image_put_pixel(gray.get(), 2, 0, 0xff, 0xff); // outside: ignored
    vyk_image_put_pixel(gray.get(), -1, 0, 0xff, 0xff);
    vyk_image_put_pixel(gray.get(), 1, 1, 0x1234, 0xffff); // the low byte only
    EXPECT_EQ(drawn(gray.get()), (Points { { 1, 1 } }));
    EXPECT_EQ(gray->pixels[3], 0x34);
    vyk_image_fill_masked(gray.get(), 0x80, 0xf0);
    EXPECT_EQ(std::vector<uint8_t>(gray->pixels, gray->pixels + 4),
        (std::vector<uint8_t> { 0x80, 0x80, 0x80, 0x84 }));
}

TEST(ImageDraw, Lines)
{
    struct Case {
        int x0, y0, x1, y1, width;
        uint32_t pattern;
        Points expected;
    };
    Points thick, dashed;
    for (int x = 0; x <= 9; ++x)
        for (int y = 9; y <= 11; ++y)
            thick.insert({ x, y });
    const Case cases[] = {
        { 5, 5, 1, 5, 1, ~0u,
            { { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 5, 5 } } }, // drawn from the smaller x
        { 0, 0, 3, 3, 1, ~0u, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } } }, // a tie is y-major
        { 0, 10, 9, 10, 3, ~0u, thick }, // width 3 about the line
        { 0, 5, 3, 5, 2, ~0u,
            { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 0, 5 }, { 1, 5 }, { 2, 5 }, { 3, 5 } } },
        { 0, 0, 6, 2, 1, ~0u, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 2 } } },
        { 2, 6, 0, 0, 1, ~0u, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 3 }, { 1, 4 }, { 1, 5 }, { 2, 6 } } },
        { 0, 4, 6, 2, 1, ~0u, { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 3 }, { 4, 3 }, { 5, 3 }, { 6, 2 } } },
        { -3, 1, 3, 1, 1, ~0u, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } } }, // clipped by the pixel writer
        { 0, 0, 60, 0, 1, 0x400000u, { { 0, 0 }, { 28, 0 }, { 56, 0 } } }, // bit 22 first, then every 28
        { 0, 0, 60, 0, 1, 0x1u, { { 22, 0 }, { 50, 0 } } }, // bit 0 is the 23rd pixel
        { 0, 0, 60, 0, 1, 0x8000000u, { { 23, 0 }, { 51, 0 } } }, // bit 27 follows bit 0
        { 0, 0, 9, 0, 1, 0x800000u, {} }, // bit 23 is never reached in the first cycle
        { 0, 0, 5, 0, 0, ~0u, {} },
    };
    for (const Case& c : cases) {
        ImagePtr image = blank(64, 16);
        vyk_image_draw_line(image.get(), c.x0, c.y0, c.x1, c.y1, c.width, c.pattern, 0xff, 0xff);
        EXPECT_EQ(drawn(image.get()), c.expected)
            << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ") width " << c.width
            << " pattern " << std::hex << c.pattern;
    }
}

TEST(ImageDraw, TextPlacesGlyphCells)
{
    ImagePtr image = blank(6, 8);
    EXPECT_EQ(vyk_image_draw_text(image.get(), 0, 0, "A", 0xff, 0xff, 0, 4 | 1), 1);
    EXPECT_EQ(picture(image.get()),
        (std::vector<std::string> { "......", //
            ".XX...", //
            "X..X..", //
            "X..X..", //
            "XXXX..", //
            "X..X..", //
            "X..X..", //
            "......" }));

    // Centred and middle: "AB" in the 8 x 13 font at (50, 50) starts at (42, 44).
    ImagePtr centred = blank(100, 100);
    vyk_image_draw_text(centred.get(), 50, 50, "AB", 0xff, 0xff, 2, 12 | 3);
    ImagePtr left = blank(100, 100);
    vyk_image_draw_text(left.get(), 42, 44, "AB", 0xff, 0xff, 2, 4 | 1);
    EXPECT_FALSE(drawn(left.get()).empty());
    EXPECT_EQ(drawn(centred.get()), drawn(left.get()));
    for (auto [x, y] : drawn(left.get())) {
        EXPECT_GE(x, 42);
        EXPECT_LT(x, 58);
        EXPECT_GE(y, 44);
        EXPECT_LT(y, 57);
    }
    // Right and bottom: the cell ends at the point.
    ImagePtr right = blank(30, 30);
    vyk_image_draw_text(right.get(), 20, 20, "W", 0xff, 0xff, 1, 8 | 2);
    ImagePtr same = blank(30, 30);
    vyk_image_draw_text(same.get(), 14, 10, "W", 0xff, 0xff, 1, 4 | 1);
    EXPECT_EQ(drawn(right.get()), drawn(same.get()));

    ImagePtr none = blank(30, 30);
    EXPECT_EQ(vyk_image_draw_text(none.get(), 5, 5, "W", 0xff, 0xff, 3, 4 | 1), 0);
    EXPECT_EQ(vyk_image_draw_text(none.get(), 5, 5, "W", 0xff, 0xff, 0, 4), 0);
    EXPECT_EQ(vyk_image_draw_text(none.get(), 5, 5, "W", 0xff, 0xff, 0, 1), 0);
    vyk_image_draw_text(none.get(), -300, 5, "Wide text far to the left", 0xff, 0xff, 2, 4 | 1);
    EXPECT_TRUE(drawn(none.get()).empty());
}

TEST(ImageDraw, FontsCoverTheCharacterSetWithinTheirCells)
{
    struct Font {
        const uint8_t* glyphs;
        int width, height;
    };
    const Font fonts[] = { { vyk_font_5x8, 5, 8 }, { vyk_font_6x10, 6, 10 }, { vyk_font_8x13, 8, 13 } };
    for (const Font& f : fonts) {
        std::vector<int> blank_codes;
        for (int code = 0; code < 256; ++code) {
            int ink = 0;
            for (int row = 0; row < f.height; ++row) {
                const uint8_t bits = f.glyphs[code * f.height + row];
                EXPECT_EQ(bits >> f.width, 0) << "font " << f.width << "x" << f.height << " code " << code;
                ink |= bits;
            }
            if (!ink)
                blank_codes.push_back(code);
        }
        EXPECT_EQ(blank_codes, (std::vector<int> { 32, 160 })) << "font " << f.width << "x" << f.height;
    }
}

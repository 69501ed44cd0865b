#include "libvyk/image_draw.h"

#include "libvyk/bitmap_fonts.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

struct Font {
    const uint8_t* glyphs;
    int width;
    int height;
};

constexpr Font kFonts[3] = { { vyk_font_5x8, 5, 8 }, { vyk_font_6x10, 6, 10 }, { vyk_font_8x13, 8, 13 } };

inline void blend_pixel(uint8_t* p, int bpp, uint32_t value, uint32_t mask)
{
    for (int k = 0; k < bpp; ++k) {
        const uint8_t m = static_cast<uint8_t>(mask >> (8 * k));
        const uint8_t v = static_cast<uint8_t>(value >> (8 * k));
        p[k] = static_cast<uint8_t>((p[k] & ~m) | (v & m));
    }
}

inline int drawable_bpp(const VykImage* image)
{
    if (!image || !image->pixels)
        return 0;
    const int bpp = static_cast<int>(image->format >> 28);
    return bpp == 1 || bpp == 3 || bpp == 4 ? bpp : 0;
}

} // namespace

void vyk_image_put_pixel(VykImage* image, int x, int y, uint32_t value, uint32_t mask)
{
    const int bpp = drawable_bpp(image);
    if (!bpp || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return;
    const size_t offset
        = (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x))
        * static_cast<size_t>(bpp);
    blend_pixel(image->pixels + offset, bpp, value, mask);
}

void vyk_image_fill_masked(VykImage* image, uint32_t value, uint32_t mask)
{
    const int bpp = drawable_bpp(image);
    if (!bpp || image->width <= 0 || image->height <= 0)
        return;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    uint8_t* p = image->pixels;
    for (size_t i = 0; i < count; ++i, p += bpp)
        blend_pixel(p, bpp, value, mask);
}

void vyk_image_draw_line(VykImage* image, int x0, int y0, int x1, int y1, int width, uint32_t pattern,
    uint32_t value, uint32_t mask)
{
    if (!drawable_bpp(image))
        return;
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
    const int64_t dy = std::llabs(static_cast<int64_t>(y1) - y0);
    const bool x_major = dx > dy;
    // Major and minor coordinates of both ends, drawn from the smaller major coordinate.
    int64_t a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
    int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const int64_t major_delta = x_major ? dx : dy;
    const int64_t minor_delta = x_major ? dy : dx;
    const int64_t step = b1 >= b0 ? 1 : -1;
    int64_t minor = b0 - width / 2;
    int64_t error = 0;
    uint32_t bit = 0x800000u;
    for (int64_t major = a0; major <= a1; ++major) {
        bit = bit == 1u ? 0x8000000u : bit >> 1;
        if (error >= major_delta) {
            error -= major_delta;
            minor += step;
        }
        if (pattern & bit) {
            for (int i = 0; i < width; ++i) {
                const int64_t m = minor + i;
                const int64_t px = x_major ? major : m, py = x_major ? m : major;
                if (px >= 0 && py >= 0 && px < image->width && py < image->height)
                    vyk_image_put_pixel(image, static_cast<int>(px), static_cast<int>(py), value, mask);
            }
        }
        error += minor_delta;
    }
}

int vyk_image_draw_text(
    VykImage* image, int x, int y, const char* text, uint32_t value, uint32_t mask, int font, int align)
{
    if (!image || !text || font < 0 || font > 2)
        return 0;
    const int horizontal = align & 12, vertical = align & 3;
    if (!horizontal || !vertical)
        return 0;
    const Font& f = kFonts[font];
    const int64_t text_width = static_cast<int64_t>(std::strlen(text)) * f.width;
    int64_t left = x;
    if (horizontal == 8)
        left = x - text_width;
    else if (horizontal == 12)
        left = x - text_width / 2;
    int64_t top = y;
    if (vertical == 2)
        top = y - f.height;
    else if (vertical == 3)
        top = y - f.height / 2;
    for (const char* c = text; *c; ++c, left += f.width) {
        const uint8_t* glyph = f.glyphs + static_cast<size_t>(static_cast<unsigned char>(*c)) * f.height;
        for (int i = 0; i < f.height; ++i) {
            for (int j = 0; j < f.width; ++j) {
                const int64_t px = left + j, py = top + i;
                if (((glyph[i] >> j) & 1) && px >= 0 && py >= 0 && px < image->width && py < image->height)
                    vyk_image_put_pixel(image, static_cast<int>(px), static_cast<int>(py), value, mask);
            }
        }
    }
    return 1;
}

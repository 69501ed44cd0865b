#include "libvyk/image_convert.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using vyk_test::ImagePtr;

constexpr VykPixelFormat kAll[12] = {
    VYK_PIXEL_GRAY8,
    VYK_PIXEL_INDEXED8,
    VYK_PIXEL_RGB24,
    VYK_PIXEL_BGR24,
    VYK_PIXEL_RGBA32,
    VYK_PIXEL_ARGB32,
    VYK_PIXEL_BGRA32,
    VYK_PIXEL_ABGR32,
    VYK_PIXEL_YCBCR24,
    VYK_PIXEL_YCBCR24_FULL,
    VYK_PIXEL_YCBCRA32,
    VYK_PIXEL_YCBCRA32_FULL,
};

ImagePtr make(VykPixelFormat format, int w, int h, const std::vector<uint8_t>& bytes)
{
    ImagePtr image(vyk_image_new(format, w, h));
    EXPECT_EQ(bytes.size(), static_cast<size_t>(w) * h * (format >> 28));
    std::memcpy(image->pixels, bytes.data(), bytes.size());
    if (image->palette)
        std::memset(image->palette, 0, 1024);
    return image;
}

std::vector<uint8_t> pixels_of(const VykImage* image)
{
    return std::vector<uint8_t>(image->pixels,
        image->pixels + static_cast<size_t>(image->width) * image->height * (image->format >> 28));
}

// The colour rules, one pixel at a time, reading the byte positions from the format words at run
// time: an independent oracle for the specialised conversion loops.
int nib(VykPixelFormat f, int shift)
{
    return static_cast<int>((f >> shift) & 0xf);
}
bool is_ycc(VykPixelFormat f)
{
    return nib(f, 8) != 0xf && f != VYK_PIXEL_GRAY8;
}
bool is_full(VykPixelFormat f)
{
    return (nib(f, 8) & 8) != 0;
}
bool has_alpha(VykPixelFormat f)
{
    return nib(f, 12) != 0xf && f != VYK_PIXEL_INDEXED8;
}
int clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

struct Rgb {
    int r, g, b;
};
struct Ycc {
    int y, cb, cr;
};

Ycc forward(bool full, Rgb c)
{
    if (full)
        return { (2449 * c.r + 4809 * c.g + 934 * c.b) / 8192,
            (4101 * c.b - 2717 * c.g - 1384 * c.r) / 8192 + 128,
            (4095 * c.r - 3429 * c.g - 666 * c.b) / 8192 + 128 };
    return { (2103 * c.r + 4129 * c.g + 802 * c.b) / 8192 + 16,
        (3598 * c.b - 2383 * c.g - 1214 * c.r) / 8192 + 128,
        (3598 * c.r - 3012 * c.g - 585 * c.b) / 8192 + 128 };
}

Rgb inverse(bool full, Ycc c)
{
    const int cb = c.cb - 128, cr = c.cr - 128;
    if (full)
        return { clamp255((8192 * c.y + 11493 * cr) / 8192),
            clamp255((8192 * c.y - 2818 * cb - 5849 * cr) / 8192),
            clamp255((8192 * c.y + 14500 * cb) / 8192) };
    const int ys = 9538 * (c.y - 16);
    return { clamp255((ys + 13074 * cr) / 8192), clamp255((ys - 3209 * cb - 6659 * cr) / 8192),
        clamp255((ys + 16525 * cb) / 8192) };
}

std::vector<uint8_t> oracle(VykPixelFormat dst, VykPixelFormat src, const uint8_t* p, const uint8_t* palette)
{
    const int a = has_alpha(src) ? p[nib(src, 12) & 7] : 0;
    std::vector<uint8_t> out(dst >> 28);
    if (dst == VYK_PIXEL_GRAY8) {
        if (src == VYK_PIXEL_GRAY8 || is_ycc(src)) {
            out[0] = p[0];
        } else {
            const uint8_t* c = src == VYK_PIXEL_INDEXED8 ? palette + 4 * p[0] : nullptr;
            const int r = c ? c[0] : p[nib(src, 24) & 7], g = c ? c[1] : p[nib(src, 20) & 7],
                      b = c ? c[2] : p[nib(src, 16) & 7];
            out[0] = static_cast<uint8_t>((30u * r + 59u * g + 11u * b) / 100u);
        }
        return out;
    }
    Rgb rgb {};
    Ycc ycc {};
    bool known_ycc = false;
    if (src == VYK_PIXEL_GRAY8) {
        rgb = { p[0], p[0], p[0] };
        ycc = { p[0], 128, 128 };
        known_ycc = true;
    } else if (src == VYK_PIXEL_INDEXED8) {
        rgb = { palette[4 * p[0]], palette[4 * p[0] + 1], palette[4 * p[0] + 2] };
    } else if (is_ycc(src)) {
        rgb = inverse(is_full(src), { p[0], p[1], p[2] });
    } else {
        rgb = { p[nib(src, 24) & 7], p[nib(src, 20) & 7], p[nib(src, 16) & 7] };
    }
    if (is_ycc(dst)) {
        if (is_ycc(src) && is_full(src) == is_full(dst))
            ycc = { p[0], p[1], p[2] };
        else if (!known_ycc)
            ycc = forward(is_full(dst), rgb); // also the route between the two YCbCr ranges
        out[0] = static_cast<uint8_t>(ycc.y);
        out[1] = static_cast<uint8_t>(ycc.cb);
        out[2] = static_cast<uint8_t>(ycc.cr);
    } else {
        out[nib(dst, 24) & 7] = static_cast<uint8_t>(rgb.r);
        out[nib(dst, 20) & 7] = static_cast<uint8_t>(rgb.g);
        out[nib(dst, 16) & 7] = static_cast<uint8_t>(rgb.b);
    }
    if (has_alpha(dst))
        out[nib(dst, 12) & 7] = static_cast<uint8_t>(a);
    return out;
}

// A 7 x 3 source with extreme bytes in its first pixels and seeded random bytes after them (21
// pixels: the four-pixel loops also meet a remainder); an indexed source uses at most 21 palette
// entries, so quantising it keeps every colour exactly.
ImagePtr sample(VykPixelFormat format, unsigned seed)
{
    const int w = 7, h = 3, bpp = static_cast<int>(format >> 28);
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * bpp);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i < static_cast<size_t>(bpp) ? 0 : i < 2u * bpp ? 255 : static_cast<uint8_t>(rng());
    if (format == VYK_PIXEL_INDEXED8)
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 3);
    ImagePtr image = make(format, w, h, bytes);
    if (image->palette)
        for (int i = 0; i < 1024; ++i)
            image->palette[i] = static_cast<uint8_t>(rng());
    return image;
}

// Reads the binary PNM files of the reference fixture (P5 gray, P6 three channels).
ImagePtr read_pnm(const std::string& name, VykPixelFormat format)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/convert_reference/" + name, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(magic, (format >> 28) == 1 ? "P5" : "P6") << name;
    EXPECT_EQ(bytes.size(), static_cast<size_t>(w) * h * (format >> 28)) << name;
    return make(format, w, h, bytes);
}

int max_difference(const VykImage* a, const VykImage* b)
{
    const std::vector<uint8_t> p = pixels_of(a), q = pixels_of(b);
    EXPECT_EQ(p.size(), q.size());
    int worst = 0;
    for (size_t i = 0; i < std::min(p.size(), q.size()); ++i)
        worst = std::max(worst, std::abs(p[i] - q[i]));
    return worst;
}

} // namespace

TEST(ImageConvert, AgreesWithAnIndependentReferenceOnAPhotograph)
{
    ImagePtr rgb = read_pnm("photo_rgb.ppm", VYK_PIXEL_RGB24);
    ImagePtr gray_ref = read_pnm("photo_gray.pgm", VYK_PIXEL_GRAY8);
    ImagePtr ycc_ref = read_pnm("photo_ycbcr.ppm", VYK_PIXEL_YCBCR24_FULL);
    ImagePtr back_ref = read_pnm("photo_ycbcr_to_rgb.ppm", VYK_PIXEL_RGB24);

    ImagePtr gray(vyk_image_convert(rgb.get(), VYK_PIXEL_GRAY8));
    ImagePtr ycc(vyk_image_convert(rgb.get(), VYK_PIXEL_YCBCR24_FULL));
    ImagePtr back(vyk_image_convert(ycc_ref.get(), VYK_PIXEL_RGB24));
    // Our divisions truncate where the reference rounds, and the gray weights are 30/59/11.
    EXPECT_LE(max_difference(gray.get(), gray_ref.get()), 1);
    EXPECT_LE(max_difference(ycc.get(), ycc_ref.get()), 1);
    EXPECT_LE(max_difference(back.get(), back_ref.get()), 1);
    // The same through a four-byte layout.
    ImagePtr bgra(vyk_image_convert(rgb.get(), VYK_PIXEL_BGRA32));
    ImagePtr gray2(vyk_image_convert(bgra.get(), VYK_PIXEL_GRAY8));
    EXPECT_LE(max_difference(gray2.get(), gray_ref.get()), 1);
}

TEST(ImageConvert, GoldenPixels)
{
    struct Case {
        VykPixelFormat src;
        std::vector<uint8_t> in;
        VykPixelFormat dst;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        { VYK_PIXEL_RGB24, { 10, 20, 30 }, VYK_PIXEL_GRAY8, { 18 } }, // (300 + 1180 + 330) / 100
        { VYK_PIXEL_BGRA32, { 30, 20, 10, 99 }, VYK_PIXEL_GRAY8, { 18 } },
        { VYK_PIXEL_GRAY8, { 200 }, VYK_PIXEL_YCBCR24, { 200, 128, 128 } }, // gray is taken as Y unchanged
        { VYK_PIXEL_YCBCR24, { 200, 128, 128 }, VYK_PIXEL_RGB24, { 214, 214, 214 } }, // 9538 * 184 / 8192
        { VYK_PIXEL_RGB24, { 255, 255, 255 }, VYK_PIXEL_YCBCR24_FULL, { 255, 128, 128 } },
        { VYK_PIXEL_RGB24, { 255, 0, 0 }, VYK_PIXEL_YCBCR24_FULL, { 76, 85, 255 } },
        { VYK_PIXEL_RGB24, { 255, 0, 0 }, VYK_PIXEL_YCBCR24, { 81, 91, 239 } },
        { VYK_PIXEL_RGB24, { 0, 0, 255 }, VYK_PIXEL_YCBCR24,
            { 40, 239, 110 } }, // Cr: -149175 / 8192 truncates to -18
        { VYK_PIXEL_YCBCR24_FULL, { 0, 128, 255 }, VYK_PIXEL_RGB24, { 178, 0, 0 } }, // clamped
        { VYK_PIXEL_RGB24, { 1, 2, 3 }, VYK_PIXEL_ARGB32, { 0, 1, 2, 3 } }, // alpha 0, not 255
        { VYK_PIXEL_ARGB32, { 9, 1, 2, 3 }, VYK_PIXEL_ABGR32, { 9, 3, 2, 1 } },
        { VYK_PIXEL_ARGB32, { 9, 1, 2, 3 }, VYK_PIXEL_YCBCRA32_FULL,
            { 1, 128, 128, 9 } }, // Cr -4761 / 8192 is 0
        { VYK_PIXEL_YCBCRA32, { 16, 128, 128, 7 }, VYK_PIXEL_YCBCRA32_FULL, { 0, 128, 128, 7 } },
        { VYK_PIXEL_YCBCR24_FULL, { 255, 128, 128 }, VYK_PIXEL_YCBCR24, { 234, 128, 128 } },
        { VYK_PIXEL_YCBCRA32, { 50, 60, 70, 8 }, VYK_PIXEL_GRAY8, { 50 } },
        { VYK_PIXEL_GRAY8, { 77 }, VYK_PIXEL_BGRA32, { 77, 77, 77, 0 } },
    };
    for (const Case& c : cases) {
        ImagePtr src = make(c.src, 1, 1, c.in);
        ImagePtr dst(vyk_image_convert(src.get(), c.dst));
        ASSERT_TRUE(dst);
        EXPECT_EQ(dst->format, c.dst);
        EXPECT_EQ(pixels_of(dst.get()), c.out) << std::hex << c.src << " -> " << c.dst;
    }
}

TEST(ImageConvert, EveryPairFollowsTheColourRules)
{
    for (VykPixelFormat s : kAll) {
        ImagePtr src = sample(s, s);
        const size_t count = 21;
        const int sb = static_cast<int>(s >> 28);
        for (VykPixelFormat d : kAll) {
            ImagePtr dst(vyk_image_convert(src.get(), d));
            ASSERT_TRUE(dst) << std::hex << s << " -> " << d;
            ASSERT_EQ(dst->format, d);
            ASSERT_EQ(dst->width, 7);
            ASSERT_EQ(dst->height, 3);
            const int db = static_cast<int>(d >> 28);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = src->pixels + i * sb;
                std::vector<uint8_t> got(dst->pixels + i * db, dst->pixels + (i + 1) * db);
                if (d == VYK_PIXEL_INDEXED8) {
                    // The palette entry of the pixel shows the source colour exactly.
                    const uint8_t* e = dst->palette + 4 * got[0];
                    got = { e[0], e[1], e[2] };
                    EXPECT_EQ(got, oracle(VYK_PIXEL_RGB24, s, p, src->palette))
                        << std::hex << s << " -> " << d << std::dec << " pixel " << i;
                } else {
                    EXPECT_EQ(got, oracle(d, s, p, src->palette))
                        << std::hex << s << " -> " << d << std::dec << " pixel " << i;
                }
            }
        }
    }
}

TEST(ImageConvert, RefusesBadArguments)
{
    ImagePtr src = sample(VYK_PIXEL_RGB24, 1);
    struct Case {
        const VykImage* image;
        VykPixelFormat target;
        int error; // 99: untouched
    };
    VykImage no_format = *src;
    no_format.format = 0;
    const Case cases[] = {
        { nullptr, VYK_PIXEL_RGB24, 6 },
        { src.get(), 0, 6 },
        { &no_format, VYK_PIXEL_RGB24, 6 },
        { src.get(), 0x2fffffff, 99 },
        { src.get(), 0x3012fff0, 99 },
    };
    for (const Case& c : cases) {
        vyk_image_set_error(99);
        EXPECT_FALSE(vyk_image_convert(c.image, c.target));
        EXPECT_EQ(vyk_image_get_error(), c.error) << std::hex << c.target;
    }
    vyk_image_set_error(99);
    EXPECT_FALSE(vyk_image_clone(nullptr));
    EXPECT_EQ(vyk_image_get_error(), 0);
}

TEST(ImageConvert, EmptyImagesConvertToEmptyImages)
{
    ImagePtr src(vyk_image_new(VYK_PIXEL_RGB24, 0, 7));
    for (VykPixelFormat d : kAll) {
        ImagePtr dst(vyk_image_convert(src.get(), d));
        ASSERT_TRUE(dst);
        EXPECT_EQ(dst->format, d);
        EXPECT_EQ(dst->width, 0);
        EXPECT_EQ(dst->height, 7);
    }
}

TEST(ImageConvert, CloneIsAnIndependentCopy)
{
    ImagePtr src = sample(VYK_PIXEL_BGRA32, 3);
    ImagePtr copy(vyk_image_clone(src.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->pixels, src->pixels);
    EXPECT_EQ(pixels_of(copy.get()), pixels_of(src.get()));
    copy->pixels[0] ^= 0xff;
    EXPECT_NE(pixels_of(copy.get()), pixels_of(src.get()));

    // An indexed image gets a newly built palette showing the same colours.
    ImagePtr indexed = sample(VYK_PIXEL_INDEXED8, 4);
    ImagePtr again(vyk_image_clone(indexed.get()));
    ASSERT_TRUE(again);
    ImagePtr a(vyk_image_convert(indexed.get(), VYK_PIXEL_RGB24));
    ImagePtr b(vyk_image_convert(again.get(), VYK_PIXEL_RGB24));
    EXPECT_EQ(pixels_of(a.get()), pixels_of(b.get()));
}

TEST(ImageConvert, QuantizeKeepsAtMostNColours)
{
    // A smooth 64 x 64 gradient of 4096 colours.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            bytes.insert(bytes.end(), { static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 100 });
    ImagePtr src = make(VYK_PIXEL_RGB24, 64, 64, bytes);
    std::vector<double> errors;
    for (int n : { 1, 2, 16, 256 }) {
        ImagePtr q(vyk_image_quantize(src.get(), n));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->format, VYK_PIXEL_INDEXED8);
        std::set<int> used(q->pixels, q->pixels + 64 * 64);
        EXPECT_EQ(static_cast<int>(used.size()), n);
        EXPECT_LT(*used.rbegin(), n);
        // The mean distance of each pixel from its palette colour shrinks as colours are added.
        long long error = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            const uint8_t* e = q->palette + 4 * q->pixels[i];
            error += std::abs(e[0] - bytes[3 * i]) + std::abs(e[1] - bytes[3 * i + 1])
                + std::abs(e[2] - bytes[3 * i + 2]);
        }
        errors.push_back(static_cast<double>(error) / (64 * 64));
    }
    for (size_t i = 1; i < errors.size(); ++i)
        EXPECT_LT(errors[i], errors[i - 1]) << "step " << i;
    EXPECT_LT(errors.back(), 16.0) << "256 colours for a two-channel gradient";
    // Out-of-range counts are taken into 1..256 rather than overrunning the palette.
    ImagePtr one(vyk_image_quantize(src.get(), 0));
    ASSERT_TRUE(one);
    EXPECT_EQ(std::set<int>(one->pixels, one->pixels + 64 * 64).size(), 1u);
    ImagePtr many(vyk_image_quantize(src.get(), 5000));
    ASSERT_TRUE(many);
    EXPECT_LE(std::set<int>(many->pixels, many->pixels + 64 * 64).size(), 256u);
}

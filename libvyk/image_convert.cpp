/*
 * Converts images between the twelve pixel formats and reduces them to indexed-8 with an octree.
 * vyk_image_convert looks up both format words in kFormats. An indexed-8 target goes to
 * vyk_image_quantize, matching formats are copied as bytes, and every other pair calls
 * kConvert[target][source]. kConvert is a 12 by 12 table of loops specialised at compile time
 * through Fmt. Each loop decodes a pixel into RGB or YCbCr plus alpha and writes it in the target
 * layout. Quantisation first converts to RGB24, so every source reaches the octree as three-byte
 * colours.
 */
#include "libvyk/image_convert.h"

#include "libvyk/mem.h"
#include "libvyk/quantize.h"

#include <array>
#include <cstring>

namespace {

// How a format's pixel is read or written.
enum class Kind { gray, indexed, rgb, ycc_studio, ycc_full };

// This order fixes both the indices format_index returns and the layout of kConvert, so the two
// stay aligned.
constexpr VykPixelFormat kFormats[12] = {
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

int format_index(VykPixelFormat f)
{
    for (int i = 0; i < 12; ++i)
        if (kFormats[i] == f)
            return i;
    // Gives -1 for any word outside the twelve, and vyk_image_convert returns null for it.
    return -1;
}

// Compile-time view of one format word.
template <VykPixelFormat F> struct Fmt {
    static constexpr int bpp = static_cast<int>(F >> 28);
    static constexpr int r = (F >> 24) & 7;
    static constexpr int g = (F >> 20) & 7;
    static constexpr int b = (F >> 16) & 7;
    // Indexed-8 has 0 in this nibble for its palette index, not for alpha, so it is excluded by
    // name.
    static constexpr bool has_alpha = ((F >> 12) & 0xf) != 0xf && F != VYK_PIXEL_INDEXED8;
    static constexpr int a = (F >> 12) & 7;
    // Gray and indexed are matched by the whole word. Otherwise a Y nibble of 0xf means RGB and
    // bit 3 of it means full range; e.g. 0x3ffff812 is ycc_full.
    static constexpr Kind kind = F == VYK_PIXEL_GRAY8 ? Kind::gray
        : F == VYK_PIXEL_INDEXED8                     ? Kind::indexed
        : ((F >> 8) & 0xf) == 0xf                     ? Kind::rgb
        : ((F >> 8) & 8) != 0                         ? Kind::ycc_full
                                                      : Kind::ycc_studio;
};

inline uint8_t clamp_byte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Fixed point with 13 fractional bits; the divisions truncate toward zero as the colour rules
// require, so they are not shifts for the signed sums.
struct Ycc {
    int y, cb, cr;
};

inline Ycc studio_forward(int r, int g, int b)
{
    // Black gives (16, 128, 128). White gives Y 234, because 7034 x 255 / 8192 truncates to 218.
    return { (2103 * r + 4129 * g + 802 * b) / 8192 + 16, (3598 * b - 2383 * g - 1214 * r) / 8192 + 128,
        (3598 * r - 3012 * g - 585 * b) / 8192 + 128 };
}

inline Ycc full_forward(int r, int g, int b)
{
    // The luma weights sum to 8192, so a gray (v, v, v) gives Y = v and Cb = Cr = 128.
    return { (2449 * r + 4809 * g + 934 * b) / 8192, (4101 * b - 2717 * g - 1384 * r) / 8192 + 128,
        (4095 * r - 3429 * g - 666 * b) / 8192 + 128 };
}

struct Rgb {
    int r, g, b;
};

// (30 R + 59 G + 11 B) / 100. The sum never exceeds 25500, where the quotient equals
// (sum x 5243) >> 19 exactly, a form that vectorises in 32-bit lanes.
inline unsigned gray_of(int r, int g, int b)
{
    const unsigned sum = static_cast<unsigned>(30 * r + 59 * g + 11 * b);
    // Example: white gives a sum of 25500, and 25500 x 5243 = 133696500, which shifted right by 19
    // is 255. The product stays below 2^32.
    return (sum * 5243u) >> 19;
}

inline Rgb studio_inverse(int y, int cb, int cr)
{
    // The factor 9538 / 8192 stretches Y 16 to 235 over 0 to 255. With neutral chroma, Y 16 gives
    // 0 and Y 235 gives 2088822 / 8192 = 254.
    const int ys = 9538 * (y - 16);
    cb -= 128;
    cr -= 128;
    return { clamp_byte((ys + 13074 * cr) / 8192), clamp_byte((ys - 3209 * cb - 6659 * cr) / 8192),
        clamp_byte((ys + 16525 * cb) / 8192) };
}

inline Rgb full_inverse(int y, int cb, int cr)
{
    // Y has a scale of 1 here, so Y 255 with Cb = Cr = 128 gives (255, 255, 255).
    const int ys = 8192 * y;
    cb -= 128;
    cr -= 128;
    return { clamp_byte((ys + 11493 * cr) / 8192), clamp_byte((ys - 2818 * cb - 5849 * cr) / 8192),
        clamp_byte((ys + 14500 * cb) / 8192) };
}

// Every loop is also built for AVX2 and picked at load time; the arithmetic is integer only, so
// both builds give the same bytes. Clang does not clone templates, so it builds the default only;
// nor does a ThreadSanitizer build, whose load-time resolvers would run before its runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VYK_CONVERT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VYK_CONVERT_CLONES
#endif

// One specialised loop per (target, source) pair: every decision below is made at compile time.
template <VykPixelFormat D, VykPixelFormat S>
VYK_CONVERT_CLONES void convert_pixels(
    uint8_t* __restrict dst, const uint8_t* __restrict src, size_t count, const uint8_t* __restrict palette)
{
    using SF = Fmt<S>;
    using DF = Fmt<D>;
    for (size_t i = 0; i < count; ++i, src += SF::bpp, dst += DF::bpp) {
        // The defaults are neutral chroma and alpha 0. A source without alpha therefore writes
        // alpha 0, and a gray source carries neutral chroma.
        int r = 0, g = 0, b = 0, y = 0, cb = 128, cr = 128, a = 0;
        if constexpr (SF::kind == Kind::gray) {
            // A gray source fills both RGB and Y. Gray to RGB repeats the value, and gray to YCbCr
            // copies it as Y in either range.
            r = g = b = y = src[0];
        } else if constexpr (SF::kind == Kind::indexed) {
            // Palette entries are four bytes, and byte 3 is not read.
            const uint8_t* e = palette + 4 * src[0];
            r = e[0];
            g = e[1];
            b = e[2];
        } else if constexpr (SF::kind == Kind::rgb) {
            r = src[SF::r];
            g = src[SF::g];
            b = src[SF::b];
        } else {
            y = src[0];
            cb = src[1];
            cr = src[2];
        }
        if constexpr (SF::has_alpha)
            a = src[SF::a];

        constexpr bool src_is_rgb = SF::kind == Kind::indexed || SF::kind == Kind::rgb;
        constexpr bool src_is_ycc = SF::kind == Kind::ycc_studio || SF::kind == Kind::ycc_full;

        if constexpr (DF::kind == Kind::gray) {
            // A YCbCr source passes its Y through unchanged, whatever its range.
            if constexpr (src_is_rgb)
                dst[0] = static_cast<uint8_t>(gray_of(r, g, b));
            else
                dst[0] = static_cast<uint8_t>(y);
        } else if constexpr (DF::kind == Kind::rgb) {
            // RGB and indexed sources have already filled r, g and b. Only YCbCr needs inverting
            // here, and that result is clamped.
            if constexpr (SF::kind == Kind::ycc_studio) {
                const Rgb c = studio_inverse(y, cb, cr);
                r = c.r, g = c.g, b = c.b;
            } else if constexpr (SF::kind == Kind::ycc_full) {
                const Rgb c = full_inverse(y, cb, cr);
                r = c.r, g = c.g, b = c.b;
            }
            dst[DF::r] = static_cast<uint8_t>(r);
            dst[DF::g] = static_cast<uint8_t>(g);
            dst[DF::b] = static_cast<uint8_t>(b);
        } else {
            // YCbCr targets. Between the two ranges the colour travels through clamped RGB.
            Ycc c { y, cb, cr };
            if constexpr (DF::kind == Kind::ycc_studio) {
                if constexpr (src_is_rgb) {
                    c = studio_forward(r, g, b);
                } else if constexpr (SF::kind == Kind::ycc_full) {
                    const Rgb t = full_inverse(y, cb, cr);
                    c = studio_forward(t.r, t.g, t.b);
                }
            } else {
                if constexpr (src_is_rgb) {
                    c = full_forward(r, g, b);
                } else if constexpr (SF::kind == Kind::ycc_studio) {
                    const Rgb t = studio_inverse(y, cb, cr);
                    c = full_forward(t.r, t.g, t.b);
                }
            }
            static_assert(src_is_rgb || src_is_ycc || SF::kind == Kind::gray);
            dst[0] = static_cast<uint8_t>(c.y);
            dst[1] = static_cast<uint8_t>(c.cb);
            dst[2] = static_cast<uint8_t>(c.cr);
        }
        if constexpr (DF::has_alpha)
            dst[DF::a] = static_cast<uint8_t>(a);
    }
}

// Three-byte colour to a four-byte layout with the same colour positions (alpha 0). Four pixels
// are twelve bytes, read as three little-endian words and cut into four; the loop never reads
// past the source, and the last pixels are done byte-wise.
template <>
VYK_CONVERT_CLONES void convert_pixels<VYK_PIXEL_BGRA32, VYK_PIXEL_BGR24>(
    uint8_t* __restrict dst, const uint8_t* __restrict src, size_t count, const uint8_t*)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4, src += 12, dst += 16) {
        uint32_t w[3];
        std::memcpy(w, src, 12);
        // Bytes 0-2, 3-5, 6-8 and 9-11 become the four pixels, each with a zero top byte as alpha.
        // For example, pixel 1 takes byte 3 from w[0] and bytes 4 and 5 from w[1]. Six pixels take
        // one block step and then two byte-wise steps.
        const uint32_t p[4] = { w[0] & 0x00ffffffu, (w[0] >> 24) | ((w[1] & 0xffffu) << 8),
            (w[1] >> 16) | ((w[2] & 0xffu) << 16), w[2] >> 8 };
        std::memcpy(dst, p, 16);
    }
    for (; i < count; ++i, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 0;
    }
}

template <>
void convert_pixels<VYK_PIXEL_RGBA32, VYK_PIXEL_RGB24>(
    uint8_t* __restrict dst, const uint8_t* __restrict src, size_t count, const uint8_t* palette)
{
    // Both pairs keep the colour at bytes 0 to 2 in the same order and put alpha at byte 3, so the
    // same copy serves both.
    convert_pixels<VYK_PIXEL_BGRA32, VYK_PIXEL_BGR24>(dst, src, count, palette);
}

using ConvertFn = void (*)(uint8_t*, const uint8_t*, size_t, const uint8_t*);

template <size_t D, size_t... S> constexpr std::array<ConvertFn, 12> row_of(std::index_sequence<S...>)
{
    // One entry per source for target D. Entries for an indexed-8 target or for matching formats
    // are built, but vyk_image_convert never calls them.
    return { &convert_pixels<kFormats[D], kFormats[S]>... };
}

template <size_t... D> constexpr std::array<std::array<ConvertFn, 12>, 12> table_of(std::index_sequence<D...>)
{
    return { row_of<D>(std::make_index_sequence<12>())... };
}

// kConvert[target][source]
constexpr auto kConvert = table_of(std::make_index_sequence<12>());

} // namespace

VykImage* vyk_image_convert(const VykImage* image, VykPixelFormat format)
{
    if (!image || format == 0 || image->format == 0) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return nullptr;
    }
    const int d = format_index(format);
    // An unknown target returns null without an error code, whereas an unknown source sets error
    // 6.
    if (d < 0)
        return nullptr;
    const int s = format_index(image->format);
    if (s < 0) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return nullptr;
    }
    if (format == VYK_PIXEL_INDEXED8)
        return vyk_image_quantize(image, 256);

    VykImage* out = vyk_image_new(format, image->width, image->height);
    if (!out)
        return nullptr;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    // An empty result is returned without the source pixels being read.
    if (count == 0)
        return out;
    if (!image->pixels) {
        vyk_image_free(out);
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return nullptr;
    }
    if (format == image->format)
        vyk_mem_copy(out->pixels, image->pixels, count * (format >> 28));
    else
        kConvert[d][s](out->pixels, image->pixels, count, image->palette);
    return out;
}

VykImage* vyk_image_clone(const VykImage* image)
{
    if (!image) {
        // A null image resets the thread's error code to 0 instead of recording a failure.
        vyk_image_set_error(0);
        return nullptr;
    }
    // An indexed-8 image is not byte-copied here; it goes through vyk_image_quantize with 256
    // colours.
    return vyk_image_convert(image, image->format);
}

VykImage* vyk_image_quantize(const VykImage* image, int n)
{
    if (!image)
        return nullptr;
    // The palette has 256 entries and a tree needs one leaf at least.
    n = n < 1 ? 1 : n > 256 ? 256 : n;
    VykImage* out = vyk_image_new(VYK_PIXEL_INDEXED8, image->width, image->height);
    if (!out)
        return nullptr;
    // Entries the tree does not fill stay zero, and an empty image still gets a defined palette.
    vyk_mem_zero(out->palette, 1024);
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    if (count == 0)
        return out;
    // Every source format reaches the tree as RGB24 triples; indexed-8 sources are expanded
    // through their palette.
    VykImage* rgb = vyk_image_convert(image, VYK_PIXEL_RGB24);
    if (!rgb) {
        vyk_image_free(out);
        return nullptr;
    }
    VykOctree* tree = vyk_octree_new();
    if (!tree) {
        vyk_image_free(rgb);
        vyk_image_free(out);
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        return nullptr;
    }
    const uint8_t* p = rgb->pixels;
    // All colours are added before vyk_octree_reduce runs with n. The palette is written before
    // any pixel is looked up.
    for (size_t i = 0; i < count; ++i)
        vyk_octree_add_color(tree, p + 3 * i);
    vyk_octree_reduce(tree, n);
    vyk_octree_write_palette(tree, out->palette);
    for (size_t i = 0; i < count; ++i)
        out->pixels[i] = static_cast<uint8_t>(vyk_octree_lookup(tree, p + 3 * i));
    // The tree and the RGB24 copy are freed, so only out remains for the caller.
    vyk_octree_free(tree);
    vyk_image_free(rgb);
    return out;
}

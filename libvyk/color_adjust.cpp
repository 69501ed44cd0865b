/*
 * Adjusts, blends and radially resamples images. Brightness/contrast and channel offsets each
 * become a Rule, a gain and offset per byte position of a four-byte pixel. The positions come from
 * the format word's nibbles: the top nibble is bytes per pixel, and the red, green, blue and alpha
 * nibbles give byte positions, or 0xf when absent. The rule runs either through lookup tables or
 * through a sixteen-byte lane path picked by use_lanes. Blending mixes two images over their
 * common size by one weight or a one-byte mask. Radial resampling maps each destination pixel
 * through a factor of its normalised radius to a source pixel.
 */
#include "libvyk/color_adjust.h"

#include "libvyk/mem.h"
#include "libvyk/sysinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

size_t pixel_count(const VykImage* image)
{
    // Nonpositive sizes count as no pixels, so the loops do nothing; the product is taken in
    // size_t rather than int.
    if (image->width <= 0 || image->height <= 0)
        return 0;
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

// Source and destination of one four-byte format and one size.
bool check_pair(const VykImage* dst, const VykImage* src)
{
    // The top nibble of the format is bytes per pixel; only four-byte formats pass, and the error
    // code tells which check failed.
    if (!dst || !src || dst->format != src->format || (src->format >> 28) != 4) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return false;
    }
    if (dst->width != src->width || dst->height != src->height) {
        vyk_image_set_error(VYK_IMAGE_ERR_SIZE);
        return false;
    }
    return true;
}

int alpha_byte(VykPixelFormat f)
{
    // Bits 12 to 15 name the alpha byte: 0xf means none (-1), otherwise the low three bits are its
    // position, so nibble 3 means byte 3.
    const int nibble = static_cast<int>((f >> 12) & 0xf);
    return nibble == 0xf ? -1 : nibble & 7;
}

// Per byte position of the pixel: out = clamp(offset + ((v * gain) >> 7)). Both adjustments are
// this rule: brightness/contrast with one gain and offset for the colour bytes and the identity
// for alpha, channel offsets with gain 128 everywhere.
struct Rule {
    int gain[4];
    int offset[4];
};

Rule brightness_contrast_rule(VykPixelFormat format, int brightness, int contrast)
{
    // Brightness is a percentage of 255, truncated: 50 gives 127, and -100 gives -255.
    const int offset = static_cast<int>(std::clamp<int64_t>(int64_t { brightness } * 255 / 100, -255, 255));
    // Contrast -100 gives gain 0, so every colour byte becomes the offset. 0 gives 128, the
    // identity after the shift by 7. 100 gives 256, which doubles.
    const int gain = static_cast<int>(std::clamp<int64_t>((int64_t { contrast } + 100) * 128 / 100, 0, 256));
    const int alpha = alpha_byte(format);
    Rule rule {};
    for (int k = 0; k < 4; ++k) {
        // Alpha keeps gain 128 and offset 0, so (v * 128) >> 7 leaves it unchanged.
        rule.gain[k] = k == alpha ? 128 : gain;
        rule.offset[k] = k == alpha ? 0 : offset;
    }
    return rule;
}

Rule channel_rule(VykPixelFormat format, int red, int green, int blue, int alpha)
{
    Rule rule {};
    for (int k = 0; k < 4; ++k)
        rule.gain[k] = 128;
    const int percents[4] = { red, green, blue, alpha };
    // Bit positions of the red, green, blue and alpha nibbles.
    const int shifts[4] = { 24, 20, 16, 12 };
    for (int c = 0; c < 4; ++c) {
        const int nibble = static_cast<int>((format >> shifts[c]) & 0xf);
        // Offsets beyond +-255 give the same limited bytes; holding them there keeps every sum
        // inside a 16-bit lane.
        if (nibble != 0xf)
            rule.offset[nibble & 7]
                = static_cast<int>(std::clamp<int64_t>(int64_t { percents[c] } * 255 / 100, -255, 255));
    }
    return rule;
}

inline uint8_t apply(int v, int gain, int offset)
{
    // With v 200, gain 192 (contrast 50) and offset 0: 38400 >> 7 is 300, which is clamped to 255.
    return static_cast<uint8_t>(std::clamp(offset + ((v * gain) >> 7), 0, 255));
}

// The table path: one 256-entry table per byte position.
void run_tables(VykImage* dst, const VykImage* src, const Rule& rule)
{
    // The 1024 entries are computed once per call, then each byte costs one lookup.
    uint8_t table[4][256];
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 256; ++v)
            table[k][v] = apply(v, rule.gain[k], rule.offset[k]);
    const size_t count = pixel_count(src);
    const uint8_t* in = src->pixels;
    uint8_t* out = dst->pixels;
    for (size_t i = 0; i < count; ++i, in += 4, out += 4) {
        out[0] = table[0][in[0]];
        out[1] = table[1][in[1]];
        out[2] = table[2][in[2]];
        out[3] = table[3][in[3]];
    }
}

// The four-pixel path: 16 bytes per step in unsigned 16-bit lanes (multiply keeping the low 16
// bits, logical shift by 7, add the offset, pack with unsigned saturation), then the remaining
// pixels one at a time. Products stay below 65536 (v <= 255, gain <= 256), so the lanes never
// wrap and the bytes equal those of the tables.
void run_lanes(VykImage* dst, const VykImage* src, const Rule& rule)
{
    uint16_t gain[16];
    int16_t offset[16];
    for (int i = 0; i < 16; ++i) {
        // Pixels are four bytes, so byte i of a sixteen-byte step takes the rule of position i &
        // 3.
        gain[i] = static_cast<uint16_t>(rule.gain[i & 3]);
        offset[i] = static_cast<int16_t>(rule.offset[i & 3]);
    }
    const size_t count = pixel_count(src);
    const size_t blocks = count / 4;
    const uint8_t* in = src->pixels;
    uint8_t* out = dst->pixels;
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
        for (int i = 0; i < 16; ++i) {
            // At most 255 * 256 = 65280, within 16 bits.
            const uint16_t product = static_cast<uint16_t>(in[i] * gain[i]);
            // The shifted product is at most 510 and the offset lies within +-255, so the lane
            // lies in -255..765 before the clamp.
            const int16_t lane = static_cast<int16_t>((product >> 7) + offset[i]);
            out[i] = static_cast<uint8_t>(lane < 0 ? 0 : lane > 255 ? 255 : lane);
        }
    }
    // The count % 4 leftover pixels: 10 pixels run as 2 steps of four, then 2 single pixels.
    for (size_t i = blocks * 4; i < count; ++i, in += 4, out += 4)
        for (int k = 0; k < 4; ++k)
            out[k] = apply(in[k], rule.gain[k], rule.offset[k]);
}

bool use_lanes()
{
    // A nonzero report for CPU feature 0 selects run_lanes through the _mmx functions.
    return vyk_cpu_has_feature(0) != 0;
}

VykImage* new_image(VykPixelFormat format, int w, int h, const VykImage* palette_from)
{
    VykImage* out = vyk_image_new(format, w, h);
    // The 1024-byte palette is copied only when both images have one; palette_from itself must not
    // be null.
    if (out && out->palette && palette_from->palette)
        vyk_mem_copy(out->palette, palette_from->palette, 1024);
    return out;
}

inline uint8_t* row(const VykImage* image, int y)
{
    // The offset is computed in size_t: y rows, each of width pixels of bpp bytes.
    return image->pixels + static_cast<size_t>(y) * static_cast<size_t>(image->width) * (image->format >> 28);
}

// Copies, for every destination pixel, the source pixel at the position map gives (or zero).
template <class Map> int resample(VykImage* dst, const VykImage* src, const double* centre, Map map)
{
    if (!dst || !src || !centre || dst->format != src->format || dst->format == 0) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    const size_t bpp = dst->format >> 28;
    const double cx = centre[0], cy = centre[1];
    // Half the height is the unit of the normalised coordinates in both directions, so x is 1 at
    // half a height right of the centre.
    const double h = dst->height * 0.5;
    // A height of 0 leaves nothing to write and counts as success.
    if (h <= 0.0)
        return 1;
    for (int i = 0; i < dst->height; ++i) {
        uint8_t* out = row(dst, i);
        for (int j = 0; j < dst->width; ++j, out += bpp) {
            const double x = (j - cx) / h, y = (i - cy) / h;
            const double f = map(x, y);
            // Centre (50, 50), height 100, undistortion with k 0.1: pixel (100, 50) has x 1, y 0
            // and f 1.1, so it copies source column 105. trunc rounds toward zero, so a position
            // in (-1, 0) lands on 0.
            const double sx = std::trunc(cx + x * f * h), sy = std::trunc(cy + y * f * h);
            if (sx >= 0 && sy >= 0 && sx < src->width && sy < src->height)
                std::memcpy(out, row(src, static_cast<int>(sy)) + static_cast<size_t>(sx) * bpp, bpp);
            else
                std::memset(out, 0, bpp);
        }
    }
    return 1;
}

} // namespace

int vyk_image_brightness_contrast(VykImage* destination, const VykImage* source, int brightness, int contrast)
{
    if (use_lanes())
        return vyk_image_brightness_contrast_mmx(destination, source, brightness, contrast);
    return vyk_image_brightness_contrast_table(destination, source, brightness, contrast);
}

int vyk_image_brightness_contrast_table(
    VykImage* destination, const VykImage* source, int brightness, int contrast)
{
    if (!check_pair(destination, source))
        return 0;
    run_tables(destination, source, brightness_contrast_rule(source->format, brightness, contrast));
    return 1;
}

int vyk_image_brightness_contrast_mmx(
    VykImage* destination, const VykImage* source, int brightness, int contrast)
{
    if (!check_pair(destination, source))
        return 0;
    run_lanes(destination, source, brightness_contrast_rule(source->format, brightness, contrast));
    return 1;
}

int vyk_image_brightness_contrast_inplace(VykImage* image, int brightness, int contrast)
{
    // One image can be both destination and source, because in both paths each output byte depends
    // only on the input byte at the same position.
    return vyk_image_brightness_contrast(image, image, brightness, contrast);
}

int vyk_image_adjust_rgb(
    VykImage* destination, const VykImage* source, int red, int green, int blue, int alpha)
{
    if (use_lanes())
        return vyk_image_adjust_rgb_mmx(destination, source, red, green, blue, alpha);
    return vyk_image_adjust_rgb_table(destination, source, red, green, blue, alpha);
}

int vyk_image_adjust_rgb_table(
    VykImage* destination, const VykImage* source, int red, int green, int blue, int alpha)
{
    if (!check_pair(destination, source))
        return 0;
    run_tables(destination, source, channel_rule(source->format, red, green, blue, alpha));
    return 1;
}

int vyk_image_adjust_rgb_mmx(
    VykImage* destination, const VykImage* source, int red, int green, int blue, int alpha)
{
    if (!check_pair(destination, source))
        return 0;
    run_lanes(destination, source, channel_rule(source->format, red, green, blue, alpha));
    return 1;
}

int vyk_image_adjust_rgb_inplace(VykImage* image, int red, int green, int blue, int alpha)
{
    return vyk_image_adjust_rgb(image, image, red, green, blue, alpha);
}

VykImage* vyk_image_blend(const VykImage* a, const VykImage* b, double t)
{
    if (!a || !b || a->format != b->format)
        return nullptr;
    // The output covers only the overlap. An empty overlap returns an image with no pixels
    // written; null comes only from a null input, differing formats or a failed allocation.
    const int w = std::min(a->width, b->width), h = std::min(a->height, b->height);
    VykImage* out = new_image(a->format, w, h, a);
    if (!out || w <= 0 || h <= 0)
        return out;
    // Weights outside 0..1 would make the bytes wrap; t is taken into that range.
    const int g = static_cast<int>(std::clamp(t, 0.0, 1.0) * 256.0);
    const size_t n = static_cast<size_t>(w) * (a->format >> 28);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = row(a, y);
        const uint8_t* q = row(b, y);
        uint8_t* o = row(out, y);
        for (size_t i = 0; i < n; ++i)
            o[i] = static_cast<uint8_t>((g * q[i] + (256 - g) * p[i] + 128) >> 8);
    }
    return out;
}

VykImage* vyk_image_blend_masked(const VykImage* a, const VykImage* b, const VykImage* mask)
{
    // The mask has one byte per pixel, applied to every byte of that pixel.
    if (!a || !b || !mask || a->format != b->format || (mask->format >> 28) != 1)
        return nullptr;
    const int w = std::min({ a->width, b->width, mask->width });
    const int h = std::min({ a->height, b->height, mask->height });
    VykImage* out = new_image(a->format, w, h, a);
    if (!out || w <= 0 || h <= 0)
        return out;
    const int bpp = static_cast<int>(a->format >> 28);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = row(a, y);
        const uint8_t* q = row(b, y);
        const uint8_t* m = row(mask, y);
        uint8_t* o = row(out, y);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bpp; ++k, ++p, ++q, ++o)
                *o = static_cast<uint8_t>((*q * (255 - m[x]) + *p * m[x] + 128) >> 8);
    }
    return out;
}

double vyk_image_cbrt(double x)
{
    // std::cbrt keeps the sign, giving the real cube root of a negative value that the root
    // formula below needs.
    return x == 0.0 ? 0.0 : std::cbrt(x);
}

double vyk_radial_inverse_factor(double k, double x, double y)
{
    // Returns f such that f r (1 + k (f r)^2) = r, so sampling at radius f r undoes
    // vyk_image_undistort_radial. A centre pixel or k near 0 gives 1, which avoids dividing by
    // zero.
    if ((std::fabs(x) < 1e-8 && std::fabs(y) < 1e-8) || std::fabs(k) < 1e-8)
        return 1.0;
    const double r = std::sqrt(x * x + y * y);
    // The radius s solves k s^3 + s - r = 0. p and q are that cubic's terms 1/(3k) and r/(2k) in
    // Cardano's form, and d is its discriminant.
    const double p = 1.0 / (3.0 * k);
    const double q = r / (2.0 * k);
    const double d = p * p * p + q * q;
    if (d >= 0.0) {
        const double s_root = std::sqrt(d);
        // With d >= 0 there is one real root. k 0.1 and r 1.1 give p 3.333, q 5.5 and s about 1,
        // so the factor is 1/1.1, inverting the undistortion example.
        const double s = vyk_image_cbrt(q - s_root) + vyk_image_cbrt(q + s_root);
        if (s < 0.0)
            return std::sqrt(-1.0 / (3.0 * k)) / r; // the radius where the distortion stops growing
        return s / r;
    }
    // d < 0 happens only for negative k, when three real roots exist. One is taken from the polar
    // form: rho is the cube root of |q + i sqrt(-d)| and theta a third of its angle.
    const double s_root = std::sqrt(-d);
    const double rho = vyk_image_cbrt(std::sqrt(q * q + s_root * s_root));
    const double theta = std::atan2(s_root, q) / 3.0;
    return rho * (std::sqrt(3.0) * std::sin(theta) - std::cos(theta)) / r;
}

int vyk_image_undistort_radial(VykImage* destination, const VykImage* source, const double* centre, double k)
{
    // The source sample lies at radius r (1 + k r^2), so a positive k reads farther out.
    return resample(
        destination, source, centre, [k](double x, double y) { return 1.0 + k * (x * x + y * y); });
}

int vyk_image_distort_radial(VykImage* destination, const VykImage* source, const double* centre, double k)
{
    return resample(
        destination, source, centre, [k](double x, double y) { return vyk_radial_inverse_factor(k, x, y); });
}

VykImage* vyk_image_radial_resample(const VykImage* source, const double* centre, double k, int remove)
{
    if (!source || !centre)
        return nullptr;
    VykImage* out = new_image(source->format, source->width, source->height, source);
    if (!out)
        return nullptr;
    if (remove)
        vyk_image_undistort_radial(out, source, centre, k);
    else
        vyk_image_distort_radial(out, source, centre, k);
    return out;
}

#include "libvyk/image_ops.h"

#include "libvyk/image_convert.h"
#include "libvyk/mem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

inline int bpp_of(VykPixelFormat f)
{
    return static_cast<int>(f >> 28);
}

inline size_t row_bytes(const VykImage* image)
{
    return static_cast<size_t>(image->width) * static_cast<size_t>(bpp_of(image->format));
}

inline uint8_t* pixel_at(const VykImage* image, int x, int y)
{
    return image->pixels + static_cast<size_t>(y) * row_bytes(image)
        + static_cast<size_t>(x) * static_cast<size_t>(bpp_of(image->format));
}

bool has_format(const VykImage* image)
{
    if (image && image->format != 0)
        return true;
    vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
    return false;
}

// Alpha position of a four-byte format, or -1 (error 6 set).
int alpha_position(const VykImage* image)
{
    if (image && bpp_of(image->format) == 4 && image->format != VYK_PIXEL_INDEXED8) {
        const int nibble = static_cast<int>((image->format >> 12) & 0xf);
        if (nibble != 0xf)
            return nibble & 7;
    }
    vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
    return -1;
}

bool compatible(VykPixelFormat a, VykPixelFormat b)
{
    auto pair = [&](VykPixelFormat p, VykPixelFormat q) { return (a == p && b == q) || (a == q && b == p); };
    return a == b || pair(VYK_PIXEL_RGB24, VYK_PIXEL_RGBA32) || pair(VYK_PIXEL_BGR24, VYK_PIXEL_BGRA32);
}

bool block_inside(const VykImage* image, int x, int y, int w, int h)
{
    return w >= 0 && h >= 0 && x >= 0 && y >= 0 && static_cast<int64_t>(x) + w <= image->width
        && static_cast<int64_t>(y) + h <= image->height;
}

size_t pixel_count(const VykImage* image)
{
    if (image->width <= 0 || image->height <= 0)
        return 0;
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

VykImage* new_like(const VykImage* image, int w, int h)
{
    VykImage* out = vyk_image_new(image->format, w, h);
    if (out && out->palette && image->palette)
        vyk_mem_copy(out->palette, image->palette, 1024);
    return out;
}

// Runs op on an RGBA copy of the image (the reductions that cannot average palette indices).
VykImage* through_rgba(const VykImage* image, VykImage* (*op)(const VykImage*))
{
    VykImage* rgba = vyk_image_convert(image, VYK_PIXEL_RGBA32);
    if (!rgba)
        return nullptr;
    VykImage* out = op(rgba);
    vyk_image_free(rgba);
    return out;
}

// Replaces the alpha byte a of every pixel i of a four-byte format by f(a, i); 0 (error set) for
// other formats.
template <class F> int each_alpha(VykImage* image, F f)
{
    const int pos = alpha_position(image);
    if (pos < 0)
        return 0;
    const size_t count = pixel_count(image);
    uint8_t* p = image->pixels + pos;
    for (size_t i = 0; i < count; ++i)
        p[4 * i] = f(p[4 * i], i);
    return 1;
}

// Pixel-size dispatch: F is instantiated for the byte counts 1, 3 and 4 so that pixel copies are
// fixed-size moves.
template <template <int> class F, class... Args> void by_bpp(int bpp, Args&&... args)
{
    switch (bpp) {
    case 1:
        F<1>::run(args...);
        break;
    case 3:
        F<3>::run(args...);
        break;
    case 4:
        F<4>::run(args...);
        break;
    default:
        break;
    }
}

// dst(X, Y) = src(map(X, Y)) over the whole destination.
enum class Turn { ccw, half, cw };

template <int B, Turn T> void remap(VykImage* dst, const VykImage* src)
{
    const int w = src->width, h = src->height;
    for (int Y = 0; Y < dst->height; ++Y) {
        uint8_t* out = pixel_at(dst, 0, Y);
        for (int X = 0; X < dst->width; ++X, out += B) {
            const int x = T == Turn::ccw ? w - 1 - Y : T == Turn::cw ? Y : w - 1 - X;
            const int y = T == Turn::ccw ? X : T == Turn::cw ? h - 1 - X : h - 1 - Y;
            std::memcpy(out, pixel_at(src, x, y), B);
        }
    }
}

template <int B> struct Remap {
    static void run(VykImage* dst, const VykImage* src, Turn turn)
    {
        switch (turn) {
        case Turn::ccw:
            remap<B, Turn::ccw>(dst, src);
            break;
        case Turn::cw:
            remap<B, Turn::cw>(dst, src);
            break;
        case Turn::half:
            remap<B, Turn::half>(dst, src);
            break;
        }
    }
};

template <int B> struct MirrorRows {
    static void run(VykImage* image)
    {
        for (int y = 0; y < image->height; ++y) {
            uint8_t* l = pixel_at(image, 0, y);
            uint8_t* r = pixel_at(image, image->width - 1, y);
            for (; l < r; l += B, r -= B) {
                uint8_t t[B];
                std::memcpy(t, l, B);
                std::memcpy(l, r, B);
                std::memcpy(r, t, B);
            }
        }
    }
};

template <int B> struct Resample {
    static void run(int W, uint8_t* out, const uint8_t* src, int w)
    {
        const int step = W / w, rest = W % w, half = w / 2;
        const int tail = w >= W ? w / (2 * W) + 1 : 0;
        const int body = std::max(0, w - tail);
        int sx = 0, acc = 0;
        for (int x = 0; x < body; ++x, out += B) {
            const uint8_t* a = src + static_cast<size_t>(sx) * B;
            if (acc >= half && sx + 1 < W) {
                for (int k = 0; k < B; ++k)
                    out[k] = static_cast<uint8_t>((a[k] + a[k + B] + 1) >> 1);
            } else {
                std::memcpy(out, a, B);
            }
            sx += step;
            acc += rest;
            if (acc >= w) {
                acc -= w;
                ++sx;
            }
        }
        sx = std::min(sx, W - 1);
        for (int x = body; x < w; ++x, out += B)
            std::memcpy(out, src + static_cast<size_t>(sx) * B, B);
    }
};

template <int B> struct Blit {
    static void run(VykImage* dst, int dx, int dy, int w, int h, const VykImage* src, int64_t x0, int64_t y0,
        int64_t step_x, int64_t step_y, int copy)
    {
        for (int r = 0; r < h; ++r) {
            const uint8_t* in = pixel_at(src, 0, static_cast<int>((y0 + r * step_y) >> 16));
            uint8_t* out = pixel_at(dst, dx, dy + r);
            int64_t fx = x0;
            if (copy == B) {
                for (int c = 0; c < w; ++c, out += B, fx += step_x)
                    std::memcpy(out, in + static_cast<size_t>(fx >> 16) * B, B);
            } else {
                const int sb = bpp_of(src->format);
                for (int c = 0; c < w; ++c, out += B, fx += step_x) {
                    std::memcpy(out, in + static_cast<size_t>(fx >> 16) * sb, copy);
                    std::memset(out + copy, 0, B - copy);
                }
            }
        }
    }
};

// Rounded 2 x 2 means; the destination has floor(w/2) x floor(h/2) pixels.
template <int B> struct Half {
    static void run(VykImage* dst, const VykImage* src)
    {
        for (int y = 0; y < dst->height; ++y) {
            const uint8_t* a = pixel_at(src, 0, 2 * y);
            const uint8_t* b = a + row_bytes(src);
            uint8_t* out = pixel_at(dst, 0, y);
            for (int x = 0; x < dst->width; ++x, a += 2 * B, b += 2 * B, out += B)
                for (int k = 0; k < B; ++k)
                    out[k] = static_cast<uint8_t>((a[k] + a[k + B] + b[k] + b[k + B] + 2) >> 2);
        }
    }
};

// The 4 x 4 Gaussian of vyk_image_gaussian_kernel(4); its weights sum to 244.
constexpr int kSmooth[4][4] = { { 0, 6, 6, 0 }, { 6, 49, 49, 6 }, { 6, 49, 49, 6 }, { 0, 6, 6, 0 } };

} // namespace

int vyk_image_clear(VykImage* image)
{
    if (!has_format(image))
        return 0;
    vyk_mem_zero(image->pixels, pixel_count(image) * bpp_of(image->format));
    return 1;
}

int vyk_image_clear_rect(VykImage* image, int x, int y, int w, int h)
{
    if (!has_format(image))
        return 0;
    if (!block_inside(image, x, y, w, h))
        return 0;
    const size_t n = static_cast<size_t>(w) * bpp_of(image->format);
    for (int r = 0; r < h; ++r)
        vyk_mem_zero(pixel_at(image, x, y + r), n);
    return 1;
}

int vyk_image_clear_border(VykImage* image, int n)
{
    if (!has_format(image))
        return 0;
    if (n <= 0)
        return 1;
    const int w = image->width, h = image->height;
    if (2 * static_cast<int64_t>(n) >= h || 2 * static_cast<int64_t>(n) >= w)
        return vyk_image_clear(image);
    vyk_image_clear_rect(image, 0, 0, w, n);
    vyk_image_clear_rect(image, 0, h - n, w, n);
    for (int y = n; y < h - n; ++y) {
        vyk_image_clear_rect(image, 0, y, n, 1);
        vyk_image_clear_rect(image, w - n, y, n, 1);
    }
    return 1;
}

VykImage* vyk_image_crop(const VykImage* image, const VykRect* rect)
{
    if (!image || !rect)
        return nullptr;
    VykRect r;
    vyk_rect_normalize(&r, rect);
    VykImage* out = new_like(image, vyk_rect_width(&r), vyk_rect_height(&r));
    if (!out)
        return nullptr;
    VykRect inside = r;
    vyk_image_clip_rect(image, &inside);
    const bool whole = inside.x0 == r.x0 && inside.y0 == r.y0 && inside.x1 == r.x1 && inside.y1 == r.y1;
    if (!whole)
        vyk_image_clear(out);
    if (vyk_rect_width(&inside) > 0 && vyk_rect_height(&inside) > 0)
        vyk_image_copy_rect(out, inside.x0 - r.x0, inside.y0 - r.y0, vyk_rect_width(&inside),
            vyk_rect_height(&inside), image, inside.x0, inside.y0);
    return out;
}

int vyk_image_copy_rect(
    VykImage* destination, int dx, int dy, int w, int h, const VykImage* source, int sx, int sy)
{
    if (!destination || !source || !compatible(destination->format, source->format)) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    if (!block_inside(destination, dx, dy, w, h) || !block_inside(source, sx, sy, w, h))
        return 0;
    const int db = bpp_of(destination->format), sb = bpp_of(source->format);
    for (int r = 0; r < h; ++r) {
        uint8_t* out = pixel_at(destination, dx, dy + r);
        const uint8_t* in = pixel_at(source, sx, sy + r);
        if (db == sb) {
            std::memcpy(out, in, static_cast<size_t>(w) * db);
        } else if (db == 4) {
            for (int c = 0; c < w; ++c, out += 4, in += 3) {
                std::memcpy(out, in, 3);
                out[3] = 0;
            }
        } else {
            for (int c = 0; c < w; ++c, out += 3, in += 4)
                std::memcpy(out, in, 3);
        }
    }
    return 1;
}

int vyk_image_blit_scaled(VykImage* destination, int dx, int dy, int w, int h, const VykImage* source,
    double sx, double sy, double sw, double sh)
{
    if (!destination || !source || !compatible(destination->format, source->format)) {
        vyk_image_set_error(VYK_IMAGE_ERR_FORMAT);
        return 0;
    }
    if (w == 0 || h == 0)
        return 1;
    if (!block_inside(destination, dx, dy, w, h))
        return 0;
    // Positions and steps are 32-bit 16.16 numbers; values beyond that range are refused.
    bool ok = true;
    const auto fixed = [&ok](double v) {
        v = std::floor(v);
        if (!(v >= INT32_MIN && v <= INT32_MAX)) {
            ok = false;
            return int64_t { 0 };
        }
        return static_cast<int64_t>(v);
    };
    const int64_t x0 = fixed(sx * 65536.0), y0 = fixed(sy * 65536.0);
    const int64_t step_x = fixed(sw * 65536.0 / w), step_y = fixed(sh * 65536.0 / h);
    if (!ok)
        return 0;
    // Every sampled position must lie in the source; the positions are monotonic, so the first
    // and the last decide.
    auto inside = [](int64_t first, int64_t last, int size) {
        return (first >> 16) >= 0 && (first >> 16) < size && (last >> 16) >= 0 && (last >> 16) < size;
    };
    if (!inside(x0, x0 + (w - 1) * step_x, source->width)
        || !inside(y0, y0 + (h - 1) * step_y, source->height))
        return 0;
    const int db = bpp_of(destination->format), sb = bpp_of(source->format);
    by_bpp<Blit>(db, destination, dx, dy, w, h, source, x0, y0, step_x, step_y, std::min(db, sb));
    return 1;
}

void vyk_image_swap_rb(VykImage* image)
{
    if (!image)
        return;
    int a = 0, b = 2;
    VykPixelFormat other = 0;
    switch (image->format) {
    case VYK_PIXEL_RGB24:
        other = VYK_PIXEL_BGR24;
        break;
    case VYK_PIXEL_BGR24:
        other = VYK_PIXEL_RGB24;
        break;
    case VYK_PIXEL_RGBA32:
        other = VYK_PIXEL_BGRA32;
        break;
    case VYK_PIXEL_BGRA32:
        other = VYK_PIXEL_RGBA32;
        break;
    case VYK_PIXEL_ARGB32:
        other = VYK_PIXEL_ABGR32, a = 1, b = 3;
        break;
    case VYK_PIXEL_ABGR32:
        other = VYK_PIXEL_ARGB32, a = 1, b = 3;
        break;
    case VYK_PIXEL_INDEXED8:
        if (image->palette)
            for (int i = 0; i < 256; ++i)
                std::swap(image->palette[4 * i], image->palette[4 * i + 2]);
        return;
    default:
        return;
    }
    const int bpp = bpp_of(image->format);
    const size_t count = pixel_count(image);
    uint8_t* p = image->pixels;
    for (size_t i = 0; i < count; ++i, p += bpp)
        std::swap(p[a], p[b]);
    image->format = other;
}

int vyk_image_set_alpha(VykImage* image, int value)
{
    return each_alpha(image, [value](uint8_t, size_t) { return static_cast<uint8_t>(value); });
}

int vyk_image_invert_alpha(VykImage* image)
{
    return each_alpha(image, [](uint8_t a, size_t) { return static_cast<uint8_t>(~a); });
}

int vyk_image_apply_mask(VykImage* image, const uint8_t* bits, int keep, int set)
{
    if (alpha_position(image) < 0 || !bits)
        return 0;
    return each_alpha(image, [=](uint8_t a, size_t i) {
        const bool on = (bits[i >> 3] >> (i & 7)) & 1;
        return static_cast<uint8_t>((a & keep) | (on ? set : 0));
    });
}

int vyk_image_extract_mask(const VykImage* image, uint8_t* bits, int test)
{
    const int pos = alpha_position(image);
    if (pos < 0 || !bits)
        return 0;
    const size_t count = pixel_count(image);
    const uint8_t* p = image->pixels + pos;
    for (size_t i = 0; i < count; i += 8) {
        uint8_t byte = 0;
        for (size_t j = 0; j < 8 && i + j < count; ++j)
            if (p[4 * (i + j)] & test)
                byte = static_cast<uint8_t>(byte | (1u << j));
        bits[i >> 3] = byte;
    }
    return 1;
}

int vyk_image_mirror(VykImage* image, int horizontal, int vertical)
{
    if (!horizontal && !vertical)
        return 1;
    if (!has_format(image))
        return 0;
    if (pixel_count(image) == 0)
        return 1;
    if (horizontal)
        by_bpp<MirrorRows>(bpp_of(image->format), image);
    if (vertical) {
        const size_t n = row_bytes(image);
        std::vector<uint8_t> tmp(n);
        for (int y = 0, z = image->height - 1; y < z; ++y, --z) {
            uint8_t* a = pixel_at(image, 0, y);
            uint8_t* b = pixel_at(image, 0, z);
            std::memcpy(tmp.data(), a, n);
            std::memcpy(a, b, n);
            std::memcpy(b, tmp.data(), n);
        }
    }
    return 1;
}

VykImage* vyk_image_rotate(const VykImage* image, int code)
{
    if (!image)
        return nullptr;
    Turn turn;
    switch (code) {
    case 0:
        return vyk_image_clone(image);
    case 1:
    case 6:
        turn = Turn::ccw;
        break;
    case 2:
    case 5:
        turn = Turn::half;
        break;
    case 3:
    case 4:
        turn = Turn::cw;
        break;
    default:
        return nullptr;
    }
    const bool swap = turn != Turn::half;
    VykImage* out = new_like(image, swap ? image->height : image->width, swap ? image->width : image->height);
    if (!out)
        return nullptr;
    if (pixel_count(image) > 0)
        by_bpp<Remap>(bpp_of(image->format), out, image, turn);
    return out;
}

VykImage* vyk_image_orient(const VykImage* image, int code)
{
    VykImage* out = nullptr;
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return vyk_image_rotate(image, code);
    case 7:
    case 8:
    case 9:
    case 10: {
        // Mirrored orientations: left-right (7) or top-bottom (8) of the image itself, top-bottom
        // (9) or left-right (10) of its clockwise turn.
        out = code <= 8 ? vyk_image_clone(image) : vyk_image_rotate(image, 3);
        if (!has_format(out))
            return out;
        const int horizontal = code == 7 || code == 10;
        vyk_image_mirror(out, horizontal, !horizontal);
        return out;
    }
    default:
        return nullptr;
    }
}

VykImage* vyk_image_half(const VykImage* image)
{
    if (!image)
        return nullptr;
    if (image->format == VYK_PIXEL_INDEXED8)
        return through_rgba(image, vyk_image_half);
    VykImage* out = new_like(image, image->width / 2, image->height / 2);
    if (!out)
        return nullptr;
    by_bpp<Half>(bpp_of(image->format), out, image);
    return out;
}

VykImage* vyk_image_double(const VykImage* image)
{
    if (!image)
        return nullptr;
    if (image->width > INT32_MAX / 2 || image->height > INT32_MAX / 2) {
        vyk_image_set_error(VYK_IMAGE_ERR_NO_MEMORY);
        return nullptr;
    }
    VykImage* out = new_like(image, 2 * image->width, 2 * image->height);
    if (!out)
        return nullptr;
    const int bpp = bpp_of(image->format);
    for (int y = 0; y < image->height; ++y) {
        const uint8_t* in = pixel_at(image, 0, y);
        uint8_t* a = pixel_at(out, 0, 2 * y);
        for (int x = 0; x < image->width; ++x, in += bpp, a += 2 * bpp) {
            std::memcpy(a, in, bpp);
            std::memcpy(a + bpp, in, bpp);
        }
        std::memcpy(pixel_at(out, 0, 2 * y + 1), pixel_at(out, 0, 2 * y), row_bytes(out));
    }
    return out;
}

VykImage* vyk_image_gaussian_kernel(int n)
{
    if (n <= 0)
        return nullptr;
    VykImage* out = vyk_image_new(VYK_PIXEL_GRAY8, n, n);
    if (!out)
        return nullptr;
    std::vector<double> weights(static_cast<size_t>(n) * n);
    const double c = n / 2.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double di = i - c + 0.5, dj = j - c + 0.5;
            const double w = std::exp(-(di * di + dj * dj));
            weights[static_cast<size_t>(i) * n + j] = w;
            sum += w;
        }
    }
    for (size_t k = 0; k < weights.size(); ++k)
        out->pixels[k] = static_cast<uint8_t>(weights[k] / sum * 255.0);
    return out;
}

VykImage* vyk_image_half_smooth(const VykImage* image)
{
    if (!image)
        return nullptr;
    if (image->format == VYK_PIXEL_INDEXED8)
        return through_rgba(image, vyk_image_half_smooth);
    VykImage* out = vyk_image_half(image);
    if (!out)
        return nullptr;
    const int bpp = bpp_of(image->format);
    for (int y = 1; y + 1 < out->height; ++y) {
        uint8_t* o = pixel_at(out, 1, y);
        for (int x = 1; x + 1 < out->width; ++x) {
            for (int k = 0; k < bpp; ++k, ++o) {
                int sum = 0;
                for (int r = 0; r < 4; ++r) {
                    const uint8_t* s = pixel_at(image, 2 * x - 2, 2 * y - 1 + r) + k;
                    for (int c = 0; c < 4; ++c)
                        sum += kSmooth[r][c] * s[c * bpp];
                }
                *o = static_cast<uint8_t>(sum >> 8);
            }
        }
    }
    return out;
}

void vyk_image_resample_row(
    int source_count, int bytes_per_pixel, uint8_t* output, const uint8_t* source, int output_count)
{
    if (source_count <= 0 || output_count <= 0 || !output || !source)
        return;
    by_bpp<Resample>(bytes_per_pixel, source_count, output, source, output_count);
}

VykImage* vyk_image_resize(const VykImage* image, int w, int h)
{
    if (!image || image->format == 0 || image->format == VYK_PIXEL_INDEXED8)
        return nullptr;
    if (w <= 0 || h <= 0 || image->width <= 0 || image->height <= 0)
        return nullptr;
    if (w == image->width && h == image->height)
        return vyk_image_clone(image);

    const VykImage* cur = image;
    VykImage* owned = nullptr;
    while (cur->height >= 2 * static_cast<int64_t>(h) && cur->width >= 2 * static_cast<int64_t>(w)) {
        VykImage* next = vyk_image_half(cur);
        vyk_image_free(owned);
        if (!next)
            return nullptr;
        cur = owned = next;
    }

    VykImage* out = vyk_image_new(image->format, w, h);
    if (!out) {
        vyk_image_free(owned);
        return nullptr;
    }
    const int W = cur->width, H = cur->height;
    const int bpp = bpp_of(image->format);
    const size_t n = row_bytes(out);

    // Two resampled rows, tagged with the source row they hold, so a row needed again by the next
    // output row or as the second row of a mean is resampled once.
    std::vector<uint8_t> buffers(2 * n);
    uint8_t* slot[2] = { buffers.data(), buffers.data() + n };
    int held[2] = { -1, -1 };
    auto resampled = [&](int row, int avoid) -> const uint8_t* {
        for (int i = 0; i < 2; ++i)
            if (held[i] == row)
                return slot[i];
        const int i = held[0] == avoid ? 1 : 0;
        vyk_image_resample_row(W, bpp, slot[i], pixel_at(cur, 0, row), w);
        held[i] = row;
        return slot[i];
    };

    const int step = H / h, rest = H % h, half = h / 2;
    const int tail = h >= H ? h / (2 * H) + 1 : 0;
    const int body = std::max(0, h - tail);
    int sy = 0, acc = 0;
    for (int y = 0; y < body; ++y) {
        uint8_t* o = pixel_at(out, 0, y);
        const uint8_t* a = resampled(sy, -1);
        if (acc >= half && sy + 1 < H) {
            const uint8_t* b = resampled(sy + 1, sy);
            for (size_t i = 0; i < n; ++i)
                o[i] = static_cast<uint8_t>((a[i] + b[i] + 1) >> 1);
        } else {
            std::memcpy(o, a, n);
        }
        sy += step;
        acc += rest;
        if (acc >= h) {
            acc -= h;
            ++sy;
        }
    }
    sy = std::min(sy, H - 1);
    for (int y = body; y < h; ++y)
        std::memcpy(pixel_at(out, 0, y), resampled(sy, -1), n);

    vyk_image_free(owned);
    return out;
}

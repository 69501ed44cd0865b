#include "geometry/carve.h"

#include "geometry/volume_projection.h"

#include "libvyk/core.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/vec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// A mask as the kernels read it: its bytes, or a bitmap of the kernel's silhouette test made by
// the carve (eight times smaller, so the masks of all images stay in the cache). An unusable mask
// (null, no pixels, not one byte per pixel, empty) holds no silhouette pixel.
struct Mask {
    const uint8_t* pixels;
    const uint64_t* bits; // null: read pixels; else bit x % 64 of word y * words + x / 64
    size_t words;
    int w, h;
    // With bits: per cell of kCell x kCell pixels (row-major, cells_x per row), the value of the
    // packed test in bit 7 when the cell holds one value, and in bits 0 to 6 how far, in cells on
    // either axis, the nearest cell lies that holds the other value (0: the cell holds both; at
    // most kMaxCellDistance). Null: no cell map.
    const uint8_t* cells;
    int cells_x, cells_y;

    // The radius r of the square of pixels around (x, y), |dx| <= r and |dy| <= r, in which the
    // packed test has one value (*value); pixels beyond the image do not count, as the kernel
    // clamps into it. -1 where the pixel's own cell holds both values.
    int uniform_radius(int x, int y, int* value) const;
};

// Side of the cells of a packed mask's cell map, in pixels; a 64-bit word holds whole cells.
constexpr int kCellShift = 2;
constexpr int kCell = 1 << kCellShift;
constexpr int kMaxCellDistance = 127;

Mask mask_of(const VykImage* image)
{
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0 || (image->format >> 28) != 1)
        return { nullptr, nullptr, 0, 0, 0, nullptr, 0, 0 };
    return { image->pixels, nullptr, 0, image->width, image->height, nullptr, 0, 0 };
}

inline int Mask::uniform_radius(int x, int y, int* value) const
{
    const int cx = x >> kCellShift, cy = y >> kCellShift;
    const uint8_t c = cells[static_cast<size_t>(cy) * static_cast<size_t>(cells_x) + static_cast<size_t>(cx)];
    const int distance = c & 0x7f;
    *value = c >> 7;
    const int ox = x - (cx << kCellShift), oy = y - (cy << kCellShift);
    const int edge = std::min(std::min(ox, kCell - 1 - ox), std::min(oy, kCell - 1 - oy));
    // The nearest pixel of the other value lies at least (distance - 1) cells and one pixel
    // beyond the edge of this cell.
    return distance == 0 ? -1 : (distance - 1) * kCell + edge;
}

// Silhouette tests: bit 0 of the byte (4-wide and 2-wide rules) or any non-zero byte (plain rule).
inline int mask_bit0(const Mask& m, size_t x, size_t y)
{
    if (m.bits)
        return static_cast<int>((m.bits[y * m.words + (x >> 6)] >> (x & 63)) & 1);
    return m.pixels[y * static_cast<size_t>(m.w) + x] & 1;
}

inline int mask_nonzero(const Mask& m, size_t x, size_t y)
{
    if (m.bits)
        return static_cast<int>((m.bits[y * m.words + (x >> 6)] >> (x & 63)) & 1);
    return m.pixels[y * static_cast<size_t>(m.w) + x] != 0;
}

// Chessboard distances over two grids of nx by ny cells with a frame of one cell on every side
// (stride nx + 2), in place: every cell that is not 0 becomes the distance to the nearest cell
// of its grid that is 0, capped at kMaxCellDistance; the frames hold kMaxCellDistance and stay so.
// The grids go side by side, so that their scans along the rows overlap.
void chessboard_distances(uint8_t* d0, uint8_t* d1, int nx, int ny)
{
    const size_t stride = static_cast<size_t>(nx) + 2, n = static_cast<size_t>(nx);
    std::vector<uint8_t> near0(stride), near1(stride);
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 1; k <= ny; ++k) {
            const size_t y = static_cast<size_t>(pass == 0 ? k : ny + 1 - k);
            uint8_t* row0 = d0 + y * stride;
            uint8_t* row1 = d1 + y * stride;
            const uint8_t* before0 = pass == 0 ? row0 - stride : row0 + stride;
            const uint8_t* before1 = pass == 0 ? row1 - stride : row1 + stride;
            // The three cells of the row before that touch each cell, one further.
            for (size_t x = 1; x <= n; ++x) {
                near0[x] = static_cast<uint8_t>(std::min(std::min(before0[x - 1], before0[x]), before0[x + 1]) + 1);
                near1[x] = static_cast<uint8_t>(std::min(std::min(before1[x - 1], before1[x]), before1[x + 1]) + 1);
            }
            const auto step = [](uint8_t cell, uint8_t near, uint8_t previous) {
                return std::min({ cell, near, static_cast<uint8_t>(previous + 1) });
            };
            if (pass == 0) {
                for (size_t x = 1; x <= n; ++x) {
                    row0[x] = step(row0[x], near0[x], row0[x - 1]);
                    row1[x] = step(row1[x], near1[x], row1[x - 1]);
                }
            } else {
                for (size_t x = n; x >= 1; --x) {
                    row0[x] = step(row0[x], near0[x], row0[x + 1]);
                    row1[x] = step(row1[x], near1[x], row1[x + 1]);
                }
            }
        }
    }
}

// The cell map of a packed mask (see Mask::cells); on failure the mask keeps none.
void map_cells(Mask* m, std::vector<uint8_t>* storage)
{
    static_assert(64 % kCell == 0 && kMaxCellDistance < 255);
    const int cx = (m->w + kCell - 1) / kCell, cy = (m->h + kCell - 1) / kCell;
    const size_t stride = static_cast<size_t>(cx) + 2;
    const size_t framed = stride * (static_cast<size_t>(cy) + 2);
    // Per cell, with a frame: 0 where it holds a 0 (zeros) or a 1 (ones), else the cap.
    std::vector<uint8_t> zeros, ones;
    try {
        storage->assign(static_cast<size_t>(cx) * static_cast<size_t>(cy), 0);
        zeros.assign(framed, kMaxCellDistance);
        ones.assign(framed, kMaxCellDistance);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Cell fields of one word: per cell its lowest bit set when the cell holds a 1.
    constexpr uint64_t kCellLow = [] {
        uint64_t low = 0;
        for (int k = 0; k < 64; k += kCell)
            low |= uint64_t { 1 } << k;
        return low;
    }();
    const auto any = [](uint64_t v) {
        for (int s = 1; s < kCell; s <<= 1)
            v |= v >> s;
        return v & kCellLow;
    };
    const size_t words = m->words;
    std::vector<uint64_t> has_one(words), has_zero(words);
    for (int c = 0; c < cy; ++c) {
        std::fill(has_one.begin(), has_one.end(), 0);
        std::fill(has_zero.begin(), has_zero.end(), 0);
        for (int y = c * kCell; y < std::min(m->h, (c + 1) * kCell); ++y) {
            const uint64_t* row = m->bits + static_cast<size_t>(y) * words;
            for (size_t k = 0; k < words; ++k) {
                // Bits beyond the image's width count as neither value.
                const int valid = std::min(64, m->w - static_cast<int>(64 * k));
                const uint64_t inside = valid == 64 ? ~uint64_t { 0 } : (uint64_t { 1 } << valid) - 1;
                has_one[k] |= any(row[k]);
                has_zero[k] |= any(~row[k] & inside);
            }
        }
        uint8_t* z = zeros.data() + (static_cast<size_t>(c) + 1) * stride + 1;
        uint8_t* o = ones.data() + (static_cast<size_t>(c) + 1) * stride + 1;
        for (int x = 0; x < cx; ++x) {
            const size_t bit = static_cast<size_t>(x) * kCell;
            if ((has_zero[bit >> 6] >> (bit & 63)) & 1)
                z[x] = 0;
            if ((has_one[bit >> 6] >> (bit & 63)) & 1)
                o[x] = 0;
        }
    }
    chessboard_distances(zeros.data(), ones.data(), cx, cy);
    for (int y = 0; y < cy; ++y) {
        const uint8_t* z = zeros.data() + (static_cast<size_t>(y) + 1) * stride + 1;
        const uint8_t* o = ones.data() + (static_cast<size_t>(y) + 1) * stride + 1;
        uint8_t* out = storage->data() + static_cast<size_t>(y) * static_cast<size_t>(cx);
        // A cell of ones alone is as far from the zeros as the nearest cell holding a 0, and the
        // other way round.
        for (int x = 0; x < cx; ++x)
            out[x] = z[x] != 0 ? static_cast<uint8_t>(0x80 | z[x]) : o[x];
    }
    m->cells = storage->data();
    m->cells_x = cx;
    m->cells_y = cy;
}

// Packs a usable mask into a bitmap of the given test; on failure the mask stays as bytes.
void pack_mask(Mask* m, std::vector<uint64_t>* storage, bool bit0)
{
    if (!m->pixels)
        return;
    const size_t w = static_cast<size_t>(m->w), words = (w + 63) / 64;
    try {
        storage->assign(words * static_cast<size_t>(m->h), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    constexpr uint64_t kLow = 0x0101010101010101ull, kHigh7 = 0x7f7f7f7f7f7f7f7full;
    for (size_t y = 0; y < static_cast<size_t>(m->h); ++y) {
        const uint8_t* row = m->pixels + y * w;
        uint64_t* out = storage->data() + y * words;
        // One 0/1 per byte, then gathered into 8 bits (byte i to bit i).
        const auto gather = [bit0](const uint8_t* p) {
            uint64_t b;
            std::memcpy(&b, p, 8);
            b = bit0 ? b & kLow : ((((b & kHigh7) + kHigh7) | b) >> 7) & kLow;
            return (b * 0x0102040810204080ull) >> 56;
        };
        size_t x = 0;
        for (; x + 64 <= w; x += 64) {
            uint64_t word = 0;
            for (size_t k = 0; k < 8; ++k)
                word |= gather(row + x + 8 * k) << (8 * k);
            out[x >> 6] = word;
        }
        for (; x + 8 <= w; x += 8)
            out[x >> 6] |= gather(row + x) << (x & 63);
        for (; x < w; ++x)
            if (bit0 ? row[x] & 1 : row[x] != 0)
                out[x >> 6] |= uint64_t { 1 } << (x & 63);
    }
    m->bits = storage->data();
    m->words = words;
}

// Projections of the centres of the first and last voxel of row (z, y) and the step per voxel,
// as (x', y', w') in double precision.
struct RowProjection {
    double p0[3];
    double d[3];
};

RowProjection project_row(const V3dVolume* v, const VykMat4& m, int y, int z)
{
    VykVec3 c0, c1, q0, q1;
    v3d_volume_voxel_position(v, 0, y, z, &c0);
    v3d_volume_voxel_position(v, v->nx - 1, y, z, &c1);
    vyk_vec3_transform(&q0, &m, &c0);
    vyk_vec3_transform(&q1, &m, &c1);
    RowProjection r { { q0.x, q0.y, q0.z }, { 0.0, 0.0, 0.0 } };
    if (v->nx > 1) {
        const double n = v->nx - 1;
        r.d[0] = (q1.x - q0.x) / n;
        r.d[1] = (q1.y - q0.y) / n;
        r.d[2] = (q1.z - q0.z) / n;
    }
    return r;
}

// The plain rule: truncation, outside clears, a non-zero mask byte keeps.
struct PlainRule {
    static void row(uint8_t* voxels, int, int lo, int hi, const RowProjection& p, const Mask& mask, bool)
    {
        const double W = mask.w, H = mask.h;
        for (int x = lo; x <= hi; ++x) {
            if (!voxels[x])
                continue;
            const double w = p.p0[2] + x * p.d[2];
            const double qx = (p.p0[0] + x * p.d[0]) / w;
            const double qy = (p.p0[1] + x * p.d[1]) / w;
            // Truncation maps (-1, W) onto 0..W-1; NaN fails every comparison.
            if (!(w > 0.0 && qx > -1.0 && qx < W && qy > -1.0 && qy < H)) {
                voxels[x] = 0;
                continue;
            }
            if (!mask_nonzero(mask, static_cast<size_t>(static_cast<int>(qx)),
                    static_cast<size_t>(static_cast<int>(qy))))
                voxels[x] = 0;
        }
    }
};

// The 4-wide rule: single precision, rounding to nearest (ties to even), clamping into the image,
// voxel AND (mask byte AND 1). One voxel; the reference for the vector form below.
inline uint8_t wide_voxel(uint8_t voxel, float x, float y, float w, const Mask& mask, float maxx, float maxy)
{
    float qx = x / w;
    float qy = y / w;
    if (!(w > 0.0f) || qx != qx || qy != qy)
        return 0;
    qx = qx < 0.0f ? 0.0f : (qx > maxx ? maxx : qx);
    qy = qy < 0.0f ? 0.0f : (qy > maxy ? maxy : qy);
    return voxel
        & mask_bit0(mask, static_cast<size_t>(std::nearbyint(qx)), static_cast<size_t>(std::nearbyint(qy)));
}

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// Adding and removing 2^23 rounds a float of [0, 2^22] to the nearest integer, ties to even,
// exactly as nearbyint does in the default rounding mode.
constexpr float kRoundBias = 8388608.0f;
constexpr int kMaxVectorSide = 1 << 22;

// The pixel of the 4-wide rule for a voxel of a row, as the vector form computes it; valid is false
// when the voxel projects onto no pixel (at or behind the camera, not a number).
struct WidePixel {
    int x, y;
    float w;
    bool valid;
};

struct WideRow {
    float p0x, p0y, p0w, dx, dy, dw, maxx, maxy;

    WidePixel pixel(int x) const
    {
        const float fx = static_cast<float>(x);
        const float w = p0w + fx * dw;
        float qx = (p0x + fx * dx) / w;
        float qy = (p0y + fx * dy) / w;
        if (!(w > 0.0f) || qx != qx || qy != qy)
            return { 0, 0, w, false };
        qx = qx < 0.0f ? 0.0f : (qx > maxx ? maxx : qx);
        qy = qy < 0.0f ? 0.0f : (qy > maxy ? maxy : qy);
        // Rounded to nearest, ties to even, as the vector form does.
        return { static_cast<int>((qx + kRoundBias) - kRoundBias),
            static_cast<int>((qy + kRoundBias) - kRoundBias), w, true };
    }

    // pixel(x0) and pixel(x1), the same values from one vector division.
    void pixels(int x0, int x1, WidePixel* first, WidePixel* second) const
    {
        const float f0 = static_cast<float>(x0), f1 = static_cast<float>(x1);
        const float w0 = p0w + f0 * dw, w1 = p0w + f1 * dw;
        const Float4 num = { p0x + f0 * dx, p0y + f0 * dy, p0x + f1 * dx, p0y + f1 * dy };
        const Float4 den = { w0, w0, w1, w1 };
        const Float4 q = num / den;
        *first = finish(q[0], q[1], w0);
        *second = finish(q[2], q[3], w1);
    }

    WidePixel finish(float qx, float qy, float w) const
    {
        if (!(w > 0.0f) || qx != qx || qy != qy)
            return { 0, 0, w, false };
        qx = qx < 0.0f ? 0.0f : (qx > maxx ? maxx : qx);
        qy = qy < 0.0f ? 0.0f : (qy > maxy ? maxy : qy);
        return { static_cast<int>((qx + kRoundBias) - kRoundBias),
            static_cast<int>((qy + kRoundBias) - kRoundBias), w, true };
    }
};

// Spans of a row at most this long are tested voxel by voxel.
constexpr int kShortSpan = 8;

// voxel AND 1 for n voxels from p on.
inline void keep_bit0(uint8_t* p, int n)
{
    constexpr uint64_t kLow = 0x0101010101010101ull;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t v;
        std::memcpy(&v, p + k, 8);
        v &= kLow;
        std::memcpy(p + k, &v, 8);
    }
    for (; k < n; ++k)
        p[k] &= 1;
}

struct WideRule {
    // Four voxels per step over the aligned groups from lo to hi; the row holds a multiple of 4
    // voxels, so a group never passes its end.
    static void groups(uint8_t* voxels, int lo, int hi, const WideRow& r, const Mask& mask)
    {
        if (mask.bits)
            groups_of(voxels, lo, hi, r, mask, [&mask](const Int4& px, const Int4& py, int k) {
                const uint64_t word = mask.bits[static_cast<size_t>(py[k]) * mask.words
                    + static_cast<size_t>(px[k] >> 6)];
                return static_cast<uint8_t>((word >> (px[k] & 63)) & 1);
            });
        else
            groups_of(voxels, lo, hi, r, mask, [&mask](const Int4& px, const Int4& py, int k) {
                return static_cast<uint8_t>(
                    mask.pixels[static_cast<size_t>(py[k]) * static_cast<size_t>(mask.w) + static_cast<size_t>(px[k])]
                    & 1);
            });
    }

    // bit(px, py, k): the test's bit (0 or 1) at lane k's pixel.
    template <class Bit>
    static void groups_of(uint8_t* voxels, int lo, int hi, const WideRow& r, const Mask&, const Bit& bit)
    {
        const Float4 lane = { 0.0f, 1.0f, 2.0f, 3.0f };
        const Float4 zero = { 0.0f, 0.0f, 0.0f, 0.0f };
        const Float4 bias = { kRoundBias, kRoundBias, kRoundBias, kRoundBias };
        const Float4 vmaxx = { r.maxx, r.maxx, r.maxx, r.maxx }, vmaxy = { r.maxy, r.maxy, r.maxy, r.maxy };
        for (int x = lo & ~3; x <= hi; x += 4) {
            uint32_t group;
            std::memcpy(&group, voxels + x, 4);
            if (!group)
                continue;
            const Float4 fx = static_cast<float>(x) + lane;
            const Float4 w = r.p0w + fx * r.dw;
            Float4 qx = (r.p0x + fx * r.dx) / w;
            Float4 qy = (r.p0y + fx * r.dy) / w;
            const Int4 valid = (w > 0.0f) & (qx == qx) & (qy == qy);
            qx = valid ? qx : zero;
            qy = valid ? qy : zero;
            qx = qx < zero ? zero : (qx > vmaxx ? vmaxx : qx);
            qy = qy < zero ? zero : (qy > vmaxy ? vmaxy : qy);
            const Int4 px = __builtin_convertvector((qx + bias) - bias, Int4);
            const Int4 py = __builtin_convertvector((qy + bias) - bias, Int4);
            // voxel AND bit, 0 where the voxel lands on no pixel: one byte per voxel, in memory order.
            uint8_t keep[4];
            for (int k = 0; k < 4; ++k)
                keep[k] = static_cast<uint8_t>(bit(px, py, k) & valid[k]);
            uint32_t kept;
            std::memcpy(&kept, keep, 4);
            group &= kept;
            std::memcpy(voxels + x, &group, 4);
        }
    }

    // The voxels of groups lo to hi (4-aligned), a and b the pixels of voxels lo and hi. Along a
    // row the projection is monotone in each pixel coordinate while the row stays in front of the
    // camera, so every voxel between two voxels lands in the box of their pixels; one pixel more on
    // each side covers the rounding of single precision. When the mask has one value over a square
    // that holds that box, every voxel of the span takes that value without being projected.
    static void span(uint8_t* voxels, int lo, int hi, const WidePixel& a, const WidePixel& b,
        const WideRow& r, const Mask& mask, bool binary)
    {
        if (hi - lo + 1 <= kShortSpan) {
            groups(voxels, lo, hi, r, mask);
            return;
        }
        if (a.valid && b.valid && a.w > 1e-3f * b.w && b.w > 1e-3f * a.w) {
            // The square about the box's middle pixel, one pixel wider than the box on each side.
            const int reach = (std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) + 1) / 2 + 1;
            int value = 0;
            if (mask.uniform_radius((a.x + b.x) >> 1, (a.y + b.y) >> 1, &value) >= reach) {
                if (!value || !binary)
                    fill(voxels, lo, hi, value);
                return;
            }
        }
        const int mid = ((lo + hi) / 2) & ~3;
        WidePixel left, right;
        r.pixels(mid + 3, mid + 4, &left, &right);
        span(voxels, lo, mid + 3, a, left, r, mask, binary);
        span(voxels, mid + 4, hi, right, b, r, mask, binary);
    }

    // Voxels lo to hi take the test's value: AND 1 for a 1, cleared for a 0.
    static void fill(uint8_t* voxels, int lo, int hi, int value)
    {
        if (value)
            keep_bit0(voxels + lo, hi - lo + 1);
        else
            std::memset(voxels + lo, 0, static_cast<size_t>(hi - lo + 1));
    }

    // binary: the row's voxels hold only 0 and 1, so that voxel AND 1 changes none.
    static void row(
        uint8_t* voxels, int nx, int lo, int hi, const RowProjection& p, const Mask& mask, bool binary)
    {
        const WideRow r { static_cast<float>(p.p0[0]), static_cast<float>(p.p0[1]),
            static_cast<float>(p.p0[2]), static_cast<float>(p.d[0]), static_cast<float>(p.d[1]),
            static_cast<float>(p.d[2]), static_cast<float>(mask.w - 1), static_cast<float>(mask.h - 1) };
        if (nx % 4 == 0 && mask.w <= kMaxVectorSide && mask.h <= kMaxVectorSide) {
            if (mask.cells) {
                WidePixel a, b;
                r.pixels(lo & ~3, hi | 3, &a, &b);
                span(voxels, lo & ~3, hi | 3, a, b, r, mask, binary);
            }
            else
                groups(voxels, lo, hi, r, mask);
            return;
        }
        for (int x = lo; x <= hi; ++x) {
            if (!voxels[x])
                continue;
            const float fx = static_cast<float>(x);
            voxels[x] = wide_voxel(
                voxels[x], r.p0x + fx * r.dx, r.p0y + fx * r.dy, r.p0w + fx * r.dw, mask, r.maxx, r.maxy);
        }
    }
};

// The 2-wide rule: single precision, truncation, a pixel outside reads pixel (0, 0),
// voxel AND (mask byte AND 1).
struct PairRule {
    static void row(uint8_t* voxels, int, int lo, int hi, const RowProjection& p, const Mask& mask, bool)
    {
        const float p0x = static_cast<float>(p.p0[0]), p0y = static_cast<float>(p.p0[1]),
                    p0w = static_cast<float>(p.p0[2]);
        const float dx = static_cast<float>(p.d[0]), dy = static_cast<float>(p.d[1]),
                    dw = static_cast<float>(p.d[2]);
        const float W = static_cast<float>(mask.w), H = static_cast<float>(mask.h);
        for (int x = lo; x <= hi; ++x) {
            if (!voxels[x])
                continue;
            const float fx = static_cast<float>(x);
            const float w = p0w + fx * dw;
            const float qx = (p0x + fx * dx) / w;
            const float qy = (p0y + fx * dy) / w;
            if (!(w > 0.0f) || qx != qx || qy != qy) {
                voxels[x] = 0;
                continue;
            }
            size_t px = 0, py = 0;
            if (qx > -1.0f && qx < W && qy > -1.0f && qy < H) {
                px = static_cast<size_t>(static_cast<int>(qx));
                py = static_cast<size_t>(static_cast<int>(qy));
            }
            voxels[x] &= mask_bit0(mask, px, py);
        }
    }
};

// Narrows [*lo, *hi] to the non-zero voxels at its ends, eight at a time where it can.
inline void trim(const uint8_t* r, int* lo, int* hi)
{
    int a = *lo, b = *hi;
    uint64_t word;
    while (b - a >= 7 && (std::memcpy(&word, r + a, 8), word == 0))
        a += 8;
    while (a <= b && !r[a])
        ++a;
    while (b - a >= 7 && (std::memcpy(&word, r + b - 7, 8), word == 0))
        b -= 8;
    while (b >= a && !r[b])
        --b;
    *lo = a;
    *hi = b;
}

// Applies the images in order to the slice, row by row over the span of each row that still holds
// voxels; stops at the first image after which the slice is empty. The projections of an image's
// rows are worked out before its rows are carved, so that they overlap one another.
template <class Rule>
int carve_slice(
    const V3dVolume* v, uint8_t* slice, int count, const Mask* masks, const VykMat4* matrices, int z)
{
    if (!v || !slice || count <= 0 || !masks || !matrices)
        return 0;
    const int nx = v->nx, ny = v->ny;
    std::vector<std::pair<int, int>> spans(static_cast<size_t>(ny));
    std::vector<RowProjection> projections(static_cast<size_t>(ny));
    for (int y = 0; y < ny; ++y) {
        int lo = 0, hi = nx - 1;
        trim(slice + static_cast<size_t>(y) * nx, &lo, &hi);
        spans[static_cast<size_t>(y)] = { lo, hi };
    }
    for (int i = 0; i < count; ++i) {
        const Mask& mask = masks[i];
        if (mask.pixels)
            for (int y = 0; y < ny; ++y)
                if (spans[static_cast<size_t>(y)].first <= spans[static_cast<size_t>(y)].second)
                    projections[static_cast<size_t>(y)] = project_row(v, matrices[i], y, z);
        bool any = false;
        for (int y = 0; y < ny; ++y) {
            auto& [lo, hi] = spans[static_cast<size_t>(y)];
            if (lo > hi)
                continue;
            uint8_t* r = slice + static_cast<size_t>(y) * nx;
            if (!mask.pixels) {
                std::memset(r + lo, 0, static_cast<size_t>(hi - lo + 1));
                lo = 1;
                hi = 0;
                continue;
            }
            // After the first image the rules that AND the mask bit in have left only 0 and 1.
            Rule::row(r, nx, lo, hi, projections[static_cast<size_t>(y)], mask, i > 0);
            trim(r, &lo, &hi);
            any = any || lo <= hi;
        }
        if (!any)
            return i;
    }
    return count;
}

template <class Rule>
int carve_slice_bytes(const V3dVolume* v, uint8_t* slice, int count, const VykImage* const* masks,
    const VykMat4* matrices, int z)
{
    if (count <= 0 || !masks)
        return 0;
    std::vector<Mask> m(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m[static_cast<size_t>(i)] = mask_of(masks[i]);
    return carve_slice<Rule>(v, slice, count, m.data(), matrices, z);
}

// The masks of one carve, packed once for the kernel its slices use.
struct PreparedMasks {
    std::vector<Mask> masks;
    std::vector<std::vector<uint64_t>> storage;
    std::vector<std::vector<uint8_t>> cells;
    bool bit0 = true;
};

struct PackJob {
    PreparedMasks* prepared;
    int index;
};

int pack_job(void* argument)
{
    auto* job = static_cast<PackJob*>(argument);
    const size_t i = static_cast<size_t>(job->index);
    Mask& m = job->prepared->masks[i];
    pack_mask(&m, &job->prepared->storage[i], job->prepared->bit0);
    if (m.bits)
        map_cells(&m, &job->prepared->cells[i]);
    return 0;
}

// The footprint test of one slice: a voxel stays while its footprint meets a silhouette pixel (a
// footprint that is not all background) in every image so far.
int footprint_slice(const V3dVolume* v, uint8_t* slice, int count, const VykImage* const* masks,
    const VykMat4* matrices, int z)
{
    if (count <= 0 || !masks || !matrices)
        return 0;
    for (int i = 0; i < count; ++i) {
        bool any = false;
        for (int y = 0; y < v->ny; ++y)
            for (int x = 0; x < v->nx; ++x) {
                uint8_t& voxel = slice[static_cast<size_t>(y) * v->nx + x];
                if (!voxel)
                    continue;
                VykVec2 points[6];
                const int n = v3d_volume_voxel_footprint(v, x, y, z, &matrices[i], points);
                voxel = n > 0 && v3d_mask_polygon_value(masks[i], n, points) != 0 ? 1 : 0;
                any = any || voxel;
            }
        if (!any)
            return i;
    }
    return count;
}

bool multiple_of_4(const V3dVolume* v)
{
    return v->nx % 4 == 0 && v->ny % 4 == 0 && v->nz % 4 == 0;
}

} // namespace

int v3d_carve_slice(const V3dVolume* volume, uint8_t* slice, int count, const VykImage* const* masks,
    const VykMat4* matrices, int z)
{
    return carve_slice_bytes<PlainRule>(volume, slice, count, masks, matrices, z);
}

int v3d_carve_slice_4x(const V3dVolume* volume, uint8_t* slice, int count, const VykImage* const* masks,
    const VykMat4* matrices, int z)
{
    return carve_slice_bytes<WideRule>(volume, slice, count, masks, matrices, z);
}

int v3d_carve_slice_2x(const V3dVolume* volume, uint8_t* slice, int count, const VykImage* const* masks,
    const VykMat4* matrices, int z)
{
    return carve_slice_bytes<PairRule>(volume, slice, count, masks, matrices, z);
}

int v3d_carve_slice_job(void* argument)
{
    auto* job = static_cast<V3dCarveJob*>(argument);
    V3dCarveArgs* a = job->args;
    V3dVolume* v = a->volume;
    const size_t size = static_cast<size_t>(v->nx) * static_cast<size_t>(v->ny);
    auto* slice = static_cast<uint8_t*>(vyk_mem_alloc(size ? size : 1));
    if (!slice) {
        // Nothing carved in this slice: the whole carve must not pass for a success.
        a->cancelled.store(1);
        job->result = -1;
        return 0;
    }
    v3d_volume_get_slice(v, job->z, slice);
    if (vyk_progress_is_cancelled(a->progress)) {
        a->cancelled.store(1);
        job->result = -1;
        vyk_mem_free(slice);
        return 0;
    }
    if (job->mode == V3D_CARVE_OCTREE) {
        job->result = footprint_slice(v, slice, a->count, a->masks, a->matrices, job->z);
    } else if (job->mode != V3D_CARVE_SLICES) {
        job->result = -1;
    } else if (multiple_of_4(v)) {
        // Grids of multiples of 4 follow the 4-wide rule on every processor (the kernels need no
        // vector instructions), so results do not depend on the machine.
        job->result = a->prepared ? carve_slice<WideRule>(
                          v, slice, a->count, static_cast<const Mask*>(a->prepared), a->matrices, job->z)
                                  : v3d_carve_slice_4x(v, slice, a->count, a->masks, a->matrices, job->z);
    } else {
        job->result = a->prepared ? carve_slice<PlainRule>(
                          v, slice, a->count, static_cast<const Mask*>(a->prepared), a->matrices, job->z)
                                  : v3d_carve_slice(v, slice, a->count, a->masks, a->matrices, job->z);
    }
    if (vyk_progress_is_cancelled(a->progress)) {
        a->cancelled.store(1);
    } else if (!v3d_volume_set_slice(a->target ? a->target : v, job->z, slice)) {
        // A row that found no memory keeps its old voxels: the carve must not pass for a success.
        a->cancelled.store(1);
        job->result = -1;
    }
    vyk_mem_free(slice);
    return 0;
}

int v3d_volume_carve(V3dVolume* volume, int mode, int count, const VykImage* const* masks,
    const VykMat4* matrices, VykProgress* progress)
{
    if (count <= 0)
        return 0;
    if (!volume || !masks || !matrices)
        return -1;
    if (mode == V3D_CARVE_OCTREE)
        return v3d_carve_octree(volume, count, masks, matrices, progress);
    const int nz = volume->nz;
    if (nz <= 0)
        return -1;

    // The jobs read the volume's slices and write the carved ones into a volume of their own,
    // whose voxels replace the volume's only when the carve succeeded (every job wrote its slice).
    V3dVolume* work = v3d_volume_new(volume->storage, volume->nx, volume->ny, volume->nz);
    V3dCarveJob* jobs
        = static_cast<V3dCarveJob*>(vyk_mem_calloc(sizeof(V3dCarveJob) * static_cast<size_t>(nz)));
    if (!work || !jobs) {
        v3d_volume_free(work);
        vyk_mem_free(jobs);
        return -1;
    }
    V3dCarveArgs args;
    args.volume = volume;
    args.target = work;
    args.count = count;
    args.masks = masks;
    args.matrices = matrices;
    args.progress = progress;
    args.prepared = nullptr;
    args.cancelled.store(0);

    // Pack the masks for the kernel the slices use, one job per image.
    PreparedMasks prepared;
    try {
        prepared.masks.resize(static_cast<size_t>(count));
        prepared.storage.resize(static_cast<size_t>(count));
        prepared.cells.resize(static_cast<size_t>(count));
        std::vector<PackJob> packs(static_cast<size_t>(count));
        prepared.bit0 = multiple_of_4(volume);
        for (int i = 0; i < count; ++i) {
            prepared.masks[static_cast<size_t>(i)] = mask_of(masks[i]);
            packs[static_cast<size_t>(i)] = { &prepared, i };
            vyk_parallel_submit(pack_job, &packs[static_cast<size_t>(i)]);
        }
        vyk_parallel_wait();
        args.prepared = prepared.masks.data();
    } catch (const std::bad_alloc&) {
        vyk_parallel_wait();
    }

    bool stopped = false;
    for (int z = 0; z < nz; ++z) {
        jobs[z].mode = mode;
        jobs[z].args = &args;
        jobs[z].z = z;
        jobs[z].result = -1;
        vyk_parallel_submit(v3d_carve_slice_job, &jobs[z]);
        vyk_progress_set(progress, static_cast<double>(z + 1) / nz);
        if (vyk_progress_is_cancelled(progress)) {
            stopped = true;
            break;
        }
    }
    vyk_parallel_wait();

    int result = -1;
    if (!stopped && !args.cancelled.load()) {
        for (int z = 0; z < nz; ++z)
            result = jobs[z].result > result ? jobs[z].result : result;
    }
    if (result >= 0)
        std::swap(volume->data, work->data);
    v3d_volume_free(work);
    vyk_mem_free(jobs);
    return result;
}

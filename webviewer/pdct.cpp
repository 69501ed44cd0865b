#include "webviewer/pdct.h"

#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "webviewer/bits.h"
#include "webviewer/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

const uint8_t vfk_zigzag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63, //
};

namespace {

// The example tables of the JPEG standard in natural order.
constexpr uint8_t kLumaBase[64] = {
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, //
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62, //
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99, //
};
constexpr uint8_t kChromaBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
};

constexpr uint32_t kDataTag = 0x00202040u;
constexpr uint32_t kUpdateTag = 0x00202041u;
constexpr int kMaxSide = 65535;

struct Basis {
    float t[8][8]; // t[k][i] = c(k) cos((2i + 1) k pi / 16)
    Basis()
    {
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 8; ++i) {
                const float c = k == 0 ? std::sqrt(0.125f) : 0.5f;
                t[k][i] = c * std::cos(static_cast<float>((2 * i + 1) * k) * static_cast<float>(M_PI) / 16.0f);
            }
    }
};

const Basis& basis()
{
    static const Basis b;
    return b;
}

// Planes of the coded image: Y at padded size, Cb and Cr at half size.
struct Planes {
    int width = 0, height = 0; // of Y
    std::vector<uint8_t> p[3];
    int plane_width(int c) const { return c == 0 ? width : width / 2; }
    int plane_height(int c) const { return c == 0 ? height : height / 2; }
};

bool allocate_planes(Planes* planes, int width, int height)
{
    try {
        planes->width = width;
        planes->height = height;
        planes->p[0].assign(static_cast<size_t>(width) * height, 0);
        planes->p[1].assign(static_cast<size_t>(width / 2) * (height / 2), 0);
        planes->p[2].assign(static_cast<size_t>(width / 2) * (height / 2), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void get_block(const Planes& planes, int c, int index, int16_t out[64])
{
    const int w = planes.plane_width(c);
    const int across = w / 8;
    const uint8_t* src = planes.p[c].data() + static_cast<size_t>(index / across) * 8 * w + (index % across) * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            out[y * 8 + x] = src[static_cast<size_t>(y) * w + x];
}

void put_block(Planes* planes, int c, int index, const int16_t in[64])
{
    const int w = planes->plane_width(c);
    const int across = w / 8;
    uint8_t* dst = planes->p[c].data() + static_cast<size_t>(index / across) * 8 * w + (index % across) * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dst[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(in[y * 8 + x]);
}

// The top-left width x height of the planes as a studio-range YCbCr image with alpha 255, chroma
// repeated 2 x 2.
VykImage* assemble(const Planes& planes, int width, int height)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_YCBCRA32, width, height);
    if (!image)
        return nullptr;
    const int cw = planes.width / 2;
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = image->pixels + static_cast<size_t>(y) * width * 4;
        const uint8_t* ys = planes.p[0].data() + static_cast<size_t>(y) * planes.width;
        const uint8_t* cb = planes.p[1].data() + static_cast<size_t>(y / 2) * cw;
        const uint8_t* cr = planes.p[2].data() + static_cast<size_t>(y / 2) * cw;
        for (int x = 0; x < width; ++x) {
            dst[4 * x] = ys[x];
            dst[4 * x + 1] = cb[x / 2];
            dst[4 * x + 2] = cr[x / 2];
            dst[4 * x + 3] = 255;
        }
    }
    return image;
}

// Rounds to the nearest step, halves away from zero, as JPEG coders do; a quotient truncated
// toward zero would widen the zero step and cost up to 3 dB on photographs.
int16_t quantise(int f, int q)
{
    return static_cast<int16_t>(f >= 0 ? (f + q / 2) / q : -((-f + q / 2) / q));
}

const uint8_t* table_of(const VfkPdct* pdct, int c)
{
    return c == 0 ? pdct->luma_table : pdct->chroma_table;
}

int block_count(const VfkPdct* pdct, int c)
{
    return c == 0 ? pdct->luma_count : pdct->chroma_count;
}

// Copies a leaf payload into memory so that a bit reader can never pass the leaf.
VykStream* payload_stream(VykStream* stream, int64_t payload, std::vector<uint8_t>* bytes)
{
    if (payload < 0)
        return nullptr;
    try {
        bytes->resize(static_cast<size_t>(payload) + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (vyk_stream_read(stream, bytes->data(), payload) != payload)
        return nullptr;
    return vyk_memstream_new(bytes->data(), payload);
}

// Macroblock order of the update: per pair of luma block rows, the two rows, then the chroma row's
// Cb and Cr blocks alternately. Calls f(plane, block index) for each block.
template <typename F> bool for_each_macroblock(const VfkPdct* pdct, F f)
{
    const int cbx = pdct->bx / 2;
    for (int r = 0; r < pdct->by / 2; ++r) {
        for (int row = 2 * r; row <= 2 * r + 1; ++row)
            for (int x = 0; x < pdct->bx; ++x)
                if (!f(0, row * pdct->bx + x))
                    return false;
        for (int x = 0; x < cbx; ++x)
            if (!f(1, r * cbx + x) || !f(2, r * cbx + x))
                return false;
    }
    return true;
}

} // namespace

void vfk_dct_forward(int16_t block[64])
{
    const Basis& b = basis();
    float t[8][8];
    for (int r = 0; r < 8; ++r)
        for (int v = 0; v < 8; ++v) {
            float sum = 0.0f;
            for (int x = 0; x < 8; ++x)
                sum += b.t[v][x] * static_cast<float>(block[r * 8 + x]);
            t[r][v] = sum;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float sum = 0.0f;
            for (int r = 0; r < 8; ++r)
                sum += b.t[u][r] * t[r][v];
            block[u * 8 + v] = static_cast<int16_t>(std::floor(sum + 0.499999));
        }
}

void vfk_dct_inverse(int16_t block[64])
{
    const Basis& b = basis();
    float t[8][8];
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x) {
            float sum = 0.0f;
            for (int v = 0; v < 8; ++v)
                sum += b.t[v][x] * static_cast<float>(block[u * 8 + v]);
            t[u][x] = sum;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            float sum = 0.0f;
            for (int u = 0; u < 8; ++u)
                sum += b.t[u][y] * t[u][x];
            const double s = std::floor(static_cast<double>(sum) + 0.5);
            block[y * 8 + x] = static_cast<int16_t>(std::clamp(s, 0.0, 255.0));
        }
}

int vfk_pdct_quality(int quality)
{
    if (quality < 5)
        return 1;
    return quality > 100 ? 100 : quality;
}

int vfk_pdct_scale(int quality)
{
    const int q = vfk_pdct_quality(quality);
    return q < 50 ? 5000 / q : 200 - 2 * q;
}

void vfk_pdct_tables(int quality, uint8_t luma[64], uint8_t chroma[64])
{
    const int s = vfk_pdct_scale(quality);
    for (int k = 0; k < 64; ++k) {
        const int z = vfk_zigzag[k];
        luma[k] = static_cast<uint8_t>(std::clamp((kLumaBase[z] * s + 50) / 100, 1, 255));
        chroma[k] = static_cast<uint8_t>(std::clamp((kChromaBase[z] * s + 50) / 100, 1, 255));
    }
}

VfkPdct* vfk_pdct_new(int width, int height)
{
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const int pw = (width + 15) / 16 * 16, ph = (height + 15) / 16 * 16;
    if (pw > 0 && ph > 0 && !vyk_image_size_allowed(pw, ph))
        return nullptr;
    VfkPdct* pdct = static_cast<VfkPdct*>(vyk_mem_calloc(sizeof(VfkPdct)));
    if (!pdct)
        return nullptr;
    pdct->width = width;
    pdct->height = height;
    pdct->padded_width = pw;
    pdct->padded_height = ph;
    pdct->bx = pw / 8;
    pdct->by = ph / 8;
    pdct->luma_count = pdct->bx * pdct->by;
    pdct->chroma_count = pdct->luma_count / 4;
    for (int c = 0; c < 3; ++c) {
        const int n = block_count(pdct, c);
        if (n == 0)
            continue;
        pdct->blocks[c] = static_cast<VfkPdctBlock*>(vyk_mem_calloc(static_cast<size_t>(n) * sizeof(VfkPdctBlock)));
        if (!pdct->blocks[c]) {
            vfk_pdct_free(pdct);
            return nullptr;
        }
    }
    return pdct;
}

void vfk_pdct_free(VfkPdct* pdct)
{
    if (!pdct)
        return;
    for (VfkPdctBlock* blocks : pdct->blocks)
        vyk_mem_free(blocks);
    vyk_mem_free(pdct);
}

void vfk_pdct_block_measure(VfkPdctBlock* block)
{
    int last = 0;
    uint32_t largest = 0;
    for (int k = 1; k < 64; ++k)
        if (block->coef[k] != 0) {
            last = k;
            largest = std::max<uint32_t>(largest, static_cast<uint32_t>(std::abs(block->coef[k])));
        }
    block->last = static_cast<uint8_t>(last);
    block->bits = static_cast<uint8_t>(last > 0 ? 1 + vfk_bit_length(largest) : 0);
    block->offset = static_cast<int16_t>(last > 0 ? (1 << (block->bits - 1)) - 1 : 0);
}

int vfk_pdct_write_block(VfkBits* bits, const VfkPdctBlock* block)
{
    if (vfk_bits_write(bits, block->last, 6) != 6)
        return 0;
    if (block->last == 0)
        return 1;
    if (vfk_bits_write(bits, block->bits, 4) != 4)
        return 0;
    for (int k = 1; k <= block->last; ++k)
        if (vfk_bits_write(bits, static_cast<uint32_t>(block->coef[k] + block->offset), block->bits) != block->bits)
            return 0;
    return 1;
}

int vfk_pdct_encode(VfkPdct* pdct, const VykImage* image, int quality)
{
    if (!pdct || !image || image->width != pdct->width || image->height != pdct->height)
        return 0;
    vfk_pdct_tables(quality, pdct->luma_table, pdct->chroma_table);
    pdct->scale = vfk_pdct_scale(quality);
    const int pw = pdct->padded_width, ph = pdct->padded_height;
    if (pw == 0 || ph == 0)
        return 1;
    VykImage* rgba = image->format == VYK_PIXEL_RGBA32 ? nullptr : vyk_image_convert(image, VYK_PIXEL_RGBA32);
    const VykImage* source = rgba ? rgba : image;
    if (source->format != VYK_PIXEL_RGBA32)
        return 0;
    VykImage* padded = nullptr;
    if (pw != pdct->width || ph != pdct->height) {
        padded = vyk_image_new(VYK_PIXEL_RGBA32, pw, ph);
        if (padded) {
            std::memset(padded->pixels, 0, static_cast<size_t>(pw) * ph * 4);
            for (int y = 0; y < pdct->height; ++y)
                std::memcpy(padded->pixels + static_cast<size_t>(y) * pw * 4,
                    source->pixels + static_cast<size_t>(y) * pdct->width * 4, static_cast<size_t>(pdct->width) * 4);
        }
    }
    VykImage* ycc = vyk_image_convert(padded ? padded : source, VYK_PIXEL_YCBCRA32);
    vyk_image_free(padded);
    vyk_image_free(rgba);
    Planes planes;
    if (!ycc || !allocate_planes(&planes, pw, ph)) {
        vyk_image_free(ycc);
        return 0;
    }
    const int cw = pw / 2;
    for (int y = 0; y < ph; ++y) {
        const uint8_t* row = ycc->pixels + static_cast<size_t>(y) * pw * 4;
        uint8_t* dst = planes.p[0].data() + static_cast<size_t>(y) * pw;
        for (int x = 0; x < pw; ++x)
            dst[x] = row[4 * x];
    }
    for (int y = 0; y < ph / 2; ++y) {
        const uint8_t* r0 = ycc->pixels + static_cast<size_t>(2 * y) * pw * 4;
        const uint8_t* r1 = r0 + static_cast<size_t>(pw) * 4;
        for (int c = 1; c <= 2; ++c) {
            uint8_t* dst = planes.p[c].data() + static_cast<size_t>(y) * cw;
            for (int x = 0; x < cw; ++x)
                dst[x] = static_cast<uint8_t>(
                    (r0[8 * x + c] + r0[8 * x + 4 + c] + r1[8 * x + c] + r1[8 * x + 4 + c] + 2) / 4);
        }
    }
    vyk_image_free(ycc);
    for (int c = 0; c < 3; ++c) {
        const uint8_t* q = table_of(pdct, c);
        for (int i = 0; i < block_count(pdct, c); ++i) {
            int16_t samples[64];
            get_block(planes, c, i, samples);
            vfk_dct_forward(samples);
            VfkPdctBlock& block = pdct->blocks[c][i];
            for (int k = 0; k < 64; ++k)
                block.coef[k] = quantise(samples[vfk_zigzag[k]], q[k]);
            vfk_pdct_block_measure(&block);
        }
    }
    return 1;
}

int vfk_pdct_write_data(const VfkPdct* pdct, VykStream* stream)
{
    if (!pdct || !stream)
        return 0;
    VykChunk chunk{};
    if (!vyk_chunk_begin(&chunk, kDataTag, stream) || !vyk_stream_write_u32(stream, static_cast<uint32_t>(pdct->width))
        || !vyk_stream_write_u32(stream, static_cast<uint32_t>(pdct->height))
        || vyk_stream_write(stream, pdct->luma_table, 64) != 64 || vyk_stream_write(stream, pdct->chroma_table, 64) != 64)
        return 0;
    VfkBits* bits = vfk_bits_open(stream, 1);
    if (!bits)
        return 0;
    bool ok = true;
    for (int i = 0; ok && i < pdct->luma_count; ++i)
        ok = vfk_bits_write(bits, static_cast<uint16_t>(pdct->blocks[0][i].coef[0]), 12) == 12;
    for (int i = 0; ok && i < pdct->chroma_count; ++i)
        ok = vfk_bits_write(bits, static_cast<uint16_t>(pdct->blocks[1][i].coef[0]), 12) == 12
            && vfk_bits_write(bits, static_cast<uint16_t>(pdct->blocks[2][i].coef[0]), 12) == 12;
    ok = vfk_bits_close(bits) && ok;
    return ok && vyk_chunk_end(&chunk, stream) ? 1 : 0;
}

int vfk_pdct_write_update(VfkPdct* pdct, uint32_t texture_id, VykStream* stream)
{
    if (!pdct || !stream)
        return 0;
    VykChunk chunk{};
    if (!vyk_chunk_begin(&chunk, kUpdateTag, stream) || !vyk_stream_write_u32(stream, texture_id))
        return 0;
    VfkBits* bits = vfk_bits_open(stream, 1);
    if (!bits)
        return 0;
    const bool ok = for_each_macroblock(pdct, [&](int c, int i) { return vfk_pdct_write_block(bits, &pdct->blocks[c][i]) != 0; });
    const int closed = vfk_bits_close(bits);
    return ok && closed && vyk_chunk_end(&chunk, stream) ? 1 : 0;
}

VfkPdct* vfk_pdct_read_data(VykStream* stream, int64_t payload, VykImage** image)
{
    if (image)
        *image = nullptr;
    if (!stream || !image || payload < 136)
        return nullptr;
    const uint32_t w = vyk_stream_read_u32(stream);
    const uint32_t h = vyk_stream_read_u32(stream);
    if (vyk_stream_error(stream) || w > kMaxSide || h > kMaxSide)
        return nullptr;
    // The DC values must be in the leaf before anything of the image's size is allocated.
    const int64_t pw = (w + 15) / 16 * 16, ph = (h + 15) / 16 * 16;
    const int64_t blocks = pw / 8 * (ph / 8);
    if (136 + (blocks * 3 / 2 * 12 + 7) / 8 > payload)
        return nullptr;
    VfkPdct* pdct = vfk_pdct_new(static_cast<int>(w), static_cast<int>(h));
    if (!pdct)
        return nullptr;
    std::vector<uint8_t> bytes;
    VykStream* leaf = nullptr;
    VfkBits* bits = nullptr;
    Planes planes;
    bool ok = vyk_stream_read(stream, pdct->luma_table, 64) == 64 && vyk_stream_read(stream, pdct->chroma_table, 64) == 64
        && (leaf = payload_stream(stream, payload - 136, &bytes)) != nullptr
        && (bits = vfk_bits_open(leaf, 0)) != nullptr && allocate_planes(&planes, pdct->padded_width, pdct->padded_height);
    for (int c = 0; ok && c < 3; ++c) {
        const int n = block_count(pdct, c);
        for (int i = 0; i < (c == 0 ? n : 0); ++i) {
            uint32_t v = 0;
            vfk_bits_read(bits, &v, 12);
            pdct->blocks[0][i].coef[0] = static_cast<int16_t>(v);
        }
        if (c == 1)
            for (int i = 0; i < n; ++i) {
                uint32_t cb = 0, cr = 0;
                vfk_bits_read(bits, &cb, 12);
                vfk_bits_read(bits, &cr, 12);
                pdct->blocks[1][i].coef[0] = static_cast<int16_t>(cb);
                pdct->blocks[2][i].coef[0] = static_cast<int16_t>(cr);
            }
    }
    ok = ok && !vyk_stream_error(leaf);
    for (int c = 0; ok && c < 3; ++c) {
        const int q0 = table_of(pdct, c)[0];
        for (int i = 0; i < block_count(pdct, c); ++i) {
            int16_t samples[64];
            const int mean = std::clamp((q0 * pdct->blocks[c][i].coef[0]) >> 3, 0, 255);
            std::fill(samples, samples + 64, static_cast<int16_t>(mean));
            put_block(&planes, c, i, samples);
        }
    }
    vfk_bits_close(bits);
    vyk_memstream_free(leaf);
    if (ok)
        *image = assemble(planes, pdct->width, pdct->height);
    if (!ok || !*image) {
        vfk_pdct_free(pdct);
        return nullptr;
    }
    return pdct;
}

int vfk_pdct_read_update(VfkPdct* pdct, VykStream* stream, int64_t payload, VykImage** image)
{
    if (image)
        *image = nullptr;
    if (!pdct || !stream || !image)
        return 0;
    std::vector<uint8_t> bytes;
    VykStream* leaf = payload_stream(stream, payload, &bytes);
    VfkBits* bits = leaf ? vfk_bits_open(leaf, 0) : nullptr;
    bool ok = bits != nullptr;
    ok = ok && for_each_macroblock(pdct, [&](int c, int i) {
        VfkPdctBlock& block = pdct->blocks[c][i];
        uint32_t n = 0, b = 0;
        vfk_bits_read(bits, &n, 6);
        if (n > 0) {
            vfk_bits_read(bits, &b, 4);
            if (b == 0)
                return false;
        }
        block.last = static_cast<uint8_t>(n);
        block.bits = static_cast<uint8_t>(b);
        block.offset = static_cast<int16_t>(n > 0 ? (1 << (b - 1)) - 1 : 0);
        for (int k = 1; k < 64; ++k) {
            uint32_t v = 0;
            if (k > static_cast<int>(n)) {
                block.coef[k] = 0;
                continue;
            }
            vfk_bits_read(bits, &v, static_cast<int>(b));
            block.coef[k] = static_cast<int16_t>(static_cast<int32_t>(v) - block.offset);
        }
        return !vyk_stream_error(leaf);
    });
    vfk_bits_close(bits);
    vyk_memstream_free(leaf);
    Planes planes;
    if (!ok || !allocate_planes(&planes, pdct->padded_width, pdct->padded_height))
        return 0;
    for (int c = 0; c < 3; ++c) {
        const uint8_t* q = table_of(pdct, c);
        for (int i = 0; i < block_count(pdct, c); ++i) {
            int16_t f[64];
            const VfkPdctBlock& block = pdct->blocks[c][i];
            for (int k = 0; k < 64; ++k)
                f[vfk_zigzag[k]] = static_cast<int16_t>(std::clamp(q[k] * block.coef[k], -32768, 32767));
            vfk_dct_inverse(f);
            put_block(&planes, c, i, f);
        }
    }
    *image = assemble(planes, pdct->width, pdct->height);
    return *image ? 1 : 0;
}

// PDCT, the progressive texture coding of the web-viewer scene file: an 8 x 8 DCT of a studio-range
// YCbCr image with chroma at half resolution, quantised with the JPEG example tables scaled by a
// quality. The DC coefficients travel first (the data leaf, a blocky preview of the block means),
// every other coefficient later (the update leaf).
//
// Blocks and tables are kept in zig-zag order. A VfkPdct belongs to its texture (VfkTexture::pdct)
// and is freed with vfk_pdct_free. The basis table is made once per process, safely from any
// thread; everything else works on the caller's records only.
#pragma once

#include <cstdint>

struct VfkBits;
struct VykImage;
struct VykStream;

// Natural (row-major) position of each zig-zag position.
extern const uint8_t vfk_zigzag[64];

struct VfkPdctBlock {
    uint8_t bits; // b: width of the coded AC values
    uint8_t last; // n: the highest zig-zag position of a non-zero AC coefficient, or 0
    int16_t offset; // 2^(b-1) - 1
    int16_t coef[64]; // quantised coefficients, zig-zag order; [0] is the DC
};

struct VfkPdct {
    int width, height; // the texture's size
    int padded_width, padded_height; // multiples of 16
    int bx, by; // luma blocks across and down
    int luma_count, chroma_count; // blocks per plane
    int scale;
    uint8_t luma_table[64];
    uint8_t chroma_table[64];
    VfkPdctBlock* blocks[3]; // Y, Cb, Cr, each in raster order
};

// In place on 8 x 8 samples or coefficients, row by row. Forward: samples 0..255 without level
// shift, coefficients floor(F + 0.499999). Inverse: samples floor(s + 0.5) clamped to 0..255.
void vfk_dct_forward(int16_t block[64]);
void vfk_dct_inverse(int16_t block[64]);

// The coded quality: below 5 it is 1, above 100 it is 100.
int vfk_pdct_quality(int quality);
// 5000 / q below 50, else 200 - 2q, for a coded quality q.
int vfk_pdct_scale(int quality);
// The two tables in zig-zag order for a quality (clamped first).
void vfk_pdct_tables(int quality, uint8_t luma[64], uint8_t chroma[64]);

// Geometry and zeroed blocks for a width x height image; null for a size outside 0..65535, an
// image beyond the decoder limit, or out of memory.
VfkPdct* vfk_pdct_new(int width, int height);
void vfk_pdct_free(VfkPdct* pdct);

// Sets n, b and the offset of a block from its coefficients.
void vfk_pdct_block_measure(VfkPdctBlock* block);
// Codes one measured block: n in 6 bits, then b in 4 bits and the values of positions 1..n.
// 1 when every bit was written.
int vfk_pdct_write_block(VfkBits* bits, const VfkPdctBlock* block);

// Codes an image of the record's size (any format) at a coded quality into the blocks.
int vfk_pdct_encode(VfkPdct* pdct, const VykImage* image, int quality);
// The data leaf (header included) and the update leaf of a coded texture; 1 on success.
int vfk_pdct_write_data(const VfkPdct* pdct, VykStream* stream);
int vfk_pdct_write_update(VfkPdct* pdct, uint32_t texture_id, VykStream* stream);

// Reads a data leaf's payload of the given size at the stream's position: a new record and its
// preview (*image: width x height, studio-range YCbCr with alpha 255). Null for a damaged leaf.
VfkPdct* vfk_pdct_read_data(VykStream* stream, int64_t payload, VykImage** image);
// Reads an update leaf's payload after the texture id and decodes the full image into *image (a
// new one). 0 for a damaged leaf (the record's blocks may then be partly filled).
int vfk_pdct_read_update(VfkPdct* pdct, VykStream* stream, int64_t payload, VykImage** image);

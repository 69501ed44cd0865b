// Bit streams over a VykStream: values packed most significant bit first, a partly filled last
// byte padded with 0 bits.
//
// Ownership: the bit stream belongs to the caller (vfk_bits_close); the underlying stream stays
// the caller's. A short read of the underlying stream gives 0 bits and leaves the stream's error
// state set. One thread uses a bit stream at a time.
#pragma once

#include <cstdint>

struct VykStream;

struct VfkBits {
    VykStream* stream;
    int mode; // 1 write, 0 read
    uint32_t acc; // 8-bit accumulator
    int count; // writing: bits still free (8 when empty); reading: bits still unread
};

// mode 1 writes, 0 reads; null when out of memory or for a null stream.
VfkBits* vfk_bits_open(VykStream* stream, int mode);
// Writes the n (0 to 32) lowest bits of value; returns n, or 0 on a reading stream or when a byte
// could not be written.
int vfk_bits_write(VfkBits* bits, uint32_t value, int n);
// Reads n (0 to 32) bits into value (0 first); returns n, or 0 on a writing stream.
int vfk_bits_read(VfkBits* bits, uint32_t* value, int n);
// Pads a partly filled byte with 0 bits and writes it; 1 on success (nothing to do counts).
int vfk_bits_flush(VfkBits* bits);
// Flushes a writing stream and frees the record; the flush's result (1 for reading streams).
int vfk_bits_close(VfkBits* bits);
// The bit length of m: its number of binary digits (0 for 0).
int vfk_bit_length(uint32_t m);

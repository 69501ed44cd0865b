#include "webviewer/bits.h"

#include "libvyk/mem.h"
#include "libvyk/stream.h"

VfkBits* vfk_bits_open(VykStream* stream, int mode)
{
    if (!stream)
        return nullptr;
    VfkBits* bits = static_cast<VfkBits*>(vyk_mem_alloc(sizeof(VfkBits)));
    if (!bits)
        return nullptr;
    bits->stream = stream;
    bits->mode = mode ? 1 : 0;
    bits->acc = 0;
    bits->count = bits->mode ? 8 : 0;
    return bits;
}

int vfk_bits_write(VfkBits* bits, uint32_t value, int n)
{
    if (!bits || bits->mode != 1 || n < 0 || n > 32)
        return 0;
    for (int i = n - 1; i >= 0; --i) {
        bits->acc = (bits->acc << 1) | ((value >> i) & 1u);
        if (--bits->count == 0) {
            const uint8_t byte = static_cast<uint8_t>(bits->acc);
            bits->acc = 0;
            bits->count = 8;
            if (vyk_stream_write(bits->stream, &byte, 1) != 1)
                return 0;
        }
    }
    return n;
}

int vfk_bits_read(VfkBits* bits, uint32_t* value, int n)
{
    if (value)
        *value = 0;
    if (!bits || bits->mode != 0 || !value || n < 0 || n > 32)
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (bits->count == 0) {
            bits->acc = vyk_stream_read_u8(bits->stream);
            bits->count = 8;
        }
        --bits->count;
        v = (v << 1) | ((bits->acc >> bits->count) & 1u);
    }
    *value = v;
    return n;
}

int vfk_bits_flush(VfkBits* bits)
{
    if (!bits || bits->mode != 1)
        return 0;
    if (bits->count == 8)
        return 1;
    const uint8_t byte = static_cast<uint8_t>(bits->acc << bits->count);
    bits->acc = 0;
    bits->count = 8;
    return vyk_stream_write(bits->stream, &byte, 1) == 1 ? 1 : 0;
}

int vfk_bits_close(VfkBits* bits)
{
    if (!bits)
        return 0;
    const int ok = bits->mode == 1 ? vfk_bits_flush(bits) : 1;
    vyk_mem_free(bits);
    return ok;
}

int vfk_bit_length(uint32_t m)
{
    int n = 0;
    while (m) {
        ++n;
        m >>= 1;
    }
    return n;
}

#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "webviewer/bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Bits written to memory, flushed.
std::vector<uint8_t> written_bits(void (*write)(VfkBits*))
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    VfkBits* bits = vfk_bits_open(s, 1);
    write(bits);
    vfk_bits_close(bits);
    const uint8_t* data = vyk_memstream_get_data(s);
    std::vector<uint8_t> out(data, data + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return out;
}

} // namespace

TEST(Bits, PackMostSignificantFirstAndPadWithZeros)
{
    EXPECT_EQ(written_bits([](VfkBits* b) { vfk_bits_write(b, 5, 3); }), std::vector<uint8_t>{ 0xA0 });
    EXPECT_EQ(written_bits([](VfkBits* b) {
        vfk_bits_write(b, 0xABC, 12);
        vfk_bits_write(b, 1, 1);
        vfk_bits_write(b, 0xFFFFFFFFu, 32);
    }),
        (std::vector<uint8_t>{ 0xAB, 0xCF, 0xFF, 0xFF, 0xFF, 0xF8 }));
    EXPECT_TRUE(written_bits([](VfkBits*) {}).empty());

    uint8_t bytes[3] = { 0xAB, 0xCF, 0x80 };
    VykStream* s = vyk_memstream_new(bytes, 3);
    VfkBits* r = vfk_bits_open(s, 0);
    uint32_t v = 0;
    EXPECT_EQ(vfk_bits_read(r, &v, 12), 12);
    EXPECT_EQ(v, 0xABCu);
    EXPECT_EQ(vfk_bits_read(r, &v, 5), 5);
    EXPECT_EQ(v, 0x1Fu);
    EXPECT_EQ(vfk_bits_write(r, 1, 1), 0); // wrong mode
    vfk_bits_read(r, &v, 8); // past the end
    EXPECT_TRUE(vyk_stream_error(s));
    vfk_bits_close(r);
    vyk_memstream_free(s);
}

TEST(Bits, BitLengthCountsBinaryDigits)
{
    const uint32_t values[] = { 0, 1, 2, 3, 4, 7, 8, 0xFFFFFFFFu };
    const int lengths[] = { 0, 1, 2, 2, 3, 3, 4, 32 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vfk_bit_length(values[i]), lengths[i]) << values[i];
}

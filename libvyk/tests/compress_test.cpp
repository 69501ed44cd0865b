#include "libvyk/compress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sample(size_t n)
{
    Bytes data(n);
    uint32_t state = 1;
    for (size_t i = 0; i < n; ++i) {
        state = state * 214013u + 2531011u;
        data[i] = static_cast<uint8_t>((i % 97 < 50) ? i % 7 : (state >> 16));
    }
    return data;
}

Bytes compressed(const Bytes& data)
{
    Bytes out(data.size() + data.size() / 100 + 64);
    size_t length = out.size();
    EXPECT_TRUE(vyk_compress(out.data(), &length, data.data(), data.size()));
    out.resize(length);
    return out;
}

TEST(Compress, RoundTripsAndReportsTheLengths)
{
    for (size_t n : { size_t(0), size_t(1), size_t(1000), size_t(300000) }) {
        Bytes data = sample(n);
        Bytes packed = compressed(data);
        Bytes back(n + 10, 0xEE);
        size_t length = back.size();
        ASSERT_TRUE(vyk_uncompress(back.data(), &length, packed.data(), packed.size())) << n;
        EXPECT_EQ(length, n);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<long>(n)), data);
        EXPECT_EQ(back[n], 0xEE) << "nothing written behind the data";
    }
}

TEST(Compress, ZerosShrinkAndTooSmallDestinationsFail)
{
    Bytes zeros(1000, 0);
    Bytes out(1000);
    size_t length = out.size();
    ASSERT_TRUE(vyk_compress(out.data(), &length, zeros.data(), zeros.size()));
    EXPECT_LT(length, 50u);
    Bytes back(999);
    size_t back_length = back.size();
    EXPECT_FALSE(vyk_uncompress(back.data(), &back_length, out.data(), length));
    EXPECT_EQ(back_length, 999u) << "the length is left alone on failure";

    Bytes noise = sample(1000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(b * 131 + 7);
    Bytes tiny(10);
    size_t tiny_length = tiny.size();
    EXPECT_FALSE(vyk_compress(tiny.data(), &tiny_length, noise.data(), noise.size()));
}

TEST(Compress, DamagedBlocksAreRejected)
{
    Bytes data = sample(5000);
    Bytes packed = compressed(data);
    std::vector<Bytes> damaged;
    for (size_t cut : { size_t(0), size_t(1), size_t(2), packed.size() / 2, packed.size() - 1 })
        damaged.emplace_back(packed.begin(), packed.begin() + static_cast<long>(cut));
    Bytes header = packed;
    header[0] ^= 0xFF;
    damaged.push_back(header);
    Bytes checksum = packed;
    checksum.back() ^= 0x01;
    damaged.push_back(checksum);
    Bytes body = packed;
    body[body.size() / 2] ^= 0x55;
    damaged.push_back(body);
    for (const Bytes& block : damaged) {
        // Exactly sized copies, so that the sanitizer sees any read past the block.
        Bytes exact(block);
        Bytes out(data.size());
        size_t length = out.size();
        EXPECT_FALSE(vyk_uncompress(out.data(), &length, exact.data(), exact.size())) << block.size();
    }
    size_t length = 10;
    EXPECT_FALSE(vyk_uncompress(nullptr, &length, packed.data(), packed.size()));
    EXPECT_FALSE(vyk_compress(data.data(), nullptr, packed.data(), packed.size()));
}

} // namespace

#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "webviewer/zstream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ZStream, BlocksRoundTripAndModesRefuseTheOtherDirection)
{
    VykStream* parent = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(parent, 0);
    VykStream* z = vfk_zstream_open(parent, 0);
    ASSERT_TRUE(z);
    EXPECT_EQ(vyk_stream_get_byte_order(z), 0);
    std::vector<uint8_t> payload(200000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7 / 1000);
    EXPECT_EQ(vyk_stream_write(z, payload.data(), static_cast<int64_t>(payload.size())), static_cast<int64_t>(payload.size()));
    uint8_t b;
    EXPECT_EQ(vyk_stream_read(z, &b, 1), 0);
    EXPECT_EQ(vfk_zstream_close(z), 1);

    vyk_stream_seek(parent, 0, 0);
    z = vfk_zstream_open(parent, 1);
    ASSERT_TRUE(z);
    EXPECT_EQ(vyk_stream_write(z, &b, 1), 0);
    std::vector<uint8_t> back(payload.size() + 10);
    EXPECT_EQ(vyk_stream_read(z, back.data(), static_cast<int64_t>(back.size())), static_cast<int64_t>(payload.size()));
    back.resize(payload.size());
    EXPECT_EQ(back, payload);
    EXPECT_EQ(vyk_stream_error(z), 0);
    EXPECT_EQ(vfk_zstream_close(z), 1);
    vyk_memstream_free(parent);
}

TEST(ZStream, DamagedBlocksDoNotOpen)
{
    // Compressed size, raw size, data: R one more than the data inflates to, R beyond any ratio,
    // C beyond the parent.
    VykStream* parent = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(parent, 0);
    VykStream* z = vfk_zstream_open(parent, 0);
    vyk_stream_write(z, "abcdefgh", 8);
    ASSERT_EQ(vfk_zstream_close(z), 1);
    const std::vector<uint8_t> good(vyk_memstream_get_data(parent), vyk_memstream_get_data(parent) + vyk_memstream_get_size(parent));
    vyk_memstream_free(parent);
    auto opens = [](std::vector<uint8_t> bytes) {
        VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        vyk_stream_set_byte_order(s, 0);
        VykStream* block = vfk_zstream_open(s, 1);
        const bool ok = block != nullptr;
        vfk_zstream_close(block);
        vyk_memstream_free(s);
        return ok;
    };
    EXPECT_TRUE(opens(good));
    std::vector<uint8_t> bad = good;
    bad[7] += 1; // R
    EXPECT_FALSE(opens(bad));
    bad = good;
    bad[4] = 0x7F; // R far beyond what C bytes can inflate to
    EXPECT_FALSE(opens(bad));
    bad = good;
    bad[3] += 1; // C
    EXPECT_FALSE(opens(bad));
}

#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

VykMemStream* record_of(VykStream* s)
{
    return static_cast<VykMemStream*>(vyk_stream_get_handle(s));
}

TEST(MemStream, OwnBufferGrowsBy64KiBOrByTheWholeWrite)
{
    struct Case {
        int64_t initial; // capacity
        int64_t prefill; // bytes written first
        int64_t write;
        int64_t capacity; // afterwards
    } cases[] = {
        { 0, 0, 10, 65536 }, { 65536, 65530, 100000, 65536 + 100000 }, // shortfall 99994 is above 64 KiB
        { 65536, 65530, 100, 65536 + 65536 }, { 100, 0, 100, 100 }, // fits: no growth
    };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(nullptr, c.initial);
        ASSERT_NE(s, nullptr);
        std::vector<uint8_t> bytes(static_cast<size_t>(c.prefill + c.write), 0x5A);
        ASSERT_EQ(vyk_stream_write(s, bytes.data(), c.prefill), c.prefill);
        EXPECT_EQ(vyk_stream_write(s, bytes.data(), c.write), c.write);
        EXPECT_EQ(record_of(s)->capacity, c.capacity) << c.initial << "+" << c.write;
        EXPECT_EQ(vyk_stream_tell(s), c.prefill + c.write);
        EXPECT_EQ(vyk_memstream_get_size(s), c.prefill + c.write);
        vyk_memstream_free(s);
    }
}

TEST(MemStream, FixedBufferTruncatesWritesAndReadsTheCallersBytes)
{
    uint8_t buffer[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    VykStream* s = vyk_memstream_new(buffer, sizeof buffer);
    uint8_t out[12] = {};
    EXPECT_EQ(vyk_stream_read(s, out, 12), 8) << "the caller's bytes are the data";
    EXPECT_EQ(out[7], 8);
    vyk_stream_seek(s, 0, 0);
    const uint8_t twelve[12] = { 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9 };
    EXPECT_EQ(vyk_stream_write(s, twelve, 12), 8);
    EXPECT_EQ(vyk_stream_write_u32(s, 1), 0);
    EXPECT_EQ(buffer[7], 9);
    EXPECT_EQ(vyk_memstream_get_data(s), buffer);
    vyk_memstream_free(s); // must not free the caller's buffer
}

TEST(MemStream, ReadsOnlyWhatWasWritten)
{
    VykStream* s = vyk_memstream_new(nullptr, 100);
    const uint8_t ten[10] = {};
    vyk_stream_write(s, ten, 10);
    vyk_stream_seek(s, 0, 0);
    uint8_t out[100];
    EXPECT_EQ(vyk_stream_read(s, out, 100), 10);
    EXPECT_EQ(vyk_stream_read(s, out, 100), 0);
    EXPECT_EQ(vyk_stream_read(s, out, -1), 0);
    vyk_memstream_free(s);
}

TEST(MemStream, SeekTargetsAndLimits)
{
    struct Case {
        int64_t offset;
        int whence;
        int ok;
        int64_t position; // afterwards; the start position is 3
    } cases[] = {
        { 5, 0, 1, 5 },
        { 2, 1, 1, 5 },
        { -3, 1, 1, 0 },
        { -4, 1, 0, 3 },
        { 0, 2, 1, 10 },
        { -4, 2, 1, 6 },
        { 64, 0, 1, 64 },
        { 65, 0, 0, 3 }, // capacity 64
        { 1, 3, 0, 3 },
        { INT64_MAX, 1, 0, 3 },
    };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(nullptr, 64);
        const uint8_t ten[10] = {};
        vyk_stream_write(s, ten, 10);
        vyk_stream_seek(s, 3, 0);
        EXPECT_EQ(vyk_stream_seek(s, c.offset, c.whence), c.ok) << c.offset << "/" << c.whence;
        EXPECT_EQ(vyk_stream_tell(s), c.position) << c.offset << "/" << c.whence;
        vyk_memstream_free(s);
    }
}

TEST(MemStream, WritingPastTheDataFillsTheGapWithZeros)
{
    VykStream* s = vyk_memstream_new(nullptr, 16);
    const uint8_t ones[4] = { 1, 1, 1, 1 };
    vyk_stream_write(s, ones, 4);
    ASSERT_TRUE(vyk_stream_seek(s, 8, 0));
    uint8_t out[4];
    EXPECT_EQ(vyk_stream_read(s, out, 4), 0) << "nothing was written there yet";
    vyk_stream_write(s, ones, 1);
    EXPECT_EQ(vyk_memstream_get_size(s), 9);
    const uint8_t* data = vyk_memstream_get_data(s);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 9), (std::vector<uint8_t> { 1, 1, 1, 1, 0, 0, 0, 0, 1 }));
    vyk_memstream_free(s);
}

TEST(MemStream, ImpossibleSizesGiveNull)
{
    EXPECT_EQ(vyk_memstream_new(nullptr, -1), nullptr);
    EXPECT_EQ(vyk_memstream_get_data(nullptr), nullptr);
    EXPECT_EQ(vyk_memstream_get_size(nullptr), 0);
    vyk_memstream_free(nullptr);
}

} // namespace

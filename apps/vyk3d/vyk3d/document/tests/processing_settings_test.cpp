// VProcessingSettings: the chunk written for the defaults, flags read as defaults when absent,
// older and damaged leaves, clamping of values that size memory.
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "libvyk/chunk.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One child record as settingsChunk writes it: size counts the whole leaf with its 8-byte tag and
// size header, and value fills the first word after that header only when size is above 8.
struct Leaf {
    uint32_t tag;
    uint32_t size;
    int32_t value; // integer leaves only
};

// A settings container holding the given leaves, in little-endian order.
std::vector<uint8_t> settingsChunk(const std::vector<Leaf>& leaves)
{
    // The first 8 bytes are held for the container header, which is filled in at the end once the
    // total size is known.
    std::vector<uint8_t> out(8);
    // Appends v low byte first, whatever the host's byte order.
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const Leaf& leaf : leaves) {
        put(leaf.tag);
        put(leaf.size);
        // Writes (size - 8) / 4 words: the value, then zeros. Size 12 gives the value alone, size
        // 16 gives the value and one zero word, and size 8 gives no word at all.
        for (uint32_t i = 8; i < leaf.size; i += 4)
            put(i == 8 ? static_cast<uint32_t>(leaf.value) : 0);
    }
    // The container's size counts its own header, so a container with no leaves is 8 bytes.
    const uint32_t head[2] = {0x80001100u, static_cast<uint32_t>(out.size())};
    std::memcpy(out.data(), head, 8);
    return out;
}

// The memory stream reads this local copy of the bytes. Whatever read assigned before a failure
// stays in *settings, which the failure tests check.
bool readFrom(std::vector<uint8_t> bytes, VProcessingSettings* settings)
{
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    const bool ok = settings->read(stream, nullptr);
    vyk_memstream_free(stream);
    return ok;
}

// The stream's bytes are copied out before the stream is freed.
std::vector<uint8_t> written(const VProcessingSettings& settings)
{
    VykStream* stream = vyk_memstream_new(nullptr, 64);
    EXPECT_TRUE(settings.write(stream, nullptr));
    const uint8_t* data = vyk_memstream_get_data(stream);
    std::vector<uint8_t> bytes(data, data + vyk_memstream_get_size(stream));
    vyk_memstream_free(stream);
    return bytes;
}

// memcpy reads a word at any offset, aligned or not, in host order.
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(ProcessingSettings, DefaultsWriteElevenIntegerLeavesInOrder)
{
    const std::vector<uint8_t> bytes = written(VProcessingSettings());
    // An 8-byte header and eleven 12-byte integer leaves make 140 bytes. No 8-byte flag leaf is
    // written for default flags.
    ASSERT_EQ(bytes.size(), 8u + 11 * 12);
    EXPECT_EQ(u32At(bytes, 0), 0x80001100u);
    EXPECT_EQ(u32At(bytes, 4), bytes.size());
    const uint32_t tags[] = {
        0x1113, 0x1102, 0x1103, 0x1106, 0x1107, 0x1108, 0x1109, 0x1110, 0x1111, 0x1112, 0x1114};
    // Paired by index with tags, so tag 0x1113 holds 96, 0x1102 holds 48, and 0x1107 holds 10.
    const int32_t values[] = {96, 48, 50, 30, 10, -1, 512, 512, 0, 150, 125};
    for (size_t i = 0; i < 11; ++i) {
        // Leaf i starts at 8 + 12 * i, with its size 4 bytes in and its value 8 bytes in.
        EXPECT_EQ(u32At(bytes, 8 + 12 * i), tags[i]) << i;
        EXPECT_EQ(u32At(bytes, 12 + 12 * i), 12u) << i;
        EXPECT_EQ(static_cast<int32_t>(u32At(bytes, 16 + 12 * i)), values[i]) << i;
    }
}

TEST(ProcessingSettings, EveryFieldSurvivesWriteAndRead)
{
    VProcessingSettings a;
    a.voxelResolution = 200;
    a.smoothingIterations = 3;
    a.calibrationThreshold = 70;
    a.flagA = true;
    a.texturingOn = false;
    a.integerB = 1;
    a.integerC = 2;
    a.integerD = 3;
    a.stretchLimit = 4;
    a.compactnessLimit = 5;
    a.textureWidth = 1024;
    a.textureHeight = 256;
    a.textureSupersampling = 2;
    const std::vector<uint8_t> bytes = written(a);
    // The two non-default flags each add a header-only leaf of 8 bytes, for 156 bytes in all.
    EXPECT_EQ(bytes.size(), 8u + 11 * 12 + 2 * 8);
    VProcessingSettings b;
    EXPECT_NE(a, b);
    ASSERT_TRUE(readFrom(bytes, &b));
    EXPECT_EQ(a, b);
}

TEST(ProcessingSettings, AbsentFlagsReadAsDefaultsWhateverWasHeldBefore)
{
    VProcessingSettings s;
    s.flagA = true;
    s.texturingOn = false;
    s.smoothingIterations = 7;
    // An empty container puts both flags back to their defaults.
    ASSERT_TRUE(readFrom(settingsChunk({}), &s));
    EXPECT_FALSE(s.flagA);
    EXPECT_TRUE(s.texturingOn);
    EXPECT_EQ(s.smoothingIterations, 7); // absent integers keep their values

    // A texturing leaf that is present, 8 bytes with no value, turns texturing off.
    ASSERT_TRUE(readFrom(settingsChunk({{0x1105, 8, 0}}), &s));
    EXPECT_FALSE(s.texturingOn);
    EXPECT_FALSE(s.flagA);
}

TEST(ProcessingSettings, OlderVoxelLeafAndUnknownTags)
{
    VProcessingSettings s;
    // The legacy 0x1101 leaf holding 16 reads as resolution 96. The 16-byte 0x110A leaf is
    // skipped, and 0x1102 after it is still read.
    ASSERT_TRUE(readFrom(settingsChunk({{0x1101, 12, 16}, {0x110A, 16, 5}, {0x1102, 12, 9}}), &s));
    EXPECT_EQ(s.voxelResolution, 96);
    EXPECT_EQ(s.smoothingIterations, 9);
    // A damaged legacy value neither overflows nor leaves the resolution's range.
    ASSERT_TRUE(readFrom(settingsChunk({{0x1101, 12, INT32_MAX}}), &s));
    EXPECT_EQ(s.voxelResolution, VProcessingSettings::kMaxVoxelResolution);
}

TEST(ProcessingSettings, WrongSizedLeafFailsAndKeepsWhatWasRead)
{
    // Each bad leaf sits between two good ones. The first good leaf is applied, and 0x1107 after
    // the bad leaf is never read, so integerC keeps its default of 10.
    struct Case {
        Leaf bad;
    } cases[] = {{{0x1102, 16, 1}}, {{0x1101, 16, 1}}, {{0x1104, 12, 0}}, {{0x1105, 12, 0}},
        {{0x1113, 8, 0}}};
    for (const Case& c : cases) {
        VProcessingSettings s;
        EXPECT_FALSE(readFrom(settingsChunk({{0x1103, 12, 77}, c.bad, {0x1107, 12, 5}}), &s))
            << std::hex << c.bad.tag;
        EXPECT_EQ(s.calibrationThreshold, 77);
        EXPECT_EQ(s.integerC, 10); // after the failure nothing more is read
    }
}

TEST(ProcessingSettings, OtherContainerTagFails)
{
    std::vector<uint8_t> bytes = settingsChunk({});
    bytes[0] = 0x01;
    VProcessingSettings s;
    EXPECT_FALSE(readFrom(bytes, &s));
}

// Each row traces a clamp: width 0 becomes 1, height -5 becomes 1, supersampling -1 becomes 0,
// 8193 becomes 8192, and 1000 becomes 7.
TEST(ProcessingSettings, TextureSizesAndSupersamplingAreClamped)
{
    const struct {
        int32_t width, height, supersampling;
        int wantWidth, wantHeight, wantSupersampling;
    } cases[] = {
        {0, -5, -1, 1, 1, 0},
        {8192, 8193, 7, 8192, 8192, 7},
        {INT32_MAX, INT32_MIN, 1000, 8192, 1, 7},
    };
    for (const auto& c : cases) {
        VProcessingSettings s;
        ASSERT_TRUE(readFrom(
            settingsChunk({{0x1109, 12, c.width}, {0x1110, 12, c.height}, {0x1111, 12, c.supersampling}}),
            &s));
        EXPECT_EQ(s.textureWidth, c.wantWidth);
        EXPECT_EQ(s.textureHeight, c.wantHeight);
        EXPECT_EQ(s.textureSupersampling, c.wantSupersampling);
    }
}

// Every value a step reads lands in its range whatever the record held, also when the read fails
// part of the way (a leaf of the wrong size, a child running past the container) after the
// out-of-range values.
TEST(ProcessingSettings, ValuesTheStepsReadAreClampedOnEveryPath)
{
    using S = VProcessingSettings;
    const std::vector<Leaf> low = {{0x1113, 12, 0}, {0x1102, 12, -5}, {0x1103, 12, 0}, {0x1112, 12, 0},
        {0x1114, 12, INT32_MIN}, {0x1109, 12, 0}, {0x1110, 12, -1}, {0x1111, 12, -3}};
    const std::vector<Leaf> high = {{0x1113, 12, INT32_MAX}, {0x1102, 12, INT32_MAX}, {0x1103, 12, 1000},
        {0x1112, 12, INT32_MAX}, {0x1114, 12, 1 << 20}, {0x1109, 12, INT32_MAX}, {0x1110, 12, 1 << 16},
        {0x1111, 12, 99}};
    // Fields that no leaf in low or high sets keep their defaults in both expected records.
    const S lowest = [] {
        S s;
        s.voxelResolution = S::kMinVoxelResolution;
        s.smoothingIterations = 0;
        s.calibrationThreshold = S::kMinCalibrationThreshold;
        s.stretchLimit = s.compactnessLimit = S::kMinChartLimit;
        s.textureWidth = s.textureHeight = 1;
        s.textureSupersampling = 0;
        return s;
    }();
    const S highest = [] {
        S s;
        s.voxelResolution = S::kMaxVoxelResolution;
        s.smoothingIterations = S::kMaxSmoothingIterations;
        s.calibrationThreshold = S::kMaxCalibrationThreshold;
        s.stretchLimit = s.compactnessLimit = S::kMaxChartLimit;
        s.textureWidth = s.textureHeight = S::kMaxTextureSize;
        s.textureSupersampling = S::kMaxSupersampling;
        return s;
    }();
    const struct {
        const char* what;
        std::vector<Leaf> leaves;
        std::vector<Leaf> tail; // after the values
        bool reads;
        S want;
    } cases[] = {
        {"low", low, {}, true, lowest},
        {"high", high, {}, true, highest},
        {"low, then a leaf of the wrong size", low, {{0x1107, 16, 3}}, false, lowest},
        {"high, then a leaf of the wrong size", high, {{0x1105, 12, 0}}, false, highest},
    };
    for (const auto& c : cases) {
        std::vector<Leaf> leaves = c.leaves;
        leaves.insert(leaves.end(), c.tail.begin(), c.tail.end());
        S s;
        EXPECT_EQ(readFrom(settingsChunk(leaves), &s), c.reads) << c.what;
        EXPECT_EQ(s, c.want) << c.what;
    }

    // A child that runs past the container fails the read; what came before is clamped.
    std::vector<uint8_t> bytes = settingsChunk({{0x1109, 12, 0}, {0x1102, 12, 4}});
    // The offset is the 8-byte header plus the 12-byte first leaf plus 4, which is the second
    // leaf's size field. With 40 that leaf would end at byte 60, while the container ends at byte
    // 32.
    bytes[8 + 12 + 4] = 40; // the second leaf's size
    S s;
    EXPECT_FALSE(readFrom(bytes, &s));
    // The first leaf's width of 0 was clamped to 1 before the second leaf failed.
    EXPECT_EQ(s.textureWidth, 1);
}

TEST(ProcessingSettings, FlagADifferenceMakesRecordsUnequal)
{
    // Two default records compare equal, so flagA alone decides the inequality that follows.
    VProcessingSettings a, b;
    EXPECT_EQ(a, b);
    b.flagA = true;
    EXPECT_NE(a, b);
    a = b;
    EXPECT_EQ(a, b);
}

} // namespace

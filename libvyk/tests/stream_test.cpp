#include "libvyk/stream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libvyk/progress.h"
#include "libvyk/rect.h"
#include "libvyk/stream_file.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "libvyk/view.h"

namespace {

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> memory_bytes(VykStream* stream)
{
    uint8_t* data = vyk_memstream_get_data(stream);
    return std::vector<uint8_t>(data, data + vyk_memstream_get_size(stream));
}

const uint16_t kSampleText[] = { 0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0 };

// The values of the golden files made by tests/data/make_stream_golden.py, in their order.
void write_sample(VykStream* s)
{
    ASSERT_TRUE(vyk_stream_write_u8(s, 0xAB));
    ASSERT_TRUE(vyk_stream_write_s8(s, -2));
    ASSERT_TRUE(vyk_stream_write_u16(s, 0x1234));
    ASSERT_TRUE(vyk_stream_write_s16(s, -2));
    ASSERT_TRUE(vyk_stream_write_u32(s, 0x11223344));
    ASSERT_TRUE(vyk_stream_write_s32(s, -123456));
    ASSERT_TRUE(vyk_stream_write_float(s, 1.5f));
    ASSERT_TRUE(vyk_stream_write_double(s, M_PI));
    VykRect rect = { -1, 2, 300, -40000 };
    ASSERT_TRUE(vyk_stream_write_rect(s, &rect));
    const double v[3] = { 0.5, -2.25, 1e300 };
    ASSERT_TRUE(vyk_stream_write_vec3(s, v));
    VykView view = { { 0, 0, 0.6, 0.8 }, { 1, 2, 3 }, M_PI / 4, 0.1, 20000 };
    ASSERT_TRUE(vyk_stream_write_view(s, &view));
    VykString* text = vyk_string_new_utf16(kSampleText);
    ASSERT_TRUE(vyk_stream_write_string(s, text));
    vyk_string_free(text);
    ASSERT_TRUE(vyk_stream_write_cstring(s, "hi"));
}

void check_sample(VykStream* s)
{
    EXPECT_EQ(vyk_stream_read_u8(s), 0xAB);
    EXPECT_EQ(vyk_stream_read_s8(s), -2);
    EXPECT_EQ(vyk_stream_read_u16(s), 0x1234);
    EXPECT_EQ(vyk_stream_read_s16(s), -2);
    EXPECT_EQ(vyk_stream_read_u32(s), 0x11223344u);
    EXPECT_EQ(vyk_stream_read_s32(s), -123456);
    EXPECT_EQ(vyk_stream_read_float(s), 1.5f);
    EXPECT_EQ(vyk_stream_read_real(s), M_PI);
    VykRect rect;
    EXPECT_TRUE(vyk_stream_read_rect(s, &rect));
    EXPECT_EQ(rect.x0, -1);
    EXPECT_EQ(rect.y0, 2);
    EXPECT_EQ(rect.x1, 300);
    EXPECT_EQ(rect.y1, -40000);
    double v[3];
    EXPECT_TRUE(vyk_stream_read_vec3(s, v));
    EXPECT_EQ(v[0], 0.5);
    EXPECT_EQ(v[1], -2.25);
    EXPECT_EQ(v[2], 1e300);
    VykView view;
    EXPECT_TRUE(vyk_stream_read_view(s, &view));
    EXPECT_EQ(view.rotation.z, 0.6);
    EXPECT_EQ(view.rotation.w, 0.8);
    EXPECT_EQ(view.translation.x, 1);
    EXPECT_EQ(view.translation.z, 3);
    EXPECT_EQ(view.fovy, M_PI / 4);
    EXPECT_EQ(view.znear, 0.1);
    EXPECT_EQ(view.zfar, 20000);
    VykString* text = vyk_string_new();
    VykString* expected = vyk_string_new_utf16(kSampleText);
    EXPECT_TRUE(vyk_stream_read_string(s, text));
    EXPECT_TRUE(vyk_string_equal(text, expected));
    vyk_string_free(text);
    vyk_string_free(expected);
    char buffer[8];
    EXPECT_TRUE(vyk_stream_read_cstring(s, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "hi");
    EXPECT_FALSE(vyk_stream_error(s));
    vyk_stream_read_u8(s);
    EXPECT_TRUE(vyk_stream_error(s)) << "the data should end here";
}

struct OrderCase {
    int order;
    const char* golden;
};

class StreamRoundTrip : public testing::TestWithParam<OrderCase>
{
};

TEST_P(StreamRoundTrip, MemoryStreamMatchesGoldenBytesAndReadsBack)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, GetParam().order);
    write_sample(s);
    EXPECT_EQ(memory_bytes(s), file_bytes(std::string(VYK_TEST_DATA) + "/" + GetParam().golden));
    ASSERT_TRUE(vyk_stream_seek(s, 0, 0));
    check_sample(s);
    vyk_memstream_free(s);
}

TEST_P(StreamRoundTrip, FileStreamMatchesGoldenBytesAndReadsBack)
{
    // Each byte order gets its own file: ctest runs the cases as parallel processes.
    std::string path = testing::TempDir() + "round_trip_" + GetParam().golden;
    VykStream* s = vyk_filestream_open(path.c_str(), 1);
    ASSERT_NE(s, nullptr);
    vyk_stream_set_byte_order(s, GetParam().order);
    write_sample(s);
    vyk_filestream_close(s);
    EXPECT_EQ(file_bytes(path), file_bytes(std::string(VYK_TEST_DATA) + "/" + GetParam().golden));
    s = vyk_filestream_open(path.c_str(), 0);
    ASSERT_NE(s, nullptr);
    vyk_stream_set_byte_order(s, GetParam().order);
    check_sample(s);
    vyk_filestream_close(s);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StreamRoundTrip,
    testing::Values(OrderCase { 1, "stream_golden_le.bin" }, OrderCase { 0, "stream_golden_be.bin" }),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.order ? "Little" : "Big"; });

TEST(Stream, ShortReadsGiveZeroAndMarkTheStreamUntilTheNextSeek)
{
    const uint8_t data[3] = { 0x7F, 0x7F, 0x7F };
    struct Case {
        const char* name;
        double (*read)(VykStream*);
    } cases[] = {
        { "u32", [](VykStream* s) -> double { return vyk_stream_read_u32(s); } },
        { "s32", [](VykStream* s) -> double { return vyk_stream_read_s32(s); } },
        { "float", [](VykStream* s) -> double { return vyk_stream_read_float(s); } },
        { "double", [](VykStream* s) -> double { return vyk_stream_read_double(s); } },
    };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(const_cast<uint8_t*>(data), sizeof data);
        EXPECT_EQ(c.read(s), 0.0) << c.name;
        EXPECT_TRUE(vyk_stream_error(s)) << c.name;
        ASSERT_TRUE(vyk_stream_seek(s, 1, 0));
        EXPECT_FALSE(vyk_stream_error(s)) << c.name;
        EXPECT_EQ(vyk_stream_read_u16(s), 0x7F7F) << c.name;
        EXPECT_EQ(vyk_stream_read_u16(s), 0) << c.name << ": one byte left";
        vyk_memstream_free(s);
    }
}

TEST(Stream, CompositeReadsFailOnTruncatedData)
{
    std::vector<uint8_t> data(8 * 10 - 1, 0x3F);
    VykStream* s = vyk_memstream_new(data.data(), static_cast<int64_t>(data.size()));
    VykView view;
    EXPECT_FALSE(vyk_stream_read_view(s, &view));
    vyk_stream_seek(s, 70, 0);
    VykRect rect;
    EXPECT_FALSE(vyk_stream_read_rect(s, &rect));
    EXPECT_EQ(rect.y1, 0);
    EXPECT_FALSE(vyk_stream_read_view(nullptr, &view));
    EXPECT_FALSE(vyk_stream_read_view(s, nullptr));
    vyk_memstream_free(s);
}

TEST(Stream, ReadLineKeepsTheNewlineAndAlwaysTerminates)
{
    const char text[] = "ab\ncdefgh";
    struct Case {
        int64_t size;
        int64_t expected;
        const char* line;
    } cases[] = { { 10, 3, "ab\n" }, { 3, 2, "ab" }, { 1, 0, "" } };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(const_cast<char*>(text), 9);
        char buffer[16];
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(vyk_stream_read_line(s, buffer, c.size), c.expected) << c.size;
        EXPECT_STREQ(buffer, c.line) << c.size;
        vyk_memstream_free(s);
    }
    VykStream* s = vyk_memstream_new(const_cast<char*>(text), 9);
    char buffer[16];
    vyk_stream_read_line(s, buffer, sizeof buffer);
    EXPECT_EQ(vyk_stream_read_line(s, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "cdefgh");
    EXPECT_EQ(vyk_stream_read_line(s, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    vyk_memstream_free(s);
}

TEST(Stream, ReadCStringFailsWithoutTerminatorButLeavesATerminatedBuffer)
{
    struct Case {
        const char* bytes;
        int64_t length;
        int64_t size;
        int result;
        const char* text;
    } cases[] = {
        { "abcd", 5, 8, 1, "abcd" },
        { "abcd", 5, 5, 1, "abcd" },
        { "abcd", 5, 3, 0, "ab" }, // no 0 within the buffer
        { "abcd", 4, 8, 0, "abcd" }, // the data ends first
        { "", 0, 8, 0, "" },
    };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(const_cast<char*>(c.bytes), c.length);
        char buffer[8];
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(vyk_stream_read_cstring(s, buffer, c.size), c.result) << c.size << " " << c.length;
        EXPECT_STREQ(buffer, c.text) << c.size << " " << c.length;
        vyk_memstream_free(s);
    }
}

TEST(Stream, ReadStringStopsAtTheEndOfTheData)
{
    const uint8_t data[] = { 'a', 0, 'b', 0, 'c' };
    VykStream* s = vyk_memstream_new(const_cast<uint8_t*>(data), sizeof data);
    VykString* text = vyk_string_new_latin1("old content");
    VykString* shared = vyk_string_copy(text);
    EXPECT_FALSE(vyk_stream_read_string(s, text));
    EXPECT_EQ(vyk_string_length(text), 2);
    EXPECT_EQ(vyk_string_char_at(text, 1), 'b');
    EXPECT_EQ(vyk_string_length(shared), 11) << "a string sharing the body must not change";
    vyk_string_free(text);
    vyk_string_free(shared);
    vyk_memstream_free(s);
}

TEST(Stream, LongStringsReadBack)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    std::vector<uint16_t> units(100000);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<uint16_t>(i % 60000 + 1);
    VykString* text = vyk_string_new();
    vyk_string_set_utf16_n(text, static_cast<int>(units.size()), units.data());
    ASSERT_TRUE(vyk_stream_write_string(s, text));
    EXPECT_EQ(vyk_memstream_get_size(s), 200002);
    vyk_stream_seek(s, 0, 0);
    VykString* back = vyk_string_new();
    EXPECT_TRUE(vyk_stream_read_string(s, back));
    EXPECT_TRUE(vyk_string_equal(text, back));
    vyk_string_free(text);
    vyk_string_free(back);
    vyk_memstream_free(s);
}

struct WriteArgs {
    const VykString* text;
    const double* v;
    const VykView* view;
    const VykRect* rect;
};

TEST(Stream, WritesToANullOrFullStreamFail)
{
    VykString* text = vyk_string_new_latin1("abc");
    const double v[4] = { 1, 2, 3, 4 };
    VykView view = {};
    VykRect rect = {};
    WriteArgs args = { text, v, &view, &rect };
    using Write = int (*)(VykStream*, const WriteArgs&);
    struct Case {
        const char* name;
        Write write;
    } cases[] = {
        { "u32",
            [](VykStream* s, const WriteArgs&) -> int {
                return vyk_stream_write_u32(s, 1) && vyk_stream_write_u32(s, 2);
            } },
        { "double", [](VykStream* s, const WriteArgs&) { return vyk_stream_write_double(s, 1); } },
        { "vec4", [](VykStream* s, const WriteArgs& a) { return vyk_stream_write_vec4(s, a.v); } },
        { "view", [](VykStream* s, const WriteArgs& a) { return vyk_stream_write_view(s, a.view); } },
        { "rect", [](VykStream* s, const WriteArgs& a) { return vyk_stream_write_rect(s, a.rect); } },
        { "string", [](VykStream* s, const WriteArgs& a) { return vyk_stream_write_string(s, a.text); } },
        { "cstring", [](VykStream* s, const WriteArgs&) { return vyk_stream_write_cstring(s, "abcdefgh"); } },
        { "printf", [](VykStream* s, const WriteArgs&) { return vyk_stream_printf(s, "%d", 1234567); } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.write(nullptr, args), 0) << c.name;
        uint8_t buffer[6];
        VykStream* s = vyk_memstream_new(buffer, sizeof buffer);
        EXPECT_EQ(c.write(s, args), 0) << c.name;
        EXPECT_EQ(vyk_stream_tell(s), 6) << c.name << ": the part that fits is written";
        vyk_memstream_free(s);
    }
    vyk_string_free(text);
}

TEST(Stream, PrintfWritesLongTextWholeWithCLocaleNumbers)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    std::string long_text(2000, 'x');
    EXPECT_TRUE(vyk_stream_printf(s, "%s", long_text.c_str()));
    EXPECT_EQ(vyk_memstream_get_size(s), 2000);
    vyk_memstream_free(s);

    const char* comma_locales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8" };
    const char* chosen = nullptr;
    for (const char* name : comma_locales)
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    if (!chosen)
        GTEST_SKIP() << "no comma-decimal locale installed (tools/install-deps.sh makes de_DE.UTF-8)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    s = vyk_memstream_new(nullptr, 0);
    EXPECT_TRUE(vyk_stream_printf(s, "%.2f %g", 0.5, 1.25));
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(probe, "0,5") << "the locale " << chosen << " does not use a decimal comma";
    std::vector<uint8_t> bytes = memory_bytes(s);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0.50 1.25") << chosen;
    vyk_memstream_free(s);
}

TEST(Stream, ProgressIsForwardedToTheTracker)
{
    struct Record {
        double last = -1;
        int cancelled = 0;
        std::string text;
    } record;
    VykProgress* tracker = vyk_progress_new(
        &record, 0.0, nullptr, [](void* u) { return static_cast<Record*>(u)->cancelled; },
        [](void* u, const char* t) { static_cast<Record*>(u)->text = t; },
        [](void* u, double f) { static_cast<Record*>(u)->last = f; }, nullptr, nullptr, 0);
    VykStream* s = vyk_memstream_new(nullptr, 0);
    EXPECT_EQ(vyk_stream_progress_push(s, 0, 1), 0) << "no tracker attached yet";
    vyk_stream_set_progress(s, tracker);
    EXPECT_EQ(vyk_stream_get_progress(s), tracker);
    EXPECT_EQ(vyk_stream_progress_push(s, 0.5, 1), 1);
    vyk_stream_progress_set(s, 0.5);
    EXPECT_DOUBLE_EQ(record.last, 0.75);
    vyk_stream_progress_text(s, "reading");
    EXPECT_EQ(record.text, "reading");
    EXPECT_FALSE(vyk_stream_progress_cancelled(s));
    record.cancelled = 1;
    EXPECT_TRUE(vyk_stream_progress_cancelled(s));
    vyk_stream_progress_pop(s);
    EXPECT_EQ(vyk_stream_progress_push(s, 0, 1), 1);
    vyk_memstream_free(s);
    vyk_progress_free(tracker);
}

} // namespace

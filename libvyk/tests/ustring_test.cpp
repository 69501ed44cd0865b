#include "libvyk/ustring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libvyk/mem.h"

namespace {

using Units = std::vector<uint16_t>;

VykString* make(const Units& units)
{
    VykString* s = vyk_string_new();
    vyk_string_set_utf16_n(s, static_cast<int>(units.size()), units.data());
    return s;
}

Units units_of(const VykString* s)
{
    Units units;
    for (int i = 0; i < vyk_string_length(s); ++i)
        units.push_back(vyk_string_char_at(s, i));
    return units;
}

int refs(const VykString* s)
{
    return s->body->refs.load();
}

TEST(String, ReserveRoundsTheCapacityUpTo32Units)
{
    struct Case {
        int before; // reserved first
        int request;
        int capacity;
    } cases[] = { { 0, 1, 32 }, { 0, 33, 64 }, { 32, 32, 32 }, { 64, 10, 64 }, { 0, 0, 0 } };
    for (const Case& c : cases) {
        VykString* s = vyk_string_new();
        vyk_string_reserve(s, c.before);
        EXPECT_TRUE(vyk_string_reserve(s, c.request));
        EXPECT_EQ(s->body->capacity, c.capacity) << c.before << " then " << c.request;
        vyk_string_free(s);
    }
}

TEST(String, SetCharPastTheEndFillsWithSpaces)
{
    VykString* s = vyk_string_new();
    vyk_string_set_char(s, 3, 'x');
    EXPECT_EQ(units_of(s), (Units { ' ', ' ', ' ', 'x' }));
    vyk_string_set_char(s, 1, 'y');
    EXPECT_EQ(units_of(s), (Units { ' ', 'y', ' ', 'x' }));
    vyk_string_set_char(s, -1, 'z');
    EXPECT_EQ(vyk_string_length(s), 4);
    EXPECT_EQ(vyk_string_char_at(s, 4), 0);
    EXPECT_EQ(vyk_string_char_at(s, -1), 0);
    vyk_string_free(s);
}

TEST(String, ChangesNeverReachAStringThatSharesTheBody)
{
    VykString* other = vyk_string_new_latin1("tail");
    struct Case {
        const char* name;
        void (*change)(VykString*, const VykString*);
    } cases[] = {
        { "append", [](VykString* s, const VykString* o) { vyk_string_append(s, o); } },
        { "set_char inside", [](VykString* s, const VykString*) { vyk_string_set_char(s, 0, 'X'); } },
        { "set_char beyond", [](VykString* s, const VykString*) { vyk_string_set_char(s, 9, 'X'); } },
        { "set_latin1", [](VykString* s, const VykString*) { vyk_string_set_latin1(s, "new"); } },
        { "set_utf8", [](VykString* s, const VykString*) { vyk_string_set_utf8(s, 2, "ok"); } },
        { "clear", [](VykString* s, const VykString*) { vyk_string_clear(s); } },
        { "reserve", [](VykString* s, const VykString*) { vyk_string_reserve(s, 100); } },
    };
    for (const Case& c : cases) {
        VykString* s = vyk_string_new_latin1("abc");
        VykString* t = vyk_string_copy(s);
        ASSERT_EQ(t->body, s->body);
        EXPECT_EQ(refs(s), 2);
        c.change(s, other);
        EXPECT_EQ(units_of(t), (Units { 'a', 'b', 'c' })) << c.name;
        EXPECT_EQ(refs(t), 1) << c.name;
        EXPECT_EQ(refs(s), 1) << c.name;
        vyk_string_free(s);
        vyk_string_free(t);
    }
    vyk_string_free(other);
}

TEST(String, AppendAndAssignWithThemselves)
{
    VykString* s = vyk_string_new_latin1("ab");
    vyk_string_append(s, s);
    EXPECT_EQ(units_of(s), (Units { 'a', 'b', 'a', 'b' }));
    VykString* t = vyk_string_copy(s);
    vyk_string_append(s, t); // t shares s's body at the call
    EXPECT_EQ(vyk_string_length(s), 8);
    EXPECT_EQ(vyk_string_length(t), 4);
    vyk_string_assign(s, s);
    vyk_string_assign(t, s);
    EXPECT_EQ(t->body, s->body);
    EXPECT_EQ(refs(s), 2);
    VykString* d = vyk_string_dup(s);
    EXPECT_NE(d->body, s->body);
    EXPECT_TRUE(vyk_string_equal(d, s));
    vyk_string_free(s);
    vyk_string_free(t);
    vyk_string_free(d);
}

TEST(String, CompareAndEqual)
{
    struct Case {
        Units a, b;
        int order;
    } cases[] = {
        { { 'a', 'b' }, { 'a', 'b', 'c' }, -1 },
        { { 'b' }, { 'a', 'b', 'c' }, 1 },
        { {}, {}, 0 },
        { { 0xFFFF }, { 0x7FFF }, 1 }, // units compare unsigned
        { { 'a', 'b' }, { 'a', 'b' }, 0 },
    };
    for (const Case& c : cases) {
        VykString* a = make(c.a);
        VykString* b = make(c.b);
        EXPECT_EQ(vyk_string_compare(a, b), c.order);
        EXPECT_EQ(vyk_string_compare(b, a), -c.order);
        EXPECT_EQ(vyk_string_equal(a, b), c.order == 0);
        EXPECT_EQ(vyk_strhash_string_equal(a, b), c.order == 0);
        vyk_string_free(a);
        vyk_string_free(b);
    }
}

TEST(String, HashLooksAtTheFirst19UnitsOnly)
{
    VykString* a = vyk_string_new_latin1("abcdefghijklmnopqrsXXX");
    VykString* b = vyk_string_new_latin1("abcdefghijklmnopqrsYY");
    VykString* c = vyk_string_new_latin1("abcdefghijklmnopqrtXXX");
    EXPECT_EQ(vyk_string_hash(a), vyk_string_hash(b));
    EXPECT_NE(vyk_string_hash(a), vyk_string_hash(c));
    VykString* e = vyk_string_new();
    EXPECT_EQ(vyk_string_hash(e), 0u);
    vyk_string_free(a);
    vyk_string_free(b);
    vyk_string_free(c);
    vyk_string_free(e);
}

Units parse_hex(const std::string& text)
{
    Units values;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (word != "-")
            values.push_back(static_cast<uint16_t>(std::stoul(word, nullptr, 16)));
    return values;
}

// Cases from tests/data/make_text_codec_cases.py: the expected side comes from Python's codecs.
TEST(String, ConversionsAgreeWithAnIndependentCodec)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/text_codec_cases.txt");
    ASSERT_TRUE(in);
    std::string line;
    int counted = 0;
    while (std::getline(in, line)) {
        size_t colon = line.find(" : ");
        ASSERT_NE(colon, std::string::npos) << line;
        std::string kind = line.substr(0, 3);
        Units input = parse_hex(line.substr(4, colon - 4));
        std::string expected_text = line.substr(colon + 3);
        bool error = expected_text == "ERR";
        Units expected = error ? Units {} : parse_hex(expected_text);
        ++counted;
        if (kind == "enc") {
            VykString* s = make(input);
            int length = vyk_string_utf8_length(s);
            std::vector<char> buffer(input.size() * 3 + 1);
            int result = vyk_string_to_utf8(s, static_cast<int>(buffer.size()), buffer.data());
            if (error) {
                EXPECT_EQ(length, -3) << line;
                EXPECT_EQ(result, -3) << line;
            } else {
                EXPECT_EQ(length, static_cast<int>(expected.size())) << line;
                EXPECT_EQ(result, static_cast<int>(input.size())) << line;
                Units bytes(buffer.begin(), buffer.begin() + static_cast<long>(expected.size()));
                for (uint16_t& b : bytes)
                    b &= 0xFF;
                EXPECT_EQ(bytes, expected) << line;
                EXPECT_EQ(buffer[expected.size()], 0) << line;
            }
            vyk_string_free(s);
        } else if (kind == "dec") {
            std::string bytes(input.begin(), input.end());
            VykString* s = vyk_string_new_latin1("before");
            int result = vyk_string_set_utf8(s, static_cast<int>(bytes.size()), bytes.data());
            if (error) {
                EXPECT_LT(result, 0) << line;
                EXPECT_EQ(units_of(s), (Units { 'b', 'e', 'f', 'o', 'r', 'e' })) << line;
            } else {
                EXPECT_EQ(result, static_cast<int>(expected.size())) << line;
                EXPECT_EQ(units_of(s), expected) << line;
            }
            vyk_string_free(s);
        } else {
            ASSERT_EQ(kind, "lat");
            VykString* s = make(input);
            char* latin = vyk_string_to_latin1_dup(s);
            Units bytes;
            for (const char* p = latin; *p; ++p)
                bytes.push_back(static_cast<uint8_t>(*p));
            EXPECT_EQ(bytes, expected) << line;
            VykString* back = vyk_string_new_latin1(latin);
            for (size_t i = 0; i < input.size(); ++i) {
                uint16_t unit = input[i] < 256 ? input[i] : '?';
                EXPECT_EQ(vyk_string_char_at(back, static_cast<int>(i)), unit) << line;
            }
            vyk_mem_free(latin);
            vyk_string_free(s);
            vyk_string_free(back);
        }
    }
    EXPECT_GT(counted, 60);
}

TEST(String, ConversionsIntoSmallBuffersAreCutAndTerminated)
{
    VykString* s = vyk_string_new_latin1("abcd");
    char utf8[3];
    EXPECT_EQ(vyk_string_to_utf8(s, sizeof utf8, utf8), -2);
    EXPECT_STREQ(utf8, "ab");
    VykString* wide = make({ 'a', 0x20AC });
    char two[3];
    EXPECT_EQ(vyk_string_to_utf8(wide, sizeof two, two), -2) << "the euro sign needs 3 bytes";
    EXPECT_STREQ(two, "a");
    char latin[3];
    vyk_string_to_latin1(s, sizeof latin, latin);
    EXPECT_STREQ(latin, "ab");
    uint16_t units[3] = { 9, 9, 9 };
    vyk_string_to_utf16(s, 3, units);
    EXPECT_EQ(units[1], 'b');
    EXPECT_EQ(units[2], 0);
    vyk_string_to_utf16(s, 0, units);
    EXPECT_EQ(units[0], 'a') << "size 0 writes nothing";
    vyk_string_free(s);
    vyk_string_free(wide);
}

TEST(String, Utf8LegalityOfSingleSequences)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int legal;
    } cases[] = {
        { { 0x41 }, 1 },
        { { 0x80 }, 0 },
        { { 0xC1, 0xBF }, 0 },
        { { 0xC2, 0x80 }, 1 },
        { { 0xE0, 0x9F, 0x80 }, 0 },
        { { 0xE0, 0xA0, 0x80 }, 1 },
        { { 0xF0, 0x8F, 0x80, 0x80 }, 0 },
        { { 0xF4, 0x90, 0x80, 0x80 }, 0 },
        { { 0xF4, 0x8F, 0xBF, 0xBF }, 1 },
        { { 0xF5, 0x80, 0x80, 0x80 }, 0 },
        { { 0xC3, 0x41 }, 0 },
    };
    for (const Case& c : cases) {
        const uint8_t* p = c.bytes.data();
        EXPECT_EQ(vyk_utf8_is_legal(p, static_cast<int>(c.bytes.size())), c.legal);
        EXPECT_EQ(vyk_utf8_is_legal_sequence(p, p + c.bytes.size()), c.legal);
        EXPECT_EQ(vyk_utf8_is_legal_sequence(p, p + c.bytes.size() - 1), 0) << "cut short";
    }
    const uint8_t five[5] = { 0xF8, 0x88, 0x80, 0x80, 0x80 };
    EXPECT_EQ(vyk_utf8_is_legal(five, 5), 0);
}

TEST(String, SharedBodiesSurviveCopiesAndFreesOnManyThreads)
{
    VykString* original = vyk_string_new_latin1("shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([original] {
            for (int i = 0; i < 20000; ++i) {
                VykString* copy = vyk_string_copy(original);
                if (i % 7 == 0)
                    vyk_string_set_char(copy, 0, 'S'); // detaches its own copy
                vyk_string_free(copy);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(refs(original), 1);
    EXPECT_EQ(vyk_string_char_at(original, 0), 's');
    vyk_string_free(original);
}

TEST(String, NullHandles)
{
    EXPECT_TRUE(vyk_string_is_empty(nullptr));
    EXPECT_EQ(vyk_string_length(nullptr), 0);
    EXPECT_EQ(vyk_string_copy(nullptr), nullptr);
    vyk_string_free(nullptr);
    vyk_string_clear(nullptr);
    VykString* s = vyk_string_new();
    EXPECT_TRUE(vyk_string_is_empty(s));
    vyk_string_free(s);
}

} // namespace

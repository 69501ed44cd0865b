#include "libvyk/debug.h"
#include "libvyk/mem.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Mem, CopyReturnsCountAndMoveReturnsDestination)
{
    char a[8] = "abcdefg", b[8] = {};
    EXPECT_EQ(vyk_mem_copy(b, a, 4), 4u);
    EXPECT_EQ(std::memcmp(b, "abcd", 4), 0);
    EXPECT_EQ(vyk_mem_move(a + 1, a, 5), a + 1);
    EXPECT_STREQ(a, "aabcdeg");
}

TEST(Mem, RemoveItemMovesOnlyTheTail)
{
    struct Case {
        size_t count, index;
        const char* expected;
    };
    const Case cases[] = {
        {3, 0, "BBCCCC#"}, // two items move down
        {3, 1, "AACCCC#"},
        {3, 2, "AABBCC#"}, // the last item: nothing moves
        {0, 0, "AABBCC#"}, // empty array
        {3, 5, "AABBCC#"},
    };
    for (const Case& c : cases) {
        // The sentinel behind the third item must never be read into the array.
        char items[8] = "AABBCC#";
        vyk_mem_remove_item(c.count, items, 2, c.index);
        EXPECT_STREQ(items, c.expected) << c.count << " " << c.index;
    }
}

TEST(Mem, AllocCallocReallocFree)
{
    auto* p = static_cast<unsigned char*>(vyk_mem_calloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    vyk_mem_set(p, 0x1ff, 64);
    EXPECT_EQ(p[63], 0xff);
    p = static_cast<unsigned char*>(vyk_mem_realloc(p, 128));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[10], 0xff);
    vyk_mem_free(p);
    vyk_mem_free(nullptr);
}

TEST(Debug, PrintReturnsCharactersWritten)
{
    testing::internal::CaptureStdout();
    int n = vyk_debug_print("value %d\n", 42);
    vyk_trace("never printed %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 42\n");
    EXPECT_EQ(n, 9);
}

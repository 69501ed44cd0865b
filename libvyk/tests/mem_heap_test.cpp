#include "libvyk/mem.h"
#include "libvyk/mem_heap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The resident set of the process in kB (VmRSS), 0 when the system does not say.
long residentKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// 64 MB in blocks small enough to come from the heap, freed while a block after them stays: the
// heap keeps the pages of its free middle until it is trimmed.
TEST(MemHeap, TrimGivesTheFreedMiddleOfTheHeapBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C heap";
#endif
    if (residentKb() == 0)
        GTEST_SKIP() << "no resident set in /proc/self/status";
    constexpr size_t kBlock = 100 * 1024, kCount = 640;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kCount; ++i) {
        void* block = vyk_mem_alloc(kBlock);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    void* after = vyk_mem_alloc(kBlock);
    std::memset(after, 1, kBlock);
    for (void* block : blocks)
        vyk_mem_free(block);
    const long kept = residentKb();
    const int trimmed = vyk_mem_trim();
    const long given = kept - residentKb();
    vyk_mem_free(after);
    if (!trimmed)
        GTEST_SKIP() << "the C library gives no memory back on request";
    EXPECT_GT(given, 48 * 1024) << "kB given back of " << kCount * kBlock / 1024;
}

} // namespace

// The heap gives its freed middle back when trimmed: 64 MB in blocks small enough to come from the
// heap, freed while a block after them stays, are kept by the heap until vyk_mem_trim.
//
// It checks the C library's own heap, which the sanitizers replace with theirs, so it is a program
// of its own, built without them in every build (a test case in the sanitizer builds could only
// skip). Exit 0 passed, 1 failed, 77 skipped (the system has no resident figure or the C library
// no trim).
#include "libvyk/mem_heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSkipped = 77;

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

} // namespace

int main()
{
    if (residentKb() == 0) {
        std::puts("skipped: no resident set in /proc/self/status");
        return kSkipped;
    }
    constexpr size_t kBlock = 100 * 1024, kCount = 640;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kCount; ++i) {
        void* block = std::malloc(kBlock);
        if (!block) {
            std::puts("failed: no memory for the blocks");
            return 1;
        }
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    void* after = std::malloc(kBlock);
    if (after)
        std::memset(after, 1, kBlock);
    for (void* block : blocks)
        std::free(block);
    const long kept = residentKb();
    const int trimmed = vyk_mem_trim();
    const long given = kept - residentKb();
    std::free(after);
    if (!trimmed) {
        std::puts("skipped: the C library gives no memory back on request");
        return kSkipped;
    }
    std::printf("%ld kB given back of %zu\n", given, kCount * kBlock / 1024);
    return given > 48 * 1024 ? 0 : 1;
}

#include "libvyk/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

TEST(SysInfoTest, ProcessorCountAndFeatures)
{
    EXPECT_GE(vyk_cpu_count(), 1);
    EXPECT_LE(vyk_cpu_count(), static_cast<int>(std::thread::hardware_concurrency()));
    const int probe = vyk_cpu_probe();
    EXPECT_NE(probe, 0);
    EXPECT_EQ(vyk_cpu_probe(), probe);
    for (int feature : { -1, 7, 100 })
        EXPECT_EQ(vyk_cpu_has_feature(feature), 0);
    // Composite features agree with their parts.
    EXPECT_EQ(vyk_cpu_has_feature(1), vyk_cpu_has_feature(4) || vyk_cpu_has_feature(5));
    EXPECT_EQ(vyk_cpu_has_feature(6), vyk_cpu_has_feature(4));
#if defined(__x86_64__)
    EXPECT_EQ(vyk_cpu_has_feature(0), 1); // every x86-64 processor has MMX and SSE
    EXPECT_EQ(vyk_cpu_has_feature(4), 1);
#endif
}

TEST(SysInfoTest, OsDescription)
{
    EXPECT_EQ(vyk_os_describe(nullptr), 0);
    VykOsInfo info;
    std::memset(&info, 'x', sizeof info);
    ASSERT_EQ(vyk_os_describe(&info), 1);
    EXPECT_GE(info.major, 2);
    EXPECT_LT(std::strlen(info.text), sizeof info.text);
    EXPECT_NE(std::strstr(info.text, "Linux"), nullptr) << info.text;
}

TEST(SysInfoTest, MemoryStatusIsSixtyFourBit)
{
    EXPECT_EQ(vyk_memory_status(nullptr), 0);
    VykMemStatus status {};
    ASSERT_EQ(vyk_memory_status(&status), 1);
    static_assert(sizeof status.total_physical == 8);
    EXPECT_GT(status.total_physical, 0u);
    EXPECT_LE(status.available_physical, status.total_physical);
    EXPECT_LE(status.available_page_file, status.total_page_file);
    EXPECT_GT(status.total_virtual, uint64_t(4) << 30); // far beyond a 32-bit count
    EXPECT_LT(status.available_virtual, status.total_virtual);
}

} // namespace

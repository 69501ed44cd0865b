#include "geometry/v3d_init.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(V3dInit, RacingFirstCallsAllSeeOneBringUp)
{
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    for (int& r : results)
        threads.emplace_back([&r] { r = v3d_init(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<int>(8, 1));
    EXPECT_EQ(v3d_init(), 1);
}

} // namespace

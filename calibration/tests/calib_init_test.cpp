#include "calibration/calib_init.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CalibInit, RacingFirstCallsAllSeeOneBringUpAndCleanupClearsTheFlag)
{
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    for (int& r : results)
        threads.emplace_back([&r] { r = vyk_calib_init(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<int>(8, 1));
    EXPECT_EQ(vyk_calib_cleanup(), 1);
    EXPECT_EQ(vyk_calib_cleanup(), 0);
    EXPECT_EQ(vyk_calib_init(), 1);
    EXPECT_EQ(vyk_calib_init(), 1);
}

} // namespace

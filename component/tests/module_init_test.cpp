#include "component/module_init.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ModuleInit, RacingFirstCallsAllSeeOneBringUp)
{
    for (int (*init)(void) : { vcom_init, vfc_init }) {
        std::vector<int> results(8, -1);
        std::vector<std::thread> threads;
        for (int& r : results)
            threads.emplace_back([&r, init] { r = init(); });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(results, std::vector<int>(8, 1));
        EXPECT_EQ(init(), 1);
    }
}

} // namespace

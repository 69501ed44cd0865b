#include "libvyk/random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> draw(int n)
{
    std::vector<int> values(n);
    for (int& v : values)
        v = vyk_rand();
    return values;
}

TEST(RandomTest, ClassicSequenceFromSeedOne)
{
    vyk_srand(1);
    // The classic sequence of the 214013/2531011 generator from seed 1.
    EXPECT_EQ(draw(5), (std::vector<int> { 41, 18467, 6334, 26500, 19169 }));
    vyk_srand(1);
    EXPECT_EQ(vyk_rand(), 41);
    for (int v : draw(10000))
        ASSERT_TRUE(v >= 0 && v <= VYK_RAND_MAX);
}

TEST(RandomTest, EachThreadStartsItsOwnSequence)
{
    vyk_srand(99);
    draw(3);
    std::vector<int> other;
    std::thread thread([&] { other = draw(2); });
    thread.join();
    EXPECT_EQ(other, (std::vector<int> { 41, 18467 }));
}

} // namespace

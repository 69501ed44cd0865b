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

TEST(RandomTest, SkippingEqualsDrawing)
{
    for (const unsigned seed : { 1u, 12345u, 0xffffffffu })
        for (const unsigned long long n : { 0ull, 1ull, 2ull, 3ull, 1000ull, 65537ull }) {
            vyk_srand(seed);
            EXPECT_EQ(vyk_rand_state(), seed);
            for (unsigned long long i = 0; i < n; ++i)
                vyk_rand();
            const unsigned drawn = vyk_rand_state();
            EXPECT_EQ(vyk_rand_skip(seed, n), drawn) << "seed " << seed << ", " << n << " values";
            vyk_srand(vyk_rand_skip(seed, n));
            const int next = vyk_rand();
            vyk_srand(drawn);
            EXPECT_EQ(vyk_rand(), next);
        }
    // A full period of 2^32 steps comes back to the start.
    EXPECT_EQ(vyk_rand_skip(777u, 1ull << 32), 777u);
}

} // namespace

#include "libvyk/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(SortTest, IntsMatchStdSortOnRandomData)
{
    std::mt19937 rng(11);
    for (int n : { 0, 1, 2, 3, 7, 100, 1000, 20000 }) {
        for (int range : { 2, 50, 1 << 30 }) {
            std::vector<int> values(n);
            for (int& v : values)
                v = static_cast<int>(rng() % range) - range / 2;
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            vyk_sort_ints(n, values.data());
            ASSERT_EQ(values, expected) << "n " << n << " range " << range;
        }
    }
}

TEST(SortTest, AdversarialOrdersTerminate)
{
    const int n = 100000;
    std::vector<std::vector<int>> inputs(4, std::vector<int>(n));
    for (int i = 0; i < n; ++i) {
        inputs[0][i] = i;
        inputs[1][i] = n - i;
        inputs[2][i] = 5;
        inputs[3][i] = i % 2 ? i : -i; // organ pipe-like
    }
    for (auto& values : inputs) {
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        vyk_sort_ints(n, values.data());
        EXPECT_EQ(values, expected);
    }
    int untouched[2] = { 9, 1 };
    vyk_sort_ints(1, untouched);
    EXPECT_EQ(untouched[0], 9);
    vyk_quicksort_ints(untouched, 0, 1);
    EXPECT_EQ(untouched[0], 1);
}

TEST(SortTest, Doubles)
{
    std::vector<double> values = { 3.0, -1.0, 2.0 };
    vyk_sort_doubles(3, values.data());
    EXPECT_EQ(values, (std::vector<double> { -1.0, 2.0, 3.0 }));
    const double a = 1.0, b = 2.0;
    EXPECT_EQ(vyk_compare_doubles(&a, &b), -1);
    EXPECT_EQ(vyk_compare_doubles(&b, &a), 1);
    EXPECT_EQ(vyk_compare_doubles(&a, &a), 0);
}

template <class T> void check_selection(std::vector<T> values, int k, T got)
{
    std::vector<T> expected = values;
    std::nth_element(expected.begin(), expected.begin() + k, expected.end());
    ASSERT_EQ(got, expected[k]);
}

TEST(SelectTest, MatchesNthElementAndPartitions)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 2000; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 40);
        const int k = static_cast<int>(rng() % n);
        std::vector<int> ints(n);
        std::vector<unsigned char> bytes(n);
        for (int i = 0; i < n; ++i) {
            ints[i] = static_cast<int>(rng() % 30) - 15;
            bytes[i] = static_cast<unsigned char>(rng());
        }
        std::vector<int> work = ints;
        const int got = vyk_select_ints(k, n, work.data());
        check_selection(ints, k, got);
        ASSERT_EQ(work[k], got);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(i < k ? work[i] <= got : i > k ? work[i] >= got : true);
        std::vector<unsigned char> work_bytes = bytes;
        check_selection(bytes, k, vyk_select_bytes(k, n, work_bytes.data()));
    }
}

TEST(SelectTest, SmallCases)
{
    int descending[] = { 9, 8, 7, 6, 5, 4, 3, 2, 1 };
    EXPECT_EQ(vyk_select_ints(4, 9, descending), 5);
    int pair[] = { 8, 3 };
    EXPECT_EQ(vyk_select_ints(0, 2, pair), 3);
    EXPECT_EQ(vyk_select_ints(1, 2, pair), 8);
    unsigned char bytes[] = { 200, 100 };
    EXPECT_EQ(vyk_select_bytes(1, 2, bytes), 200);
    EXPECT_EQ(vyk_select_ints(2, 2, pair), 0); // k outside the array: refused
}

} // namespace

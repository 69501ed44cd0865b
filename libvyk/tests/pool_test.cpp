#include "libvyk/pool.h"

#include "libvyk/avl.h"
#include "libvyk/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

struct PoolDeleter {
    void operator()(VykPool* pool) const { vyk_pool_free(pool); }
};
using PoolPtr = std::unique_ptr<VykPool, PoolDeleter>;

std::vector<void*> take(VykPool* pool, unsigned n)
{
    std::vector<void*> atoms;
    for (unsigned i = 0; i < n; ++i)
        atoms.push_back(vyk_pool_alloc(pool));
    return atoms;
}

TEST(PoolTest, BlocksAreAddedAboveAndReleasedWhenEmpty)
{
    PoolPtr pool(vyk_pool_new(24, 512));
    ASSERT_TRUE(pool);
    const unsigned n = pool->atom_count;
    ASSERT_GE(n, 2u);
    EXPECT_EQ(pool->atom_size % 8, 0u);

    std::vector<void*> first = take(pool.get(), n);
    EXPECT_EQ(vyk_pool_block_count(pool.get()), 0); // one block: the current one is not counted
    std::set<void*> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), n);

    void* extra = vyk_pool_alloc(pool.get());
    EXPECT_EQ(vyk_pool_block_count(pool.get()), 1);
    EXPECT_TRUE(vyk_pool_check(pool.get()));
    VykPoolBlock* second = pool->current;

    // The check is not vacuous: a full block below another cannot be the current one.
    auto* first_block = reinterpret_cast<VykPoolBlock*>(
        vyk_avl_find_node(pool->root, reinterpret_cast<uintptr_t>(first[0]), vyk_pool_compare_address)->key);
    EXPECT_NE(first_block, second);
    pool->current = first_block;
    EXPECT_FALSE(vyk_pool_check(pool.get()));
    pool->current = second;

    // Giving back every atom of the full block frees it at once.
    for (void* atom : first)
        vyk_pool_dealloc(pool.get(), atom);
    EXPECT_EQ(vyk_pool_block_count(pool.get()), 0);
    EXPECT_EQ(pool->current, second);
    EXPECT_TRUE(vyk_pool_check(pool.get()));

    vyk_pool_dealloc(pool.get(), extra);
    EXPECT_EQ(pool->current, nullptr);
    EXPECT_EQ(pool->root, nullptr);
    EXPECT_NE(vyk_pool_alloc(pool.get()), nullptr);
}

TEST(PoolTest, AllocationPrefersTheFullerBlock)
{
    PoolPtr pool(vyk_pool_new(32, 256));
    const unsigned n = pool->atom_count;
    ASSERT_GE(n, 3u);
    std::vector<void*> a = take(pool.get(), n);
    std::vector<void*> b = take(pool.get(), n);
    std::vector<void*> c = take(pool.get(), n);
    EXPECT_EQ(vyk_pool_block_count(pool.get()), 2);

    // Block a gets two atoms back, block b one: the next atom comes from b.
    vyk_pool_dealloc(pool.get(), a[0]);
    vyk_pool_dealloc(pool.get(), a[1]);
    vyk_pool_dealloc(pool.get(), b[0]);
    EXPECT_TRUE(vyk_pool_check(pool.get()));
    EXPECT_EQ(vyk_pool_alloc(pool.get()), b[0]);
    EXPECT_TRUE(vyk_pool_check(pool.get()));
    void* next = vyk_pool_alloc(pool.get());
    EXPECT_TRUE(next == a[0] || next == a[1]);
}

TEST(PoolTest, ForeignAndMisalignedAddressesChangeNothing)
{
    PoolPtr pool(vyk_pool_new(16, 128));
    auto* atom = static_cast<char*>(vyk_pool_alloc(pool.get()));
    int outside = 0;
    vyk_pool_dealloc(pool.get(), &outside);
    vyk_pool_dealloc(pool.get(), atom + 4);
    vyk_pool_dealloc(pool.get(), nullptr);
    EXPECT_NE(pool->current, nullptr);
    EXPECT_EQ(vyk_pool_alloc(pool.get()), atom + pool->atom_size);
    vyk_pool_free(nullptr);
}

TEST(PoolTest, TinyBlocksStillHoldOneAtom)
{
    PoolPtr pool(vyk_pool_new(1, 8));
    EXPECT_EQ(pool->atom_size, 8u);
    EXPECT_GE(pool->atom_count, 1u);
    void* a = vyk_pool_alloc(pool.get());
    void* b = vyk_pool_alloc(pool.get());
    EXPECT_NE(a, b);
    EXPECT_TRUE(vyk_pool_check(pool.get()));
}

TEST(PoolTest, RandomUseKeepsTheListInvariant)
{
    PoolPtr pool(vyk_pool_new(40, 512));
    std::mt19937 rng(3);
    std::vector<void*> live;
    for (int step = 0; step < 20000; ++step) {
        if (!live.empty() && rng() % 2 == 0) {
            const size_t i = rng() % live.size();
            vyk_pool_dealloc(pool.get(), live[i]);
            live[i] = live.back();
            live.pop_back();
        } else {
            live.push_back(vyk_pool_alloc(pool.get()));
        }
        ASSERT_TRUE(vyk_pool_check(pool.get())) << "step " << step;
    }
    std::set<void*> distinct(live.begin(), live.end());
    EXPECT_EQ(distinct.size(), live.size());
}

// What a stress thread writes into its atom: its own number and the atom's address.
uint64_t stamp(int thread, const void* atom)
{
    return static_cast<uint64_t>(thread) << 32 | (reinterpret_cast<uintptr_t>(atom) & 0xffffffff);
}

TEST(PoolTest, ConcurrentThreadsKeepThePoolConsistent)
{
    PoolPtr pool(vyk_pool_new(48, 1024));
    constexpr int threads = 8;
    constexpr int rounds = 4000;
    std::atomic<bool> corrupt { false };
    std::atomic<bool> done { false };
    std::atomic<int> failed_checks { 0 };
    // The check takes no lock itself; holding the pool's mutex gives it a settled list.
    std::thread checker([&] {
        while (!done) {
            vyk_mutex_lock(pool->mutex);
            if (!vyk_pool_check(pool.get()))
                ++failed_checks;
            vyk_mutex_unlock(pool->mutex);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937 rng(t);
            std::vector<uint64_t*> mine;
            for (int i = 0; i < rounds; ++i) {
                if (!mine.empty() && rng() % 3 == 0) {
                    const size_t k = rng() % mine.size();
                    if (*mine[k] != stamp(t, mine[k]))
                        corrupt = true;
                    vyk_pool_dealloc(pool.get(), mine[k]);
                    mine[k] = mine.back();
                    mine.pop_back();
                } else {
                    auto* atom = static_cast<uint64_t*>(vyk_pool_alloc(pool.get()));
                    *atom = stamp(t, atom);
                    mine.push_back(atom);
                }
            }
            for (uint64_t* atom : mine)
                vyk_pool_dealloc(pool.get(), atom);
        });
    }
    for (auto& worker : workers)
        worker.join();
    done = true;
    checker.join();
    EXPECT_EQ(failed_checks, 0);
    EXPECT_FALSE(corrupt);
    EXPECT_TRUE(vyk_pool_check(pool.get()));
    EXPECT_EQ(pool->current, nullptr); // every block went back to the heap
}

TEST(AtomsTest, FreedAtomsAndResetBlocksAreReused)
{
    VykAtoms* atoms = vyk_atoms_new(12, 256);
    ASSERT_TRUE(atoms);
    EXPECT_EQ(atoms->atom_size, 16u);
    const unsigned n = atoms->atom_count;
    void* a = vyk_atoms_alloc(atoms);
    void* b = vyk_atoms_alloc(atoms);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 16);
    vyk_atoms_dealloc(atoms, a);
    EXPECT_EQ(vyk_atoms_alloc(atoms), a);

    std::set<void*> first_round;
    first_round.insert(a);
    first_round.insert(b);
    for (unsigned i = 2; i < 3 * n; ++i)
        first_round.insert(vyk_atoms_alloc(atoms));
    EXPECT_EQ(first_round.size(), 3 * n);

    vyk_atoms_reset(atoms);
    EXPECT_EQ(atoms->used, nullptr);
    EXPECT_EQ(atoms->freeL, nullptr);
    for (unsigned i = 0; i < 3 * n; ++i)
        EXPECT_TRUE(first_round.count(vyk_atoms_alloc(atoms))) << i;
    EXPECT_EQ(atoms->free_blocks, nullptr);
    vyk_atoms_free(atoms);
}

} // namespace

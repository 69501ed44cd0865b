// Allocation from the locked object pools (the library's small records) and the atom allocator.
#include "libvyk/core.h"
#include "libvyk/pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// One alloc/free pair: the path of a short-lived string or array header.
void BM_PoolAllocFreePair(benchmark::State& state)
{
    VykPool* pool = vyk_pool_new(static_cast<unsigned>(state.range(0)), 1024);
    for (auto _ : state) {
        void* atom = vyk_pool_alloc(pool);
        benchmark::DoNotOptimize(atom);
        vyk_pool_dealloc(pool, atom);
    }
    vyk_pool_free(pool);
}
BENCHMARK(BM_PoolAllocFreePair)->Arg(16)->Arg(64);

// A burst of n live records freed in random order, as when a document is closed.
void BM_PoolBurst(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    VykPool* pool = vyk_pool_new(48, 1024);
    std::vector<void*> atoms(n);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            atoms[i] = vyk_pool_alloc(pool);
        for (int i : order)
            vyk_pool_dealloc(pool, atoms[i]);
    }
    state.SetItemsProcessed(state.iterations() * n);
    vyk_pool_free(pool);
}
BENCHMARK(BM_PoolBurst)->Arg(1000)->Arg(100000);

void BM_MallocBurst(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<void*> blocks(n);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            blocks[i] = std::malloc(48);
        for (int i : order)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MallocBurst)->Arg(1000)->Arg(100000);

// Several threads sharing one lazily created pool, as the library's record pools are shared.
VykPool* shared_slot = nullptr;

void BM_SharedPoolThreads(benchmark::State& state)
{
    std::vector<void*> atoms(64);
    for (auto _ : state) {
        vyk_pool_new_once(&shared_slot, 32, 1024);
        for (void*& atom : atoms)
            atom = vyk_pool_alloc(shared_slot);
        for (void* atom : atoms)
            vyk_pool_dealloc(shared_slot, atom);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_SharedPoolThreads)->Threads(1)->Threads(4)->UseRealTime();

void BM_AtomsAllocFree(benchmark::State& state)
{
    VykAtoms* atoms = vyk_atoms_new(24, 65536);
    std::vector<void*> live(4096);
    for (auto _ : state) {
        for (void*& atom : live)
            atom = vyk_atoms_alloc(atoms);
        for (void* atom : live)
            vyk_atoms_dealloc(atoms, atom);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
    vyk_atoms_free(atoms);
}
BENCHMARK(BM_AtomsAllocFree);

} // namespace

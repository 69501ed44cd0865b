// Dispatch of parallel jobs: the cost per job, one job per slice of a 256^3 volume, and making and
// freeing an idle pool of workers.
#include "libvyk/core.h"
#include "libvyk/thread_pool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

int empty_job(void* argument)
{
    static_cast<std::atomic<int>*>(argument)->fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Submit n empty jobs and wait: pure dispatch overhead.
void BM_ParallelDispatch(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::atomic<int> done { 0 };
    vyk_init();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            vyk_parallel_submit(empty_job, &done);
        vyk_parallel_wait();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ParallelDispatch)->Arg(1)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A pool of n workers made and freed without a job: freeing wakes and joins every idle worker.
void BM_ThreadPoolNewFree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        VykThreadPool* pool = vyk_threadpool_new(n, 0);
        benchmark::DoNotOptimize(pool);
        vyk_threadpool_free(pool);
    }
}
BENCHMARK(BM_ThreadPoolNewFree)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct Slice {
    const uint8_t* voxels;
    int side;
    uint64_t sum;
};

int sum_slice(void* argument)
{
    auto* slice = static_cast<Slice*>(argument);
    uint64_t sum = 0;
    const int n = slice->side * slice->side;
    for (int i = 0; i < n; ++i)
        sum += slice->voxels[i] > 127 ? slice->voxels[i] : 0;
    slice->sum = sum;
    return 0;
}

// One job per slice of a 256^3 byte volume, against the same work on the calling thread.
void BM_VolumeSlices(benchmark::State& state)
{
    const bool parallel = state.range(0) != 0;
    constexpr int side = 256;
    std::vector<uint8_t> volume(static_cast<size_t>(side) * side * side);
    for (size_t i = 0; i < volume.size(); ++i)
        volume[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    std::vector<Slice> slices(side);
    for (int z = 0; z < side; ++z)
        slices[z] = { volume.data() + static_cast<size_t>(z) * side * side, side, 0 };
    vyk_init();
    for (auto _ : state) {
        for (Slice& slice : slices) {
            if (parallel)
                vyk_parallel_submit(sum_slice, &slice);
            else
                sum_slice(&slice);
        }
        if (parallel)
            vyk_parallel_wait();
        benchmark::DoNotOptimize(slices[side / 2].sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(volume.size()));
}
BENCHMARK(BM_VolumeSlices)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

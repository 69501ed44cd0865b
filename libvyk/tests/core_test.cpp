#include "libvyk/core.h"

#include "libvyk/pool.h"
#include "libvyk/sysinfo.h"
#include "libvyk/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// The core calls it, when set, in an ended thread's hand-back of its pool: the hand-back has found
// the core up and is about to take the global lock.
extern void (*vyk_core_hand_back_probe)(void);

namespace {

template <class Fn> int on_other_thread(Fn fn)
{
    int result = -1;
    std::thread other([&] { result = fn(); });
    other.join();
    return result;
}

TEST(CoreTest, InitialiserRunsOnceAndCleanupHookClearsItsFlag)
{
    EXPECT_EQ(vyk_init(), 1);
    EXPECT_EQ(vyk_init(), 1);
    EXPECT_EQ(vyk_base_init(), 1);
    EXPECT_EQ(vyk_cleanup(), 1);
    EXPECT_EQ(vyk_cleanup(), 0);
    EXPECT_EQ(vyk_init(), 1);
}

TEST(CoreTest, CountersChangeAtomically)
{
    struct Case {
        int start;
        bool increment;
        int expected;
    };
    for (const Case c :
        { Case { 0, true, 1 }, Case { 1, false, 0 }, Case { -1, true, 0 }, Case { 0, false, -1 } }) {
        int value = c.start;
        const int result = c.increment ? vyk_atomic_inc(&value) : vyk_atomic_dec(&value);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_EQ(vyk_atomic_inc(nullptr), 0);

    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                vyk_atomic_inc(&shared);
                vyk_atomic_inc(&shared);
                vyk_atomic_dec(&shared);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 40000);
}

// Reference counts go through these on every AddRef and Release: a thread holding the global
// lock (the pool registry, the parallel-job table) must not hold up every other thread's counts.
TEST(CoreTest, CountersDoNotWaitForTheGlobalLock)
{
    int value = 5;
    std::promise<void> done;
    vyk_lock();
    std::thread other([&] {
        vyk_atomic_inc(&value);
        vyk_atomic_dec(&value);
        vyk_atomic_inc(&value);
        done.set_value();
    });
    // The deadline only ends a test whose counters wait for the lock, which is released after it.
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    vyk_unlock();
    other.join();
    EXPECT_EQ(value, 6);
}

TEST(CoreTest, GlobalLockIsRecursive)
{
    vyk_lock();
    EXPECT_EQ(vyk_trylock(), 1);
    EXPECT_EQ(vyk_is_locked(), 0);
    EXPECT_EQ(on_other_thread([] { return vyk_is_locked(); }), 1);
    vyk_unlock();
    EXPECT_EQ(on_other_thread([] { return vyk_trylock(); }), 0);
    vyk_unlock();
    EXPECT_EQ(on_other_thread([] {
        const int got = vyk_trylock();
        if (got)
            vyk_unlock();
        return got;
    }),
        1);
}

TEST(CoreTest, RacingFirstUsesMakeOnePool)
{
    static VykPool* slot = nullptr;
    constexpr int threads = 16;
    std::latch start(threads);
    std::vector<VykPool*> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            vyk_pool_new_once(&slot, 24, 512);
            seen[t] = slot;
            vyk_pool_dealloc(slot, vyk_pool_alloc(slot));
        });
    for (auto& worker : workers)
        worker.join();
    ASSERT_NE(slot, nullptr);
    for (VykPool* pool : seen)
        EXPECT_EQ(pool, slot);
    EXPECT_EQ(slot->atom_size, 24u);
    VykPool* before = slot;
    vyk_pool_new_once(&slot, 64, 1024);
    EXPECT_EQ(slot, before);
}

struct SumJob {
    std::atomic<long long>* sum;
    int index;
    int* result;
};

int add_index(void* argument)
{
    auto* job = static_cast<SumJob*>(argument);
    *job->sum += job->index;
    *job->result = job->index * 2;
    return 0;
}

// Submits n jobs from the calling thread and checks their results after waiting.
void run_jobs(int n)
{
    std::atomic<long long> sum { 0 };
    std::vector<int> results(n, -1);
    std::vector<SumJob> jobs(n);
    for (int i = 0; i < n; ++i) {
        jobs[i] = { &sum, i, &results[i] };
        vyk_parallel_submit(add_index, &jobs[i]);
    }
    vyk_parallel_wait();
    EXPECT_EQ(sum.load(), static_cast<long long>(n) * (n - 1) / 2);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(results[i], i * 2) << i;
}

TEST(CoreTest, ThousandsOfParallelJobsGiveTheRightResult)
{
    run_jobs(5000);
    // Several submitting threads, each with its own pool and its own wait.
    std::vector<std::thread> submitters;
    for (int t = 0; t < 3; ++t)
        submitters.emplace_back([] { run_jobs(2000); });
    for (auto& submitter : submitters)
        submitter.join();
    // A thread that never submitted returns from the wait at once.
    EXPECT_EQ(on_other_thread([] {
        vyk_parallel_wait();
        return 1;
    }),
        1);
}

int nested_jobs(void* argument)
{
    auto* total = static_cast<std::atomic<int>*>(argument);
    std::atomic<long long> sum { 0 };
    std::vector<int> results(50);
    std::vector<SumJob> jobs(50);
    for (int i = 0; i < 50; ++i) {
        jobs[i] = { &sum, i, &results[i] };
        vyk_parallel_submit(add_index, &jobs[i]);
    }
    vyk_parallel_wait();
    *total += static_cast<int>(sum.load());
    return 0;
}

// A job's own jobs run in it, on its thread, before the submit returns: no pool per worker.
struct NestedThreads {
    std::atomic<int> outer_ok { 0 };
    std::atomic<int> inner_elsewhere { 0 };
};

int note_thread(void* argument)
{
    *static_cast<std::thread::id*>(argument) = std::this_thread::get_id();
    return 0;
}

int nested_on_own_thread(void* argument)
{
    auto* n = static_cast<NestedThreads*>(argument);
    EXPECT_EQ(vyk_threadpool_is_worker(), 1);
    for (int i = 0; i < 20; ++i) {
        std::thread::id ran;
        vyk_parallel_submit(note_thread, &ran);
        if (ran != std::this_thread::get_id())
            ++n->inner_elsewhere;
    }
    vyk_parallel_wait();
    ++n->outer_ok;
    return 0;
}

TEST(CoreTest, JobsMaySubmitJobsOfTheirOwn)
{
    std::atomic<int> total { 0 };
    for (int i = 0; i < 8; ++i)
        vyk_parallel_submit(nested_jobs, &total);
    vyk_parallel_wait();
    EXPECT_EQ(total.load(), 8 * 1225);

    EXPECT_EQ(vyk_threadpool_is_worker(), 0);
    NestedThreads n;
    for (int i = 0; i < 8; ++i)
        vyk_parallel_submit(nested_on_own_thread, &n);
    vyk_parallel_wait();
    EXPECT_EQ(n.outer_ok.load(), 8);
    EXPECT_EQ(n.inner_elsewhere.load(), 0);
}

// The threads of the process.
int thread_count()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

struct WorkerIds {
    std::mutex mutex;
    std::set<std::thread::id> ids;
};

int note_worker(void* argument)
{
    auto* workers = static_cast<WorkerIds*>(argument);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    std::lock_guard lock(workers->mutex);
    workers->ids.insert(std::this_thread::get_id());
    return 0;
}

// A program that makes a thread per task (the document's worker) submits from ever new threads;
// their pools must not pile up, nor may two threads alive at once share one.
TEST(CoreTest, PoolsOfEndedThreadsServeTheNextOnes)
{
    if (vyk_cpu_count() < 2)
        GTEST_SKIP() << "one processor: jobs run in the caller, no pool has threads";
    std::thread([] { run_jobs(200); }).join();
    const int before = thread_count();
    for (int t = 0; t < 20; ++t)
        std::thread([] { run_jobs(200); }).join();
    // A thread's end takes a moment to show in the task list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (thread_count() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(thread_count(), before);

    // One takes the spare pool, the other makes its own.
    WorkerIds first, second;
    std::latch started(2), finished(2);
    auto submit = [&](WorkerIds* workers) {
        started.arrive_and_wait();
        for (int i = 0; i < 64; ++i)
            vyk_parallel_submit(note_worker, workers);
        vyk_parallel_wait();
        // Alive until the other is done too: an ended thread's pool may serve the other.
        finished.arrive_and_wait();
    };
    std::thread a(submit, &first), b(submit, &second);
    a.join();
    b.join();
    EXPECT_FALSE(first.ids.empty());
    EXPECT_FALSE(second.ids.empty());
    for (const std::thread::id& id : first.ids)
        EXPECT_EQ(second.ids.count(id), 0u);
}

struct HandBackAtExit {
    std::mutex mutex;
    std::condition_variable changed;
    bool in_hand_back = false;
    bool cleanup_returned = false;
    bool cleanup_overtook = false;
};
HandBackAtExit* hand_back_at_exit = nullptr;

void hold_hand_back()
{
    HandBackAtExit& state = *hand_back_at_exit;
    std::unique_lock lock(state.mutex);
    state.in_hand_back = true;
    state.changed.notify_all();
    // Time enough for a clean-up that does not wait for this hand-back to run to its end. One that
    // waits cannot return before this does, whatever the load: the time only decides how surely a
    // fault shows.
    state.changed.wait_for(lock, std::chrono::seconds(1), [&] { return state.cleanup_returned; });
    state.cleanup_overtook = state.cleanup_returned;
}

// A thread that got a pool may end while the process exits. The exit clean-up must not take the
// global lock away under its hand-back: here a thread ends, its hand-back stops once it has found
// the core up, and the clean-up runs meanwhile; it must wait for the hand-back before it frees
// the lock. In a process of its own, since the clean-up frees the pools every other test uses.
TEST(CoreTest, ExitCleanupWaitsForTheHandBackOfAnEndingThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static HandBackAtExit state;
            hand_back_at_exit = &state;
            vyk_core_hand_back_probe = hold_hand_back;
            std::thread ending([] { run_jobs(50); });
            {
                std::unique_lock lock(state.mutex);
                if (!state.changed.wait_for(
                        lock, std::chrono::seconds(30), [&] { return state.in_hand_back; }))
                    std::_Exit(2);
            }
            vyk_base_cleanup();
            {
                std::lock_guard lock(state.mutex);
                state.cleanup_returned = true;
            }
            state.changed.notify_all();
            ending.join();
            std::exit(state.cleanup_overtook ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CoreTest, ClockAndByteOrder)
{
    EXPECT_EQ(vyk_clock_elapsed(nullptr), 0.0);
    vyk_clock_start(nullptr);
    double timer = -1.0;
    vyk_clock_start(&timer);
    EXPECT_GE(timer, 0.0);
    // The clock is the behaviour: it measures at least the 60 ms slept, and not wildly more.
    vyk_sleep(60);
    const double elapsed = vyk_clock_elapsed(&timer);
    EXPECT_GE(elapsed, 0.055);
    EXPECT_LT(elapsed, 30.0);
    const double fixed = timer - 1500.0;
    EXPECT_NEAR(vyk_clock_elapsed(&fixed), 1.5 + elapsed, 0.5);

    EXPECT_EQ(vyk_host_is_little_endian(), std::endian::native == std::endian::little ? 1 : 0);
}

} // namespace

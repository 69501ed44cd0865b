#include "libvyk/thread_pool.h"

#include "libvyk/core.h"
#include "libvyk/sysinfo.h"
#include "libvyk/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Holds the jobs that enter it until it opens; the test waits on it for the jobs to arrive.
class Gate
{
public:
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    int entered()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }
    // Until n jobs entered; false after a generous time.
    bool waitForEntered(int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

int wait_at_gate(void* argument)
{
    static_cast<Gate*>(argument)->enter();
    return 0;
}

struct Record {
    std::atomic<int>* count;
    unsigned* thread;
};

int record_thread(void* argument)
{
    auto* record = static_cast<Record*>(argument);
    *record->thread = vyk_thread_current_id();
    ++*record->count;
    return 0;
}

TEST(ThreadPoolTest, OneWorkerRunsJobsInTheCaller)
{
    VykThreadPool* pool = vyk_threadpool_new(1, 0);
    ASSERT_TRUE(pool);
    EXPECT_EQ(vyk_threadpool_size(pool), 1);
    std::atomic<int> count { 0 };
    unsigned thread = 0;
    Record record { &count, &thread };
    vyk_threadpool_submit(pool, record_thread, &record);
    EXPECT_EQ(count.load(), 1); // ran before submit returned
    EXPECT_EQ(thread, vyk_thread_current_id());
    vyk_threadpool_wait(pool);
    vyk_threadpool_free(pool);
}

TEST(ThreadPoolTest, DefaultSizeIsTheProcessorCount)
{
    VykThreadPool* pool = vyk_threadpool_new(0, 0);
    EXPECT_EQ(vyk_threadpool_size(pool), vyk_cpu_count());
    vyk_threadpool_free(pool);
    EXPECT_EQ(vyk_threadpool_size(nullptr), 0);
    vyk_threadpool_free(nullptr);
}

TEST(ThreadPoolTest, SubmitBlocksWhileEveryWorkerIsBusy)
{
    VykThreadPool* pool = vyk_threadpool_new(2, 0);
    Gate gate;
    vyk_threadpool_submit(pool, wait_at_gate, &gate);
    vyk_threadpool_submit(pool, wait_at_gate, &gate);
    std::atomic<bool> third_returned { false };
    std::thread submitter([&] {
        vyk_threadpool_submit(pool, wait_at_gate, &gate);
        third_returned = true;
    });
    ASSERT_TRUE(gate.waitForEntered(2));
    // A blocked call shows only by not returning: the third submit is given 100 ms to return
    // wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(third_returned.load());
    EXPECT_EQ(gate.entered(), 2);
    gate.open();
    submitter.join();
    EXPECT_TRUE(third_returned.load());
    vyk_threadpool_wait(pool);
    EXPECT_EQ(gate.entered(), 3);
    vyk_threadpool_free(pool);
}

TEST(ThreadPoolTest, WaitReturnsWhenEveryJobHasRun)
{
    for (int workers : { 2, 3, 8 }) {
        VykThreadPool* pool = vyk_threadpool_new(workers, 256 * 1024);
        constexpr int k = 3000;
        std::atomic<int> count { 0 };
        std::vector<unsigned> threads(k);
        std::vector<Record> records(k);
        for (int i = 0; i < k; ++i) {
            records[i] = { &count, &threads[i] };
            vyk_threadpool_submit(pool, record_thread, &records[i]);
        }
        vyk_threadpool_wait(pool);
        EXPECT_EQ(count.load(), k);
        const std::set<unsigned> distinct(threads.begin(), threads.end());
        EXPECT_LE(distinct.size(), static_cast<size_t>(workers));
        EXPECT_EQ(distinct.count(vyk_thread_current_id()), 0u);
        vyk_threadpool_free(pool);
    }
}

// Freeing an idle pool wakes its workers rather than waiting for them to look: it takes about as
// long as starting them. Its time is measured by bench/parallel_bench.cpp (BM_ThreadPoolNewFree);
// the bound here only catches a free that waits out a time-out or hangs.
TEST(ThreadPoolTest, FreeOfAnIdlePoolIsQuick)
{
    const auto made = Clock::now();
    VykThreadPool* pool = vyk_threadpool_new(4, 0);
    const auto start = Clock::now();
    vyk_threadpool_free(pool);
    const auto freeing = Clock::now() - start;
    EXPECT_LT(freeing, std::max<Clock::duration>(10 * (start - made), std::chrono::seconds(5)));
}

TEST(ThreadPoolTest, FreeLetsARunningJobFinish)
{
    VykThreadPool* pool = vyk_threadpool_new(2, 0);
    Gate gate;
    vyk_threadpool_submit(pool, wait_at_gate, &gate);
    ASSERT_TRUE(gate.waitForEntered(1));
    // The job is still running when free is called: the gate opens only a while later.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        gate.open();
    });
    vyk_threadpool_free(pool); // waits for the job; never cuts it off
    EXPECT_TRUE(gate.isOpen());
    opener.join();
}

// Waits, polling, until the detached jobs' threads are down to n; false after a generous time.
bool waitForDetachedCount(int n)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (vyk_threadpool_detached_count() > n && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polling up to the deadline
    return vyk_threadpool_detached_count() == n;
}

// A detached job runs while its caller goes on, on a thread of its own that counts as a worker,
// so that its own parallel jobs run in it; the job ends on its own once it may.
TEST(ThreadPoolTest, ADetachedJobRunsAloneOnAWorkerThreadOfItsOwn)
{
    struct Held {
        Gate gate;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        int worker = -1;
        unsigned thread = 0;
        unsigned nested = 0;
    } held;
    const VykJobFunc job = [](void* argument) {
        auto* h = static_cast<Held*>(argument);
        h->gate.enter();
        std::lock_guard<std::mutex> lock(h->mutex);
        h->worker = vyk_threadpool_is_worker();
        h->thread = vyk_thread_current_id();
        vyk_parallel_submit(
            [](void* nested) {
                *static_cast<unsigned*>(nested) = vyk_thread_current_id();
                return 0;
            },
            &h->nested);
        h->done = true;
        h->ended.notify_all();
        return 0;
    };
    const int before = vyk_threadpool_detached_count();
    ASSERT_EQ(vyk_threadpool_run_detached(job, &held), 1);
    // The job waits at the gate: the call returned without it, and it counts as running.
    ASSERT_TRUE(held.gate.waitForEntered(1));
    EXPECT_EQ(vyk_threadpool_is_worker(), 0);
    EXPECT_EQ(vyk_threadpool_detached_count(), before + 1);
    held.gate.open();
    {
        std::unique_lock<std::mutex> lock(held.mutex);
        ASSERT_TRUE(held.ended.wait_for(lock, std::chrono::seconds(60), [&] { return held.done; }));
    }
    EXPECT_EQ(held.worker, 1);
    EXPECT_NE(held.thread, vyk_thread_current_id());
    EXPECT_EQ(held.nested, held.thread);
    EXPECT_EQ(vyk_threadpool_run_detached(nullptr, nullptr), 0);
    // Once the job has returned, its thread is joined by the count that no longer counts it.
    EXPECT_TRUE(waitForDetachedCount(before));
}

// Thread-local data of a detached job's thread whose clean-up takes a while: it runs after the job
// has returned, while the thread is still there to be joined.
struct SlowCleanUp {
    bool armed = false;
    ~SlowCleanUp()
    {
        if (!armed)
            return;
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the slow clean-up itself
        ended = true;
    }
    static inline std::atomic<bool> started { false };
    static inline std::atomic<bool> ended { false };
};
thread_local SlowCleanUp slow_clean_up;

// The count says 0 only once every thread of a detached job has ended, whichever caller joins it:
// a second caller asking while the first joins a thread still in its clean-up is told it is there.
TEST(ThreadPoolTest, TheCountSaysNoneOnlyOnceTheThreadHasEnded)
{
    Gate gate;
    const VykJobFunc job = [](void* argument) {
        slow_clean_up.armed = true;
        static_cast<Gate*>(argument)->enter();
        return 0;
    };
    const int before = vyk_threadpool_detached_count();
    ASSERT_EQ(vyk_threadpool_run_detached(job, &gate), 1);
    ASSERT_TRUE(gate.waitForEntered(1));
    // The first caller asks without a pause, so that it takes the thread to join it as soon as the
    // job has returned; its own answer comes after the join.
    std::atomic<bool> firstSawTheEnd { false };
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::thread first([&] {
        while (vyk_threadpool_detached_count() > before && Clock::now() < deadline) { }
        firstSawTheEnd = SlowCleanUp::ended.load();
    });
    gate.open();
    while (!SlowCleanUp::started && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polling up to the deadline
    ASSERT_TRUE(SlowCleanUp::started);
    EXPECT_TRUE(waitForDetachedCount(before));
    EXPECT_TRUE(SlowCleanUp::ended);
    first.join();
    EXPECT_TRUE(firstSawTheEnd);
}

// Detached jobs started from two threads at once are each counted until they end.
TEST(ThreadPoolTest, DetachedJobsStartedFromTwoThreadsAtOnceAreAllCounted)
{
    constexpr int perThread = 8;
    Gate gate;
    const int before = vyk_threadpool_detached_count();
    std::atomic<int> made { 0 };
    const auto start = [&] {
        for (int i = 0; i < perThread; ++i)
            made += vyk_threadpool_run_detached(wait_at_gate, &gate);
    };
    std::thread a(start);
    std::thread b(start);
    a.join();
    b.join();
    ASSERT_EQ(made, 2 * perThread);
    ASSERT_TRUE(gate.waitForEntered(2 * perThread));
    EXPECT_EQ(vyk_threadpool_detached_count(), before + 2 * perThread);
    gate.open();
    EXPECT_TRUE(waitForDetachedCount(before));
}

} // namespace

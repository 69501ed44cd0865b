#include "libvyk/thread_pool.h"

#include "libvyk/sysinfo.h"
#include "libvyk/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Gate {
    std::atomic<int> open { 0 };
    std::atomic<int> entered { 0 };
};

int wait_at_gate(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    ++gate->entered;
    while (!gate->open)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    while (gate.entered < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(third_returned.load());
    EXPECT_EQ(gate.entered.load(), 2);
    gate.open = 1;
    submitter.join();
    EXPECT_TRUE(third_returned.load());
    vyk_threadpool_wait(pool);
    EXPECT_EQ(gate.entered.load(), 3);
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

TEST(ThreadPoolTest, FreeOfAnIdlePoolIsQuick)
{
    VykThreadPool* pool = vyk_threadpool_new(4, 0);
    const auto start = Clock::now();
    vyk_threadpool_free(pool);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(ThreadPoolTest, FreeLetsARunningJobFinish)
{
    VykThreadPool* pool = vyk_threadpool_new(2, 0);
    Gate gate;
    vyk_threadpool_submit(pool, wait_at_gate, &gate);
    while (gate.entered == 0)
        std::this_thread::yield();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        gate.open = 1;
    });
    vyk_threadpool_free(pool); // waits for the job; never cuts it off
    EXPECT_EQ(gate.open.load(), 1);
    opener.join();
}

} // namespace

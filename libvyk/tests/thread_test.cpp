#include "libvyk/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Runs fn on another thread and returns its result.
template <class Fn> int on_other_thread(Fn fn)
{
    int result = -1;
    std::thread other([&] { result = fn(); });
    other.join();
    return result;
}

struct MutexCase {
    int kind;
    int other_trylock_after_one_unlock; // after lock, lock, unlock by the holder
    int owner_trylock; // the holder's own trylock
};

class MutexKinds : public testing::TestWithParam<MutexCase>
{
};

TEST_P(MutexKinds, NestedLockingFollowsTheKind)
{
    const MutexCase c = GetParam();
    VykMutex* mutex = vyk_mutex_new(c.kind);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(vyk_mutex_kind(mutex), c.kind);

    vyk_mutex_lock(mutex);
    vyk_mutex_lock(mutex); // must not wait on itself
    EXPECT_EQ(vyk_mutex_is_locked(mutex), 0); // the holder itself can have it
    EXPECT_EQ(on_other_thread([&] { return vyk_mutex_is_locked(mutex); }), 1);
    EXPECT_EQ(on_other_thread([&] { return vyk_mutex_trylock(mutex); }), 0);

    const int owner_try = vyk_mutex_trylock(mutex);
    EXPECT_EQ(owner_try, c.owner_trylock);
    if (owner_try)
        vyk_mutex_unlock(mutex);

    vyk_mutex_unlock(mutex);
    const int other = on_other_thread([&] {
        const int got = vyk_mutex_trylock(mutex);
        if (got)
            vyk_mutex_unlock(mutex);
        return got;
    });
    EXPECT_EQ(other, c.other_trylock_after_one_unlock);
    if (!other)
        vyk_mutex_unlock(mutex);
    EXPECT_EQ(on_other_thread([&] { return vyk_mutex_is_locked(mutex); }), 0);
    vyk_mutex_free(mutex);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MutexKinds,
    testing::Values(MutexCase { 1, 0, 1 }, MutexCase { 0, 1, 0 }, MutexCase { 7, 0, 1 }),
    [](const testing::TestParamInfo<MutexCase>& info) { return "kind" + std::to_string(info.param.kind); });

TEST(MutexTest, OwnerTrackingMutexSerialisesThreads)
{
    VykMutex* mutex = vyk_mutex_new(0);
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                vyk_mutex_lock(mutex);
                ++counter;
                vyk_mutex_unlock(mutex);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
    vyk_mutex_free(mutex);
    vyk_mutex_lock(nullptr);
    vyk_mutex_unlock(nullptr);
    vyk_mutex_free(nullptr);
}

TEST(SemaphoreTest, CountsUpToItsMaximum)
{
    VykSemaphore* semaphore = vyk_semaphore_new(4, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vyk_semaphore_wait(semaphore, 0), 1) << i;
    EXPECT_EQ(vyk_semaphore_wait(semaphore, 0), 0);
    EXPECT_EQ(vyk_semaphore_wait(semaphore, 20), 0);

    EXPECT_NE(vyk_semaphore_release(semaphore, 3), 0);
    EXPECT_EQ(vyk_semaphore_release(semaphore, 2), 0); // 5 would pass the maximum: refused whole
    EXPECT_NE(vyk_semaphore_release(semaphore, 1), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vyk_semaphore_wait(semaphore, 0), 1);
    EXPECT_EQ(vyk_semaphore_wait(semaphore, 0), 0);

    // A waiter without limit wakes on a release from another thread; the release comes a while
    // later, so that the wait has begun.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        vyk_semaphore_release(semaphore, 1);
    });
    EXPECT_EQ(vyk_semaphore_wait(semaphore, -1), 1);
    releaser.join();
    vyk_semaphore_free(semaphore);
}

// Set once by the test; a thread function waits for it.
class Flag
{
public:
    void set()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

int wait_for_flag(void* argument)
{
    static_cast<Flag*>(argument)->wait();
    return 0;
}

int mark(void* argument)
{
    static_cast<std::atomic<int>*>(argument)->store(1);
    return 0;
}

TEST(ThreadTest, StartsSuspendedAndRunsAfterResume)
{
    std::atomic<int> ran { 0 };
    VykThread* thread = vyk_thread_new(mark, &ran, 0);
    ASSERT_TRUE(thread);
    // A thread that has not started shows only by not running: it is given 20 ms to run wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(vyk_thread_is_running(thread), 0);
    EXPECT_EQ(vyk_thread_join(thread, -1), 1); // never started: returns at once
    EXPECT_NE(vyk_thread_id(thread), 0u);

    EXPECT_EQ(vyk_thread_resume(thread), 1);
    EXPECT_EQ(vyk_thread_resume(thread), 0);
    EXPECT_EQ(vyk_thread_join(thread, -1), 1);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(vyk_thread_is_finished(thread), 1);
    EXPECT_EQ(vyk_thread_is_running(thread), 0);
    vyk_thread_free(thread);
}

TEST(ThreadTest, FreeNeverTerminatesByForce)
{
    // Never resumed: freed without running its start function.
    std::atomic<int> ran { 0 };
    vyk_thread_free(vyk_thread_new(mark, &ran, 64 * 1024));
    EXPECT_EQ(ran.load(), 0);

    // Running: join times out, free waits for the function to return.
    Flag release;
    VykThread* thread = vyk_thread_new(wait_for_flag, &release, 0);
    vyk_thread_resume(thread);
    EXPECT_EQ(vyk_thread_join(thread, 0), 0);
    EXPECT_EQ(vyk_thread_join(thread, 20), 0);
    EXPECT_EQ(vyk_thread_is_running(thread), 1);
    // The function is still running when free is called: the flag is set only a while later.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release.set();
    });
    vyk_thread_free(thread);
    releaser.join();
    vyk_thread_free(nullptr);
}

struct SelfJoin {
    VykThread* thread = nullptr;
    std::atomic<int> ready { 0 };
    int result = -1;
};

int join_self(void* argument)
{
    auto* self = static_cast<SelfJoin*>(argument);
    while (!self->ready)
        std::this_thread::yield();
    self->result = vyk_thread_join(self->thread, 100);
    return 0;
}

TEST(ThreadTest, JoinOfItselfFails)
{
    SelfJoin self;
    self.thread = vyk_thread_new(join_self, &self, 0);
    vyk_thread_resume(self.thread);
    self.ready = 1;
    EXPECT_EQ(vyk_thread_join(self.thread, -1), 1);
    EXPECT_EQ(self.result, 0);
    vyk_thread_free(self.thread);
}

TEST(ThreadTest, PriorityClassIsStored)
{
    Flag release;
    VykThread* thread = vyk_thread_new(wait_for_flag, &release, 0);
    vyk_thread_resume(thread);
    EXPECT_EQ(vyk_thread_priority(thread), 0);
    EXPECT_EQ(vyk_thread_set_priority(thread, 1), 1); // lowering needs no privilege
    vyk_thread_set_priority(thread, 7);
    EXPECT_EQ(vyk_thread_priority(thread), 7);
    release.set();
    vyk_thread_free(thread);
}

} // namespace

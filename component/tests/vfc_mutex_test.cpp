#include "component/vfc_mutex.h"

#include <gtest/gtest.h>

#include <future>

namespace {

bool tryFromAnotherThread(Vfc::Mutex& mutex)
{
    return std::async(std::launch::async, [&mutex] {
        bool got = mutex.tryLock();
        if (got)
            mutex.unlock();
        return got;
    }).get();
}

TEST(VfcMutex, LockerHoldsTheMutexForItsScope)
{
    Vfc::Mutex mutex(true);
    {
        Vfc::Locker locker(&mutex);
        EXPECT_FALSE(tryFromAnotherThread(mutex));
        EXPECT_FALSE(mutex.isLocked());
    }
    EXPECT_TRUE(tryFromAnotherThread(mutex));
    Vfc::Locker none(static_cast<Vfc::Mutex*>(nullptr));
}

TEST(VfcMutex, KindFollowsTheFlag)
{
    // Recursive: two locks need two unlocks. Owner-tracking: one unlock releases.
    struct Case {
        bool recursive;
        bool freeAfterOneUnlock;
    };
    for (const Case& c : { Case { true, false }, Case { false, true } }) {
        SCOPED_TRACE(c.recursive);
        Vfc::Mutex mutex(c.recursive);
        mutex.lock();
        mutex.lock();
        mutex.unlock();
        EXPECT_EQ(tryFromAnotherThread(mutex), c.freeAfterOneUnlock);
        if (!c.freeAfterOneUnlock)
            mutex.unlock();
        EXPECT_TRUE(tryFromAnotherThread(mutex));
    }
}

} // namespace

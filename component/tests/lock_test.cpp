#include "component/lock.h"

#include "component/name.h"

#include <gtest/gtest.h>

#include <future>

namespace {

bool lockedSeenFromAnotherThread(Vcom::ILock* lock)
{
    return std::async(std::launch::async, [lock] { return lock->isLocked(); }).get();
}

TEST(Lock, LockerHoldsTheLockForItsScopeAndGivesItsReferenceBack)
{
    Vcom::CLock* object = new Vcom::CLock;
    Vcom::ILock* lock = object;
    {
        Vcom::CLocker locker(object);
        EXPECT_EQ(object->refCount(), 2);
        EXPECT_TRUE(lockedSeenFromAnotherThread(lock));
        // Recursive for the holder, and the holder itself does not see it as locked.
        EXPECT_TRUE(lock->tryLock());
        lock->unlock();
        EXPECT_FALSE(lock->isLocked());
    }
    EXPECT_FALSE(lockedSeenFromAnotherThread(lock));
    EXPECT_EQ(object->refCount(), 1);
    object->Release();
}

TEST(Lock, LockerOnAnObjectWithoutLockOrOnNullDoesNothing)
{
    Vcom::CName* name = new Vcom::CName;
    {
        Vcom::CLocker locker(name);
        Vcom::CLocker none(nullptr);
        EXPECT_EQ(name->refCount(), 1);
    }
    EXPECT_EQ(name->refCount(), 1);
    name->Release();
}

} // namespace

// Vfc::Mutex, a value wrapper of VykMutex, and the scoped Vfc::Locker.
//
// Ownership: a Vfc::Mutex owns its VykMutex. A Vfc::Locker borrows the mutex it locks and unlocks
// it when it goes out of scope; the mutex must outlive it.
//
// Threads: a Vfc::Mutex follows its VykMutex kind: recursive (kind 1), or owner-tracking (kind 0,
// where the owner's re-lock returns at once without counting).
#pragma once

struct VykMutex;

namespace Vfc {

class Mutex
{
public:
    // recursive true makes a kind 1 mutex, false a kind 0 mutex.
    explicit Mutex(bool recursive);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    bool tryLock();
    // True when the calling thread could not have the mutex at once; the holder gets false.
    bool isLocked();

private:
    VykMutex* mutex_;
};

// Locks on construction and unlocks on destruction; a null mutex is neither locked nor unlocked.
class Locker
{
public:
    explicit Locker(Mutex* mutex);
    explicit Locker(VykMutex* mutex);
    ~Locker();
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    VykMutex* plain_ = nullptr;
    Mutex* wrapped_ = nullptr;
};

} // namespace Vfc

/*
 * Forwards each Vfc::Mutex call to the matching vyk_mutex function, and gives Vfc::Locker scoped
 * locking over either kind of mutex pointer.
 */
#include "component/vfc_mutex.h"

#include "libvyk/thread.h"

namespace Vfc {

Mutex::Mutex(bool recursive)
    : mutex_(vyk_mutex_new(recursive ? 1 : 0))
{
}

Mutex::~Mutex()
{
    vyk_mutex_free(mutex_);
}

void Mutex::lock()
{
    vyk_mutex_lock(mutex_);
}

void Mutex::unlock()
{
    vyk_mutex_unlock(mutex_);
}

bool Mutex::tryLock()
{
    return vyk_mutex_trylock(mutex_) == 1;
}

bool Mutex::isLocked()
{
    return vyk_mutex_is_locked(mutex_) == 1;
}

Locker::Locker(Mutex* mutex)
    : wrapped_(mutex)
{
    if (wrapped_)
        wrapped_->lock();
}

Locker::Locker(VykMutex* mutex)
    : plain_(mutex)
{
    if (plain_)
        vyk_mutex_lock(plain_);
}

Locker::~Locker()
{
    // Each constructor sets only one of the two pointers, so the destructor unlocks whichever
    // mutex was locked.
    if (plain_)
        vyk_mutex_unlock(plain_);
    else if (wrapped_)
        wrapped_->unlock();
}

} // namespace Vfc

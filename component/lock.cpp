#include "component/lock.h"

#include "libvyk/thread.h"

namespace Vcom {

struct CLock::Data {
    VykMutex* mutex = nullptr;
};

CLock::CLock()
    : d_(new Data)
{
    d_->mutex = vyk_mutex_new(1);
}

CLock::~CLock()
{
    vyk_mutex_free(d_->mutex);
    delete d_;
}

bool CLock::QueryInterface(const GUID& interfaceId, void** out)
{
    if (guidEquals(interfaceId, IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (guidEquals(interfaceId, IID_ILock))
        return offerInterface(static_cast<ILock*>(this), out);
    return refuseInterface(out);
}

const char* CLock::className()
{
    return "CLock";
}

const GUID* CLock::classId()
{
    return &CLSID_CLock;
}

void CLock::lock()
{
    vyk_mutex_lock(d_->mutex);
}

void CLock::unlock()
{
    vyk_mutex_unlock(d_->mutex);
}

bool CLock::tryLock()
{
    return vyk_mutex_trylock(d_->mutex) == 1;
}

bool CLock::isLocked()
{
    return vyk_mutex_is_locked(d_->mutex) == 1;
}

CLocker::CLocker(IUnknown* object)
{
    lock_ = query<ILock>(object, IID_ILock);
    if (lock_)
        lock_->lock();
}

CLocker::~CLocker()
{
    // Unlocked before the reference goes; the lock may be the object's last owner.
    if (lock_)
        lock_->unlock();
}

} // namespace Vcom

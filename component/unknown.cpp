/*
 * Implements the reference count, the creation record and the QueryInterface helpers of
 * Vcom::IUnknown, plus the untyped holder Vcom::CPtr. Every object enters the live-object set when
 * it is constructed and leaves it when it is destroyed.
 */
#include "component/unknown.h"

#include "component/registry.h"
#include "libvyk/core.h"

namespace Vcom {

IUnknown::IUnknown()
    : refCount_(1)
    , creationInterface_(nullptr)
    , creationFile_("unknown")
    , creationLine_(0)
{
    registerLiveObject(this);
}

IUnknown::~IUnknown()
{
    unregisterLiveObject(this);
}

int IUnknown::AddRef()
{
    return incrementRef();
}

int IUnknown::Release()
{
    // The count comes from decrementRef's result and not from the member, because after delete the
    // object no longer exists; a returned 0 tells the caller it held the last reference.
    int count = decrementRef();
    if (count == 0)
        delete this;
    return count;
}

void IUnknown::recordCreation(void* interfacePointer, const char* sourceFile, int line)
{
    creationInterface_ = interfacePointer;
    creationFile_ = sourceFile;
    creationLine_ = line;
}

int IUnknown::incrementRef()
{
    return vyk_atomic_inc(&refCount_);
}

int IUnknown::decrementRef()
{
    return vyk_atomic_dec(&refCount_);
}

bool IUnknown::offerInterface(void* interfacePointer, void** out)
{
    if (!out)
        return false;
    *out = interfacePointer;
    AddRef();
    return true;
}

bool IUnknown::refuseInterface(void** out)
{
    if (out)
        *out = nullptr;
    return false;
}

CPtr::CPtr(IUnknown* pointer)
    : pointer_(pointer)
{
    if (pointer_)
        pointer_->AddRef();
}

int CPtr::release()
{
    if (!pointer_)
        return 0;
    IUnknown* pointer = pointer_;
    // The holder is emptied before Release, so it is already empty if that Release destroys the
    // object.
    pointer_ = nullptr;
    return pointer->Release();
}

} // namespace Vcom

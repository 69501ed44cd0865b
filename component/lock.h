// Vcom::CLock: the generic lockable component (interface Vcom::ILock), and Vcom::CLocker, the
// scoped guard that locks any component offering Vcom::ILock.
//
// The lock is a recursive VykMutex: the holder may lock again and unlocks as often. A CLocker holds
// a reference to the lock interface for as long as it holds the lock.
#pragma once

#include "component/unknown.h"

namespace Vcom {

inline constexpr GUID IID_ILock
    = { 0x644B7F76, 0x8F78, 0x462D, { 0x91, 0xD0, 0x96, 0xDF, 0xDB, 0xBC, 0x8E, 0xCA } };
inline constexpr GUID CLSID_CLock
    = { 0xC8E5A17B, 0x2902, 0x4E7C, { 0xA2, 0xAF, 0xB1, 0xAB, 0x0D, 0x9C, 0xBC, 0x9D } };

class ILock : public virtual IUnknown
{
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool tryLock() = 0;
    // True when the calling thread cannot have the lock at once; the holder itself gets false.
    virtual bool isLocked() = 0;
};

class CLock : public virtual IUnknown, public virtual ILock
{
public:
    CLock();
    ~CLock() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void lock() override;
    void unlock() override;
    bool tryLock() override;
    bool isLocked() override;

private:
    struct Data;
    Data* d_;
};

// Locks the object's Vcom::ILock for the scope; an object without one, or null, is not locked.
class CLocker
{
public:
    explicit CLocker(IUnknown* object);
    ~CLocker();
    CLocker(const CLocker&) = delete;
    CLocker& operator=(const CLocker&) = delete;

private:
    Ref<ILock> lock_;
};

} // namespace Vcom

// Vcom::CName: the generic named component (interface Vcom::IName).
//
// The name is a Vfc::String; changing it to a different text emits nameChanged with the object's
// Vcom::IName pointer in the calling thread. The name itself is not locked: users that share the
// object between threads lock it through Vcom::ILock.
#pragma once

#include "component/signal.h"
#include "component/unknown.h"
#include "component/vfc_string.h"

namespace Vcom {

inline constexpr GUID IID_IName
    = { 0x93061D49, 0x854A, 0x4BA5, { 0x84, 0x76, 0x2A, 0x1B, 0xE7, 0xA7, 0x50, 0x43 } };
inline constexpr GUID CLSID_CName
    = { 0x9F1BF990, 0xCFF7, 0x412B, { 0x9F, 0x9E, 0x42, 0xD7, 0x7D, 0x33, 0x2D, 0xF0 } };

class IName : public virtual IUnknown
{
public:
    virtual Vfc::String getName() = 0;
    // Emits nameChanged only when the name differs from the stored one.
    virtual void setName(const Vfc::String& name) = 0;
    virtual Signal<IName*>* nameChangedSignal() = 0;
};

class CName : public virtual IUnknown, public virtual IName
{
public:
    CName();
    ~CName() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    Vfc::String getName() override;
    void setName(const Vfc::String& name) override;
    Signal<IName*>* nameChangedSignal() override;

private:
    struct Data;
    Data* d_;
};

} // namespace Vcom

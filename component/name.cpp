#include "component/name.h"

namespace Vcom {

struct CName::Data {
    Vfc::String name;
    // Declared after the name so that it is destroyed (and its receivers disconnected) first.
    Signal<IName*> nameChanged;
};

CName::CName()
    : d_(new Data)
{
}

CName::~CName()
{
    delete d_;
}

bool CName::QueryInterface(const GUID& interfaceId, void** out)
{
    if (guidEquals(interfaceId, IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (guidEquals(interfaceId, IID_IName))
        return offerInterface(static_cast<IName*>(this), out);
    return refuseInterface(out);
}

const char* CName::className()
{
    return "CName";
}

const GUID* CName::classId()
{
    return &CLSID_CName;
}

Vfc::String CName::getName()
{
    return d_->name;
}

void CName::setName(const Vfc::String& name)
{
    if (name == d_->name)
        return;
    d_->name = name;
    d_->nameChanged.emitSignal(static_cast<IName*>(this));
}

Signal<IName*>* CName::nameChangedSignal()
{
    return &d_->nameChanged;
}

} // namespace Vcom

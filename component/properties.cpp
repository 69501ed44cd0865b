#include "component/properties.h"

#include <map>

namespace Vcom {

Property::Property(const Vfc::String& typeName, const Vfc::String& name)
    : typeName_(typeName)
    , name_(name)
{
}

Property::~Property() = default;

Vfc::String Property::typeName() const
{
    return typeName_;
}

Vfc::String Property::name() const
{
    return name_;
}

struct CProperties::Data {
    std::map<Vfc::String, Property*> properties;
};

CProperties::CProperties()
    : d_(new Data)
{
}

CProperties::~CProperties()
{
    for (auto& entry : d_->properties)
        delete entry.second;
    delete d_;
}

bool CProperties::QueryInterface(const GUID& interfaceId, void** out)
{
    if (guidEquals(interfaceId, IID_IUnknown))
        return offerInterface(static_cast<IUnknown*>(this), out);
    if (guidEquals(interfaceId, IID_IProperties))
        return offerInterface(static_cast<IProperties*>(this), out);
    return refuseInterface(out);
}

const char* CProperties::className()
{
    return "CProperties";
}

const GUID* CProperties::classId()
{
    return &CLSID_CProperties;
}

bool CProperties::add(Property* property)
{
    if (!property)
        return false;
    return d_->properties.emplace(property->name(), property).second;
}

bool CProperties::find(const Vfc::String& typeName, const Vfc::String& name, Property** out)
{
    *out = nullptr;
    auto found = d_->properties.find(name);
    if (found == d_->properties.end())
        return false;
    if (typeName.length() > 0 && found->second->typeName() != typeName)
        return false;
    *out = found->second;
    return true;
}

int CProperties::list(const Vfc::String& typeName, std::vector<Property*>& result)
{
    std::vector<Property*>().swap(result);
    const bool anyType = typeName.length() == 0;
    for (auto& entry : d_->properties) {
        if (anyType || entry.second->typeName() == typeName)
            result.push_back(entry.second);
    }
    return static_cast<int>(result.size());
}

int CProperties::listAll(std::vector<Property*>& result)
{
    return list(Vfc::String(), result);
}

} // namespace Vcom

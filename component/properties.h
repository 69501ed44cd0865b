// Vcom::CProperties: a container of named property objects (interface Vcom::IProperties).
//
// A component publishes property objects that others look up by name (and optionally by type
// name) without knowing the component's class. Property objects are not components: the
// container owns each property it accepted and destroys it with itself; pointers handed out by
// find and list are borrowed and valid as long as the container lives.
//
// Threads: the container does not lock itself; users lock the component through Vcom::ILock.
#pragma once

#include "component/unknown.h"
#include "component/vfc_string.h"

#include <vector>

namespace Vcom {

inline constexpr GUID IID_IProperties
    = { 0x5488BB32, 0x3B55, 0x475D, { 0x81, 0x4E, 0x33, 0x9E, 0x0F, 0xDA, 0x3F, 0x9A } };
// The same value as CLSID_CTransform; this registration replaces that one.
inline constexpr GUID CLSID_CProperties
    = { 0x75C7CEF1, 0xD0C3, 0x41E6, { 0xBD, 0xCF, 0x56, 0xDD, 0x08, 0x71, 0x2A, 0x2E } };

// Base of the property objects: a type name and a name, the key in a container.
class Property
{
public:
    Property(const Vfc::String& typeName, const Vfc::String& name);
    virtual ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    Vfc::String typeName() const;
    Vfc::String name() const;

private:
    Vfc::String typeName_;
    Vfc::String name_;
};

class IProperties : public virtual IUnknown
{
public:
    // Takes ownership and returns true when the name is new; otherwise the caller keeps it.
    virtual bool add(Property* property) = 0;
    // An empty typeName matches every type. Null in *out when nothing matches.
    virtual bool find(const Vfc::String& typeName, const Vfc::String& name, Property** out) = 0;
    // Replaces the contents of result with the matching properties in name order (an empty
    // typeName matches all) and returns their number.
    virtual int list(const Vfc::String& typeName, std::vector<Property*>& result) = 0;
    virtual int listAll(std::vector<Property*>& result) = 0;
};

class CProperties : public virtual IUnknown, public virtual IProperties
{
public:
    CProperties();
    ~CProperties() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    bool add(Property* property) override;
    bool find(const Vfc::String& typeName, const Vfc::String& name, Property** out) override;
    int list(const Vfc::String& typeName, std::vector<Property*>& result) override;
    int listAll(std::vector<Property*>& result) override;

private:
    struct Data;
    Data* d_;
};

} // namespace Vcom

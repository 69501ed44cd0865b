// The common virtual base of every component, and the holder of one reference.
//
// A component is reached only through interface pointers obtained from QueryInterface. Every
// interface derives virtually from Vcom::IUnknown and every component class derives virtually from
// Vcom::IUnknown and from each interface it implements, so one object has exactly one reference
// count and one creation record. The object's identity is its Vcom::IUnknown pointer.
//
// Ownership: an object is born with one reference (its creator's). Every interface pointer that a
// component operation hands out carries one reference that the receiver gives back with Release;
// pointers passed as arguments are borrowed. Release of the last reference destroys the object.
//
// Threads: AddRef and Release may be called from any thread (the count changes under the
// foundation library's global lock). Construction and destruction register and unregister the
// object with the class registry's live-object set under the registry's own lock.
#pragma once

#include "component/guid.h"

namespace Vcom {

inline constexpr GUID IID_IUnknown
    = { 0xD688E431, 0x3B0E, 0x448C, { 0x98, 0xB6, 0x16, 0xF0, 0x65, 0x9C, 0x94, 0x28 } };

class IUnknown
{
public:
    IUnknown();
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    // On success stores the interface pointer in *out with one reference for the caller and
    // returns true; otherwise stores null and takes no reference.
    virtual bool QueryInterface(const GUID& interfaceId, void** out) = 0;
    virtual const char* className() = 0;
    virtual const GUID* classId() = 0;
    // Both return the new count; Release destroys the object when it reaches 0.
    virtual int AddRef();
    virtual int Release();
    virtual ~IUnknown();

    int refCount() const { return refCount_; }
    // The creation record: what a factory handed to its creator, and the creator's source file
    // and line. An object made directly by its class keeps null, "unknown" and 0.
    void* creationInterface() const { return creationInterface_; }
    const char* creationFile() const { return creationFile_; }
    int creationLine() const { return creationLine_; }
    void recordCreation(void* interfacePointer, const char* sourceFile, int line);

protected:
    int incrementRef();
    int decrementRef();

    // Helpers for QueryInterface: answer with the given interface pointer, or refuse.
    bool offerInterface(void* interfacePointer, void** out);
    static bool refuseInterface(void** out);

private:
    int refCount_;
    void* creationInterface_;
    const char* creationFile_;
    int creationLine_;
};

// Holds one reference on a single interface pointer (null allowed).
class CPtr
{
public:
    CPtr() = default;
    explicit CPtr(IUnknown* pointer);
    CPtr(const CPtr&) = delete;
    CPtr& operator=(const CPtr&) = delete;
    ~CPtr() { release(); }

    // Gives the reference back; returns what Release returned, 0 when empty.
    int release();
    IUnknown* get() const { return pointer_; }

private:
    IUnknown* pointer_ = nullptr;
};

namespace detail {
// QueryInterface into a typed pointer: the interface with one reference, or null.
template <class I> I* query(IUnknown* object, const GUID& interfaceId)
{
    void* pointer = nullptr;
    if (!object || !object->QueryInterface(interfaceId, &pointer))
        return nullptr;
    return static_cast<I*>(pointer);
}
} // namespace detail

} // namespace Vcom

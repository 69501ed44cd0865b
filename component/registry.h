// The class registry: class ID to factory, and the set of live components.
//
// Every component class registers a factory under its class ID with a static Vcom::CRegistrar
// before main runs; Vcom::createInstance then makes components of classes the caller does not link
// against by name. The registry also records every component that is alive, and at process exit
// writes one line per component never destroyed, with the source file and line that created it.
//
// Ownership: the registry is made on first use and destroyed at process exit (it registers its
// destructor with the run-time library's exit list at creation, after bringing up the foundation
// library's core, so the core outlives it). An interface pointer from createInstance carries one
// reference for the caller.
//
// Threads: one recursive mutex guards the class map and the live-object set. It is held while a
// factory runs, so factories run one at a time and component construction or destruction in other
// threads waits meanwhile; a factory may construct further components in its own thread.
#pragma once

#include "component/unknown.h"
#include "libvyk/debug.h"

#include <cstddef>
#include <new>

namespace Vcom {

// Makes an object of one class and queries it for interfaceId into *out.
typedef bool (*ClassFactory)(const GUID& interfaceId, void** out, const char* sourceFile, int line);

class CClassRegistry
{
public:
    // The process's registry, created on the first call. Null only once it has been destroyed at
    // process exit.
    static CClassRegistry* instance();

    // False with null in *out when the class is not registered (written to the debug output) or
    // does not offer the interface.
    bool createInstance(
        const GUID& classId, const GUID& interfaceId, void** out, const char* sourceFile, int line);
    // Returns the number of class IDs left.
    unsigned unregisterClass(const GUID& classId);
    size_t liveObjectCount();

    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

private:
    friend class CRegistrar;
    friend void registerLiveObject(IUnknown* object);
    friend void unregisterLiveObject(IUnknown* object);
    struct Data;

    CClassRegistry();
    ~CClassRegistry();
    static void destroy();
    void registerClass(const GUID& classId, ClassFactory factory);

    Data* d_;
};

// Sets *out to null and forwards to the registry. sourceFile and line are the caller's: they end
// up in the new object's creation record and in the exit report if it is never destroyed.
bool createInstance(
    const GUID& classId, const GUID& interfaceId, void** out, const char* sourceFile, int line);

// createInstance into a Ref: the new object's interface I with the creator's reference, or empty.
template <class I>
Ref<I> create(const GUID& classId, const GUID& interfaceId, const char* sourceFile, int line)
{
    void* out = nullptr;
    createInstance(classId, interfaceId, &out, sourceFile, line);
    return Ref<I>::adopt(static_cast<I*>(out));
}

// Called by Vcom::IUnknown's constructor and destructor.
void registerLiveObject(IUnknown* object);
void unregisterLiveObject(IUnknown* object);

// Registers a factory for as long as it lives; a later registration of the same class ID replaces
// an earlier one. Without a registry, the process's registry is used.
class CRegistrar
{
public:
    CRegistrar(const GUID& classId, ClassFactory factory, CClassRegistry* registry = nullptr);
    ~CRegistrar();
    CRegistrar(const CRegistrar&) = delete;
    CRegistrar& operator=(const CRegistrar&) = delete;

private:
    GUID classId_;
    CClassRegistry* registry_;
};

// The factory of a default-constructible component class C.
template <class C> bool classFactory(const GUID& interfaceId, void** out, const char* sourceFile, int line)
{
    *out = nullptr;
    C* made = new (std::nothrow) C;
    if (!made)
        return false;
    IUnknown* object = made;
    bool ok = object->QueryInterface(interfaceId, out);
    if (ok)
        object->recordCreation(*out, sourceFile, line);
    else
        vyk_trace("iface not found ");
    // Gives back the creation reference: the caller keeps the one the query took, and a refused
    // query destroys the object again.
    object->Release();
    return ok;
}

} // namespace Vcom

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
// Holding references: code keeps a reference in a Vcom::Ref<T>, never in a raw pointer it must
// remember to Release. Ref::adopt takes over a reference the caller already owns (what a getter
// or createInstance handed out), Ref::share adds one to a borrowed pointer; the Ref gives it back
// when it goes out of scope, so every return path is clean. Ref::release() hands the reference
// out again, where an interface passes ownership across a boundary (a C-style out-parameter, a
// container that releases by hand); such a call carries a short comment saying who takes it.
// Vcom::query<U>(object, iid) and Ref::query<U>(iid) run QueryInterface into a Ref;
// Vcom::create<I> (registry.h) runs createInstance into one.
//
// Getter convention: a function that hands out a reference says so in its type and returns
// Ref<T>; a function that returns a raw T* lends the pointer (no reference; valid while its owner
// holds the object, the caller does not Release it). Interfaces that still return a raw pointer
// with a reference say so in their comment ("a new reference"); callers adopt it at once:
//     Vcom::Ref<IIterator> children = Vcom::Ref<IIterator>::adopt(tree->createChildIterator());
//
// Threads: AddRef and Release may be called from any thread (the count changes under the
// foundation library's global lock). Construction and destruction register and unregister the
// object with the class registry's live-object set under the registry's own lock. One Ref is not
// shared between threads without a lock; copies of it may live on different threads.
#pragma once

#include "component/guid.h"

#include <cstddef>
#include <utility>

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

// Holds one reference on a single interface pointer (null allowed). Untyped; Ref<T> below is the
// holder to use.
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

template <class T> class Ref;
template <class U, class T> Ref<U> query(T* object, const GUID& interfaceId);

// One reference on an interface pointer of type T (null allowed). Copying adds a reference, moving
// passes it on, destruction or reset gives it back.
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(const Ref& other)
        : pointer_(other.pointer_)
    {
        if (pointer_)
            pointer_->AddRef();
    }
    Ref(Ref&& other) noexcept
        : pointer_(std::exchange(other.pointer_, nullptr))
    {
    }
    // From a Ref of a derived interface (an implicit T* conversion).
    template <class U>
    Ref(const Ref<U>& other)
        : pointer_(other.get())
    {
        if (pointer_)
            pointer_->AddRef();
    }
    template <class U>
    Ref(Ref<U>&& other) noexcept
        : pointer_(other.release())
    {
    }
    ~Ref() { reset(); }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(pointer_, other.pointer_);
        return *this;
    }

    // Takes over the reference the caller holds on pointer.
    static Ref adopt(T* pointer)
    {
        Ref ref;
        ref.pointer_ = pointer;
        return ref;
    }
    // Adds a reference to a borrowed pointer.
    static Ref share(T* pointer)
    {
        if (pointer)
            pointer->AddRef();
        return adopt(pointer);
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // Hands the reference out: the caller owns it and the Ref is empty.
    [[nodiscard]] T* release() { return std::exchange(pointer_, nullptr); }
    // Gives the held reference back and adopts pointer's reference in its place.
    void reset(T* pointer = nullptr)
    {
        T* old = std::exchange(pointer_, pointer);
        if (old)
            old->Release();
    }

    // The object's interface U through QueryInterface: a new reference, or empty when the object
    // (or this Ref) has none.
    template <class U> Ref<U> query(const GUID& interfaceId) const
    {
        return Vcom::query<U>(pointer_, interfaceId);
    }

private:
    T* pointer_ = nullptr;
};

template <class T, class U> bool operator==(const Ref<T>& a, const Ref<U>& b)
{
    return a.get() == b.get();
}
template <class T, class U> bool operator==(const Ref<T>& a, const U* b)
{
    return a.get() == b;
}

// The object's interface U through QueryInterface, as a Ref: a new reference, or empty when the
// object is null or has none. The object itself is borrowed.
template <class U, class T> Ref<U> query(T* object, const GUID& interfaceId)
{
    void* out = nullptr;
    if (!object || !object->QueryInterface(interfaceId, &out))
        return Ref<U>();
    return Ref<U>::adopt(static_cast<U*>(out));
}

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

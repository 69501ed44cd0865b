// Iterators over sequences of components (interface Vcom::IIterator).
//
// Every caller walks an iterator the same way: reset, then while not atEnd use current and call
// next, finally Release the iterator. current() hands out no reference: the pointer is valid while
// the iterator stands on it.
//
// VykPtrArrayIterator walks the children array of a tree node. It holds a reference to the node
// (which keeps the array alive) and to its current element, and follows the node's insertions and
// removals through the node's index signals, so the caller may remove the current child while it
// walks. CSTLContainerIteratorBase is the empty sequence that container iterators of other
// libraries derive from.
//
// Threads: an iterator is used by one thread at a time; its index bookkeeping runs in the thread
// that changes the tree.
#pragma once

#include "component/signal.h"
#include "component/unknown.h"

struct VykPtrArray;

namespace Vcom {

inline constexpr GUID IID_IIterator
    = { 0x4A04AF58, 0x9AD5, 0x446E, { 0x8E, 0x5E, 0x16, 0x7E, 0xF7, 0x86, 0xB2, 0x11 } };
inline constexpr GUID CLSID_VykPtrArrayIterator
    = { 0x8024E536, 0xE202, 0x4B56, { 0x87, 0x9A, 0x14, 0x17, 0xEE, 0xA3, 0x3B, 0xB2 } };
inline constexpr GUID CLSID_CSTLContainerIteratorBase
    = { 0x8F39D103, 0x569A, 0x4597, { 0xA1, 0x6C, 0xBA, 0x7B, 0x8F, 0x0C, 0x22, 0x9E } };

class IIterator : public virtual IUnknown
{
public:
    virtual void reset() = 0;
    virtual bool atEnd() = 0;
    virtual void next() = 0;
    virtual IUnknown* current() = 0;
};

} // namespace Vcom

class VykPtrArrayIterator : public Vcom::Slots<>,
                            public virtual Vcom::IUnknown,
                            public virtual Vcom::IIterator
{
public:
    // Without setArray the iterator is at its end for good.
    VykPtrArrayIterator();
    ~VykPtrArrayIterator() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void reset() override;
    bool atEnd() override;
    void next() override;
    Vcom::IUnknown* current() override;

    // array holds Vcom::IUnknown pointers and belongs to owner, of which the iterator takes a
    // reference.
    virtual void setArray(Vcom::IUnknown* owner, VykPtrArray* array);

    // Receivers of the owner's index signals: an element was appended at, or removed from, index.
    void onInserted(int index);
    void onRemoved(int index);

private:
    Vcom::Ref<Vcom::IUnknown> owner_;
    Vcom::Ref<Vcom::IUnknown> current_;
    VykPtrArray* array_ = nullptr;
    int position_ = -1;
};

class CSTLContainerIteratorBase : public virtual Vcom::IUnknown, public virtual Vcom::IIterator
{
public:
    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // The empty sequence: reset and next do nothing, atEnd is true, current is null.
    void reset() override;
    bool atEnd() override;
    void next() override;
    Vcom::IUnknown* current() override;
};

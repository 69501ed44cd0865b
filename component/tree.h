// Vcom::CTree: the generic tree node (interface Vcom::ITree), and the depth-first tree iterators.
//
// A node holds one reference to each child and an uncounted link to its parent; adding, removing
// and moving children keeps both directions consistent and announces each change through
// signals. A node's children are Vcom::IUnknown pointers in insertion order, each at most once.
// When a node is destroyed, children that are still referenced elsewhere lose their parent link.
//
// Ownership: getParent, createChildIterator and Vcom::createTreeIterator hand out one reference
// each. A tree iterator holds references to its root and to every node still to visit.
//
// Threads: the tree does not lock itself; signals run in the thread that changes the tree.
// Callers that share a tree between threads lock it through Vcom::ILock.
#pragma once

#include "component/iterator.h"
#include "component/signal.h"
#include "component/unknown.h"

#include <deque>

namespace Vcom {

inline constexpr GUID IID_ITree
    = { 0x42A7FF92, 0xDC2A, 0x4607, { 0xB6, 0x9B, 0xFC, 0x2A, 0x1D, 0x95, 0x5F, 0xA7 } };
inline constexpr GUID CLSID_CTree
    = { 0xED341067, 0x222D, 0x45BA, { 0x91, 0x26, 0xAF, 0x89, 0x18, 0xE1, 0x05, 0x7D } };
inline constexpr GUID CLSID_CTreeIteratorDefaultImpl
    = { 0x89452B96, 0x6FBA, 0x42D6, { 0xBA, 0x1A, 0xE9, 0x14, 0x8A, 0x54, 0xEC, 0xDD } };
inline constexpr GUID CLSID_CTreeIteratorPrefixDefaultImpl
    = { 0x884425D9, 0xD060, 0x4277, { 0x9A, 0xE6, 0xCB, 0x38, 0xDC, 0xF7, 0xB8, 0x5F } };

class ITree : public virtual IUnknown
{
public:
    // The parent with a reference for the caller, or null at the root.
    virtual ITree* getParent() = 0;
    // A new iterator over the children; call reset before reading it.
    virtual IIterator* createChildIterator() = 0;
    // Moves this node under parent (null detaches it). The caller holds its own reference to the
    // node while it moves it, since the old parent lets go before the new one takes hold.
    virtual void setParent(ITree* parent) = 0;
    // False for null or for a child already present. A child that has another parent is moved.
    virtual bool addChild(IUnknown* child) = 0;
    // False for null or an absent child; drops the node's reference, which may destroy the child.
    virtual bool removeChild(IUnknown* child) = 0;
    virtual void removeAllChildren() = 0;
    virtual Signal<IUnknown*>* childAddedSignal() = 0;
    virtual Signal<IUnknown*>* childRemovedSignal() = 0;
};

class CTree : public virtual IUnknown, public virtual ITree
{
public:
    CTree();
    ~CTree() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    ITree* getParent() override;
    IIterator* createChildIterator() override;
    void setParent(ITree* parent) override;
    bool addChild(IUnknown* child) override;
    bool removeChild(IUnknown* child) override;
    void removeAllChildren() override;
    Signal<IUnknown*>* childAddedSignal() override;
    Signal<IUnknown*>* childRemovedSignal() override;

private:
    struct Data;
    Data* d_;
};

// kind 0: depth-first pre-order visiting children from last to first; kind 1: pre-order with
// children from first to last. Any other kind gives null. The caller calls reset first.
IIterator* createTreeIterator(ITree* root, int kind);

} // namespace Vcom

// Pre-order, children from last to first. The last pending node is the current one.
class CTreeIteratorDefaultImpl : public virtual Vcom::IUnknown, public virtual Vcom::IIterator
{
public:
    CTreeIteratorDefaultImpl();
    ~CTreeIteratorDefaultImpl() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void reset() override;
    bool atEnd() override;
    void next() override;
    Vcom::IUnknown* current() override;

    virtual void clear();
    // Takes a reference to the new root; null leaves no root (the iterator is then empty).
    virtual void setRoot(Vcom::ITree* root);

protected:
    // Removes the current node and returns it with the reference the queue held, or null.
    Vcom::IUnknown* takeCurrent();
    // The node's children in child order, each with a reference of its own; none for a leaf.
    static void collectChildren(Vcom::IUnknown* node, std::deque<Vcom::IUnknown*>& children);

    std::deque<Vcom::IUnknown*> pending_;
    Vcom::Ref<Vcom::ITree> root_;
};

// Pre-order, children from first to last.
class CTreeIteratorPrefixDefaultImpl : public CTreeIteratorDefaultImpl
{
public:
    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void next() override;
};

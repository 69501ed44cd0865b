// Component trees for the adapter and editor tests: nodes that are tree nodes with or without a
// name, built and changed through the component model's own interfaces.
#pragma once

#include "component/name.h"
#include "component/tree.h"

namespace vqt_test {

// A named tree node.
class NamedNode : public virtual Vcom::IUnknown, public Vcom::CTree, public Vcom::CName
{
public:
    explicit NamedNode(const char* name) { setName(Vfc::String(name)); }
    bool QueryInterface(const GUID& interfaceId, void** out) override
    {
        if (Vcom::guidEquals(interfaceId, Vcom::IID_IName))
            return CName::QueryInterface(interfaceId, out);
        return CTree::QueryInterface(interfaceId, out);
    }
    const char* className() override { return "NamedNode"; }
    const GUID* classId() override { return CTree::classId(); }
};

// A tree node without a name.
class PlainNode : public Vcom::CTree
{
public:
    const char* className() override { return "PlainNode"; }
};

// Adds a new node under parent; the tree holds the only reference.
template <class Node, class... Args> Node* addNode(Vcom::CTree* parent, Args... args)
{
    Node* node = new Node(args...);
    parent->addChild(static_cast<Vcom::ITree*>(node));
    node->Release();
    return node;
}

} // namespace vqt_test

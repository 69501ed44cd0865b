#include "component/tree.h"

#include "component/name.h"
#include "component/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vcom::IUnknown;

// Records childAdded and childRemoved of the nodes it watches as "+name" and "-name".
struct Events : Vcom::Slots<> {
    void watch(Vcom::CTree* node, std::string label)
    {
        labels.push_back({ node, label });
        node->childAddedSignal()->connect(this, &Events::onAdded);
        node->childRemovedSignal()->connect(this, &Events::onRemoved);
    }
    void onAdded(IUnknown* child) { log.push_back("+"); log.back() += nameOf(child); }
    void onRemoved(IUnknown* child) { log.push_back("-"); log.back() += nameOf(child); }
    std::string nameOf(IUnknown* child)
    {
        for (auto& entry : labels) {
            if (static_cast<IUnknown*>(entry.first) == child)
                return entry.second;
        }
        return "?";
    }

    std::vector<std::pair<Vcom::CTree*, std::string>> labels;
    std::vector<std::string> log;
};

std::vector<IUnknown*> children(Vcom::ITree* node)
{
    std::vector<IUnknown*> result;
    Vcom::IIterator* it = node->createChildIterator();
    for (it->reset(); !it->atEnd(); it->next())
        result.push_back(it->current());
    it->Release();
    return result;
}

TEST(Tree, AddingTwiceIsRefusedAndRemovingAllGoesFirstToLast)
{
    Vcom::CTree* parent = new Vcom::CTree;
    Vcom::CTree* c[3] = { new Vcom::CTree, new Vcom::CTree, new Vcom::CTree };
    Events events;
    events.watch(c[0], "c0");
    events.watch(c[1], "c1");
    events.watch(c[2], "c2");
    parent->childAddedSignal()->connect(&events, &Events::onAdded);
    parent->childRemovedSignal()->connect(&events, &Events::onRemoved);

    for (Vcom::CTree* child : c)
        EXPECT_TRUE(parent->addChild(child));
    EXPECT_FALSE(parent->addChild(c[1]));
    EXPECT_FALSE(parent->addChild(nullptr));
    EXPECT_FALSE(parent->removeChild(nullptr));
    EXPECT_EQ(events.log, (std::vector<std::string> { "+c0", "+c1", "+c2" }));
    EXPECT_EQ(c[1]->refCount(), 2);
    Vcom::ITree* up = c[1]->getParent();
    EXPECT_EQ(up, static_cast<Vcom::ITree*>(parent));
    up->Release();

    events.log.clear();
    parent->removeAllChildren();
    EXPECT_EQ(events.log, (std::vector<std::string> { "-c0", "-c1", "-c2" }));
    EXPECT_TRUE(children(parent).empty());
    for (Vcom::CTree* child : c) {
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(child->refCount(), 1);
        EXPECT_FALSE(parent->removeChild(child));
        child->Release();
    }
    parent->Release();
}

enum class Move { AddToNewParent, SetParentOnChild };

TEST(Tree, MovingAChildKeepsItsReferenceCountAndBothLinks)
{
    for (Move move : { Move::AddToNewParent, Move::SetParentOnChild }) {
        SCOPED_TRACE(move == Move::AddToNewParent ? "addChild" : "setParent");
        Vcom::CTree* a = new Vcom::CTree;
        Vcom::CTree* b = new Vcom::CTree;
        Vcom::CTree* child = new Vcom::CTree;
        Events events;
        events.watch(child, "child");
        a->childAddedSignal()->connect(&events, &Events::onAdded);
        a->childRemovedSignal()->connect(&events, &Events::onRemoved);
        a->addChild(child);
        b->childAddedSignal()->connect(&events, &Events::onAdded);
        b->childRemovedSignal()->connect(&events, &Events::onRemoved);
        const int before = child->refCount();
        events.log.clear();

        if (move == Move::AddToNewParent)
            EXPECT_TRUE(b->addChild(child));
        else
            child->setParent(b);

        // The old parent lets go before the new one announces the child.
        EXPECT_EQ(events.log, (std::vector<std::string> { "-child", "+child" }));
        EXPECT_EQ(child->refCount(), before);
        Vcom::ITree* parent = child->getParent();
        EXPECT_EQ(parent, static_cast<Vcom::ITree*>(b));
        parent->Release();
        EXPECT_EQ(children(b), std::vector<IUnknown*> { child });
        EXPECT_TRUE(children(a).empty());

        events.log.clear();
        child->setParent(b);
        EXPECT_TRUE(events.log.empty());
        child->Release();
        a->Release();
        b->Release();
    }
}

TEST(Tree, ChildOutlivingItsParentLosesTheLink)
{
    Vcom::CTree* parent = new Vcom::CTree;
    Vcom::CTree* child = new Vcom::CTree;
    parent->addChild(child);
    parent->Release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->refCount(), 1);
    child->Release();
}

// R with children A (A1, A2) and B (B1); B1 is a plain named component, visited as a leaf.
struct SampleTree {
    SampleTree()
    {
        r = new Vcom::CTree;
        a = new Vcom::CTree;
        a1 = new Vcom::CTree;
        a2 = new Vcom::CTree;
        b = new Vcom::CTree;
        b1 = new Vcom::CName;
        r->addChild(a);
        r->addChild(b);
        a->addChild(a1);
        a->addChild(a2);
        b->addChild(b1);
    }
    ~SampleTree()
    {
        for (IUnknown* node : std::vector<IUnknown*> { a, a1, a2, b, b1 })
            node->Release();
        EXPECT_EQ(r->refCount(), 1);
        r->Release();
    }
    Vcom::CTree *r, *a, *a1, *a2, *b;
    Vcom::CName* b1;
};

std::vector<IUnknown*> walk(Vcom::IIterator* it)
{
    std::vector<IUnknown*> order;
    EXPECT_EQ(it->current(), nullptr);
    for (it->reset(); !it->atEnd(); it->next())
        order.push_back(it->current());
    EXPECT_EQ(it->current(), nullptr);
    return order;
}

TEST(Tree, IteratorsWalkDepthFirstInTheirOrders)
{
    SampleTree t;
    const std::vector<IUnknown*> lastChildFirst = { t.r, t.b, t.b1, t.a, t.a2, t.a1 };
    const std::vector<IUnknown*> firstChildFirst = { t.r, t.a, t.a1, t.a2, t.b, t.b1 };
    struct Case {
        int kind;
        const std::vector<IUnknown*>& order;
    };
    for (const Case& c : { Case { 0, lastChildFirst }, Case { 1, firstChildFirst } }) {
        SCOPED_TRACE(c.kind);
        Vcom::IIterator* it = Vcom::createTreeIterator(t.r, c.kind);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(walk(it), c.order);
        EXPECT_EQ(walk(it), c.order);
        it->Release();
    }
    EXPECT_EQ(Vcom::createTreeIterator(t.r, 2), nullptr);

    Vcom::IIterator* single = Vcom::createTreeIterator(t.a1, 0);
    EXPECT_EQ(walk(single), std::vector<IUnknown*> { t.a1 });
    single->Release();
}

TEST(Tree, IteratorHoldsItsNodesAndRegistryIteratorIsEmpty)
{
    Vcom::CTree* root = new Vcom::CTree;
    Vcom::IIterator* it = Vcom::createTreeIterator(root, 1);
    root->Release();
    // The iterator's reference keeps the root alive.
    it->reset();
    EXPECT_EQ(it->current(), static_cast<IUnknown*>(root));
    EXPECT_EQ(root->refCount(), 2);
    it->Release();

    void* out = nullptr;
    ASSERT_TRUE(Vcom::createInstance(
        Vcom::CLSID_CTreeIteratorDefaultImpl, Vcom::IID_IIterator, &out, __FILE__, __LINE__));
    Vcom::IIterator* empty = static_cast<Vcom::IIterator*>(out);
    empty->reset();
    EXPECT_TRUE(empty->atEnd());
    empty->Release();
}

} // namespace

#include "component/iterator.h"

#include "component/name.h"
#include "component/registry.h"
#include "component/tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Vcom::IUnknown;

// A node with the children A, B, C and an iterator over them standing on B.
struct Fixture {
    Fixture()
    {
        for (IUnknown*& child : kids) {
            child = new Vcom::CName;
            node->addChild(child);
        }
        it = node->createChildIterator();
        it->reset();
        it->next();
    }
    ~Fixture()
    {
        it->Release();
        for (IUnknown* child : kids)
            child->Release();
        node->Release();
    }
    Vcom::CTree* node = new Vcom::CTree;
    IUnknown* kids[3] = {};
    Vcom::IIterator* it = nullptr;
};

std::vector<IUnknown*> rest(Vcom::IIterator* it)
{
    std::vector<IUnknown*> seen;
    for (; !it->atEnd(); it->next())
        seen.push_back(it->current());
    return seen;
}

TEST(ChildIterator, FollowsRemovalsAndAppendsOfTheTree)
{
    enum Change { RemoveCurrent, RemoveBefore, RemoveAfter, Append, Nothing };
    struct Case {
        const char* what;
        Change change;
        int removed;
        bool currentStaysB;
        std::vector<int> rest; // indices into kids; 3 is the appended child
    };
    const Case cases[] = {
        { "nothing", Nothing, -1, true, { 1, 2 } },
        { "remove current", RemoveCurrent, 1, true, { 1, 2 } },
        { "remove before", RemoveBefore, 0, true, { 1, 2 } },
        { "remove after", RemoveAfter, 2, true, { 1 } },
        { "append", Append, -1, true, { 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_EQ(f.it->current(), f.kids[1]);
        IUnknown* appended = new Vcom::CName;
        if (c.change == Append)
            f.node->addChild(appended);
        else if (c.removed >= 0)
            f.node->removeChild(f.kids[c.removed]);
        // The removed current element is still held by the iterator.
        EXPECT_EQ(f.it->current(), f.kids[1]);
        std::vector<IUnknown*> expected;
        for (int k : c.rest)
            expected.push_back(k == 3 ? appended : f.kids[k]);
        EXPECT_EQ(rest(f.it), expected);
        f.node->removeChild(appended);
        appended->Release();
    }
}

TEST(ChildIterator, StaysAtTheEndAndResetsOverAnEmptyArray)
{
    Fixture f;
    f.it->next();
    f.it->next();
    EXPECT_TRUE(f.it->atEnd());
    f.it->next();
    IUnknown* late = new Vcom::CName;
    f.node->addChild(late);
    EXPECT_TRUE(f.it->atEnd());
    EXPECT_EQ(f.it->current(), nullptr);
    f.it->reset();
    EXPECT_EQ(f.it->current(), f.kids[0]);

    f.node->removeAllChildren();
    f.it->reset();
    EXPECT_TRUE(f.it->atEnd());
    late->Release();
}

TEST(ChildIterator, LastReferenceReleasesTheCurrentElementAndTheNode)
{
    Vcom::CClassRegistry* registry = Vcom::CClassRegistry::instance();
    const size_t before = registry->liveObjectCount();
    Vcom::CTree* node = new Vcom::CTree;
    IUnknown* child = new Vcom::CName;
    node->addChild(child);
    child->Release();
    Vcom::IIterator* it = node->createChildIterator();
    node->Release();
    it->reset();
    EXPECT_EQ(child->refCount(), 2);
    it->Release();
    EXPECT_EQ(registry->liveObjectCount(), before);
}

TEST(ChildIterator, WithoutArrayItIsAlwaysAtItsEnd)
{
    struct Case {
        const char* what;
        GUID classId;
    };
    for (const Case& c : { Case { "child iterator", Vcom::CLSID_VykPtrArrayIterator },
             Case { "container base", Vcom::CLSID_CSTLContainerIteratorBase } }) {
        SCOPED_TRACE(c.what);
        void* out = nullptr;
        ASSERT_TRUE(Vcom::createInstance(c.classId, Vcom::IID_IIterator, &out, __FILE__, __LINE__));
        auto* it = static_cast<Vcom::IIterator*>(out);
        EXPECT_TRUE(it->atEnd());
        it->reset();
        it->next();
        EXPECT_TRUE(it->atEnd());
        EXPECT_EQ(it->current(), nullptr);
        it->Release();
    }
}

} // namespace

#include "component/unknown.h"

#include "component/name.h"
#include "component/registry.h"
#include "component/tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Each case starts from a fresh CName that only the test holds (count 1), runs one operation on
// Refs that live inside it, and checks the count while they live and after they are gone.
struct RefCase {
    const char* name;
    // Runs the operation; returns the count seen while the Refs are alive.
    std::function<int(Vcom::CName*)> run;
    int countInside;
    int countAfter;
};

TEST(Ref, EachOperationKeepsTheCountBalanced)
{
    using NameRef = Vcom::Ref<Vcom::IName>;
    const std::vector<RefCase> cases = {
        { "share adds one, scope end gives it back",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                return n->refCount();
            },
            2, 1 },
        { "adopt takes the reference it is given",
            [](Vcom::CName* n) {
                n->AddRef();
                NameRef a = NameRef::adopt(n);
                return n->refCount();
            },
            2, 1 },
        { "copy adds one",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                NameRef b = a;
                return n->refCount();
            },
            3, 1 },
        { "move passes the reference on",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                NameRef b = std::move(a);
                EXPECT_FALSE(a);
                EXPECT_EQ(b.get(), n);
                return n->refCount();
            },
            2, 1 },
        { "copy assignment over a held reference gives the old one back",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                NameRef b = NameRef::share(n);
                b = a;
                return n->refCount();
            },
            3, 1 },
        { "self assignment changes nothing",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                NameRef& alias = a;
                a = alias;
                return n->refCount();
            },
            2, 1 },
        { "move assignment over a held reference gives the old one back",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                NameRef b = NameRef::share(n);
                b = std::move(a);
                return n->refCount();
            },
            2, 1 },
        { "reset gives the reference back at once",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                a.reset();
                EXPECT_FALSE(a);
                return n->refCount();
            },
            1, 1 },
        { "release hands the reference out",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                Vcom::IName* out = a.release();
                EXPECT_FALSE(a);
                EXPECT_EQ(out, n);
                const int inside = n->refCount();
                out->Release();
                return inside;
            },
            2, 1 },
        { "conversion to a base interface shares the reference",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                Vcom::Ref<Vcom::IUnknown> base = a;
                Vcom::Ref<Vcom::IUnknown> moved = std::move(a);
                EXPECT_TRUE(base == moved);
                return n->refCount();
            },
            3, 1 },
        { "query for an offered interface gives a new reference",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                Vcom::Ref<Vcom::IUnknown> unknown = a.query<Vcom::IUnknown>(Vcom::IID_IUnknown);
                EXPECT_TRUE(unknown);
                return n->refCount();
            },
            3, 1 },
        { "query for a foreign interface is empty and takes nothing",
            [](Vcom::CName* n) {
                NameRef a = NameRef::share(n);
                Vcom::Ref<Vcom::ITree> tree = a.query<Vcom::ITree>(Vcom::IID_ITree);
                EXPECT_FALSE(tree);
                return n->refCount();
            },
            2, 1 },
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vcom::CName* name = new Vcom::CName;
        EXPECT_EQ(c.run(name), c.countInside);
        EXPECT_EQ(name->refCount(), c.countAfter);
        name->Release();
    }
}

TEST(Ref, EmptyRefsAreSafe)
{
    Vcom::Ref<Vcom::IName> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), nullptr);
    Vcom::Ref<Vcom::IName> copy = empty;
    copy.reset();
    EXPECT_EQ(empty.release(), nullptr);
    EXPECT_FALSE(empty.query<Vcom::IUnknown>(Vcom::IID_IUnknown));
    Vcom::Ref<Vcom::IName> shared = Vcom::Ref<Vcom::IName>::share(nullptr);
    EXPECT_FALSE(shared);
}

TEST(Ref, CreateHoldsTheCreatorsReferenceOrNothing)
{
    {
        auto name = Vcom::create<Vcom::IName>(Vcom::CLSID_CName, Vcom::IID_IName, __FILE__, __LINE__);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->refCount(), 1);
        EXPECT_STREQ(name->creationFile(), __FILE__);
    }
    // A class that does not offer the interface, and a class nobody registered.
    EXPECT_FALSE(Vcom::create<Vcom::ITree>(Vcom::CLSID_CName, Vcom::IID_ITree, __FILE__, __LINE__));
    const GUID unknownClass = { 0x5A5A5A5A, 0x0009, 0x0002, { 1, 2, 3, 4, 5, 6, 7, 9 } };
    EXPECT_FALSE(Vcom::create<Vcom::IName>(unknownClass, Vcom::IID_IName, __FILE__, __LINE__));
}

TEST(Ref, LastRefDestroysTheObjectOnEveryPath)
{
    // The object lives only in Refs: whichever goes last destroys it, which the sanitizer's leak
    // check and use-after-free check watch.
    Vcom::Ref<Vcom::ITree> kept;
    {
        Vcom::Ref<Vcom::ITree> made = Vcom::Ref<Vcom::ITree>::adopt(new Vcom::CTree);
        kept = made;
        EXPECT_EQ(made->getParent(), nullptr);
    }
    EXPECT_TRUE(kept);
    Vcom::Ref<Vcom::IUnknown> asUnknown = kept.query<Vcom::IUnknown>(Vcom::IID_IUnknown);
    kept.reset();
    EXPECT_EQ(asUnknown->refCount(), 1);
}

} // namespace

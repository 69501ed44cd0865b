#include "component/registry.h"

#include "child_process.h"
#include "component/iterator.h"
#include "component/lock.h"
#include "component/name.h"
#include "component/properties.h"
#include "component/transform.h"
#include "component/tree.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr GUID kUnregistered
    = { 0x01234567, 0x89AB, 0xCDEF, { 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10 } };
constexpr GUID kTestClass = { 0x5A5A5A5A, 0x0001, 0x0002, { 1, 2, 3, 4, 5, 6, 7, 8 } };

size_t liveObjects()
{
    return Vcom::CClassRegistry::instance()->liveObjectCount();
}

template <class I> Vcom::IUnknown* asUnknown(void* pointer)
{
    return static_cast<I*>(pointer);
}

TEST(Registry, CreatesByClassIdWithOneReferenceAndTheCreationRecord)
{
    const size_t before = liveObjects();
    void* out = nullptr;
    ASSERT_TRUE(Vcom::createInstance(Vcom::CLSID_CName, Vcom::IID_IName, &out, "maker.cpp", 12));
    Vcom::IUnknown* name = asUnknown<Vcom::IName>(out);
    EXPECT_EQ(name->refCount(), 1);
    EXPECT_STREQ(name->className(), "CName");
    EXPECT_EQ(name->creationInterface(), out);
    EXPECT_STREQ(name->creationFile(), "maker.cpp");
    EXPECT_EQ(name->creationLine(), 12);
    EXPECT_EQ(liveObjects(), before + 1);
    EXPECT_EQ(name->Release(), 0);
    EXPECT_EQ(liveObjects(), before);
}

struct CreationCase {
    const char* what;
    GUID classId;
    GUID interfaceId;
    Vcom::IUnknown* (*toUnknown)(void*);
    const char* className; // null when creation must fail
};

TEST(Registry, CreatesEachRegisteredClassAndRefusesForeignInterfaces)
{
    const CreationCase cases[] = {
        { "name", Vcom::CLSID_CName, Vcom::IID_IName, asUnknown<Vcom::IName>, "CName" },
        { "lock", Vcom::CLSID_CLock, Vcom::IID_ILock, asUnknown<Vcom::ILock>, "CLock" },
        { "tree", Vcom::CLSID_CTree, Vcom::IID_ITree, asUnknown<Vcom::ITree>, "CTree" },
        { "child iterator", Vcom::CLSID_VykPtrArrayIterator, Vcom::IID_IIterator, asUnknown<Vcom::IIterator>,
            "VykPtrArrayIterator" },
        { "tree iterator", Vcom::CLSID_CTreeIteratorDefaultImpl, Vcom::IID_IIterator,
            asUnknown<Vcom::IIterator>, "CTreeIteratorDefaultImpl" },
        { "prefix tree iterator", Vcom::CLSID_CTreeIteratorPrefixDefaultImpl, Vcom::IID_IIterator,
            asUnknown<Vcom::IIterator>, "CTreeIteratorPrefixDefaultImpl" },
        { "container iterator", Vcom::CLSID_CSTLContainerIteratorBase, Vcom::IID_IIterator,
            asUnknown<Vcom::IIterator>, "CSTLContainerIteratorBase" },
        // The property container was registered under the transform's ID after it.
        { "shared ID", Vcom::CLSID_CTransform, Vcom::IID_IProperties, asUnknown<Vcom::IProperties>,
            "CProperties" },
        { "shared ID, no transform", Vcom::CLSID_CTransform, Vcom::IID_ITransform, nullptr, nullptr },
        { "a name is no tree", Vcom::CLSID_CName, Vcom::IID_ITree, nullptr, nullptr },
        { "a tree is no lock", Vcom::CLSID_CTree, Vcom::IID_ILock, nullptr, nullptr },
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = liveObjects();
        void* out = &out;
        const bool made = Vcom::createInstance(c.classId, c.interfaceId, &out, "f", 1);
        if (!c.className) {
            EXPECT_FALSE(made);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(liveObjects(), before);
            continue;
        }
        ASSERT_TRUE(made);
        Vcom::IUnknown* object = c.toUnknown(out);
        EXPECT_STREQ(object->className(), c.className);
        EXPECT_EQ(object->refCount(), 1);

        // Asking any interface pointer for IUnknown gives the one identity.
        void* identity = nullptr;
        ASSERT_TRUE(object->QueryInterface(Vcom::IID_IUnknown, &identity));
        EXPECT_EQ(static_cast<Vcom::IUnknown*>(identity), object);
        EXPECT_EQ(object->refCount(), 2);
        void* refused = &refused;
        EXPECT_FALSE(object->QueryInterface(kUnregistered, &refused));
        EXPECT_EQ(refused, nullptr);
        EXPECT_EQ(object->Release(), 1);
        EXPECT_EQ(object->Release(), 0);
        EXPECT_EQ(liveObjects(), before);
    }
}

TEST(Registry, UnknownClassIdIsReportedAndGivesNull)
{
    void* out = &out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Vcom::createInstance(kUnregistered, Vcom::IID_IUnknown, &out, "f", 1));
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(), "CLSID 01234567-89ab-cdef-fedc-ba9876543210 not found\n");
    EXPECT_EQ(out, nullptr);
}

// A component whose construction makes and drops another component, as document classes do
// inside their factories; the registry's lock is taken again by the same thread.
class CNested : public Vcom::CName
{
public:
    CNested()
    {
        void* inner = nullptr;
        if (Vcom::createInstance(Vcom::CLSID_CLock, Vcom::IID_ILock, &inner, __FILE__, __LINE__))
            static_cast<Vcom::ILock*>(inner)->Release();
        madeInner = inner != nullptr;
    }
    const char* className() override { return "CNested"; }
    bool madeInner = false;
};

bool failingFactory(const GUID&, void** out, const char*, int)
{
    *out = nullptr;
    return false;
}

TEST(Registry, LaterRegistrationReplacesAndUnregisteringRemoves)
{
    void* out = nullptr;
    {
        Vcom::CRegistrar first(kTestClass, &failingFactory);
        EXPECT_FALSE(Vcom::createInstance(kTestClass, Vcom::IID_IName, &out, "f", 1));
        Vcom::CRegistrar second(kTestClass, &Vcom::classFactory<CNested>);
        ASSERT_TRUE(Vcom::createInstance(kTestClass, Vcom::IID_IName, &out, "f", 1));
        auto* nested = static_cast<Vcom::IName*>(out);
        EXPECT_TRUE(dynamic_cast<CNested*>(nested)->madeInner);
        EXPECT_STREQ(nested->className(), "CNested");
        nested->Release();
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Vcom::createInstance(kTestClass, Vcom::IID_IName, &out, "f", 1));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not found"), std::string::npos);

    Vcom::CClassRegistry* registry = Vcom::CClassRegistry::instance();
    const unsigned left = registry->unregisterClass(kTestClass);
    EXPECT_EQ(registry->unregisterClass(kTestClass), left);
}

TEST(Registry, ObjectMadeWithoutFactoryKeepsTheDefaultRecord)
{
    Vcom::CTree* tree = new Vcom::CTree;
    EXPECT_STREQ(tree->creationFile(), "unknown");
    EXPECT_EQ(tree->creationLine(), 0);
    EXPECT_EQ(tree->creationInterface(), nullptr);
    EXPECT_EQ(tree->refCount(), 1);
    tree->Release();
}

TEST(Registry, CPtrGivesItsReferenceBack)
{
    Vcom::CName* name = new Vcom::CName;
    {
        Vcom::CPtr holder(name);
        EXPECT_EQ(name->refCount(), 2);
    }
    EXPECT_EQ(name->refCount(), 1);
    Vcom::CPtr holder(name);
    EXPECT_EQ(holder.release(), 1);
    EXPECT_EQ(holder.release(), 0);
    Vcom::CPtr empty(nullptr);
    EXPECT_EQ(empty.release(), 0);
    name->Release();
}

std::string pointerText(void* pointer)
{
    char text[64];
    std::snprintf(text, sizeof text, "0x%0*" PRIxPTR, static_cast<int>(2 * sizeof(void*)),
        reinterpret_cast<uintptr_t>(pointer));
    return text;
}

TEST(Registry, ReportsOrphansAtExitOnePerLineInAddressOrder)
{
    const char separator[] = "--- exit ---\n";
    ChildRun run = runInChild([&] {
        void* out = nullptr;
        std::map<Vcom::IUnknown*, std::string> expected;
        Vcom::createInstance(Vcom::CLSID_CName, Vcom::IID_IName, &out, "F", 12);
        Vcom::IName* name = static_cast<Vcom::IName*>(out);
        name->AddRef();
        expected[name] = "F(12) : instantiated orphaned CName (" + pointerText(out) + ") (refcount 2)\n";
        Vcom::createInstance(Vcom::CLSID_CLock, Vcom::IID_ILock, &out, "lock.cpp", 7);
        expected[static_cast<Vcom::ILock*>(out)]
            = "lock.cpp(7) : instantiated orphaned CLock (" + pointerText(out) + ") (refcount 1)\n";
        Vcom::CTree* direct = new Vcom::CTree;
        expected[direct]
            = "unknown(0) : instantiated orphaned CTree (" + pointerText(nullptr) + ") (refcount 1)\n";
        // A released object is not reported.
        Vcom::createInstance(Vcom::CLSID_CName, Vcom::IID_IName, &out, "gone.cpp", 1);
        static_cast<Vcom::IName*>(out)->Release();
        std::string lines;
        for (auto& entry : expected)
            lines += entry.second;
        std::printf("%s%s", lines.c_str(), separator);
    });
    EXPECT_EQ(run.exitCode, 0);
    const size_t split = run.output.find(separator);
    ASSERT_NE(split, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(split + sizeof separator - 1), run.output.substr(0, split));
    EXPECT_EQ(pointerText(nullptr), "0x" + std::string(2 * sizeof(void*), '0'));
}

} // namespace

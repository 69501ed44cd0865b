// The document's component classes: creation by class ID and the interfaces each one answers.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "component/lock.h"
#include "component/name.h"
#include "component/properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

struct Iface {
    const char* name;
    GUID id;
};

const Iface kInterfaces[] = {
    { "IUnknown", Vcom::IID_IUnknown },
    { "IName", Vcom::IID_IName },
    { "ITransform", Vcom::IID_ITransform },
    { "ITree", Vcom::IID_ITree },
    { "ILock", Vcom::IID_ILock },
    { "IProperties", Vcom::IID_IProperties },
    { "IImage", Vyk3dApp::IID_IImage },
    { "IImageData", Vyk3dApp::IID_IImageData },
    { "IImagePaint", Vyk3dApp::IID_IImagePaint },
    { "IImageAdjust", Vyk3dApp::IID_IImageAdjust },
    { "IImageGroup", Vyk3dApp::IID_IImageGroup },
    { "IScene", Vyk3dApp::IID_IScene },
    { "IThumbnail", Vyk3dApp::IID_IThumbnail },
    { "IVoxel", Vyk3dApp::IID_IVoxel },
};

struct ClassRow {
    const char* className;
    GUID classId;
    std::set<std::string> interfaces; // besides IUnknown
};

const ClassRow kClasses[] = {
    { "VImage", CLSID_VImage,
        { "IName", "ITransform", "ITree", "IProperties", "IImageData", "IImage", "IImagePaint",
            "IImageAdjust" } },
    { "VImageGroup", CLSID_VImageGroup, { "IName", "ILock", "ITransform", "ITree", "IImageGroup" } },
    { "VScene", CLSID_VScene, { "IScene", "ILock", "ITree", "ITransform" } },
    { "VCalib", CLSID_VCalib, { "ITransform", "ITree" } },
};

class ComponentClasses : public doc_test::NoLeftoverComponents
{
};

TEST_F(ComponentClasses, EachClassAnswersExactlyItsRow)
{
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.className);
        for (const Iface& iface : kInterfaces) {
            SCOPED_TRACE(iface.name);
            const bool expected = row.interfaces.count(iface.name) || std::strcmp(iface.name, "IUnknown") == 0;
            const size_t before = Vcom::CClassRegistry::instance()->liveObjectCount();
            void* out = reinterpret_cast<void*>(1);
            const bool made = Vcom::createInstance(row.classId, iface.id, &out, __FILE__, __LINE__);
            EXPECT_EQ(made, expected);
            if (!made) {
                // A refused interface leaves nothing alive and nothing in the out pointer.
                EXPECT_EQ(out, nullptr);
                EXPECT_EQ(Vcom::CClassRegistry::instance()->liveObjectCount(), before);
                continue;
            }
            ASSERT_NE(out, nullptr);
            Vcom::IUnknown* object = nullptr;
            // Any answered interface leads back to the same object.
            auto* asUnknown = static_cast<Vcom::IUnknown*>(nullptr);
            if (iface.name == std::string("IUnknown"))
                asUnknown = static_cast<Vcom::IUnknown*>(out);
            if (asUnknown) {
                object = asUnknown;
                EXPECT_STREQ(object->className(), row.className);
                EXPECT_TRUE(Vcom::guidEquals(*object->classId(), row.classId));
                EXPECT_EQ(object->refCount(), 1);
                EXPECT_STREQ(object->creationFile(), __FILE__);
                object->Release();
            } else {
                // Release through the interface's own IUnknown base.
                Vcom::IUnknown* viaQuery = nullptr;
                if (iface.name == std::string("ITransform"))
                    viaQuery = static_cast<Vcom::ITransform*>(out);
                else if (iface.name == std::string("ITree"))
                    viaQuery = static_cast<Vcom::ITree*>(out);
                else if (iface.name == std::string("IName"))
                    viaQuery = static_cast<Vcom::IName*>(out);
                else if (iface.name == std::string("IProperties"))
                    viaQuery = static_cast<Vcom::IProperties*>(out);
                else if (iface.name == std::string("IImage"))
                    viaQuery = static_cast<Vyk3dApp::IImage*>(out);
                else if (iface.name == std::string("IImageData"))
                    viaQuery = static_cast<Vyk3dApp::IImageData*>(out);
                else if (iface.name == std::string("IImagePaint"))
                    viaQuery = static_cast<Vyk3dApp::IImagePaint*>(out);
                else if (iface.name == std::string("IImageAdjust"))
                    viaQuery = static_cast<Vyk3dApp::IImageAdjust*>(out);
                else if (iface.name == std::string("ILock"))
                    viaQuery = static_cast<Vcom::ILock*>(out);
                else if (iface.name == std::string("IImageGroup"))
                    viaQuery = static_cast<Vyk3dApp::IImageGroup*>(out);
                else if (iface.name == std::string("IScene"))
                    viaQuery = static_cast<Vyk3dApp::IScene*>(out);
                ASSERT_NE(viaQuery, nullptr);
                EXPECT_STREQ(viaQuery->className(), row.className);
                EXPECT_EQ(viaQuery->refCount(), 1);
                viaQuery->Release();
            }
        }
    }
}

TEST_F(ComponentClasses, ImageOwnsItsCalibrationAsTreeChild)
{
    doc_test::ImageRef image;
    ASSERT_NE(image.get(), nullptr);
    Vcom::ITree* tree = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_ITree, reinterpret_cast<void**>(&tree)));
    Vcom::IIterator* children = tree->createChildIterator();
    children->reset();
    ASSERT_FALSE(children->atEnd());
    EXPECT_STREQ(children->current()->className(), "VCalib");
    VCalib* calib = image->calib();
    EXPECT_EQ(dynamic_cast<VCalib*>(children->current()), calib);
    calib->unlock();
    children->next();
    EXPECT_TRUE(children->atEnd());
    children->Release();
    tree->Release();
}

} // namespace

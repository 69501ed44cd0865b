// Helpers of the document tests: owned images, fixtures from tests/data, images made by class ID,
// a recorder of component signals, and a fixture that checks that a test leaves no component
// alive.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "component/registry.h"
#include "libvyk/image.h"
#include "libvyk/png_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace doc_test {

using ImagePtr = VykImagePtr;

inline std::string dataPath(const std::string& name)
{
    return std::string(VYK_TEST_DATA) + "/" + name;
}

// A PNG of tests/data as the decoder gives it (gray, RGB or RGBA).
inline ImagePtr loadFixture(const std::string& name)
{
    return ImagePtr(vyk_image_load_png(dataPath(name).c_str()));
}

// A BGRA32 image whose pixel (x, y) is pixel(x, y) as 0xMMRRGGBB (M the mask byte).
inline ImagePtr makeImage(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    ImagePtr image(vyk_image_new(VYK_PIXEL_BGRA32, w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            uint8_t* p = image->pixels + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = v & 0xff;
            p[1] = (v >> 8) & 0xff;
            p[2] = (v >> 16) & 0xff;
            p[3] = (v >> 24) & 0xff;
        }
    }
    return image;
}

inline uint8_t maskAt(const VykImage* image, int x, int y)
{
    return image->pixels[(static_cast<size_t>(y) * image->width + x) * 4 + 3];
}

// Holds one reference to an image made by class ID.
class ImageRef
{
public:
    ImageRef()
    {
        Vcom::createInstance(CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image_),
            __FILE__, __LINE__);
    }
    ~ImageRef()
    {
        if (image_)
            image_->Release();
    }
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;

    Vyk3dApp::IImage* operator->() const { return image_; }
    Vyk3dApp::IImage* get() const { return image_; }
    VImage* impl() const { return dynamic_cast<VImage*>(image_); }

private:
    Vyk3dApp::IImage* image_ = nullptr;
};

// Records the component signals of an image by name, in emission order.
struct SignalLog : Vcom::Slots<> {
    std::vector<std::string> names;

    void watch(Vyk3dApp::IImage* image)
    {
        image->dataChangedSignal()->connect(this, &SignalLog::data);
        image->objectMaskChangedSignal()->connect(this, &SignalLog::object);
        image->textureOnMaskChangedSignal()->connect(this, &SignalLog::textureOn);
        image->textureOffMaskChangedSignal()->connect(this, &SignalLog::textureOff);
        image->detailMaskChangedSignal()->connect(this, &SignalLog::detail);
        image->calibChangedSignal()->connect(this, &SignalLog::calib);
        image->useForVoxelChangedSignal()->connect(this, &SignalLog::voxel);
        image->useForTextureChangedSignal()->connect(this, &SignalLog::texture);
        image->groupChangedSignal()->connect(this, &SignalLog::group);
    }
    void data(Vyk3dApp::IImage*) { names.push_back("data"); }
    void object(Vyk3dApp::IImage*) { names.push_back("object"); }
    void textureOn(Vyk3dApp::IImage*) { names.push_back("textureOn"); }
    void textureOff(Vyk3dApp::IImage*) { names.push_back("textureOff"); }
    void detail(Vyk3dApp::IImage*) { names.push_back("detail"); }
    void calib(Vyk3dApp::IImage*) { names.push_back("calib"); }
    void voxel(Vyk3dApp::IImage*) { names.push_back("voxel"); }
    void texture(Vyk3dApp::IImage*) { names.push_back("texture"); }
    void group(Vyk3dApp::ImageGroupChange change)
    {
        names.push_back("group " + std::to_string(change.id) + " " + change.groupName.toStdString());
    }
};

// Every test of a fixture derived from this ends with as many live components as it began.
class NoLeftoverComponents : public ::testing::Test
{
protected:
    void SetUp() override { before_ = Vcom::CClassRegistry::instance()->liveObjectCount(); }
    void TearDown() override { EXPECT_EQ(Vcom::CClassRegistry::instance()->liveObjectCount(), before_); }

private:
    size_t before_ = 0;
};

} // namespace doc_test

// VImage: pixels and masks on arrival, settings and their signals, the paint bracket, planes,
// adjustments and properties.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"
#include "component/lock.h"
#include "component/property.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvyk/mat4.h"
#include "libvyk/ustring.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <latch>
#include <thread>

namespace {

using doc_test::ImagePtr;
using doc_test::ImageRef;
using doc_test::makeImage;
using doc_test::maskAt;
using Names = std::vector<std::string>;

class Image : public doc_test::NoLeftoverComponents
{
};

// A light background with a dark square in the middle: the removal keeps the square.
ImagePtr objectPicture(int w, int h, uint8_t mask)
{
    return makeImage(w, h, [=](int x, int y) {
        const bool inside = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
        return (uint32_t(mask) << 24) | (inside ? 0x202020u : 0xe0e0e0u);
    });
}

TEST_F(Image, LargePicturesAreStoredAt1024AndTheCalibrationFollows)
{
    ImageRef image;
    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->intrinsic.m[0] = 1000;
    record->intrinsic.m[8] = 800;
    image->setCalibration(record);
    image->setPixels(makeImage(1600, 1200, [](int, int) { return 0xff808080u; }).release(), true);
    EXPECT_EQ(image->width(), 1024);
    EXPECT_EQ(image->height(), 768);
    VCalib* calib = image->calib();
    EXPECT_DOUBLE_EQ(calib->camera()->intrinsic.m[0], 640);
    EXPECT_DOUBLE_EQ(calib->camera()->intrinsic.m[8], 512);
    calib->unlock();

    ImageRef narrow;
    narrow->setPixels(makeImage(1024, 700, [](int, int) { return 0xff000000u; }).release(), true);
    EXPECT_EQ(narrow->width(), 1024);
    EXPECT_EQ(narrow->height(), 700);
}

TEST_F(Image, ArrivingMaskOrBackgroundRemoval)
{
    struct Case {
        const char* what;
        uint8_t mask; // every pixel's fourth byte on arrival
        bool alphaIsMask;
        bool objectEverywhere; // else the removal ran: the middle is object, the corner not
        uint8_t keptMask; // 0: not checked
    };
    const Case cases[] = {
        { "opaque alpha marks every pixel", 255, true, true, 1 },
        { "alpha 127 is still object", 127, true, true, 1 },
        { "alpha 126 is background: removal", 126, true, false, 0 },
        { "mask byte kept as it is", 6, false, true, 6 },
        { "all-zero mask: removal", 0, false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageRef image;
        image->setPixels(objectPicture(40, 30, c.mask).release(), c.alphaIsMask);
        const Vyk3dApp::PixelLoan loan(image.impl());
        const VykImage* pixels = loan.get();
        if (c.objectEverywhere) {
            EXPECT_EQ(maskAt(pixels, 0, 0), c.keptMask);
            EXPECT_EQ(maskAt(pixels, 20, 15), c.keptMask);
        } else {
            EXPECT_EQ(maskAt(pixels, 0, 0), 0);
            EXPECT_EQ(maskAt(pixels, 20, 15), 1);
        }
    }
}

TEST_F(Image, SetPixelsAnnouncesDataAndMasks)
{
    ImageRef image;
    doc_test::SignalLog log;
    log.watch(image.get());
    image->setPixels(objectPicture(8, 8, 255).release(), true);
    // The calibration follows the pixels (scaled by 1) before the pixel signals.
    EXPECT_EQ(log.names, (Names { "calib", "data", "object" }));
    log.names.clear();
    image->setPixels(objectPicture(8, 8, 3).release(), false);
    EXPECT_EQ(log.names, (Names { "calib", "data", "object", "textureOn", "textureOff", "detail" }));
}

TEST_F(Image, SettersSignalOnlyOnChange)
{
    ImageRef image;
    doc_test::SignalLog log;
    log.watch(image.get());
    QSignalSpy exported(image.impl(), &VImage::exportCameraChanged);
    QSignalSpy named(image.impl(), &VImage::cameraNameChanged);

    image->setExportCamera(true);
    image->setCameraName(Vfc::String(""));
    image->setGroupName(QString());
    image->setUseForVoxel(true);
    image->setUseForTexture(true);
    image->setMarkerMode(false);
    image->setCalibFixed(false);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(exported.count(), 0);
    EXPECT_EQ(named.count(), 0);

    image->setExportCamera(false);
    image->setCameraName(Vfc::String("left"));
    image->setGroupName(QStringLiteral("turntable"));
    image->setUseForVoxel(false);
    image->setUseForTexture(false);
    image->setMarkerMode(true);
    image->setCalibFixed(true);
    const std::string id = std::to_string(image->id());
    EXPECT_EQ(log.names, (Names { "group " + id + " turntable", "voxel", "texture", "calib", "calib" }));
    ASSERT_EQ(exported.count(), 1);
    EXPECT_EQ(exported.at(0).at(0).toInt(), image->id());
    EXPECT_EQ(exported.at(0).at(1).toBool(), false);
    ASSERT_EQ(named.count(), 1);
    EXPECT_EQ(named.at(0).at(1).toString(), QStringLiteral("left"));
    EXPECT_FALSE(image->exportCamera());
    EXPECT_EQ(image->groupName(), QStringLiteral("turntable"));
    EXPECT_TRUE(image->markerMode());
    EXPECT_TRUE(image->calibFixed());
}

TEST_F(Image, EndPaintSignalsEachChangedBitOnceInOrder)
{
    ImageRef image;
    image->setPixels(objectPicture(20, 20, 255).release(), true);
    doc_test::SignalLog log;
    log.watch(image.get());
    auto* paint = dynamic_cast<Vyk3dApp::IImagePaint*>(image.get());

    paint->beginPaint();
    EXPECT_TRUE(image->isPainting());
    paint->endPaint();
    EXPECT_FALSE(image->isPainting());
    EXPECT_TRUE(log.names.empty());

    paint->beginPaint();
    VMaskInvertOp texOff(2);
    VMaskPenOp pen(QRect(QPoint(1, 1), QPoint(4, 4)), false, 0);
    VMaskClearOp clear(true, 0);
    paint->paint(&texOff);
    paint->paint(&pen);
    paint->paint(&clear);
    paint->paint(nullptr);
    paint->endPaint();
    EXPECT_EQ(log.names, (Names { "object", "textureOff" }));

    log.names.clear();
    paint->beginPaint();
    paint->paint(&pen);
    paint->cancelPaint();
    EXPECT_TRUE(log.names.empty());
    EXPECT_FALSE(image->isPainting());
}

TEST_F(Image, PixelsWithAlphaAndMaskPlanes)
{
    ImageRef image;
    const uint8_t masks[3] = { 3, 2, 0 };
    image->setPixels(makeImage(3, 1, [&](int x, int) { return (uint32_t(masks[x]) << 24) | 0x102030u; }).release(),
        false);
    ImagePtr rgba(image->pixelsWithAlpha(VYK_PIXEL_RGBA32));
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->format, VYK_PIXEL_RGBA32);
    const uint8_t expected[12] = { 0x10, 0x20, 0x30, 255, 0x10, 0x20, 0x30, 0, 0x10, 0x20, 0x30, 0 };
    EXPECT_EQ(std::vector<uint8_t>(rgba->pixels, rgba->pixels + 12), std::vector<uint8_t>(expected, expected + 12));
    EXPECT_EQ(image->pixelsWithAlpha(VYK_PIXEL_RGB24), nullptr);

    ImagePtr plane(image->maskPlane(1));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->format, VYK_PIXEL_GRAY8);
    EXPECT_EQ(std::vector<uint8_t>(plane->pixels, plane->pixels + 3), (std::vector<uint8_t> { 255, 255, 0 }));
    // A rectangle reaching outside the image reads 0 there.
    const VykRect rect = { -1, 0, 2, 2 };
    ImagePtr part(image->maskPlane(0, &rect));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(part->pixels, part->pixels + 6), (std::vector<uint8_t> { 0, 255, 0, 0, 0, 0 }));

    ImageRef empty;
    EXPECT_EQ(empty->maskPlane(0), nullptr);
    EXPECT_EQ(empty->pixelsWithAlpha(VYK_PIXEL_RGBA32), nullptr);
    EXPECT_EQ(empty->width(), 0);
    EXPECT_FALSE(empty->hasMask());
}

TEST_F(Image, AcquireCountsOnlyWithPixels)
{
    ImageRef image;
    VImage* impl = image.impl();
    EXPECT_EQ(impl->acquirePixels(), nullptr);
    EXPECT_EQ(impl->acquireCount(), 0);
    image->setPixels(objectPicture(4, 4, 255).release(), true);
    EXPECT_NE(impl->acquirePixels(), nullptr);
    EXPECT_NE(impl->acquirePixels(), nullptr);
    EXPECT_EQ(impl->acquireCount(), 2);
    impl->releasePixels();
    impl->releasePixels();
    EXPECT_EQ(impl->acquireCount(), 0);
}

// A worker reads pixels it acquired while the GUI thread replaces them (setPixels) or shrinks them
// (scale): the lent store stays whole until the worker releases it, and goes with the last loan.
TEST_F(Image, LentPixelsOutliveTheirReplacement)
{
    const std::function<void(VImage*)> replacements[] = {
        [](VImage* image) { image->setPixels(objectPicture(8, 8, 255).release(), true); },
        [](VImage* image) { image->scale(0.5); },
    };
    for (const auto& replace : replacements) {
        ImageRef image;
        VImage* impl = image.impl();
        image->setPixels(makeImage(64, 48, [](int, int) { return 0xff070707u; }).release(), true);
        std::latch acquired(1);
        std::latch replaced(1);
        size_t sevens = 0;
        std::thread worker([&] {
            const Vyk3dApp::PixelLoan pixels(impl);
            acquired.count_down();
            replaced.wait();
            for (size_t i = 0; i < size_t(pixels->width) * pixels->height; ++i)
                sevens += pixels->pixels[4 * i] == 7 && pixels->pixels[4 * i + 2] == 7;
        });
        acquired.wait();
        replace(impl);
        replaced.count_down();
        worker.join();
        EXPECT_EQ(sevens, size_t(64) * 48);
        EXPECT_EQ(impl->acquireCount(), 0);
        EXPECT_LT(image->width(), 64);
    }
}

// Pixels given back that were never lent (by a reader of an image still without pixels, or a loan
// given back twice) change nothing: a store lent afterwards and then replaced stays whole until
// the last of its loans ends, not only until the first.
TEST_F(Image, ReleaseWithoutALoanLeavesLaterLoansWhole)
{
    struct Stray {
        const char* what;
        std::function<void(VImage*)> release;
    };
    const Stray strays[] = {
        { "before the image had pixels", [](VImage* image) { image->releasePixels(); } },
        { "a loan given back twice",
            [](VImage* image) {
                image->setPixels(objectPicture(8, 8, 255).release(), true);
                image->acquirePixels();
                image->releasePixels();
                image->releasePixels();
            } },
    };
    const std::function<void(VImage*)> replacements[] = {
        [](VImage* image) { image->setPixels(objectPicture(8, 8, 255).release(), true); },
        [](VImage* image) { image->scale(0.5); },
    };
    for (const Stray& stray : strays) {
        for (const auto& replace : replacements) {
            SCOPED_TRACE(stray.what);
            ImageRef image;
            VImage* impl = image.impl();
            stray.release(impl);
            EXPECT_EQ(impl->acquireCount(), 0);
            image->setPixels(makeImage(64, 48, [](int, int) { return 0xff070707u; }).release(), true);
            Vyk3dApp::PixelLoan first(impl);
            Vyk3dApp::PixelLoan second(impl);
            EXPECT_EQ(impl->acquireCount(), 2);
            replace(impl);
            first.reset();
            EXPECT_EQ(impl->acquireCount(), 1);
            ASSERT_TRUE(second);
            size_t sevens = 0;
            for (size_t i = 0; i < size_t(second->width) * second->height; ++i)
                sevens += second->pixels[4 * i] == 7 && second->pixels[4 * i + 2] == 7;
            EXPECT_EQ(sevens, size_t(64) * 48);
            second.reset();
            EXPECT_EQ(impl->acquireCount(), 0);
            EXPECT_LT(image->width(), 64);
        }
    }
}

TEST_F(Image, AdjustmentsChangeColoursAndMaskSignals)
{
    ImageRef image;
    image->setPixels(makeImage(2, 1, [](int, int) { return 0x01646464u; }).release(), false);
    doc_test::SignalLog log;
    log.watch(image.get());
    auto* adjust = dynamic_cast<Vyk3dApp::IImageAdjust*>(image.get());
    adjust->beginAdjust();
    adjust->brightnessContrast(10.9, 0);
    adjust->endAdjust();
    {
        const Vyk3dApp::PixelLoan pixels(image.impl());
        // 10 percent of 255 added, the mask byte untouched.
        EXPECT_EQ(pixels->pixels[0], 100 + 25);
        EXPECT_EQ(pixels->pixels[3], 1);
    }
    EXPECT_EQ(log.names, (Names { "data" }));

    log.names.clear();
    image->setUseForTexture(false);
    log.names.clear();
    adjust->rgb(0, 0, 0, 1);
    EXPECT_EQ(log.names, (Names { "data", "object", "detail" }));
    const Vyk3dApp::PixelLoan pixels(image.impl());
    EXPECT_EQ(pixels->pixels[3], 1 + 2);
}

TEST_F(Image, SetDataRefusesAnotherSizeOrFormat)
{
    ImageRef image;
    image->setPixels(objectPicture(6, 4, 255).release(), true);
    doc_test::SignalLog log;
    log.watch(image.get());
    ImagePtr wider = makeImage(7, 4, [](int, int) { return 0u; });
    ImagePtr gray(vyk_image_new(VYK_PIXEL_GRAY8, 6, 4));
    EXPECT_FALSE(image->setData(wider.get(), true));
    EXPECT_FALSE(image->setData(gray.get(), true));
    EXPECT_FALSE(image->setData(nullptr, true));
    EXPECT_TRUE(log.names.empty());

    ImagePtr same = makeImage(6, 4, [](int x, int) { return x == 0 ? 0x08abcdefu : 0u; });
    EXPECT_TRUE(image->setData(same.get(), true));
    EXPECT_EQ(log.names, (Names { "object", "textureOn", "textureOff", "detail", "data" }));
    ImagePtr plane(image->maskPlane(3));
    EXPECT_EQ(plane->pixels[0], 255);
    EXPECT_EQ(plane->pixels[1], 0);
}

TEST_F(Image, PropertiesInNameOrderBoundToTheImage)
{
    ImageRef image;
    image->setPixels(objectPicture(12, 9, 255).release(), true);
    Vcom::IProperties* properties = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_IProperties, reinterpret_cast<void**>(&properties)));
    std::vector<Vcom::Property*> all;
    ASSERT_EQ(properties->listAll(all), 5);
    std::vector<std::string> names;
    for (Vcom::Property* p : all) {
        Vfc::String name = p->name();
        names.push_back(name.c_str());
    }
    EXPECT_EQ(names, (Names { "cameraname", "exportcamera", "height", "name", "width" }));

    Vcom::Property* found = nullptr;
    ASSERT_TRUE(properties->find(Vfc::String("int"), Vfc::String("width"), &found));
    EXPECT_EQ(static_cast<VIntProperty*>(found)->getValue(), 12);
    EXPECT_TRUE(static_cast<VIntProperty*>(found)->isReadOnly());
    EXPECT_FALSE(properties->find(Vfc::String("bool"), Vfc::String("width"), &found));

    ASSERT_TRUE(properties->find(Vfc::String(""), Vfc::String("cameraname"), &found));
    auto* cameraName = static_cast<VStringProperty*>(found);
    EXPECT_TRUE(cameraName->group() == "image");
    EXPECT_TRUE(cameraName->setValue(Vfc::String("front")));
    EXPECT_TRUE(image->cameraName() == "front");
    EXPECT_FALSE(cameraName->setValue(Vfc::String("front")));

    ASSERT_TRUE(properties->find(Vfc::String("bool"), Vfc::String("exportcamera"), &found));
    auto* exportCamera = static_cast<VBoolProperty*>(found);
    EXPECT_TRUE(exportCamera->setValue(false));
    EXPECT_FALSE(image->exportCamera());
    properties->Release();
}

TEST_F(Image, DisplayCameraName)
{
    ImageRef image;
    EXPECT_EQ(image->displayCameraName(false), QString());
    const QString number = QString::number(image->id() + 1);
    EXPECT_EQ(image->displayCameraName(true), QStringLiteral("Camera ") + number);
    {
        vqt_test::ScopedGerman german;
        EXPECT_EQ(image->displayCameraName(true), QStringLiteral("Kamera ") + number);
    }
    image->setCameraName(Vfc::String("top"));
    EXPECT_EQ(image->displayCameraName(true), QStringLiteral("top"));
}

TEST_F(Image, RefusesTheLockInterfaceAndPlacesThroughThePose)
{
    ImageRef image;
    void* lock = reinterpret_cast<void*>(1);
    EXPECT_FALSE(image->QueryInterface(Vcom::IID_ILock, &lock));
    EXPECT_EQ(lock, nullptr);

    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->pose.m[12] = 7;
    image->setCalibration(record);
    EXPECT_TRUE(image->isCalibrated());
    Vcom::ITransform* transform = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_ITransform, reinterpret_cast<void**>(&transform)));
    VykMat4 local;
    vyk_mat4_identity(&local);
    local.m[13] = 3;
    transform->setMatrix(&local);
    VykMat4 world;
    transform->worldMatrix(&world);
    EXPECT_EQ(world.m[12], 7);
    EXPECT_EQ(world.m[13], 3);
    transform->Release();
}

} // namespace

namespace {

TEST_F(Image, LoadReadsAFileAndTakesItsAlphaAsMask)
{
    const QString folder = vqt_test::scratchDir(QStringLiteral("image_load"));
    const QString path = folder + QStringLiteral("/photo.png");
    ImagePtr rgba(vyk_image_new(VYK_PIXEL_RGBA32, 4, 2));
    for (int i = 0; i < 8; ++i) {
        uint8_t* p = rgba->pixels + 4 * i;
        p[0] = 10;
        p[1] = 20;
        p[2] = 30;
        p[3] = i < 4 ? 255 : 0;
    }
    ASSERT_TRUE(vyk_image_save_png(rgba.get(), path.toUtf8().constData(), -1));

    ImageRef image;
    ASSERT_TRUE(image->load(path, 4));
    EXPECT_EQ(image->width(), 4);
    ImagePtr plane(image->maskPlane(0));
    EXPECT_EQ(std::vector<uint8_t>(plane->pixels, plane->pixels + 8),
        (std::vector<uint8_t> { 255, 255, 255, 255, 0, 0, 0, 0 }));

    // A file that cannot be read leaves the pixels as they were.
    EXPECT_FALSE(image->load(folder + QStringLiteral("/missing.png"), 4));
    EXPECT_FALSE(image->load(path, 2));
    EXPECT_EQ(image->width(), 4);
}

} // namespace

// VImageList: sequences of changes and the exact order of the Qt and component signals they give.
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"
#include "libvyk/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The list under test with images a, b, c, d (b calibrated) and everything it says, in order.
struct ListFixture : Vcom::Slots<> {
    VImageList list;
    std::vector<Vyk3dApp::IImage*> images;
    std::map<int, std::string> names;
    Names log;

    ListFixture()
    {
        for (const char* name : { "a", "b", "c", "d" }) {
            Vyk3dApp::IImage* image = nullptr;
            Vcom::createInstance(
                CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
            image->setPixels(doc_test::makeImage(4, 4, [](int, int) { return 0xff808080u; }).release(), true);
            names[image->id()] = name;
            images.push_back(image);
        }
        VykCalib* record = vyk_calib_new();
        record->calibrated = 1;
        images[1]->setCalibration(record);

        QObject::connect(&list, &VImageList::itemAdded, [this](int i) { add("added " + std::to_string(i)); });
        QObject::connect(&list, &VImageList::itemRemoved, [this](int i) { add("removed " + std::to_string(i)); });
        QObject::connect(&list, &VImageList::currentChanged, [this](int i) { add("current " + std::to_string(i)); });
        QObject::connect(&list, &VImageList::currentViewChanged, [this](const VykView* v) { add(v ? "view" : "view?"); });
        QObject::connect(&list, &VImageList::stickinessChanged, [this](int i) { add("sticky " + std::to_string(i)); });
        QObject::connect(&list, &VImageList::reseted, [this] { add("reseted"); });
        QObject::connect(&list, &VImageList::currentDataChanged, [this](int id) { add("data " + names[id]); });
        QObject::connect(&list, &VImageList::currentMaskChanged, [this](int id) { add("mask " + names[id]); });
        QObject::connect(&list, &VImageList::currentCalibChanged, [this](int id) { add("calib " + names[id]); });
        QObject::connect(&list, &VImageList::groupChanged,
            [this](int id, const QString& g) { add("group " + names[id] + " " + g.toStdString()); });
        list.currentImageChangedSignal()->connect(this, &ListFixture::onCurrentImage);
        list.indexChangedSignal()->connect(this, &ListFixture::onIndex);
    }

    ~ListFixture() override
    {
        disconnectAll();
        list.clear();
        for (Vyk3dApp::IImage* image : images)
            image->Release();
    }

    void add(const std::string& s) { log.push_back(s); }
    void onCurrentImage(Vyk3dApp::IImage* image) { log.push_back("image " + (image ? names[image->id()] : "none")); }
    void onIndex(Vyk3dApp::IndexChange change)
    {
        auto* image = dynamic_cast<Vyk3dApp::IImage*>(change.object);
        log.push_back("index " + names[image->id()] + " " + std::to_string(change.index));
    }

    Vyk3dApp::IImage* img(char name) { return images[name - 'a']; }
    int id(char name) { return img(name)->id(); }
    std::string order()
    {
        std::string s;
        for (int i = 0; i < list.count(); ++i)
            s += names[list.at(i)->id()];
        return s;
    }
};

class ImageList : public doc_test::NoLeftoverComponents
{
};

struct Step {
    const char* what;
    std::function<void(ListFixture&)> op;
    Names expected;
    const char* order;
    int current;
    int sticky;
};

void run(const std::vector<Step>& steps)
{
    ListFixture f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        f.log.clear();
        step.op(f);
        EXPECT_EQ(f.log, step.expected);
        EXPECT_EQ(f.order(), step.order);
        EXPECT_EQ(f.list.currentIndex(), step.current);
        EXPECT_EQ(f.list.stickyIndex(), step.sticky);
    }
}

TEST_F(ImageList, InsertingMovesTheCurrentImageSilentlyOrAnnouncesTheNewOne)
{
    run({
        { "first image becomes current", [](ListFixture& f) { f.list.insert(f.img('a'), 0); },
            { "added 0", "image a", "current 0", "index a 0" }, "a", 0, -1 },
        { "appended after the current one", [](ListFixture& f) { f.list.insert(f.img('c'), -1); },
            { "added 1", "index c 1" }, "ac", 0, -1 },
        { "another image made current", [](ListFixture& f) { f.list.setCurrent(1); },
            { "image c", "current 1" }, "ac", 1, -1 },
        { "inserted at the current index is announced", [](ListFixture& f) { f.list.insert(f.img('b'), 1); },
            { "added 1", "image b", "current 1", "view", "index b 1", "index c 2" }, "abc", 1, -1 },
        { "inserted before the current one shifts it silently",
            [](ListFixture& f) { f.list.insert(f.img('d'), 0); },
            { "added 0", "index d 0", "index a 1", "index b 2", "index c 3" }, "dabc", 2, -1 },
        { "an image already listed is ignored", [](ListFixture& f) { f.list.insert(f.img('a'), 0); }, {},
            "dabc", 2, -1 },
    });
}

TEST_F(ImageList, RemovingAndSetCurrent)
{
    auto fill = [](ListFixture& f) {
        f.list.insert(f.img('a'), -1);
        f.list.insert(f.img('b'), -1);
        f.list.insert(f.img('c'), -1);
    };
    run({
        { "three images", fill,
            { "added 0", "image a", "current 0", "index a 0", "added 1", "index b 1", "added 2", "index c 2" },
            "abc", 0, -1 },
        { "current last", [](ListFixture& f) { f.list.setCurrent(2); }, { "image c", "current 2" }, "abc", 2, -1 },
        { "removing the current last announces index 2 empty, then index 1",
            [](ListFixture& f) { EXPECT_EQ(f.list.remove(f.img('c')), 2); },
            { "image none", "current 2", "image b", "current 1", "view", "removed 2" }, "ab", 1, -1 },
        { "removing an unlisted image", [](ListFixture& f) { EXPECT_EQ(f.list.remove(f.img('c')), -1); }, {},
            "ab", 1, -1 },
        { "removing before the current one keeps it", [](ListFixture& f) { f.list.remove(f.img('a')); },
            { "index b 0", "removed 0" }, "b", 0, -1 },
        { "setCurrent out of range: none", [](ListFixture& f) { f.list.setCurrent(7); },
            { "image none", "current -1" }, "b", -1, -1 },
        { "setCurrent to none again says nothing", [](ListFixture& f) { f.list.setCurrent(-1); }, {}, "b", -1, -1 },
        { "removing the only image", [](ListFixture& f) {
             f.list.setCurrent(0);
             f.log.clear();
             f.list.remove(f.img('b'));
         },
            { "image none", "current 0", "removed 0" }, "", -1, -1 },
    });
}

TEST_F(ImageList, StickyMoveAndClear)
{
    run({
        { "three images", [](ListFixture& f) {
             for (char c : { 'a', 'b', 'c' })
                 f.list.insert(f.img(c), -1);
             f.log.clear();
         },
            {}, "abc", 0, -1 },
        { "sticky by id", [](ListFixture& f) { f.list.setSticky(f.id('b')); }, { "sticky 1" }, "abc", 0, 1 },
        { "same sticky again", [](ListFixture& f) { f.list.setSticky(f.id('b')); }, {}, "abc", 0, 1 },
        { "inserting at the sticky place keeps the pin on its image",
            [](ListFixture& f) { f.list.insert(f.img('d'), 1); },
            { "added 1", "index d 1", "index b 2", "index c 3" }, "adbc", 0, 2 },
        { "move to the end", [](ListFixture& f) { f.list.move(f.id('a'), 4); },
            { "image d", "current 0", "index d 0", "index b 1", "index c 2", "removed 0", "added 3", "index a 3",
                "image a", "current 3" },
            "dbca", 3, 1 },
        { "move to its own index does nothing", [](ListFixture& f) { f.list.move(f.id('a'), 3); }, {}, "dbca", 3, 1 },
        { "unknown id clears the sticky image", [](ListFixture& f) { f.list.setSticky(-5); }, { "sticky -1" },
            "dbca", 3, -1 },
        { "removing the pinned image drops the pin", [](ListFixture& f) {
             f.list.setSticky(f.id('b'));
             f.log.clear();
             f.list.remove(f.img('b'));
         },
            { "index c 1", "index a 2", "removed 1" }, "dca", 2, -1 },
        { "clear removes from the front, then resets", [](ListFixture& f) { f.list.clear(); },
            { "index c 0", "index a 1", "removed 0", "index a 0", "removed 0", "image none", "current 0",
                "removed 0", "reseted" },
            "", -1, -1 },
    });
}

TEST_F(ImageList, ForwardsOnlyTheCurrentImagesChangesButEveryGroupChange)
{
    ListFixture f;
    f.list.insert(f.img('a'), -1);
    f.list.insert(f.img('b'), -1);
    f.log.clear();
    f.img('b')->setUseForVoxel(false);
    auto* paintB = dynamic_cast<Vyk3dApp::IImagePaint*>(f.img('b'));
    paintB->beginPaint();
    VMaskInvertOp invert(0);
    paintB->paint(&invert);
    paintB->endPaint();
    f.img('b')->setCalibFixed(true);
    f.img('b')->setGroupName(QStringLiteral("g2"));
    EXPECT_EQ(f.log, (Names { "group b g2" }));

    f.log.clear();
    auto* paintA = dynamic_cast<Vyk3dApp::IImagePaint*>(f.img('a'));
    paintA->beginPaint();
    EXPECT_FALSE(f.list.canDelete());
    EXPECT_TRUE(f.list.canCopy());
    paintA->paint(&invert);
    paintA->endPaint();
    EXPECT_TRUE(f.list.canDelete());
    dynamic_cast<Vyk3dApp::IImageAdjust*>(f.img('a'))->brightnessContrast(5, 0);
    f.img('a')->setMarkerMode(true);
    EXPECT_EQ(f.log, (Names { "mask a", "data a", "calib a" }));

    // A removed image is no longer followed.
    f.list.remove(f.img('a'));
    f.log.clear();
    f.img('a')->setGroupName(QStringLiteral("gone"));
    EXPECT_TRUE(f.log.empty());

    f.list.clear();
    EXPECT_FALSE(f.list.canDelete());
    EXPECT_FALSE(f.list.canCut());
    EXPECT_EQ(f.list.at(-1), nullptr);
}

} // namespace

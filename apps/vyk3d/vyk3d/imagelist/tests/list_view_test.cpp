// VListView without a main window: items that follow the image list, selection and current image,
// and the painted items (thumbnail, quality, toggles, sticky mark, group colour) read back from the
// view's pixels, also after a hand-placed point of a calibrated image changed.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view_item.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "calibration/calib_record.h"
#include "component/name.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/ustring.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A photograph of one colour with a name; the caller holds the returned reference.
Vyk3dApp::IImage* newPhoto(const char* name, int w, int h, QRgb colour)
{
    // Makes the image through the class registry by its class id. The name is set through
    // Vcom::IName, reached by dynamic_cast from the image interface.
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(
        CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
    dynamic_cast<Vcom::IName*>(image)->setName(Vfc::String(name));
    // The pixel buffer has four bytes per pixel, written in blue, green, red order to match
    // VYK_PIXEL_BGRA32.
    VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int i = 0; i < w * h; ++i) {
        // The index is cast to size_t before multiplying, so the byte offset of a large picture is
        // computed in size_t and not in int.
        uint8_t* p = pixels->pixels + static_cast<size_t>(i) * 4;
        p[0] = qBlue(colour);
        p[1] = qGreen(colour);
        p[2] = qRed(colour);
        p[3] = 1;
    }
    image->setPixels(pixels, false);
    return image;
}

// Made like a photograph. The test that calls it releases the returned reference itself, after the
// scene took the group.
Vyk3dApp::IImageGroup* newGroup(const char* name, const QColor& color)
{
    Vyk3dApp::IImageGroup* group = nullptr;
    Vcom::createInstance(
        CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, reinterpret_cast<void**>(&group), __FILE__, __LINE__);
    dynamic_cast<Vcom::IName*>(group)->setName(Vfc::String(name));
    group->setColor(color);
    return group;
}

QRgb rgbOf(const QImage& image, int x, int y)
{
    // Masks off the top byte so that only red, green and blue are compared: 0xff283ca0 becomes
    // 0x283ca0.
    return image.pixel(x, y) & 0xffffff;
}

QRgb rgbOf(const QColor& color)
{
    // The same mask for a colour, so a palette colour compares equal to a grabbed pixel whatever
    // its alpha.
    return color.rgb() & 0xffffff;
}

// Every pixel of the rectangle has the colour.
bool filledWith(const QImage& image, const QRect& rect, QRgb colour)
{
    // Right and bottom are inclusive: QRect(34, 150, 120, 8) checks x 34 to 153 and y 150 to 157.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // The expected colour is masked too, so callers may pass G.rgb() with its alpha byte
            // set.
            if (rgbOf(image, x, y) != (colour & 0xffffff))
                return false;
        }
    }
    return true;
}

// A 16 x 16 flag picture as it looks on the background colour.
QImage flagOn(const QPixmap& flag, const QColor& background)
{
    // Painting the flag onto the background first makes its transparent pixels show the group
    // colour, as they do in a grabbed item, so the two images compare pixel for pixel.
    QImage out(16, 16, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.drawPixmap(0, 0, flag);
    return out;
}

class ListView : public ::testing::Test
{
protected:
    // The application is loaded before any widget is made. The view is built on the document's own
    // list and scene, so changes to them reach its items.
    void SetUp() override
    {
        frame_test::loadApplication();
        document = std::make_unique<VDocument>();
        view = std::make_unique<VListView>(
            nullptr, document->imageList(), document->scene(), nullptr, "listView");
        // As a paint observer the view learns of mask index changes made through the document's
        // paint state.
        document->paint()->addObserver(view.get());
        // 230 pixels leaves room for one 192-pixel column. InsertionIndexOfAPoint widens the view
        // to get two.
        view->resize(230, 700);
        view->show();
        // Grabbing the viewport reads painted pixels only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        // The view goes before the document it was built on. The photographs' references from
        // newPhoto are released last.
        view.reset();
        document.reset();
        for (Vyk3dApp::IImage* image : photos)
            image->Release();
    }

    VImageList* list() const { return document->imageList(); }

    // Adds a photograph through the document (it joins the active group).
    Vyk3dApp::IImage* add(const char* name, int w = 256, int h = 192, QRgb colour = qRgb(40, 90, 160))
    {
        // photos keeps the reference newPhoto returned, so the fixture can release it in TearDown.
        photos.push_back(newPhoto(name, w, h, colour));
        document->addImage(photos.back());
        return photos.back();
    }
    Vyk3dApp::IImage* insert(const char* name, int index)
    {
        photos.push_back(newPhoto(name, 256, 192, qRgb(40, 90, 160)));
        // Goes straight into the list at the given index, without the document's addImage.
        list()->insert(photos.back(), index);
        return photos.back();
    }

    QStringList texts() const
    {
        QStringList out;
        // Each item's text reads "name (position)", with positions counted from 1.
        for (int i = 0; i < view->count(); ++i)
            out << view->item(i)->text();
        return out;
    }

    // The item as the view paints it.
    QImage shot(int row)
    {
        // Runs the pending layout and events first, so the grab shows the item as it is now laid
        // out and painted.
        view->doItemsLayout();
        QCoreApplication::processEvents();
        const QRect rect = view->visualItemRect(view->item(row));
        // Every item is 192 by 184: a 192 by 144 thumbnail with the quality, toggle and text rows
        // below it.
        EXPECT_EQ(rect.size(), QSize(192, 184));
        return view->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The quality box of an item as it should read, on the group colour.
    QImage qualityBox(const QColor& group, const char* text) const
    {
        // A 32 by 12 box, read at (2, 148) of an item: the text is centred horizontally in the
        // view's font and text colour on the group colour.
        QImage box(32, 12, QImage::Format_RGB32);
        box.fill(group);
        QPainter painter(&box);
        painter.setFont(view->font());
        painter.setPen(view->palette().color(QPalette::Text));
        painter.drawText(QRect(0, 0, 32, 12), Qt::AlignHCenter, QString::fromLatin1(text));
        return box;
    }

    QColor groupColor(Vyk3dApp::IImage* image) const
    {
        // The image's group is found by name in the scene. A missing group fails the test and
        // gives an invalid colour.
        const auto group = document->scene()->findGroup(image->groupName());
        EXPECT_TRUE(group);
        return group ? group->color() : QColor();
    }

    std::unique_ptr<VDocument> document;
    std::unique_ptr<VListView> view;
    std::vector<Vyk3dApp::IImage*> photos;
};

TEST_F(ListView, ItemsFollowTheListInOrderWithNameAndPosition)
{
    add("alpha");
    add("beta");
    add("gamma");
    EXPECT_EQ(texts(), (QStringList { "alpha (1)", "beta (2)", "gamma (3)" }));

    // Each insert renumbers the positions of the items after it.
    insert("first", 0);
    EXPECT_EQ(texts(), (QStringList { "first (1)", "alpha (2)", "beta (3)", "gamma (4)" }));
    insert("last", list()->count());
    EXPECT_EQ(texts(), (QStringList { "first (1)", "alpha (2)", "beta (3)", "gamma (4)", "last (5)" }));
    insert("middle", 2);
    EXPECT_EQ(texts(),
        (QStringList { "first (1)", "alpha (2)", "middle (3)", "beta (4)", "gamma (5)", "last (6)" }));

    // photos keeps the order of creation, so photos[1] is "beta", not the list's second item.
    list()->remove(photos[1]);
    EXPECT_EQ(texts(), (QStringList { "first (1)", "alpha (2)", "middle (3)", "gamma (4)", "last (5)" }));
    // Every item refers to the image the list holds at the same index.
    for (int i = 0; i < list()->count(); ++i)
        EXPECT_EQ(view->listItem(i)->image(), list()->at(i)) << i;
    list()->clear();
    EXPECT_EQ(view->count(), 0);
}

TEST_F(ListView, SelectionAndCurrentImageFollowEachOther)
{
    add("a");
    add("b");
    add("c");
    add("d");
    // Setting the current image in the list moves the view's current row and selects that item.
    list()->setCurrent(2);
    EXPECT_EQ(view->currentRow(), 2);
    EXPECT_TRUE(view->item(2)->isSelected());

    // The other way round, the view's current row sets the list's current image.
    view->setCurrentRow(1);
    EXPECT_EQ(list()->currentIndex(), 1);
    EXPECT_EQ(list()->current(), photos[1]);

    // Inserting and removing items keeps the current image.
    insert("e", 0);
    EXPECT_EQ(list()->current(), photos[1]);
    EXPECT_EQ(view->currentRow(), 2);
    // photos[3] is "d" and photos.back() is "e", neither of them current. After both go, "b" is
    // back in row 1.
    list()->remove(photos[3]);
    list()->remove(photos.back());
    EXPECT_EQ(list()->current(), photos[1]);
    EXPECT_EQ(view->currentRow(), list()->currentIndex());
    EXPECT_TRUE(view->currentItem()->isSelected());

    // Removing the current image selects the item of the list's new current image.
    list()->remove(photos[1]);
    // Which image becomes current is left to the list. The view only has to agree with it.
    ASSERT_GE(list()->currentIndex(), 0);
    EXPECT_EQ(view->currentRow(), list()->currentIndex());
    EXPECT_EQ(view->listItem(view->currentRow())->image(), list()->current());
}

struct QualityCase {
    double quality;
    const char* text;
    int barWidth;
    QRgb barColour;
};

TEST_F(ListView, QualityShowsAsTruncatedPercentAndBar)
{
    add("photo");
    const QColor G = groupColor(photos[0]);
    // The bar is 120 pixels wide at full quality: 0.55 gives 66 and 0.25 gives 30. Its colour
    // depends on the quality, and 0.7 and 0.9995 both give (0, 128, 0).
    const QualityCase cases[] = {
        { 0.0005, "  0%", 0, 0 },
        { 0.9995, "100%", 120, qRgb(0, 128, 0) },
        { 0.55, " 55%", 66, qRgb(127, 191, 0) },
        { 0.25, " 25%", 30, qRgb(255, 127, 0) },
        { 0.7, " 70%", 84, qRgb(0, 128, 0) },
    };
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.quality);
        photos[0]->setCalibQuality(c.quality);
        // The viewport is updated so that the next grab paints the new quality.
        view->viewport()->update();
        const QImage item = shot(0);
        EXPECT_EQ(item.copy(2, 148, 32, 12), qualityBox(G, c.text));

        // The filled part of the bar starts at x 34. The rest of the 120 pixels is white.
        if (c.barWidth > 0) {
            EXPECT_TRUE(filledWith(item, QRect(34, 150, c.barWidth, 8), c.barColour));
        }
        if (c.barWidth < 120) {
            EXPECT_TRUE(
                filledWith(item, QRect(34 + c.barWidth, 150, 120 - c.barWidth, 8), qRgb(255, 255, 255)));
        }
        // Two rows of group colour above (y 148 to 149) and below (y 158 to 159) frame the 8-pixel
        // bar.
        EXPECT_TRUE(filledWith(item, QRect(34, 148, 120, 2), G.rgb()));
        EXPECT_TRUE(filledWith(item, QRect(34, 158, 120, 2), G.rgb()));
    }
}

// A change of a hand-placed point leaves the image uncalibrated: its calibration thumbnail is
// crossed in red, and its quality reads 0 % with an empty bar, whatever error the calibration it
// had was made with.
TEST_F(ListView, QualityAndUncalibratedMarkAgreeAfterAHandPlacedPointChanges)
{
    Vyk3dApp::IImage* photo = add("photo");
    const QColor G = groupColor(photo);
    // Icon index 1 shows the preview that the red cross is drawn across in this test.
    view->slotIconIndexChanged(1);
    // With manual calibration on, the clicks and the drag below edit the hand-placed points.
    document->setManualCalibration(photo, true);
    const VykVec2 point { 100, 80 };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        { "a click removes it", [&] { document->clickManualPoint(photo, point.x, point.y, 6.0); } },
        { "a click adds one", [&] { document->clickManualPoint(photo, 30, 30, 6.0); } },
        { "a drag moves it",
            [&] { document->dropManualPoint(VLocked(photo->calib()).get(), 120, 90, point); } },
    };
    // The diagonal from the top-left corner is red somewhere near (x, 0.75 x).
    const auto crossedInRed = [](const QImage& item) {
        // The thumbnail is 192 by 144, so its diagonal has a slope of 0.75. x 96 gives y 72, and x
        // 150 gives 112 in integer division. One row above and below is also accepted.
        for (int x : { 48, 96, 150 }) {
            bool red = false;
            for (int dy = -1; dy <= 1; ++dy)
                red = red || rgbOf(item, x, x * 144 / 192 + dy) == rgbOf(QColor(255, 0, 0));
            if (!red)
                return false;
        }
        return true;
    };
    // Each case first places the point and a calibrated camera again, so every change starts from
    // a calibrated image. The lock is held only inside the block and is released before the view
    // paints.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            VLocked calib(photo->calib());
            // The point is placed where the first case clicks, so that click falls within its 6.0
            // radius and removes it.
            calib->addPoint(point, 0.0);
            VykCalib* record = vyk_calib_new();
            record->calibrated = 1;
            // 1 - 0.01 / (192 / 128): 99 %.
            record->mean_error = 0.01;
            calib->setCamera(record);
        }
        ASSERT_TRUE(photo->isCalibrated());
        QImage item = shot(0);
        EXPECT_EQ(item.copy(2, 148, 32, 12), qualityBox(G, " 99%"));
        EXPECT_FALSE(crossedInRed(item));

        c.change();
        ASSERT_FALSE(photo->isCalibrated());
        item = shot(0);
        EXPECT_TRUE(crossedInRed(item));
        EXPECT_EQ(item.copy(2, 148, 32, 12), qualityBox(G, "  0%"));
        EXPECT_TRUE(filledWith(item, QRect(34, 150, 120, 8), qRgb(255, 255, 255)));
        // The quality is reset to 0, not just hidden, even though the calibration before read 99
        // %.
        EXPECT_EQ(photo->calibQuality(), 0.0);
    }
}

TEST_F(ListView, GroupColourFillsTheFrameAndFollowsTheGroup)
{
    // A portrait photograph leaves bands beside its thumbnail.
    add("portrait", 150, 200, qRgb(200, 30, 30));
    // A 150 by 200 picture in the 192 by 144 box is limited by its height: it is 108 wide and
    // centred, which leaves 42-pixel bands at x 0 to 41 and 150 to 191.
    const QColor first = groupColor(photos[0]);
    const auto frame = [](const QImage& item, QRgb colour) {
        // The frame: the bands, the rows at y 144 and 162, the strips left of the toggles and of
        // the text, and the bottom right corner. All are in the group colour.
        return filledWith(item, QRect(0, 0, 42, 144), colour)
            && filledWith(item, QRect(150, 0, 42, 144), colour)
            && filledWith(item, QRect(0, 144, 192, 2), colour)
            && filledWith(item, QRect(0, 146, 2, 16), colour)
            && filledWith(item, QRect(0, 162, 192, 2), colour)
            && filledWith(item, QRect(0, 164, 20, 10), colour)
            && filledWith(item, QRect(172, 181, 20, 3), colour);
    };
    QImage item = shot(0);
    EXPECT_TRUE(frame(item, first.rgb()));
    EXPECT_EQ(rgbOf(item, 96, 72), rgbOf(QColor(200, 30, 30)));

    // The group's colour changes.
    {
        const auto group = document->scene()->findGroup(photos[0]->groupName());
        ASSERT_TRUE(group);
        // A change of colour on the group object alone shows on the next paint of the item.
        group->setColor(QColor(10, 200, 20));
    }
    EXPECT_TRUE(frame(shot(0), qRgb(10, 200, 20)));

    // The image moves to another group.
    Vyk3dApp::IImageGroup* other = newGroup("other", QColor(250, 120, 0));
    ASSERT_TRUE(document->scene()->addGroup(other));
    // Moving the image into "other" takes it out of the active group, until that group is made
    // active too.
    photos[0]->setGroupName(QStringLiteral("other"));
    EXPECT_TRUE(frame(shot(0), qRgb(250, 120, 0)));
    EXPECT_FALSE(view->listItem(0)->isInActiveGroup());

    // The active group changes.
    VqtString name(QStringLiteral("other"));
    document->scene()->setActiveGroup(name.handle());
    EXPECT_TRUE(view->listItem(0)->isInActiveGroup());
    // Releases the reference that newGroup returned.
    other->Release();
}

TEST_F(ListView, TogglesAndStickyMarkShowTheImagesState)
{
    add("a");
    add("b");
    const QColor G = groupColor(photos[0]);
    // Each toggle and the sticky mark is a 16 by 16 square below the thumbnail, at the right-hand
    // side of the item.
    const QRect voxel(156, 146, 16, 16);
    const QRect texture(174, 146, 16, 16);
    const QRect sticky(174, 164, 16, 16);
    const auto flag = [&](VListView::Flag which) { return flagOn(view->flagPixmap(which), G); };
    // The on and off pictures must differ on the group colour. Otherwise the comparisons below
    // could not tell the two states apart.
    ASSERT_NE(flag(VListView::UseVoxelOn), flag(VListView::UseVoxelOff));
    ASSERT_NE(flag(VListView::UseTextureOn), flag(VListView::UseTextureOff));
    ASSERT_NE(flag(VListView::StickyOn), flag(VListView::StickyOff));

    struct Flags {
        bool voxel, texture;
    };
    for (const Flags f :
        { Flags { true, true }, Flags { false, true }, Flags { true, false }, Flags { false, false } }) {
        SCOPED_TRACE(testing::Message() << f.voxel << f.texture);
        photos[1]->setUseForVoxel(f.voxel);
        photos[1]->setUseForTexture(f.texture);
        const QImage item = shot(1);
        EXPECT_EQ(item.copy(voxel), flag(f.voxel ? VListView::UseVoxelOn : VListView::UseVoxelOff));
        EXPECT_EQ(item.copy(texture), flag(f.texture ? VListView::UseTextureOn : VListView::UseTextureOff));
    }

    for (int stickyRow : { 1, 0, -1 }) {
        SCOPED_TRACE(stickyRow);
        // -12345 matches no image, so no row shows the sticky mark in that case.
        list()->setSticky(stickyRow >= 0 ? photos[stickyRow]->id() : -12345);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(
                shot(row).copy(sticky), flag(row == stickyRow ? VListView::StickyOn : VListView::StickyOff))
                << "row " << row;
        }
    }
}

TEST_F(ListView, TextRowUsesTheHighlightColoursOnlyWhenSelected)
{
    add("a");
    add("b");
    list()->setCurrent(0);
    const QPalette palette = view->palette();
    // Below the text, inside the text rectangle (x 21 to 170): the text background.
    EXPECT_EQ(rgbOf(shot(0), 22, 164), rgbOf(palette.color(QPalette::Highlight)));
    EXPECT_EQ(rgbOf(shot(1), 22, 164), rgbOf(palette.color(QPalette::Midlight)));
}

TEST_F(ListView, IconAndMaskIndexReachEveryItemsThumbnail)
{
    // The view is a paint-state observer to the meta-object as well, and explains itself.
    EXPECT_EQ(view->qt_metacast("VPaintObserver"), static_cast<VPaintObserver*>(view.get()));
    EXPECT_EQ(view->whatsThis(), Vqt::translate("GUI_ImageList:WTT"));
    EXPECT_FALSE(view->whatsThis().isEmpty());
    add("a");
    view->slotIconIndexChanged(2);
    document->paint()->setMaskIndex(3);
    // "b" is added after the indices were set, yet it takes them too: new items start with the
    // view's current indices.
    add("b");
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(view->listItem(row)->icon()->iconIndex(), 2) << row;
        EXPECT_EQ(view->listItem(row)->icon()->maskIndex(), 3) << row;
    }
    view->slotIconIndexChanged(0);
    document->paint()->setMaskIndex(0);
    EXPECT_EQ(view->listItem(1)->icon()->iconIndex(), 0);
    EXPECT_EQ(view->listItem(1)->icon()->maskIndex(), 0);
}

struct DropPoint {
    QPoint pos;
    int index;
};

TEST_F(ListView, InsertionIndexOfAPoint)
{
    // An empty view inserts at 0 wherever the point is.
    EXPECT_EQ(view->insertionIndex(QPoint(50, 50)), 0);
    for (const char* name : { "a", "b", "c" })
        add(name);
    // At 420 pixels two 192-pixel columns fit (384) but three do not.
    view->resize(420, 700);
    view->doItemsLayout();
    QCoreApplication::processEvents();
    // Two columns: items 0 and 1 in the first row, item 2 below item 0.
    ASSERT_EQ(view->visualItemRect(view->item(1)).topLeft(), QPoint(192, 0));
    ASSERT_EQ(view->visualItemRect(view->item(2)).topLeft(), QPoint(0, 184));
    // The point (300, 300) lies right of item 2 and below item 1, so the index is 3. The point
    // (410, 100) lies right of item 1, so the index is 2.
    const DropPoint points[] = {
        { { 10, 10 }, 0 },
        { { 200, 100 }, 1 },
        { { 100, 300 }, 2 },
        // Beside the last item: after the nearest corner's item.
        { { 300, 300 }, 3 },
        { { 410, 100 }, 2 },
        // Below item 2 but left of nothing: after it.
        { { 150, 500 }, 3 },
    };
    for (const DropPoint& p : points)
        EXPECT_EQ(view->insertionIndex(p.pos), p.index) << p.pos.x() << "," << p.pos.y();
}

} // namespace

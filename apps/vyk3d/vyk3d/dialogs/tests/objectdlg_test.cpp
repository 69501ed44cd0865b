// The object browser driven through its widgets: the scene's tree with thumbnails that follow the
// images, the page of a clicked image bound both ways to the image, a group's name, the note for
// anything else, the empty merge view, OK and Cancel only hiding, and a replaced page letting go
// of its image.
#include "apps/vyk3d/vyk3d/dialogs/dlg_object.h"
#include "apps/vyk3d/vyk3d/dialogs/tests/dialogs_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "component/tree.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace {

using dialogs_test::pairButton;

class ObjectDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        document = std::make_unique<VDocument>();
        for (const char* name : { "a1", "a2" }) {
            photos.push_back(dialogs_test::newPhoto(name, 64, 48));
            photos.back()->setGroupName(QStringLiteral("A"));
            document->addImage(photos.back());
        }
        dialog = std::make_unique<VObjectDlg>(static_cast<Vyk3dApp::IScene*>(document->scene()));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        tree = dialog->findChild<QTreeWidget*>("listView");
    }
    void TearDown() override
    {
        dialog.reset();
        document.reset();
        for (Vyk3dApp::IImage* image : photos)
            image->Release();
    }

    QTreeWidgetItem* row(const QString& text) const
    {
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // Clicks the row, as the user picks an object.
    void click(const QString& text)
    {
        QTreeWidgetItem* item = row(text);
        ASSERT_NE(item, nullptr) << qPrintable(text);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    QWidget* page() const { return dialog->objectWidget()->page(); }
    QLineEdit* field(const char* name) const { return page()->findChild<QLineEdit*>(name); }
    QImage decoration(const QString& text) const
    {
        return row(text)->data(0, Qt::DecorationRole).value<QPixmap>().toImage();
    }

    std::unique_ptr<VDocument> document;
    std::vector<Vyk3dApp::IImage*> photos;
    std::unique_ptr<VObjectDlg> dialog;
    QTreeWidget* tree = nullptr;
};

TEST_F(ObjectDlg, TreeShowsGroupsAndImagesWithThumbnailsThatFollowTheImage)
{
    ASSERT_NE(row("A"), nullptr);
    ASSERT_NE(row("a1"), nullptr);
    EXPECT_EQ(row("a1")->parent(), row("A"));
    EXPECT_EQ(row("a2")->parent(), row("A"));
    EXPECT_TRUE(row("A")->data(0, Qt::DecorationRole).isNull());
    const QImage before = decoration("a1");
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(before.width(), 32);
    EXPECT_LE(before.height(), 32);
    EXPECT_EQ(before.pixelColor(before.width() / 2, before.height() / 2).rgb() & 0xffffff, 0x808080u);

    // New pixels: the row's thumbnail is fetched again.
    VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, 64, 48);
    for (int i = 0; i < 64 * 48; ++i) {
        uint8_t* p = pixels->pixels + static_cast<size_t>(i) * 4;
        p[0] = 200; // blue
        p[1] = p[2] = 0;
        p[3] = 1;
    }
    photos[0]->setPixels(pixels, false);
    const auto centre = [](const QImage& image) {
        return image.isNull() ? 0u : image.pixelColor(image.width() / 2, image.height() / 2).rgb() & 0xffffff;
    };
    vqt_test::waitFor([&] { return centre(decoration("a1")) == 0x0000c8u; });
    const QImage after = decoration("a1");
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(after.pixelColor(after.width() / 2, after.height() / 2).rgb() & 0xffffff, 0x0000c8u);
}

TEST_F(ObjectDlg, AnImagesPageIsBoundBothWaysToTheImage)
{
    photos[0]->setExportCamera(true);
    click("a1");
    ASSERT_NE(dynamic_cast<VImagePropertiesPage*>(page()), nullptr);
    EXPECT_EQ(field("lineEditWidth")->text(), "64");
    EXPECT_EQ(field("lineEditHeight")->text(), "48");
    EXPECT_EQ(field("lineEditName")->text(), "a1");
    auto* exportCamera = page()->findChild<QCheckBox*>("checkBoxExportCamera");
    EXPECT_TRUE(exportCamera->isChecked());

    // Typing renames the image at once; a rename elsewhere shows in the field.
    auto* name = field("lineEditName");
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, "x");
    auto* named = dynamic_cast<Vcom::IName*>(photos[0]);
    EXPECT_EQ(VqtString(named->getName()).toQString(), "a1x");
    named->setName(Vfc::String("front"));
    EXPECT_EQ(name->text(), "front");

    auto* camera = field("lineEditCameraName");
    QTest::keyClicks(camera, "cam");
    EXPECT_EQ(VqtString(photos[0]->cameraName()).toQString(), "cam");

    QTest::mouseClick(exportCamera, Qt::LeftButton, {}, QPoint(6, exportCamera->height() / 2));
    EXPECT_FALSE(photos[0]->exportCamera());
}

TEST_F(ObjectDlg, GroupsShowTheirNameAndOtherObjectsANote)
{
    click("A");
    auto* label = qobject_cast<QLabel*>(page());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "A");

    const QString note = Vqt::translate("DLG_ObjectBrowser:Unknown", "Don't know how to display...");
    dialog->objectWidget()->slotObjectSelected(nullptr);
    ASSERT_NE(qobject_cast<QLabel*>(page()), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(page())->text(), note);
    Vcom::ITree* plain = nullptr;
    Vcom::createInstance(
        Vcom::CLSID_CTree, Vcom::IID_ITree, reinterpret_cast<void**>(&plain), __FILE__, __LINE__);
    ASSERT_NE(plain, nullptr);
    dialog->objectWidget()->slotObjectSelected(plain);
    EXPECT_EQ(qobject_cast<QLabel*>(page())->text(), note);
    plain->Release();
}

TEST_F(ObjectDlg, AReplacedPageLetsGoOfItsImage)
{
    const int count = photos[1]->refCount();
    click("a2");
    EXPECT_EQ(photos[1]->refCount(), count + 1);
    click("A");
    EXPECT_EQ(photos[1]->refCount(), count);
}

TEST_F(ObjectDlg, MergeViewStaysEmptyAndTheButtonsOnlyHide)
{
    EXPECT_EQ(dialog->findChild<QListWidget*>("iconViewMerge")->count(), 0);
    for (const bool accept : { true, false }) {
        dialog->show();
        QTest::mouseClick(pairButton(dialog.get(), accept), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << accept;
        EXPECT_NE(row("a1"), nullptr) << accept;
    }
}

} // namespace

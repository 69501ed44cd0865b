// The image-group dialog driven through its widgets: what it shows for the active group, another
// group and a missing one, colour and active group applied at once and put back by Cancel, and
// the two group-list routines.
#include "apps/vyk3d/vyk3d/dialogs/dlg_imggroup.h"
#include "apps/vyk3d/vyk3d/dialogs/tests/dialogs_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "component/iterator.h"
#include "component/tree.h"
#include "libvqt/vqt/color_button.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

using dialogs_test::pairButton;

class ImgGroupDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        document = std::make_unique<VDocument>();
        for (const auto& [name, group] : { std::pair { "a1", "A" }, { "a2", "A" }, { "b1", "B" } }) {
            photos.push_back(dialogs_test::newPhoto(name, 64, 48));
            photos.back()->setGroupName(QString::fromLatin1(group));
            document->addImage(photos.back());
        }
        color("A", QColor(200, 10, 10));
        color("B", QColor(10, 10, 200));
        activate("A");
    }
    void TearDown() override
    {
        document.reset();
        for (Vyk3dApp::IImage* image : photos)
            image->Release();
    }

    Vyk3dApp::IScene* scene() const { return document->scene(); }
    void activate(const char* name) { document->setActiveGroup(QString::fromLatin1(name)); }
    QColor color(const char* name, const QColor& set = QColor())
    {
        const auto group = scene()->findGroup(QString::fromLatin1(name));
        if (!group)
            return QColor();
        if (set.isValid())
            group->setColor(set);
        return group->color();
    }

    std::unique_ptr<VDocument> document;
    std::vector<Vyk3dApp::IImage*> photos;
};

TEST_F(ImgGroupDlg, ShowsTheGroupItsImagesAndWhetherItIsActive)
{
    struct Case {
        const char* group;
        bool found, active;
        QStringList images;
    };
    const Case cases[] = {
        { "A", true, true, { "a1", "a2" } },
        { "B", true, false, { "b1" } },
        { "missing", false, false, {} },
    };
    for (const Case& c : cases) {
        VImgGroupDlg dialog(document.get(), QString::fromLatin1(c.group));
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>("lineEditGroupName");
        auto* active = dialog.findChild<QCheckBox*>("checkBoxActive");
        auto* button = dialog.findChild<VqtColorButton*>("cbutton");
        auto* list = dialog.findChild<QListWidget*>("listBoxImages");
        EXPECT_FALSE(name->isEnabled()) << c.group;
        EXPECT_EQ(name->text(), c.found ? QString::fromLatin1(c.group) : QString()) << c.group;
        EXPECT_EQ(active->isChecked(), c.active) << c.group;
        EXPECT_EQ(active->isEnabled(), c.found && !c.active) << c.group;
        EXPECT_EQ(button->isEnabled(), c.found) << c.group;
        EXPECT_EQ(list->isEnabled(), c.found) << c.group;
        if (c.found) {
            EXPECT_EQ(button->color(), color(c.group)) << c.group;
        }
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        shown.sort();
        EXPECT_EQ(shown, c.images) << c.group;
        EXPECT_TRUE(pairButton(&dialog, true)->isEnabled()) << c.group;
    }
}

TEST_F(ImgGroupDlg, ColourAndActiveGroupApplyAtOnceAndCancelPutsThemBack)
{
    struct Case {
        const char* what;
        std::function<void(QDialog*)> finish;
        bool kept;
    };
    const Case cases[] = {
        { "OK", [](QDialog* d) { QTest::mouseClick(pairButton(d, true), Qt::LeftButton); }, true },
        { "Cancel", [](QDialog* d) { QTest::mouseClick(pairButton(d, false), Qt::LeftButton); }, false },
        { "Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false },
    };
    const QColor green(20, 180, 40);
    const auto currentModel = [&] {
        const auto held = document->voxelManager()->voxel();
        return dynamic_cast<VVoxel*>(held.get());
    };
    for (const Case& c : cases) {
        const QColor before = color("B");
        // The model of the active group: a group made active clears it, Cancel brings it back. One
        // model at a time, as the pipeline makes them: the one the last case brought back stays.
        VVoxel* model = currentModel();
        if (!model) {
            model = new VVoxel;
            document->addCommand(new VCmdAddVoxel(document->voxelManager(), model));
            model->Release();
        }
        int result = -1;
        {
            VImgGroupDlg dialog(document.get(), QStringLiteral("B"));
            vqt_test::ModalWatcher watcher([&](QWidget* w) {
                auto* button = w->findChild<VqtColorButton*>("cbutton");
                QMetaObject::invokeMethod(button, "changed", Q_ARG(QColor, green));
                EXPECT_EQ(color("B"), green) << c.what;
                auto* active = w->findChild<QCheckBox*>("checkBoxActive");
                QTest::mouseClick(active, Qt::LeftButton, {}, QPoint(6, active->height() / 2));
                EXPECT_EQ(scene()->activeGroupName(), "B") << c.what;
                EXPECT_FALSE(active->isEnabled()) << c.what;
                c.finish(qobject_cast<QDialog*>(w));
            });
            result = dialog.exec();
        }
        EXPECT_EQ(result, c.kept ? 1 : 0) << c.what;
        // Taken back, the switch leaves no step to redo.
        EXPECT_FALSE(document->canRedo()) << c.what;
        EXPECT_EQ(color("B"), c.kept ? green : before) << c.what;
        EXPECT_EQ(scene()->activeGroupName(), c.kept ? "B" : "A") << c.what;
        EXPECT_EQ(currentModel(), c.kept ? nullptr : model) << c.what;
        // Kept, the switch is a step Undo takes back with the model.
        if (c.kept) {
            document->undo();
            EXPECT_EQ(scene()->activeGroupName(), "A") << c.what;
            EXPECT_EQ(currentModel(), model) << c.what;
        }
        color("B", before);
        activate("A");
    }
}

TEST_F(ImgGroupDlg, GroupListsWalkOnlyTheGroupsInOrder)
{
    QComboBox combo;
    fillGroupComboBox(&combo, QString(), scene());
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "A");
    EXPECT_EQ(combo.itemText(1), "B");
    EXPECT_EQ(combo.currentText(), "A");
    fillGroupComboBox(&combo, QStringLiteral("B"), scene());
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), "B");

    // A node whose children mix images and groups.
    Vcom::ITree* node = nullptr;
    Vcom::createInstance(
        Vcom::CLSID_CTree, Vcom::IID_ITree, reinterpret_cast<void**>(&node), __FILE__, __LINE__);
    ASSERT_NE(node, nullptr);
    Vyk3dApp::IImage* loose = dialogs_test::newPhoto("loose", 8, 8);
    auto a = scene()->findGroup("A");
    auto b = scene()->findGroup("B");
    node->addChild(loose);
    node->addChild(b.get());
    node->addChild(a.get());
    Vcom::IIterator* children = node->createChildIterator();
    {
        VImageGroupIterator groups(children);
        QStringList names;
        for (Vyk3dApp::IImageGroup* group = groups.first(); group; group = groups.next())
            names << vdoc_group_name(group);
        EXPECT_EQ(names, QStringList({ "B", "A" }));
        EXPECT_EQ(groups.next(), nullptr);
        EXPECT_EQ(groups.first(), b.get());
    }
    VImageGroupIterator none(nullptr);
    EXPECT_EQ(none.first(), nullptr);
    EXPECT_EQ(none.next(), nullptr);
    children->Release();
    node->removeAllChildren();
    node->Release();
    a.reset();
    b.reset();
    loose->Release();
}

} // namespace

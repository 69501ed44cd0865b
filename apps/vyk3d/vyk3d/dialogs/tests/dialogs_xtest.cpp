// The dialogs in the running window: each command runs its dialog, the start choice offers the
// window's commands and recent files, the preferences reach the settings, and the object browser
// is made once.
#include "apps/vyk3d/vyk3d/dialogs/dlg_img.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_imggroup.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_object.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_personalize.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_pref.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_startchoice.h"
#include "apps/vyk3d/vyk3d/dialogs/tests/dialogs_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/splash_screen.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

using dialogs_test::pairButton;

class WindowDialogs : public frame_test::MainWindowTest
{
protected:
    // Only shown: a test that wants the layout and recent files restores them after writing its
    // settings.
    WindowDialogs()
        : MainWindowTest(frame_test::WindowSetup().onlyShown())
    {
    }

    void addImage()
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(20, 100, 50));
        window->document()->addImage(picture, QStringLiteral("shot"));
        window->document()->imageList()->setCurrent(0);
        frame_test::settle();
    }

    // Runs the command; the dialog that shows is handed to look and closed with OK or Cancel.
    template <class Dialog>
    int run(const std::function<void()>& command, const std::function<void(Dialog*)>& look, bool accept)
    {
        vqt_test::ModalWatcher watcher([&](QWidget* w) {
            auto* dialog = qobject_cast<Dialog*>(w);
            EXPECT_NE(dialog, nullptr) << w->metaObject()->className();
            if (dialog)
                look(dialog);
            QTest::mouseClick(pairButton(w, accept), Qt::LeftButton);
        });
        command();
        return watcher.count();
    }
};

TEST_F(WindowDialogs, StartChoiceOffersTheCommandsAndTheRecentFiles)
{
    VqtApp::instance()->settings()->setValue(
        QStringLiteral("/Recent_Files"), QStringList({ "/tmp/none/first.vyk", "/tmp/none/second.vyk" }));
    window->restoreSettings();
    QStringList choices, files;
    QString objectName;
    const int shown = run<VStartChoiceDlg>([&] { window->openStartChoiceDlg(); },
        [&](VStartChoiceDlg* d) {
            objectName = d->objectName();
            for (QRadioButton* radio : d->findChildren<QRadioButton*>())
                choices << frame_test::plain(radio->text());
            auto* list = d->findChild<QListWidget*>("listBoxRecentFiles");
            for (int i = 0; i < list->count(); ++i)
                files << list->item(i)->text();
        },
        false);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(objectName, "startchoicedlg");
    EXPECT_EQ(choices.size(), 3);
    EXPECT_EQ(files, QStringList({ "/tmp/none/first.vyk", "/tmp/none/second.vyk" }));

    // Switched off, the command shows nothing.
    VqtApp::instance()->settings()->setPreference(VqtPrefShowStartChoice, false);
    EXPECT_EQ(run<VStartChoiceDlg>([&] { window->openStartChoiceDlg(); }, [](VStartChoiceDlg*) {}, false), 0);
}

TEST_F(WindowDialogs, PreferencesWriteTheSettingsAndSwitchTheSplashOff)
{
    {
        VqtSplashScreen splash(QStringLiteral("splash.png"));
        VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, true);
    }
    ASSERT_TRUE(VqtSplashScreen(QStringLiteral("splash.png")).isActive());
    EXPECT_EQ(run<VPrefDlg>([&] { window->preferences(); },
                  [](VPrefDlg* d) {
                      auto* splash = d->findChild<QCheckBox*>("checkBoxPreference4");
                      ASSERT_TRUE(splash->isChecked());
                      QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(6, splash->height() / 2));
                  },
                  true),
        1);
    EXPECT_FALSE(VqtApp::instance()->settings()->preference(VqtPrefShowSplash));
    EXPECT_FALSE(VqtSplashScreen(QStringLiteral("splash.png")).isActive());
}

TEST_F(WindowDialogs, ImageGroupLanguagesAndImageDialogsRunFromTheirCommands)
{
    addImage();
    QString group;
    EXPECT_EQ(
        run<VImgGroupDlg>([&] { window->imageGroupDlg(); },
            [&](VImgGroupDlg* d) { group = d->findChild<QLineEdit*>("lineEditGroupName")->text(); }, false),
        1);
    EXPECT_EQ(group, window->document()->imageList()->current()->groupName());
    EXPECT_EQ(run<VPersonalizeDlg>([&] { window->personalize(); }, [](VPersonalizeDlg*) {}, false), 1);
    QString width;
    EXPECT_EQ(run<VImgDlg>([&] { window->slotImageDlg(); },
                  [&](VImgDlg* d) { width = d->findChild<QLineEdit*>("lineEditWidth")->text(); }, true),
        1);
    EXPECT_EQ(width, "40");
}

// The image dialog's choices are the document's undoable commands, as the menu's are: Undo takes
// back the choice with the model it cleared.
TEST_F(WindowDialogs, TheImageDialogsChoiceIsUndoneWithTheModelItCleared)
{
    addImage();
    VDocument* doc = window->document();
    doc->setStep(3);
    frame_test::settle();
    auto* model = new VVoxel;
    doc->addCommand(new VCmdAddVoxel(doc->voxelManager(), model));
    model->Release();
    const auto currentModel = [&] {
        const auto held = doc->voxelManager()->voxel();
        return dynamic_cast<VVoxel*>(held.get());
    };
    Vyk3dApp::IImage* image = doc->imageList()->current();
    ASSERT_TRUE(image->useForVoxel());
    EXPECT_EQ(run<VImgDlg>([&] { window->slotImageDlg(); },
                  [](VImgDlg* d) {
                      auto* box = d->findChild<QCheckBox*>("checkBoxUseForVoxel");
                      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
                  },
                  true),
        1);
    frame_test::settle();
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_EQ(currentModel(), nullptr);
    ASSERT_TRUE(doc->canUndo());
    doc->undo();
    frame_test::settle();
    EXPECT_TRUE(image->useForVoxel());
    EXPECT_EQ(currentModel(), model);
}

TEST_F(WindowDialogs, TheObjectBrowserIsMadeOnceAndShownEachTime)
{
    window->slotObjectDlg();
    const QList<VObjectDlg*> browsers = window->findChildren<VObjectDlg*>();
    ASSERT_EQ(browsers.size(), 1);
    EXPECT_TRUE(browsers[0]->isVisible());
    browsers[0]->hide();
    window->slotObjectDlg();
    EXPECT_EQ(window->findChildren<VObjectDlg*>(), browsers);
    EXPECT_TRUE(browsers[0]->isVisible());
}

} // namespace

// Help on a machine that cannot launch a browser (no xdg-open on the PATH): F1 in the main window
// opens the page in the program's own help window, in English and in German, and the help window
// goes with the main window.
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "frame_test_support.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/help_window.h"
#include "libvqt/vqt/key_translator.h"
#include "libvqt/vqt/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

class Help : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        VqtApp::instance()->settings()->clear();
        VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, false);
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", vqt_test::scratchDir("empty_path").toLocal8Bit());
    }

    void TearDown() override { qputenv("PATH", savedPath_); }

    QByteArray savedPath_;
};

TEST_F(Help, F1WithoutALauncherShowsThePageInTheProgramsHelpWindow)
{
    struct Case {
        const char* language;
        const char* title;
        const char* heading;
    };
    for (const Case& c : { Case { "1033", "Getting started - Help", "Getting started" },
             Case { "1031", "Erste Schritte - Hilfe", "Erste Schritte" } }) {
        SCOPED_TRACE(c.language);
        std::unique_ptr<vqt_test::ScopedGerman> german;
        if (QString(c.language) == "1031")
            german = std::make_unique<vqt_test::ScopedGerman>();
        auto window = std::make_unique<VMainWindow>();
        VqtApp::instance()->setMainWidget(window.get());
        // As the program's start does.
        VqtHelp* help = VqtHelp::instance();
        help->setNoHelpMessage("Vyk3D", Vqt::translate("GUI_Common:NoHelp_MSG"));
        help->setHelpFile(vqt_test::appDir() + "/" + c.language + "/help");
        window->restoreSettings();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        frame_test::pinGlDriver();
        // F1 is a shortcut of the window: it takes effect where the window is the active one.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        int boxes = 0;
        vqt_test::ModalWatcher watcher([&](QWidget* modal) {
            ++boxes;
            modal->close();
        });

        QTest::keyClick(window.get(), Qt::Key_F1);
        QCoreApplication::processEvents();
        VqtHelpWindow* helpWindow = VqtHelpWindow::instance();
        ASSERT_NE(helpWindow, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(helpWindow));
        EXPECT_EQ(helpWindow->windowTitle(), c.title);
        EXPECT_TRUE(helpWindow->browser()->toPlainText().startsWith(c.heading));
        EXPECT_EQ(boxes, 0);

        // The help window goes with the main window.
        window.reset();
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
    }
}

} // namespace

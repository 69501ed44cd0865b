// Help on a machine that cannot launch a browser (no xdg-open on the PATH): F1 in the main window
// opens the page in the program's own help window, in English and in German, and the help window
// goes with the main window. Where a launcher is there but takes its time to find no browser, the
// window says that help is opening until the page shows.
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "frame_test_support.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/help_window.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QStatusBar>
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
        Vqt::keepGlDriverLoaded();
        // F1 is a shortcut of the window: it takes effect where the window is the active one.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        int boxes = 0;
        vqt_test::ModalWatcher watcher([&](QWidget* modal) {
            ++boxes;
            modal->close();
        });

        QTest::keyClick(window.get(), Qt::Key_F1);
        // The launcher's failure to start may be reported by a later event.
        ASSERT_TRUE(vqt_test::waitFor([] { return VqtHelpWindow::instance() != nullptr; }));
        VqtHelpWindow* helpWindow = VqtHelpWindow::instance();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(helpWindow));
        EXPECT_EQ(helpWindow->windowTitle(), c.title);
        EXPECT_TRUE(helpWindow->browser()->toPlainText().startsWith(c.heading));
        EXPECT_EQ(boxes, 0);

        // The help window goes with the main window.
        window.reset();
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
    }
}

// A launcher alone on the PATH that finds no browser, but only once the test lets it answer.
class SlowLauncher
{
public:
    explicit SlowLauncher(const QString& name)
        : dir_(vqt_test::scratchDir(name))
    {
        QFile script(dir_ + "/xdg-open");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1/answer' ]; do /bin/sleep 0.05; done\nexit 3\n")
                .arg(dir_)
                .toLocal8Bit());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.toLocal8Bit());
    }
    void answer()
    {
        QFile flag(dir_ + "/answer");
        EXPECT_TRUE(flag.open(QIODevice::WriteOnly));
    }

private:
    QString dir_;
};

TEST_F(Help, F1WithASlowLauncherSaysThatHelpIsOpeningUntilThePageShows)
{
    static_cast<VqtHtmlHelp*>(VqtHelp::instance())->installLauncher();
    for (const char* language : { "1033", "1031" }) {
        SCOPED_TRACE(language);
        std::unique_ptr<vqt_test::ScopedGerman> german;
        if (QString(language) == "1031")
            german = std::make_unique<vqt_test::ScopedGerman>();
        const QString opening = Vqt::translate("GUI_Help:Opening");
        EXPECT_EQ(opening, QString(language) == "1031" ? "Hilfe wird geöffnet..." : "Opening help...");
        SlowLauncher launcher(QStringLiteral("slow_launcher_") + language);
        auto window = std::make_unique<VMainWindow>();
        VqtApp::instance()->setMainWidget(window.get());
        VqtHelp::instance()->setHelpFile(vqt_test::appDir() + "/" + language + "/help");
        window->restoreSettings();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Vqt::keepGlDriverLoaded();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

        QTest::keyClick(window.get(), Qt::Key_F1);
        // While the launcher looks: the status bar says so and the cursor is busy.
        EXPECT_TRUE(vqt_test::waitFor([&] { return window->statusBar()->currentMessage() == opening; }));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);

        // It found no browser: the page shows in the program, and the notice is gone.
        launcher.answer();
        ASSERT_TRUE(vqt_test::waitFor([] { return VqtHelpWindow::instance() != nullptr; }));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(VqtHelpWindow::instance()));
        EXPECT_TRUE(vqt_test::waitFor([] { return QApplication::overrideCursor() == nullptr; }));
        EXPECT_NE(window->statusBar()->currentMessage(), opening);
        window.reset();
    }
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace

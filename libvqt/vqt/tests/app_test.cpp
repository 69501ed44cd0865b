#include "libvqt/vqt/app.h"

#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>

namespace {

TEST(App, NamesVersionAndSettingsPath)
{
    VqtApp* app = VqtApp::instance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app, qApp);
    EXPECT_EQ(app->appName(), "VqtTest");
    EXPECT_EQ(app->version(), "2.6");
    EXPECT_EQ(app->product(), "VqtTest 2.6");
    ASSERT_NE(app->settings(), nullptr);
    EXPECT_EQ(app->settings()->organizationName(), "vyk.example");
    EXPECT_EQ(app->settings()->applicationName(), "VqtTest 2.6");
    EXPECT_EQ(app->settings()->scope(), 0);
    EXPECT_TRUE(app->settings()->fileName().startsWith(vqt_test::scratchDir("..").section('/', 0, -2)));
}

TEST(App, BusyFlagLocksOnce)
{
    VqtApp* app = VqtApp::instance();
    EXPECT_TRUE(app->tryLockBusy());
    EXPECT_FALSE(app->tryLockBusy());
    app->unlockBusy();
    EXPECT_TRUE(app->tryLockBusy());
    app->unlockBusy();
}

// Before the main widget exists, open requests queue behind the command-line files; afterwards
// they are emitted and the list stays as it was.
TEST(App, OpenFileQueuesUntilTheMainWidgetIsSet)
{
    VqtApp* app = VqtApp::instance();
    QSignalSpy spy(app, &VqtApp::qsignalOpenFile);
    const QStringList before = app->startFiles();
    app->openFile("first.vyk");
    EXPECT_TRUE(app->hasStartFiles());
    EXPECT_EQ(app->startFiles(), before + QStringList { "first.vyk" });
    EXPECT_EQ(spy.count(), 0);

    QWidget window;
    app->setMainWidget(&window);
    EXPECT_EQ(app->mainWidget(), &window);
    app->openFile("second.vyk");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "second.vyk");
    EXPECT_EQ(app->startFiles(), before + QStringList { "first.vyk" });
}

// The program's own name and empty arguments are skipped; the rest keep their order. Runs this
// executable again with file arguments and reads back what its application object collected.
TEST(App, StartFilesComeFromTheCommandLine)
{
    if (qEnvironmentVariableIsSet("VQT_PRINT_START_FILES")) {
        std::printf("START[%s]\n", qPrintable(VqtApp::instance()->startFiles().join('|')));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VQT_PRINT_START_FILES", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=App.StartFilesComeFromTheCommandLine", "one.vyk", "", "two files.vyk" });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_TRUE(out.contains("START[one.vyk|two files.vyk]")) << qPrintable(out);
}

TEST(App, MissingTranslationsAreListedAndReportedInNameOrder)
{
    VqtApp* app = VqtApp::instance();
    VqtApp::addTranslationFile("qt.qm"); // registered by the library already: stays loaded
    VqtApp::addTranslationFile("zz_missing.qm");
    VqtApp::addTranslationFile("aa_missing.qm");
    VqtApp::addTranslationFile("aa_missing.qm");
    EXPECT_EQ(app->loadTranslations(), (QStringList { "aa_missing.qm", "zz_missing.qm" }));

    QString text;
    QString caption;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    app->reportMissingTranslations(nullptr, "Caption");
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_EQ(caption, "Caption");
    EXPECT_EQ(text,
        "Translation file(s) \naa_missing.qm\nzz_missing.qm not found.\nInstallation is maybe corrupt. "
        "Exiting!  ");
}

TEST(App, ModuleInitialiserRunsOnce)
{
    EXPECT_TRUE(Vqt::initAppModule());
    EXPECT_TRUE(Vqt::initAppModule());
}

} // namespace

#include "libvqt/vqt/app.h"

#include "libvqt/vqtcore/settings.h"
#include "libvyk/thread_pool.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>

#include <chrono>
#include <cstdio>
#include <thread>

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
    // Inside the test program's scratch folder (the one that holds its scratch folders).
    const QString scratch = QFileInfo(vqt_test::scratchDir("settings-path")).path();
    EXPECT_TRUE(app->settings()->fileName().startsWith(scratch + "/"))
        << qPrintable(app->settings()->fileName());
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

// The end of a program beside a job left on a thread of its own (a read that never returns). The
// test program runs itself again as a child, whose case leaves such a job, then either ends
// through endNowIfJobsRemain itself or fails and leaves the end to the test main, which ends the
// same way with the cases' result.
constexpr char kQuickEndChild[] = "VQT_QUICK_END_CHILD";

void leaveAJobThatNeverReturns()
{
    const VykJobFunc never = [](void*) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
        return 0;
    };
    ASSERT_EQ(vyk_threadpool_run_detached(never, nullptr), 1);
}

TEST(AppEnd, TheQuickEndWritesTheSettingsRunsBeforeAndEndsWithTheCode)
{
    const QByteArray mode = qgetenv(kQuickEndChild);
    if (mode == "direct") {
        leaveAJobThatNeverReturns();
        VqtSettings* settings = VqtApp::instance()->settings();
        settings->setValue("/QuickEnd", 42);
        std::printf("settings in %s\n", qPrintable(settings->fileName()));
        std::fflush(stdout);
        // Held in the stream's buffer (a pipe) until the end flushes it.
        std::printf("not flushed yet");
        const QString marker = vqt_test::scratchDir("quick-end") + "/before-ran";
        VqtApp::instance()->endNowIfJobsRemain(9, [marker] { QFile(marker).open(QIODevice::WriteOnly); });
        ADD_FAILURE() << "the end returned with a job still running";
        return;
    }
    if (mode == "failing") {
        leaveAJobThatNeverReturns();
        std::printf("scratch in %s\n", qPrintable(QFileInfo(vqt_test::scratchDir("failing")).path()));
        ADD_FAILURE() << "a failing case";
        return;
    }
    if (!mode.isEmpty())
        return;

    struct Run {
        int code = -1;
        QString output;
    };
    const auto runChild = [](const char* childMode) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kQuickEndChild, childMode);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral(
                "--gtest_filter=AppEnd.TheQuickEndWritesTheSettingsRunsBeforeAndEndsWithTheCode") });
        // Bounded by the suite's time-out; a child that hangs at its end is killed then.
        const bool finished = child.waitForFinished(300000);
        if (!finished)
            child.kill();
        child.waitForFinished();
        Run run;
        run.output = QString::fromLocal8Bit(child.readAll());
        run.code = finished && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        return run;
    };
    const auto pathAfter = [](const QString& output, const QString& label) {
        const qsizetype at = output.indexOf(label);
        return at < 0 ? QString() : output.mid(at + label.size()).section('\n', 0, 0);
    };

    // Ended by the program itself: the settings are on disk, before ran, the buffered output is out.
    const Run direct = runChild("direct");
    const std::string directOutput = direct.output.toStdString();
    EXPECT_EQ(direct.code, 9) << directOutput;
    EXPECT_TRUE(direct.output.contains("not flushed yet")) << directOutput;
    EXPECT_FALSE(direct.output.contains("the end returned")) << directOutput;
    const QString settingsFile = pathAfter(direct.output, "settings in ");
    ASSERT_FALSE(settingsFile.isEmpty()) << directOutput;
    EXPECT_EQ(QSettings(settingsFile, QSettings::NativeFormat).value("/QuickEnd").toInt(), 42)
        << directOutput;
    EXPECT_TRUE(QFile::exists(settingsFile.section("/settings/", 0, 0) + "/quick-end/before-ran"))
        << directOutput;

    // A failing case with the job left: the test program reports the failure, and its scratch
    // folder is gone.
    const Run failing = runChild("failing");
    const std::string failingOutput = failing.output.toStdString();
    EXPECT_EQ(failing.code, 1) << failingOutput;
    EXPECT_TRUE(failing.output.contains("[  FAILED  ] 1 test")) << failingOutput;
    const QString scratch = pathAfter(failing.output, "scratch in ");
    ASSERT_FALSE(scratch.isEmpty()) << failingOutput;
    EXPECT_FALSE(QFileInfo::exists(scratch)) << failingOutput;
    for (const Run& run : { direct, failing }) {
        EXPECT_FALSE(run.output.contains("Sanitizer")) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("runtime error")) << run.output.toStdString();
    }
}

} // namespace

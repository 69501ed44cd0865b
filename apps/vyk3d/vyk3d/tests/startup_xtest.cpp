// Real starts of the program: each run gets its own settings folder, and a copy of the program
// with the language folders it should see where a start is meant to fail. Runs on its own X
// servers where the display matters (16 bits per pixel, no GLX).
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/tests/slow_pipe.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <thread>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    QString output;
};

// Runs the program on a fresh X server of the given screen depth and server options. With an
// xdotool command line, the script waits until the program shows a window of its own other than
// the splash screen (the output says "splash up" when that was still up then), and for a
// command of keys ("key ...") until that window holds the keyboard focus, then runs the command:
// a loaded machine may take many seconds to bring the window up (with three busy loops a core
// beside the instrumented build a whole run took 20-45 s). A program still running after
// timeoutMs is terminated, which gives the exit code 124.
// The command finds a window of the program by its title with $(named 'pattern'), which waits for
// it within the same time: xdotool's own "search --sync" gives up at the X error of a window that
// went while it looked (under load the progress dialog of an open, or the splash screen as the
// start choice comes).
// With onlyWhileTheSplashIsUp the command runs only when the splash screen was still up as the
// window showed; else the run tells nothing and the program is ended at once. After the command
// the script waits up to 30 s for that window to go (the output then says "window closed"): a
// window still up did not take the command, and the program is ended rather than left to wait
// for the time-out behind whatever it showed next. Ended runs give no useful exit code.
// The program's environment is the test's, with environment's "NAME=value" entries last.
ProgramRun runProgram(const QString& program, const QString& configHome, int depth,
    const QString& serverOptions, const QString& xdotool = QString(), int timeoutMs = 120000,
    const QString& glIntegration = QString(), const QStringList& arguments = QStringList(),
    bool onlyWhileTheSplashIsUp = false, const QStringList& environment = QStringList())
{
    // An X server of its own, on the display number it picks and reports. It must not reset when
    // its last client leaves: the script looks for the program's windows through short-lived
    // clients, and a program connecting while the server resets finds no display.
    const QString displayFile = configHome + "/display";
    QString script = QStringLiteral("df=$1; shift; rm -f \"$df\"; Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x%1 %2 3>\"$df\" 2>/dev/null & "
                                    "xpid=$!; while [ ! -s \"$df\" ]; do sleep 0.1; done; "
                                    "export DISPLAY=:$(cat \"$df\"); ")
                         .arg(depth)
                         .arg(serverOptions);
    script += QStringLiteral("timeout %1 \"$0\" \"$@\" & pid=$!; ").arg(timeoutMs / 1000.0);
    if (!xdotool.isEmpty()) {
        // The program's windows, and which of them is the splash screen (it bears the name too).
        script += QStringLiteral("shown() { xdotool search --onlyvisible --name '^Vyk3D' 2>/dev/null; }; "
                                 "splash() { xprop -id $1 _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q SPLASH; }; "
                                 "named() { n=; until [ -n \"$n\" ] || [ $(date +%s) -ge $end ]; do "
                                 "n=$(xdotool search --onlyvisible --name \"$1\" 2>/dev/null | head -n 1); "
                                 "[ -n \"$n\" ] || sleep 0.05; done; echo $n; }; ");
        // The program's first window that is not the splash screen.
        script += QStringLiteral("end=$(( $(date +%s) + %1 )); w=; "
                                 "until [ -n \"$w\" ] || [ $(date +%s) -ge $end ]; do "
                                 "for i in $(shown); do splash $i || { w=$i; break; }; done; "
                                 "[ -n \"$w\" ] || sleep 0.05; done; ")
                      .arg(timeoutMs / 1000);
        if (xdotool.startsWith("key "))
            script += QStringLiteral("timeout %1 sh -c \"until [ \\\"\\$(xdotool getwindowfocus 2>/dev/null)\\\" = '$w' ]; "
                                     "do sleep 0.05; done\"; ")
                          .arg(timeoutMs / 1000.0);
        // Whether the splash screen was up when the command came, for the output.
        script += QStringLiteral("up=; for i in $(shown); do splash $i && up=1; done; "
                                 "[ -z \"$up\" ] || echo 'splash up'; ");
        // Bounded as well: a window that never shows must not keep the script waiting.
        const QString command
            = QStringLiteral("timeout %1 xdotool %2; ").arg(QString::number(timeoutMs / 1000.0), xdotool);
        if (!onlyWhileTheSplashIsUp) {
            script += command;
        } else {
            // The window is gone once the server no longer shows it: unmapped, or destroyed with
            // the program.
            script += QStringLiteral("if [ -n \"$up\" ]; then %1"
                                     "gone=$(( $(date +%s) + 30 )); closed=; "
                                     "until [ -n \"$closed\" ] || [ $(date +%s) -ge $gone ]; do "
                                     "xwininfo -id $w 2>/dev/null | grep -q IsViewable || closed=1; "
                                     "[ -n \"$closed\" ] || sleep 0.05; done; "
                                     "if [ -n \"$closed\" ]; then echo 'window closed'; else kill $pid; fi; "
                                     "else kill $pid; fi; ")
                          .arg(command);
        }
    }
    script += QStringLiteral("wait $pid; rc=$?; kill $xpid; wait $xpid; exit $rc");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    if (!glIntegration.isEmpty())
        env.insert("QT_XCB_GL_INTEGRATION", glIntegration);
    for (const QString& entry : environment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("sh", QStringList { "-c", script, program, displayFile } + arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs + 60000) && process.exitCode() != 124;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// The settings file the program uses inside a config folder.
QString settingsFile(const QString& configHome)
{
    return configHome + "/vyk3d.org/Vyk3D 2.6.conf";
}

void writeSetting(const QString& configHome, const QString& key, const QVariant& value)
{
    QSettings settings(settingsFile(configHome), QSettings::IniFormat);
    settings.setValue(key, value);
}

// A fresh settings folder of that name, with the splash screen and the start choice on or off.
QString startConfig(const QString& name, bool splash, bool startChoice)
{
    const QString config = vqt_test::scratchDir(name);
    writeSetting(config, "ShowSplash", splash);
    writeSetting(config, "ShowStartChoice", startChoice);
    return config;
}

QVariant readSetting(const QString& configHome, const QString& key)
{
    QSettings settings(settingsFile(configHome), QSettings::IniFormat);
    return settings.value(key);
}

// A copy of the program beside language folders holding only the given files of the real ones.
QString programCopy(const QString& name, const QStringList& files)
{
    const QString dir = vqt_test::scratchDir(name);
    for (const char* language : { "1033", "1031" }) {
        QDir().mkpath(dir + "/" + language);
        for (const QString& file : files)
            QFile::copy(vqt_test::appDir() + "/" + language + "/" + file, dir + "/" + language + "/" + file);
    }
    QFile::copy(QStringLiteral(VYK3D_EXE), dir + "/vyk3d");
    QFile(dir + "/vyk3d").setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    return dir + "/vyk3d";
}

TEST(Startup, WithoutTheApplicationsTranslationsExitsWithTwo)
{
    const QString config = vqt_test::scratchDir("config-missing");
    const QString program = programCopy("missing-app-qm", { "language.txt", "qt.qm" });
    const ProgramRun run = runProgram(program, config, 24, QString(), "key Return");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
}

TEST(Startup, WithoutOpenGlExitsWithFour)
{
    const QString config = vqt_test::scratchDir("config-noglx");
    // Without GLX the toolkit would still find OpenGL through EGL; with no integration at all
    // no context can be made.
    const ProgramRun run
        = runProgram(QStringLiteral(VYK3D_EXE), config, 24, "-extension GLX", "key Return", 120000, "none");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 4) << run.output.toStdString();
}

TEST(Startup, SixteenBitScreenWarningRejectedWithTheBoxTickedExitsWithThree)
{
    const QString config = vqt_test::scratchDir("config-16bit");
    // The box's check box has the focus first, wherever the box lands on the screen: Space ticks
    // it, and Escape then closes the OK-only box without accepting.
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 16, QString(), "key space Escape");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 3) << run.output.toStdString();
    EXPECT_EQ(readSetting(config, "CheckBitPlanes").toString(), "false");

    // The next start goes on without the warning, into the event loop.
    writeSetting(config, "ShowSplash", false);
    const ProgramRun again = runProgram(QStringLiteral(VYK3D_EXE), config, 16, QString(), QString(), 8000);
    EXPECT_EQ(again.exitCode, 124) << again.output.toStdString();
}

// Help in the warning about the colour depth, the first box of the start: F1 shows the page on
// that warning while the warning is up, here in the program's own help window, as the launcher
// first on the PATH finds no browser. The program is ended once the window shows.
TEST(Startup, HelpInTheColourDepthWarningShowsItsPage)
{
    const QString config = vqt_test::scratchDir("config-16bit-help");
    const QString launcherDir = vqt_test::scratchDir("launcher-no-browser");
    QFile launcher(launcherDir + "/xdg-open");
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\nexit 3\n");
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", launcherDir.toLocal8Bit() + ":" + path);
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 16, QString(),
        "key F1 search --sync --onlyvisible --name '^Too few colours - Help$' getwindowname windowkill");
    qputenv("PATH", path);
    EXPECT_TRUE(run.output.contains("Too few colours - Help")) << run.output.toStdString();
}

TEST(Startup, SixteenBitScreenWithTheWarningOffStartsTheWindow)
{
    const QString config = vqt_test::scratchDir("config-16bit-off");
    writeSetting(config, "CheckBitPlanes", false);
    writeSetting(config, "ShowSplash", false);
    // Alt+F4 needs a window manager; the program is ended by the time-out instead, which proves
    // it got past the checks into its event loop.
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 16, QString(), QString(), 8000);
    EXPECT_FALSE(run.finished) << run.exitCode << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 124);
}

// Starts the program on the settings folder of that name, with the splash screen and the start
// choice on or off and the given command line, and quits it once its main window shows. Without
// a window manager nothing gives the main window the keyboard: xdotool does ($w is the window the
// script found). With the splash screen on, only while the splash is still up (see runProgram).
ProgramRun quitOnceTheWindowShows(
    const QString& configName, bool splash, const QStringList& arguments = QStringList())
{
    const QString config = startConfig(configName, splash, splash);
    return runProgram(QStringLiteral(VYK3D_EXE), config, 24, QString(), "windowfocus --sync $w key ctrl+q",
        120000, QString(), arguments, splash);
}

// Quitting ends the program cleanly: exit code 0, and the toolkit has nothing to say about what
// the program left behind; the help's handler of file addresses, which it installs at start, was
// unset before the application object went (the toolkit warned at every exit).
TEST(Startup, QuittingLeavesNoWarningAboutTheHelpsAddressHandler)
{
    const ProgramRun run = quitOnceTheWindowShows("config-quit", false);
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("unsetUrlHandler")) << run.output.toStdString();
}

struct SplashQuit {
    ProgramRun run; // the last start
    int runs = 0;
    int splashRuns = 0; // the starts that had the splash still up when the main window showed
};

// Starts with the splash screen on, each on fresh settings, quit as soon as the main window
// shows, until Ctrl+Q closed the main window of one while the splash was up, at most six times.
// On a loaded machine the splash's 5 s may be over before the main window shows, or just before
// the key comes: then the start goes on to what follows the splash, which is modal and takes the
// key, and the run is ended without telling anything.
SplashQuit quitWhileTheSplashIsUp(const QString& configName, const QStringList& arguments = QStringList())
{
    SplashQuit quit;
    while (quit.runs < 6) {
        quit.run = quitOnceTheWindowShows(configName + "-" + QString::number(quit.runs++), true, arguments);
        if (!quit.run.output.contains("splash up"))
            continue;
        ++quit.splashRuns;
        if (quit.run.output.contains("window closed"))
            break;
    }
    return quit;
}

// A quit while the splash was up ends the program, with exit code 0. Skipped only when no start
// at all had the splash up as its main window showed.
void expectTheQuitEndedTheProgram(const SplashQuit& quit)
{
    const std::string output = quit.run.output.toStdString();
    if (quit.splashRuns == 0)
        GTEST_SKIP() << "the splash was over before the main window showed in all " << quit.runs << " starts";
    ASSERT_TRUE(quit.run.output.contains("window closed"))
        << "Ctrl+Q closed the main window in none of " << quit.splashRuns
        << " starts with the splash up; the last start said:\n"
        << output;
    ASSERT_TRUE(quit.run.finished) << output;
    EXPECT_EQ(quit.run.exitCode, 0) << output;
}

// Quit while the splash picture is still up ends the program: the splash's wait ends with the
// main window, and the start goes no further, neither to the start choice nor into an event loop
// that no window is left to end.
TEST(Startup, QuitWhileTheSplashIsUpEndsTheProgram)
{
    expectTheQuitEndedTheProgram(quitWhileTheSplashIsUp("config-quit-splash"));
}

// Likewise with a project named on the command line: it is not opened once the window has
// closed. This one is damaged, so that opening it would show an error box, which keeps the
// program running.
TEST(Startup, QuitWhileTheSplashIsUpDoesNotOpenTheProjectOfTheCommandLine)
{
    const QString project = vqt_test::scratchDir("damaged-project") + "/damaged.v3d";
    {
        VDocument doc;
        ASSERT_TRUE(doc.save(project));
    }
    QFile file(project);
    ASSERT_TRUE(file.resize(file.size() / 2));
    {
        VDocument doc;
        VProjectLoadResult result;
        ASSERT_FALSE(doc.open(project, &result));
        ASSERT_NE(result.outcome, VProjectLoadResult::Cancelled);
    }
    expectTheQuitEndedTheProgram(quitWhileTheSplashIsUp("config-quit-splash-project", { project }));
}

// A start with the splash screen, where nobody quits, offers the start choice once the splash is
// over. The program is ended once the choice shows.
TEST(Startup, StartWithTheSplashOffersTheStartChoice)
{
    const QString config = startConfig("config-splash-choice", true, true);
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 24, QString(),
        "getwindowname $(named '^Getting Started$') windowkill $w");
    EXPECT_TRUE(run.output.contains("Getting Started")) << run.output.toStdString();
}

// The display going while the program runs (here while the start choice is up): the toolkit ends
// the process through exit(1) with every window still there, and that end must not crash. The help
// unset its launcher from the exit hooks, after the desktop services had gone.
TEST(Startup, TheDisplayGoingEndsTheProgramWithoutACrash)
{
    const QString config = startConfig("config-display-gone", false, true);
    // The command ends the X server once the start choice shows ($xpid is the server's process).
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 24, QString(),
        "getwindowname $(named '^Getting Started$'); kill $xpid; true");
    const std::string output = run.output.toStdString();
    ASSERT_TRUE(run.finished) << output;
    EXPECT_TRUE(run.output.contains("Getting Started")) << output;
    EXPECT_EQ(run.exitCode, 1) << output;
    EXPECT_FALSE(run.output.contains("Sanitizer")) << output;
}

// A quit beside a read that a photograph left behind: the photograph is a named pipe fed slowly and
// never to its end, so its read still runs as the program ends. The program ends at once, with
// code 0 and its settings written, and no exit hook runs beside the read: in a build with the
// address checker, the checker's exit statistics (an exit hook of its own) are missing.
TEST(Startup, QuitBesideAReadLeftBehindEndsAtOnceWithTheSettingsWritten)
{
    const QString config = startConfig("config-quit-read", false, false);
    const QString dir = vqt_test::scratchDir("read-left-behind");
    slow_pipe::Trickle trickle;
    ASSERT_TRUE(slow_pipe::make(trickle, dir));
    const QString pipe = QFile::decodeName(trickle.pipe);
    trickle.underwayFile = dir + "/underway";
    std::thread feeder(slow_pipe::feed, &trickle);

    // Open Images, the pipe's name, and once its read is under way Quit, not saving. The question
    // about saving is the program's window that is not the main window.
    const QString command = QStringLiteral(
        "windowfocus --sync $w key ctrl+shift+o; d=$(named '^Open photographs$'); "
        "xdotool windowfocus --sync $d type '%1'; xdotool key --window $d Return; "
        "until [ -e '%2' ] || [ $(date +%s) -ge $end ]; do sleep 0.05; done; "
        "xdotool windowfocus --sync $w key ctrl+q; box=; "
        "until [ -n \"$box\" ] || [ $(date +%s) -ge $end ]; do "
        "for i in $(shown); do [ $i = $w ] || box=$i; done; [ -n \"$box\" ] || sleep 0.05; done; "
        "xdotool windowfocus --sync $box key alt+n")
                                .arg(pipe, trickle.underwayFile);
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 24, QString(), command, 120000,
        QString(), QStringList(), false, { QStringLiteral("ASAN_OPTIONS=detect_leaks=0:atexit=1") });
    trickle.stop = true;
    feeder.join();
    const std::string output = run.output.toStdString();
    ASSERT_TRUE(QFile::exists(trickle.underwayFile)) << output;
    ASSERT_TRUE(run.finished) << output;
    EXPECT_EQ(run.exitCode, 0) << output;
    EXPECT_TRUE(readSetting(config, "ShowCmd").isValid()) << output;
    EXPECT_FALSE(run.output.contains("exit stats")) << output;
    EXPECT_FALSE(run.output.contains("Sanitizer")) << output;
    EXPECT_FALSE(run.output.contains("runtime error")) << output;
}

TEST(Startup, TwoProjectsOnTheCommandLineOpenOnlyTheFirst)
{
    const QString config = vqt_test::scratchDir("config-two");
    writeSetting(config, "ShowSplash", false);
    // Two real (empty) projects: a file that does not load would stop the start at its message.
    const QString first = config + "/first.v3d";
    const QString second = config + "/second.v3d";
    {
        VDocument doc;
        ASSERT_TRUE(doc.save(first));
        ASSERT_TRUE(doc.save(second));
    }
    // The window's caption names the open project; xdotool prints it once the window shows, and
    // then quits the program (as quitOnceTheWindowShows does), however long the start took: a
    // program that had to be ended by the time-out instead was stuck, or never showed the first
    // project.
    const ProgramRun run = runProgram(QStringLiteral(VYK3D_EXE), config, 24, QString(),
        "getwindowname $(named 'first\\.v3d') windowfocus --sync $w key ctrl+q", 120000, QString(),
        { first, second });
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Vyk3D [" + first + "]")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("second.v3d")) << run.output.toStdString();
}

} // namespace

// The program's command line: the requests read before the toolkit starts, answered by the real
// program without a display, and a real start with the toolkit's options and a project file.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/frame/application.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <string>
#include <vector>

namespace {

struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with no display at all: what it answers here it answers before the toolkit
// starts.
Answer runWithoutDisplay(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_CONFIG_HOME", vqt_test::scratchDir("command_line_config"));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VYK3D_EXE), arguments);
    Answer answer;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return answer;
    }
    answer.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    answer.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    answer.err = QString::fromLocal8Bit(process.readAllStandardError());
    return answer;
}

TEST(CommandLine, RequestsAreReadBesideTheToolkitsOptionsAndFileNames)
{
    using R = Vyk3dApp::CommandLineRequest;
    struct Case {
        std::vector<std::string> args; // after the program's name
        R request;
        const char* bad;
        std::vector<std::string> left; // what the toolkit gets after the program's name
        std::vector<std::string> files = {}; // the names after "--", which the toolkit never sees
    };
    const Case cases[] = {
        { {}, R::Run, "", {} },
        { { "a.v3d", "b.v3d" }, R::Run, "", { "a.v3d", "b.v3d" } },
        { { "-h" }, R::Usage, "", { "-h" } },
        { { "--help" }, R::Usage, "", { "--help" } },
        { { "-v" }, R::Version, "", { "-v" } },
        { { "--version" }, R::Version, "", { "--version" } },
        { { "a.v3d", "--version" }, R::Version, "", { "a.v3d", "--version" } },
        { { "--bogus" }, R::BadOption, "--bogus", { "--bogus" } },
        { { "--bogus", "--help" }, R::BadOption, "--bogus", { "--bogus", "--help" } },
        { { "--help", "--bogus" }, R::Usage, "", { "--help", "--bogus" } },
        { { "--helpme" }, R::BadOption, "--helpme", { "--helpme" } },
        // The toolkit's options, with one dash or two, keep their values, even a value that looks
        // like a request.
        { { "-platform", "offscreen", "-style", "fusion", "a.v3d" }, R::Run, "",
            { "-platform", "offscreen", "-style", "fusion", "a.v3d" } },
        { { "--platform", "xcb", "--style=fusion", "--reverse", "-display", ":3" }, R::Run, "",
            { "--platform", "xcb", "--style=fusion", "--reverse", "-display", ":3" } },
        { { "-qwindowtitle", "--help" }, R::Run, "", { "-qwindowtitle", "--help" } },
        { { "--stylesheet", "x.qss", "--qmljsdebugger=port:1234" }, R::Run, "",
            { "--stylesheet", "x.qss", "--qmljsdebugger=port:1234" } },
        // One dash and unknown: left to the toolkit and then taken as a file name, as before.
        { { "-x", "-" }, R::Run, "", { "-x", "-" } },
        // After "--" every argument is a file name, kept away from the toolkit, which would take
        // "-reverse" or "-style x" for its own options; the marker itself goes.
        { { "--", "--help", "-v", "a.v3d" }, R::Run, "", {}, { "--help", "-v", "a.v3d" } },
        { { "a.v3d", "--", "--" }, R::Run, "", { "a.v3d" }, { "--" } },
        { { "--", "-reverse" }, R::Run, "", {}, { "-reverse" } },
        { { "--", "-style", "x" }, R::Run, "", {}, { "-style", "x" } },
        { { "file", "--", "-x" }, R::Run, "", { "file" }, { "-x" } },
        { { "-platform", "offscreen", "a.v3d", "--", "-platform", "b.v3d" }, R::Run, "",
            { "-platform", "offscreen", "a.v3d" }, { "-platform", "b.v3d" } },
        { { "-style", "--", "-reverse" }, R::Run, "", { "-style", "--", "-reverse" } },
        { { "--version", "--", "-h" }, R::Version, "", { "--version" }, { "-h" } },
        { { "--" }, R::Run, "", {} },
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> storage { "vyk3d" };
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        int argc = int(storage.size());
        const Vyk3dApp::CommandLine line = Vyk3dApp::readCommandLine(argc, argv.data());
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.badOption, c.bad);
        ASSERT_EQ(argc, int(c.left.size()) + 1);
        EXPECT_STREQ(argv[0], "vyk3d");
        for (std::size_t i = 0; i < c.left.size(); ++i)
            EXPECT_EQ(argv[i + 1], c.left[i]) << i;
        EXPECT_EQ(argv[argc], nullptr);
        EXPECT_EQ(line.files, c.files);
    }
}

TEST(CommandLine, TheProgramAnswersHelpAndVersionWithoutADisplayAndRefusesUnknownOptions)
{
    const std::string version = Vyk3dApp::versionText();
    EXPECT_EQ(version, "Vyk3D 2.6 (build 20051010135714)");
    for (const QStringList& args : { QStringList { "--version" }, QStringList { "-v" },
             QStringList { "-platform", "xcb", "-v" }, QStringList { "a.v3d", "--version" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Answer answer = runWithoutDisplay(args);
        EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
        EXPECT_EQ(answer.out, QString::fromStdString(version) + "\n");
        EXPECT_EQ(answer.err, "");
    }
    for (const char* help : { "--help", "-h" }) {
        SCOPED_TRACE(help);
        const Answer answer = runWithoutDisplay({ help });
        EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
        EXPECT_TRUE(answer.out.startsWith("Usage: vyk3d [options] [project]\n")) << answer.out.toStdString();
        EXPECT_TRUE(answer.out.contains("photographs")) << answer.out.toStdString();
        EXPECT_TRUE(answer.out.contains("--version")) << answer.out.toStdString();
        EXPECT_EQ(answer.err, "");
    }
    for (const QStringList& args :
        { QStringList { "--bogus" }, QStringList { "a.v3d", "--bogus", "--help" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Answer answer = runWithoutDisplay(args);
        EXPECT_EQ(answer.exitCode, 2);
        EXPECT_EQ(answer.out, "");
        EXPECT_TRUE(answer.err.startsWith("vyk3d: unknown option --bogus\n\nUsage: vyk3d"))
            << answer.err.toStdString();
    }
}

// Starts the program on the display that xvfb-run gave the test, in the folder given, and
// returns the caption of its window once that matches the pattern (xdotool's, a regular
// expression), or what it found instead together with the program's error output.
QString captionOfStart(const QString& config, const QStringList& arguments, const QString& pattern)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(config);
    program.start(QStringLiteral(VYK3D_EXE), arguments);
    if (!program.waitForStarted())
        return QStringLiteral("(not started)");
    // Looked for again until it shows: xdotool's own "search --sync" gives up at the X error of a
    // window that goes while it looks (the progress dialog of the project's open, under load).
    QString caption;
    const QDeadlineTimer deadline(60000);
    while (caption.isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running) {
        QProcess search;
        search.start("xdotool", { "search", "--name", pattern, "getwindowname" });
        search.waitForFinished(30000);
        caption = QString::fromLocal8Bit(search.readAllStandardOutput());
        if (caption.isEmpty())
            QThread::msleep(50); // polling up to the deadline
    }
    program.terminate();
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
    }
    return caption + QString::fromLocal8Bit(program.readAllStandardError());
}

// A settings folder for real starts, with the splash screen off.
QString startConfig(const QString& name)
{
    const QString config = vqt_test::scratchDir(name);
    QSettings settings(config + "/vyk3d.org/Vyk3D 2.6.conf", QSettings::IniFormat);
    settings.setValue("ShowSplash", false);
    return config;
}

TEST(CommandLine, TheToolkitsOptionsAndAProjectStillStartTheProgram)
{
    // The program opens the project it is given, its toolkit options taken by the toolkit, and
    // shows its name in the caption.
    const QString config = startConfig("command_line_start");
    const QString project = config + "/start.v3d";
    {
        VDocument doc;
        ASSERT_TRUE(doc.save(project));
    }
    const QString caption
        = captionOfStart(config, { "-platform", "xcb", "--style=fusion", "-reverse", project }, "start.v3d");
    EXPECT_TRUE(caption.contains("Vyk3D [" + project + "]")) << caption.toStdString();
}

// After "--" the names are the program's: projects named like the toolkit's options open, where
// the toolkit would have taken them for its options and the program would have started without a
// project.
TEST(CommandLine, NamesAfterTheMarkerOpenAsProjectsAndNeverReachTheToolkit)
{
    const QString config = startConfig("command_line_marker");
    for (const char* name : { "-reverse", "-style" }) {
        VDocument doc;
        ASSERT_TRUE(doc.save(config + "/" + name));
    }
    const struct {
        QStringList arguments;
        QString opened;
    } cases[] = {
        { { "-platform", "xcb", "--", "-reverse" }, "-reverse" },
        { { "-platform", "xcb", "--", "-style", "x" }, "-style" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString caption = captionOfStart(config, c.arguments, "^Vyk3D \\[" + c.opened + "\\]");
        EXPECT_TRUE(caption.startsWith("Vyk3D [" + c.opened + "]\n")) << caption.toStdString();
    }
}

} // namespace

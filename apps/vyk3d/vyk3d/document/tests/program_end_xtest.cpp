// The display going while a photograph is still being read. The toolkit ends the process through
// exit(1) from inside its event loop when its display connection breaks; that end must tear down
// nothing the read uses: the process ends with code 1, with no crash, no hang and no sanitizer
// report, and no exit hook runs beside the read.
//
// The test runs this program again as a child on an X server of its own, which it ends while the
// child's read decodes (slow_read_child.h).
#include "slow_read_child.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QWidget>

#include <cstdio>

namespace {

using namespace slow_read;

constexpr char kDecoding[] = "the read is decoding";

// The child: a window on the display and a photograph decoding; it waits in the event loop until
// the display goes, and the toolkit ends the process.
void waitForTheDisplayToGo()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    auto* doc = new VDocument; // lives until the end, as the program's document does
    ASSERT_TRUE(startASlowRead(*doc));
    std::printf("%s\n", kDecoding);
    std::fflush(stdout);
    QEventLoop loop;
    loop.exec();
    ADD_FAILURE() << "the event loop returned";
}

TEST(ProgramEnd, TheDisplayGoingWhileAReadDecodesEndsWithoutACrash)
{
    if (isChild()) {
        waitForTheDisplayToGo();
        return;
    }
    // An X server of the child's own, which reports its display number on its standard output.
    QProcess server;
    server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("640x480x24") });
    ASSERT_TRUE(server.waitForStarted(60000));
    QByteArray display;
    ASSERT_TRUE(vqt_test::waitFor(
        [&] {
            display += server.readAllStandardOutput();
            return display.contains('\n');
        },
        120000));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    env.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=ProgramEnd.TheDisplayGoingWhileAReadDecodesEndsWithoutACrash") });
    QByteArray output;
    const bool decoding = vqt_test::waitFor(
        [&] {
            output += child.readAll();
            return output.contains(kDecoding) || child.state() == QProcess::NotRunning;
        },
        300000);
    server.terminate();
    server.waitForFinished(60000);
    // Bounded by the suite's time-out; a child that hangs at its end is killed then.
    const bool finished = child.waitForFinished(300000);
    if (!finished)
        child.kill();
    child.waitForFinished();
    output += child.readAll();
    const std::string text = output.toStdString();
    ASSERT_TRUE(decoding && output.contains(kDecoding)) << text;
    ASSERT_TRUE(finished) << text;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << text;
    EXPECT_EQ(child.exitCode(), 1) << text;
    EXPECT_FALSE(output.contains(kHooksRan)) << text;
    EXPECT_FALSE(output.contains("Sanitizer")) << text;
    EXPECT_FALSE(output.contains("runtime error")) << text;
}

} // namespace

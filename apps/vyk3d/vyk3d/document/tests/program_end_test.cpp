// The end of a program while a read that a cancel left behind is still decoding. The test program
// ends as the application does (VqtApp::endNowIfJobsRemain): at once, with its result, and without
// tearing down anything the read uses, so no sanitizer finds a use of freed memory or a race.
// The test runs this program again as a child (slow_read_child.h).
#include "slow_read_child.h"

#include "libvyk/thread_pool.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdio>
#include <memory>

namespace {

using namespace slow_read;

// The child: a batch whose one photograph is decoding when the load is cancelled and the document
// goes; the test program then ends with the read still decoding.
void leaveAReadDecoding()
{
    pipeline_test::EventLog log;
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(&log);
    ASSERT_TRUE(startASlowRead(*doc));
    doc->cancel();
    ASSERT_TRUE(pipeline_test::waitFor([&] { return log.count(VProgressEvent::End) == 1; }));
    doc.reset();
    std::printf("reads running at the end: %d\n", vyk_threadpool_detached_count());
    std::fflush(stdout);
}

TEST(ProgramEnd, EndsAtOnceBesideAReadStillDecoding)
{
    if (isChild()) {
        leaveAReadDecoding();
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=ProgramEnd.EndsAtOnceBesideAReadStillDecoding") });
    // Bounded by the suite's time-out; a child that hangs at its end is killed then.
    const bool finished = child.waitForFinished(300000);
    if (!finished)
        child.kill();
    child.waitForFinished();
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << qPrintable(output);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains("reads running at the end: 1")) << qPrintable(output);
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << qPrintable(output);
    EXPECT_FALSE(output.contains(kHooksRan)) << qPrintable(output);
    EXPECT_FALSE(output.contains("Sanitizer")) << qPrintable(output);
    EXPECT_FALSE(output.contains("runtime error")) << qPrintable(output);
}

} // namespace

// The end of a program while a read that a cancel left behind is still decoding. The test program
// ends as the application does (VqtApp::endNowIfJobsRemain): at once, with its result, and without
// tearing down anything the read uses, so no sanitizer finds a use of freed memory or a race.
//
// The test runs this program again as a child. The child's photograph is a named pipe fed a little
// at a time, and its last bytes only at an end that runs the exit hooks: such an end would let
// the read finish its decoding beneath the library's clean-up.
#include "pipeline_test_support.h"

#include "libvyk/image.h"
#include "libvyk/png_codec.h"
#include "libvyk/thread_pool.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kChildVariable[] = "VDOC_PROGRAM_END_CHILD";
constexpr char kHooksRan[] = "the exit hooks ran beside a read";

bool isChild()
{
    return std::getenv(kChildVariable) != nullptr;
}

// Feeds the picture into the pipe a kilobyte at a time, all but its last bytes, which only the
// exit watch below lets through.
struct Trickle {
    QByteArray picture;
    QByteArray pipe;
    std::atomic<qsizetype> written { 0 };
    std::atomic<bool> rest { false };
};
Trickle* gTrickle = nullptr;

void feed(Trickle* trickle)
{
    const int fd = ::open(trickle->pipe.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const qsizetype held = 4096;
    while (trickle->written < trickle->picture.size()) {
        const bool rest = trickle->rest;
        const qsizetype end = rest ? trickle->picture.size() : trickle->picture.size() - held;
        const qsizetype n = std::min<qsizetype>(rest ? end : 1024, end - trickle->written);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until the watch says so
            continue;
        }
        const ssize_t done = ::write(fd, trickle->picture.constData() + trickle->written, size_t(n));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        trickle->written += done;
        if (!rest)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a slow disk
    }
    ::close(fd);
}

// Runs only at an end that runs the exit hooks; registered before anything brings the library up,
// so after the library's clean-up. The read gets the rest of its picture, finishes decoding, and
// is waited for.
void exitWatch()
{
    if (!gTrickle)
        return;
    gTrickle->rest = true;
    for (int i = 0; i < 3000 && VWorkerThread::loadThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(stderr, "%s\n", kHooksRan);
}

__attribute__((constructor(101))) void registerExitWatch()
{
    if (isChild())
        std::atexit(exitWatch);
}

// A picture of noise, which compresses little: its file is as long as its pixels.
QByteArray noisePicture(const QString& path, int side)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, side, side);
    uint32_t state = 12345;
    for (int i = 0; i < 4 * side * side; ++i) {
        state = state * 1664525u + 1013904223u;
        image->pixels[i] = uint8_t(state >> 24);
    }
    const bool saved = vyk_image_save_png(image, path.toUtf8().constData(), 1) == 1;
    vyk_image_free(image);
    QFile file(path);
    return saved && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The child: a batch whose one photograph is decoding when the load is cancelled and the document
// goes; the test program then ends with the read still decoding.
void leaveAReadDecoding()
{
    signal(SIGPIPE, SIG_IGN);
    const QString dir = vqt_test::scratchDir(QStringLiteral("program_end"));
    auto* trickle = new Trickle;
    trickle->picture = noisePicture(dir + "/noise.png", 640);
    ASSERT_GT(trickle->picture.size(), 1000000);
    const QString pipe = dir + "/slow.png";
    trickle->pipe = QFile::encodeName(pipe);
    ASSERT_EQ(mkfifo(trickle->pipe.constData(), 0600), 0);
    gTrickle = trickle;
    std::thread(feed, trickle).detach();

    pipeline_test::EventLog log;
    auto doc = std::make_unique<VDocument>();
    doc->workerThread()->setEventReceiver(&log);
    doc->loadImages({ pipe }, QStringLiteral("objects"));
    // The pipe holds 64 KiB: what was written beyond that, the read has taken.
    ASSERT_TRUE(pipeline_test::waitFor([&] { return trickle->written > 128 * 1024; }));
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

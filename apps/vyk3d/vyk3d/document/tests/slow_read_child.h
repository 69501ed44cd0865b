// The child side of the tests of a program's end beside a read still decoding: the test program
// runs itself again as a child (kChildVariable set), whose photograph is a named pipe fed a little
// at a time. The pipe's last bytes come only at an end that runs the exit hooks: such an end would
// let the read finish its decoding beneath the library's clean-up, and says so (kHooksRan).
// Include it in one source of a test program only: it registers the exit watch of the child.
#pragma once

#include "pipeline_test_support.h"

#include "libvyk/image.h"
#include "libvyk/png_codec.h"

#include <gtest/gtest.h>

#include <QFile>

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

namespace slow_read {

constexpr char kChildVariable[] = "VDOC_PROGRAM_END_CHILD";
constexpr char kHooksRan[] = "the exit hooks ran beside a read";

inline bool isChild()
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
inline Trickle* gTrickle = nullptr;

inline void feed(Trickle* trickle)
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
inline void exitWatch()
{
    if (!gTrickle)
        return;
    gTrickle->rest = true;
    for (int i = 0; i < 3000 && VWorkerThread::loadThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(stderr, "%s\n", kHooksRan);
}

__attribute__((constructor(101))) inline void registerExitWatch()
{
    if (isChild())
        std::atexit(exitWatch);
}

// A picture of noise, which compresses little: its file is as long as its pixels.
inline QByteArray noisePicture(const QString& path, int side)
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

// Starts the document's load of one photograph, a pipe fed slowly, and returns once the read has
// taken a good part of it: it is decoding then, and stays so until the exit watch lets the rest
// through. Fails the case (and returns false) where that does not happen.
inline bool startASlowRead(VDocument& doc)
{
    signal(SIGPIPE, SIG_IGN);
    const QString dir = vqt_test::scratchDir(QStringLiteral("program_end"));
    auto* trickle = new Trickle;
    trickle->picture = noisePicture(dir + "/noise.png", 640);
    EXPECT_GT(trickle->picture.size(), 1000000);
    const QString pipe = dir + "/slow.png";
    trickle->pipe = QFile::encodeName(pipe);
    EXPECT_EQ(mkfifo(trickle->pipe.constData(), 0600), 0);
    if (trickle->picture.size() <= 1000000 || !QFile::exists(pipe))
        return false;
    gTrickle = trickle;
    std::thread(feed, trickle).detach();
    doc.loadImages({ pipe }, QStringLiteral("objects"));
    // The pipe holds 64 KiB: what was written beyond that, the read has taken.
    const bool decoding = pipeline_test::waitFor([&] { return trickle->written > 128 * 1024; });
    EXPECT_TRUE(decoding);
    return decoding;
}

} // namespace slow_read

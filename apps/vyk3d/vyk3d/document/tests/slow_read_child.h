// The child side of the tests of a program's end beside a read still decoding: the test program
// runs itself again as a child (kChildVariable set), whose photograph is a named pipe fed a little
// at a time (slow_pipe.h). The pipe's last bytes come only at an end that runs the exit hooks: such
// an end would let the read finish its decoding beneath the library's clean-up, and says so
// (kHooksRan).
// Include it in one source of a test program only: it registers the exit watch of the child.
#pragma once

#include "pipeline_test_support.h"
#include "slow_pipe.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>


namespace slow_read {

constexpr char kChildVariable[] = "VDOC_PROGRAM_END_CHILD";
constexpr char kHooksRan[] = "the exit hooks ran beside a read";

inline bool isChild()
{
    return std::getenv(kChildVariable) != nullptr;
}

using slow_pipe::Trickle;
inline Trickle* gTrickle = nullptr;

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

// Starts the document's load of one photograph, a pipe fed slowly, and returns once the read has
// taken a good part of it: it is decoding then, and stays so until the exit watch lets the rest
// through. Fails the case (and returns false) where that does not happen.
inline bool startASlowRead(VDocument& doc)
{
    auto* trickle = new Trickle;
    if (!slow_pipe::make(*trickle, vqt_test::scratchDir(QStringLiteral("program_end")))) {
        ADD_FAILURE() << "no picture or no pipe";
        return false;
    }
    gTrickle = trickle;
    std::thread(slow_pipe::feed, trickle).detach();
    doc.loadImages({ QFile::decodeName(trickle->pipe) }, QStringLiteral("objects"));
    // The pipe holds 64 KiB: what was written beyond that, the read has taken.
    const bool decoding = pipeline_test::waitFor([&] { return trickle->written > 128 * 1024; });
    EXPECT_TRUE(decoding);
    return decoding;
}

} // namespace slow_read

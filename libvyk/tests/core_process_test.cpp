// Behaviour at process exit and on a single processor, each observed in a child process so that
// the parent's exit and processor set stay untouched.
#include "libvyk/core.h"

#include "libvyk/pool.h"
#include "libvyk/stream_file.h"
#include "libvyk/sysinfo.h"
#include "libvyk/tests/test_support.h"
#include "libvyk/thread.h"
#include "libvyk/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int report_fd = -1;
VykPool* exit_slot = nullptr;

void say(const char* text)
{
    if (write(report_fd, text, std::char_traits<char>::length(text)) < 0)
        std::_Exit(90);
}

struct ChildResult {
    bool exited = false;
    int code = -1;
    std::string output;
};

// Runs body in a child with its output pipe in report_fd; kills it after timeout_s seconds.
template <class Body> ChildResult run_child(Body body, int timeout_s = 20)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        report_fd = fds[1];
        body();
        std::_Exit(91); // body must end the process itself
    }
    close(fds[1]);
    ChildResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(fds[0]);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // polling up to the deadline
    }
    char buffer[256];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    result.exited = WIFEXITED(status);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void registered_first()
{
    say("first;");
}

void registered_middle()
{
    say("middle;");
}

void registered_last()
{
    // Runs before the library's hooks, so the library still works here.
    static int counter = 0;
    say(vyk_atomic_inc(&counter) == 1 && vyk_pool_alloc(exit_slot) ? "last;" : "last:library-gone;");
}

TEST(CoreProcessTest, ExitHooksRunInReverseOrder)
{
    const ChildResult child = run_child([] {
        vyk_atexit(registered_first); // before the core exists: runs after its clean-up
        vyk_init();
        vyk_atexit(registered_middle);
        vyk_pool_new_once(&exit_slot, 16, 128);
        vyk_atexit(registered_last);
        std::exit(0);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
    EXPECT_EQ(child.output, "last;middle;first;");
}

// Module initialisers share vyk_module_init: these probes count bring-ups and report hooks.
std::atomic<int> bring_ups { 0 };
VykModuleState racing_module {};
VykModuleState failing_module {};

int slow_bring_up()
{
    bring_ups.fetch_add(1);
    // Long enough for the other callers to arrive while the first one is still at it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 1;
}

int failing_bring_up()
{
    return 0;
}

void racing_hook()
{
    say("racing-hook;");
}

void failing_hook()
{
    say("failing-hook;");
}

TEST(CoreProcessTest, ModuleInitialiserBringsUpOnceAndRegistersItsHookOnce)
{
    const ChildResult child = run_child([] {
        std::vector<std::thread> threads;
        std::atomic<int> usable { 0 };
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&usable] {
                usable += vyk_module_init(&racing_module, slow_bring_up, racing_hook);
            });
        for (std::thread& t : threads)
            t.join();
        if (usable != 8 || bring_ups != 1)
            std::_Exit(3);
        // Brought up again after its clean-up: a second bring-up, but no second hook.
        if (vyk_module_cleanup(&racing_module) != 1 || vyk_module_cleanup(&racing_module) != 0)
            std::_Exit(4);
        if (vyk_module_init(&racing_module, slow_bring_up, racing_hook) != 1 || bring_ups != 2)
            std::_Exit(5);
        // A failed bring-up is retried, its hook registered once.
        for (int i = 0; i < 3; ++i)
            if (vyk_module_init(&failing_module, failing_bring_up, failing_hook) != 0)
                std::_Exit(6);
        std::exit(0);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
    EXPECT_EQ(child.output, "failing-hook;racing-hook;");
}

int slow_counting_job(void* argument)
{
    vyk_sleep(200); // still running when the process starts to exit
    vyk_atomic_inc(static_cast<int*>(argument)); // needs the global lock while exit is under way
    return 0;
}

TEST(CoreProcessTest, ExitWithJobsInFlightDoesNotHang)
{
    const ChildResult child = run_child(
        [] {
            static int counter = 0;
            vyk_init();
            for (int i = 0; i < 4; ++i)
                vyk_parallel_submit(slow_counting_job, &counter);
            std::exit(0);
        },
        20);
    ASSERT_TRUE(child.exited) << "exit hung or crashed";
    EXPECT_EQ(child.code, 0);
}

// A detached job (a read that a cancel left behind) that waits, then allocates from a pool of the
// library and takes its lock, on a thread of its own.
struct DetachedProbe {
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    bool done = false;
};
DetachedProbe* detached_probe = nullptr;
VykPool* detached_slot = nullptr;

int waiting_pool_job(void* argument)
{
    auto* probe = static_cast<DetachedProbe*>(argument);
    {
        std::unique_lock lock(probe->mutex);
        probe->changed.wait(lock, [probe] { return probe->go; });
    }
    vyk_pool_new_once(&detached_slot, 16, 128);
    void* atom = vyk_pool_alloc(detached_slot);
    vyk_lock();
    vyk_unlock();
    vyk_pool_dealloc(detached_slot, atom);
    std::lock_guard lock(probe->mutex);
    probe->done = atom != nullptr;
    probe->changed.notify_all();
    return 0;
}

// Registered before the core comes up, so it runs after the core's clean-up: lets the job go on,
// and waits for it.
void release_detached_probe()
{
    DetachedProbe* probe = detached_probe;
    std::unique_lock lock(probe->mutex);
    probe->go = true;
    probe->changed.notify_all();
    const bool done = probe->changed.wait_for(lock, std::chrono::seconds(15), [probe] { return probe->done; });
    say(done ? "job-done;" : "job-stuck;");
}

void say_hook()
{
    say("hook;");
}

// The C library's own exit, past the thread pool's: the end that a return from main takes.
[[noreturn]] void exit_through_the_hooks(int code)
{
    const auto libc_exit = reinterpret_cast<void (*)(int)>(dlsym(RTLD_NEXT, "exit"));
    if (libc_exit)
        libc_exit(code);
    std::_Exit(92);
}

// An end through the exit hooks while a detached job still runs: the core's clean-up leaves its
// pools and lock to the job, which uses them after the clean-up has run.
TEST(CoreProcessTest, TheCleanUpFreesNothingWhileADetachedJobRuns)
{
    const ChildResult child = run_child([] {
        vyk_atexit(release_detached_probe);
        vyk_init();
        vyk_pool_new_once(&detached_slot, 16, 128);
        detached_probe = new DetachedProbe;
        if (vyk_threadpool_run_detached(waiting_pool_job, detached_probe) != 1)
            std::_Exit(3);
        exit_through_the_hooks(0);
    });
    ASSERT_TRUE(child.exited) << child.output;
    EXPECT_EQ(child.code, 0);
    EXPECT_EQ(child.output, "job-done;");
}

// The end beside a detached job still running ends the process at once with the code, running no
// exit hook; with none running it returns, and the exit goes on as usual.
TEST(CoreProcessTest, TheEndNowLeavesOnlyWhileADetachedJobRuns)
{
    for (const bool running : { true, false }) {
        const ChildResult child = run_child([running] {
            vyk_init();
            vyk_atexit(say_hook);
            detached_probe = new DetachedProbe;
            if (running && vyk_threadpool_run_detached(waiting_pool_job, detached_probe) != 1)
                std::_Exit(3);
            vyk_exit_now_if_detached(7);
            say("returned;");
            std::exit(0);
        });
        ASSERT_TRUE(child.exited) << running << " " << child.output;
        EXPECT_EQ(child.code, running ? 7 : 0) << running;
        EXPECT_EQ(child.output, running ? "" : "returned;hook;") << running;
    }
}

// The exit() that the dynamic linker gives a library calling it (the toolkit, when its display
// goes); the child ends with 3 where there is none.
using ExitFunc = void (*)(int);
ExitFunc exit_of_libraries()
{
    const auto found = reinterpret_cast<ExitFunc>(dlsym(RTLD_DEFAULT, "exit"));
    if (!found)
        std::_Exit(3);
    return found;
}

// Writes "buffered;" to the report through a stream of its own, where it stays in the stream's
// buffer until the end flushes it; the child ends with 5 where that fails.
void report_buffered()
{
    FILE* out = fdopen(dup(report_fd), "w");
    if (!out || setvbuf(out, nullptr, _IOFBF, 4096) != 0 || std::fputs("buffered;", out) < 0)
        std::_Exit(5);
}

// exit() from anywhere (here through the symbol that the dynamic linker gives a library calling
// it, as the toolkit does when its display goes) ends the process at once with its code while a
// detached job runs, with the standard streams flushed and no hook run; otherwise the exit goes on
// as usual. From the main thread and from another.
TEST(CoreProcessTest, AnExitFromAnywhereEndsAtOnceWhileADetachedJobRuns)
{
    struct Case {
        bool running;
        bool other_thread;
        const char* output;
    };
    const Case cases[] = {
        { true, false, "buffered;" },
        { true, true, "buffered;" },
        { false, false, "hook;buffered;" },
        { false, true, "hook;buffered;" },
    };
    for (const Case& c : cases) {
        const ChildResult child = run_child([c] {
            const ExitFunc exit_as_a_library = exit_of_libraries();
            vyk_init();
            vyk_atexit(say_hook);
            detached_probe = new DetachedProbe;
            if (c.running && vyk_threadpool_run_detached(waiting_pool_job, detached_probe) != 1)
                std::_Exit(4);
            report_buffered();
            if (c.other_thread)
                std::thread([exit_as_a_library] { exit_as_a_library(6); }).join();
            else
                exit_as_a_library(6);
        });
        ASSERT_TRUE(child.exited) << c.running << c.other_thread << " " << child.output;
        EXPECT_EQ(child.code, 6) << c.running << c.other_thread;
        EXPECT_EQ(child.output, c.output) << c.running << c.other_thread;
    }
}

// A detached job blocked in a read of a library file stream (a named pipe that nobody writes) holds
// the stream's lock while it waits. An exit() ends at once with its code all the same, and writes
// the buffer of a stream that nobody holds.
struct BlockedRead {
    std::string path;
    std::atomic<FILE*> file { nullptr };
};

int blocked_stream_read_job(void* argument)
{
    auto* blocked = static_cast<BlockedRead*>(argument);
    VykStream* stream = vyk_filestream_open(blocked->path.c_str(), 0);
    if (!stream)
        return 0;
    blocked->file.store(static_cast<FILE*>(vyk_stream_get_handle(stream)));
    char byte = 0;
    vyk_stream_read(stream, &byte, 1);
    vyk_filestream_close(stream);
    return 0;
}

TEST(CoreProcessTest, AnExitEndsAtOnceBesideAJobBlockedInAFileStreamRead)
{
    const vyk_test::ScratchDir dir("vyk_blocked_read");
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ChildResult child = run_child([&fifo] {
        // Held open for writing by the process itself, so the job's open returns and its read waits.
        if (open(fifo.c_str(), O_RDWR | O_CLOEXEC) < 0)
            std::_Exit(3);
        auto* blocked = new BlockedRead;
        blocked->path = fifo;
        if (vyk_threadpool_run_detached(blocked_stream_read_job, blocked) != 1)
            std::_Exit(4);
        // The job holds its stream's lock once the lock cannot be had here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (;;) {
            FILE* held = blocked->file.load();
            if (held && ftrylockfile(held) != 0)
                break;
            if (held)
                funlockfile(held);
            if (std::chrono::steady_clock::now() > deadline)
                std::_Exit(6);
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polling up to the deadline
        }
        report_buffered();
        exit_of_libraries()(8);
    });
    ASSERT_TRUE(child.exited) << "the end waited for the blocked read's stream";
    EXPECT_EQ(child.code, 8);
    EXPECT_EQ(child.output, "buffered;");
}

struct InlineProbe {
    unsigned submitter;
    bool ran = false;
    bool same_thread = false;
};

int probe_job(void* argument)
{
    auto* probe = static_cast<InlineProbe*>(argument);
    probe->ran = true;
    probe->same_thread = vyk_thread_current_id() == probe->submitter;
    return 0;
}

TEST(CoreProcessTest, OneProcessorRunsJobsInTheCaller)
{
    const ChildResult child = run_child([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0 || vyk_cpu_count() != 1)
            std::_Exit(2);
        vyk_init();
        for (int i = 0; i < 3000; ++i) {
            InlineProbe probe { vyk_thread_current_id() };
            vyk_parallel_submit(probe_job, &probe);
            if (!probe.ran || !probe.same_thread)
                std::_Exit(3);
        }
        vyk_parallel_wait();
        std::exit(0);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
}

} // namespace

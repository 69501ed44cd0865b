#include "libvyk/thread_pool.h"

#include "libvyk/core.h"
#include "libvyk/debug.h"
#include "libvyk/sysinfo.h"
#include "libvyk/thread.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

struct Worker {
    int index = 0;
    VykThreadPool* pool = nullptr;
    int busy = 0; // guarded by mutex
    VykThread* thread = nullptr;
    VykMutex* mutex = nullptr; // kind 0; guards busy, job and argument
    VykSemaphore* wake = nullptr;
    int jobs_completed = 0;
    VykJobFunc job = nullptr; // null is the exit signal
    void* argument = nullptr;
};

} // namespace

struct VykThreadPool {
    int n = 0;
    Worker* workers = nullptr; // absent in inline mode (n <= 1)
    VykMutex* mutex = nullptr; // kind 0; lock order: pool mutex before a worker mutex
    int stack_size = 0;
    VykSemaphore* free_workers = nullptr; // one unit per worker ready for a job
    std::atomic<int> busy_count { 0 }; // changed only under the pool mutex
    std::mutex idle_guard; // wakes vyk_threadpool_wait when busy_count reaches 0
    std::condition_variable idle;
};

namespace {

uintptr_t address_of(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Set on every pool's worker threads.
thread_local bool is_worker = false;

int vyk_threadpool_worker(void* record)
{
    is_worker = true;
    auto* worker = static_cast<Worker*>(record);
    VykThreadPool* pool = worker->pool;
    for (;;) {
        vyk_semaphore_release(pool->free_workers, 1);
        vyk_semaphore_wait(worker->wake, -1);
        vyk_mutex_lock(worker->mutex);
        const VykJobFunc job = worker->job;
        void* argument = worker->argument;
        vyk_mutex_unlock(worker->mutex);
        if (!job) {
            vyk_trace("thread 0x%" PRIXPTR " : %u got exit signal\n", address_of(pool),
                static_cast<unsigned>(worker->index));
            return 0;
        }
        job(argument);

        vyk_mutex_lock(pool->mutex);
        vyk_mutex_lock(worker->mutex);
        ++worker->jobs_completed;
        worker->busy = 0;
        vyk_mutex_unlock(worker->mutex);
        const bool idle = --pool->busy_count == 0;
        vyk_mutex_unlock(pool->mutex);
        if (idle) {
            std::lock_guard lock(pool->idle_guard);
            pool->idle.notify_all();
        }
    }
}

// Sends every worker that has a thread its exit signal, then joins them with no lock held, and
// frees the workers' objects and the pool's own. Each worker ends once its current job returns.
void stop_workers(VykThreadPool* pool, int made)
{
    vyk_mutex_lock(pool->mutex);
    vyk_trace("statistics for threadpool 0x%" PRIXPTR ":\n", address_of(pool));
    for (int i = 0; i < made; ++i) {
        Worker& worker = pool->workers[i];
        vyk_mutex_lock(worker.mutex);
        worker.job = nullptr;
        worker.argument = nullptr;
        vyk_semaphore_release(worker.wake, 1);
        vyk_mutex_unlock(worker.mutex);
    }
    vyk_mutex_unlock(pool->mutex);

    for (int i = 0; i < made; ++i) {
        Worker& worker = pool->workers[i];
        vyk_thread_join(worker.thread, -1);
        vyk_thread_free(worker.thread);
        vyk_trace("thread %2u: %u jobs completed\n", static_cast<unsigned>(worker.index),
            static_cast<unsigned>(worker.jobs_completed));
        vyk_mutex_free(worker.mutex);
        vyk_semaphore_free(worker.wake);
    }
    vyk_semaphore_free(pool->free_workers);
    vyk_mutex_free(pool->mutex);
    delete[] pool->workers;
    pool->free_workers = nullptr;
    pool->mutex = nullptr;
    pool->workers = nullptr;
}

// Starts the n workers; false (with everything undone) when an object cannot be made.
bool start_workers(VykThreadPool* pool, unsigned stack_size)
{
    pool->workers = new (std::nothrow) Worker[pool->n];
    pool->mutex = vyk_mutex_new(0);
    pool->free_workers = vyk_semaphore_new(pool->n, 0);
    if (!pool->workers || !pool->mutex || !pool->free_workers) {
        delete[] pool->workers;
        vyk_mutex_free(pool->mutex);
        vyk_semaphore_free(pool->free_workers);
        pool->workers = nullptr;
        pool->mutex = nullptr;
        pool->free_workers = nullptr;
        return false;
    }
    for (int i = 0; i < pool->n; ++i) {
        Worker& worker = pool->workers[i];
        worker.index = i;
        worker.pool = pool;
        worker.wake = vyk_semaphore_new(pool->n, 0);
        worker.mutex = vyk_mutex_new(0);
        worker.thread = worker.wake && worker.mutex
            ? vyk_thread_new(vyk_threadpool_worker, &worker, stack_size)
            : nullptr;
        if (!worker.thread) {
            vyk_mutex_free(worker.mutex);
            vyk_semaphore_free(worker.wake);
            stop_workers(pool, i);
            return false;
        }
        vyk_thread_resume(worker.thread);
    }
    return true;
}

} // namespace

VykThreadPool* vyk_threadpool_new(int n, int stack_size)
{
    auto* pool = new (std::nothrow) VykThreadPool;
    if (!pool)
        return nullptr;
    pool->n = n == 0 ? vyk_cpu_count() : n;
    if (pool->n <= 1)
        return pool;
    pool->stack_size = stack_size;
    // Without its threads a pool still works, in the caller.
    if (!start_workers(pool, stack_size > 0 ? static_cast<unsigned>(stack_size) : 0u))
        pool->n = 1;
    return pool;
}

void vyk_threadpool_submit(VykThreadPool* pool, VykJobFunc job, void* argument)
{
    if (!pool || !job)
        return;
    if (pool->n <= 1) {
        job(argument);
        return;
    }
    vyk_semaphore_wait(pool->free_workers, -1);
    vyk_mutex_lock(pool->mutex);
    for (int i = 0; i < pool->n; ++i) {
        Worker& worker = pool->workers[i];
        vyk_mutex_lock(worker.mutex);
        if (!worker.busy) {
            worker.job = job;
            worker.argument = argument;
            worker.busy = 1;
            ++pool->busy_count;
            vyk_semaphore_release(worker.wake, 1);
            vyk_mutex_unlock(worker.mutex);
            break;
        }
        vyk_mutex_unlock(worker.mutex);
    }
    vyk_mutex_unlock(pool->mutex);
}

void vyk_threadpool_wait(VykThreadPool* pool)
{
    if (!pool || pool->n <= 1)
        return;
    std::unique_lock lock(pool->idle_guard);
    pool->idle.wait(lock, [pool] { return pool->busy_count.load() == 0; });
}

int vyk_threadpool_size(const VykThreadPool* pool)
{
    return pool ? pool->n : 0;
}

int vyk_threadpool_is_worker(void)
{
    return is_worker ? 1 : 0;
}

namespace {

// The threads of the jobs run by vyk_threadpool_run_detached until they are joined. Nobody waits for
// a job, but a thread whose job has returned is joined at the next run, count or exit: only then
// has it let go of everything (its thread-local data goes after the job). Never destroyed: a thread
// may still run while the process exits, and a thread object destroyed unjoined ends the process.
struct DetachedThreads {
    std::mutex mutex;
    std::vector<std::thread> threads; // made and not taken for joining yet
    std::vector<std::thread::id> returned; // of those, the ones whose job has returned
    int joining = 0; // taken off threads by a caller that has not finished joining them
};

DetachedThreads& detached_threads()
{
    static DetachedThreads* const threads = new DetachedThreads;
    return *threads;
}

// Joins the threads whose job has returned, with no lock held; returns the threads not joined yet,
// those another caller is joining among them, so that 0 means that none is left.
int join_returned_threads()
{
    DetachedThreads& detached = detached_threads();
    for (;;) {
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(detached.mutex);
            for (const std::thread::id id : detached.returned) {
                const auto it = std::find_if(detached.threads.begin(), detached.threads.end(),
                    [id](const std::thread& thread) { return thread.get_id() == id; });
                if (it != detached.threads.end()) {
                    ended.push_back(std::move(*it));
                    detached.threads.erase(it);
                }
            }
            detached.returned.clear();
            if (ended.empty())
                return static_cast<int>(detached.threads.size()) + detached.joining;
            detached.joining += static_cast<int>(ended.size());
        }
        for (std::thread& thread : ended)
            thread.join();
        std::lock_guard lock(detached.mutex);
        detached.joining -= static_cast<int>(ended.size());
    }
}

void join_returned_threads_at_exit()
{
    join_returned_threads();
}

} // namespace

int vyk_threadpool_run_detached(VykJobFunc job, void* argument)
{
    if (!job)
        return 0;
    // A program whose jobs have all returned by its end leaves no thread unjoined.
    static const bool hooked = std::atexit(join_returned_threads_at_exit) == 0;
    (void)hooked;
    join_returned_threads();
    DetachedThreads& detached = detached_threads();
    // The thread reports its return under the lock under which it is listed, so it is listed first.
    std::lock_guard lock(detached.mutex);
    try {
        detached.threads.emplace_back([job, argument, &detached] {
            // A job's own parallel jobs run in it, as on a pool's worker.
            is_worker = true;
            job(argument);
            std::lock_guard lock(detached.mutex);
            detached.returned.push_back(std::this_thread::get_id());
        });
    } catch (const std::system_error&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int vyk_threadpool_detached_count(void)
{
    return join_returned_threads();
}

// Every exit() of the process, also one that a library calls from inside its own loop (the
// toolkit's, when its display connection breaks), comes here first: a detached job may still be
// running, and the exit hooks and static destructors would tear down what it uses (pools, fonts,
// the toolkit's globals) beneath it. While one runs the process ends at once with the code;
// otherwise the C library's exit goes on as usual. The definition takes the place of the C
// library's for the whole process: programs export it (-Wl,--export-dynamic-symbol=exit), so that
// libraries loaded later bind to it as well.
extern "C" void exit(int code) noexcept
{
    using ExitFunc = void (*)(int);
    static const ExitFunc libc_exit = reinterpret_cast<ExitFunc>(dlsym(RTLD_NEXT, "exit"));
    vyk_exit_now_if_detached(code);
    if (libc_exit)
        libc_exit(code);
    std::fflush(nullptr);
    std::_Exit(code);
}

void vyk_threadpool_free(VykThreadPool* pool)
{
    if (!pool)
        return;
    if (pool->n > 1 && pool->workers)
        stop_workers(pool, pool->n);
    delete pool;
}

/*
 * Provides mutexes, counting semaphores and suspended-start threads over pthreads and POSIX
 * semaphores. A thread record is shared by its creator and the new thread under its guard. The new
 * thread records its id and waits until resume or terminate moves its gate off suspended, then
 * either runs the start function or returns at once. Terminate and free wait on the same condition
 * variable for the ended flag, and free joins and deletes only afterwards. Kind 0 mutexes pair a
 * binary semaphore with atomic held and owner fields, and kind 1 mutexes use std::recursive_mutex.
 */
#include "libvyk/thread.h"

#include "libvyk/debug.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <limits.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// The kind field picks which of the two locks the functions use. The semaphore is set up for every
// mutex by vyk_mutex_new.
struct VykMutex {
    int kind = 1;
    std::recursive_mutex recursive; // kind 1
    // Kind 0: a binary semaphore, since any thread may release it; owner is only ever compared with
    // the calling thread's id, and only the owner itself can find its own id there.
    sem_t gate;
    std::atomic<bool> held { false };
    std::atomic<unsigned> owner { 0 };
};

// The sem_t holds the count, and maximum bounds what releases may add.
struct VykSemaphore {
    sem_t count;
    int maximum = 0;
    std::mutex raising; // serialises releases so the test against the maximum holds
};

namespace {

// Resume and terminate both act only on suspended, so the gate leaves that state once.
enum class Gate { suspended, resumed, cancelled };

} // namespace

// The record is shared by the creating side and the thread it describes, and it must outlive the
// thread's routine.
struct VykThread {
    VykThreadFunc start = nullptr;
    void* argument = nullptr;
    pthread_t handle {};
    unsigned stack_size = 0;

    // Everything below is guarded by guard.
    mutable std::mutex guard;
    std::condition_variable changed;
    unsigned id = 0;
    // running is 1 from resume until the start function returns. finished becomes 1 when the
    // routine ends or terminate returns.
    int running = 0;
    int finished = 0;
    int priority = 0;
    // Nice value seen at start; priority classes are offsets from it.
    int base_nice = 0;
    Gate gate = Gate::suspended;
    bool started = false; // the thread has recorded its id
    bool ended = false; // the thread routine no longer runs caller code and is about to return
};

namespace {

// Waits on cv until done() holds or the time-out (milliseconds, negative without limit) expires.
template <class Pred>
bool wait_for_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int timeout_ms, Pred done)
{
    if (timeout_ms < 0) {
        cv.wait(lock, done);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
}

// Runs on the new thread: it publishes its id, waits at the gate, then runs or skips the start
// function.
void* vyk_thread_entry(void* record)
{
    auto* thread = static_cast<VykThread*>(record);
    {
        std::unique_lock lock(thread->guard);
        thread->id = vyk_thread_current_id();
        // Reads the nice value for this thread's id.
        thread->base_nice = getpriority(PRIO_PROCESS, thread->id);
        thread->started = true;
        thread->changed.notify_all();
        // Blocks until vyk_thread_resume or vyk_thread_terminate moves the gate.
        thread->changed.wait(lock, [thread] { return thread->gate != Gate::suspended; });
        if (thread->gate == Gate::cancelled) {
            // A cancelled thread never ran, so running stays 0.
            thread->finished = 1;
            thread->ended = true;
            thread->changed.notify_all();
            return nullptr;
        }
    }
    // The start function runs without the guard held, so other threads can query and resume
    // meanwhile.
    if (thread->start)
        thread->start(thread->argument);
    std::lock_guard lock(thread->guard);
    thread->running = 0;
    thread->finished = 1;
    thread->ended = true;
    thread->changed.notify_all();
    return nullptr;
}

} // namespace

VykMutex* vyk_mutex_new(int kind)
{
    auto* mutex = new (std::nothrow) VykMutex;
    if (!mutex)
        return nullptr;
    mutex->kind = kind;
    // Count 1 makes the semaphore binary; pshared 0 keeps it within this process.
    if (sem_init(&mutex->gate, 0, 1) != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void vyk_mutex_free(VykMutex* mutex)
{
    if (!mutex)
        return;
    sem_destroy(&mutex->gate);
    delete mutex;
}

namespace {

bool owned_by_caller(const VykMutex* mutex)
{
    return mutex->held.load(std::memory_order_acquire)
        && mutex->owner.load(std::memory_order_relaxed) == vyk_thread_current_id();
}

// The owner is stored before the release store of held, so a reader that sees held through acquire
// also sees the owner.
void take_ownership(VykMutex* mutex)
{
    mutex->owner.store(vyk_thread_current_id(), std::memory_order_relaxed);
    mutex->held.store(true, std::memory_order_release);
}

} // namespace

void vyk_mutex_lock(VykMutex* mutex)
{
    if (!mutex)
        return;
    if (mutex->kind != 0) {
        mutex->recursive.lock();
        return;
    }
    // The owner's re-lock returns without counting, so one unlock releases the mutex.
    if (owned_by_caller(mutex))
        return;
    // Retries when a signal interrupts the wait.
    while (sem_wait(&mutex->gate) != 0)
        if (errno != EINTR)
            return; // not acquired: no owner is recorded
    take_ownership(mutex);
}

void vyk_mutex_unlock(VykMutex* mutex)
{
    if (!mutex)
        return;
    if (mutex->kind != 0) {
        mutex->recursive.unlock();
        return;
    }
    // Releasing a mutex that is not held would let two threads in later.
    if (!mutex->held.exchange(false, std::memory_order_acq_rel))
        return;
    // The owner is cleared before the post, so the next taker records its own id.
    mutex->owner.store(0, std::memory_order_relaxed);
    sem_post(&mutex->gate);
}

int vyk_mutex_trylock(VykMutex* mutex)
{
    if (!mutex)
        return 0;
    if (mutex->kind != 0)
        return mutex->recursive.try_lock() ? 1 : 0;
    // The owner gets 0 although it holds the mutex, and sem_trywait never blocks.
    if (owned_by_caller(mutex) || sem_trywait(&mutex->gate) != 0)
        return 0;
    take_ownership(mutex);
    return 1;
}

int vyk_mutex_is_locked(VykMutex* mutex)
{
    if (!mutex)
        return 0;
    if (mutex->kind != 0) {
        // A recursive try_lock also succeeds for the holder, which therefore gets 0 after the
        // matching unlock.
        if (!mutex->recursive.try_lock())
            return 1;
        mutex->recursive.unlock();
        return 0;
    }
    return mutex->held.load(std::memory_order_acquire) && !owned_by_caller(mutex) ? 1 : 0;
}

int vyk_mutex_kind(const VykMutex* mutex)
{
    return mutex ? mutex->kind : 0;
}

VykSemaphore* vyk_semaphore_new(int maximum, int initial)
{
    auto* semaphore = new (std::nothrow) VykSemaphore;
    if (!semaphore)
        return nullptr;
    semaphore->maximum = std::max(maximum, 0);
    // With maximum 4, initial 9 starts at 4 and initial -3 starts at 0.
    const int start = initial == -1 ? semaphore->maximum : std::clamp(initial, 0, semaphore->maximum);
    if (sem_init(&semaphore->count, 0, static_cast<unsigned>(start)) != 0) {
        delete semaphore;
        return nullptr;
    }
    return semaphore;
}

void vyk_semaphore_free(VykSemaphore* semaphore)
{
    if (!semaphore)
        return;
    sem_destroy(&semaphore->count);
    delete semaphore;
}

int vyk_semaphore_wait(VykSemaphore* semaphore, int timeout_ms)
{
    if (!semaphore)
        return 1;
    if (timeout_ms == 0)
        return sem_trywait(&semaphore->count) == 0 || errno != EAGAIN ? 1 : 0;
    if (timeout_ms < 0) {
        // Retries on EINTR and reports 1 whatever else happens.
        while (sem_wait(&semaphore->count) != 0 && errno == EINTR) { }
        return 1;
    }
    timespec deadline;
    // The deadline is absolute on the monotonic clock. Adding 2500 ms to 10 s 800 ms gives 12 s
    // 1300 ms, normalised to 13 s 300 ms.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    int result;
    while ((result = sem_clockwait(&semaphore->count, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) { }
    // Only ETIMEDOUT reports 0.
    return result == 0 || errno != ETIMEDOUT ? 1 : 0;
}

int vyk_semaphore_release(VykSemaphore* semaphore, int n)
{
    if (!semaphore || n <= 0)
        return 0;
    // Waits only lower the count, so a test passed under the lock stays true until the posts.
    std::lock_guard lock(semaphore->raising);
    int value = 0;
    sem_getvalue(&semaphore->count, &value);
    // POSIX lets sem_getvalue report waiters as a negative value, which counts as 0 here. With
    // maximum 4, value 3 and n 2, 3 > 2 refuses the release.
    if (std::max(value, 0) > semaphore->maximum - n)
        return 0;
    for (int i = 0; i < n; ++i)
        sem_post(&semaphore->count);
    return 1;
}

VykThread* vyk_thread_new(VykThreadFunc start, void* argument, unsigned stack_size)
{
    auto* thread = new (std::nothrow) VykThread;
    if (!thread)
        return nullptr;
    thread->start = start;
    thread->argument = argument;
    thread->stack_size = stack_size;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stack_size) {
        const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        // The size is at least PTHREAD_STACK_MIN and is rounded up to whole pages. With 4096-byte
        // pages, 70000 becomes 73728 when that is above the minimum.
        size_t size = std::max<size_t>(stack_size, PTHREAD_STACK_MIN);
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    const int created = pthread_create(&thread->handle, &attr, vyk_thread_entry, thread);
    pthread_attr_destroy(&attr);
    // No thread was made, so nothing else refers to the record.
    if (created != 0) {
        delete thread;
        return nullptr;
    }
    std::unique_lock lock(thread->guard);
    // Waits until the thread has stored its id and base_nice, so callers can read both once this
    // returns.
    thread->changed.wait(lock, [thread] { return thread->started; });
    return thread;
}

int vyk_thread_resume(VykThread* thread)
{
    if (!thread)
        return 0;
    {
        std::lock_guard lock(thread->guard);
        // A second resume, or a resume after terminate, returns 0.
        if (thread->gate != Gate::suspended)
            return 0;
        thread->gate = Gate::resumed;
        thread->running = 1;
    }
    // Notifies after the guard is released, so the woken thread can take it at once.
    thread->changed.notify_all();
    return 1;
}

int vyk_thread_join(VykThread* thread, int timeout_ms)
{
    if (!thread)
        return 1;
    // Waiting on itself would never end.
    if (pthread_equal(thread->handle, pthread_self())) {
        vyk_trace("thread can't to wait on itself\n");
        return 0;
    }
    std::unique_lock lock(thread->guard);
    // A thread never resumed counts as done at once.
    if (thread->finished || !thread->running)
        return 1;
    return wait_for_ms(thread->changed, lock, timeout_ms, [thread] { return thread->finished != 0; }) ? 1 : 0;
}

int vyk_thread_terminate(VykThread* thread)
{
    // The calling thread would wait forever for its own ended flag.
    if (!thread || pthread_equal(thread->handle, pthread_self()))
        return 0;
    std::unique_lock lock(thread->guard);
    // A suspended thread is released to return without running. A running one is only waited for.
    if (thread->gate == Gate::suspended) {
        thread->gate = Gate::cancelled;
        thread->changed.notify_all();
    }
    thread->changed.wait(lock, [thread] { return thread->ended; });
    thread->running = 0;
    thread->finished = 1;
    return 1;
}

void vyk_thread_free(VykThread* thread)
{
    if (!thread)
        return;
    // Detaching marks the thread so the system reclaims it when it ends; the record is not
    // deleted.
    if (pthread_equal(thread->handle, pthread_self())) {
        // A thread freeing its own record cannot join itself; it lets the system reclaim it and
        // keeps the record, which its routine still writes.
        pthread_detach(thread->handle);
        return;
    }
    bool active;
    unsigned id;
    {
        std::lock_guard lock(thread->guard);
        // Read under the guard for the trace message.
        active = !thread->ended;
        id = thread->id;
    }
    if (active)
        vyk_trace("vyk_thread_free: thread %08X still running - waiting...\n", id);
    vyk_thread_terminate(thread);
    // The join and delete come after ended, since the routine writes the record until it returns.
    pthread_join(thread->handle, nullptr);
    delete thread;
}

int vyk_thread_is_running(const VykThread* thread)
{
    if (!thread)
        return 0;
    std::lock_guard lock(thread->guard);
    return thread->running;
}

int vyk_thread_is_finished(const VykThread* thread)
{
    if (!thread)
        return 0;
    std::lock_guard lock(thread->guard);
    return thread->finished;
}

int vyk_thread_set_priority(VykThread* thread, int priority_class)
{
    if (!thread)
        return 0;
    std::lock_guard lock(thread->guard);
    // The class is stored before the ended test, so it is kept even when the call returns 0.
    thread->priority = priority_class;
    // The id names a live thread only until its routine ends; the guard keeps it from ending here.
    if (thread->ended)
        return 0;
    // With base 0, class 1 gives nice 5 and class 2 gives -5, bounded to 19 and -20.
    int nice = thread->base_nice;
    if (priority_class == 1)
        nice = std::min(nice + 5, 19);
    else if (priority_class == 2)
        nice = std::max(nice - 5, -20);
    return setpriority(PRIO_PROCESS, thread->id, nice) == 0 ? 1 : 0;
}

int vyk_thread_priority(const VykThread* thread)
{
    if (!thread)
        return 0;
    std::lock_guard lock(thread->guard);
    return thread->priority;
}

unsigned vyk_thread_id(const VykThread* thread)
{
    if (!thread)
        return 0;
    std::lock_guard lock(thread->guard);
    return thread->id;
}

unsigned vyk_thread_current_id(void)
{
    // gettid runs once per thread, on its first call, and is cached in a thread_local.
    thread_local const unsigned id = static_cast<unsigned>(gettid());
    return id;
}

void vyk_sleep(int milliseconds)
{
    // Zero or negative values yield the processor instead of sleeping.
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        std::this_thread::yield();
}

#include "libvyk/core.h"

#include "libvyk/array.h"
#include "libvyk/debug.h"
#include "libvyk/hash.h"
#include "libvyk/pool.h"
#include "libvyk/sysinfo.h"
#include "libvyk/thread.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

// Test seam, null in the program: called in an ended thread's hand-back of its pool once that has
// found the core up, just before it takes the global lock, so that a test can hold a hand-back
// there while the exit clean-up runs.
void (*vyk_core_hand_back_probe)(void) = nullptr;

// The C library's list of open streams and its lock (glibc's own symbols, outside its headers).
extern "C" {
extern FILE* _IO_list_all;
void _IO_list_lock(void) noexcept;
void _IO_list_unlock(void) noexcept;
}

namespace {

// Process-wide state of the core. The flags are atomics so that the unlocked tests are well-defined.
std::atomic<int> core_flag { 0 };
VykModuleState module_state {};
VykMutex* global_lock; // recursive
VykPtrArray* pool_registry; // every pool made by vyk_pool_new_once, in order of creation
VykHashTable* job_table; // calling thread's id -> its VykThreadPool
// The pools of threads that have ended, for the next threads that submit: a program whose
// submitting threads come and go (a worker thread per document) keeps as many pools as it has such
// threads at one time, rather than one per thread it ever ran. Under the global lock.
std::vector<VykThreadPool*>* spare_pools;

// The first bring-up is serialised, so threads racing to a first use wait for one complete core.
// The initialising thread itself passes straight through: the creation of the job table uses pools,
// whose creation comes back here.
std::mutex init_guard;
thread_local bool initialising = false;

// Orders the hand-back of an ended thread's pool against the clean-up's release of the global lock:
// a thread may end at any time, also while the process exits on another thread. Never destroyed,
// since thread ends and exit hooks may come after the static destructors. Lock order: this guard,
// then the global lock. The clean-up does not hold it while it joins the pools' workers, whose
// jobs may wait for threads that hand back their pools as they end.
std::mutex& teardown_guard()
{
    static std::mutex* const guard = new std::mutex;
    return *guard;
}

void ensure_core()
{
    if (core_flag.load(std::memory_order_acquire) == 0 && !initialising)
        vyk_base_init();
}

std::atomic_ref<VykPool*> slot_ref(VykPool** slot)
{
    return std::atomic_ref<VykPool*>(*slot);
}

// The process clock counts from static initialisation, which is as close to the start as we get.
const auto process_start = std::chrono::steady_clock::now();

void cleanup_hook()
{
    vyk_cleanup();
}

// Set on a thread that got a pool; its end hands the pool to the spares. A pool still running jobs
// its thread left behind is handed on as it is: its next owner's submits wait for free workers.
struct PoolHandBack {
    bool armed = false;
    ~PoolHandBack();
};
thread_local PoolHandBack pool_hand_back;

PoolHandBack::~PoolHandBack()
{
    if (!armed)
        return;
    // Under the guard the core is either whole or down (flag 0): the clean-up cannot free the lock
    // between this test and the unlock below.
    std::lock_guard guard(teardown_guard());
    if (core_flag.load(std::memory_order_acquire) == 0)
        return;
    const unsigned id = vyk_thread_current_id();
    VykMutex* lock = global_lock;
    if (vyk_core_hand_back_probe)
        vyk_core_hand_back_probe();
    vyk_mutex_lock(lock);
    if (job_table && spare_pools) {
        if (auto* pool = static_cast<VykThreadPool*>(vyk_hash_lookup(job_table, id))) {
            vyk_hash_remove(job_table, id);
            spare_pools->push_back(pool);
        }
    }
    vyk_mutex_unlock(lock);
}

VykThreadPool* own_thread_pool(bool create)
{
    const unsigned id = vyk_thread_current_id();
    vyk_mutex_lock(global_lock);
    auto* pool = static_cast<VykThreadPool*>(vyk_hash_lookup(job_table, id));
    if (!pool && create && job_table) {
        if (spare_pools && !spare_pools->empty()) {
            pool = spare_pools->back();
            spare_pools->pop_back();
        } else {
            pool = vyk_threadpool_new(0, 0);
            vyk_trace("creating threadpool for thread 0x%X: 0x%" PRIXPTR "\n", id,
                reinterpret_cast<uintptr_t>(pool));
        }
        if (pool) {
            vyk_hash_insert(job_table, id, pool);
            pool_hand_back.armed = true;
        }
    }
    vyk_mutex_unlock(global_lock);
    return pool;
}

int collect_pool(uint32_t, void* value, void* user)
{
    static_cast<std::vector<VykThreadPool*>*>(user)->push_back(static_cast<VykThreadPool*>(value));
    return 1;
}

// The end beside a running job writes what the process's open streams hold in their buffers, but
// never waits for a stream's lock: a job blocked in a read of a stream (a pipe nobody writes) holds
// its lock until the read returns, which may be never, and fflush(nullptr) would wait for it. Each
// stream is flushed only when its lock can be had at once; a held one keeps its buffer.
// The C library (glibc) links every open stream into one list, newest first, through the public
// _chain field; its list lock is held only while a stream is linked in or out, or while all streams
// are flushed at once.
void flush_streams_not_held()
{
    _IO_list_lock();
    for (FILE* stream = _IO_list_all; stream; stream = stream->_chain) {
        if (ftrylockfile(stream) != 0)
            continue;
        fflush_unlocked(stream);
        funlockfile(stream);
    }
    _IO_list_unlock();
}

} // namespace

int vyk_init(void)
{
    return vyk_module_init(&module_state, vyk_base_init, cleanup_hook);
}

int vyk_cleanup(void)
{
    return vyk_module_cleanup(&module_state);
}

int vyk_module_init(VykModuleState* state, int (*bring_up)(void), void (*exit_hook)(void))
{
    if (const int flag = state->flag.load(std::memory_order_acquire))
        return flag;
    // Never destroyed: modules may be brought up from exit hooks and static destructors.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    std::lock_guard guard(*lock);
    if (const int flag = state->flag.load(std::memory_order_acquire))
        return flag;
    const int flag = bring_up() ? 1 : 0;
    if (!state->hooked) {
        state->hooked = true;
        vyk_atexit(exit_hook);
    }
    state->flag.store(flag, std::memory_order_release);
    return flag;
}

int vyk_module_cleanup(VykModuleState* state)
{
    return state->flag.exchange(0, std::memory_order_acq_rel);
}

int vyk_base_init(void)
{
    if (core_flag.load(std::memory_order_acquire) != 0 || initialising)
        return 1;
    std::lock_guard guard(init_guard);
    if (core_flag.load(std::memory_order_acquire) != 0)
        return core_flag;
    initialising = true;
    vyk_cpu_has_feature(0);
    vyk_atexit(vyk_base_cleanup);
    global_lock = vyk_mutex_new(1);
    pool_registry = vyk_ptrarray_new_plain(100);
    spare_pools = new std::vector<VykThreadPool*>;
    // Last: the table's header and entries come from pools, whose creation uses the lock and the
    // registry.
    job_table = vyk_hash_new();
    initialising = false;
    core_flag.store(1, std::memory_order_release);
    return core_flag;
}

void vyk_base_cleanup(void)
{
    // The core stays up for the jobs still running: the process ends beneath them.
    if (vyk_threadpool_detached_count() > 0)
        return;
    VykMutex* lock = global_lock;
    // The thread pools are taken out under the lock but stopped without it: a job that is still
    // running may need the lock (counters, pools) before it can return and be joined.
    vyk_mutex_lock(lock);
    VykHashTable* table = job_table;
    job_table = nullptr;
    std::vector<VykThreadPool*>* spares = spare_pools;
    spare_pools = nullptr;
    vyk_mutex_unlock(lock);
    if (table) {
        std::vector<VykThreadPool*> pools;
        if (spares)
            pools = *spares;
        vyk_hash_foreach(table, collect_pool, &pools);
        for (VykThreadPool* pool : pools) {
            vyk_trace("freeing threadpool 0x%" PRIXPTR "\n", reinterpret_cast<uintptr_t>(pool));
            vyk_threadpool_free(pool);
        }
        vyk_hash_free(table);
    }
    delete spares;

    // A thread that ends from here on hands its pool back either before the lock is forgotten or
    // not at all, seeing the core down.
    std::lock_guard guard(teardown_guard());
    vyk_mutex_lock(lock);
    if (pool_registry) {
        for (int i = 0; i < vyk_ptrarray_count(pool_registry); ++i)
            vyk_pool_free(static_cast<VykPool*>(vyk_ptrarray_get(pool_registry, i)));
        vyk_ptrarray_free_plain(pool_registry);
        pool_registry = nullptr;
    }
    global_lock = nullptr;
    vyk_mutex_unlock(lock);
    vyk_mutex_free(lock);
    core_flag.store(0, std::memory_order_release);
}

int vyk_atexit(void (*hook)(void))
{
    if (!hook)
        return -1;
    return std::atexit(hook) == 0 ? 0 : -1;
}

void vyk_exit_now_if_detached(int code)
{
    if (vyk_threadpool_detached_count() == 0)
        return;
    flush_streams_not_held();
    std::_Exit(code);
}

void vyk_lock(void)
{
    ensure_core();
    vyk_mutex_lock(global_lock);
}

void vyk_unlock(void)
{
    ensure_core();
    vyk_mutex_unlock(global_lock);
}

int vyk_trylock(void)
{
    ensure_core();
    return vyk_mutex_trylock(global_lock);
}

int vyk_is_locked(void)
{
    ensure_core();
    return vyk_mutex_is_locked(global_lock);
}

// Reference counts change with processor atomics: one counter's changes are totally ordered, and
// the release of a last reference is ordered after every use through the other references.
int vyk_atomic_inc(int* value)
{
    if (!value)
        return 0;
    return std::atomic_ref<int>(*value).fetch_add(1, std::memory_order_relaxed) + 1;
}

int vyk_atomic_dec(int* value)
{
    if (!value)
        return 0;
    return std::atomic_ref<int>(*value).fetch_sub(1, std::memory_order_acq_rel) - 1;
}

void vyk_pool_new_once(VykPool** slot, unsigned atom_size, unsigned block_size)
{
    if (!slot || slot_ref(slot).load(std::memory_order_acquire))
        return;
    ensure_core();
    vyk_mutex_lock(global_lock);
    if (!slot_ref(slot).load(std::memory_order_relaxed)) {
        // A pool that cannot be made or registered leaves the slot empty; the next call tries again.
        VykPool* pool = vyk_pool_new(atom_size, block_size);
        if (pool && vyk_ptrarray_append(pool_registry, pool)) {
            slot_ref(slot).store(pool, std::memory_order_release);
        } else {
            vyk_pool_free(pool);
        }
    }
    vyk_mutex_unlock(global_lock);
}

void vyk_parallel_submit(VykJobFunc job, void* argument)
{
    if (!job)
        return;
    // A job's own jobs run in it: one level of parallel jobs keeps the processors busy, where a
    // pool per worker would run many times as many threads as there are processors.
    if (vyk_threadpool_is_worker()) {
        job(argument);
        return;
    }
    ensure_core();
    VykThreadPool* pool = own_thread_pool(true);
    if (pool)
        vyk_threadpool_submit(pool, job, argument);
    else
        job(argument); // no pool could be made: run in the caller
}

void vyk_parallel_wait(void)
{
    ensure_core();
    if (VykThreadPool* pool = own_thread_pool(false))
        vyk_threadpool_wait(pool);
}

void vyk_clock_start(double* timer)
{
    if (!timer)
        return;
    *timer
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - process_start).count();
}

double vyk_clock_elapsed(const double* timer)
{
    if (!timer)
        return 0.0;
    double now = 0.0;
    vyk_clock_start(&now);
    return (now - *timer) * 0.001;
}

int vyk_host_is_little_endian(void)
{
    const int one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1 ? 1 : 0;
}

// Process-wide core of the foundation library: initialisation and exit hooks, the global lock, the
// locked counters, lazily created object pools, parallel jobs, a millisecond clock and a byte-order
// probe.
//
// Every operation on the global lock, the counters, the pool slots and the parallel jobs brings the
// core up first, so none needs vyk_init; threads racing to a first use wait for one bring-up. The core's
// state lives until process exit (vyk_base_cleanup, registered with vyk_atexit by the first call): the thread
// pools are stopped, then every pool made by vyk_pool_new_once is freed. A thread that ends during the
// clean-up hands its pool back before the global lock is freed, or not at all. Nothing of the library may be
// used afterwards, that is from exit hooks registered before the core came up or from destructors of static
// objects constructed before it. Pools made by vyk_pool_new_once belong to the core. All functions here are
// safe from any thread.
#pragma once

#include "libvyk/thread_pool.h"

#include <atomic>

struct VykPool;

// Module initialiser of the foundation library: 1 when usable. Safe from any thread, as is every
// initialiser built on vyk_module_init below.
int vyk_init(void);
// Exit hook of the library module; returns the former flag.
int vyk_cleanup(void);

// State of one module initialiser; a zero-initialised static.
struct VykModuleState {
    std::atomic<int> flag; // 1 while the module is usable
    bool hooked; // the exit hook is registered (changed under the module lock only)
};
// The common part of the module initialisers. Returns the flag at once when it is set. Otherwise,
// under one process-wide recursive lock (a bring-up may initialise the modules it depends on, and
// threads racing to a first call wait for one bring-up), sets the flag to what bring_up returns and
// registers exit_hook with vyk_atexit, the first time only: a module brought up again after its
// clean-up, or after a failed bring-up, does not run its hook twice at exit.
int vyk_module_init(VykModuleState* state, int (*bring_up)(void), void (*exit_hook)(void));
// The common part of the modules' exit hooks: clears the flag, returns its former value.
int vyk_module_cleanup(VykModuleState* state);
int vyk_base_init(void);
// The core's exit hook. While a job of vyk_threadpool_run_detached still runs (a read that a cancel
// left behind, which may never return), it frees nothing: the job may allocate from the pools and
// take the lock at any time until the process has ended. (An exit() ends such a process before
// any hook runs; this covers an end that comes through the hooks otherwise, as a return from main.)
void vyk_base_cleanup(void);
// Adds a hook run at normal process exit, in reverse order of registration; 0 on success.
int vyk_atexit(void (*hook)(void));
// The end of a program beside jobs of vyk_threadpool_run_detached that still run. Such a job may use
// anything of the process, whose end would tear it down under the job: the library's pools, the
// toolkit's fonts, the component registry. So while one runs, this flushes the open C streams and
// ends the process at once with the code, running no destructor and no exit hook: whatever must
// outlive the process (settings, files) has to be written before. It never waits for a stream a job
// holds (a read blocked on a pipe holds its stream): such a stream keeps what its buffer holds.
// Otherwise it returns, and no thread of such a job is left. Every exit() of the process calls it
// first (thread_pool.h).
void vyk_exit_now_if_detached(int code);

// The global lock is recursive: the holder may lock again and unlocks as often.
void vyk_lock(void);
void vyk_unlock(void);
int vyk_trylock(void);
int vyk_is_locked(void);

// Add or subtract 1 atomically (lock-free, without the global lock); return the new value.
int vyk_atomic_inc(int* value);
int vyk_atomic_dec(int* value);

// Creates the pool into the slot when the slot is empty; exactly one pool per slot even when
// threads race. A pool that cannot be made leaves the slot empty.
void vyk_pool_new_once(VykPool** slot, unsigned atom_size, unsigned block_size);

// Runs the job on the calling thread's own thread pool (one worker per processor); blocks while
// all its workers are busy. On one processor, and when called from a job (on any pool's worker
// thread), the job has run in the caller when the call returns. A pool outlives its thread: the
// next thread to submit without a pool of its own takes it over, so threads that come and go
// leave no workers behind.
void vyk_parallel_submit(VykJobFunc job, void* argument);
// Waits until every job the calling thread submitted has finished.
void vyk_parallel_wait(void);

// Stores the process clock (milliseconds, monotonic) into the timer; null is ignored.
void vyk_clock_start(double* timer);
// Seconds since vyk_clock_start on the timer; 0.0 for null.
double vyk_clock_elapsed(const double* timer);

int vyk_host_is_little_endian(void);

// A fixed set of worker threads running jobs (a function and one untyped argument), and single
// jobs on threads of their own that nobody waits for.
//
// A submit blocks while every worker is busy; a pool of at most one worker has no threads and runs
// each job in the caller. vyk_threadpool_free sends every worker its exit signal and joins it once
// its current job has returned; no lock is held while joining. The pool belongs to the thread that
// submits to it: submit, wait and free come from one thread at a time. vyk_threadpool_run_detached
// and vyk_threadpool_detached_count are safe from any thread.
#pragma once

// A job; its result is ignored.
typedef int (*VykJobFunc)(void* argument);

struct VykThreadPool;

// n 0 means one worker per processor; stack_size in bytes, 0 for the default. Null when the record
// cannot be allocated.
VykThreadPool* vyk_threadpool_new(int n, int stack_size);
void vyk_threadpool_submit(VykThreadPool* pool, VykJobFunc job, void* argument);
// Returns when every submitted job has finished.
void vyk_threadpool_wait(VykThreadPool* pool);
int vyk_threadpool_size(const VykThreadPool* pool);
// 1 on a worker thread of any pool (inside a job) and on the thread of a detached job, else 0.
int vyk_threadpool_is_worker(void);
// Runs the job on a thread of its own, which nobody waits for: the caller can leave behind a job
// that may not return for a long time (a read of a file that hangs). The thread ends when the job
// returns, or with the process; it is joined, once its job has returned, by the next call of this
// function or of vyk_threadpool_detached_count, or at process exit. 1 when the thread was made; 0
// when it could not be, and the job did not run.
// An exit() while such a job runs, whoever calls it, ends the process at once with its code
// (vyk_exit_now_if_detached), so that nothing the job uses is torn down beneath it.
int vyk_threadpool_run_detached(VykJobFunc job, void* argument);
// The threads of vyk_threadpool_run_detached's jobs that have not ended: those whose job has not
// returned, and those being joined by another caller. The threads whose job has returned are
// joined first: at 0 no thread of such a job is left.
int vyk_threadpool_detached_count(void);
void vyk_threadpool_free(VykThreadPool* pool);

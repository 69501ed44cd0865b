// Mutexes, semaphores and threads of the foundation library (the platform layer over pthreads).
//
// VykMutex kind 1 is a plain recursive mutex: the holder may lock again and unlocks as often.
// Kind 0 remembers its owner: the owner's re-lock returns at once without counting, and one unlock
// (by any thread) releases it. VykSemaphore counts up to a maximum. VykThread starts suspended and
// runs its start function after vyk_thread_resume.
//
// Nothing ends a thread by force: vyk_thread_free and vyk_thread_terminate wait for a running start
// function to return (a thread never resumed ends without running it). The caller owns every object
// made by a _new function and frees it with the matching _free. All functions are safe from any
// thread; a thread record must not be freed while another thread still uses it.
#pragma once

// Start function of a thread; its result is ignored.
typedef int (*VykThreadFunc)(void* argument);

struct VykMutex;
struct VykSemaphore;
struct VykThread;

// kind 1 (or any value but 0): recursive; kind 0: owner-tracking. Null only when out of memory.
VykMutex* vyk_mutex_new(int kind);
void vyk_mutex_free(VykMutex* mutex);
void vyk_mutex_lock(VykMutex* mutex);
void vyk_mutex_unlock(VykMutex* mutex);
// 1 when the calling thread acquired the mutex without waiting. Kind 1: the holder gets 1 and owes
// one more unlock. Kind 0: the owner gets 0.
int vyk_mutex_trylock(VykMutex* mutex);
// 1 when the calling thread could not acquire the mutex at once; the holder itself gets 0.
int vyk_mutex_is_locked(VykMutex* mutex);
int vyk_mutex_kind(const VykMutex* mutex);

// initial -1 starts the semaphore at its maximum.
VykSemaphore* vyk_semaphore_new(int maximum, int initial);
void vyk_semaphore_free(VykSemaphore* semaphore);
// Takes one unit; timeout in milliseconds, -1 without limit. 0 when the time-out expired, else 1.
int vyk_semaphore_wait(VykSemaphore* semaphore, int timeout_ms);
// Nonzero when the count was raised by n; a raise above the maximum is refused and changes nothing.
int vyk_semaphore_release(VykSemaphore* semaphore, int n);

// Creates the thread suspended; stack_size in bytes, 0 for the default. Null when the record or
// the thread cannot be made.
VykThread* vyk_thread_new(VykThreadFunc start, void* argument, unsigned stack_size);
// Lets the thread run; returns the previous suspend count (1 when it was suspended, else 0).
int vyk_thread_resume(VykThread* thread);
// 1 when the thread has ended or was never resumed; 0 on time-out (timeout_ms, -1 without limit)
// and when a thread tries to join itself.
int vyk_thread_join(VykThread* thread, int timeout_ms);
// Ends the thread without force: a suspended thread is released without running its start
// function, a running one is waited for. Sets running 0 and finished 1; returns 1 (0 for null or
// for the calling thread itself).
int vyk_thread_terminate(VykThread* thread);
// Ends the thread as vyk_thread_terminate does, then frees the record; null is ignored.
void vyk_thread_free(VykThread* thread);
int vyk_thread_is_running(const VykThread* thread);
int vyk_thread_is_finished(const VykThread* thread);
// class 1 below normal, 2 above normal, anything else normal. Returns 1 when the system accepted
// the priority (raising it may need privileges), else 0; the class is stored either way.
int vyk_thread_set_priority(VykThread* thread, int priority_class);
int vyk_thread_priority(const VykThread* thread);
// The system's id of the thread (0 for null).
unsigned vyk_thread_id(const VykThread* thread);
// The system's id of the calling thread.
unsigned vyk_thread_current_id(void);
void vyk_sleep(int milliseconds);

// Progress tracking with nested ranges and cancellation, and the small LIFO stack it keeps them in.
//
// A VykProgress maps nested sub-tasks onto one overall fraction from 0 to 1: vyk_progress_push
// enters the fractions a to b of the current range, and everything set inside is scaled into it.
// What happens with the overall fraction is up to the callbacks (all optional). The console tracker
// prints stars; the multi-worker tracker averages the values of parallel workers into a target.
//
// Ownership: the caller frees every tracker it makes with vyk_progress_free (which calls the
// tracker's destroy callback); the worker trackers of a multi tracker belong to it.
//
// Threads: a plain tracker and a VykStack are used by one thread at a time. The multi tracker is
// thread-safe: each worker uses its own tracker from its own thread, and every callout to the target
// runs under one shared mutex.
#pragma once

struct VykAtoms;

// LIFO of fixed-size items copied in and out.
struct VykStackNode;
struct VykStack {
    int item_size; // bytes
    int depth;
    VykAtoms* atoms; // the nodes
    VykStackNode* top; // null when empty
};

// Null when out of memory.
VykStack* vyk_stack_new(int item_size, int items_per_block);
void vyk_stack_free(VykStack* stack);
// Copies item_size bytes onto the top; returns the new depth (0 when out of memory).
int vyk_stack_push(VykStack* stack, const void* item);
// Copies the top item into out and removes it: 1, or 0 when empty (out untouched).
int vyk_stack_pop(VykStack* stack, void* out);
int vyk_stack_is_empty(const VykStack* stack);
int vyk_stack_depth(const VykStack* stack);

typedef void (*VykProgressFunc)(void* user);
typedef int (*VykProgressCancelFunc)(void* user);
typedef void (*VykProgressTextFunc)(void* user, const char* text);
typedef void (*VykProgressUpdateFunc)(void* user, double fraction);

struct VykProgress {
    void* user; // passed to every callback
    int flags; // kept for the owner
    VykStack* ranges; // saved (begin, end) pairs of the enclosing ranges
    double begin, end; // the current range, absolute
    double current; // last value set, a fraction of the current range
    double step; // minimum advance of the absolute fraction between two updates
    double threshold; // absolute fraction from which the next update is made
    VykProgressFunc on_begin; // the outermost range is entered
    VykProgressCancelFunc is_cancelled;
    VykProgressTextFunc on_text;
    VykProgressUpdateFunc on_update; // receives the overall fraction
    VykProgressFunc on_end; // the outermost range is left
    VykProgressFunc on_destroy; // once, when the tracker is freed
};

// Null when out of memory.
VykProgress* vyk_progress_new(void* user, double step, VykProgressFunc on_begin,
    VykProgressCancelFunc is_cancelled, VykProgressTextFunc on_text, VykProgressUpdateFunc on_update,
    VykProgressFunc on_end, VykProgressFunc on_destroy, int flags);
void vyk_progress_free(VykProgress* tracker);
int vyk_progress_get_flags(const VykProgress* tracker);
// Enters the fractions a to b of the current range; returns the new depth (0 for null).
int vyk_progress_push(VykProgress* tracker, double a, double b);
void vyk_progress_pop(VykProgress* tracker);
// Sets the progress within the current range; value is clamped to 0..1.
void vyk_progress_set(VykProgress* tracker, double value);
void vyk_progress_advance(VykProgress* tracker, double delta);
int vyk_progress_is_cancelled(VykProgress* tracker);
void vyk_progress_set_text(VykProgress* tracker, const char* text);

// Prints one "*" through vyk_debug_print per 1/width of overall progress.
VykProgress* vyk_progress_new_console(int width);
// A tracker for count parallel workers reporting the mean of their values into target (not owned).
VykProgress* vyk_progress_new_multi(int count, VykProgress* target);
// The tracker of worker index, owned by the multi tracker; null outside 0..count-1.
VykProgress* vyk_progress_multi_child(VykProgress* multi, int index);
// One more tracker reporting as worker index; the caller frees it before the multi tracker.
VykProgress* vyk_progress_new_child(VykProgress* multi, int index);
// Sets worker index's value directly.
void vyk_progress_multi_set(VykProgress* multi, int index, double value);

/*
 * Implements the node stack that keeps a tracker's saved ranges, and the progress trackers built
 * on it, including the console and multi-worker trackers. A tracker holds its current absolute
 * range. Push saves that range on the stack and narrows it, pop restores it, and set scales a
 * fraction into the range and passes it to on_update once it reaches the threshold. A multi
 * tracker and its worker trackers share one MultiShared record: each worker update stores a value
 * under the shared mutex and sets the mean on the target. Workers must be freed before the record
 * they point at, and multi_destroy does this for its own workers.
 */
#include "libvyk/progress.h"

#include <cmath>
#include <cstring>

#include "libvyk/debug.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"
#include "libvyk/thread.h"

// Header of one stack atom. The item's item_size bytes are stored right after it in the same atom,
// so one allocation holds both the link and the copy.
struct VykStackNode {
    VykStackNode* below;
    // the item's bytes follow
};

namespace {

// The item starts just past the header. On a 64-bit target a Range item makes the atom 8 + 16 = 24
// bytes, with the item at offset 8.
void* node_item(VykStackNode* node)
{
    return node + 1;
}

struct Range {
    double begin, end;
};

// width is the number of stars for the whole task and printed counts the stars already written, so
// each update prints only the difference.
struct ConsoleRecord {
    int width;
    int printed;
};

// values holds each worker's latest fraction and sum holds their total. The mutex guards both, and
// every call into target is made while holding it.
struct MultiShared {
    int count;
    VykMutex* mutex;
    VykProgress* target;
    VykProgress** workers;
    double* values;
    double sum;
};

// index selects this tracker's slot in shared->values. Several trackers may share one index (see
// vyk_progress_new_child).
struct WorkerRecord {
    MultiShared* shared;
    int index;
};

void console_update(void* user, double fraction)
{
    auto* record = static_cast<ConsoleRecord*>(user);
    // The star count is rounded down: width 20 at fraction 0.37 gives floor(7.4) = 7, and only the
    // stars beyond printed are written. A falling fraction prints nothing.
    double whole = std::floor(record->width * fraction);
    while (record->printed < whole) {
        vyk_debug_print("*");
        ++record->printed;
    }
}

void console_destroy(void* user)
{
    vyk_mem_free(user);
}

// Replaces worker index's value by x and reports the mean; the caller holds the mutex.
void worker_store(MultiShared* shared, int index, double x)
{
    shared->values[index] = x;
    // Summed afresh: a running sum drifts over thousands of updates, and the mean of finished
    // workers must come out as exactly 1.
    shared->sum = 0.0;
    for (int i = 0; i < shared->count; ++i)
        shared->sum += shared->values[i];
    // Example: four workers at 1, 1, 0.5 and 0 give a sum of 2.5, so 0.625 goes to the target,
    // which scales it into its own current range.
    vyk_progress_set(shared->target, shared->sum / shared->count);
}

// Used as the worker's on_update, so it receives the worker's absolute fraction after the worker's
// own ranges and step have been applied.
void worker_store_locked(void* user, double x)
{
    auto* worker = static_cast<WorkerRecord*>(user);
    vyk_mutex_lock(worker->shared->mutex);
    worker_store(worker->shared, worker->index, x);
    vyk_mutex_unlock(worker->shared->mutex);
}

// Runs as on_begin when the worker enters its outermost range and resets its slot to 0. worker_end
// sets the slot to 1 when that range is left, so a finished worker counts fully even if its last
// updates were dropped by the step.
void worker_begin(void* user)
{
    worker_store_locked(user, 0.0);
}
void worker_end(void* user)
{
    worker_store_locked(user, 1.0);
}

// The target is asked under the shared mutex, so its callback is entered by one worker at a time.
int multi_cancelled(void* user)
{
    auto* shared = static_cast<MultiShared*>(user);
    vyk_mutex_lock(shared->mutex);
    int cancelled = vyk_progress_is_cancelled(shared->target);
    vyk_mutex_unlock(shared->mutex);
    return cancelled;
}

void multi_text(void* user, const char* text)
{
    auto* shared = static_cast<MultiShared*>(user);
    vyk_mutex_lock(shared->mutex);
    vyk_progress_set_text(shared->target, text);
    vyk_mutex_unlock(shared->mutex);
}

int worker_cancelled(void* user)
{
    return multi_cancelled(static_cast<WorkerRecord*>(user)->shared);
}

void worker_text(void* user, const char* text)
{
    multi_text(static_cast<WorkerRecord*>(user)->shared, text);
}

void worker_destroy(void* user)
{
    vyk_mem_free(user);
}

// Accepts a partly built record from vyk_progress_new_multi: workers may be null, and unbuilt
// slots are null from the calloc, which vyk_progress_free ignores. Each worker's destroy callback
// frees its WorkerRecord. The workers are freed before the arrays and mutex they use.
void multi_destroy(void* user)
{
    auto* shared = static_cast<MultiShared*>(user);
    if (shared->workers)
        for (int i = 0; i < shared->count; ++i)
            vyk_progress_free(shared->workers[i]);
    vyk_mem_free(shared->workers);
    vyk_mem_free(shared->values);
    vyk_mutex_free(shared->mutex);
    vyk_mem_free(shared);
}

VykProgress* worker_new(MultiShared* shared, int index)
{
    auto* record = static_cast<WorkerRecord*>(vyk_mem_alloc(sizeof(WorkerRecord)));
    if (!record)
        return nullptr;
    record->shared = shared;
    record->index = index;
    VykProgress* worker = vyk_progress_new(record, 0.001, worker_begin, worker_cancelled, worker_text,
        worker_store_locked, worker_end, worker_destroy, 0);
    // No tracker owns the record yet, so it is released here.
    if (!worker)
        vyk_mem_free(record);
    return worker;
}

// A tracker counts as a multi tracker only when its destroy callback is multi_destroy. Any other
// tracker, or null, gives null, so the public multi functions ignore it.
MultiShared* multi_shared(VykProgress* multi)
{
    if (!multi || multi->on_destroy != multi_destroy)
        return nullptr;
    return static_cast<MultiShared*>(multi->user);
}

} // namespace

// An item_size of 0 is accepted and gives nodes that hold only the link. The block size is passed
// in bytes as items_per_block whole atoms and is then adjusted by vyk_atoms_new.
VykStack* vyk_stack_new(int item_size, int items_per_block)
{
    if (item_size < 0 || items_per_block < 1)
        return nullptr;
    auto* stack = static_cast<VykStack*>(vyk_mem_calloc(sizeof(VykStack)));
    if (!stack)
        return nullptr;
    unsigned atom = static_cast<unsigned>(sizeof(VykStackNode) + item_size);
    stack->item_size = item_size;
    stack->atoms = vyk_atoms_new(atom, atom * static_cast<unsigned>(items_per_block));
    if (!stack->atoms) {
        vyk_mem_free(stack);
        return nullptr;
    }
    return stack;
}

void vyk_stack_free(VykStack* stack)
{
    if (!stack)
        return;
    vyk_atoms_free(stack->atoms);
    vyk_mem_free(stack);
}

// The new depth is at least 1 on success, so a return of 0 means a null stack or a failed
// allocation.
int vyk_stack_push(VykStack* stack, const void* item)
{
    if (!stack)
        return 0;
    auto* node = static_cast<VykStackNode*>(vyk_atoms_alloc(stack->atoms));
    if (!node)
        return 0;
    std::memcpy(node_item(node), item, static_cast<size_t>(stack->item_size));
    node->below = stack->top;
    stack->top = node;
    return ++stack->depth;
}

// The node goes back to the atom allocator for reuse. The allocator keeps its blocks until the
// stack is freed.
int vyk_stack_pop(VykStack* stack, void* out)
{
    if (!stack || !stack->top)
        return 0;
    VykStackNode* node = stack->top;
    std::memcpy(out, node_item(node), static_cast<size_t>(stack->item_size));
    stack->top = node->below;
    --stack->depth;
    vyk_atoms_dealloc(stack->atoms, node);
    return 1;
}

int vyk_stack_is_empty(const VykStack* stack)
{
    return !stack || !stack->top;
}

int vyk_stack_depth(const VykStack* stack)
{
    return stack ? stack->depth : 0;
}

VykProgress* vyk_progress_new(void* user, double step, VykProgressFunc on_begin,
    VykProgressCancelFunc is_cancelled, VykProgressTextFunc on_text, VykProgressUpdateFunc on_update,
    VykProgressFunc on_end, VykProgressFunc on_destroy, int flags)
{
    // calloc leaves current and threshold at 0, so the first set always reaches on_update.
    auto* tracker = static_cast<VykProgress*>(vyk_mem_calloc(sizeof(VykProgress)));
    if (!tracker)
        return nullptr;
    tracker->ranges = vyk_stack_new(sizeof(Range), 4);
    if (!tracker->ranges) {
        vyk_mem_free(tracker);
        return nullptr;
    }
    tracker->user = user;
    tracker->flags = flags;
    tracker->begin = 0.0;
    tracker->end = 1.0;
    tracker->step = step;
    tracker->on_begin = on_begin;
    tracker->is_cancelled = is_cancelled;
    tracker->on_text = on_text;
    tracker->on_update = on_update;
    tracker->on_end = on_end;
    tracker->on_destroy = on_destroy;
    return tracker;
}

// on_destroy receives user and runs before the range stack is freed. The tracker never frees user
// itself.
void vyk_progress_free(VykProgress* tracker)
{
    if (!tracker)
        return;
    if (tracker->on_destroy)
        tracker->on_destroy(tracker->user);
    vyk_stack_free(tracker->ranges);
    vyk_mem_free(tracker);
}

int vyk_progress_get_flags(const VykProgress* tracker)
{
    return tracker ? tracker->flags : 0;
}

// on_begin fires only while no range is saved, that is, when the outermost range is entered.
int vyk_progress_push(VykProgress* tracker, double a, double b)
{
    if (!tracker)
        return 0;
    if (vyk_stack_is_empty(tracker->ranges) && tracker->on_begin)
        tracker->on_begin(tracker->user);
    Range saved = { tracker->begin, tracker->end };
    int depth = vyk_stack_push(tracker->ranges, &saved);
    if (depth == 0)
        return 0;
    // end is computed before begin is overwritten, because both use the old begin. Example: range
    // 0.2..0.6 with a = 0.5 and b = 1 gives d = 0.4, end 0.6 and begin 0.4.
    double d = tracker->end - tracker->begin;
    tracker->end = tracker->begin + d * b;
    tracker->begin = tracker->begin + d * a;
    // A threshold of 0 makes the first set in the new range report at once, even when it is below
    // the last reported fraction.
    tracker->current = 0.0;
    tracker->threshold = 0.0;
    return depth;
}

// With no saved range the pop does nothing, so an extra pop neither restores a range nor calls
// on_end.
void vyk_progress_pop(VykProgress* tracker)
{
    if (!tracker)
        return;
    Range saved;
    if (!vyk_stack_pop(tracker->ranges, &saved))
        return;
    tracker->current = tracker->end;
    tracker->begin = saved.begin;
    tracker->end = saved.end;
    if (vyk_stack_is_empty(tracker->ranges) && tracker->on_end)
        tracker->on_end(tracker->user);
}

// Without on_update the call returns before current is stored, so vyk_progress_advance has no
// effect on such a tracker, including a multi tracker.
void vyk_progress_set(VykProgress* tracker, double value)
{
    if (!tracker || !tracker->on_update)
        return;
    // The negated comparisons also send NaN to 0.
    if (!(value > 0.0))
        value = 0.0;
    if (value > 1.0)
        value = 1.0;
    tracker->current = value;
    double absolute = tracker->begin + (tracker->end - tracker->begin) * value;
    // Updates closer than step to the last report are dropped. current still keeps the value, so
    // advance goes on accumulating.
    if (absolute < tracker->threshold)
        return;
    tracker->on_update(tracker->user, absolute);
    double next = absolute + tracker->step;
    // The threshold is capped at 1 so that the end is always reported. With step 0.001, a report
    // at 0.5 means the next needs 0.501 or more, and after a report at 0.9995 a later 1.0 still
    // passes.
    tracker->threshold = next < 1.0 ? next : 1.0;
}

// delta is added to the last value set within the current range, and vyk_progress_set clamps the
// result.
void vyk_progress_advance(VykProgress* tracker, double delta)
{
    if (tracker)
        vyk_progress_set(tracker, tracker->current + delta);
}

// A tracker without is_cancelled is never cancelled.
int vyk_progress_is_cancelled(VykProgress* tracker)
{
    if (!tracker || !tracker->is_cancelled)
        return 0;
    return tracker->is_cancelled(tracker->user);
}

void vyk_progress_set_text(VykProgress* tracker, const char* text)
{
    if (tracker && tracker->on_text)
        tracker->on_text(tracker->user, text);
}

// A step of 1/width lets on_update run about once per star: width 50 gives a step of 0.02.
VykProgress* vyk_progress_new_console(int width)
{
    if (width < 1)
        return nullptr;
    auto* record = static_cast<ConsoleRecord*>(vyk_mem_calloc(sizeof(ConsoleRecord)));
    if (!record)
        return nullptr;
    record->width = width;
    VykProgress* tracker = vyk_progress_new(
        record, 1.0 / width, nullptr, nullptr, nullptr, console_update, nullptr, console_destroy, 0);
    if (!tracker)
        vyk_mem_free(record);
    return tracker;
}

// The mutex, both arrays and every worker must be made. At the first failure the later steps are
// skipped and multi_destroy frees whatever exists. The multi tracker has no on_update, so progress
// arrives only through its workers or vyk_progress_multi_set.
VykProgress* vyk_progress_new_multi(int count, VykProgress* target)
{
    if (count < 1)
        return nullptr;
    auto* shared = static_cast<MultiShared*>(vyk_mem_calloc(sizeof(MultiShared)));
    if (!shared)
        return nullptr;
    shared->count = count;
    shared->target = target;
    shared->mutex = vyk_mutex_new(1);
    shared->workers = static_cast<VykProgress**>(vyk_mem_calloc(sizeof(VykProgress*) * count));
    shared->values = static_cast<double*>(vyk_mem_calloc(sizeof(double) * count));
    bool ok = shared->mutex && shared->workers && shared->values;
    for (int i = 0; ok && i < count; ++i) {
        shared->workers[i] = worker_new(shared, i);
        ok = shared->workers[i] != nullptr;
    }
    VykProgress* multi = ok ? vyk_progress_new(shared, 0.001, nullptr, multi_cancelled, multi_text, nullptr,
                             nullptr, multi_destroy, 0)
                            : nullptr;
    if (!multi)
        multi_destroy(shared);
    return multi;
}

VykProgress* vyk_progress_multi_child(VykProgress* multi, int index)
{
    MultiShared* shared = multi_shared(multi);
    if (!shared || index < 0 || index >= shared->count)
        return nullptr;
    return shared->workers[index];
}

// The new tracker writes into worker index's slot, so its updates replace that worker's value. It
// points at the shared record, which is why it must be freed before the multi tracker.
VykProgress* vyk_progress_new_child(VykProgress* multi, int index)
{
    MultiShared* shared = multi_shared(multi);
    if (!shared || index < 0 || index >= shared->count)
        return nullptr;
    return worker_new(shared, index);
}

// value is stored as given. Only the mean is clamped, by vyk_progress_set on the target.
void vyk_progress_multi_set(VykProgress* multi, int index, double value)
{
    MultiShared* shared = multi_shared(multi);
    if (!shared || index < 0 || index >= shared->count)
        return;
    vyk_mutex_lock(shared->mutex);
    worker_store(shared, index, value);
    vyk_mutex_unlock(shared->mutex);
}

/*
 * Keeps a binary min-heap of payloads ordered by a float key. Element pointers are stored 1-based
 * in a growable array: slot 0 is unused, and the children of slot i are at 2i and 2i + 1. Elements
 * live in an atom allocator. Each element carries a pointer to an int into which place writes the
 * element's current slot, so a caller can later pass that slot to update or remove. Heap headers
 * come from one file-wide pool set up on first use.
 */
#include "libvyk/heap.h"

#include "libvyk/array.h"
#include "libvyk/core.h"
#include "libvyk/pool.h"

namespace {

VykPool* g_heap_pool = nullptr;

// Keeps the slot and element block sizes within their 32-bit fields.
constexpr int kMaxCapacity = 1 << 26;

// Target of the index writes of elements pushed without an index; per thread, because heaps on
// different threads would otherwise race on it.
thread_local int t_scratch_index = 0;

VykHeapElement** slots_of(const VykHeap* heap)
{
    return static_cast<VykHeapElement**>(heap->slots->data);
}

// Every move of an element goes through here, which is what keeps the caller's index int equal to
// the element's slot.
void place(VykHeapElement** slots, VykHeapElement* e, int slot)
{
    slots[slot] = e;
    *e->index = slot;
}

// Moves e up from slot while its key is smaller than its parent's; an equal key stops the climb.
void sift_up(VykHeapElement** slots, VykHeapElement* e, int slot)
{
    while (slot > 1 && e->key < slots[slot / 2]->key) {
        place(slots, slots[slot / 2], slot);
        slot /= 2;
    }
    place(slots, e, slot);
}

} // namespace

VykHeap* vyk_heap_new(int capacity)
{
    // An element block must hold at least one element besides its header.
    if (capacity < 2)
        capacity = 2;
    if (capacity > kMaxCapacity)
        return nullptr;
    vyk_pool_new_once(&g_heap_pool, sizeof(VykHeap), 1024);
    if (!g_heap_pool)
        return nullptr;
    auto* heap = static_cast<VykHeap*>(vyk_pool_alloc(g_heap_pool));
    if (!heap)
        return nullptr;
    heap->capacity = capacity;
    heap->count = 0;
    // capacity + 1 pointers, because slot 0 is never used.
    heap->slots = vyk_array_new(sizeof(VykHeapElement*), capacity + 1);
    heap->elements = vyk_atoms_new(sizeof(VykHeapElement), unsigned(capacity) * sizeof(VykHeapElement));
    if (!heap->slots || !heap->elements) {
        vyk_heap_free(heap);
        return nullptr;
    }
    return heap;
}

void vyk_heap_free(VykHeap* heap)
{
    if (!heap)
        return;
    if (heap->slots)
        vyk_array_free(heap->slots);
    if (heap->elements)
        vyk_atoms_free(heap->elements);
    vyk_pool_dealloc(g_heap_pool, heap);
}

int vyk_heap_push(VykHeap* heap, void* payload, float key, int* index)
{
    if (!heap)
        return 0;
    // The slot array is doubled when the next push would fill it. For example, capacity 4 with 3
    // elements grows to 8 before the fourth goes in. If growth fails, nothing is added.
    if (heap->capacity == heap->count + 1) {
        if (heap->capacity >= kMaxCapacity || !vyk_array_resize(heap->slots, 2 * heap->capacity))
            return 0;
        heap->capacity *= 2;
    }
    auto* e = static_cast<VykHeapElement*>(vyk_atoms_alloc(heap->elements));
    if (!e)
        return 0;
    e->index = index ? index : &t_scratch_index;
    e->key = key;
    e->payload = payload;
    heap->count++;
    sift_up(slots_of(heap), e, heap->count);
    return 1;
}

void* vyk_heap_pop(VykHeap* heap)
{
    if (!heap || heap->count <= 0)
        return nullptr;
    VykHeapElement** slots = slots_of(heap);
    VykHeapElement* top = slots[1];
    void* payload = top->payload;
    // The payload is read before the element's storage is released. The last element then fills
    // the root and sinks into place; with one element left, the heap just becomes empty.
    vyk_atoms_dealloc(heap->elements, top);
    if (heap->count > 1)
        place(slots, slots[heap->count], 1);
    heap->count--;
    vyk_heap_sift_down(heap, 1);
    return payload;
}

void vyk_heap_update(VykHeap* heap, int slot, float key)
{
    if (!heap || slot < 1 || slot > heap->count)
        return;
    VykHeapElement** slots = slots_of(heap);
    VykHeapElement* e = slots[slot];
    e->key = key;
    // A key smaller than the parent's moves the element up. Otherwise it can only need to move
    // down, which sift_down checks.
    if (slot > 1 && key < slots[slot / 2]->key)
        sift_up(slots, e, slot);
    else
        vyk_heap_sift_down(heap, slot);
}

void* vyk_heap_remove(VykHeap* heap, int slot)
{
    if (!heap || slot < 1 || slot > heap->count)
        return nullptr;
    VykHeapElement** slots = slots_of(heap);
    VykHeapElement* e = slots[slot];
    // Lift the element to the root regardless of keys, then pop it.
    while (slot > 1) {
        place(slots, slots[slot / 2], slot);
        slot /= 2;
    }
    place(slots, e, 1);
    // pop then releases the element, refills the root from the last slot and returns the payload.
    return vyk_heap_pop(heap);
}

int vyk_heap_is_empty(const VykHeap* heap)
{
    return heap->count == 0;
}

int vyk_heap_count(const VykHeap* heap)
{
    return heap ? heap->count : 0;
}

void vyk_heap_sift_down(VykHeap* heap, int slot)
{
    if (!heap || slot < 1)
        return;
    VykHeapElement** slots = slots_of(heap);
    int a = slot;
    int c = 2 * a;
    while (c <= heap->count) {
        // Picks the smaller child, taking the left one when the keys are equal. A parent key equal
        // to the child's stops the descent, so ties are never swapped.
        if (c < heap->count && slots[c]->key > slots[c + 1]->key)
            ++c;
        if (!(slots[a]->key > slots[c]->key))
            break;
        VykHeapElement* parent = slots[a];
        place(slots, slots[c], a);
        place(slots, parent, c);
        a = c;
        c = 2 * c;
    }
}

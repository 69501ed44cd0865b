// Binary min-heap of float keys whose elements always know their slot.
//
// Each element carries the caller's payload and, optionally, the address of an int that the heap
// keeps equal to the element's current slot (1 to count), so the caller can change the key of, or
// remove, any element in logarithmic time without searching. Elements come from an atom allocator,
// so pushes and pops reach the heap allocator only when a block is added. The heap owns its slot
// array and elements, never the payloads. No lock is taken: one thread uses a heap at a time.
#pragma once

struct VykArray;
struct VykAtoms;

struct VykHeapElement {
    int* index; // holds the element's slot; a per-thread scratch int when the caller gave none
    float key;
    void* payload;
};

struct VykHeap {
    int capacity; // elements held before the slot array grows
    int count;
    VykArray* slots; // VykHeapElement pointers; slot 0 unused, children of slot i at 2i and 2i + 1
    VykAtoms* elements;
};

// A capacity below 2 is raised to 2. Null when memory is exhausted or the capacity is above 2^26.
VykHeap* vyk_heap_new(int capacity);
// Null is ignored.
void vyk_heap_free(VykHeap* heap);
// 1, or 0 for a null heap, a heap at its largest capacity, or when the slot array or the element
// cannot be allocated (heap unchanged). index may be null.
int vyk_heap_push(VykHeap* heap, void* payload, float key, int* index);
// The payload of an element with the smallest key, removed; null for a null or empty heap.
void* vyk_heap_pop(VykHeap* heap);
// Changes the key of the element in slot and restores the order; a null heap or a slot outside
// 1 to count is ignored.
void vyk_heap_update(VykHeap* heap, int slot, float key);
// The payload of the element in slot, removed; null for a null heap or a slot outside 1 to count.
void* vyk_heap_remove(VykHeap* heap, int slot);
// The heap must not be null.
int vyk_heap_is_empty(const VykHeap* heap);
// 0 for null.
int vyk_heap_count(const VykHeap* heap);
// Moves the element in slot down until neither child has a smaller key (the left child wins ties).
void vyk_heap_sift_down(VykHeap* heap, int slot);

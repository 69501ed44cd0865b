// First-in-first-out queues of pointers (VykQueue) and of ints (VykIntQueue).
//
// Pushes add at the head (newest), pops take the tail (oldest). Nodes come from an atom allocator
// with the block size given at creation; clearing keeps the blocks for reuse. A queue owns its
// nodes, never the pointers it carries; vyk_queue_new / vyk_intqueue_new return a queue the caller
// releases with the matching _free. No lock is taken: one thread uses a queue at a time.
#pragma once

struct VykAtoms;

struct VykQueueNode {
    VykQueueNode* older;
    VykQueueNode* newer;
    void* payload; // a pointer, or an int from vyk_queue_push_node
};

struct VykIntQueueNode {
    VykIntQueueNode* older;
    VykIntQueueNode* newer;
    int value;
};

struct VykQueue {
    int count;
    VykAtoms* nodes;
    VykQueueNode* head; // newest
    VykQueueNode* tail; // oldest
};

struct VykIntQueue {
    int count;
    VykAtoms* nodes;
    VykIntQueueNode* head;
    VykIntQueueNode* tail;
};

// Null when the record or its node allocator cannot be allocated.
VykQueue* vyk_queue_new(int block_size);
void vyk_queue_free(VykQueue* queue);
void vyk_queue_clear(VykQueue* queue);
// 1, or 0 when no node can be allocated (queue unchanged).
int vyk_queue_push(VykQueue* queue, void* pointer);
// Pushes an int carried in the payload; the new node, or null when none can be allocated.
VykQueueNode* vyk_queue_push_node(VykQueue* queue, int value);
// The oldest pointer, removed; null when empty.
void* vyk_queue_pop(VykQueue* queue);
// The oldest payload read as an int, removed; 0 when empty.
int vyk_queue_pop_int(VykQueue* queue);
int vyk_queue_is_empty(const VykQueue* queue);
int vyk_queue_count(const VykQueue* queue);

VykIntQueue* vyk_intqueue_new(int block_size);
void vyk_intqueue_free(VykIntQueue* queue);
void vyk_intqueue_clear(VykIntQueue* queue);
int vyk_intqueue_push(VykIntQueue* queue, int value);
// The oldest int, removed; -1 when empty.
int vyk_intqueue_pop(VykIntQueue* queue);
int vyk_intqueue_is_empty(const VykIntQueue* queue);
int vyk_intqueue_count(const VykIntQueue* queue);

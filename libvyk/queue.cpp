/*
 * Doubly linked FIFO queues whose nodes come from a VykAtoms allocator. The pointer and int
 * variants share templates because their records and nodes use the same field names. A push links
 * a new node in front of head; a pop unlinks tail and gives the node back to the allocator once
 * its value is read. count, head and tail always change together, and clearing resets all three
 * along with the allocator.
 */
#include "libvyk/queue.h"

#include "libvyk/mem.h"
#include "libvyk/pool.h"

#include <cstdint>

namespace {

template <typename Queue, typename Node> Queue* new_queue(int block_size)
{
    // calloc leaves count at zero and head and tail null, which is the empty queue.
    auto* queue = static_cast<Queue*>(vyk_mem_calloc(sizeof(Queue)));
    if (!queue)
        return nullptr;
    // A negative block size is passed on as 0.
    queue->nodes = vyk_atoms_new(sizeof(Node), block_size > 0 ? unsigned(block_size) : 0u);
    if (!queue->nodes) {
        vyk_mem_free(queue);
        return nullptr;
    }
    return queue;
}

template <typename Queue> void free_queue(Queue* queue)
{
    if (!queue)
        return;
    vyk_atoms_free(queue->nodes);
    vyk_mem_free(queue);
}

template <typename Queue> void clear_queue(Queue* queue)
{
    queue->count = 0;
    queue->head = nullptr;
    queue->tail = nullptr;
    // The list is forgotten and the allocator reset together; nodes handed out earlier by
    // vyk_queue_push_node are no longer part of the queue.
    vyk_atoms_reset(queue->nodes);
}

template <typename Queue, typename Node> Node* push_node(Queue* queue)
{
    auto* node = static_cast<Node*>(vyk_atoms_alloc(queue->nodes));
    if (!node)
        return nullptr;
    // The new node becomes head; on an empty queue it is also tail, so both ends point into the
    // same list.
    node->older = queue->head;
    node->newer = nullptr;
    if (queue->head)
        queue->head->newer = node;
    else
        queue->tail = node;
    queue->head = node;
    queue->count++;
    return node;
}

// Unlinks the oldest node; the caller reads it before giving it back.
template <typename Queue, typename Node> Node* take_tail(Queue* queue)
{
    Node* node = queue->tail;
    if (!node)
        return nullptr;
    // When the last node leaves, head is cleared as well, so head and tail are null together.
    queue->tail = node->newer;
    if (queue->tail)
        queue->tail->older = nullptr;
    else
        queue->head = nullptr;
    queue->count--;
    return node;
}

} // namespace

VykQueue* vyk_queue_new(int block_size)
{
    return new_queue<VykQueue, VykQueueNode>(block_size);
}

void vyk_queue_free(VykQueue* queue)
{
    free_queue(queue);
}

void vyk_queue_clear(VykQueue* queue)
{
    clear_queue(queue);
}

int vyk_queue_push(VykQueue* queue, void* pointer)
{
    VykQueueNode* node = push_node<VykQueue, VykQueueNode>(queue);
    if (!node)
        return 0;
    node->payload = pointer;
    return 1;
}

VykQueueNode* vyk_queue_push_node(VykQueue* queue, int value)
{
    VykQueueNode* node = push_node<VykQueue, VykQueueNode>(queue);
    if (node)
        node->payload = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    return node;
}

void* vyk_queue_pop(VykQueue* queue)
{
    VykQueueNode* node = take_tail<VykQueue, VykQueueNode>(queue);
    if (!node)
        return nullptr;
    void* payload = node->payload;
    // The payload is read before the node goes back to the allocator, which may hand that memory
    // out again.
    vyk_atoms_dealloc(queue->nodes, node);
    return payload;
}

int vyk_queue_pop_int(VykQueue* queue)
{
    // An empty queue yields a null payload, read as 0, the same value a pushed 0 gives.
    return static_cast<int>(reinterpret_cast<intptr_t>(vyk_queue_pop(queue)));
}

int vyk_queue_is_empty(const VykQueue* queue)
{
    return queue->count == 0;
}

int vyk_queue_count(const VykQueue* queue)
{
    return queue->count;
}

VykIntQueue* vyk_intqueue_new(int block_size)
{
    return new_queue<VykIntQueue, VykIntQueueNode>(block_size);
}

void vyk_intqueue_free(VykIntQueue* queue)
{
    free_queue(queue);
}

void vyk_intqueue_clear(VykIntQueue* queue)
{
    clear_queue(queue);
}

int vyk_intqueue_push(VykIntQueue* queue, int value)
{
    VykIntQueueNode* node = push_node<VykIntQueue, VykIntQueueNode>(queue);
    if (!node)
        return 0;
    node->value = value;
    return 1;
}

int vyk_intqueue_pop(VykIntQueue* queue)
{
    VykIntQueueNode* node = take_tail<VykIntQueue, VykIntQueueNode>(queue);
    // A pushed -1 also comes back as -1; vyk_intqueue_is_empty tells the two apart.
    if (!node)
        return -1;
    const int value = node->value;
    vyk_atoms_dealloc(queue->nodes, node);
    return value;
}

int vyk_intqueue_is_empty(const VykIntQueue* queue)
{
    return queue->count == 0;
}

int vyk_intqueue_count(const VykIntQueue* queue)
{
    return queue->count;
}

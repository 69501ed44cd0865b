#include "libvyk/array.h"
#include "libvyk/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct HeapDeleter {
    void operator()(VykHeap* h) const { vyk_heap_free(h); }
};
using HeapPtr = std::unique_ptr<VykHeap, HeapDeleter>;

struct Item {
    int slot = -1;
    float key = 0;
    bool in_heap = false;
};

VykHeapElement* slot_element(const VykHeap* h, int slot)
{
    return static_cast<VykHeapElement**>(h->slots->data)[slot];
}

// Heap order, and every index reference equals its element's slot.
void check_heap(const VykHeap* h, const std::vector<Item>& items)
{
    for (int i = 1; i <= h->count; ++i) {
        const VykHeapElement* e = slot_element(h, i);
        if (i > 1) {
            ASSERT_LE(slot_element(h, i / 2)->key, e->key) << "slot " << i;
        }
        ASSERT_EQ(*e->index, i);
        const Item* item = static_cast<const Item*>(e->payload);
        ASSERT_EQ(item->key, e->key);
    }
    int live = 0;
    for (const Item& it : items)
        live += it.in_heap;
    ASSERT_EQ(live, h->count);
}

} // namespace

TEST(Heap, PopsInKeyOrder)
{
    HeapPtr h(vyk_heap_new(8));
    int payloads[] = { 5, 3, 8, 1 };
    for (int& p : payloads)
        ASSERT_EQ(vyk_heap_push(h.get(), &p, float(p), nullptr), 1);
    std::vector<int> order;
    while (!vyk_heap_is_empty(h.get()))
        order.push_back(*static_cast<int*>(vyk_heap_pop(h.get())));
    EXPECT_EQ(order, (std::vector<int> { 1, 3, 5, 8 }));
    EXPECT_EQ(vyk_heap_pop(h.get()), nullptr);
    EXPECT_EQ(vyk_heap_pop(nullptr), nullptr);
    EXPECT_EQ(vyk_heap_count(nullptr), 0);
    EXPECT_EQ(vyk_heap_push(nullptr, nullptr, 1, nullptr), 0);
    vyk_heap_update(h.get(), 1, 3.0f); // empty: ignored
    EXPECT_EQ(vyk_heap_remove(h.get(), 1), nullptr);
}

TEST(Heap, GrowsByDoubling)
{
    HeapPtr h(vyk_heap_new(4));
    int x = 0;
    for (int i = 0; i < 3; ++i)
        vyk_heap_push(h.get(), &x, float(i), nullptr);
    EXPECT_EQ(h->capacity, 4);
    vyk_heap_push(h.get(), &x, 9, nullptr);
    EXPECT_EQ(h->capacity, 8);
    EXPECT_EQ(vyk_heap_count(h.get()), 4);
    // Tiny capacities are raised so an element block holds an element.
    for (int capacity : { -3, 0, 1 }) {
        HeapPtr t(vyk_heap_new(capacity));
        ASSERT_TRUE(t);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(vyk_heap_push(t.get(), &x, float(100 - i), nullptr), 1);
        EXPECT_EQ(vyk_heap_count(t.get()), 100);
    }
}

TEST(Heap, UpdateAndRemoveKeepOrderAndSlots)
{
    HeapPtr h(vyk_heap_new(4));
    std::vector<Item> items(6);
    const float keys[] = { 4, 2, 7, 1, 9, 3 };
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].key = keys[i];
        items[i].in_heap = true;
        vyk_heap_push(h.get(), &items[i], keys[i], &items[i].slot);
    }
    check_heap(h.get(), items);
    // Raising the root's key moves it below its smaller child.
    Item* root = static_cast<Item*>(slot_element(h.get(), 1)->payload);
    EXPECT_EQ(root->key, 1);
    root->key = 8;
    vyk_heap_update(h.get(), 1, 8);
    EXPECT_GT(root->slot, 1);
    check_heap(h.get(), items);
    // Removing the last slot returns its payload.
    Item* last = static_cast<Item*>(slot_element(h.get(), h->count)->payload);
    EXPECT_EQ(vyk_heap_remove(h.get(), h->count), last);
    last->in_heap = false;
    check_heap(h.get(), items);
    EXPECT_EQ(vyk_heap_remove(h.get(), 0), nullptr);
    EXPECT_EQ(vyk_heap_remove(h.get(), h->count + 1), nullptr);
}

TEST(Heap, RandomReKeyingKeepsTheHeapProperty)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> key(-100, 100);
    HeapPtr h(vyk_heap_new(5));
    std::vector<Item> items(300);
    for (int step = 0; step < 5000; ++step) {
        Item& it = items[rng() % items.size()];
        const int action = int(rng() % 4);
        if (!it.in_heap) {
            it.key = key(rng);
            it.in_heap = true;
            ASSERT_EQ(vyk_heap_push(h.get(), &it, it.key, &it.slot), 1);
        } else if (action == 0) {
            ASSERT_EQ(vyk_heap_remove(h.get(), it.slot), &it);
            it.in_heap = false;
        } else if (action == 1) {
            float smallest = 1e9f;
            for (const Item& other : items) {
                if (other.in_heap)
                    smallest = std::min(smallest, other.key);
            }
            Item* top = static_cast<Item*>(vyk_heap_pop(h.get()));
            ASSERT_NE(top, nullptr);
            ASSERT_EQ(top->key, smallest);
            top->in_heap = false;
        } else {
            it.key = key(rng);
            vyk_heap_update(h.get(), it.slot, it.key);
        }
        if (step % 50 == 0)
            check_heap(h.get(), items);
    }
    check_heap(h.get(), items);
}

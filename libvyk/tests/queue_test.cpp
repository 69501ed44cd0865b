#include "libvyk/queue.h"

#include <gtest/gtest.h>

#include <set>

TEST(Queue, FirstInFirstOut)
{
    VykQueue* q = vyk_queue_new(65536);
    ASSERT_TRUE(q);
    int values[] = { 1, 2, 3 };
    for (int& v : values)
        ASSERT_EQ(vyk_queue_push(q, &v), 1);
    EXPECT_EQ(vyk_queue_count(q), 3);
    for (int& v : values)
        EXPECT_EQ(vyk_queue_pop(q), &v);
    EXPECT_EQ(vyk_queue_is_empty(q), 1);
    EXPECT_EQ(vyk_queue_pop(q), nullptr);
    EXPECT_EQ(vyk_queue_pop_int(q), 0);
    // Ints carried in the payload, interleaved with pops.
    VykQueueNode* node = vyk_queue_push_node(q, -7);
    ASSERT_TRUE(node);
    EXPECT_EQ(q->head, node);
    vyk_queue_push_node(q, 8);
    EXPECT_EQ(vyk_queue_pop_int(q), -7);
    vyk_queue_push_node(q, 9);
    EXPECT_EQ(vyk_queue_pop_int(q), 8);
    EXPECT_EQ(vyk_queue_pop_int(q), 9);
    EXPECT_EQ(q->head, nullptr);
    EXPECT_EQ(q->tail, nullptr);
    vyk_queue_free(q);
}

TEST(Queue, IntQueue)
{
    VykIntQueue* q = vyk_intqueue_new(256);
    ASSERT_TRUE(q);
    EXPECT_EQ(vyk_intqueue_pop(q), -1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(vyk_intqueue_push(q, i), 1);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(vyk_intqueue_pop(q), i);
    EXPECT_EQ(vyk_intqueue_count(q), 500);
    vyk_intqueue_clear(q);
    EXPECT_EQ(vyk_intqueue_is_empty(q), 1);
    EXPECT_EQ(vyk_intqueue_pop(q), -1);
    vyk_intqueue_push(q, 5);
    EXPECT_EQ(vyk_intqueue_pop(q), 5);
    vyk_intqueue_free(q);
}

TEST(Queue, ClearReusesTheNodeBlocks)
{
    VykQueue* q = vyk_queue_new(1024);
    std::set<VykQueueNode*> first;
    for (int i = 0; i < 500; ++i)
        first.insert(vyk_queue_push_node(q, i));
    vyk_queue_clear(q);
    EXPECT_EQ(vyk_queue_count(q), 0);
    EXPECT_EQ(vyk_queue_pop(q), nullptr);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(first.count(vyk_queue_push_node(q, i)), 1u) << i;
    EXPECT_EQ(vyk_queue_pop_int(q), 0);
    vyk_queue_free(q);
}

/*
 * Tests the AVL tree functions against independent checks. verified_height walks a tree confirming
 * search order, the height bound and each stored balance, and a std::map is the model for a long
 * random run. CountingHooks embeds VykAvlHooks as its first member, so the alloc and free
 * callbacks can cast back to it and track live nodes. Other tests cover minimal height, value
 * replacement, caller-owned nodes with a range comparison, and the four rotation cases.
 */
#include "libvyk/avl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

// Height of the subtree, checking the search order and the AVL bound on the way.
int verified_height(const VykAvlNode* node, uintptr_t low, uintptr_t high, bool& ok)
{
    if (!node)
        return 0;
    if (node->key < low || node->key > high)
        ok = false;
    // Each side narrows the allowed key range to exclude the node's own key, so a duplicate fails.
    // The stored balance must equal the right height minus the left.
    const int left = verified_height(node->left, low, node->key ? node->key - 1 : 0, ok);
    const int right = verified_height(node->right, node->key + 1, high, ok);
    if (std::abs(right - left) > 1 || node->balance != right - left)
        ok = false;
    return 1 + std::max(left, right);
}

bool is_avl(const VykAvlNode* root)
{
    bool ok = true;
    verified_height(root, 0, UINTPTR_MAX, ok);
    return ok;
}

struct CountingHooks {
    VykAvlHooks hooks;
    int live = 0;
};

void* counting_alloc(VykAvlHooks* hooks)
{
    // The cast holds because the hooks passed in are the first member of a CountingHooks.
    ++reinterpret_cast<CountingHooks*>(hooks)->live;
    return ::operator new(sizeof(VykAvlNode));
}

void counting_free(VykAvlNode* node, VykAvlHooks* hooks)
{
    --reinterpret_cast<CountingHooks*>(hooks)->live;
    ::operator delete(node);
}

// A node's key is the start of a range of 10 words.
int range_compare(uintptr_t start, uintptr_t probe)
{
    // A node covers start to start + 9: with start 410, probe 417 gives 0 (found), 420 gives -1
    // and 409 gives 1.
    return start > probe ? 1 : start + 9 < probe ? -1 : 0;
}

TEST(AvlTest, RandomInsertsAndDeletesStayBalancedAndMatchAMap)
{
    CountingHooks counting { { static_cast<int>(sizeof(VykAvlNode)), nullptr, counting_alloc,
        counting_free } };
    std::mt19937 rng(7);
    std::map<uintptr_t, uintptr_t> model;
    VykAvlNode* root = nullptr;
    for (int step = 0; step < 20000; ++step) {
        // A fixed seed makes every run repeat the same 20000 steps over keys 0 to 499, about a
        // third of them deletes.
        const uintptr_t key = rng() % 500;
        if (rng() % 3 == 0) {
            root = vyk_avl_delete(root, key, vyk_compare_unsigned, &counting.hooks);
            model.erase(key);
        } else {
            root = vyk_avl_insert(root, key, key * 3 + step, vyk_compare_unsigned, &counting.hooks);
            model[key] = key * 3 + step;
        }
        if (step % 97 == 0) {
            ASSERT_TRUE(is_avl(root)) << "step " << step;
            ASSERT_EQ(vyk_avl_check(root), 1);
        }
    }
    ASSERT_TRUE(is_avl(root));
    EXPECT_EQ(vyk_avl_count(root), static_cast<int>(model.size()));
    // Every node still allocated belongs to a key the model holds.
    EXPECT_EQ(counting.live, static_cast<int>(model.size()));
    for (uintptr_t key = 0; key < 500; ++key) {
        const auto it = model.find(key);
        EXPECT_EQ(vyk_avl_lookup(root, key, vyk_compare_unsigned), it == model.end() ? 0 : it->second);
    }
    vyk_avl_free(root, &counting.hooks);
    EXPECT_EQ(counting.live, 0);
}

TEST(AvlTest, AscendingKeysGiveMinimalHeight)
{
    VykAvlNode* root = nullptr;
    for (uintptr_t key = 1; key <= 7; ++key)
        root = vyk_avl_insert(root, key, key, vyk_compare_unsigned, nullptr);
    EXPECT_EQ(vyk_avl_height(root), 3);
    // Keys 1 to 7 in ascending order still give a perfect tree of height 3 rooted at 4.
    EXPECT_EQ(root->key, 4u);
    EXPECT_EQ(vyk_avl_check(root), 1);

    // Deleting the root (two children) puts the smallest key of its right subtree in its place.
    root = vyk_avl_delete(root, 4, vyk_compare_unsigned, nullptr);
    EXPECT_EQ(root->key, 5u);
    EXPECT_EQ(vyk_avl_count(root), 6);
    EXPECT_TRUE(is_avl(root));

    // An absent key changes nothing.
    root = vyk_avl_delete(root, 40, vyk_compare_unsigned, nullptr);
    EXPECT_EQ(vyk_avl_count(root), 6);
    vyk_avl_free(root, nullptr);
}

TEST(AvlTest, ReplacingAValueKeepsTheShape)
{
    VykAvlNode* root = nullptr;
    for (uintptr_t key : { 5, 2, 8 })
        root = vyk_avl_insert(root, key, 1, vyk_compare_unsigned, nullptr);
    VykAvlNode* before = root;
    root = vyk_avl_insert(root, 2, 99, vyk_compare_unsigned, nullptr);
    // Replacing a value returns the same root and allocates no node.
    EXPECT_EQ(root, before);
    EXPECT_EQ(vyk_avl_count(root), 3);
    EXPECT_EQ(vyk_avl_lookup(root, 2, vyk_compare_unsigned), 99u);
    vyk_avl_free(root, nullptr);

    EXPECT_EQ(vyk_avl_lookup(nullptr, 1, vyk_compare_unsigned), 0u);
    EXPECT_EQ(vyk_avl_height(nullptr), 0);
    EXPECT_EQ(vyk_avl_count(nullptr), 0);
    EXPECT_EQ(vyk_avl_check(nullptr), 1);
}

TEST(AvlTest, CallerOwnedNodesWithDuplicateKeyKeepTheTree)
{
    std::vector<VykAvlNode> nodes(64);
    VykAvlNode* root = nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key = i * 10;
        root = vyk_avl_insert_node(root, &nodes[i], vyk_compare_unsigned);
    }
    EXPECT_TRUE(is_avl(root));

    VykAvlNode duplicate {};
    duplicate.key = 300;
    VykAvlNode* same = vyk_avl_insert_node(root, &duplicate, vyk_compare_unsigned);
    // A duplicate key is not linked in; the tree and its root stay as they were.
    EXPECT_EQ(same, root);
    EXPECT_EQ(vyk_avl_count(root), 64);
    EXPECT_EQ(vyk_avl_find_node(root, 300, range_compare), &nodes[30]);

    // A range comparison finds the node whose range holds the probe.
    EXPECT_EQ(vyk_avl_find_node(root, 417, range_compare), &nodes[41]);
    EXPECT_EQ(vyk_avl_find_node(root, 5000, range_compare), nullptr);

    // Removing by a probe node unlinks the tree's node of that key and clears it.
    VykAvlNode probe {};
    probe.key = 410;
    root = vyk_avl_remove_node(root, &probe, vyk_compare_unsigned);
    EXPECT_EQ(vyk_avl_count(root), 63);
    // The unlinked node is cleared: key 0 and no children.
    EXPECT_EQ(nodes[41].key, 0u);
    EXPECT_EQ(nodes[41].left, nullptr);
    EXPECT_EQ(nodes[41].right, nullptr);
    EXPECT_EQ(vyk_avl_find_node(root, 417, range_compare), nullptr);
    EXPECT_TRUE(is_avl(root));
}

TEST(AvlTest, RebalanceHandlesEveryDoubleRotation)
{
    // Insertion orders that force the four rotation cases.
    const std::vector<std::vector<uintptr_t>> orders = { { 3, 2, 1 }, { 1, 2, 3 }, { 3, 1, 2 }, { 1, 3, 2 } };
    for (const auto& order : orders) {
        VykAvlNode* root = nullptr;
        for (uintptr_t key : order)
            root = vyk_avl_insert(root, key, key, vyk_compare_unsigned, nullptr);
        // Whatever the order, the three keys end with 2 at the root and height 2.
        EXPECT_EQ(root->key, 2u);
        EXPECT_EQ(vyk_avl_height(root), 2);
        EXPECT_TRUE(is_avl(root));
        vyk_avl_free(root, nullptr);
    }
}

} // namespace

// Height-balanced binary search tree over one-word keys and values.
//
// Keys are compared only through the caller's comparison (negative, 0, positive), so a key may be a
// number or an address. Every operation takes the root and returns the new root. Nodes are
// allocated and freed through an optional hooks record, else on the heap; vyk_avl_insert_node and
// vyk_avl_remove_node work on nodes the caller owns. No lock: a tree belongs to one thread at a
// time or to a lock its owner holds.
#pragma once

#include <cstdint>

struct VykAvlNode {
    int balance; // height of the right subtree minus that of the left, in [-1, 1]
    VykAvlNode* left;
    VykAvlNode* right;
    uintptr_t key;
    uintptr_t value;
};

struct VykAvlHooks {
    int node_size; // bytes of one node (at least sizeof(VykAvlNode))
    void* user; // never read by the tree
    void* (*alloc)(VykAvlHooks* hooks);
    void (*free)(VykAvlNode* node, VykAvlHooks* hooks);
};

typedef int (*VykAvlCompare)(uintptr_t a, uintptr_t b);

// -1, 0 or 1 comparing two unsigned words.
int vyk_compare_unsigned(uintptr_t a, uintptr_t b);

// compare(key, node key): negative goes left. A present key gets its value replaced.
VykAvlNode* vyk_avl_insert(
    VykAvlNode* root, uintptr_t key, uintptr_t value, VykAvlCompare compare, VykAvlHooks* hooks);
// Links a caller-owned node whose key is set (balance and children are cleared first). A key
// already present leaves the tree and the node unchanged and returns the old root.
VykAvlNode* vyk_avl_insert_node(VykAvlNode* root, VykAvlNode* node, VykAvlCompare compare);
// Removes the node of the key and frees it through the hooks; an absent key changes nothing.
VykAvlNode* vyk_avl_delete(VykAvlNode* root, uintptr_t key, VykAvlCompare compare, VykAvlHooks* hooks);
// Unlinks the tree's node whose key compares equal to node's key without freeing it, and clears
// that node's children, key and value.
VykAvlNode* vyk_avl_remove_node(VykAvlNode* root, VykAvlNode* node, VykAvlCompare compare);
// The value of the key, or 0.
uintptr_t vyk_avl_lookup(const VykAvlNode* root, uintptr_t key, VykAvlCompare compare);
// compare(node key, probe): positive goes left, negative right, so a key may stand for a range.
VykAvlNode* vyk_avl_find_node(VykAvlNode* root, uintptr_t probe, VykAvlCompare compare);
// Frees every node, children before parents.
void vyk_avl_free(VykAvlNode* root, VykAvlHooks* hooks);
int vyk_avl_height(const VykAvlNode* root);
int vyk_avl_count(const VykAvlNode* root);
// 1 when every node's balance equals the height of its right subtree minus that of its left.
int vyk_avl_check(const VykAvlNode* root);
// Restores a node whose balance reached -2 or 2; returns the subtree's new root.
VykAvlNode* vyk_avl_rebalance(VykAvlNode* node);

void* vyk_avl_hooks_alloc(VykAvlHooks* hooks);
void vyk_avl_hooks_free(VykAvlHooks* hooks, VykAvlNode* node);

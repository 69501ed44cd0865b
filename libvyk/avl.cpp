#include "libvyk/avl.h"

#include "libvyk/mem.h"

#include <algorithm>

namespace {

// The rotations set both balances exactly from the old ones, whatever they were.
VykAvlNode* rotate_right(VykAvlNode* node)
{
    VykAvlNode* child = node->left;
    node->left = child->right;
    child->right = node;
    node->balance = node->balance + 1 - std::min(child->balance, 0);
    child->balance = child->balance + 1 + std::max(node->balance, 0);
    return child;
}

VykAvlNode* rotate_left(VykAvlNode* node)
{
    VykAvlNode* child = node->right;
    node->right = child->left;
    child->left = node;
    node->balance = node->balance - 1 - std::max(child->balance, 0);
    child->balance = child->balance - 1 + std::min(node->balance, 0);
    return child;
}

VykAvlNode* settle(VykAvlNode* node)
{
    return node->balance < -1 || node->balance > 1 ? vyk_avl_rebalance(node) : node;
}

// A subtree grew when its root is new or its root's balance moved away from 0.
bool grew(const VykAvlNode* before, const VykAvlNode* after, int old_balance)
{
    return !before || (after->balance != 0 && after->balance != old_balance);
}

// A subtree shrank when it vanished or its root's balance moved to 0.
bool shrank(const VykAvlNode* after, int old_balance)
{
    return !after || (after->balance == 0 && old_balance != 0);
}

// Links node below root; sets duplicate and leaves the tree alone when the key is present.
VykAvlNode* insert_below(VykAvlNode* root, VykAvlNode* node, VykAvlCompare compare, bool& duplicate)
{
    if (!root)
        return node;
    const int order = compare(node->key, root->key);
    if (order == 0) {
        duplicate = true;
        return root;
    }
    VykAvlNode*& side = order < 0 ? root->left : root->right;
    VykAvlNode* before = side;
    const int old_balance = before ? before->balance : 0;
    side = insert_below(side, node, compare, duplicate);
    if (duplicate || !grew(before, side, old_balance))
        return root;
    root->balance += order < 0 ? -1 : 1;
    return settle(root);
}

// Unlinks the smallest node of the subtree into min; returns the subtree's new root.
VykAvlNode* detach_min(VykAvlNode* root, VykAvlNode*& min)
{
    if (!root->left) {
        min = root;
        return root->right;
    }
    const int old_balance = root->left->balance;
    root->left = detach_min(root->left, min);
    if (!shrank(root->left, old_balance))
        return root;
    root->balance += 1;
    return settle(root);
}

// Unlinks the node of the key into removed; returns the subtree's new root.
VykAvlNode* remove_below(VykAvlNode* root, uintptr_t key, VykAvlCompare compare, VykAvlNode*& removed)
{
    if (!root)
        return nullptr;
    const int order = compare(key, root->key);
    if (order == 0) {
        removed = root;
        if (!root->right)
            return root->left;
        const int old_balance = root->right->balance;
        VykAvlNode* min = nullptr;
        VykAvlNode* right = detach_min(root->right, min);
        min->left = root->left;
        min->right = right;
        min->balance = root->balance;
        if (!shrank(right, old_balance))
            return min;
        min->balance -= 1;
        return settle(min);
    }
    VykAvlNode*& side = order < 0 ? root->left : root->right;
    if (!side)
        return root;
    const int old_balance = side->balance;
    side = remove_below(side, key, compare, removed);
    if (!removed || !shrank(side, old_balance))
        return root;
    root->balance += order < 0 ? 1 : -1;
    return settle(root);
}

// Height of the subtree, or -1 when some balance is wrong.
int checked_height(const VykAvlNode* node)
{
    if (!node)
        return 0;
    const int left = checked_height(node->left);
    const int right = checked_height(node->right);
    if (left < 0 || right < 0 || node->balance != right - left)
        return -1;
    return 1 + std::max(left, right);
}

} // namespace

int vyk_compare_unsigned(uintptr_t a, uintptr_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

VykAvlNode* vyk_avl_rebalance(VykAvlNode* node)
{
    if (node->balance > 1) {
        if (node->right->balance < 0)
            node->right = rotate_right(node->right);
        return rotate_left(node);
    }
    if (node->balance < -1) {
        if (node->left->balance > 0)
            node->left = rotate_left(node->left);
        return rotate_right(node);
    }
    return node;
}

VykAvlNode* vyk_avl_insert(
    VykAvlNode* root, uintptr_t key, uintptr_t value, VykAvlCompare compare, VykAvlHooks* hooks)
{
    for (VykAvlNode* node = root; node;) {
        const int order = compare(key, node->key);
        if (order == 0) {
            node->value = value;
            return root;
        }
        node = order < 0 ? node->left : node->right;
    }
    auto* node = static_cast<VykAvlNode*>(vyk_avl_hooks_alloc(hooks));
    if (!node)
        return root;
    node->key = key;
    node->value = value;
    return vyk_avl_insert_node(root, node, compare);
}

VykAvlNode* vyk_avl_insert_node(VykAvlNode* root, VykAvlNode* node, VykAvlCompare compare)
{
    if (!node)
        return root;
    node->balance = 0;
    node->left = nullptr;
    node->right = nullptr;
    bool duplicate = false;
    return insert_below(root, node, compare, duplicate);
}

VykAvlNode* vyk_avl_delete(VykAvlNode* root, uintptr_t key, VykAvlCompare compare, VykAvlHooks* hooks)
{
    VykAvlNode* removed = nullptr;
    root = remove_below(root, key, compare, removed);
    if (removed)
        vyk_avl_hooks_free(hooks, removed);
    return root;
}

VykAvlNode* vyk_avl_remove_node(VykAvlNode* root, VykAvlNode* node, VykAvlCompare compare)
{
    if (!node)
        return root;
    VykAvlNode* removed = nullptr;
    root = remove_below(root, node->key, compare, removed);
    if (removed) {
        removed->left = nullptr;
        removed->right = nullptr;
        removed->key = 0;
        removed->value = 0;
    }
    return root;
}

uintptr_t vyk_avl_lookup(const VykAvlNode* root, uintptr_t key, VykAvlCompare compare)
{
    while (root) {
        const int order = compare(key, root->key);
        if (order == 0)
            return root->value;
        root = order < 0 ? root->left : root->right;
    }
    return 0;
}

VykAvlNode* vyk_avl_find_node(VykAvlNode* root, uintptr_t probe, VykAvlCompare compare)
{
    while (root) {
        const int order = compare(root->key, probe);
        if (order == 0)
            return root;
        root = order > 0 ? root->left : root->right;
    }
    return nullptr;
}

void vyk_avl_free(VykAvlNode* root, VykAvlHooks* hooks)
{
    if (!root)
        return;
    vyk_avl_free(root->left, hooks);
    vyk_avl_free(root->right, hooks);
    vyk_avl_hooks_free(hooks, root);
}

int vyk_avl_height(const VykAvlNode* root)
{
    return root ? 1 + std::max(vyk_avl_height(root->left), vyk_avl_height(root->right)) : 0;
}

int vyk_avl_count(const VykAvlNode* root)
{
    return root ? 1 + vyk_avl_count(root->left) + vyk_avl_count(root->right) : 0;
}

int vyk_avl_check(const VykAvlNode* root)
{
    return checked_height(root) >= 0 ? 1 : 0;
}

void* vyk_avl_hooks_alloc(VykAvlHooks* hooks)
{
    if (hooks && hooks->alloc)
        return hooks->alloc(hooks);
    size_t size = sizeof(VykAvlNode);
    if (hooks && hooks->node_size > 0)
        size = std::max(size, static_cast<size_t>(hooks->node_size));
    return vyk_mem_alloc(size);
}

void vyk_avl_hooks_free(VykAvlHooks* hooks, VykAvlNode* node)
{
    if (hooks && hooks->free)
        hooks->free(node, hooks);
    else
        vyk_mem_free(node);
}

/*
 * Builds an octree over RGB colours and reduces them to a palette. Each added colour walks down
 * from the root, using one bit of each component per level, to a leaf that sums its count and
 * components. Inner nodes are kept on a reducible list for their level. Reduction takes a node
 * from the deepest non-empty list and merges its leaf children, cheapest pair first, until the
 * node itself becomes a leaf. After reduction, collect numbers the leaves, write_palette stores
 * each leaf's mean colour, and lookup follows a colour to its leaf's index.
 */
#include "libvyk/quantize.h"

#include "libvyk/mem.h"

#include <cmath>

namespace {

// Level L uses bit 7 - L of each component, with red as the high bit: (200, 100, 50) at level 0
// gives 1*4 + 0*2 + 0 = 4.
int child_index(int level, const uint8_t* color)
{
    const int bit = 7 - level;
    return ((color[0] >> bit) & 1) * 4 + ((color[1] >> bit) & 1) * 2 + ((color[2] >> bit) & 1);
}

} // namespace

VykOctreeNode* vyk_octree_node_new(int level, VykOctree* tree)
{
    auto* node = static_cast<VykOctreeNode*>(vyk_mem_calloc(sizeof(VykOctreeNode)));
    if (!node)
        return nullptr;
    node->level = level;
    // A level 8 node has used all 8 bits and is a leaf. Every other new node goes on its level's
    // reducible list.
    if (level == 8) {
        node->leaf = 1;
        ++tree->leaf_count;
    } else {
        vyk_octree_push_reducible(tree, level, node);
    }
    return node;
}

void vyk_octree_push_reducible(VykOctree* tree, int level, VykOctreeNode* node)
{
    // Colours added after a reduction may again create deeper reducible nodes.
    if (level > tree->deepest)
        tree->deepest = static_cast<uint8_t>(level);
    node->next = tree->reducible[level];
    tree->reducible[level] = node;
}

VykOctree* vyk_octree_new()
{
    auto* tree = static_cast<VykOctree*>(vyk_mem_calloc(sizeof(VykOctree)));
    if (!tree)
        return nullptr;
    // deepest starts at 8, which deepest_list always skips, so the first reduction searches from
    // level 7 down.
    tree->deepest = 8;
    tree->root = vyk_octree_node_new(0, tree);
    if (!tree->root) {
        vyk_mem_free(tree);
        return nullptr;
    }
    return tree;
}

void vyk_octree_insert(VykOctree* tree, VykOctreeNode* node, const uint8_t* color)
{
    // A node turned into a leaf by reduction ends the walk early, so later colours in its branch
    // are summed into it.
    while (!node->leaf) {
        VykOctreeNode*& child = node->children[child_index(node->level, color)];
        if (!child) {
            child = vyk_octree_node_new(node->level + 1, tree);
            if (!child)
                return; // out of memory: the colour is not counted
        }
        node = child;
    }
    // Only level 8 leaves raise leaf_count. sums holds totals, and write_entries forms the mean
    // from them.
    ++node->count;
    for (int k = 0; k < 3; ++k)
        node->sums[k] += color[k];
}

void vyk_octree_add_color(VykOctree* tree, const uint8_t* color)
{
    if (tree && color)
        vyk_octree_insert(tree, tree->root, color);
}

// Lowers deepest past level 8 and past empty lists, then returns the head of the deepest non-empty
// list, or null when level 0 is empty too. No deeper list holds a node, so every child of the
// returned node is a leaf.
VykOctreeNode* vyk_octree_deepest_list(VykOctree* tree)
{
    while (tree->deepest == 8 || !tree->reducible[tree->deepest]) {
        if (tree->deepest == 0)
            return nullptr;
        --tree->deepest;
    }
    return tree->reducible[tree->deepest];
}

double vyk_octree_merge_cost(const VykOctreeNode* a, const VykOctreeNode* b)
{
    // The weighted differences are formed in double: the 64-bit sums times counts do not fit any
    // integer type.
    const double ca = static_cast<double>(a->count);
    const double cb = static_cast<double>(b->count);
    const double d0 = std::fabs(ca * static_cast<double>(a->sums[0]) - cb * static_cast<double>(b->sums[0]));
    const double d1 = std::fabs(ca * static_cast<double>(a->sums[1]) - cb * static_cast<double>(b->sums[1]));
    const double d2 = std::fabs(ca * static_cast<double>(a->sums[2]) - cb * static_cast<double>(b->sums[2]));
    // Example: a with count 2 and red sum 100 against b with count 1 and red sum 50, other sums 0,
    // gives d0 = |200 - 50| = 150 and a cost of 0.3 * 150 / 3 = 15.
    return (0.2 * d2 + 0.3 * d0 + 0.5 * d1) / (ca + cb);
}

void vyk_octree_node_add_sums(VykOctreeNode* into, const VykOctreeNode* from)
{
    into->count += from->count;
    for (int k = 0; k < 3; ++k)
        into->sums[k] += from->sums[k];
}

int vyk_octree_reduce_once(VykOctree* tree)
{
    if (!tree)
        return 0;
    VykOctreeNode* node = vyk_octree_deepest_list(tree);
    if (!node)
        return 0;
    int existing = 0;
    int best_i = -1, best_k = -1;
    double best = 0.0;
    for (int i = 0; i < 8; ++i) {
        if (!node->children[i])
            continue;
        ++existing;
        for (int k = i + 1; k < 8; ++k) {
            if (!node->children[k])
                continue;
            const double cost = vyk_octree_merge_cost(node->children[i], node->children[k]);
            // The first pair found sets best, and only a strictly lower cost replaces it, so ties
            // keep the earliest pair.
            if (best_i < 0 || cost < best) {
                best = cost;
                best_i = i;
                best_k = k;
            }
        }
    }
    // With more than two children the cheapest pair is merged and the node stays on its list for
    // the next call. With exactly two, the merge leaves one child, which is folded in below.
    // Example: three children become 2 leaves, and the next call merges them to 1 and folds it,
    // ending with one leaf.
    if (existing >= 2) {
        vyk_octree_node_add_sums(node->children[best_i], node->children[best_k]);
        vyk_mem_free(node->children[best_k]);
        node->children[best_k] = nullptr;
        --tree->leaf_count;
        if (existing > 2)
            return 1;
    }
    // The remaining children's sums move into the node and the children are freed. When one child
    // remains, the node takes the place of its leaf, so leaf_count is unchanged.
    for (VykOctreeNode*& child : node->children) {
        if (child) {
            vyk_octree_node_add_sums(node, child);
            vyk_mem_free(child);
            child = nullptr;
        }
    }
    node->leaf = 1;
    // The node is the head of this list, so unlinking it pops the list.
    tree->reducible[tree->deepest] = node->next;
    node->next = nullptr;
    return 1;
}

void vyk_octree_reduce(VykOctree* tree, int n)
{
    if (!tree)
        return;
    // Stops at n leaves or when no reducible node is left.
    while (static_cast<int64_t>(tree->leaf_count) > n && vyk_octree_reduce_once(tree)) { }
}

// Numbers leaves in depth-first child order starting at *next, so indices run from 0 to the leaf
// count - 1 in the same order that write_entries visits them.
void vyk_octree_collect(VykOctreeNode* node, int* next)
{
    if (node->leaf) {
        node->palette_index = (*next)++;
        return;
    }
    for (VykOctreeNode* child : node->children)
        if (child)
            vyk_octree_collect(child, next);
}

int vyk_octree_collect_all(VykOctree* tree)
{
    if (!tree)
        return 0;
    int next = 0;
    vyk_octree_collect(tree->root, &next);
    return next;
}

namespace {

void write_entries(const VykOctreeNode* node, uint8_t* palette)
{
    if (node->leaf) {
        // Each entry takes 4 bytes: mean red, green, blue and a zero byte. palette must hold 4
        // bytes per leaf, and a leaf with count 0 is black.
        uint8_t* e = palette + 4 * node->palette_index;
        for (int k = 0; k < 3; ++k)
            e[k] = node->count ? static_cast<uint8_t>(node->sums[k] / node->count) : 0;
        e[3] = 0;
        return;
    }
    for (const VykOctreeNode* child : node->children)
        if (child)
            write_entries(child, palette);
}

} // namespace

int vyk_octree_write_palette(VykOctree* tree, uint8_t* palette)
{
    if (!tree || !palette)
        return 0;
    const int n = vyk_octree_collect_all(tree);
    write_entries(tree->root, palette);
    return n;
}

// A colour whose branch was merged away or never added takes the first existing child instead, so
// every colour reaches some leaf. Indices mean something only after collect has run; before that
// every leaf holds 0 from the calloc.
int vyk_octree_find(const VykOctreeNode* node, const uint8_t* color)
{
    while (!node->leaf) {
        const VykOctreeNode* child = node->children[child_index(node->level, color)];
        for (int i = 0; !child && i < 8; ++i)
            child = node->children[i];
        if (!child)
            return 0; // an empty tree
        node = child;
    }
    return node->palette_index;
}

int vyk_octree_lookup(const VykOctree* tree, const uint8_t* color)
{
    return tree && color ? vyk_octree_find(tree->root, color) : 0;
}

int vyk_octree_leaf_count(const VykOctree* tree)
{
    return tree ? static_cast<int>(tree->leaf_count) : 0;
}

void vyk_octree_free(VykOctree* tree)
{
    if (!tree)
        return;
    // Each fold frees the children it absorbs, so reducing the whole tree leaves only the root to
    // free.
    while (!tree->root->leaf && vyk_octree_reduce_once(tree)) { }
    vyk_mem_free(tree->root);
    vyk_mem_free(tree);
}

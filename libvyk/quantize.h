// Octree colour quantiser.
//
// Colours (three bytes each) are added to a tree of eight levels; reducing merges, at the deepest
// reducible node, the two children whose merge costs least, until at most n leaves remain. The
// leaves then become palette entries and every colour maps to one of them. A tree belongs to one
// thread at a time; the caller frees it with vyk_octree_free.
#pragma once

#include <cstdint>

struct VykOctreeNode {
    int32_t level; // 0 for the root, 8 for the deepest leaves
    int32_t leaf;
    int32_t palette_index;
    uint64_t count; // pixels added below this node
    uint64_t sums[3]; // of byte 0, byte 1 and byte 2 of the added colours
    VykOctreeNode* children[8];
    VykOctreeNode* next; // next node of the same level's reducible list
};

struct VykOctree {
    uint8_t deepest; // deepest level whose reducible list may be non-empty (8 at creation)
    uint32_t leaf_count;
    VykOctreeNode* reducible[8];
    VykOctreeNode* root;
};

VykOctree* vyk_octree_new();
// Reduces the tree to one leaf, which frees every node, then frees the tree. Null is ignored.
void vyk_octree_free(VykOctree* tree);

void vyk_octree_add_color(VykOctree* tree, const uint8_t* color);
void vyk_octree_insert(VykOctree* tree, VykOctreeNode* node, const uint8_t* color);
// Applies vyk_octree_reduce_once while the leaf count exceeds n (and a reducible node is left).
void vyk_octree_reduce(VykOctree* tree, int n);
// One merge at the deepest reducible node; 0 when no node is left to reduce.
int vyk_octree_reduce_once(VykOctree* tree);

// Numbers the leaves depth-first and writes their mean colours (4 bytes each, the last one 0);
// palette must hold 4 x leaf count bytes. Returns the number of entries written.
int vyk_octree_write_palette(VykOctree* tree, uint8_t* palette);
// The palette index of a colour; a colour never added maps to the nearest existing branch.
int vyk_octree_lookup(const VykOctree* tree, const uint8_t* color);
int vyk_octree_find(const VykOctreeNode* node, const uint8_t* color);

VykOctreeNode* vyk_octree_node_new(int level, VykOctree* tree);
void vyk_octree_push_reducible(VykOctree* tree, int level, VykOctreeNode* node);
// Lowers the deepest level to the first non-empty reducible list; its head, or null.
VykOctreeNode* vyk_octree_deepest_list(VykOctree* tree);
double vyk_octree_merge_cost(const VykOctreeNode* a, const VykOctreeNode* b);
void vyk_octree_node_add_sums(VykOctreeNode* into, const VykOctreeNode* from);
// Numbers the leaves below node depth-first from *next on.
void vyk_octree_collect(VykOctreeNode* node, int* next);
int vyk_octree_collect_all(VykOctree* tree);
int vyk_octree_leaf_count(const VykOctree* tree);

// Fixed-size allocators: the locked object pool VykPool and the unlocked atom allocator VykAtoms.
//
// A VykPool hands out atoms of one size from heap blocks of a fixed size and gives a block back to
// the heap as soon as all its atoms are free; every operation but vyk_pool_check and vyk_pool_free
// takes the pool's own recursive mutex, so a pool can be shared by all threads. A VykAtoms keeps
// its blocks until it is reset or freed and takes no lock (one thread at a time). Atoms are
// aligned for any scalar type up to 8 bytes. The caller owns pools and allocators it makes and
// frees them with the matching _free; atoms still handed out become invalid then.
#pragma once

#include <cstdint>

struct VykMutex;
struct VykAvlNode;
struct VykPoolBlock;
struct VykAtomBlock;

struct VykPool {
    VykMutex* mutex;
    unsigned atom_size;
    unsigned atom_count; // atoms per block
    unsigned block_size; // bytes per block, block header included
    VykPoolBlock* current; // the block the next allocation takes from
    VykAvlNode* root; // address tree over all blocks
};

// Null when the record or its mutex cannot be made. The atom size is raised to a multiple of 8 (at
// least one pointer) and the block size to hold at least one atom after the block header.
VykPool* vyk_pool_new(unsigned atom_size, unsigned block_size);
void vyk_pool_free(VykPool* pool);
// One atom (contents undefined); null when the heap is exhausted.
void* vyk_pool_alloc(VykPool* pool);
// Gives an atom back; an address that no block of the pool holds changes nothing.
void vyk_pool_dealloc(VykPool* pool, void* atom);
// 1 when the block list is sorted by free count with the current block where it belongs (no lock).
int vyk_pool_check(VykPool* pool);
// Blocks above plus blocks below the current block (the current block is not counted).
int vyk_pool_block_count(VykPool* pool);
void vyk_pool_print(VykPool* pool);
// 1 when the block starts above the address, -1 when the block's end lies below it, else 0.
int vyk_pool_compare_address(uintptr_t block, uintptr_t address);

struct VykAtoms {
    unsigned atom_size;
    unsigned atom_count; // atoms per block
    unsigned block_size;
    void* freeL; // atoms given back, newest first
    VykAtomBlock* used; // newest first; fresh atoms come from the newest only
    VykAtomBlock* free_blocks; // kept by vyk_atoms_reset for reuse
};

// Null when the record cannot be allocated; sizes are adjusted as for vyk_pool_new.
VykAtoms* vyk_atoms_new(unsigned atom_size, unsigned block_size);
void vyk_atoms_free(VykAtoms* atoms);
// Null when the heap is exhausted.
void* vyk_atoms_alloc(VykAtoms* atoms);
void vyk_atoms_dealloc(VykAtoms* atoms, void* atom);
// Makes every block whole again for reuse; atoms handed out become invalid, nothing is freed.
void vyk_atoms_reset(VykAtoms* atoms);
void vyk_atoms_print(VykAtoms* atoms);

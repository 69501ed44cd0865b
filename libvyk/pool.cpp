/*
 * Two fixed-size atom allocators. VykPool keeps its blocks on a doubly linked list sorted by free
 * count, full blocks at the bottom and current on the lowest block with a free atom; allocation
 * takes from current, deallocation finds the owning block through an AVL tree keyed by block
 * address, moves it up to keep the order and frees it once every atom is free, all under the
 * pool's mutex. VykAtoms hands out atoms by bump pointer and one shared free list, without a lock,
 * and gives blocks back to the heap only when freed as a whole.
 */
#include "libvyk/pool.h"

#include "libvyk/avl.h"
#include "libvyk/mem.h"
#include "libvyk/thread.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

struct VykPoolBlock {
    VykPoolBlock* up; // neighbour with at least as many free atoms
    VykPoolBlock* down; // neighbour with at most as many free atoms
    // Bytes of the whole block, header included; vyk_pool_compare_address bounds the block's
    // address range with it.
    unsigned size;
    unsigned free_count;
    void* free_list; // first word of each free atom links the next
    VykAvlNode node; // key: the block's own address
};

struct VykAtomBlock {
    VykAtomBlock* next;
    char* fresh; // next atom never handed out
    // Atoms from fresh to the block's end that were never handed out.
    int fresh_count;
};

namespace {

constexpr unsigned header_align = 16;
constexpr unsigned atom_align = 8;

constexpr unsigned round_up(size_t size, unsigned align)
{
    return static_cast<unsigned>((size + align - 1) / align * align);
}

// Headers are rounded to 16 bytes so the first atom keeps the heap block's alignment up to 16.
constexpr unsigned pool_header = round_up(sizeof(VykPoolBlock), header_align);
constexpr unsigned atoms_header = round_up(sizeof(VykAtomBlock), header_align);

unsigned atom_size_for(unsigned requested)
{
    // An atom must hold the free-list link, so small sizes grow to a pointer before rounding; e.g.
    // 5 becomes 8 and 20 becomes 24.
    return round_up(requested < sizeof(void*) ? sizeof(void*) : requested, atom_align);
}

// A block always holds at least one atom after its header.
unsigned block_size_for(unsigned requested, unsigned header, unsigned atom_size)
{
    return requested < header + atom_size ? header + atom_size : requested;
}

char* first_atom(VykPoolBlock* block)
{
    return reinterpret_cast<char*>(block) + pool_header;
}

char* first_atom(VykAtomBlock* block)
{
    return reinterpret_cast<char*>(block) + atoms_header;
}

void*& link_of(void* atom)
{
    return *static_cast<void**>(atom);
}

VykPoolBlock* bottom_block(VykPool* pool)
{
    VykPoolBlock* block = pool->current;
    while (block && block->down)
        block = block->down;
    return block;
}

VykPoolBlock* top_block(VykPool* pool)
{
    VykPoolBlock* block = pool->current;
    while (block && block->up)
        block = block->up;
    return block;
}

VykPoolBlock* new_block(VykPool* pool)
{
    auto* block = static_cast<VykPoolBlock*>(vyk_mem_alloc(pool->block_size));
    if (!block)
        return nullptr;
    block->size = pool->block_size;
    block->free_count = pool->atom_count;
    char* atom = first_atom(block);
    block->free_list = atom;
    // Threads the atoms onto the free list in address order; the loop stops on the last atom,
    // which ends the list.
    for (unsigned i = 1; i < pool->atom_count; ++i, atom += pool->atom_size)
        link_of(atom) = atom + pool->atom_size;
    link_of(atom) = nullptr;
    // vyk_pool_compare_address reads this key back as a pointer to the block.
    block->node.key = reinterpret_cast<uintptr_t>(block);
    block->node.value = 0;
    return block;
}

// The topmost block of each free count, indexed by the count (0 to atom_count), kept after the
// pool record. It makes the move that keeps the list sorted a constant-time relink: a block whose
// count grows from c to c + 1 belongs directly above the topmost block of count c.
VykPoolBlock** run_tops(VykPool* pool)
{
    return reinterpret_cast<VykPoolBlock**>(pool + 1);
}

// Takes the block out of the run of its present free count.
void leave_run(VykPool* pool, VykPoolBlock* block)
{
    // If the block headed its run, the run passes to the block below when that one has the same
    // count, and is otherwise empty.
    VykPoolBlock*& top = run_tops(pool)[block->free_count];
    if (top == block)
        top = block->down && block->down->free_count == block->free_count ? block->down : nullptr;
}

void unlink(VykPoolBlock* block)
{
    if (block->up)
        block->up->down = block->down;
    if (block->down)
        block->down->up = block->up;
    block->up = block->down = nullptr;
}

// The block must be unlinked first.
void link_above(VykPoolBlock* block, VykPoolBlock* below)
{
    block->down = below;
    block->up = below->up;
    if (below->up)
        below->up->down = block;
    below->up = block;
}

void settle_current(VykPool* pool)
{
    // Moves up past full blocks, then down while the block below has a free atom, ending on the
    // lowest non-full block, or on the top when every block is full.
    VykPoolBlock* block = pool->current;
    if (!block)
        return;
    while (block->free_count == 0 && block->up)
        block = block->up;
    while (block->down && block->down->free_count > 0)
        block = block->down;
    pool->current = block;
}

// Holds the pool's mutex for the scope of a call, so every early return unlocks.
class PoolLock
{
public:
    explicit PoolLock(VykPool* pool)
        : mutex_(pool->mutex)
    {
        vyk_mutex_lock(mutex_);
    }
    ~PoolLock() { vyk_mutex_unlock(mutex_); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

private:
    VykMutex* mutex_;
};

} // namespace

int vyk_pool_compare_address(uintptr_t block, uintptr_t address)
{
    // 0 for an address from the block's start to start + size inclusive, steering the AVL search;
    // the caller still checks the atom boundaries.
    if (block > address)
        return 1;
    if (block + reinterpret_cast<const VykPoolBlock*>(block)->size < address)
        return -1;
    return 0;
}

VykPool* vyk_pool_new(unsigned atom_size, unsigned block_size)
{
    const unsigned atom = atom_size_for(atom_size);
    const unsigned block = block_size_for(block_size, pool_header, atom);
    // The atoms that fit after the header, e.g. 4000 bytes there with 24-byte atoms hold 166.
    const unsigned count = (block - pool_header) / atom;
    static_assert(sizeof(VykPool) % alignof(VykPoolBlock*) == 0);
    // The run_tops table of atom_count + 1 pointers sits in the same zeroed allocation after the
    // record, so every run starts empty.
    auto* pool = static_cast<VykPool*>(vyk_mem_calloc(sizeof(VykPool) + (count + 1) * sizeof(VykPoolBlock*)));
    if (!pool)
        return nullptr;
    pool->mutex = vyk_mutex_new(1);
    if (!pool->mutex) {
        vyk_mem_free(pool);
        return nullptr;
    }
    pool->atom_size = atom;
    pool->block_size = block;
    pool->atom_count = count;
    return pool;
}

void vyk_pool_free(VykPool* pool)
{
    if (!pool)
        return;
    vyk_mutex_free(pool->mutex);
    // The AVL nodes live inside the blocks, so freeing the blocks releases the tree too.
    for (VykPoolBlock* block = top_block(pool); block;) {
        VykPoolBlock* down = block->down;
        vyk_mem_free(block);
        block = down;
    }
    vyk_mem_free(pool);
}

void* vyk_pool_alloc(VykPool* pool)
{
    if (!pool)
        return nullptr;
    PoolLock lock(pool);
    VykPoolBlock* current = pool->current;
    // With current the lowest non-full block, a full current has no block above, so the new block
    // goes on top and becomes current.
    if (!current || !current->free_list) {
        VykPoolBlock* block = new_block(pool);
        if (!block)
            return nullptr;
        block->down = current;
        block->up = current ? current->up : nullptr;
        if (current) {
            if (current->up)
                current->up->down = block;
            current->up = block;
        }
        pool->current = current = block;
        pool->root = vyk_avl_insert_node(pool->root, &block->node, vyk_compare_unsigned);
        // A block whose atoms all come free is released, so a fresh block is alone at this count.
        run_tops(pool)[block->free_count] = block;
    }
    void* atom = current->free_list;
    current->free_list = link_of(atom);
    // The current block is the lowest non-full one, so it is the topmost of its new count.
    leave_run(pool, current);
    --current->free_count;
    run_tops(pool)[current->free_count] = current;
    // Once current is full, the next block up, with more free atoms, takes over.
    if (current->free_count == 0 && current->up)
        pool->current = current->up;
    return atom;
}

void vyk_pool_dealloc(VykPool* pool, void* atom)
{
    if (!pool || !atom)
        return;
    PoolLock lock(pool);
    const auto address = reinterpret_cast<uintptr_t>(atom);
    // Finds the block whose address range holds the atom; pointers outside every block are
    // ignored.
    VykAvlNode* node = vyk_avl_find_node(pool->root, address, vyk_pool_compare_address);
    if (!node)
        return;
    auto* block = reinterpret_cast<VykPoolBlock*>(node->key);
    // Only the start of an atom may join the free list; anything else would corrupt it.
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(first_atom(block));
    if (address < reinterpret_cast<uintptr_t>(first_atom(block)) || offset % pool->atom_size != 0
        || offset / pool->atom_size >= pool->atom_count)
        return;

    link_of(atom) = block->free_list;
    block->free_list = atom;
    // Read before leave_run changes it: the topmost block of the count this block had.
    VykPoolBlock* old_top = run_tops(pool)[block->free_count];
    leave_run(pool, block);
    ++block->free_count;

    // A block with every atom free goes back to the heap; current passes to a neighbour first so
    // it never points at freed memory.
    if (block->free_count == pool->atom_count) {
        if (pool->current == block)
            pool->current = block->up ? block->up : block->down;
        unlink(block);
        pool->root = vyk_avl_remove_node(pool->root, &block->node, vyk_compare_unsigned);
        vyk_mem_free(block);
    } else {
        // Up past every block of its old count: directly above the topmost of them.
        if (old_top != block) {
            unlink(block);
            link_above(block, old_top);
        }
        // Every block above old_top has a larger count, so the moved block is the lowest of its
        // new count and heads that run only when it was empty; e.g. counts 0, 2, 2, 3 from the
        // bottom, freeing into the lower 2 gives 0, 2, 3, 3 and the old 3 stays top.
        VykPoolBlock*& top = run_tops(pool)[block->free_count];
        if (!top)
            top = block;
    }
    // A freed atom or a freed block may have changed which block is the lowest non-full one.
    settle_current(pool);
}

int vyk_pool_check(VykPool* pool)
{
    // Checks the list order: links agree both ways, blocks below current are full, counts never
    // fall going up from current, and a full block at or above current is allowed only as a
    // topmost current. An empty pool passes.
    if (!pool || !pool->current)
        return 1;
    bool below_current = true;
    unsigned previous_free = 0;
    for (VykPoolBlock* block = bottom_block(pool); block; block = block->up) {
        if (block->up && block->up->down != block)
            return 0;
        if (block == pool->current)
            below_current = false;
        if (below_current) {
            if (block->free_count != 0)
                return 0;
            continue;
        }
        if (block->free_count == 0 && (block != pool->current || block->up))
            return 0;
        if (block->free_count < previous_free)
            return 0;
        previous_free = block->free_count;
    }
    // Not meeting current on the walk up from the bottom means current is not on the list.
    return below_current ? 0 : 1;
}

int vyk_pool_block_count(VykPool* pool)
{
    if (!pool)
        return 0;
    PoolLock lock(pool);
    int count = 0;
    if (pool->current) {
        for (VykPoolBlock* block = pool->current->up; block; block = block->up)
            ++count;
        for (VykPoolBlock* block = pool->current->down; block; block = block->down)
            ++count;
    }
    return count;
}

void vyk_pool_print(VykPool* pool)
{
    if (!pool)
        return;
    PoolLock lock(pool);
    std::printf("VykPool: %" PRIXPTR "\n", reinterpret_cast<uintptr_t>(pool));
    std::printf("    atom_size  = %d\n", static_cast<int>(pool->atom_size));
    std::printf("    atom_count = %d\n", static_cast<int>(pool->atom_count));
    std::printf("    block_size = %d\n", static_cast<int>(pool->block_size));
    if (pool->current) {
        std::printf("    blocks     = \n");
        // Top down, with current marked by an asterisk.
        for (VykPoolBlock* block = top_block(pool); block; block = block->down)
            std::printf("                 %" PRIXPTR " (free=%d) %s\n", reinterpret_cast<uintptr_t>(block),
                static_cast<int>(block->free_count), block == pool->current ? "*" : " ");
    }
    std::printf("    nodes      = %" PRIXPTR "\n\n", reinterpret_cast<uintptr_t>(pool->root));
}

VykAtoms* vyk_atoms_new(unsigned atom_size, unsigned block_size)
{
    auto* atoms = static_cast<VykAtoms*>(vyk_mem_calloc(sizeof(VykAtoms)));
    if (!atoms)
        return nullptr;
    atoms->atom_size = atom_size_for(atom_size);
    // Same sizing as the pool, with the atom block header.
    atoms->block_size = block_size_for(block_size, atoms_header, atoms->atom_size);
    atoms->atom_count = (atoms->block_size - atoms_header) / atoms->atom_size;
    return atoms;
}

void vyk_atoms_free(VykAtoms* atoms)
{
    if (!atoms)
        return;
    for (VykAtomBlock* list : { atoms->used, atoms->free_blocks }) {
        while (list) {
            VykAtomBlock* next = list->next;
            vyk_mem_free(list);
            list = next;
        }
    }
    vyk_mem_free(atoms);
}

void* vyk_atoms_alloc(VykAtoms* atoms)
{
    if (!atoms)
        return nullptr;
    // Freed atoms are reused first, the most recently freed first.
    if (atoms->freeL) {
        void* atom = atoms->freeL;
        atoms->freeL = link_of(atom);
        return atom;
    }
    // When the head block has no fresh atom left, a block from free_blocks is reused before a new
    // one is allocated, and becomes the head of used with all its atoms fresh; blocks behind the
    // head are not searched.
    if (!atoms->used || atoms->used->fresh_count == 0) {
        VykAtomBlock* block = atoms->free_blocks;
        if (block)
            atoms->free_blocks = block->next;
        else if (!(block = static_cast<VykAtomBlock*>(vyk_mem_alloc(atoms->block_size))))
            return nullptr;
        block->next = atoms->used;
        block->fresh = first_atom(block);
        block->fresh_count = static_cast<int>(atoms->atom_count);
        atoms->used = block;
    }
    VykAtomBlock* block = atoms->used;
    void* atom = block->fresh;
    block->fresh += atoms->atom_size;
    --block->fresh_count;
    return atom;
}

void vyk_atoms_dealloc(VykAtoms* atoms, void* atom)
{
    if (!atoms || !atom)
        return;
    // Atoms of every block share one free list; nothing goes back to a block or the heap.
    link_of(atom) = atoms->freeL;
    atoms->freeL = atom;
}

void vyk_atoms_reset(VykAtoms* atoms)
{
    if (!atoms)
        return;
    // Forgets every handed-out and freed atom at once: used blocks move to free_blocks with their
    // bump pointers rewound, keeping their memory for reuse.
    atoms->freeL = nullptr;
    while (VykAtomBlock* block = atoms->used) {
        atoms->used = block->next;
        block->fresh = first_atom(block);
        block->fresh_count = static_cast<int>(atoms->atom_count);
        block->next = atoms->free_blocks;
        atoms->free_blocks = block;
    }
}

void vyk_atoms_print(VykAtoms* atoms)
{
    if (!atoms)
        return;
    int free_length = 0;
    for (void* atom = atoms->freeL; atom; atom = link_of(atom))
        ++free_length;
    std::printf("VykAtoms: %" PRIXPTR "\n", reinterpret_cast<uintptr_t>(atoms));
    std::printf("    atom_size  = %d\n", static_cast<int>(atoms->atom_size));
    std::printf("    atom_count = %d\n", static_cast<int>(atoms->atom_count));
    std::printf("    block_size = %d\n", static_cast<int>(atoms->block_size));
    std::printf(
        "    freeL      = %" PRIXPTR " (%d)\n", reinterpret_cast<uintptr_t>(atoms->freeL), free_length);
    if (atoms->used) {
        std::printf("    used blocks= \n");
        for (VykAtomBlock* block = atoms->used; block; block = block->next)
            std::printf("                 %" PRIXPTR " (free=%d)\n", reinterpret_cast<uintptr_t>(block),
                block->fresh_count);
    }
    if (atoms->free_blocks) {
        std::printf("    free blocks= \n");
        for (VykAtomBlock* block = atoms->free_blocks; block; block = block->next)
            std::printf("                 %" PRIXPTR " (free=%d)\n", reinterpret_cast<uintptr_t>(block),
                block->fresh_count);
    }
}

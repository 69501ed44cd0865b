// Chained hash tables: VykHashTable (unsigned 32-bit key -> pointer), VykIntHash (unsigned 32-bit
// key -> int) and VykStrHash (pointer key hashed and compared by caller functions -> pointer).
//
// All three start with 11 buckets and are rebuilt from a table of primes when the load leaves the
// band 0.3 to 3. Headers and entries come from pools of the core. A table never owns its keys or
// values; the caller frees a table with the matching _free. No table takes a lock: a table belongs
// to one thread at a time or to a lock its owner holds. A null table gives 0 (or null).
#pragma once

#include <cstdint>

struct VykPtrArray;

struct VykHashEntry {
    uint32_t key;
    void* value;
    VykHashEntry* next;
};

struct VykHashTable {
    unsigned size; // buckets
    unsigned count; // entries
    VykHashEntry** buckets;
};

struct VykHashIter {
    VykHashTable* table;
    uint32_t key; // all bits set when there is no current entry
    void* value;
    unsigned bucket;
    VykHashEntry* entry;
};

struct VykIntHashEntry {
    uint32_t key;
    int value;
    VykIntHashEntry* next;
};

struct VykIntHash {
    unsigned size;
    unsigned count;
    VykIntHashEntry** buckets;
};

struct VykIntHashIter {
    VykIntHash* table;
    uint32_t key;
    int value;
    unsigned bucket;
    VykIntHashEntry* entry;
};

typedef unsigned (*VykStrHashFunc)(const void* key);
// Called with the stored key first; nonzero when equal.
typedef int (*VykStrEqualFunc)(const void* stored, const void* probe);

struct VykStrHashEntry {
    const void* key;
    void* value;
    VykStrHashEntry* next;
};

struct VykStrHash {
    unsigned size;
    unsigned count;
    VykStrHashEntry** buckets;
    VykStrHashFunc hash;
    VykStrEqualFunc equal; // null: keys are equal only when they are the same pointer
};

typedef int (*VykHashVisit)(uint32_t key, void* value, void* user);
typedef int (*VykIntHashVisit)(uint32_t key, int value, void* user);
typedef int (*VykStrHashVisit)(const void* key, void* value, void* user);

VykHashTable* vyk_hash_new(void);
void vyk_hash_free(VykHashTable* table);
// 1 when a new entry was added, 0 when the key's value was replaced.
int vyk_hash_insert(VykHashTable* table, uint32_t key, void* value);
int vyk_hash_remove(VykHashTable* table, uint32_t key);
void* vyk_hash_lookup(const VykHashTable* table, uint32_t key);
int vyk_hash_count(const VykHashTable* table);
// 0 as soon as a visit returns 0, else 1 (also for a null table or function).
int vyk_hash_foreach(VykHashTable* table, VykHashVisit visit, void* user);
// The value of the first (next) entry in bucket order, or null at the end.
void* vyk_hash_iter_first(VykHashIter* iter, VykHashTable* table);
void* vyk_hash_iter_next(VykHashIter* iter);
VykHashEntry* vyk_hash_entry_new(uint32_t key, void* value);
VykHashEntry** vyk_hash_find_link(const VykHashTable* table, uint32_t key);
void vyk_hash_resize(VykHashTable* table);

VykIntHash* vyk_inthash_new(void);
int vyk_inthash_free(VykIntHash* table);
int vyk_inthash_insert(VykIntHash* table, uint32_t key, int value);
int vyk_inthash_remove(VykIntHash* table, uint32_t key);
// 1 when found (the value goes to output when given); output untouched otherwise.
int vyk_inthash_lookup(const VykIntHash* table, uint32_t key, int* output);
int vyk_inthash_count(const VykIntHash* table);
int vyk_inthash_foreach(VykIntHash* table, VykIntHashVisit visit, void* user);
// Empties the table keeping its bucket count.
void vyk_inthash_clear(VykIntHash* table);
// 1 while positioned on an entry; otherwise key all bits set and value 0.
int vyk_inthash_iter_first(VykIntHashIter* iter, VykIntHash* table);
int vyk_inthash_iter_next(VykIntHashIter* iter);
void vyk_inthash_dump(VykIntHash* table, const char* title);
VykIntHashEntry* vyk_inthash_entry_new(uint32_t key, int value);
VykIntHashEntry** vyk_inthash_find_link(const VykIntHash* table, uint32_t key);
void vyk_inthash_resize(VykIntHash* table);

// hash must not be null; equal may be.
VykStrHash* vyk_strhash_new(VykStrHashFunc hash, VykStrEqualFunc equal);
void vyk_strhash_free(VykStrHash* table);
int vyk_strhash_insert(VykStrHash* table, const void* key, void* value);
int vyk_strhash_remove(VykStrHash* table, const void* key);
void* vyk_strhash_lookup(const VykStrHash* table, const void* key);
// 1 when found; the stored key and value go to the outputs given.
int vyk_strhash_lookup_entry(
    const VykStrHash* table, const void* key, const void** key_out, void** value_out);
int vyk_strhash_count(const VykStrHash* table);
int vyk_strhash_foreach(VykStrHash* table, VykStrHashVisit visit, void* user);
// New pooled pointer array (vyk_ptrarray_free) of the keys of a that b holds with a non-null value.
VykPtrArray* vyk_strhash_intersect(VykStrHash* a, VykStrHash* b);
// New pooled pointer array of the keys of a, then of b, without repeats (a must not be null).
VykPtrArray* vyk_strhash_union(VykStrHash* a, VykStrHash* b);
VykStrHash* vyk_strhash_clone(VykStrHash* table);
VykStrHashEntry* vyk_strhash_entry_new(const void* key, void* value);
VykStrHashEntry** vyk_strhash_find_link(const VykStrHash* table, const void* key);
void vyk_strhash_resize(VykStrHash* table);
int vyk_strhash_intersect_visit(const void* key, void* value, void* user);
int vyk_strhash_union_visit(const void* key, void* value, void* user);
int vyk_strhash_copy_visit(const void* key, void* value, void* user);

// Hash and equality functions for VykStrHash keys.
unsigned vyk_hash_ptr(const void* key);
int vyk_equal_ptr(const void* a, const void* b);
// ELF hash of the bytes of a zero-terminated string, each byte sign-extended.
unsigned vyk_hash_cstring(const void* key);
int vyk_equal_cstring(const void* a, const void* b);

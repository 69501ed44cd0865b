/*
 * Implements three chained hash tables that share template helpers. find_link returns the link
 * where a key is stored or would go; insert and remove splice at that link and then let
 * resize_check rebuild the bucket array. Headers and entries come from six file-wide pools, one
 * header pool and one entry pool per table kind, set up on first use. Bucket arrays use vyk_mem.
 * The set operations and clone on VykStrHash are built from foreach with small visit callbacks.
 */
#include "libvyk/hash.h"

#include "libvyk/array.h"
#include "libvyk/core.h"
#include "libvyk/debug.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"

#include <cstddef>

namespace {

// New tables get 11 buckets, and resize_check never shrinks a table that has this size.
constexpr unsigned initial_size = 11;
// These are the bucket counts a rebuild can choose. From 73 on, each is about 1.5 times the one
// before, and the last is the cap beyond which tables stop growing.
constexpr unsigned primes[] = { 11, 19, 37, 73, 109, 163, 251, 367, 557, 823, 1237, 1861, 2777, 4177, 6247,
    9371, 14057, 21089, 31627, 47431, 71143, 106721, 160073, 240101, 360163, 540217, 810343, 1215497, 1823231,
    2734867, 4102283, 6153409, 9230113, 13845163 };
constexpr unsigned prime_count = sizeof(primes) / sizeof(primes[0]);
constexpr unsigned largest_size = primes[prime_count - 1];
// Passed to vyk_pool_new_once as the block size of every pool in this file.
constexpr unsigned block_size = 1024;

// These pools are shared by all tables of one kind; the pointers stay null until pooled first sets
// them up.
VykPool* hash_header_pool;
VykPool* hash_entry_pool;
VykPool* inthash_header_pool;
VykPool* inthash_entry_pool;
VykPool* strhash_header_pool;
VykPool* strhash_entry_pool;

// Asks vyk_pool_new_once to set up the pool in slot, then takes one item from it. A slot that is
// still null gives null, so callers only check the returned pointer.
void* pooled(VykPool*& slot, size_t size)
{
    vyk_pool_new_once(&slot, static_cast<unsigned>(size), block_size);
    return slot ? vyk_pool_alloc(slot) : nullptr;
}

// Two primes above the count, so the load after a rebuild is well below 1.
unsigned size_for(unsigned count)
{
    // Growth example: 33 entries in 11 buckets reach load 3. primes[2] = 37 is the first prime
    // above 33, so 73 buckets are chosen and the load drops to about 0.45. Counts of 9230113 or
    // more get largest_size.
    for (unsigned i = 0; i + 1 < prime_count; ++i)
        if (primes[i] > count)
            return primes[i + 1];
    return largest_size;
}

// Rebuilds the bucket array when the load leaves the band 0.3 to 3; entries are relinked, not copied.
template <class Table, class Entry, class BucketOf> void resize_check(Table* table, BucketOf bucket_of)
{
    const double load = static_cast<double>(table->count) / table->size;
    // Shrink example: 251 buckets holding 75 entries have load 0.299, so size_for(75) picks 163. A
    // table at 11 buckets never shrinks, and a table at the largest size never grows, whatever its
    // load.
    if (!((load <= 0.3 && table->size > initial_size) || (load >= 3.0 && table->size < largest_size)))
        return;
    const unsigned size = size_for(table->count);
    // If the new array cannot be allocated, the table keeps its old buckets and stays correct,
    // only with a load outside the band. The next insert or remove tries again.
    auto** buckets = static_cast<Entry**>(vyk_mem_calloc(size * sizeof(Entry*)));
    if (!buckets)
        return;
    for (unsigned i = 0; i < table->size; ++i) {
        for (Entry* entry = table->buckets[i]; entry;) {
            Entry* next = entry->next;
            // Only the bucket index is recomputed. Each entry is pushed to the front of its new
            // chain, so the order within a chain may reverse.
            const unsigned b = bucket_of(entry) % size;
            entry->next = buckets[b];
            buckets[b] = entry;
            entry = next;
        }
    }
    vyk_mem_free(table->buckets);
    table->buckets = buckets;
    table->size = size;
}

// Header with 11 empty buckets; null when either allocation fails.
template <class Table, class Entry> Table* new_table(VykPool*& pool)
{
    auto* table = static_cast<Table*>(pooled(pool, sizeof(Table)));
    if (!table)
        return nullptr;
    table->size = initial_size;
    table->count = 0;
    table->buckets = static_cast<Entry**>(vyk_mem_calloc(initial_size * sizeof(Entry*)));
    // On a failed bucket allocation the header goes back to its pool, so a failed new leaves
    // nothing allocated.
    if (!table->buckets) {
        vyk_pool_dealloc(pool, table);
        return nullptr;
    }
    return table;
}

// Returns every entry to entry_pool and nulls each bucket, but keeps the bucket array and its
// size. The free functions and vyk_inthash_clear rely on this.
template <class Table, class Entry> void release_entries(Table* table, VykPool* entry_pool)
{
    for (unsigned i = 0; i < table->size; ++i) {
        for (Entry* entry = table->buckets[i]; entry;) {
            Entry* next = entry->next;
            vyk_pool_dealloc(entry_pool, entry);
            entry = next;
        }
        table->buckets[i] = nullptr;
    }
    table->count = 0;
}

// First entry at or after bucket index `from`, setting bucket to its index.
template <class Table, class Entry> Entry* first_from(const Table* table, unsigned from, unsigned& bucket)
{
    for (unsigned i = from; i < table->size; ++i) {
        if (table->buckets[i]) {
            bucket = i;
            return table->buckets[i];
        }
    }
    // At the end bucket is set to size, so a later next_entry call starts its scan past the last
    // bucket and also finds nothing.
    bucket = table->size;
    return nullptr;
}

template <class Table, class Entry> Entry* next_entry(const Table* table, Entry* entry, unsigned& bucket)
{
    // Follows the current chain while it has more entries, else scans from the next bucket. bucket
    // must hold the index of entry's chain, as first_from leaves it.
    if (entry && entry->next)
        return entry->next;
    return first_from<Table, Entry>(table, bucket + 1, bucket);
}

// Integer keys serve as their own hash, so during a rebuild an entry's bucket is its key modulo
// the new size.
unsigned key_bucket_hash(const VykHashEntry* entry)
{
    return entry->key;
}

unsigned key_bucket_int(const VykIntHashEntry* entry)
{
    return entry->key;
}

struct SetVisit {
    VykStrHash* other; // the table tested (intersection) or the scratch table (union)
    VykPtrArray* keys;
};

} // namespace

VykHashTable* vyk_hash_new(void)
{
    return new_table<VykHashTable, VykHashEntry>(hash_header_pool);
}

void vyk_hash_free(VykHashTable* table)
{
    if (!table)
        return;
    release_entries<VykHashTable, VykHashEntry>(table, hash_entry_pool);
    vyk_mem_free(table->buckets);
    vyk_pool_dealloc(hash_header_pool, table);
}

VykHashEntry* vyk_hash_entry_new(uint32_t key, void* value)
{
    auto* entry = static_cast<VykHashEntry*>(pooled(hash_entry_pool, sizeof(VykHashEntry)));
    if (entry) {
        entry->key = key;
        entry->value = value;
        entry->next = nullptr;
    }
    return entry;
}

VykHashEntry** vyk_hash_find_link(const VykHashTable* table, uint32_t key)
{
    // Returns the address of the link holding key's entry or, when the key is absent, of the null
    // link that ends its chain. Insert stores into that link and remove overwrites it to unlink.
    // The table must not be null.
    VykHashEntry** link = &table->buckets[key % table->size];
    while (*link && (*link)->key != key)
        link = &(*link)->next;
    return link;
}

void vyk_hash_resize(VykHashTable* table)
{
    if (table)
        resize_check<VykHashTable, VykHashEntry>(table, key_bucket_hash);
}

int vyk_hash_insert(VykHashTable* table, uint32_t key, void* value)
{
    if (!table)
        return 0;
    VykHashEntry** link = vyk_hash_find_link(table, key);
    // For a key already present, only the value changes; the count and the bucket array stay as
    // they are.
    if (*link) {
        (*link)->value = value;
        return 0;
    }
    VykHashEntry* entry = vyk_hash_entry_new(key, value);
    if (!entry)
        return 0;
    *link = entry;
    // The new entry sits at the tail of its chain. The count is raised before the resize check so
    // that the load includes it.
    ++table->count;
    vyk_hash_resize(table);
    return 1;
}

int vyk_hash_remove(VykHashTable* table, uint32_t key)
{
    if (!table)
        return 0;
    VykHashEntry** link = vyk_hash_find_link(table, key);
    VykHashEntry* entry = *link;
    if (!entry)
        return 0;
    *link = entry->next;
    // The entry goes back to its pool; the key and value it held belong to the caller and are not
    // touched.
    vyk_pool_dealloc(hash_entry_pool, entry);
    --table->count;
    vyk_hash_resize(table);
    return 1;
}

void* vyk_hash_lookup(const VykHashTable* table, uint32_t key)
{
    if (!table)
        return nullptr;
    VykHashEntry* entry = *vyk_hash_find_link(table, key);
    // A stored null value cannot be told apart from a missing key here.
    return entry ? entry->value : nullptr;
}

int vyk_hash_count(const VykHashTable* table)
{
    return table ? static_cast<int>(table->count) : 0;
}

int vyk_hash_foreach(VykHashTable* table, VykHashVisit visit, void* user)
{
    if (!table || !visit)
        return 1;
    // Visits entries in bucket order, then chain order. A visit must not insert or remove, because
    // either call may rebuild the bucket array under this loop.
    for (unsigned i = 0; i < table->size; ++i)
        for (VykHashEntry* entry = table->buckets[i]; entry; entry = entry->next)
            if (!visit(entry->key, entry->value, user))
                return 0;
    return 1;
}

namespace {

void* hash_iter_settle(VykHashIter* iter)
{
    // After the last entry, key becomes UINT32_MAX and value null. The value is also what the
    // caller receives.
    iter->key = iter->entry ? iter->entry->key : UINT32_MAX;
    iter->value = iter->entry ? iter->entry->value : nullptr;
    return iter->value;
}

} // namespace

void* vyk_hash_iter_first(VykHashIter* iter, VykHashTable* table)
{
    if (!iter)
        return nullptr;
    iter->table = table;
    iter->bucket = 0;
    // A null table gives an iterator that is already at the end; the table is kept so that next
    // can check it.
    iter->entry = table ? first_from<VykHashTable, VykHashEntry>(table, 0, iter->bucket) : nullptr;
    return hash_iter_settle(iter);
}

void* vyk_hash_iter_next(VykHashIter* iter)
{
    // Once entry is null, the iterator stays at the end. The table must not change between calls,
    // because bucket and entry refer to its current layout.
    if (!iter || !iter->table || !iter->entry)
        return nullptr;
    iter->entry = next_entry(iter->table, iter->entry, iter->bucket);
    return hash_iter_settle(iter);
}

VykIntHash* vyk_inthash_new(void)
{
    return new_table<VykIntHash, VykIntHashEntry>(inthash_header_pool);
}

int vyk_inthash_free(VykIntHash* table)
{
    // Unlike the other free functions, this one reports 1 for a freed table and 0 for null.
    if (!table)
        return 0;
    release_entries<VykIntHash, VykIntHashEntry>(table, inthash_entry_pool);
    vyk_mem_free(table->buckets);
    vyk_pool_dealloc(inthash_header_pool, table);
    return 1;
}

VykIntHashEntry* vyk_inthash_entry_new(uint32_t key, int value)
{
    auto* entry = static_cast<VykIntHashEntry*>(pooled(inthash_entry_pool, sizeof(VykIntHashEntry)));
    if (entry) {
        entry->key = key;
        entry->value = value;
        entry->next = nullptr;
    }
    return entry;
}

VykIntHashEntry** vyk_inthash_find_link(const VykIntHash* table, uint32_t key)
{
    VykIntHashEntry** link = &table->buckets[key % table->size];
    while (*link && (*link)->key != key)
        link = &(*link)->next;
    return link;
}

void vyk_inthash_resize(VykIntHash* table)
{
    if (table)
        resize_check<VykIntHash, VykIntHashEntry>(table, key_bucket_int);
}

int vyk_inthash_insert(VykIntHash* table, uint32_t key, int value)
{
    if (!table)
        return 0;
    VykIntHashEntry** link = vyk_inthash_find_link(table, key);
    if (*link) {
        (*link)->value = value;
        return 0;
    }
    VykIntHashEntry* entry = vyk_inthash_entry_new(key, value);
    if (!entry)
        return 0;
    *link = entry;
    ++table->count;
    vyk_inthash_resize(table);
    return 1;
}

int vyk_inthash_remove(VykIntHash* table, uint32_t key)
{
    if (!table)
        return 0;
    VykIntHashEntry** link = vyk_inthash_find_link(table, key);
    VykIntHashEntry* entry = *link;
    if (!entry)
        return 0;
    *link = entry->next;
    vyk_pool_dealloc(inthash_entry_pool, entry);
    --table->count;
    vyk_inthash_resize(table);
    return 1;
}

int vyk_inthash_lookup(const VykIntHash* table, uint32_t key, int* output)
{
    if (!table)
        return 0;
    VykIntHashEntry* entry = *vyk_inthash_find_link(table, key);
    if (!entry)
        return 0;
    if (output)
        *output = entry->value;
    return 1;
}

int vyk_inthash_count(const VykIntHash* table)
{
    return table ? static_cast<int>(table->count) : 0;
}

int vyk_inthash_foreach(VykIntHash* table, VykIntHashVisit visit, void* user)
{
    if (!table || !visit)
        return 1;
    for (unsigned i = 0; i < table->size; ++i)
        for (VykIntHashEntry* entry = table->buckets[i]; entry; entry = entry->next)
            if (!visit(entry->key, entry->value, user))
                return 0;
    return 1;
}

void vyk_inthash_clear(VykIntHash* table)
{
    // The bucket count is kept, so a table emptied after growth stays large until the next insert
    // runs the shrink check.
    if (table)
        release_entries<VykIntHash, VykIntHashEntry>(table, inthash_entry_pool);
}

namespace {

int inthash_iter_settle(VykIntHashIter* iter)
{
    iter->key = iter->entry ? iter->entry->key : UINT32_MAX;
    iter->value = iter->entry ? iter->entry->value : 0;
    return iter->entry ? 1 : 0;
}

} // namespace

int vyk_inthash_iter_first(VykIntHashIter* iter, VykIntHash* table)
{
    if (!iter)
        return 0;
    iter->table = table;
    iter->bucket = 0;
    iter->entry = table ? first_from<VykIntHash, VykIntHashEntry>(table, 0, iter->bucket) : nullptr;
    return inthash_iter_settle(iter);
}

int vyk_inthash_iter_next(VykIntHashIter* iter)
{
    if (!iter || !iter->table || !iter->entry)
        return 0;
    iter->entry = next_entry(iter->table, iter->entry, iter->bucket);
    return inthash_iter_settle(iter);
}

void vyk_inthash_dump(VykIntHash* table, const char* title)
{
    if (!table)
        return;
    if (title)
        vyk_trace("%s\n", title);
    // The number printed is the entry count, not the bucket count. vyk_trace prints nothing, so
    // this dump produces no visible output.
    vyk_trace("\tsize: %d\n", static_cast<int>(table->count));
    for (unsigned i = 0; i < table->size; ++i)
        for (VykIntHashEntry* entry = table->buckets[i]; entry; entry = entry->next)
            vyk_trace("\t%d -> %d\n", static_cast<int>(entry->key), entry->value);
}

VykStrHash* vyk_strhash_new(VykStrHashFunc hash, VykStrEqualFunc equal)
{
    VykStrHash* table = new_table<VykStrHash, VykStrHashEntry>(strhash_header_pool);
    if (table) {
        // A null hash falls back to hashing the pointer value itself. With a null equal, lookups
        // compare pointers, so the table works by identity.
        table->hash = hash ? hash : vyk_hash_ptr;
        table->equal = equal;
    }
    return table;
}

void vyk_strhash_free(VykStrHash* table)
{
    if (!table)
        return;
    release_entries<VykStrHash, VykStrHashEntry>(table, strhash_entry_pool);
    vyk_mem_free(table->buckets);
    vyk_pool_dealloc(strhash_header_pool, table);
}

VykStrHashEntry* vyk_strhash_entry_new(const void* key, void* value)
{
    auto* entry = static_cast<VykStrHashEntry*>(pooled(strhash_entry_pool, sizeof(VykStrHashEntry)));
    if (entry) {
        entry->key = key;
        entry->value = value;
        entry->next = nullptr;
    }
    return entry;
}

VykStrHashEntry** vyk_strhash_find_link(const VykStrHash* table, const void* key)
{
    // Keys that equal treats as the same must also hash the same; otherwise they land in different
    // buckets and a lookup misses them.
    VykStrHashEntry** link = &table->buckets[table->hash(key) % table->size];
    for (; *link; link = &(*link)->next) {
        const void* stored = (*link)->key;
        if (table->equal ? table->equal(stored, key) != 0 : stored == key)
            break;
    }
    return link;
}

void vyk_strhash_resize(VykStrHash* table)
{
    if (table)
        resize_check<VykStrHash, VykStrHashEntry>(
            table, [table](const VykStrHashEntry* entry) { return table->hash(entry->key); });
}

int vyk_strhash_insert(VykStrHash* table, const void* key, void* value)
{
    if (!table)
        return 0;
    VykStrHashEntry** link = vyk_strhash_find_link(table, key);
    if (*link) {
        (*link)->value = value;
        return 0;
    }
    VykStrHashEntry* entry = vyk_strhash_entry_new(key, value);
    if (!entry)
        return 0;
    *link = entry;
    ++table->count;
    vyk_strhash_resize(table);
    return 1;
}

int vyk_strhash_remove(VykStrHash* table, const void* key)
{
    if (!table)
        return 0;
    VykStrHashEntry** link = vyk_strhash_find_link(table, key);
    VykStrHashEntry* entry = *link;
    if (!entry)
        return 0;
    *link = entry->next;
    vyk_pool_dealloc(strhash_entry_pool, entry);
    --table->count;
    vyk_strhash_resize(table);
    return 1;
}

void* vyk_strhash_lookup(const VykStrHash* table, const void* key)
{
    if (!table)
        return nullptr;
    VykStrHashEntry* entry = *vyk_strhash_find_link(table, key);
    return entry ? entry->value : nullptr;
}

int vyk_strhash_lookup_entry(const VykStrHash* table, const void* key, const void** key_out, void** value_out)
{
    if (!table)
        return 0;
    VykStrHashEntry* entry = *vyk_strhash_find_link(table, key);
    if (!entry)
        return 0;
    if (key_out)
        *key_out = entry->key;
    if (value_out)
        *value_out = entry->value;
    return 1;
}

int vyk_strhash_count(const VykStrHash* table)
{
    return table ? static_cast<int>(table->count) : 0;
}

int vyk_strhash_foreach(VykStrHash* table, VykStrHashVisit visit, void* user)
{
    if (!table || !visit)
        return 1;
    for (unsigned i = 0; i < table->size; ++i)
        for (VykStrHashEntry* entry = table->buckets[i]; entry; entry = entry->next)
            if (!visit(entry->key, entry->value, user))
                return 0;
    return 1;
}

int vyk_strhash_intersect_visit(const void* key, void*, void* user)
{
    auto* visit = static_cast<SetVisit*>(user);
    if (vyk_strhash_lookup(visit->other, key))
        vyk_ptrarray_append(visit->keys, const_cast<void*>(key));
    return 1;
}

int vyk_strhash_union_visit(const void* key, void* value, void* user)
{
    auto* visit = static_cast<SetVisit*>(user);
    // seen holds every key already appended, so a key present in both tables appears once, in a's
    // position.
    if (vyk_strhash_lookup(visit->other, key))
        return 1;
    vyk_strhash_insert(visit->other, key, value);
    vyk_ptrarray_append(visit->keys, const_cast<void*>(key));
    return 1;
}

int vyk_strhash_copy_visit(const void* key, void* value, void* user)
{
    vyk_strhash_insert(static_cast<VykStrHash*>(user), key, value);
    return 1;
}

VykPtrArray* vyk_strhash_intersect(VykStrHash* a, VykStrHash* b)
{
    // The array is sized for a's count. When a or b is null it is returned empty; a null result
    // means the array could not be made.
    VykPtrArray* keys = vyk_ptrarray_new(vyk_strhash_count(a));
    if (!keys || !a || !b)
        return keys;
    SetVisit visit { b, keys };
    vyk_strhash_foreach(a, vyk_strhash_intersect_visit, &visit);
    return keys;
}

VykPtrArray* vyk_strhash_union(VykStrHash* a, VykStrHash* b)
{
    if (!a)
        return nullptr;
    VykPtrArray* keys = vyk_ptrarray_new(vyk_strhash_count(a));
    VykStrHash* seen = vyk_strhash_new(a->hash, a->equal);
    // If either allocation fails, the keys array, which may be null, is returned without entries.
    if (keys && seen) {
        SetVisit visit { seen, keys };
        vyk_strhash_foreach(a, vyk_strhash_union_visit, &visit);
        // A null b makes foreach visit nothing, so only a's keys come back. The scratch table is
        // freed next; the returned array still points at the callers' keys, which the scratch
        // table never owned.
        vyk_strhash_foreach(b, vyk_strhash_union_visit, &visit);
    }
    vyk_strhash_free(seen);
    return keys;
}

VykStrHash* vyk_strhash_clone(VykStrHash* table)
{
    if (!table)
        return nullptr;
    VykStrHash* copy = vyk_strhash_new(table->hash, table->equal);
    // The copy shares keys and values with the original; only the entries and buckets are new.
    if (copy)
        vyk_strhash_foreach(table, vyk_strhash_copy_visit, copy);
    return copy;
}

unsigned vyk_hash_ptr(const void* key)
{
    // The pointer's numeric value; where pointers are wider than unsigned, the high bits are
    // dropped.
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(key));
}

int vyk_equal_ptr(const void* a, const void* b)
{
    return a == b ? 1 : 0;
}

unsigned vyk_hash_cstring(const void* key)
{
    unsigned h = 0;
    if (!key)
        return 0;
    for (const auto* p = static_cast<const signed char*>(key); *p; ++p) {
        // Example: "ab" gives 97 * 16 + 98 = 1650. Longer strings push bits into the top four,
        // which are folded into bits 4 to 7 and then cleared, so h stays below 2^28.
        h = (h << 4) + static_cast<unsigned>(static_cast<int>(*p));
        const unsigned g = h & 0xF0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

int vyk_equal_cstring(const void* a, const void* b)
{
    // Two nulls compare equal; a null never equals a string.
    if (!a || !b)
        return a == b ? 1 : 0;
    const auto* p = static_cast<const char*>(a);
    const auto* q = static_cast<const char*>(b);
    while (*p && *p == *q)
        ++p, ++q;
    // The loop stops at the first difference or at the end of a, so the strings are equal only
    // when both end at the same point.
    return *p == *q ? 1 : 0;
}

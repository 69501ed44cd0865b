#include "libvyk/hash.h"

#include "libvyk/array.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct SizeStep {
    int count; // entries after the step
    unsigned size; // buckets after the step
};

TEST(HashTest, ResizeFollowsThePrimeTable)
{
    VykHashTable* table = vyk_hash_new();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size, 11u);
    int dummy = 0;
    // Growth: 32 keys fit 11 buckets (load below 3); the 33rd makes 73 (two primes above 33).
    for (uint32_t key = 0; key < 32; ++key)
        EXPECT_EQ(vyk_hash_insert(table, key * 7919, &dummy), 1);
    EXPECT_EQ(table->size, 11u);
    vyk_hash_insert(table, 32 * 7919, &dummy);
    EXPECT_EQ(table->size, 73u);

    // Shrinking: sizes after removing down to each count.
    const std::vector<SizeStep> steps = { { 22, 73 }, { 21, 73 }, { 19, 73 }, { 18, 37 }, { 12, 37 },
        { 11, 37 }, { 6, 19 }, { 1, 19 }, { 0, 19 } };
    uint32_t next = 0;
    for (const SizeStep& step : steps) {
        while (vyk_hash_count(table) > step.count)
            ASSERT_EQ(vyk_hash_remove(table, (next++) * 7919), 1);
        EXPECT_EQ(table->size, step.size) << "at " << step.count << " entries";
    }
    EXPECT_EQ(vyk_hash_remove(table, 1), 0);
    vyk_hash_free(table);
}

TEST(HashTest, ReplaceLookupAndExtremeKeys)
{
    VykHashTable* table = vyk_hash_new();
    int a = 1, b = 2;
    EXPECT_EQ(vyk_hash_insert(table, 0xFFFFFFFFu, &a), 1);
    EXPECT_EQ(vyk_hash_insert(table, 0xFFFFFFFFu, &b), 0);
    EXPECT_EQ(vyk_hash_count(table), 1);
    EXPECT_EQ(vyk_hash_lookup(table, 0xFFFFFFFFu), &b);
    EXPECT_EQ(vyk_hash_lookup(table, 12), nullptr);
    for (uint32_t key = 0; key < 5000; ++key)
        vyk_hash_insert(table, key, &a);
    for (uint32_t key = 0; key < 5000; ++key)
        vyk_hash_remove(table, key);
    EXPECT_EQ(vyk_hash_lookup(table, 0xFFFFFFFFu), &b);
    vyk_hash_free(table);

    EXPECT_EQ(vyk_hash_insert(nullptr, 1, &a), 0);
    EXPECT_EQ(vyk_hash_lookup(nullptr, 1), nullptr);
    EXPECT_EQ(vyk_hash_count(nullptr), 0);
    EXPECT_EQ(vyk_hash_foreach(nullptr, nullptr, nullptr), 1);
    vyk_hash_free(nullptr);
}

TEST(HashTest, IteratorVisitsEveryEntryInBucketOrder)
{
    VykHashTable* table = vyk_hash_new();
    VykHashIter iter;
    EXPECT_EQ(vyk_hash_iter_first(&iter, table), nullptr);
    EXPECT_EQ(iter.key, 0xFFFFFFFFu);

    std::vector<int> values(40);
    for (uint32_t key = 0; key < values.size(); ++key)
        vyk_hash_insert(table, key, &values[key]);
    std::set<uint32_t> seen;
    unsigned last_bucket = 0;
    for (void* value = vyk_hash_iter_first(&iter, table); value; value = vyk_hash_iter_next(&iter)) {
        EXPECT_EQ(value, &values[iter.key]);
        EXPECT_GE(iter.key % table->size, last_bucket);
        last_bucket = iter.key % table->size;
        seen.insert(iter.key);
    }
    EXPECT_EQ(seen.size(), values.size());
    EXPECT_EQ(vyk_hash_iter_next(&iter), nullptr);
    vyk_hash_free(table);
}

int sum_values(uint32_t, int value, void* user)
{
    *static_cast<int*>(user) += value;
    return 1;
}

TEST(IntHashTest, LookupClearAndIterate)
{
    VykIntHash* table = vyk_inthash_new();
    int out = 77;
    EXPECT_EQ(vyk_inthash_lookup(table, 5, &out), 0);
    EXPECT_EQ(out, 77);
    VykIntHashIter iter;
    EXPECT_EQ(vyk_inthash_iter_first(&iter, table), 0);
    EXPECT_EQ(iter.key, 0xFFFFFFFFu);
    EXPECT_EQ(iter.value, 0);

    for (int key = 0; key < 100; ++key)
        vyk_inthash_insert(table, key, key * 2);
    EXPECT_EQ(vyk_inthash_lookup(table, 21, &out), 1);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(vyk_inthash_lookup(table, 21, nullptr), 1);
    int sum = 0;
    EXPECT_EQ(vyk_inthash_foreach(table, sum_values, &sum), 1);
    EXPECT_EQ(sum, 9900);
    int visited = 0;
    for (int more = vyk_inthash_iter_first(&iter, table); more; more = vyk_inthash_iter_next(&iter))
        ++visited;
    EXPECT_EQ(visited, 100);
    vyk_inthash_dump(table, "table");

    // Clear keeps the bucket count; the next insertion runs the check against it.
    const unsigned size = table->size;
    vyk_inthash_clear(table);
    EXPECT_EQ(vyk_inthash_count(table), 0);
    EXPECT_EQ(table->size, size);
    vyk_inthash_insert(table, 1, 1);
    EXPECT_EQ(table->size, 19u);
    EXPECT_EQ(vyk_inthash_free(table), 1);
    EXPECT_EQ(vyk_inthash_free(nullptr), 0);
}

// Hashes only the first three characters, so longer keys collide.
unsigned prefix_hash(const void* key)
{
    return vyk_hash_cstring(std::string(static_cast<const char*>(key)).substr(0, 3).c_str());
}

std::vector<std::string> as_strings(VykPtrArray* keys)
{
    std::vector<std::string> out;
    for (int i = 0; i < vyk_ptrarray_count(keys); ++i)
        out.emplace_back(static_cast<const char*>(vyk_ptrarray_get(keys, i)));
    return out;
}

TEST(StrHashTest, EqualityTellsCollidingKeysApart)
{
    VykStrHash* table = vyk_strhash_new(prefix_hash, vyk_equal_cstring);
    std::string one = "marker-one", two = "marker-two";
    int a = 1, b = 2;
    vyk_strhash_insert(table, one.c_str(), &a);
    vyk_strhash_insert(table, two.c_str(), &b);
    const std::string probe = "marker-two";
    EXPECT_EQ(vyk_strhash_lookup(table, probe.c_str()), &b);
    const void* stored = nullptr;
    void* value = nullptr;
    EXPECT_EQ(vyk_strhash_lookup_entry(table, probe.c_str(), &stored, &value), 1);
    EXPECT_EQ(stored, two.c_str());
    EXPECT_EQ(value, &b);
    EXPECT_EQ(vyk_strhash_remove(table, probe.c_str()), 1);
    EXPECT_EQ(vyk_strhash_lookup(table, two.c_str()), nullptr);
    vyk_strhash_free(table);

    // Without an equality function only the same pointer matches.
    VykStrHash* by_pointer = vyk_strhash_new(vyk_hash_cstring, nullptr);
    vyk_strhash_insert(by_pointer, one.c_str(), &a);
    const std::string copy = one;
    EXPECT_EQ(vyk_strhash_lookup(by_pointer, copy.c_str()), nullptr);
    EXPECT_EQ(vyk_strhash_lookup(by_pointer, one.c_str()), &a);
    vyk_strhash_free(by_pointer);
}

TEST(StrHashTest, SetOperationsAndClone)
{
    static const char* keys[] = { "a", "b", "c", "d" };
    int v = 1;
    VykStrHash* a = vyk_strhash_new(vyk_hash_cstring, vyk_equal_cstring);
    VykStrHash* b = vyk_strhash_new(vyk_hash_cstring, vyk_equal_cstring);
    vyk_strhash_insert(a, keys[0], &v);
    vyk_strhash_insert(a, keys[1], &v);
    vyk_strhash_insert(a, keys[2], nullptr);
    vyk_strhash_insert(b, keys[1], &v);
    vyk_strhash_insert(b, keys[2], &v);
    vyk_strhash_insert(b, keys[3], &v);

    // Iteration is in bucket order: "c" (99 mod 11 = 0), "d" (1), "a" (9), "b" (10).
    VykPtrArray* both = vyk_strhash_intersect(a, b);
    EXPECT_EQ(as_strings(both), (std::vector<std::string> { "c", "b" }));
    VykPtrArray* none = vyk_strhash_intersect(a, nullptr);
    EXPECT_EQ(vyk_ptrarray_count(none), 0);

    // "c" has a null value in a, so it is listed again from b.
    VykPtrArray* all = vyk_strhash_union(a, b);
    EXPECT_EQ(as_strings(all), (std::vector<std::string> { "c", "a", "b", "c", "d" }));

    VykStrHash* clone = vyk_strhash_clone(b);
    EXPECT_EQ(vyk_strhash_count(clone), 3);
    EXPECT_EQ(vyk_strhash_lookup(clone, "d"), &v);

    vyk_ptrarray_free(both);
    vyk_ptrarray_free(none);
    vyk_ptrarray_free(all);
    vyk_strhash_free(clone);
    vyk_strhash_free(a);
    vyk_strhash_free(b);
}

TEST(StrHashTest, HashFunctions)
{
    EXPECT_EQ(vyk_hash_cstring(""), 0u);
    EXPECT_EQ(vyk_hash_cstring("a"), 97u);
    EXPECT_EQ(vyk_hash_cstring("ab"), 97u * 16 + 98);
    // Long keys keep the top four bits clear; bytes above 127 are sign-extended.
    EXPECT_EQ(vyk_hash_cstring("a long key that folds many times") & 0xF0000000u, 0u);
    // 0xFFFFFFFF folds its top nibble into bits 4-7 and clears it.
    EXPECT_EQ(vyk_hash_cstring("\xff"), 0x0FFFFF0Fu);
    EXPECT_EQ(vyk_equal_cstring("abc", "abc"), 1);
    EXPECT_EQ(vyk_equal_cstring("abc", "abd"), 0);
    EXPECT_EQ(vyk_equal_cstring("abc", "ab"), 0);
    int x;
    EXPECT_EQ(vyk_equal_ptr(&x, &x), 1);
    EXPECT_EQ(vyk_hash_ptr(reinterpret_cast<void*>(0x1234)), 0x1234u);
}

} // namespace

/*
 * Exercises the array containers through their public calls: generic element arrays, int arrays,
 * 4x4 matrix arrays and pointer arrays. It also checks their fields directly, covering capacity
 * growth, order after insert and remove, refused out-of-range indices, cloning and copying out.
 * ints_of turns an int array's data and count into a vector so whole contents compare in one
 * expectation. Each test frees what it creates with the matching free call.
 */
#include "libvyk/array.h"

#include "libvyk/mat4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<int> ints_of(const VykIntArray* array)
{
    // Reads the raw data, taking it to hold count ints.
    const int* data = static_cast<const int*>(array->data);
    return std::vector<int>(data, data + array->count);
}

TEST(ArrayTest, InsertGrowsByDoublingAndKeepsElements)
{
    VykIntArray* array = vyk_intarray_new(4);
    ASSERT_TRUE(array);
    for (int v : { 1, 2, 3, 4 })
        EXPECT_EQ(vyk_intarray_append(array, v), 1);
    EXPECT_EQ(array->capacity, 4);
    // The fifth append on a full capacity of 4 doubles it to 8.
    EXPECT_EQ(vyk_intarray_append(array, 5), 1);
    EXPECT_EQ(array->capacity, 8);
    EXPECT_EQ(vyk_intarray_prepend(array, 0), 1);
    EXPECT_EQ(vyk_intarray_insert(array, 9, 3), 1);
    // Trace: 1 to 5, prepend 0 gives 0 1 2 3 4 5, and inserting 9 at index 3 puts it before 3.
    EXPECT_EQ(ints_of(array), (std::vector<int> { 0, 1, 2, 9, 3, 4, 5 }));

    // Index count appends; count + 1 and negative indices are refused without change.
    EXPECT_EQ(vyk_intarray_insert(array, 7, array->count), 1);
    EXPECT_EQ(vyk_intarray_insert(array, 8, array->count + 1), 0);
    EXPECT_EQ(vyk_intarray_insert(array, 8, -1), 0);
    EXPECT_EQ(ints_of(array), (std::vector<int> { 0, 1, 2, 9, 3, 4, 5, 7 }));
    vyk_intarray_free(array);
}

TEST(ArrayTest, CapacityZeroGrowsOnFirstInsert)
{
    VykArray* array = vyk_array_new(3, 0);
    ASSERT_TRUE(array);
    EXPECT_EQ(vyk_array_append(array, "abc"), 1);
    EXPECT_EQ(vyk_array_append(array, "def"), 1);
    EXPECT_EQ(vyk_array_count(array), 2);
    EXPECT_EQ(std::memcmp(vyk_array_at(array, 1), "def", 3), 0);
    vyk_array_free(array);

    VykPtrArray* empty = vyk_ptrarray_new(5);
    VykPtrArray* clone = vyk_ptrarray_clone(empty);
    // The clone of an empty array starts with no capacity, yet the next append still succeeds.
    EXPECT_EQ(clone->capacity, 0);
    int x = 0;
    EXPECT_EQ(vyk_ptrarray_append(clone, &x), 1);
    EXPECT_EQ(vyk_ptrarray_get(clone, 0), &x);
    vyk_ptrarray_free(clone);
    vyk_ptrarray_free(empty);
}

TEST(ArrayTest, NullElementIsZeroAndRemoveCopiesOut)
{
    struct Pair {
        int a, b;
    };
    VykArray* array = vyk_array_new(sizeof(Pair), 2);
    const Pair p { 5, 6 };
    vyk_array_push(array, &p);
    vyk_array_insert(array, nullptr, 0);
    Pair zero { 1, 1 };
    // The copy lands on a pre-set {1, 1}, so both fields reading 0 shows the null insert wrote
    // zeros.
    std::memcpy(&zero, vyk_array_at(array, 0), sizeof zero);
    EXPECT_EQ(zero.a, 0);
    EXPECT_EQ(zero.b, 0);

    Pair out {};
    // Index 1 now holds {5, 6}, which is copied out before the element goes.
    vyk_array_remove(array, 1, &out);
    EXPECT_EQ(out.b, 6);
    EXPECT_EQ(vyk_array_count(array), 1);
    vyk_array_remove(array, 1, &out); // out of range: nothing
    EXPECT_EQ(vyk_array_count(array), 1);
    vyk_array_free(array);
    vyk_array_free(nullptr);
}

TEST(ArrayTest, ResizeCloneRangeAndLast)
{
    VykIntArray* array = vyk_intarray_new(2);
    for (int v : { 5, 7, 9 })
        vyk_intarray_append(array, v);
    int last = 0;
    EXPECT_EQ(vyk_array_last(array, &last), 1);
    EXPECT_EQ(last, 9);

    VykIntArray* clone = vyk_intarray_clone(array);
    EXPECT_EQ(clone->capacity, array->capacity);
    EXPECT_EQ(ints_of(clone), ints_of(array));

    int range[2] = { 0, 0 };
    vyk_array_copy_range(array, 1, 2, range);
    EXPECT_EQ(range[0], 7);
    EXPECT_EQ(range[1], 9);
    range[0] = -1;
    // Start 2 with count 2 would end at 4, past count 3, so range[0] keeps -1.
    vyk_array_copy_range(array, 2, 2, range); // passes the end: nothing copied
    EXPECT_EQ(range[0], -1);

    EXPECT_EQ(vyk_intarray_resize(array, 2), 1);
    EXPECT_EQ(vyk_intarray_count(array), 2);
    EXPECT_EQ(vyk_intarray_resize(array, 0), 1);
    // An empty array has no last element and reports 0.
    EXPECT_EQ(vyk_array_last(array, &last), 0);
    EXPECT_EQ(vyk_intarray_append(array, 4), 1);
    vyk_intarray_free(clone);
    vyk_intarray_free(array);
}

TEST(ArrayTest, IntOperations)
{
    VykIntArray* array = vyk_intarray_new(8);
    EXPECT_EQ(vyk_intarray_find(array, 3), -1);
    EXPECT_EQ(vyk_intarray_gather(array, 4, "abcd"), nullptr);
    for (int v : { 4, -2, 9, 0, 4 })
        vyk_intarray_append(array, v);
    EXPECT_EQ(vyk_intarray_find(array, 4), 0);
    // Index count is out of range: take returns 0 and nothing is removed.
    EXPECT_EQ(vyk_intarray_take(array, array->count), 0);
    EXPECT_EQ(vyk_intarray_count(array), 5);
    // Take removes index 1 and returns its value, -2, leaving 4 9 0 4, which sorts to 0 4 4 9.
    EXPECT_EQ(vyk_intarray_take(array, 1), -2);
    vyk_intarray_sort(array);
    EXPECT_EQ(ints_of(array), (std::vector<int> { 0, 4, 4, 9 }));

    const char table[][3] = { "aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj" };
    // Each element picks a 3-byte entry of the table: indices 0, 4, 4 and 9 give aa, ee, ee and jj
    // at offsets 0, 3, 6 and 9. The result is released with free.
    auto* gathered = static_cast<char*>(vyk_intarray_gather(array, 3, table));
    ASSERT_TRUE(gathered);
    EXPECT_STREQ(gathered + 0, "aa");
    EXPECT_STREQ(gathered + 3, "ee");
    EXPECT_STREQ(gathered + 9, "jj");
    free(gathered);
    vyk_intarray_clear(array);
    EXPECT_EQ(vyk_intarray_count(array), 0);
    vyk_intarray_free(array);
}

TEST(ArrayTest, MatrixArrayCopiesWholeMatrices)
{
    VykArray* array = vyk_mat4array_new(1);
    VykMat4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = i + 0.5;
    vyk_mat4array_append(array, &m);
    // Changing m after the append shows the array holds its own copy: element 1 still ends in
    // 15.5.
    m.m[15] = -1.0;
    vyk_mat4array_insert(array, &m, 0);
    EXPECT_EQ(vyk_mat4array_count(array), 2);
    VykMat4 out;
    vyk_mat4array_get(array, 1, &out);
    EXPECT_EQ(out.m[15], 15.5);
    EXPECT_EQ(out.m[0], 0.5);
    // Element 1 becomes the changed m; removing element 0 moves it to index 0.
    vyk_mat4array_set(array, 1, &m);
    vyk_mat4array_remove(array, 0);
    vyk_mat4array_get(array, 0, &out);
    EXPECT_EQ(out.m[15], -1.0);
    vyk_mat4array_free(array);
}

// Counts each visit and returns 0 on a null pointer, which ends the walk.
int stop_at_null(void* pointer, void* user)
{
    ++*static_cast<int*>(user);
    return pointer != nullptr;
}

TEST(PtrArrayTest, OperationsAndForeach)
{
    int a = 1, b = 2, c = 3;
    VykPtrArray* array = vyk_ptrarray_new(10);
    vyk_ptrarray_append(array, &a);
    vyk_ptrarray_append(array, &c);
    vyk_ptrarray_insert(array, &b, 1);
    // The order is now null, a, b, c.
    vyk_ptrarray_prepend(array, nullptr);

    VykPtrArray* clone = vyk_ptrarray_clone(array);
    EXPECT_EQ(clone->capacity, 4);
    EXPECT_EQ(clone->count, 4);

    int visits = 0;
    // The walk stops at the first element, the null, so it returns 0 after one visit.
    EXPECT_EQ(vyk_ptrarray_foreach(array, stop_at_null, &visits), 0);
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(vyk_ptrarray_remove(array, 0), nullptr);
    visits = 0;
    EXPECT_EQ(vyk_ptrarray_foreach(array, stop_at_null, &visits), 1);
    EXPECT_EQ(visits, 3);
    // Count is 3 here, so index 3 is out of range and gives null.
    EXPECT_EQ(vyk_ptrarray_remove(array, 3), nullptr);
    EXPECT_EQ(vyk_ptrarray_remove(array, 1), &b);
    EXPECT_EQ(vyk_ptrarray_get(array, 1), &c);
    vyk_ptrarray_set(array, 1, &a);
    EXPECT_EQ(vyk_ptrarray_get(array, 1), &a);

    EXPECT_EQ(vyk_ptrarray_resize(array, 1), 1);
    EXPECT_EQ(vyk_ptrarray_count(array), 1);
    EXPECT_EQ(vyk_ptrarray_get(array, 0), &a);

    VykPtrArray* plain = vyk_ptrarray_new_plain(0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(vyk_ptrarray_append(plain, &a), 1);
    // A hundred appends leave the capacity at 128.
    EXPECT_EQ(plain->capacity, 128);
    vyk_ptrarray_free_plain(plain);
    vyk_ptrarray_free(clone);
    vyk_ptrarray_free(array);
}

} // namespace

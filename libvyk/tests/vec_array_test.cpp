#include "libvyk/vec_array.h"

#include <gtest/gtest.h>

TEST(VecArray, GrowthKeepsElements)
{
    VykArray* a = vyk_vec3array_new(4);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->element_size, 24);
    for (int i = 0; i < 5; ++i) {
        const VykVec3 v = { double(i), 2.0 * i, 3.0 * i };
        ASSERT_EQ(vyk_vec3array_append(a, &v), 1);
    }
    EXPECT_EQ(a->capacity, 8);
    EXPECT_EQ(vyk_vec3array_count(a), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(vyk_vec3array_at(a, i)->z, 3.0 * i);
    const VykVec3 front = { -1, -1, -1 };
    EXPECT_EQ(vyk_vec3array_insert(a, &front, 0), 1);
    EXPECT_EQ(vyk_vec3array_insert(a, &front, 9), 0);
    vyk_vec3array_remove(a, 1);
    VykVec3 out;
    vyk_vec3array_get(a, 1, &out);
    EXPECT_EQ(out.x, 1);
    vyk_vec3array_free(a);
}

TEST(VecArray, CloneKeepsCapacityAndKind)
{
    VykArray* a = vyk_vec4array_new(8);
    for (int i = 0; i < 3; ++i) {
        const VykVec4 v = { double(i), 0, 0, 1 };
        vyk_vec4array_append(a, &v);
    }
    VykArray* b = vyk_vec4array_clone(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->capacity, 8);
    EXPECT_EQ(vyk_vec4array_count(b), 3);
    EXPECT_EQ(b->element_size, 32);
    VykVec4 v;
    vyk_vec4array_get(b, 2, &v);
    EXPECT_TRUE(v.x == 2 && v.w == 1);
    vyk_vec4array_free(a);
    vyk_vec4array_free(b);
}

TEST(VecArray, FindByCoordinateTolerance)
{
    VykArray* a = vyk_vec2array_new(2);
    const VykVec2 probe = { 1, 1 };
    EXPECT_EQ(vyk_vec2array_find(a, &probe, 10), -1);
    const VykVec2 pts[] = { { 5, 5 }, { 1.5, 0.5 }, { 1, 1 }, { 1.25, 1.25 } };
    for (const VykVec2& p : pts)
        vyk_vec2array_append(a, &p);
    struct Case {
        double eps;
        int index;
    };
    const Case cases[] = { { 0, 2 }, { 0.5, 1 }, { 0.49, 2 }, { 0.3, 2 }, { 10, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(vyk_vec2array_find(a, &probe, c.eps), c.index) << c.eps;
    const VykVec2 nowhere = { -9, -9 };
    EXPECT_EQ(vyk_vec2array_find(a, &nowhere, 0.1), -1);
    vyk_vec2array_free(a);
}

TEST(DoubleArray, TakePrependAndSort)
{
    VykArray* a = vyk_doublearray_new(1);
    vyk_doublearray_sort(a);
    for (double v : { 3.5, -1.0, 2.0 })
        vyk_doublearray_append(a, v);
    vyk_doublearray_prepend(a, 10.0);
    vyk_doublearray_insert(a, 0.5, 2);
    EXPECT_EQ(vyk_doublearray_take(a, -1), 0.0);
    EXPECT_EQ(vyk_doublearray_take(a, a->count), 0.0);
    EXPECT_EQ(a->count, 5);
    EXPECT_EQ(vyk_doublearray_take(a, 0), 10.0);
    vyk_doublearray_sort(a);
    const double* d = static_cast<const double*>(a->data);
    EXPECT_TRUE(d[0] == -1 && d[1] == 0.5 && d[2] == 2 && d[3] == 3.5);
    VykArray* b = vyk_doublearray_clone(a);
    vyk_doublearray_clear(a);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(b->count, 4);
    vyk_doublearray_free(a);
    vyk_doublearray_free(b);
}

#include "libvyk/vec_array.h"

#include "libvyk/sort.h"
#include "libvyk/vec2.h"

VykArray* vyk_vec4array_new(int capacity)
{
    return vyk_array_new(sizeof(VykVec4), capacity);
}

void vyk_vec4array_free(VykArray* array)
{
    vyk_array_free(array);
}

int vyk_vec4array_resize(VykArray* array, int capacity)
{
    return vyk_array_resize(array, capacity);
}

int vyk_vec4array_count(const VykArray* array)
{
    return vyk_array_count(array);
}

void vyk_vec4array_clear(VykArray* array)
{
    vyk_array_clear(array);
}

VykArray* vyk_vec4array_clone(const VykArray* array)
{
    return vyk_array_clone(array);
}

int vyk_vec4array_append(VykArray* array, const VykVec4* v)
{
    return vyk_array_append(array, v);
}

int vyk_vec4array_insert(VykArray* array, const VykVec4* v, int index)
{
    return vyk_array_insert(array, v, index);
}

void vyk_vec4array_remove(VykArray* array, int index)
{
    vyk_array_remove(array, index, nullptr);
}

void vyk_vec4array_get(const VykArray* array, int index, VykVec4* out)
{
    *out = static_cast<const VykVec4*>(array->data)[index];
}

VykArray* vyk_vec3array_new(int capacity)
{
    return vyk_array_new(sizeof(VykVec3), capacity);
}

void vyk_vec3array_free(VykArray* array)
{
    vyk_array_free(array);
}

int vyk_vec3array_resize(VykArray* array, int capacity)
{
    return vyk_array_resize(array, capacity);
}

int vyk_vec3array_count(const VykArray* array)
{
    return vyk_array_count(array);
}

void vyk_vec3array_clear(VykArray* array)
{
    vyk_array_clear(array);
}

VykArray* vyk_vec3array_clone(const VykArray* array)
{
    return vyk_array_clone(array);
}

int vyk_vec3array_append(VykArray* array, const VykVec3* v)
{
    return vyk_array_append(array, v);
}

int vyk_vec3array_insert(VykArray* array, const VykVec3* v, int index)
{
    return vyk_array_insert(array, v, index);
}

void vyk_vec3array_remove(VykArray* array, int index)
{
    vyk_array_remove(array, index, nullptr);
}

void vyk_vec3array_get(const VykArray* array, int index, VykVec3* out)
{
    *out = static_cast<const VykVec3*>(array->data)[index];
}

VykVec3* vyk_vec3array_at(const VykArray* array, int index)
{
    return static_cast<VykVec3*>(array->data) + index;
}

VykArray* vyk_vec2array_new(int capacity)
{
    return vyk_array_new(sizeof(VykVec2), capacity);
}

void vyk_vec2array_free(VykArray* array)
{
    vyk_array_free(array);
}

int vyk_vec2array_resize(VykArray* array, int capacity)
{
    return vyk_array_resize(array, capacity);
}

int vyk_vec2array_count(const VykArray* array)
{
    return vyk_array_count(array);
}

void vyk_vec2array_clear(VykArray* array)
{
    vyk_array_clear(array);
}

VykArray* vyk_vec2array_clone(const VykArray* array)
{
    return vyk_array_clone(array);
}

int vyk_vec2array_append(VykArray* array, const VykVec2* v)
{
    return vyk_array_append(array, v);
}

int vyk_vec2array_insert(VykArray* array, const VykVec2* v, int index)
{
    return vyk_array_insert(array, v, index);
}

void vyk_vec2array_remove(VykArray* array, int index)
{
    vyk_array_remove(array, index, nullptr);
}

void vyk_vec2array_get(const VykArray* array, int index, VykVec2* out)
{
    *out = static_cast<const VykVec2*>(array->data)[index];
}

VykVec2* vyk_vec2array_at(const VykArray* array, int index)
{
    return static_cast<VykVec2*>(array->data) + index;
}

int vyk_vec2array_find(const VykArray* array, const VykVec2* v, double eps)
{
    if (!array)
        return -1;
    const auto* points = static_cast<const VykVec2*>(array->data);
    for (int i = 0; i < array->count; ++i) {
        if (vyk_vec2_equal_eps(&points[i], v, eps))
            return i;
    }
    return -1;
}

VykArray* vyk_doublearray_new(int capacity)
{
    return vyk_array_new(sizeof(double), capacity);
}

void vyk_doublearray_free(VykArray* array)
{
    vyk_array_free(array);
}

int vyk_doublearray_resize(VykArray* array, int capacity)
{
    return vyk_array_resize(array, capacity);
}

void vyk_doublearray_clear(VykArray* array)
{
    vyk_array_clear(array);
}

VykArray* vyk_doublearray_clone(const VykArray* array)
{
    return vyk_array_clone(array);
}

int vyk_doublearray_append(VykArray* array, double value)
{
    return vyk_array_append(array, &value);
}

int vyk_doublearray_insert(VykArray* array, double value, int index)
{
    return vyk_array_insert(array, &value, index);
}

int vyk_doublearray_prepend(VykArray* array, double value)
{
    return vyk_array_insert(array, &value, 0);
}

double vyk_doublearray_take(VykArray* array, int index)
{
    if (!array || index < 0 || index >= array->count)
        return 0.0;
    double value = 0.0;
    vyk_array_remove(array, index, &value);
    return value;
}

void vyk_doublearray_sort(VykArray* array)
{
    if (array && array->count > 0)
        vyk_sort_doubles(array->count, static_cast<double*>(array->data));
}

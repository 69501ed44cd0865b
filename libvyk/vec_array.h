// Typed growable arrays of the math types: VykVec4, VykVec3, VykVec2 and double.
//
// Each is a plain VykArray (array.h) whose element size its constructor fixes (32, 24, 16 or 8
// bytes), so growth (capacity doubling), bounds rules and ownership are those of VykArray: a _new
// array is released with the matching _free. Elements are stored by value in index order. get and
// at do not check the index. No array takes a lock; one thread uses an array at a time.
#pragma once

#include "libvyk/array.h"
#include "libvyk/math_types.h"

VykArray* vyk_vec4array_new(int capacity);
void vyk_vec4array_free(VykArray* array);
int vyk_vec4array_resize(VykArray* array, int capacity);
int vyk_vec4array_count(const VykArray* array);
void vyk_vec4array_clear(VykArray* array);
VykArray* vyk_vec4array_clone(const VykArray* array);
int vyk_vec4array_append(VykArray* array, const VykVec4* v);
int vyk_vec4array_insert(VykArray* array, const VykVec4* v, int index);
void vyk_vec4array_remove(VykArray* array, int index);
void vyk_vec4array_get(const VykArray* array, int index, VykVec4* out);

VykArray* vyk_vec3array_new(int capacity);
void vyk_vec3array_free(VykArray* array);
int vyk_vec3array_resize(VykArray* array, int capacity);
int vyk_vec3array_count(const VykArray* array);
void vyk_vec3array_clear(VykArray* array);
VykArray* vyk_vec3array_clone(const VykArray* array);
int vyk_vec3array_append(VykArray* array, const VykVec3* v);
int vyk_vec3array_insert(VykArray* array, const VykVec3* v, int index);
void vyk_vec3array_remove(VykArray* array, int index);
void vyk_vec3array_get(const VykArray* array, int index, VykVec3* out);
VykVec3* vyk_vec3array_at(const VykArray* array, int index);

VykArray* vyk_vec2array_new(int capacity);
void vyk_vec2array_free(VykArray* array);
int vyk_vec2array_resize(VykArray* array, int capacity);
int vyk_vec2array_count(const VykArray* array);
void vyk_vec2array_clear(VykArray* array);
VykArray* vyk_vec2array_clone(const VykArray* array);
int vyk_vec2array_append(VykArray* array, const VykVec2* v);
int vyk_vec2array_insert(VykArray* array, const VykVec2* v, int index);
void vyk_vec2array_remove(VykArray* array, int index);
void vyk_vec2array_get(const VykArray* array, int index, VykVec2* out);
VykVec2* vyk_vec2array_at(const VykArray* array, int index);
// Index of the first element whose x and y each differ from v's by at most eps, or -1.
int vyk_vec2array_find(const VykArray* array, const VykVec2* v, double eps);

VykArray* vyk_doublearray_new(int capacity);
void vyk_doublearray_free(VykArray* array);
int vyk_doublearray_resize(VykArray* array, int capacity);
void vyk_doublearray_clear(VykArray* array);
VykArray* vyk_doublearray_clone(const VykArray* array);
int vyk_doublearray_append(VykArray* array, double value);
int vyk_doublearray_insert(VykArray* array, double value, int index);
int vyk_doublearray_prepend(VykArray* array, double value);
// Removes and returns the value; 0.0 and no change for an index outside 0 to count - 1.
double vyk_doublearray_take(VykArray* array, int index);
// Ascending.
void vyk_doublearray_sort(VykArray* array);

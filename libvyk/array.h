// Growable arrays: VykArray of fixed-size elements stored by value, its int form VykIntArray, its
// form of 4x4 matrices (VykMat4 elements), and VykPtrArray of untyped pointers that never owns
// what they point to.
//
// The capacity doubles when an insertion finds the array full (an array of capacity 0 grows to
// hold the element). Headers come from pools of the core; an array made by a _new function is
// freed with the matching _free (vyk_ptrarray_new_plain with vyk_ptrarray_free_plain). No array
// takes a lock: an array belongs to one thread at a time. Accessors (vyk_array_at,
// vyk_ptrarray_get/set) do not check the index; the caller keeps it within 0 to count - 1.
#pragma once

struct VykArray {
    int capacity;
    int count; // elements 0 to count - 1 are in use
    void* data; // capacity * element_size bytes
    int element_size;
};

// An array of 4-byte ints.
typedef VykArray VykIntArray;

struct VykPtrArray {
    int capacity;
    int count;
    void** items;
};

struct VykMat4;

typedef int (*VykArrayVisit)(void* element, void* user);
typedef int (*VykPtrArrayVisit)(void* pointer, void* user);

// Null when the data block cannot be allocated.
VykArray* vyk_array_new(int element_size, int capacity);
void vyk_array_free(VykArray* array);
// 1 after reallocating to the capacity (clipping the count); 0 when that fails, array unchanged.
int vyk_array_resize(VykArray* array, int capacity);
void vyk_array_clear(VykArray* array);
// Same element size and capacity, copies of the elements; null when allocation fails.
VykArray* vyk_array_clone(const VykArray* array);
// 1 when inserted (a null element stores zero bytes); 0 for an index outside 0..count or when the
// array cannot grow (then unchanged).
int vyk_array_insert(VykArray* array, const void* element, int index);
int vyk_array_prepend(VykArray* array, const void* element);
int vyk_array_append(VykArray* array, const void* element);
int vyk_array_push(VykArray* array, const void* element);
// Copies the element to output (when not null) and removes it; an index out of range changes nothing.
void vyk_array_remove(VykArray* array, int index, void* output);
// 1 after copying the last element to output; 0 for an empty array.
int vyk_array_last(const VykArray* array, void* output);
int vyk_array_count(const VykArray* array);
void* vyk_array_at(const VykArray* array, int index);
// Copies elements first to first + n - 1 when they all exist; otherwise nothing.
void vyk_array_copy_range(const VykArray* array, int first, int n, void* output);
// Calls visit on each element in index order; 0 as soon as a call returns 0, else 1.
int vyk_array_foreach(VykArray* array, VykArrayVisit visit, void* user);

VykIntArray* vyk_intarray_new(int capacity);
void vyk_intarray_free(VykIntArray* array);
int vyk_intarray_resize(VykIntArray* array, int capacity);
int vyk_intarray_count(const VykIntArray* array);
void vyk_intarray_clear(VykIntArray* array);
VykIntArray* vyk_intarray_clone(const VykIntArray* array);
int vyk_intarray_insert(VykIntArray* array, int value, int index);
int vyk_intarray_prepend(VykIntArray* array, int value);
int vyk_intarray_append(VykIntArray* array, int value);
// Removes and returns the value at the index; 0 for an index outside the array.
int vyk_intarray_take(VykIntArray* array, int index);
void vyk_intarray_sort(VykIntArray* array);
// Index of the first element equal to the value, or -1.
int vyk_intarray_find(const VykIntArray* array, int value);
// New heap block (vyk_mem_free) of count records: record k copies table[array[k]]; null when the
// array is empty or the block cannot be allocated.
void* vyk_intarray_gather(const VykIntArray* array, int record_size, const void* table);

// An array of VykMat4 elements; get and set do not check the index.
VykArray* vyk_mat4array_new(int capacity);
void vyk_mat4array_free(VykArray* array);
int vyk_mat4array_resize(VykArray* array, int capacity);
void vyk_mat4array_clear(VykArray* array);
VykArray* vyk_mat4array_clone(const VykArray* array);
int vyk_mat4array_count(const VykArray* array);
int vyk_mat4array_append(VykArray* array, const VykMat4* matrix);
int vyk_mat4array_insert(VykArray* array, const VykMat4* matrix, int index);
void vyk_mat4array_remove(VykArray* array, int index);
void vyk_mat4array_get(const VykArray* array, int index, VykMat4* output);
void vyk_mat4array_set(VykArray* array, int index, const VykMat4* matrix);

// Null when the item block cannot be allocated.
VykPtrArray* vyk_ptrarray_new(int capacity);
// Header and items on the plain heap, for users that exist before pools can be made.
VykPtrArray* vyk_ptrarray_new_plain(int capacity);
void vyk_ptrarray_free(VykPtrArray* array);
void vyk_ptrarray_free_plain(VykPtrArray* array);
void vyk_ptrarray_clear(VykPtrArray* array);
// Pooled array whose capacity equals the source's count; null when allocation fails.
VykPtrArray* vyk_ptrarray_clone(const VykPtrArray* array);
int vyk_ptrarray_count(const VykPtrArray* array);
void* vyk_ptrarray_get(const VykPtrArray* array, int index);
void vyk_ptrarray_set(VykPtrArray* array, int index, void* pointer);
int vyk_ptrarray_resize(VykPtrArray* array, int capacity);
int vyk_ptrarray_insert(VykPtrArray* array, void* pointer, int index);
int vyk_ptrarray_prepend(VykPtrArray* array, void* pointer);
int vyk_ptrarray_append(VykPtrArray* array, void* pointer);
// Removes and returns the pointer at the index; null for an index outside the array.
void* vyk_ptrarray_remove(VykPtrArray* array, int index);
int vyk_ptrarray_foreach(VykPtrArray* array, VykPtrArrayVisit visit, void* user);

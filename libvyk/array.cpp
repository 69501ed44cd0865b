#include "libvyk/array.h"

#include "libvyk/core.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"
#include "libvyk/sort.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace {

VykPool* array_pool; // VykArray headers, 512-byte blocks
VykPool* ptrarray_pool; // VykPtrArray headers, 128-byte blocks

size_t bytes_of(const VykArray* array, long long elements)
{
    return static_cast<size_t>(elements) * static_cast<size_t>(array->element_size);
}

char* element_at(const VykArray* array, int index)
{
    return static_cast<char*>(array->data) + bytes_of(array, index);
}

// Capacity after growth: twice the old one; an empty capacity makes room for one element.
int grown_capacity(int capacity)
{
    if (capacity <= 0)
        return 1;
    return capacity > INT_MAX / 2 ? INT_MAX : capacity * 2;
}

VykArray* array_header()
{
    vyk_pool_new_once(&array_pool, sizeof(VykArray), 512);
    return array_pool ? static_cast<VykArray*>(vyk_pool_alloc(array_pool)) : nullptr;
}

VykPtrArray* ptrarray_header()
{
    vyk_pool_new_once(&ptrarray_pool, sizeof(VykPtrArray), 128);
    return ptrarray_pool ? static_cast<VykPtrArray*>(vyk_pool_alloc(ptrarray_pool)) : nullptr;
}

// Fills a header with count 0 and an item block of the capacity; false when the block fails.
bool ptrarray_init(VykPtrArray* array, int capacity)
{
    array->capacity = std::max(capacity, 0);
    array->count = 0;
    array->items = nullptr;
    if (array->capacity == 0)
        return true;
    array->items = static_cast<void**>(vyk_mem_alloc(static_cast<size_t>(array->capacity) * sizeof(void*)));
    return array->items != nullptr;
}

} // namespace

VykArray* vyk_array_new(int element_size, int capacity)
{
    if (element_size <= 0)
        return nullptr;
    VykArray* array = array_header();
    if (!array)
        return nullptr;
    array->element_size = element_size;
    array->capacity = std::max(capacity, 0);
    array->count = 0;
    array->data = nullptr;
    if (array->capacity > 0) {
        array->data = vyk_mem_alloc(bytes_of(array, array->capacity));
        if (!array->data) {
            vyk_pool_dealloc(array_pool, array);
            return nullptr;
        }
    }
    return array;
}

void vyk_array_free(VykArray* array)
{
    if (!array)
        return;
    vyk_mem_free(array->data);
    vyk_pool_dealloc(array_pool, array);
}

int vyk_array_resize(VykArray* array, int capacity)
{
    if (!array)
        return 0;
    capacity = std::max(capacity, 0);
    if (capacity == array->capacity)
        return 1;
    if (capacity == 0) {
        vyk_mem_free(array->data);
        array->data = nullptr;
    } else {
        void* data = vyk_mem_realloc(array->data, bytes_of(array, capacity));
        if (!data)
            return 0;
        array->data = data;
    }
    array->capacity = capacity;
    array->count = std::min(array->count, capacity);
    return 1;
}

void vyk_array_clear(VykArray* array)
{
    if (array)
        array->count = 0;
}

VykArray* vyk_array_clone(const VykArray* array)
{
    if (!array)
        return nullptr;
    VykArray* copy = vyk_array_new(array->element_size, array->capacity);
    if (!copy)
        return nullptr;
    if (array->count > 0)
        vyk_mem_copy(copy->data, array->data, bytes_of(array, array->count));
    copy->count = array->count;
    return copy;
}

int vyk_array_insert(VykArray* array, const void* element, int index)
{
    if (!array || index < 0 || index > array->count)
        return 0;
    if (array->count >= array->capacity && !vyk_array_resize(array, grown_capacity(array->capacity)))
        return 0;
    if (array->count >= array->capacity)
        return 0;
    char* slot = element_at(array, index);
    if (index < array->count)
        vyk_mem_move(slot + array->element_size, slot, bytes_of(array, array->count - index));
    if (element)
        vyk_mem_copy(slot, element, static_cast<size_t>(array->element_size));
    else
        vyk_mem_zero(slot, static_cast<size_t>(array->element_size));
    ++array->count;
    return 1;
}

int vyk_array_prepend(VykArray* array, const void* element)
{
    return vyk_array_insert(array, element, 0);
}

int vyk_array_append(VykArray* array, const void* element)
{
    return array ? vyk_array_insert(array, element, array->count) : 0;
}

int vyk_array_push(VykArray* array, const void* element)
{
    return vyk_array_append(array, element);
}

void vyk_array_remove(VykArray* array, int index, void* output)
{
    if (!array || index < 0 || index >= array->count)
        return;
    if (output)
        vyk_mem_copy(output, element_at(array, index), static_cast<size_t>(array->element_size));
    vyk_mem_remove_item(static_cast<size_t>(array->count), array->data,
        static_cast<size_t>(array->element_size), static_cast<size_t>(index));
    --array->count;
}

int vyk_array_last(const VykArray* array, void* output)
{
    if (!array || array->count <= 0)
        return 0;
    if (output)
        vyk_mem_copy(output, element_at(array, array->count - 1), static_cast<size_t>(array->element_size));
    return 1;
}

int vyk_array_count(const VykArray* array)
{
    return array ? array->count : 0;
}

void* vyk_array_at(const VykArray* array, int index)
{
    return element_at(array, index);
}

void vyk_array_copy_range(const VykArray* array, int first, int n, void* output)
{
    if (!array || !output || first < 0 || n <= 0 || static_cast<long long>(first) + n > array->count)
        return;
    vyk_mem_copy(output, element_at(array, first), bytes_of(array, n));
}

int vyk_array_foreach(VykArray* array, VykArrayVisit visit, void* user)
{
    if (!array || !visit)
        return 1;
    for (int i = 0; i < array->count; ++i)
        if (!visit(element_at(array, i), user))
            return 0;
    return 1;
}

VykIntArray* vyk_intarray_new(int capacity)
{
    return vyk_array_new(sizeof(int), capacity);
}

void vyk_intarray_free(VykIntArray* array)
{
    vyk_array_free(array);
}

int vyk_intarray_resize(VykIntArray* array, int capacity)
{
    return vyk_array_resize(array, capacity);
}

int vyk_intarray_count(const VykIntArray* array)
{
    return vyk_array_count(array);
}

void vyk_intarray_clear(VykIntArray* array)
{
    vyk_array_clear(array);
}

VykIntArray* vyk_intarray_clone(const VykIntArray* array)
{
    return vyk_array_clone(array);
}

int vyk_intarray_insert(VykIntArray* array, int value, int index)
{
    return vyk_array_insert(array, &value, index);
}

int vyk_intarray_prepend(VykIntArray* array, int value)
{
    return vyk_array_insert(array, &value, 0);
}

int vyk_intarray_append(VykIntArray* array, int value)
{
    return vyk_array_append(array, &value);
}

int vyk_intarray_take(VykIntArray* array, int index)
{
    int value = 0;
    vyk_array_remove(array, index, &value);
    return value;
}

void vyk_intarray_sort(VykIntArray* array)
{
    if (array && array->count > 0)
        vyk_sort_ints(array->count, static_cast<int*>(array->data));
}

int vyk_intarray_find(const VykIntArray* array, int value)
{
    if (!array)
        return -1;
    const int* values = static_cast<const int*>(array->data);
    for (int i = 0; i < array->count; ++i)
        if (values[i] == value)
            return i;
    return -1;
}

void* vyk_intarray_gather(const VykIntArray* array, int record_size, const void* table)
{
    if (!array || array->count <= 0 || record_size <= 0 || !table)
        return nullptr;
    const size_t size = static_cast<size_t>(record_size);
    auto* block = static_cast<char*>(vyk_mem_alloc(size * static_cast<size_t>(array->count)));
    if (!block)
        return nullptr;
    const int* values = static_cast<const int*>(array->data);
    const auto* records = static_cast<const char*>(table);
    for (int k = 0; k < array->count; ++k)
        vyk_mem_copy(block + size * k, records + size * static_cast<size_t>(values[k]), size);
    return block;
}

static_assert(sizeof(VykMat4) == 128, "a matrix array element is sixteen doubles");

VykArray* vyk_mat4array_new(int capacity)
{
    return vyk_array_new(sizeof(VykMat4), capacity);
}

void vyk_mat4array_free(VykArray* array)
{
    vyk_array_free(array);
}

int vyk_mat4array_resize(VykArray* array, int capacity)
{
    return vyk_array_resize(array, capacity);
}

void vyk_mat4array_clear(VykArray* array)
{
    vyk_array_clear(array);
}

VykArray* vyk_mat4array_clone(const VykArray* array)
{
    return vyk_array_clone(array);
}

int vyk_mat4array_count(const VykArray* array)
{
    return vyk_array_count(array);
}

int vyk_mat4array_append(VykArray* array, const VykMat4* matrix)
{
    return vyk_array_append(array, matrix);
}

int vyk_mat4array_insert(VykArray* array, const VykMat4* matrix, int index)
{
    return vyk_array_insert(array, matrix, index);
}

void vyk_mat4array_remove(VykArray* array, int index)
{
    vyk_array_remove(array, index, nullptr);
}

void vyk_mat4array_get(const VykArray* array, int index, VykMat4* output)
{
    vyk_mat4_copy(output, static_cast<const VykMat4*>(vyk_array_at(array, index)));
}

void vyk_mat4array_set(VykArray* array, int index, const VykMat4* matrix)
{
    vyk_mat4_copy(static_cast<VykMat4*>(vyk_array_at(array, index)), matrix);
}

VykPtrArray* vyk_ptrarray_new(int capacity)
{
    VykPtrArray* array = ptrarray_header();
    if (!array)
        return nullptr;
    if (!ptrarray_init(array, capacity)) {
        vyk_pool_dealloc(ptrarray_pool, array);
        return nullptr;
    }
    return array;
}

VykPtrArray* vyk_ptrarray_new_plain(int capacity)
{
    auto* array = static_cast<VykPtrArray*>(vyk_mem_alloc(sizeof(VykPtrArray)));
    if (!array)
        return nullptr;
    if (!ptrarray_init(array, capacity)) {
        vyk_mem_free(array);
        return nullptr;
    }
    return array;
}

void vyk_ptrarray_free(VykPtrArray* array)
{
    if (!array)
        return;
    vyk_mem_free(array->items);
    vyk_pool_dealloc(ptrarray_pool, array);
}

void vyk_ptrarray_free_plain(VykPtrArray* array)
{
    if (!array)
        return;
    vyk_mem_free(array->items);
    vyk_mem_free(array);
}

void vyk_ptrarray_clear(VykPtrArray* array)
{
    if (array)
        array->count = 0;
}

VykPtrArray* vyk_ptrarray_clone(const VykPtrArray* array)
{
    if (!array)
        return nullptr;
    VykPtrArray* copy = vyk_ptrarray_new(array->count);
    if (!copy)
        return nullptr;
    if (array->count > 0)
        vyk_mem_copy(copy->items, array->items, static_cast<size_t>(array->count) * sizeof(void*));
    copy->count = array->count;
    return copy;
}

int vyk_ptrarray_count(const VykPtrArray* array)
{
    return array ? array->count : 0;
}

void* vyk_ptrarray_get(const VykPtrArray* array, int index)
{
    return array->items[index];
}

void vyk_ptrarray_set(VykPtrArray* array, int index, void* pointer)
{
    array->items[index] = pointer;
}

int vyk_ptrarray_resize(VykPtrArray* array, int capacity)
{
    if (!array)
        return 0;
    capacity = std::max(capacity, 0);
    if (capacity == array->capacity)
        return 1;
    void** items = nullptr;
    if (capacity > 0) {
        items = static_cast<void**>(vyk_mem_alloc(static_cast<size_t>(capacity) * sizeof(void*)));
        if (!items)
            return 0;
        const int kept = std::min(capacity, array->capacity);
        if (kept > 0)
            vyk_mem_copy(items, array->items, static_cast<size_t>(kept) * sizeof(void*));
    }
    vyk_mem_free(array->items);
    array->items = items;
    array->capacity = capacity;
    array->count = std::min(array->count, capacity);
    return 1;
}

int vyk_ptrarray_insert(VykPtrArray* array, void* pointer, int index)
{
    if (!array || index < 0 || index > array->count)
        return 0;
    if (array->count >= array->capacity && !vyk_ptrarray_resize(array, grown_capacity(array->capacity)))
        return 0;
    if (array->count >= array->capacity)
        return 0;
    if (index < array->count)
        vyk_mem_move(array->items + index + 1, array->items + index,
            static_cast<size_t>(array->count - index) * sizeof(void*));
    array->items[index] = pointer;
    ++array->count;
    return 1;
}

int vyk_ptrarray_prepend(VykPtrArray* array, void* pointer)
{
    return vyk_ptrarray_insert(array, pointer, 0);
}

int vyk_ptrarray_append(VykPtrArray* array, void* pointer)
{
    return array ? vyk_ptrarray_insert(array, pointer, array->count) : 0;
}

void* vyk_ptrarray_remove(VykPtrArray* array, int index)
{
    if (!array || index < 0 || index >= array->count)
        return nullptr;
    void* pointer = array->items[index];
    vyk_mem_remove_item(
        static_cast<size_t>(array->count), array->items, sizeof(void*), static_cast<size_t>(index));
    --array->count;
    return pointer;
}

int vyk_ptrarray_foreach(VykPtrArray* array, VykPtrArrayVisit visit, void* user)
{
    if (!array || !visit)
        return 1;
    for (int i = 0; i < array->count; ++i)
        if (!visit(array->items[i], user))
            return 0;
    return 1;
}

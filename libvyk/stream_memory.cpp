/*
 * Implements the memory stream's callbacks over a VykMemStream record and hands them to
 * vyk_stream_new, so the generic stream sends every seek, tell, read and write to that record
 * through its handle. Reads stop at size. Writes may raise size up to capacity, and for an own
 * buffer they grow the capacity first. Seeks may land anywhere from 0 to capacity, and a later
 * write zero-fills the gap between size and position.
 */
#include "libvyk/stream_memory.h"

#include <cstring>

#include "libvyk/mem.h"

namespace {

// A write short by more than this grows by its whole count instead: capacity 100, position 100,
// count 70000 gives a shortfall of 70000 and a new capacity of 70100.
constexpr int64_t kGrowStep = 65536;

VykMemStream* record_of(void* handle)
{
    return static_cast<VykMemStream*>(handle);
}

int mem_error(void*)
{
    return 0;
}

// whence 0, 1 and 2 count from the start, the position and the data's end. The target is bounded
// by capacity, not size: over a fixed 10-byte buffer, seeking to 10 succeeds and seeking to 11
// returns 0 with the position unchanged.
int mem_seek(void* handle, int64_t offset, int whence)
{
    VykMemStream* m = record_of(handle);
    int64_t base;
    switch (whence) {
    case 0:
        base = 0;
        break;
    case 1:
        base = m->position;
        break;
    case 2:
        base = m->size;
        break;
    default:
        return 0;
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target))
        return 0;
    if (target < 0 || target > m->capacity)
        return 0;
    m->position = target;
    return 1;
}

int64_t mem_tell(void* handle)
{
    return record_of(handle)->position;
}

int64_t mem_read(void* handle, void* buffer, int64_t count)
{
    VykMemStream* m = record_of(handle);
    // A position past size, left by a seek, reads nothing.
    if (count <= 0 || m->position >= m->size)
        return 0;
    if (count > m->size - m->position)
        count = m->size - m->position;
    std::memcpy(buffer, m->buffer + m->position, static_cast<size_t>(count));
    m->position += count;
    return count;
}

int64_t mem_write(void* handle, const void* buffer, int64_t count)
{
    VykMemStream* m = record_of(handle);
    if (count <= 0)
        return 0;
    // Only an own buffer grows; a fixed one goes on to be cut to the room left.
    if (count > m->capacity - m->position && !m->fixed) {
        int64_t shortfall = m->position + count - m->capacity;
        int64_t grow = shortfall <= kGrowStep ? kGrowStep : count;
        int64_t capacity;
        if (__builtin_add_overflow(m->capacity, grow, &capacity))
            return 0;
        if (static_cast<uint64_t>(capacity) > SIZE_MAX)
            return 0;
        void* grown = vyk_mem_realloc(m->buffer, static_cast<size_t>(capacity));
        if (!grown)
            return 0;
        m->buffer = static_cast<uint8_t*>(grown);
        m->capacity = capacity;
    }
    // Fixed buffer with capacity 8 and position 6: a write of 5 stores 2 bytes and returns 2.
    if (count > m->capacity - m->position)
        count = m->capacity - m->position;
    if (count <= 0)
        return 0;
    // Bytes skipped by a seek past the data's end read back as zeros, as in a file.
    if (m->position > m->size)
        std::memset(m->buffer + m->size, 0, static_cast<size_t>(m->position - m->size));
    std::memcpy(m->buffer + m->position, buffer, static_cast<size_t>(count));
    m->position += count;
    if (m->position > m->size)
        m->size = m->position;
    return count;
}

} // namespace

// An own buffer starts with capacity size but size 0, so it reads nothing until written.
VykStream* vyk_memstream_new(void* buffer, int64_t size)
{
    if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX)
        return nullptr;
    auto* m = static_cast<VykMemStream*>(vyk_mem_calloc(sizeof(VykMemStream)));
    if (!m)
        return nullptr;
    if (buffer) {
        m->buffer = static_cast<uint8_t*>(buffer);
        m->fixed = 1;
        m->size = size;
    } else if (size > 0) {
        m->buffer = static_cast<uint8_t*>(vyk_mem_alloc(static_cast<size_t>(size)));
        if (!m->buffer) {
            vyk_mem_free(m);
            return nullptr;
        }
    }
    m->capacity = size;
    VykStream* stream = vyk_stream_new(m, mem_error, mem_seek, mem_tell, mem_read, mem_write);
    // Undoes only what this call allocated; a caller's buffer stays untouched.
    if (!stream) {
        if (!m->fixed)
            vyk_mem_free(m->buffer);
        vyk_mem_free(m);
    }
    return stream;
}

void vyk_memstream_free(VykStream* stream)
{
    if (!stream)
        return;
    // The record is reached through the stream's handle, so it and its own buffer are freed before
    // the stream itself.
    VykMemStream* m = record_of(stream->handle);
    if (m) {
        if (!m->fixed)
            vyk_mem_free(m->buffer);
        vyk_mem_free(m);
    }
    vyk_stream_free(stream);
}

uint8_t* vyk_memstream_get_data(VykStream* stream)
{
    if (!stream || !stream->handle)
        return nullptr;
    return record_of(stream->handle)->buffer;
}

int64_t vyk_memstream_get_size(VykStream* stream)
{
    if (!stream || !stream->handle)
        return 0;
    return record_of(stream->handle)->size;
}

// Memory streams: a VykStream over a byte buffer.
//
// With a caller's buffer the stream is fixed: it reads the caller's bytes, writes over them in
// place and never grows; writes past the buffer's end are cut short. Without one, the stream owns
// a buffer that grows on writes (in steps of 64 KiB, or by the whole write when that is larger)
// and reads only what was written. Seeking from the end counts from the data's end, as a file
// does. The stream never reports an error state of its own; trouble shows as short counts.
//
// Ownership: vyk_memstream_free frees the record, the stream and an own buffer (never a caller's);
// take the data with vyk_memstream_get_data after the last write and before the free. One thread
// uses a stream at a time.
#pragma once

#include <cstdint>

#include "libvyk/stream.h"

struct VykMemStream {
    uint8_t* buffer;
    int64_t capacity; // bytes the buffer holds; reads and writes never pass it
    int64_t position; // 0 to capacity
    int64_t size; // end of the data: the caller's size (fixed), else the highest position written
    int fixed; // 1: the caller's buffer, never grown or freed
};

// buffer non-null: a fixed stream over the caller's size bytes. Null: an own buffer of size bytes
// (capacity) that grows on writes. Null when out of memory (nothing stays allocated).
VykStream* vyk_memstream_new(void* buffer, int64_t size);
void vyk_memstream_free(VykStream* stream);
// The current buffer (an own buffer moves when it grows); null for a null stream.
uint8_t* vyk_memstream_get_data(VykStream* stream);
// The end of the data in bytes; 0 for a null stream.
int64_t vyk_memstream_get_size(VykStream* stream);

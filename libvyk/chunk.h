// The tagged chunk format: a tree of chunks in a VykStream.
//
// Each chunk is a 32-bit tag, a 32-bit size that counts the whole chunk including these 8 header
// bytes, then size - 8 bytes of payload, all in the stream's byte order with no padding. Tags at
// or above 0x40000000 are containers whose payload is zero or more complete chunks back to back;
// smaller tags are leaves whose payload belongs to the tag's owner. Readers skip chunks they do not
// know by their size.
//
// Reading a container: vyk_chunk_open with the expected tag; while vyk_chunk_next returns 1,
// dispatch on chunk.tag (a leaf: check chunk.size and read its payload with the typed reads of
// stream.h, the stream stands on it; a container: open it on a record of its own); finish with
// vyk_chunk_skip. A chunk that vyk_chunk_open or vyk_chunk_next accepted lies wholly inside its
// container and inside the stream's data, so its size bounds what a reader may allocate for it.
// While a child is being read, chunk.cursor is its end: a reader whose payload reading passed it
// (a string without terminator, say) met a damaged leaf. After the iteration chunk.cursor equals
// chunk.end when every child was well formed; a smaller cursor marks a damaged child.
//
// Writing a container: vyk_chunk_begin, the children, vyk_chunk_end, which patches the size in
// place (the stream must seek backwards). A chunk whose size does not fit 32 bits is not written
// and makes vyk_chunk_end fail.
//
// VykChunk is a plain value owned by the caller, one per open container. One thread uses a chunk
// record and its stream at a time.
#pragma once

#include <cstdint>

#include "libvyk/stream.h"

struct VykRect;
struct VykString;

constexpr uint32_t VYK_CHUNK_CONTAINER = 0x40000000u; // tags from here up are containers

struct VykChunk {
    uint32_t tag; // while iterating a container: the current child's tag
    uint32_t size; // header included; while iterating: the current child's size
    int64_t cursor; // first payload byte; while iterating: the next child; while writing: the start
    int64_t end; // just behind the chunk; 0 while writing
};

// Reads tag and size at the current position; cursor becomes the first payload byte, end the
// chunk's end. 0 when the size is below 8 or the stream is in error (the fields are filled anyway).
int vyk_chunk_read_header(VykChunk* chunk, VykStream* stream);
// Reads the header and checks the tag (0 accepts any) and that the chunk fits the stream's data.
// The header is consumed even when the result is 0.
int vyk_chunk_open(VykChunk* chunk, uint32_t tag, VykStream* stream);
int vyk_chunk_expect(VykChunk* chunk, uint32_t tag, VykStream* stream);
// Steps to the next child of an opened container: 1 with the child's tag and size in chunk, the
// stream on a leaf's payload or at a container child's start; 0 when the container is exhausted
// or the child is damaged (size below 8, passing the container's end, unreadable).
int vyk_chunk_next(VykChunk* chunk, VykStream* stream);
// Seeks to the chunk's end; 1 when the seek succeeded.
int vyk_chunk_skip(VykChunk* chunk, VykStream* stream);

// Starts a chunk at the current position with a size placeholder. A nonzero tag replaces
// chunk->tag; a tag that is then 0 writes nothing and gives 0.
int vyk_chunk_begin(VykChunk* chunk, uint32_t tag, VykStream* stream);
// Writes the size of the chunk that ends at the current position into its header and returns to
// the end. 1 only when the size fits 32 bits and both seeks and the write succeeded.
int vyk_chunk_end(VykChunk* chunk, VykStream* stream);
// Writes chunk->tag and chunk->size as they are, for a size known in advance.
int vyk_chunk_write_header(VykChunk* chunk, VykStream* stream);

// Typed leaves: 1 when header and payload were written, 0 at the first failure. A zero flag
// writes nothing and gives 1 (a missing flag chunk means false).
int vyk_chunk_write_flag(uint32_t tag, int flag, VykStream* stream);
int vyk_chunk_write_u8(uint32_t tag, uint8_t value, VykStream* stream);
int vyk_chunk_write_u32(uint32_t tag, uint32_t value, VykStream* stream);
int vyk_chunk_write_s32(uint32_t tag, int32_t value, VykStream* stream);
int vyk_chunk_write_float(uint32_t tag, float value, VykStream* stream);
int vyk_chunk_write_double(uint32_t tag, double value, VykStream* stream);
int vyk_chunk_write_doubles(uint32_t tag, int count, const double* values, VykStream* stream);
int vyk_chunk_write_vec2(uint32_t tag, const double* v, VykStream* stream);
int vyk_chunk_write_vec3(uint32_t tag, const double* v, VykStream* stream);
int vyk_chunk_write_vec4(uint32_t tag, const double* v, VykStream* stream);
int vyk_chunk_write_mat3(uint32_t tag, const double* m, VykStream* stream);
int vyk_chunk_write_mat4(uint32_t tag, const double* m, VykStream* stream);
int vyk_chunk_write_rect(uint32_t tag, const VykRect* rect, VykStream* stream);
// The units of the string and a 0 unit.
int vyk_chunk_write_string(uint32_t tag, const VykString* string, VykStream* stream);
// The bytes of the text and its 0 byte.
int vyk_chunk_write_cstring(uint32_t tag, const char* text, VykStream* stream);
// Image leaves (a PNG file as payload): vyk_chunk_write_image in chunk_image.h.

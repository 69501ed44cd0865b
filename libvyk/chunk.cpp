/*
 * Reads and writes the tagged chunk tree over a VykStream. Reading fills a VykChunk from a header,
 * with cursor at the payload and end behind the chunk. vyk_chunk_next then walks the children by
 * moving cursor from one child's end to the next, copying each child's tag and size into the
 * container's record. Writing keeps the header position in cursor and writes 0 as the size;
 * vyk_chunk_end later patches in the real size. Typed leaves know their payload length and write
 * the final size at once through write_leaf_header.
 */
#include "libvyk/chunk.h"

#include <cstring>

#include "libvyk/rect.h"
#include "libvyk/ustring.h"

namespace {

// Tag plus size, four bytes each; every chunk size counts these bytes.
constexpr int64_t kHeaderSize = 8;
// The largest value the 32-bit size field can hold.
constexpr int64_t kMaxChunkSize = 0xFFFFFFFFll;

// The end of the stream's data, or -1 when the stream cannot tell it; the position is kept.
int64_t data_end(VykStream* stream)
{
    int64_t position = vyk_stream_tell(stream);
    // Origin 2 moves to the end, whose position is the data's length. Any failing step gives -1,
    // which vyk_chunk_open takes as no bound.
    if (position < 0 || !vyk_stream_seek(stream, 0, 2))
        return -1;
    int64_t end = vyk_stream_tell(stream);
    if (!vyk_stream_seek(stream, position, 0))
        return -1;
    return end;
}

// Writes a leaf header for a payload of the given length; 0 when it cannot be written or the
// chunk would not fit its 32-bit size.
int write_leaf_header(uint32_t tag, int64_t payload, VykStream* stream)
{
    // The whole chunk must fit the size field: a payload of at most 0xFFFFFFF7 bytes gives a size
    // of at most 0xFFFFFFFF.
    if (!stream || payload < 0 || payload > kMaxChunkSize - kHeaderSize)
        return 0;
    if (!vyk_stream_write_u32(stream, tag))
        return 0;
    if (!vyk_stream_write_u32(stream, static_cast<uint32_t>(payload + kHeaderSize)))
        return 0;
    return vyk_stream_error(stream) ? 0 : 1;
}

int write_doubles_leaf(uint32_t tag, int count, const double* values, VykStream* stream)
{
    // A count of 0 needs no values and writes a bare 8-byte leaf; a mat4 of 16 doubles has 128
    // payload bytes and size 136.
    if (count < 0 || (count > 0 && !values))
        return 0;
    if (!write_leaf_header(tag, 8 * static_cast<int64_t>(count), stream))
        return 0;
    for (int i = 0; i < count; ++i)
        if (!vyk_stream_write_double(stream, values[i]))
            return 0;
    return 1;
}

} // namespace

int vyk_chunk_read_header(VykChunk* chunk, VykStream* stream)
{
    if (!chunk || !stream)
        return 0;
    // The position before the header anchors both bounds: a header at 100 with size 24 gives
    // cursor 108 and end 124.
    int64_t start = vyk_stream_tell(stream);
    chunk->tag = vyk_stream_read_u32(stream);
    chunk->size = vyk_stream_read_u32(stream);
    chunk->cursor = start + kHeaderSize;
    chunk->end = start + static_cast<int64_t>(chunk->size);
    // A size below 8 would put end before cursor, so such a chunk is rejected.
    return chunk->size >= kHeaderSize && !vyk_stream_error(stream) ? 1 : 0;
}

int vyk_chunk_open(VykChunk* chunk, uint32_t tag, VykStream* stream)
{
    if (!vyk_chunk_read_header(chunk, stream))
        return 0;
    if (tag != 0 && chunk->tag != tag)
        return 0;
    int64_t end = data_end(stream);
    // A stream that cannot tell its end (-1) is accepted; otherwise the chunk must end at or
    // before the data's end.
    return end < 0 || chunk->end <= end ? 1 : 0;
}

int vyk_chunk_expect(VykChunk* chunk, uint32_t tag, VykStream* stream)
{
    return vyk_chunk_open(chunk, tag, stream);
}

int vyk_chunk_next(VykChunk* chunk, VykStream* stream)
{
    if (!chunk || !stream)
        return 0;
    // Clamping cursor to end makes a finished iteration leave cursor equal to end.
    if (chunk->cursor >= chunk->end) {
        chunk->cursor = chunk->end;
        return 0;
    }
    // A damaged child leaves the cursor where it starts, below the end, for the caller to see.
    int64_t start = chunk->cursor;
    // Fewer than 8 bytes left cannot hold a header. The seek is needed because reading the
    // previous leaf's payload may have left the stream anywhere.
    if (chunk->end - start < kHeaderSize || !vyk_stream_seek(stream, start, 0))
        return 0;
    VykChunk child;
    if (!vyk_chunk_read_header(&child, stream) || child.end > chunk->end)
        return 0;
    // The child's tag and size overwrite the container's own; only cursor and end still describe
    // the container.
    chunk->tag = child.tag;
    chunk->size = child.size;
    chunk->cursor = child.end;
    // A leaf's header has been consumed, so the stream stands on its payload. A container child is
    // rewound to its start, so that vyk_chunk_open on its own record rereads its header.
    if (child.tag < VYK_CHUNK_CONTAINER)
        return 1;
    return vyk_stream_seek(stream, start, 0);
}

int vyk_chunk_skip(VykChunk* chunk, VykStream* stream)
{
    if (!chunk)
        return 0;
    // Jumps past the chunk whether or not its children were read.
    return vyk_stream_seek(stream, chunk->end, 0);
}

int vyk_chunk_begin(VykChunk* chunk, uint32_t tag, VykStream* stream)
{
    if (!chunk || !stream)
        return 0;
    if (tag != 0)
        chunk->tag = tag;
    if (chunk->tag == 0)
        return 0;
    // cursor keeps the header's position for vyk_chunk_end; the 0 written as size is a
    // placeholder.
    chunk->size = 0;
    chunk->cursor = vyk_stream_tell(stream);
    chunk->end = 0;
    if (!vyk_stream_write_u32(stream, chunk->tag) || !vyk_stream_write_u32(stream, 0))
        return 0;
    return vyk_stream_error(stream) ? 0 : 1;
}

int vyk_chunk_end(VykChunk* chunk, VykStream* stream)
{
    if (!chunk || !stream)
        return 0;
    int64_t end = vyk_stream_tell(stream);
    // A header at 40 with the stream now at 96 gives size 56, written at 44.
    int64_t size = end - chunk->cursor;
    if (size < kHeaderSize || size > kMaxChunkSize)
        return 0;
    if (!vyk_stream_seek(stream, chunk->cursor + 4, 0))
        return 0;
    int written = vyk_stream_write_u32(stream, static_cast<uint32_t>(size));
    // The return seek is tried even when the write failed, so the stream goes back to the end
    // either way.
    int back = vyk_stream_seek(stream, end, 0);
    return written && back ? 1 : 0;
}

int vyk_chunk_write_header(VykChunk* chunk, VykStream* stream)
{
    if (!chunk || !stream)
        return 0;
    if (!vyk_stream_write_u32(stream, chunk->tag) || !vyk_stream_write_u32(stream, chunk->size))
        return 0;
    return vyk_stream_error(stream) ? 0 : 1;
}

int vyk_chunk_write_flag(uint32_t tag, int flag, VykStream* stream)
{
    // A false flag is stored by leaving the leaf out; a true one is an 8-byte leaf with no
    // payload.
    if (!flag)
        return 1;
    return write_leaf_header(tag, 0, stream);
}

int vyk_chunk_write_u8(uint32_t tag, uint8_t value, VykStream* stream)
{
    return write_leaf_header(tag, 1, stream) && vyk_stream_write_u8(stream, value);
}

int vyk_chunk_write_u32(uint32_t tag, uint32_t value, VykStream* stream)
{
    return write_leaf_header(tag, 4, stream) && vyk_stream_write_u32(stream, value);
}

int vyk_chunk_write_s32(uint32_t tag, int32_t value, VykStream* stream)
{
    return write_leaf_header(tag, 4, stream) && vyk_stream_write_s32(stream, value);
}

int vyk_chunk_write_float(uint32_t tag, float value, VykStream* stream)
{
    return write_leaf_header(tag, 4, stream) && vyk_stream_write_float(stream, value);
}

int vyk_chunk_write_double(uint32_t tag, double value, VykStream* stream)
{
    return write_leaf_header(tag, 8, stream) && vyk_stream_write_double(stream, value);
}

int vyk_chunk_write_doubles(uint32_t tag, int count, const double* values, VykStream* stream)
{
    return write_doubles_leaf(tag, count, values, stream);
}

int vyk_chunk_write_vec2(uint32_t tag, const double* v, VykStream* stream)
{
    return write_doubles_leaf(tag, 2, v, stream);
}

int vyk_chunk_write_vec3(uint32_t tag, const double* v, VykStream* stream)
{
    return write_doubles_leaf(tag, 3, v, stream);
}

int vyk_chunk_write_vec4(uint32_t tag, const double* v, VykStream* stream)
{
    return write_doubles_leaf(tag, 4, v, stream);
}

int vyk_chunk_write_mat3(uint32_t tag, const double* m, VykStream* stream)
{
    return write_doubles_leaf(tag, 9, m, stream);
}

int vyk_chunk_write_mat4(uint32_t tag, const double* m, VykStream* stream)
{
    return write_doubles_leaf(tag, 16, m, stream);
}

int vyk_chunk_write_rect(uint32_t tag, const VykRect* rect, VykStream* stream)
{
    if (!rect)
        return 0;
    return write_leaf_header(tag, 16, stream) && vyk_stream_write_rect(stream, rect);
}

int vyk_chunk_write_string(uint32_t tag, const VykString* string, VykStream* stream)
{
    if (!string)
        return 0;
    // Two bytes per unit plus the 0 unit: a string of length 5 gives 12 payload bytes and size 20.
    int64_t payload = 2 * (static_cast<int64_t>(vyk_string_length(string)) + 1);
    return write_leaf_header(tag, payload, stream) && vyk_stream_write_string(stream, string);
}

int vyk_chunk_write_cstring(uint32_t tag, const char* text, VykStream* stream)
{
    if (!text)
        return 0;
    // The text's bytes and its terminator: "abc" gives 4 payload bytes and size 12.
    int64_t payload = static_cast<int64_t>(std::strlen(text)) + 1;
    return write_leaf_header(tag, payload, stream) && vyk_stream_write_cstring(stream, text);
}

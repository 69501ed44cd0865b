// Byte streams and the typed input and output built on them.
//
// A VykStream is a user handle plus five callbacks (error, seek, tell, read, write), a byte-order
// flag obeyed by every typed read and write, and an optional progress tracker. The stream never
// owns its handle or its tracker; memory and file streams (stream_memory.h, stream_file.h) pair
// their creator with their own close function. Positions and counts are 64-bit.
//
// Failures: any missing callback makes the operation that needs it yield 0. A typed read or write
// that transfers fewer bytes than it needs zeroes the value it reads, returns 0 where it returns a
// result, and marks the stream: vyk_stream_error is then nonzero until the next successful seek,
// so a caller can read a run of values and look once at the end. Text read into a caller's buffer
// is always 0-terminated.
//
// A stream has no lock: one thread uses it at a time (its tracker may be a thread-safe one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "libvyk/debug.h"

struct VykProgress;
struct VykString;
struct VykRect;
struct VykView;

// Nonzero when the stream is in an error state.
typedef int (*VykStreamErrorFunc)(void* handle);
// whence 0 from the start, 1 from the current position, 2 from the end; nonzero on success.
typedef int (*VykStreamSeekFunc)(void* handle, int64_t offset, int whence);
typedef int64_t (*VykStreamTellFunc)(void* handle);
// Copies up to count bytes; returns the number copied (0 for count <= 0).
typedef int64_t (*VykStreamReadFunc)(void* handle, void* buffer, int64_t count);
// Writes up to count bytes; returns the number written (0 for count <= 0).
typedef int64_t (*VykStreamWriteFunc)(void* handle, const void* buffer, int64_t count);

struct VykStream {
    void* handle;
    int byte_order; // 1 little endian (the default), 0 big endian
    VykStreamErrorFunc error;
    VykStreamSeekFunc seek;
    VykStreamTellFunc tell;
    VykStreamReadFunc read;
    VykStreamWriteFunc write;
    VykProgress* progress;
    int short_transfer; // a typed read or write came up short since the last successful seek
};

// Null when out of memory. Byte order little endian, no progress.
VykStream* vyk_stream_new(void* handle, VykStreamErrorFunc error, VykStreamSeekFunc seek,
    VykStreamTellFunc tell, VykStreamReadFunc read, VykStreamWriteFunc write);
// Frees the record, not the handle; null is ignored.
void vyk_stream_free(VykStream* stream);

void* vyk_stream_get_handle(const VykStream* stream);
int vyk_stream_get_byte_order(const VykStream* stream);
// Returns the previous flag.
int vyk_stream_set_byte_order(VykStream* stream, int order);

// Raw access: the callback's result, or 0 for a null stream or a missing callback. The error
// state also counts a short typed transfer (see above).
int vyk_stream_error(VykStream* stream);
int vyk_stream_seek(VykStream* stream, int64_t offset, int whence);
int64_t vyk_stream_tell(VykStream* stream);
int64_t vyk_stream_read(VykStream* stream, void* buffer, int64_t count);
int64_t vyk_stream_write(VykStream* stream, const void* buffer, int64_t count);

// Progress forwarding; each does nothing (or returns 0) without a tracker.
void vyk_stream_set_progress(VykStream* stream, VykProgress* progress);
VykProgress* vyk_stream_get_progress(const VykStream* stream);
int vyk_stream_progress_push(VykStream* stream, double begin, double end);
void vyk_stream_progress_pop(VykStream* stream);
int vyk_stream_progress_cancelled(VykStream* stream);
void vyk_stream_progress_text(VykStream* stream, const char* text);
void vyk_stream_progress_set(VykStream* stream, double value);

// Typed reads, converted from the stream's byte order. A short read gives 0 (0.0).
uint8_t vyk_stream_read_u8(VykStream* stream);
int8_t vyk_stream_read_s8(VykStream* stream);
uint16_t vyk_stream_read_u16(VykStream* stream);
int16_t vyk_stream_read_s16(VykStream* stream);
uint32_t vyk_stream_read_u32(VykStream* stream);
int32_t vyk_stream_read_s32(VykStream* stream);
float vyk_stream_read_float(VykStream* stream);
double vyk_stream_read_double(VykStream* stream);
double vyk_stream_read_real(VykStream* stream);

// Composite reads into arrays of doubles (matrices in their memory order, column by column);
// 1 unless the stream is in error afterwards.
int vyk_stream_read_vec2(VykStream* stream, double* v);
int vyk_stream_read_vec3(VykStream* stream, double* v);
int vyk_stream_read_vec4(VykStream* stream, double* v);
int vyk_stream_read_quat(VykStream* stream, double* q);
int vyk_stream_read_mat3(VykStream* stream, double* m);
int vyk_stream_read_mat4(VykStream* stream, double* m);
// Four signed 32-bit ints x0, y0, x1, y1.
int vyk_stream_read_rect(VykStream* stream, VykRect* rect);
// Ten doubles: rotation x, y, z, w; translation x, y, z; fovy; znear; zfar. 0 for a null view.
int vyk_stream_read_view(VykStream* stream, VykView* view);

// 16-bit units up to and including a 0 unit; the string is cleared first and receives the units
// before the 0. 0 when the stream ends first (the string keeps the units read so far).
int vyk_stream_read_string(VykStream* stream, VykString* string);
// Bytes up to and including a 0 byte into a buffer of size bytes. 1 only when the 0 byte arrived
// within size bytes; otherwise 0, with what was read kept and cut to size - 1 bytes. The buffer is
// 0-terminated whenever size > 0.
int vyk_stream_read_cstring(VykStream* stream, char* buffer, int64_t size);
// Reads one byte at a time up to and including a newline (10), at most size - 1 bytes into a
// buffer of size bytes, always 0-terminated (size > 0). The newline stays in the buffer. Returns
// the number of bytes stored; 0 when the first read fails.
int64_t vyk_stream_read_line(VykStream* stream, char* buffer, int64_t size);

// Typed writes, converted to the stream's byte order; 1 when every byte was written, 0 otherwise
// (also for a null stream).
int vyk_stream_write_u8(VykStream* stream, uint8_t value);
int vyk_stream_write_s8(VykStream* stream, int8_t value);
int vyk_stream_write_u16(VykStream* stream, uint16_t value);
int vyk_stream_write_s16(VykStream* stream, int16_t value);
int vyk_stream_write_u32(VykStream* stream, uint32_t value);
int vyk_stream_write_s32(VykStream* stream, int32_t value);
int vyk_stream_write_float(VykStream* stream, float value);
int vyk_stream_write_double(VykStream* stream, double value);
int vyk_stream_write_real(VykStream* stream, double value);

// Stop at the first double that fails (the rest are not written) and return 0.
int vyk_stream_write_vec2(VykStream* stream, const double* v);
int vyk_stream_write_vec3(VykStream* stream, const double* v);
int vyk_stream_write_vec4(VykStream* stream, const double* v);
int vyk_stream_write_quat(VykStream* stream, const double* q);
int vyk_stream_write_mat3(VykStream* stream, const double* m);
int vyk_stream_write_mat4(VykStream* stream, const double* m);
int vyk_stream_write_rect(VykStream* stream, const VykRect* rect);
int vyk_stream_write_view(VykStream* stream, const VykView* view);

// Each unit of the string, then a 0 unit; 1 when everything was written.
int vyk_stream_write_string(VykStream* stream, const VykString* string);
// The bytes of the text and its 0 byte; 1 when everything was written.
int vyk_stream_write_cstring(VykStream* stream, const char* text);
// printf-style text of any length, without a terminating 0, numbers in the C locale whatever the
// process locale; 1 when everything was written.
int vyk_stream_printf(VykStream* stream, const char* format, ...) VYK_PRINTF_LIKE(2, 3);

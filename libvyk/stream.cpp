/*
 * Implements VykStream as a record of callbacks and sends every typed read and write through
 * read_exact and write_exact, which move a whole value or set short_transfer. Integers are packed
 * byte by byte in the stream's byte_order by encode and decode; floats and doubles travel as their
 * bit patterns along the same path, and vectors, matrices and rectangles are runs of these.
 * Because short_transfer stays set until a successful vyk_stream_seek, the composite and string
 * readers check vyk_stream_error once after all their reads. Progress calls go to the optional
 * tracker, and printf-style output is formatted under a C locale.
 */
#include "libvyk/stream.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/rect.h"
#include "libvyk/ustring.h"

namespace {

// Reads exactly count bytes or zeroes the buffer and marks the stream.
bool read_exact(VykStream* stream, void* buffer, int64_t count)
{
    // got stays 0 without a stream or read callback, so any positive count fails; a count of 0
    // succeeds.
    int64_t got = 0;
    if (stream && stream->read)
        got = stream->read(stream->handle, buffer, count);
    if (got == count)
        return true;
    // Zeroing makes a failed typed read decode to 0.
    std::memset(buffer, 0, static_cast<size_t>(count));
    if (stream)
        stream->short_transfer = 1;
    return false;
}

int write_exact(VykStream* stream, const void* buffer, int64_t count)
{
    // Without a stream or write callback nothing is marked: the failure shows only in the return
    // value.
    if (!stream || !stream->write)
        return 0;
    int64_t put = stream->write(stream->handle, buffer, count);
    if (put == count)
        return 1;
    stream->short_transfer = 1;
    return 0;
}

// Byte order is applied byte by byte, so the result does not depend on the host's order.
uint64_t decode(const uint8_t* bytes, int width, int little_endian)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        int shift = little_endian ? 8 * i : 8 * (width - 1 - i);
        value |= static_cast<uint64_t>(bytes[i]) << shift;
    }
    return value;
}

// The cast keeps the low 8 bits of each shift, so 0x0201 at width 2, little endian, yields bytes
// 01 02.
void encode(uint8_t* bytes, uint64_t value, int width, int little_endian)
{
    for (int i = 0; i < width; ++i) {
        int shift = little_endian ? 8 * i : 8 * (width - 1 - i);
        bytes[i] = static_cast<uint8_t>(value >> shift);
    }
}

uint64_t read_uint(VykStream* stream, int width)
{
    // Eight bytes hold the widest value, a double.
    uint8_t bytes[8];
    // Returning before decode keeps a null stream from being dereferenced: read_exact copes with
    // null, the byte_order lookup does not.
    if (!read_exact(stream, bytes, width))
        return 0;
    return decode(bytes, width, stream->byte_order);
}

int write_uint(VykStream* stream, uint64_t value, int width)
{
    // Needed because encode reads byte_order before write_exact could see the null.
    if (!stream)
        return 0;
    uint8_t bytes[8];
    encode(bytes, value, width, stream->byte_order);
    return write_exact(stream, bytes, width);
}

int read_doubles(VykStream* stream, double* values, int count)
{
    // Every element is read even after a failure, each failed one becoming 0.0; the sticky flag
    // lets one check at the end cover them all.
    for (int i = 0; i < count; ++i)
        values[i] = vyk_stream_read_double(stream);
    return vyk_stream_error(stream) ? 0 : 1;
}

int write_doubles(VykStream* stream, const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!vyk_stream_write_double(stream, values[i]))
            return 0;
    return 1;
}

// Formatting in the C locale: the process locale may use a decimal comma.
locale_t c_locale()
{
    // Created once on first use and never freed; vyk_stream_printf installs it only for the
    // calling thread.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

VykStream* vyk_stream_new(void* handle, VykStreamErrorFunc error, VykStreamSeekFunc seek,
    VykStreamTellFunc tell, VykStreamReadFunc read, VykStreamWriteFunc write)
{
    // The zero-filled allocation leaves progress null and short_transfer 0.
    auto* stream = static_cast<VykStream*>(vyk_mem_calloc(sizeof(VykStream)));
    if (!stream)
        return nullptr;
    stream->handle = handle;
    stream->byte_order = 1;
    stream->error = error;
    stream->seek = seek;
    stream->tell = tell;
    stream->read = read;
    stream->write = write;
    return stream;
}

void vyk_stream_free(VykStream* stream)
{
    if (!stream)
        return;
    // Only the record is cleared and freed; the handle is left to its owner.
    vyk_mem_zero(stream, sizeof(VykStream));
    vyk_mem_free(stream);
}

void* vyk_stream_get_handle(const VykStream* stream)
{
    return stream ? stream->handle : nullptr;
}

int vyk_stream_get_byte_order(const VykStream* stream)
{
    // A null stream reports the default, little endian.
    return stream ? stream->byte_order : 1;
}

int vyk_stream_set_byte_order(VykStream* stream, int order)
{
    if (!stream)
        return 1;
    int previous = stream->byte_order;
    stream->byte_order = order;
    return previous;
}

int vyk_stream_error(VykStream* stream)
{
    if (!stream)
        return 0;
    // Checked before the callback so a short typed transfer counts as an error even when the
    // handle itself reports none.
    if (stream->short_transfer)
        return 1;
    return stream->error ? stream->error(stream->handle) : 0;
}

int vyk_stream_seek(VykStream* stream, int64_t offset, int whence)
{
    if (!stream || !stream->seek)
        return 0;
    int ok = stream->seek(stream->handle, offset, whence);
    // The only place the flag is cleared; a failed seek leaves it set.
    if (ok)
        stream->short_transfer = 0;
    return ok;
}

int64_t vyk_stream_tell(VykStream* stream)
{
    if (!stream || !stream->tell)
        return 0;
    return stream->tell(stream->handle);
}

int64_t vyk_stream_read(VykStream* stream, void* buffer, int64_t count)
{
    if (!stream || !stream->read)
        return 0;
    // Raw reads never set short_transfer: a partial count shows only in the return value.
    return stream->read(stream->handle, buffer, count);
}

int64_t vyk_stream_write(VykStream* stream, const void* buffer, int64_t count)
{
    if (!stream || !stream->write)
        return 0;
    return stream->write(stream->handle, buffer, count);
}

void vyk_stream_set_progress(VykStream* stream, VykProgress* progress)
{
    if (stream)
        stream->progress = progress;
}

VykProgress* vyk_stream_get_progress(const VykStream* stream)
{
    return stream ? stream->progress : nullptr;
}

int vyk_stream_progress_push(VykStream* stream, double begin, double end)
{
    if (!stream || !stream->progress)
        return 0;
    return vyk_progress_push(stream->progress, begin, end);
}

void vyk_stream_progress_pop(VykStream* stream)
{
    if (stream && stream->progress)
        vyk_progress_pop(stream->progress);
}

int vyk_stream_progress_cancelled(VykStream* stream)
{
    if (!stream || !stream->progress)
        return 0;
    return vyk_progress_is_cancelled(stream->progress);
}

void vyk_stream_progress_text(VykStream* stream, const char* text)
{
    if (stream && stream->progress)
        vyk_progress_set_text(stream->progress, text);
}

void vyk_stream_progress_set(VykStream* stream, double value)
{
    if (stream && stream->progress)
        vyk_progress_set(stream->progress, value);
}

uint8_t vyk_stream_read_u8(VykStream* stream)
{
    return static_cast<uint8_t>(read_uint(stream, 1));
}

int8_t vyk_stream_read_s8(VykStream* stream)
{
    // The cast to a signed type wraps, so byte FF reads as -1; the s16 and s32 readers wrap the
    // same way, 0xFFFF giving -1.
    return static_cast<int8_t>(read_uint(stream, 1));
}

uint16_t vyk_stream_read_u16(VykStream* stream)
{
    return static_cast<uint16_t>(read_uint(stream, 2));
}

int16_t vyk_stream_read_s16(VykStream* stream)
{
    return static_cast<int16_t>(read_uint(stream, 2));
}

uint32_t vyk_stream_read_u32(VykStream* stream)
{
    return static_cast<uint32_t>(read_uint(stream, 4));
}

int32_t vyk_stream_read_s32(VykStream* stream)
{
    return static_cast<int32_t>(read_uint(stream, 4));
}

float vyk_stream_read_float(VykStream* stream)
{
    // The four bytes are ordered like a u32 and their bit pattern copied into the float, so -0.0
    // comes back unchanged.
    uint32_t bits = vyk_stream_read_u32(stream);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double vyk_stream_read_double(VykStream* stream)
{
    // Read as one 8-byte integer, so big endian reverses all eight bytes rather than each half.
    uint64_t bits = read_uint(stream, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double vyk_stream_read_real(VykStream* stream)
{
    return vyk_stream_read_double(stream);
}

int vyk_stream_read_vec2(VykStream* stream, double* v)
{
    return read_doubles(stream, v, 2);
}
int vyk_stream_read_vec3(VykStream* stream, double* v)
{
    return read_doubles(stream, v, 3);
}
int vyk_stream_read_vec4(VykStream* stream, double* v)
{
    return read_doubles(stream, v, 4);
}
int vyk_stream_read_quat(VykStream* stream, double* q)
{
    return read_doubles(stream, q, 4);
}
int vyk_stream_read_mat3(VykStream* stream, double* m)
{
    return read_doubles(stream, m, 9);
}
int vyk_stream_read_mat4(VykStream* stream, double* m)
{
    return read_doubles(stream, m, 16);
}

int vyk_stream_read_rect(VykStream* stream, VykRect* rect)
{
    if (!stream || !rect)
        return 0;
    // All four fields are read even if one fails; a short field is 0, and the error check
    // afterwards reports it.
    rect->x0 = vyk_stream_read_s32(stream);
    rect->y0 = vyk_stream_read_s32(stream);
    rect->x1 = vyk_stream_read_s32(stream);
    rect->y1 = vyk_stream_read_s32(stream);
    return vyk_stream_error(stream) ? 0 : 1;
}

int vyk_stream_read_string(VykStream* stream, VykString* string)
{
    if (!stream || !string)
        return 0;
    // Cleared first, so after a failure the string holds only the units read in this call.
    vyk_string_clear(string);
    for (int index = 0;; ++index) {
        uint8_t bytes[2];
        if (!read_exact(stream, bytes, 2))
            return 0;
        // Decoded in the stream's byte order; the 0 unit ends the string and is not stored.
        auto unit = static_cast<uint16_t>(decode(bytes, 2, stream->byte_order));
        if (unit == 0)
            break;
        // Grow geometrically: a long string read unit by unit must not reallocate per 32 units.
        if (index >= string->body->capacity && !vyk_string_reserve(string, 2 * index + 32))
            return 0;
        // The capacity requested is 2 * index + 32 each time index reaches the current capacity,
        // for example 32 at index 0 and 96 at index 32.
        vyk_string_set_char(string, index, unit);
    }
    // Also catches an error reported by the handle's own callback.
    return vyk_stream_error(stream) ? 0 : 1;
}

int vyk_stream_read_cstring(VykStream* stream, char* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    // Terminated before the null-stream check so the buffer holds an empty string on every early
    // return.
    buffer[0] = 0;
    if (!stream)
        return 0;
    // At most size bytes are consumed, so a 0 byte landing in the last slot still succeeds.
    for (int64_t i = 0; i < size; ++i) {
        char c;
        if (!read_exact(stream, &c, 1)) {
            // Terminates just after the bytes stored; with size 4 and a failure at i = 3 the text
            // is the three bytes read.
            buffer[i < size - 1 ? i : size - 1] = 0;
            return 0;
        }
        buffer[i] = c;
        if (c == 0)
            return vyk_stream_error(stream) ? 0 : 1;
    }
    // No 0 byte among size bytes: the last byte read is overwritten, so size 4 over "abcd" leaves
    // "abc" with all four bytes consumed.
    buffer[size - 1] = 0;
    return 0;
}

int64_t vyk_stream_read_line(VykStream* stream, char* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    int64_t stored = 0;
    // Stopping at size - 1 leaves room for the terminator, which is rewritten after each byte.
    while (stored < size - 1) {
        char c;
        // Uses the raw read, so reaching the end of input stops the line without marking the
        // stream.
        if (vyk_stream_read(stream, &c, 1) != 1)
            break;
        buffer[stored++] = c;
        buffer[stored] = 0;
        if (c == '\n')
            break;
    }
    // With size 4 over "hello" and a newline, "hel" is stored and 3 returned; the rest stays for
    // the next call.
    return stored;
}

int vyk_stream_write_u8(VykStream* stream, uint8_t value)
{
    return write_uint(stream, value, 1);
}

int vyk_stream_write_s8(VykStream* stream, int8_t value)
{
    // Converting to the unsigned type of the same width keeps the two's-complement bits: -1 as s16
    // is written FF FF.
    return write_uint(stream, static_cast<uint8_t>(value), 1);
}

int vyk_stream_write_u16(VykStream* stream, uint16_t value)
{
    return write_uint(stream, value, 2);
}

int vyk_stream_write_s16(VykStream* stream, int16_t value)
{
    return write_uint(stream, static_cast<uint16_t>(value), 2);
}

int vyk_stream_write_u32(VykStream* stream, uint32_t value)
{
    return write_uint(stream, value, 4);
}

int vyk_stream_write_s32(VykStream* stream, int32_t value)
{
    return write_uint(stream, static_cast<uint32_t>(value), 4);
}

int vyk_stream_write_float(VykStream* stream, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The float's bit pattern goes out as a u32, matching vyk_stream_read_float.
    return write_uint(stream, bits, 4);
}

int vyk_stream_write_double(VykStream* stream, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return write_uint(stream, bits, 8);
}

int vyk_stream_write_real(VykStream* stream, double value)
{
    return vyk_stream_write_double(stream, value);
}

int vyk_stream_write_vec2(VykStream* stream, const double* v)
{
    return write_doubles(stream, v, 2);
}
int vyk_stream_write_vec3(VykStream* stream, const double* v)
{
    return write_doubles(stream, v, 3);
}
int vyk_stream_write_vec4(VykStream* stream, const double* v)
{
    return write_doubles(stream, v, 4);
}
int vyk_stream_write_quat(VykStream* stream, const double* q)
{
    return write_doubles(stream, q, 4);
}
int vyk_stream_write_mat3(VykStream* stream, const double* m)
{
    return write_doubles(stream, m, 9);
}
int vyk_stream_write_mat4(VykStream* stream, const double* m)
{
    return write_doubles(stream, m, 16);
}

int vyk_stream_write_rect(VykStream* stream, const VykRect* rect)
{
    if (!stream || !rect)
        return 0;
    // && stops at the first field that fails, leaving the rest unwritten.
    return vyk_stream_write_s32(stream, rect->x0) && vyk_stream_write_s32(stream, rect->y0)
        && vyk_stream_write_s32(stream, rect->x1) && vyk_stream_write_s32(stream, rect->y1);
}

int vyk_stream_write_string(VykStream* stream, const VykString* string)
{
    if (!stream || !string)
        return 0;
    const VykStringBody* body = string->body;
    // length + 1 zeroed units: the last pair is never overwritten and supplies the 0 unit; a
    // length of 3 gives 8 bytes.
    std::vector<uint8_t> bytes(2 * (static_cast<size_t>(body->length) + 1), 0);
    for (int i = 0; i < body->length; ++i)
        encode(&bytes[2 * static_cast<size_t>(i)], body->units[i], 2, stream->byte_order);
    // One write for the whole string, so a short write marks the stream once.
    return write_exact(stream, bytes.data(), static_cast<int64_t>(bytes.size()));
}

int vyk_stream_write_cstring(VykStream* stream, const char* text)
{
    if (!stream || !text)
        return 0;
    // strlen + 1 includes the terminating 0 byte.
    return write_exact(stream, text, static_cast<int64_t>(std::strlen(text)) + 1);
}

int vyk_stream_printf(VykStream* stream, const char* format, ...)
{
    if (!stream || !format)
        return 0;
    // uselocale changes only this thread's locale; it is restored below on every path past this
    // point.
    locale_t previous = uselocale(c_locale());
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args, so the second pass over a long result needs this copy.
    va_copy(again, args);
    char small[1024];
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A negative length from a formatting failure leaves ok at 0 and writes nothing.
    int ok = 0;
    // Strict < because a result of exactly 1024 characters would have been cut to make room for
    // the terminator.
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        ok = write_exact(stream, small, length);
    } else if (length >= 0) {
        // Sized from the first pass's count: 1500 characters need 1501 bytes, of which the 1500
        // without the 0 are written.
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        ok = write_exact(stream, text.data(), length);
    }
    va_end(again);
    uselocale(previous);
    return ok;
}

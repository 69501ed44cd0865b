/*
 * Keeps UTF-16 strings as pooled handles on reference-counted bodies, so copies share units until
 * one of them is written. A VykString points at a VykStringBody holding the count, length,
 * capacity and a separately allocated unit array. vyk_string_copy and vyk_string_assign share a
 * body, and each write of units goes through prepare, which gives the handle a private body with
 * enough room. A body and its array are freed when its last handle releases it. Conversions to and
 * from Latin-1 and UTF-8, UTF-8 checks and a short-prefix hash work on the same bodies.
 */
#include "libvyk/ustring.h"

#include <cstring>
#include <new>
#include <vector>

#include "libvyk/core.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"

namespace {

// Both pools are made on first use and shared by every string: handles come from handle_pool and
// bodies from body_pool, while unit arrays come from vyk_mem.
VykPool* handle_pool = nullptr;
VykPool* body_pool = nullptr;

// Capacities stay far below the int range so that rounding and byte counts cannot overflow.
constexpr int kMaxUnits = 0x3fffffe0;

// Rounds up to a multiple of 32 units: 1 gives 32, 32 stays 32, 33 gives 64, and 0 stays 0.
int round_capacity(int n)
{
    return (n + 31) & ~31;
}

// A new body holds one reference, length 0 and a unit array of the rounded capacity. Capacity 0
// allocates no array and leaves units null. When the array cannot be allocated, the body goes back
// to its pool and null is returned.
VykStringBody* body_new(int capacity)
{
    if (capacity < 0 || capacity > kMaxUnits)
        return nullptr;
    vyk_pool_new_once(&body_pool, sizeof(VykStringBody), 512);
    if (!body_pool)
        return nullptr;
    void* atom = vyk_pool_alloc(body_pool);
    if (!atom)
        return nullptr;
    auto* body = new (atom) VykStringBody;
    body->refs.store(1, std::memory_order_relaxed);
    body->capacity = 0;
    body->length = 0;
    body->units = nullptr;
    capacity = round_capacity(capacity);
    if (capacity > 0) {
        body->units = static_cast<uint16_t*>(vyk_mem_alloc(sizeof(uint16_t) * capacity));
        if (!body->units) {
            body->~VykStringBody();
            vyk_pool_dealloc(body_pool, body);
            return nullptr;
        }
        body->capacity = capacity;
    }
    return body;
}

// fetch_sub returns the count before the decrement, so only the release that drops it from 1 frees
// the units and the body.
void body_release(VykStringBody* body)
{
    if (body->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    vyk_mem_free(body->units);
    body->~VykStringBody();
    vyk_pool_dealloc(body_pool, body);
}

// Leaves the body's count alone: callers pass a body whose reference the handle takes over, or add
// one afterwards.
VykString* handle_new(VykStringBody* body)
{
    vyk_pool_new_once(&handle_pool, sizeof(VykString), 128);
    if (!handle_pool)
        return nullptr;
    auto* s = static_cast<VykString*>(vyk_pool_alloc(handle_pool));
    if (s)
        s->body = body;
    return s;
}

// More than one reference means another handle may read the units, so a write needs a private copy
// first.
bool is_shared(const VykStringBody* body)
{
    return body->refs.load(std::memory_order_acquire) > 1;
}

// Gives s a private body with room for need units. keep: the units must survive.
bool prepare(VykString* s, int need, bool keep)
{
    if (need < 0 || need > kMaxUnits)
        return false;
    VykStringBody* body = s->body;
    // A shared body is never written; a new body takes its place, and the old reference is dropped
    // only after the copy. With keep, the copy is at least the old length: a shared body of length
    // 10 with need 4 gives capacity 32 holding all 10 units. Without keep, the new body is empty.
    if (is_shared(body)) {
        int capacity = need > body->length ? need : body->length;
        VykStringBody* copy = body_new(keep ? capacity : need);
        if (!copy)
            return false;
        if (keep && body->length > 0) {
            std::memcpy(copy->units, body->units, sizeof(uint16_t) * body->length);
            copy->length = body->length;
        }
        s->body = copy;
        body_release(body);
        return true;
    }
    // The length is never changed here; callers set it after writing.
    if (need <= body->capacity)
        return true;
    int capacity = round_capacity(need);
    // keep grows the array with realloc, which keeps the units. Otherwise a fresh array is taken
    // and the old one is freed only after that succeeds, so a failure leaves the string untouched.
    void* units = keep ? vyk_mem_realloc(body->units, sizeof(uint16_t) * capacity)
                       : vyk_mem_alloc(sizeof(uint16_t) * capacity);
    if (!units)
        return false;
    if (!keep)
        vyk_mem_free(body->units);
    body->units = static_cast<uint16_t*>(units);
    body->capacity = capacity;
    return true;
}

// Replaces the content with n units produced by fill(units).
template <typename Fill> void set_units(VykString* s, int n, Fill fill)
{
    // Negative n, a null string or a failed prepare leave the string as it was.
    if (!s || n < 0 || !prepare(s, n, false))
        return;
    fill(s->body->units);
    s->body->length = n;
}

int units_length(const uint16_t* units)
{
    int n = 0;
    // Stops at the first zero unit, or at kMaxUnits if none comes first.
    while (units[n] && n < kMaxUnits)
        ++n;
    return n;
}

bool is_high(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Bytes in the UTF-8 form of cp: 0x41 takes 1, 0xE9 takes 2, 0x20AC takes 3 and 0x1F600 takes 4.
int utf8_width(uint32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Next code point of the UTF-16 walk at *i: a pair, a trailing high surrogate on its own, or -3.
int64_t next_code_point(const VykStringBody* body, int* i)
{
    uint32_t unit = body->units[*i];
    ++*i;
    // A high surrogate followed by a low one joins them: 0xD83D then 0xDE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. A high surrogate followed by anything else, or a lone low one, gives -3;
    // a high surrogate as the last unit comes back unchanged.
    if (is_high(unit) && *i < body->length) {
        uint32_t low = body->units[*i];
        if (!is_low(low))
            return -3;
        ++*i;
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    if (is_low(unit))
        return -3;
    return unit;
}

// Gives the continuation bytes implied by a lead byte. Bytes below 0xC0, ASCII and stray
// continuation bytes alike, imply none; counts above 3 are refused later by vyk_utf8_is_legal.
int trailing_bytes(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

} // namespace

VykString* vyk_string_new(void)
{
    // The empty string gets a body with no unit array; if the handle cannot be allocated, the body
    // is released.
    VykStringBody* body = body_new(0);
    if (!body)
        return nullptr;
    VykString* s = handle_new(body);
    if (!s)
        body_release(body);
    return s;
}

VykString* vyk_string_new_latin1(const char* text)
{
    // A null text leaves the new string empty; a failed allocation returns null.
    VykString* s = vyk_string_new();
    vyk_string_set_latin1(s, text);
    return s;
}

VykString* vyk_string_new_utf16(const uint16_t* units)
{
    VykString* s = vyk_string_new();
    vyk_string_set_utf16(s, units);
    return s;
}

VykString* vyk_string_copy(const VykString* s)
{
    if (!s)
        return nullptr;
    // The copy shares the body. The count is raised only once the handle exists, so a failed
    // handle allocation leaves it as it was.
    VykString* copy = handle_new(s->body);
    if (copy)
        s->body->refs.fetch_add(1, std::memory_order_relaxed);
    return copy;
}

VykString* vyk_string_dup(const VykString* s)
{
    if (!s)
        return nullptr;
    // Unlike vyk_string_copy, the result gets a private body at once, with the length rounded up
    // as its capacity.
    VykStringBody* body = body_new(s->body->length);
    if (!body)
        return nullptr;
    if (s->body->length > 0)
        std::memcpy(body->units, s->body->units, sizeof(uint16_t) * s->body->length);
    body->length = s->body->length;
    VykString* copy = handle_new(body);
    if (!copy)
        body_release(body);
    return copy;
}

void vyk_string_free(VykString* s)
{
    if (!s)
        return;
    body_release(s->body);
    vyk_pool_dealloc(handle_pool, s);
}

void vyk_string_assign(VykString* target, const VykString* source)
{
    // When both already share a body, nothing changes. Otherwise the source is referenced before
    // the old body is released.
    if (!target || !source || target->body == source->body)
        return;
    source->body->refs.fetch_add(1, std::memory_order_relaxed);
    VykStringBody* old = target->body;
    target->body = source->body;
    body_release(old);
}

int vyk_string_length(const VykString* s)
{
    return s ? s->body->length : 0;
}

int vyk_string_is_empty(const VykString* s)
{
    return !s || s->body->length == 0;
}

uint16_t vyk_string_char_at(const VykString* s, int index)
{
    // Out-of-range indexes return 0, the same as a stored zero unit.
    if (!s || index < 0 || index >= s->body->length)
        return 0;
    return s->body->units[index];
}

int vyk_string_equal(const VykString* a, const VykString* b)
{
    // Null equals only null; handles sharing a body are equal without comparing units.
    if (!a || !b)
        return a == b;
    if (a->body == b->body)
        return 1;
    int n = a->body->length;
    if (n != b->body->length)
        return 0;
    return n == 0 || std::memcmp(a->body->units, b->body->units, sizeof(uint16_t) * n) == 0;
}

int vyk_string_compare(const VykString* a, const VykString* b)
{
    // Compares unit by unit as unsigned 16-bit values, not by code point; a proper prefix sorts
    // first, and null compares as empty.
    int na = vyk_string_length(a), nb = vyk_string_length(b);
    int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        uint16_t ua = a->body->units[i], ub = b->body->units[i];
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

void vyk_string_to_latin1(const VykString* s, int size, char* buffer)
{
    if (!buffer || size <= 0)
        return;
    // Keeps at most size - 1 units and always terminates: "abcdef" with size 4 gives "abc". Units
    // above 255 become '?'.
    int n = vyk_string_length(s);
    if (n > size - 1)
        n = size - 1;
    for (int i = 0; i < n; ++i) {
        uint16_t unit = s->body->units[i];
        buffer[i] = static_cast<char>(unit > 255 ? '?' : unit);
    }
    buffer[n] = 0;
}

char* vyk_string_to_latin1_dup(const VykString* s)
{
    int n = vyk_string_length(s);
    // Holds the whole string plus its terminator, allocated with vyk_mem_alloc; a null string
    // gives a one-byte empty buffer.
    auto* buffer = static_cast<char*>(vyk_mem_alloc(static_cast<size_t>(n) + 1));
    if (buffer)
        vyk_string_to_latin1(s, n + 1, buffer);
    return buffer;
}

void vyk_string_to_utf16(const VykString* s, int size, uint16_t* buffer)
{
    if (!buffer || size <= 0)
        return;
    // Truncates the same way as the Latin-1 form. Zero units inside the string are copied too, so
    // a reader that stops at the first zero sees less.
    int n = vyk_string_length(s);
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        std::memcpy(buffer, s->body->units, sizeof(uint16_t) * n);
    buffer[n] = 0;
}

int vyk_string_utf8_length(const VykString* s)
{
    if (!s)
        return 0;
    // Counted in 64 bits, since kMaxUnits units of three bytes each exceed int. A broken surrogate
    // gives -3 and a total above INT32_MAX gives -2; the terminator is not counted.
    int64_t bytes = 0;
    for (int i = 0; i < s->body->length;) {
        int64_t cp = next_code_point(s->body, &i);
        if (cp < 0)
            return -3;
        bytes += utf8_width(static_cast<uint32_t>(cp));
    }
    return bytes > INT32_MAX ? -2 : static_cast<int>(bytes);
}

int vyk_string_to_utf8(const VykString* s, int size, char* buffer)
{
    // Writes whole code points only and always terminates. The result is the count of units
    // consumed, -2 when the next code point does not fit, or -3 at a broken surrogate, with
    // everything before it already written.
    if (!buffer || size < 1)
        return -2;
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    int used = 0;
    int i = 0;
    int result = 0;
    int length = vyk_string_length(s);
    while (i < length) {
        int start = i;
        int64_t cp = next_code_point(s->body, &i);
        if (cp < 0) {
            i = start;
            result = -3;
            break;
        }
        auto code = static_cast<uint32_t>(cp);
        int width = utf8_width(code);
        if (used + width > size - 1) {
            i = start;
            result = -2;
            break;
        }
        static const uint8_t kLeadMark[5] = { 0, 0x00, 0xC0, 0xE0, 0xF0 };
        // Continuation bytes are filled from the end, six bits each, and the lead byte takes the
        // rest with its mark: U+20AC gives E2 82 AC. The mark for width 1 is 0, so ASCII bytes
        // pass unchanged.
        for (int k = width - 1; k > 0; --k) {
            out[used + k] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            code >>= 6;
        }
        out[used] = static_cast<uint8_t>(kLeadMark[width] | code);
        used += width;
    }
    out[used] = 0;
    return result < 0 ? result : i;
}

int vyk_string_reserve(VykString* s, int n)
{
    if (!s)
        return 0;
    // Enough room returns 1 even for a shared body; only growing makes the body private.
    if (n <= s->body->capacity)
        return 1;
    if (n > kMaxUnits)
        return 0;
    return prepare(s, round_capacity(n), true) ? 1 : 0;
}

void vyk_string_set_char(VykString* s, int index, uint16_t unit)
{
    if (!s || index < 0 || index >= kMaxUnits)
        return;
    int length = s->body->length;
    // An index past the end pads the gap with spaces: "ab" with index 5 becomes "ab", three spaces
    // and the unit, length 6.
    int need = index + 1 > length ? index + 1 : length;
    if (!prepare(s, need, true))
        return;
    uint16_t* units = s->body->units;
    for (int i = length; i < index; ++i)
        units[i] = 0x20;
    units[index] = unit;
    s->body->length = need;
}

void vyk_string_append(VykString* s, const VykString* other)
{
    if (!s || !other)
        return;
    int length = s->body->length;
    // extra is read before prepare, so appending s to itself doubles its old length.
    int extra = other->body->length;
    // An empty other, or a total above kMaxUnits, leaves s unchanged.
    if (extra == 0 || extra > kMaxUnits - length)
        return;
    if (!prepare(s, length + extra, true))
        return;
    // other may share (or be) s's former body; its units are read only after s got its own.
    std::memmove(s->body->units + length, other->body->units, sizeof(uint16_t) * extra);
    s->body->length = length + extra;
}

void vyk_string_set_latin1(VykString* s, const char* text)
{
    // A null text, or one longer than kMaxUnits, leaves the string as it was.
    if (!text)
        return;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kMaxUnits))
        return;
    vyk_string_set_latin1_n(s, static_cast<int>(n), text);
}

void vyk_string_set_latin1_n(VykString* s, int n, const char* bytes)
{
    if (n > 0 && !bytes)
        return;
    // Each byte is read as unsigned and becomes the unit of the same value; n 0 empties the
    // string.
    set_units(s, n, [&](uint16_t* units) {
        for (int i = 0; i < n; ++i)
            units[i] = static_cast<uint8_t>(bytes[i]);
    });
}

void vyk_string_set_utf16(VykString* s, const uint16_t* units)
{
    if (!units)
        return;
    vyk_string_set_utf16_n(s, units_length(units), units);
}

void vyk_string_set_utf16_n(VykString* s, int n, const uint16_t* source)
{
    if (n > 0 && !source)
        return;
    // The source may lie inside s's own body, which a private rewrite could free.
    std::vector<uint16_t> copy(source, source + (n > 0 ? n : 0));
    set_units(s, n, [&](uint16_t* units) {
        if (n > 0)
            std::memcpy(units, copy.data(), sizeof(uint16_t) * n);
    });
}

void vyk_string_clear(VykString* s)
{
    if (!s)
        return;
    // Shared units are left alone, and s moves to a new empty body. A private body keeps its array
    // and capacity.
    if (is_shared(s->body)) {
        VykStringBody* empty = body_new(0);
        if (!empty)
            return;
        body_release(s->body);
        s->body = empty;
        return;
    }
    s->body->length = 0;
}

int vyk_utf8_is_legal(const uint8_t* bytes, int count)
{
    if (!bytes || count < 1 || count > 4)
        return 0;
    // The caller derives count from the lead byte, and every trailing byte must be 0x80 to 0xBF.
    for (int i = 1; i < count; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    uint8_t lead = bytes[0];
    // E0 and F0 leads refuse overlong forms, and F4 refuses values above 0x10FFFF.
    if (count > 1) {
        uint8_t first = bytes[1];
        if (lead == 0xE0 && first < 0xA0)
            return 0;
        if (lead == 0xF0 && first < 0x90)
            return 0;
        if (lead == 0xF4 && first > 0x8F)
            return 0;
    }
    // Leads 0x80 to 0xC1, and any lead above 0xF4, can never start a legal sequence.
    if (lead >= 0x80 && lead < 0xC2)
        return 0;
    if (lead > 0xF4)
        return 0;
    return 1;
}

int vyk_utf8_is_legal_sequence(const uint8_t* bytes, const uint8_t* end)
{
    if (!bytes || bytes >= end)
        return 0;
    // The sequence length comes from the lead byte and must fit before end.
    int count = trailing_bytes(bytes[0]) + 1;
    if (count > end - bytes)
        return 0;
    return vyk_utf8_is_legal(bytes, count);
}

int vyk_string_set_utf8(VykString* s, int n, const char* text)
{
    // The whole text is decoded into a local array before s is touched, so any failure leaves s
    // unchanged. Bad arguments or bytes give -3, a sequence cut off at n gives -1, and an
    // allocation failure gives -2; otherwise the new length in units is returned.
    if (!s || n < 0 || (n > 0 && !text))
        return -3;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    std::vector<uint16_t> units;
    units.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n;) {
        int count = trailing_bytes(bytes[i]) + 1;
        if (count > n - i)
            return -1;
        if (!vyk_utf8_is_legal(bytes + i, count))
            return -3;
        static const uint32_t kLeadMask[5] = { 0, 0x7F, 0x1F, 0x0F, 0x07 };
        // For "é" as C3 A9: count is 2, 0xC3 & 0x1F gives 0x03, then (0x03 << 6) | 0x29 gives
        // 0xE9.
        uint32_t cp = bytes[i] & kLeadMask[count];
        for (int k = 1; k < count; ++k)
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        // Surrogate values pass the byte checks, so they are refused here along with values above
        // 0x10FFFF.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return -3;
        // Values beyond 0xFFFF are split into a pair: 0x1F600 gives 0xD83D, then 0xDE00.
        if (cp > 0xFFFF) {
            units.push_back(static_cast<uint16_t>(((cp - 0x10000) >> 10) + 0xD800));
            units.push_back(static_cast<uint16_t>(((cp - 0x10000) & 0x3FF) + 0xDC00));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
        i += count;
    }
    int length = static_cast<int>(units.size());
    if (!prepare(s, length, false))
        return -2;
    if (length > 0)
        std::memcpy(s->body->units, units.data(), sizeof(uint16_t) * length);
    s->body->length = length;
    return length;
}

uint32_t vyk_string_hash(const VykString* s)
{
    // Only the first 19 units count, and a zero unit ends the hash early, so strings that agree
    // that far hash alike; null hashes to 0.
    uint16_t units[20];
    vyk_string_to_utf16(s, 20, units);
    uint32_t hash = 0;
    for (int i = 0; units[i]; ++i) {
        hash = (hash << 4) + units[i];
        // The top four bits are folded into bits 4 to 7 and then cleared, which keeps the hash
        // within 28 bits.
        uint32_t high = hash & 0xF0000000u;
        if (high)
            hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

int vyk_strhash_string_equal(const VykString* a, const VykString* b)
{
    // Forwards to vyk_string_equal, so null strings and shared bodies follow its rules.
    return vyk_string_equal(a, b);
}

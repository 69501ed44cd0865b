// Pooled UTF-16 strings with copy on write.
//
// A VykString is a handle to a reference-counted body of 16-bit UTF-16 units (not 0-terminated
// inside; the length says where the text ends). vyk_string_copy shares the body; every change first
// gives the changed handle a body of its own, so no body that another handle shares is ever
// written. Handles and bodies come from two process-wide pools; the unit buffer grows in steps of
// 32 units.
//
// Ownership: every _new, _copy and _dup result is freed with vyk_string_free; vyk_string_to_latin1_dup
// returns a heap buffer the caller frees with vyk_mem_free.
//
// Threads: reference counts are atomic, so handles sharing one body may be copied, changed and
// freed on different threads at once; one handle is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

struct VykStringBody {
    std::atomic<int32_t> refs;
    int32_t capacity; // in units; 0 or a multiple of 32
    int32_t length; // in units
    uint16_t* units; // capacity units on the heap; null while the capacity is 0
};

struct VykString {
    VykStringBody* body;
};

// Null only when out of memory.
VykString* vyk_string_new(void);
VykString* vyk_string_new_latin1(const char* text);
VykString* vyk_string_new_utf16(const uint16_t* units);
// A new handle sharing s's body; no units are copied.
VykString* vyk_string_copy(const VykString* s);
// A new handle with a private copy of s's units.
VykString* vyk_string_dup(const VykString* s);
// Releases the handle and, with the last reference, the body; null is ignored.
void vyk_string_free(VykString* s);
// target shares source's body from now on (target's old body is released).
void vyk_string_assign(VykString* target, const VykString* source);

int vyk_string_length(const VykString* s);
// 1 for a null handle or an empty string.
int vyk_string_is_empty(const VykString* s);
// The unit at index, or 0 outside the string.
uint16_t vyk_string_char_at(const VykString* s, int index);
int vyk_string_equal(const VykString* a, const VykString* b);
// -1, 0 or 1; units compare as unsigned numbers, a proper prefix is smaller.
int vyk_string_compare(const VykString* a, const VykString* b);

// Conversions out. The _n forms write at most size - 1 characters (units) and a 0; size 0 writes
// nothing. Units above 255 become "?" in Latin-1.
void vyk_string_to_latin1(const VykString* s, int size, char* buffer);
char* vyk_string_to_latin1_dup(const VykString* s);
void vyk_string_to_utf16(const VykString* s, int size, uint16_t* buffer);
// Bytes of the UTF-8 form without a terminator, or -3 for an unpaired low surrogate or a high
// surrogate followed by a unit other than a low surrogate.
int vyk_string_utf8_length(const VykString* s);
// The UTF-8 form, 0-terminated, in at most size bytes (size >= 1). Returns the number of units
// converted, -2 when the buffer is too small, -3 for an illegal surrogate; on failure the buffer
// holds the bytes of the units converted before it, terminated. A high surrogate that ends the
// string is encoded on its own in three bytes.
int vyk_string_to_utf8(const VykString* s, int size, char* buffer);

// Changes; each leaves the string as it was when memory cannot be obtained.
// Room for n units (capacity n rounded up to 32); 1, or 0 when out of memory.
int vyk_string_reserve(VykString* s, int n);
// Stores the unit at index; growing past the end fills the gap with spaces.
void vyk_string_set_char(VykString* s, int index, uint16_t unit);
void vyk_string_append(VykString* s, const VykString* other);
void vyk_string_set_latin1(VykString* s, const char* text);
void vyk_string_set_latin1_n(VykString* s, int n, const char* bytes);
void vyk_string_set_utf16(VykString* s, const uint16_t* units);
void vyk_string_set_utf16_n(VykString* s, int n, const uint16_t* units);
// The content becomes empty; the capacity stays. Null is ignored.
void vyk_string_clear(VykString* s);
// Decodes n bytes of UTF-8 into the string, replacing its content. Returns the number of units
// stored, -1 when the input ends inside a sequence, -3 for an illegal sequence or code point, -2
// when out of memory; on failure the string is unchanged.
int vyk_string_set_utf8(VykString* s, int n, const char* bytes);

// UTF-8 legality of one sequence of count (1 to 4) bytes.
int vyk_utf8_is_legal(const uint8_t* bytes, int count);
// The same for the sequence announced by the lead byte, which must end before end.
int vyk_utf8_is_legal_sequence(const uint8_t* bytes, const uint8_t* end);

// Keys of the string hash table: ELF hash of the first 19 units; equality.
uint32_t vyk_string_hash(const VykString* s);
int vyk_strhash_string_equal(const VykString* a, const VykString* b);

// Vfc::String: a value class over the pooled UTF-16 VykString that can also hand out an 8-bit
// (Latin-1) copy of its text.
//
// Ownership: each string owns exactly one VykString handle from construction to destruction and the
// 8-bit copy made by its last c_str; copies and assignments duplicate the text, so two strings never
// share anything. handle() is borrowed.
//
// Threads: a string is used by one thread at a time; copies are independent objects.
#pragma once

#include "libvyk/debug.h"

struct VykString;

namespace Vfc {

class String
{
public:
    String();
    // A null string or text gives an empty string.
    String(const VykString* s);
    String(const char* text);
    String(const String& other);
    ~String();

    String& operator=(const String& other);
    // Null empties the text.
    String& operator=(const VykString* s);
    String& operator=(const char* text);
    String& operator+=(const String& other);
    // Null is ignored.
    String& operator+=(const VykString* s);
    String& operator+=(const char* text);

    VykString* handle() const;
    int length() const;
    // A new 8-bit copy of the text (units above 255 become '?'). Each call replaces the previous
    // copy, so only the pointer of the last call is valid, and only until the string changes
    // or is destroyed.
    const char* c_str();

private:
    struct Data;
    Data* d_;
};

// Ordering through vyk_string_compare; the key order of maps keyed by Vfc::String.
bool operator==(const String& a, const String& b);
bool operator!=(const String& a, const String& b);
bool operator<(const String& a, const String& b);
bool operator>(const String& a, const String& b);
bool operator==(const String& a, const char* b);
bool operator!=(const String& a, const char* b);
bool operator<(const String& a, const char* b);
bool operator>(const String& a, const char* b);
bool operator==(const char* a, const String& b);
bool operator!=(const char* a, const String& b);
bool operator<(const char* a, const String& b);
bool operator>(const char* a, const String& b);

// printf-style formatting into a new string of any length (read as 8-bit text).
String format(const char* format, ...) VYK_PRINTF_LIKE(1, 2);

} // namespace Vfc

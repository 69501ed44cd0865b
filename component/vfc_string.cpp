/*
 * Implements Vfc::String by keeping one VykString handle per object and rebuilding a Latin-1 copy
 * on demand, together with comparison operators and printf-style formatting. Copy construction and
 * assignment duplicate the source handle and then free the old one, while appends write into the
 * existing handle. Comparisons against char text first build a temporary String, so null text
 * compares as the empty string.
 */
#include "component/vfc_string.h"

#include "libvyk/mem.h"
#include "libvyk/ustring.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Vfc {

struct String::Data {
    VykString* handle = nullptr;
    char* latin1 = nullptr;
};

namespace {

// Null text leaves the new handle empty.
VykString* newHandle(const char* text)
{
    VykString* handle = vyk_string_new();
    if (text)
        vyk_string_set_latin1(handle, text);
    return handle;
}

// A null source gives an empty handle, which is how the VykString constructor treats null.
VykString* dupHandle(const VykString* s)
{
    return s ? vyk_string_dup(s) : vyk_string_new();
}

int compare(const String& a, const String& b)
{
    return vyk_string_compare(a.handle(), b.handle());
}

} // namespace

String::String()
    : d_(new Data)
{
    d_->handle = vyk_string_new();
}

String::String(const VykString* s)
    : d_(new Data)
{
    d_->handle = dupHandle(s);
}

String::String(const char* text)
    : d_(new Data)
{
    d_->handle = newHandle(text);
}

String::String(const String& other)
    : d_(new Data)
{
    d_->handle = dupHandle(other.d_->handle);
}

String::~String()
{
    vyk_mem_free(d_->latin1);
    vyk_string_free(d_->handle);
    delete d_;
}

String& String::operator=(const String& other)
{
    // The copy is made before the old handle is freed, so assigning a string to itself keeps its
    // text.
    VykString* copy = dupHandle(other.d_->handle);
    vyk_string_free(d_->handle);
    d_->handle = copy;
    return *this;
}

String& String::operator=(const VykString* s)
{
    // Null clears the handle in place rather than replacing it.
    if (!s) {
        vyk_string_clear(d_->handle);
        return *this;
    }
    VykString* copy = vyk_string_dup(s);
    vyk_string_free(d_->handle);
    d_->handle = copy;
    return *this;
}

String& String::operator=(const char* text)
{
    if (!text) {
        vyk_string_clear(d_->handle);
        return *this;
    }
    VykString* replacement = newHandle(text);
    vyk_string_free(d_->handle);
    d_->handle = replacement;
    return *this;
}

String& String::operator+=(const String& other)
{
    vyk_string_append(d_->handle, other.d_->handle);
    return *this;
}

String& String::operator+=(const VykString* s)
{
    if (s)
        vyk_string_append(d_->handle, s);
    return *this;
}

String& String::operator+=(const char* text)
{
    if (text) {
        // Char text is converted through a temporary handle, which is freed once it has been
        // appended.
        VykString* temporary = newHandle(text);
        vyk_string_append(d_->handle, temporary);
        vyk_string_free(temporary);
    }
    return *this;
}

VykString* String::handle() const
{
    return d_->handle;
}

int String::length() const
{
    return vyk_string_length(d_->handle);
}

const char* String::c_str()
{
    // The previous copy is freed first, so a pointer from an earlier call no longer holds this
    // text.
    vyk_mem_free(d_->latin1);
    d_->latin1 = vyk_string_to_latin1_dup(d_->handle);
    return d_->latin1;
}

bool operator==(const String& a, const String& b)
{
    return compare(a, b) == 0;
}
bool operator!=(const String& a, const String& b)
{
    return compare(a, b) != 0;
}
bool operator<(const String& a, const String& b)
{
    return compare(a, b) < 0;
}
bool operator>(const String& a, const String& b)
{
    return compare(a, b) > 0;
}
bool operator==(const String& a, const char* b)
{
    return compare(a, String(b)) == 0;
}
bool operator!=(const String& a, const char* b)
{
    return compare(a, String(b)) != 0;
}
bool operator<(const String& a, const char* b)
{
    return compare(a, String(b)) < 0;
}
bool operator>(const String& a, const char* b)
{
    return compare(a, String(b)) > 0;
}
bool operator==(const char* a, const String& b)
{
    return compare(String(a), b) == 0;
}
bool operator!=(const char* a, const String& b)
{
    return compare(String(a), b) != 0;
}
bool operator<(const char* a, const String& b)
{
    return compare(String(a), b) < 0;
}
bool operator>(const char* a, const String& b)
{
    return compare(String(a), b) > 0;
}

String format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes its va_list, so the second call needs a copy taken before the first.
    va_copy(again, args);
    // The first pass has no buffer and only measures: for output "ab12", needed is 4, the vector
    // gets 5 bytes to leave room for the terminator, and 4 characters are stored.
    int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    String result;
    // A result of 0 (empty output) or a negative error leaves the string empty.
    if (needed > 0) {
        std::vector<char> text(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        vyk_string_set_latin1_n(result.handle(), needed, text.data());
    }
    va_end(again);
    return result;
}

} // namespace Vfc

#include "libvyk/debug.h"

#include <cstdarg>
#include <cstdio>

void vyk_trace(const char*, ...)
{
}

int vyk_debug_print(const char* format, ...)
{
    // There is no separate debugger channel here: standard output is the one sink, and the
    // result is the count that formatting to it reports.
    va_list args;
    va_start(args, format);
    int written = std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    return written;
}

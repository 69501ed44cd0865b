// Diagnostic output of the foundation library.
//
// vyk_trace accepts any printf-style format and prints nothing; modules call it for statistics
// and trace lines. vyk_debug_print writes the formatted text unchanged (no prefix, no newline) to
// standard output and returns the character count written. Both are safe from any thread; lines
// of concurrent callers may interleave.
#pragma once

#if defined(__GNUC__)
#define VYK_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VYK_PRINTF_LIKE(fmt, args)
#endif

void vyk_trace(const char* format, ...) VYK_PRINTF_LIKE(1, 2);
int vyk_debug_print(const char* format, ...) VYK_PRINTF_LIKE(1, 2);

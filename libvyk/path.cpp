/*
 * Splits paths into directory, name and extension, and makes the upper-cased extension; each split
 * part is copied into a caller's buffer through a helper that cuts and terminates it.
 */
#include "libvyk/path.h"

#include <cstring>

namespace {

// Copies n bytes cut to the buffer and terminates it.
void copy_cut(char* buffer, int size, const char* text, size_t n)
{
    if (!buffer || size <= 0)
        return;
    // A size of 1 leaves only the terminator.
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

} // namespace

void vyk_path_split(
    char* dir, int dir_size, char* name, int name_size, char* ext, int ext_size, const char* path)
{
    if (!path)
        path = "";
    const char* separator = std::strrchr(path, '\\');
    if (!separator)
        separator = std::strrchr(path, '/');
    const char* file = separator ? separator + 1 : path;
    copy_cut(dir, dir_size, path, separator ? static_cast<size_t>(separator - path) : 0);
    // The dot is looked for in the file part only, so "a.d\b" gives name "b" and no extension, and
    // "a\b.c.png" gives dir "a", name "b.c", ext "png".
    const char* dot = std::strrchr(file, '.');
    const char* file_end = dot ? dot : file + std::strlen(file);
    copy_cut(name, name_size, file, static_cast<size_t>(file_end - file));
    copy_cut(ext, ext_size, dot ? dot + 1 : "", dot ? std::strlen(dot + 1) : 0);
}

int vyk_path_extension(char* buffer, const char* path)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot)
        return 0;
    int i = 0;
    // At most 255 characters plus the terminator, the 256 bytes the buffer must hold.
    for (; i < 255 && dot[i]; ++i) {
        char c = dot[i];
        buffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    buffer[i] = 0;
    return 1;
}

// Path splitting, the upper-cased extension that selects an image codec, and directory listing.
//
// Paths are UTF-8 byte strings. The splitter takes the last backslash as the separator and, only
// when there is none, the last slash. Results are cut to their buffers and always 0-terminated.
// All functions are reentrant.
#pragma once

// Splits path into directory (before the separator), name and extension (after the name's last
// dot, without the dot). Each buffer may be null and is then skipped.
void vyk_path_split(
    char* dir, int dir_size, char* name, int name_size, char* ext, int ext_size, const char* path);
// Copies the last dot of the path and everything behind it, upper-cased (ASCII), into a buffer of
// 256 bytes and returns 1; an empty buffer and 0 when the path holds no dot.
int vyk_path_extension(char* buffer, const char* path);

// Called for every entry but "." and ".."; is_directory is 1 for a directory (links followed).
// Returning 0 stops the walk.
typedef int (*VykDirCallback)(const char* dir, const char* name, int is_directory);
// Walks the entries of dir whose names match the wildcard pattern ("*", "?", "[...]"), in the
// order the system returns them. 0 when the directory was read, -1 when it could not be opened or
// dir, a separator and pattern take 2048 bytes or more.
int vyk_dir_list(const char* dir, const char* pattern, VykDirCallback callback);

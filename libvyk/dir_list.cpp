/*
 * Lists the entries of one directory whose names match a shell wildcard pattern and reports each
 * one to the callback with a directory flag, until the callback returns 0. The . and .. entries
 * are skipped, and with a null callback the directory is only walked.
 */
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>

#include "libvyk/path.h"

namespace {

// d_type is trusted when the file system sets it. Unknown types and symbolic links go to stat,
// which follows links, so a link to a directory counts as a directory.
int is_directory(const std::string& dir, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return 1;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return 0;
    struct stat info;
    std::string full = dir + "/" + entry->d_name;
    return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

} // namespace

int vyk_dir_list(const char* dir, const char* pattern, VykDirCallback callback)
{
    if (!dir || !pattern)
        return -1;
    if (std::strlen(dir) + 1 + std::strlen(pattern) >= 2048)
        return -1;
    DIR* handle = opendir(dir);
    if (!handle)
        return -1;
    while (const dirent* entry = readdir(handle)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (fnmatch(pattern, name, 0) != 0)
            continue;
        if (callback && !callback(dir, name, is_directory(dir, entry)))
            break;
    }
    closedir(handle);
    return 0;
}

/*
 * Adapts a stdio FILE to the VykStream callbacks and adds a replace mode that writes to a fresh
 * file beside the target. Each stream lives inside a FileStream whose first member is the
 * VykStream, so close and commit cast the stream pointer back to reach the target and temporary
 * paths; only streams made here may be passed to them. A stream ends with either
 * vyk_filestream_close, which discards a replacing stream's temporary file, or
 * vyk_filestream_commit, which flushes, syncs and renames it over the target; both free the
 * record.
 */
#include "libvyk/stream_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#include "libvyk/mem.h"

namespace {

// Every file stream carries this record around its VykStream, so that close knows a replacing
// stream's paths; the handle stays the FILE* itself.
struct FileStream {
    // Kept first so the record's address equals the stream's and the casts in close and commit
    // land on the record.
    VykStream stream;
    char* target; // null unless the stream replaces a file
    // The file actually written for a replacing stream; null otherwise.
    char* temp;
};

FILE* file_of(void* handle)
{
    return static_cast<FILE*>(handle);
}

int file_error(void* handle)
{
    return std::ferror(file_of(handle)) ? 1 : 0;
}

int file_seek(void* handle, int64_t offset, int whence)
{
    // Maps the stream's whence codes 0, 1, 2 onto stdio's; any other value fails without touching
    // the file.
    static const int kWhence[3] = { SEEK_SET, SEEK_CUR, SEEK_END };
    if (whence < 0 || whence > 2)
        return 0;
    return fseeko(file_of(handle), static_cast<off_t>(offset), kWhence[whence]) == 0 ? 1 : 0;
}

int64_t file_tell(void* handle)
{
    // ftello's -1 on failure is passed through unchanged.
    return static_cast<int64_t>(ftello(file_of(handle)));
}

int64_t file_read(void* handle, void* buffer, int64_t count)
{
    // Keeps the contract that count <= 0 copies nothing, before the cast to size_t could turn a
    // negative count into a huge one.
    if (count <= 0)
        return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_of(handle)));
}

int64_t file_write(void* handle, const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_of(handle)));
}

char* copy_text(const std::string& text)
{
    // Null when out of memory; the caller checks.
    auto* copy = static_cast<char*>(vyk_mem_alloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Does not close the file: callers close or detach the handle first.
void record_free(FileStream* record)
{
    vyk_mem_free(record->target);
    vyk_mem_free(record->temp);
    vyk_mem_zero(record, sizeof(FileStream));
    vyk_mem_free(record);
}

// Opens a new file beside path under a name nobody uses; the mode honours the umask.
int create_temp(const std::string& path, std::string* name)
{
    // The process id keeps names apart between processes and the atomic counter between threads of
    // one process.
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        // O_EXCL makes open fail rather than reuse an existing file; O_CLOEXEC keeps the
        // descriptor out of programs started by exec.
        int fd = open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash is retried; any other error returns -1 at once, and after 100 clashes
        // the search gives up.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

VykStream* vyk_filestream_wrap(FILE* file)
{
    if (!file)
        return nullptr;
    auto* record = static_cast<FileStream*>(vyk_mem_calloc(sizeof(FileStream)));
    if (!record) {
        // The stream owns the FILE from here on, so it is closed even when the record cannot be
        // made.
        std::fclose(file);
        return nullptr;
    }
    VykStream* stream = &record->stream;
    stream->handle = file;
    stream->byte_order = 1;
    stream->error = file_error;
    stream->seek = file_seek;
    stream->tell = file_tell;
    stream->read = file_read;
    stream->write = file_write;
    return stream;
}

VykStream* vyk_filestream_open(const char* path, int mode)
{
    // Mode 0 reads, 1 writes from an empty file, 2 reads and writes from an empty file, 3 appends.
    static const char* const kModes[4] = { "rb", "wb", "w+b", "ab" };
    if (!path || mode < 0 || mode > 3)
        return nullptr;
    FILE* file = std::fopen(path, kModes[mode]);
    return file ? vyk_filestream_wrap(file) : nullptr;
}

void vyk_filestream_close(VykStream* stream)
{
    if (!stream)
        return;
    auto* record = reinterpret_cast<FileStream*>(stream);
    // The handle is null only when open_replace has closed the file itself on a failed setup.
    if (stream->handle)
        std::fclose(file_of(stream->handle));
    // Closing a replacing stream discards what was written and leaves the target untouched.
    if (record->temp)
        unlink(record->temp);
    record_free(record);
}

VykStream* vyk_filestream_open_replace(const char* path)
{
    if (!path || !*path)
        return nullptr;
    std::string temp;
    int fd = create_temp(path, &temp);
    if (fd < 0)
        return nullptr;
    // On failure the descriptor is still open and must be closed here.
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return nullptr;
    }
    VykStream* stream = vyk_filestream_wrap(file);
    // wrap has already closed the file and its descriptor, so only the name remains to remove.
    if (!stream) {
        unlink(temp.c_str());
        return nullptr;
    }
    auto* record = reinterpret_cast<FileStream*>(stream);
    record->target = copy_text(path);
    record->temp = copy_text(temp);
    if (!record->target || !record->temp) {
        std::fclose(file);
        // The handle and temp are cleared so the close below neither closes nor unlinks a second
        // time; it only frees target and the record.
        stream->handle = nullptr;
        unlink(temp.c_str());
        vyk_mem_free(record->temp);
        record->temp = nullptr;
        vyk_filestream_close(stream);
        return nullptr;
    }
    return stream;
}

int vyk_filestream_commit(VykStream* stream)
{
    if (!stream)
        return 0;
    auto* record = reinterpret_cast<FileStream*>(stream);
    FILE* file = file_of(stream->handle);
    // A short typed transfer, a failed flush or a stream error fails the commit.
    bool ok = file && !stream->short_transfer && std::fflush(file) == 0 && !std::ferror(file);
    // For a replacing stream the data is synced to disk before the rename makes it visible under
    // the target's name.
    if (ok && record->temp)
        ok = fsync(fileno(file)) == 0;
    if (file && std::fclose(file) != 0)
        ok = false;
    // Cleared because the FILE is gone whatever fclose returned.
    stream->handle = nullptr;
    if (record->temp) {
        // The temp lies beside the target, so rename stays within one directory and replaces the
        // target in one step.
        if (ok)
            ok = std::rename(record->temp, record->target) == 0;
        // On any failure the temp is removed, so the target keeps its previous content.
        if (!ok)
            unlink(record->temp);
        vyk_mem_free(record->temp);
        record->temp = nullptr;
    }
    // The stream pointer is invalid after this, on success and failure alike.
    record_free(record);
    return ok ? 1 : 0;
}

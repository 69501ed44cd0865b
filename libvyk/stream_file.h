// File streams: a VykStream over a buffered C file, with UTF-8 paths.
//
// Modes of vyk_filestream_open: 0 read ("rb"), 1 write and truncate ("wb"), 2 read and write,
// truncating ("w+b"), 3 append ("ab"). The error state is the file's error indicator; reaching the
// end of the file shows only as short reads. The handle is the FILE* itself.
//
// Saving: vyk_filestream_open_replace writes into a new temporary file beside the target;
// vyk_filestream_commit renames it over the target once everything was written, and
// vyk_filestream_close of an uncommitted one deletes it, so a failed save leaves the old file as
// it was.
//
// Ownership: every stream made here owns its file and is ended by vyk_filestream_close or
// vyk_filestream_commit (never by vyk_stream_free). One thread uses a stream at a time.
#pragma once

#include <cstdio>

#include "libvyk/stream.h"

// Null for a mode outside 0 to 3 (the file system is not touched), or when the file cannot be
// opened or the stream cannot be made.
VykStream* vyk_filestream_open(const char* path, int mode);
// Wraps a file the caller opened; the stream owns it from then on (it is closed on failure too).
// Null for a null file.
VykStream* vyk_filestream_wrap(FILE* file);
// Closes the file and frees the stream; a replacing stream's temporary file is deleted. Null is
// ignored.
void vyk_filestream_close(VykStream* stream);

// A write stream ("w+b") into a new temporary file in the folder of path; null when it cannot be
// created.
VykStream* vyk_filestream_open_replace(const char* path);
// Flushes and closes the file and frees the stream. A replacing stream's temporary file then
// takes the target's name; on any failure (including an error state seen before) it is deleted
// and the target stays as it was. 1 on success, 0 on failure or for null.
int vyk_filestream_commit(VykStream* stream);

// Foundation streams over toolkit files, so that every reader and writer working on VykStream can
// open files by the toolkit's file names.
//
// Modes of openStream: 0 read only, 1 write only (truncating), 2 read and write, 3 append. The
// stream's handle is the toolkit file, owned by the stream pair: closeStream closes and deletes it.
//
// Saving user files: openReplaceStream writes into a temporary file beside the target, and
// commitStream renames it over the target only when everything was written; closing it without a
// commit, or committing after a failed write, discards the temporary file and leaves the target as
// it was.
//
// A stream is used by one thread at a time.
#pragma once

#include <QString>

struct VykStream;

namespace Vqt {

// Null for a mode outside 0 to 3 (the file system is not touched), when the file does not open, or
// when the stream cannot be made; nothing stays open then.
VykStream* openStream(const QString& fileName, int mode);
// Closes and deletes the file, then frees the stream; null is ignored. An uncommitted replacing
// stream discards its temporary file.
void closeStream(VykStream* stream);

// A write stream (seekable) into a temporary file for fileName; null when the
// temporary file cannot be made.
VykStream* openReplaceStream(const QString& fileName);
// Ends a stream of openReplaceStream: true when every write succeeded and the file now holds the
// new contents. The stream is freed either way; null gives false.
bool commitStream(VykStream* stream);

} // namespace Vqt

/*
 * Connects foundation streams to toolkit file devices. The open functions make a QFile or
 * QSaveFile, and wrap passes it to vyk_stream_new together with callbacks that read the device
 * back out of the opaque handle. closeStream and commitStream recover the device from the stream,
 * end it according to its kind, delete it and then free the stream, so the device never outlives
 * the stream.
 */
#include "libvqt/vqtcore/file_stream.h"

#include "libvyk/stream.h"

#include <QFile>
#include <QSaveFile>

namespace {

// The stream's handle: a toolkit file device, either a plain file or a replacing save file.
QFileDevice* device(void* handle)
{
    return static_cast<QFileDevice*>(handle);
}

int fileError(void* handle)
{
    return device(handle)->error() != QFileDevice::NoError;
}

int fileSeek(void* handle, int64_t offset, int whence)
{
    QFileDevice* file = device(handle);
    // Pending buffered writes go out before the new position is worked out and applied.
    file->flush();
    int64_t position;
    // whence 0, 1 and 2 count from the start, the current position and the end: offset -10 with
    // whence 2 on a 100-byte file gives 90. Any other whence fails with 0.
    switch (whence) {
    case 0:
        position = offset;
        break;
    case 1:
        position = file->pos() + offset;
        break;
    case 2:
        position = file->size() + offset;
        break;
    default:
        return 0;
    }
    // A target before the start of the file fails here and is never passed to seek.
    if (position < 0)
        return 0;
    return file->seek(position);
}

int64_t fileTell(void* handle)
{
    return device(handle)->pos();
}

int64_t fileRead(void* handle, void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = device(handle)->read(static_cast<char*>(buffer), count);
    // A device error (-1) is reported as 0 bytes, and the error itself can still be read through
    // fileError.
    return n < 0 ? 0 : n;
}

int64_t fileWrite(void* handle, const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = device(handle)->write(static_cast<const char*>(buffer), count);
    return n < 0 ? 0 : n;
}

VykStream* wrap(QFileDevice* file)
{
    VykStream* stream = vyk_stream_new(file, fileError, fileSeek, fileTell, fileRead, fileWrite);
    // Without a stream nothing would own the file, so it is discarded here and null is returned.
    if (!stream) {
        if (auto* save = qobject_cast<QSaveFile*>(file))
            save->cancelWriting();
        file->close();
        delete file;
    }
    return stream;
}

} // namespace

namespace Vqt {

VykStream* openStream(const QString& fileName, int mode)
{
    QIODevice::OpenMode openMode;
    switch (mode) {
    case 0:
        openMode = QIODevice::ReadOnly;
        break;
    case 1:
        openMode = QIODevice::WriteOnly | QIODevice::Truncate;
        break;
    case 2:
        openMode = QIODevice::ReadWrite;
        break;
    case 3:
        openMode = QIODevice::WriteOnly | QIODevice::Append;
        break;
    default:
        return nullptr;
    }
    auto* file = new QFile(fileName);
    if (!file->open(openMode)) {
        delete file;
        return nullptr;
    }
    return wrap(file);
}

void closeStream(VykStream* stream)
{
    if (!stream)
        return;
    if (QFileDevice* file = device(vyk_stream_get_handle(stream))) {
        // A save file is cancelled rather than closed, so its temporary file is dropped and the
        // target is left untouched.
        if (auto* save = qobject_cast<QSaveFile*>(file))
            save->cancelWriting();
        else
            file->close();
        delete file;
    }
    vyk_stream_free(stream);
}

VykStream* openReplaceStream(const QString& fileName)
{
    auto* file = new QSaveFile(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        delete file;
        return nullptr;
    }
    return wrap(file);
}

bool commitStream(VykStream* stream)
{
    if (!stream)
        return false;
    auto* file = qobject_cast<QSaveFile*>(device(vyk_stream_get_handle(stream)));
    bool ok = false;
    if (file) {
        // Cancelling first makes the commit fail and drop the temporary file, so a stream with a
        // failed write never replaces the target.
        if (vyk_stream_error(stream))
            file->cancelWriting();
        ok = file->commit();
        delete file;
    } else if (QFileDevice* plain = device(vyk_stream_get_handle(stream))) {
        // A plain file has nothing to rename: committing it flushes and closes it.
        ok = !vyk_stream_error(stream) && plain->flush();
        plain->close();
        delete plain;
    }
    vyk_stream_free(stream);
    return ok;
}

} // namespace Vqt

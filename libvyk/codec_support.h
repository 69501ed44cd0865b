// Small helpers shared by the image codecs: an owning image pointer, a scope that sets a stream's
// byte order and restores it, a writer that remembers whether every write of a run succeeded,
// and the loading and saving by file name of the codecs' file wrappers (saving through a
// temporary file that replaces the target only on success). Not part of the library's interface.
#pragma once

#include "libvyk/image.h"
#include "libvyk/stream.h"
#include "libvyk/stream_file.h"

#include <memory>

namespace vyk_codec {

using ImagePtr = VykImagePtr;

class ByteOrderScope
{
public:
    ByteOrderScope(VykStream* stream, int order)
        : stream_(stream)
        , previous_(vyk_stream_set_byte_order(stream, order))
    {
    }
    ~ByteOrderScope() { vyk_stream_set_byte_order(stream_, previous_); }
    ByteOrderScope(const ByteOrderScope&) = delete;
    ByteOrderScope& operator=(const ByteOrderScope&) = delete;

private:
    VykStream* stream_;
    int previous_;
};

// Memory streams never raise their error flag, so every count is checked.
struct Writer {
    VykStream* stream;
    bool ok = true;
    void u8(uint8_t v) { ok = vyk_stream_write_u8(stream, v) && ok; }
    void u16(uint16_t v) { ok = vyk_stream_write_u16(stream, v) && ok; }
    void u32(uint32_t v) { ok = vyk_stream_write_u32(stream, v) && ok; }
    void bytes(const void* data, int64_t count)
    {
        if (count > 0)
            ok = vyk_stream_write(stream, data, count) == count && ok;
    }
};

inline VykImage* fail(int code)
{
    vyk_image_set_error(code);
    return nullptr;
}

// Opens path for reading and runs read on it; sets open_error (when nonzero) if it cannot be
// opened.
template <class Read> VykImage* load_file(const char* path, int open_error, Read&& read)
{
    VykStream* stream = path ? vyk_filestream_open(path, 0) : nullptr;
    if (!stream) {
        if (open_error)
            vyk_image_set_error(open_error);
        return nullptr;
    }
    VykImage* image = read(stream);
    vyk_filestream_close(stream);
    return image;
}

// Runs write on a temporary file beside path and puts it in path's place only when write
// succeeded and everything reached the disk. 1 on success, 0 on failure (path untouched), -1
// when the temporary file cannot be made.
template <class Write> int save_file(const char* path, Write&& write)
{
    VykStream* stream = path ? vyk_filestream_open_replace(path) : nullptr;
    if (!stream)
        return -1;
    if (!write(stream)) {
        vyk_filestream_close(stream);
        return 0;
    }
    return vyk_filestream_commit(stream);
}

} // namespace vyk_codec

#include "webviewer/zstream.h"

#include "libvyk/compress.h"
#include "libvyk/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct ZBlock {
    VykStream* parent;
    int mode; // 0 write, 1 read
    // The raw bytes: collected while writing (grown geometrically, so large scenes stay linear),
    // the R inflated bytes while reading (never grown).
    std::vector<uint8_t> bytes;
    int64_t size = 0; // end of the data
    int64_t position = 0;
};

int z_error(void*)
{
    return 0;
}

int z_seek(void* handle, int64_t offset, int whence)
{
    ZBlock* z = static_cast<ZBlock*>(handle);
    const int64_t base = whence == 0 ? 0 : whence == 1 ? z->position : z->size;
    if (whence < 0 || whence > 2 || offset < -base || offset > INT64_MAX - base)
        return 0;
    const int64_t target = base + offset;
    if (z->mode == 1 && target > z->size)
        return 0;
    z->position = target;
    return 1;
}

int64_t z_tell(void* handle)
{
    return static_cast<ZBlock*>(handle)->position;
}

int64_t z_read(void* handle, void* buffer, int64_t count)
{
    ZBlock* z = static_cast<ZBlock*>(handle);
    if (z->mode != 1 || count <= 0 || z->position >= z->size)
        return 0;
    const int64_t n = std::min(count, z->size - z->position);
    std::memcpy(buffer, z->bytes.data() + z->position, static_cast<size_t>(n));
    z->position += n;
    return n;
}

int64_t z_write(void* handle, const void* buffer, int64_t count)
{
    ZBlock* z = static_cast<ZBlock*>(handle);
    if (z->mode != 0 || count <= 0 || count > VFK_ZSTREAM_MAX_RAW * 2)
        return 0;
    const int64_t end = z->position + count;
    try {
        if (static_cast<uint64_t>(end) > z->bytes.size())
            z->bytes.resize(std::max<size_t>(static_cast<size_t>(end), z->bytes.size() * 2));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Bytes skipped by a seek past the end stay zero, as the resize made them.
    std::memcpy(z->bytes.data() + z->position, buffer, static_cast<size_t>(count));
    z->position = end;
    z->size = std::max(z->size, end);
    return count;
}

// Reads count bytes from the parent in steps, so that a damaged size never allocates more than
// the parent really holds.
bool read_exactly(VykStream* parent, uint32_t count, std::vector<uint8_t>* out)
{
    constexpr size_t kStep = 1 << 20;
    out->clear();
    while (out->size() < count) {
        const size_t n = std::min<size_t>(kStep, count - out->size());
        const size_t at = out->size();
        out->resize(at + n);
        if (vyk_stream_read(parent, out->data() + at, static_cast<int64_t>(n)) != static_cast<int64_t>(n))
            return false;
    }
    return true;
}

bool inflate_block(ZBlock* z)
{
    const uint32_t c = vyk_stream_read_u32(z->parent);
    const uint32_t r = vyk_stream_read_u32(z->parent);
    if (vyk_stream_error(z->parent))
        return false;
    if (static_cast<int64_t>(r) > static_cast<int64_t>(c) * VFK_ZSTREAM_MAX_RATIO || static_cast<int64_t>(r) > VFK_ZSTREAM_MAX_RAW)
        return false;
    std::vector<uint8_t> packed;
    if (!read_exactly(z->parent, c, &packed))
        return false;
    try {
        z->bytes.resize(std::max<size_t>(r, 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t length = r;
    if (!vyk_uncompress(z->bytes.data(), &length, packed.data(), packed.size()) || length != r)
        return false;
    z->size = r;
    return true;
}

} // namespace

VykStream* vfk_zstream_open(VykStream* parent, int mode)
{
    if (!parent || (mode != 0 && mode != 1))
        return nullptr;
    ZBlock* z = new (std::nothrow) ZBlock{ parent, mode, {} };
    if (!z)
        return nullptr;
    bool ok = true;
    try {
        if (mode == 0)
            z->bytes.reserve(65536);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && (mode == 0 || inflate_block(z));
    VykStream* stream = ok ? vyk_stream_new(z, z_error, z_seek, z_tell, z_read, z_write) : nullptr;
    if (!stream) {
        delete z;
        return nullptr;
    }
    vyk_stream_set_byte_order(stream, vyk_stream_get_byte_order(parent));
    return stream;
}

int vfk_zstream_close(VykStream* stream)
{
    if (!stream)
        return 0;
    ZBlock* z = static_cast<ZBlock*>(vyk_stream_get_handle(stream));
    int ok = 1;
    if (z->mode == 0) {
        const uint8_t* data = z->bytes.data();
        const int64_t n = z->size;
        ok = 0;
        if (n >= 0 && n <= 0xFFFFFFFFll) {
            std::vector<uint8_t> packed;
            size_t length = compressBound(static_cast<uLong>(n));
            try {
                packed.resize(length);
            } catch (const std::bad_alloc&) {
                length = 0;
            }
            if (length > 0 && vyk_compress(packed.data(), &length, data, static_cast<size_t>(n))
                && length <= 0xFFFFFFFFu) {
                ok = vyk_stream_write_u32(z->parent, static_cast<uint32_t>(length))
                    && vyk_stream_write_u32(z->parent, static_cast<uint32_t>(n))
                    && vyk_stream_write(z->parent, packed.data(), static_cast<int64_t>(length))
                        == static_cast<int64_t>(length);
            }
        }
    }
    delete z;
    vyk_stream_free(stream);
    return ok;
}

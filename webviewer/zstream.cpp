#include "webviewer/zstream.h"

#include "libvyk/compress.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

struct ZBlock {
    VykStream* parent;
    int mode; // 0 write, 1 read
    VykStream* memory; // the raw bytes
    std::vector<uint8_t> inflated; // reading: the R bytes the memory stream serves
};

int z_error(void*)
{
    return 0;
}

int z_seek(void* handle, int64_t offset, int whence)
{
    return vyk_stream_seek(static_cast<ZBlock*>(handle)->memory, offset, whence);
}

int64_t z_tell(void* handle)
{
    return vyk_stream_tell(static_cast<ZBlock*>(handle)->memory);
}

int64_t z_read(void* handle, void* buffer, int64_t count)
{
    ZBlock* z = static_cast<ZBlock*>(handle);
    return z->mode == 1 ? vyk_stream_read(z->memory, buffer, count) : 0;
}

int64_t z_write(void* handle, const void* buffer, int64_t count)
{
    ZBlock* z = static_cast<ZBlock*>(handle);
    return z->mode == 0 ? vyk_stream_write(z->memory, buffer, count) : 0;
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
        z->inflated.resize(std::max<size_t>(r, 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t length = r;
    if (!vyk_uncompress(z->inflated.data(), &length, packed.data(), packed.size()) || length != r)
        return false;
    z->memory = vyk_memstream_new(z->inflated.data(), r);
    return z->memory != nullptr;
}

} // namespace

VykStream* vfk_zstream_open(VykStream* parent, int mode)
{
    if (!parent || (mode != 0 && mode != 1))
        return nullptr;
    ZBlock* z = new (std::nothrow) ZBlock{ parent, mode, nullptr, {} };
    if (!z)
        return nullptr;
    bool ok = mode == 0 ? (z->memory = vyk_memstream_new(nullptr, 65536)) != nullptr : inflate_block(z);
    VykStream* stream = ok ? vyk_stream_new(z, z_error, z_seek, z_tell, z_read, z_write) : nullptr;
    if (!stream) {
        vyk_memstream_free(z->memory);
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
        const uint8_t* data = vyk_memstream_get_data(z->memory);
        const int64_t n = vyk_memstream_get_size(z->memory);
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
    vyk_memstream_free(z->memory);
    delete z;
    vyk_stream_free(stream);
    return ok;
}

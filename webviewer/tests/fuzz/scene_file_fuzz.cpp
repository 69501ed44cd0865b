// Reads a scene file from arbitrary bytes, and the same bytes as the chunk stream inside a file
// (packed by the library's block writer, so that mutations reach the chunk reader and the PDCT and
// JPEG decoders rather than dying in zlib's checksum). A document that reads is written again and
// must read back.
#include "libvyk/stream_memory.h"
#include "webviewer/document.h"
#include "webviewer/scene_file.h"
#include "webviewer/zstream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void read_and_rewrite(std::vector<uint8_t>& bytes)
{
    VykStream* in = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    VfkDocument* doc = vfk_document_new();
    if (!in || !doc) {
        vyk_memstream_free(in);
        vfk_document_free(doc);
        return;
    }
    const int ok = vfk_document_read(doc, in);
    vyk_memstream_free(in);
    if (ok) {
        VykStream* out = vyk_memstream_new(nullptr, 0);
        if (out && vfk_document_write(doc, out)) {
            vyk_stream_seek(out, 0, 0);
            VfkDocument* back = vfk_document_new();
            if (back && !vfk_document_read(back, out))
                std::abort();
            vfk_document_free(back);
        }
        vyk_memstream_free(out);
    }
    vfk_document_free(doc);
}

std::vector<uint8_t> pack(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file;
    VykStream* s = vyk_memstream_new(nullptr, 0);
    if (!s)
        return file;
    vyk_stream_set_byte_order(s, 0);
    vyk_stream_write_u32(s, VFK_MAGIC);
    VykStream* z = vfk_zstream_open(s, 0);
    if (z) {
        vyk_stream_write(z, data, static_cast<int64_t>(size));
        if (vfk_zstream_close(z))
            file.assign(vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
    }
    vyk_memstream_free(s);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    read_and_rewrite(bytes);
    std::vector<uint8_t> packed = pack(data, size);
    read_and_rewrite(packed);
    return 0;
}

// Reads a scene file from arbitrary bytes; a file that reads is written again and must read back.
#include "libvyk/stream_memory.h"
#include "webviewer/document.h"
#include "webviewer/scene_file.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* in = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    VfkDocument* doc = vfk_document_new();
    if (!in || !doc) {
        vyk_memstream_free(in);
        vfk_document_free(doc);
        return 0;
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
    return 0;
}

// Feeds arbitrary bytes to the camera view text reader.
#include "libvyk/stream_memory.h"
#include "libvyk/view.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    VykStream* stream = vyk_memstream_new(copy.empty() ? nullptr : copy.data(), int64_t(copy.size()));
    if (!stream)
        return 0;
    vyk_view_free(vyk_view_read_text(stream));
    vyk_memstream_free(stream);
    return 0;
}

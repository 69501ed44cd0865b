// Reads any input as a calibration pattern chunk; a pattern that was taken has a finite positive
// size and is written again.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "libvyk/stream_memory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!stream)
        return 0;
    VPatterns patterns;
    if (patterns.load(stream, nullptr)) {
        const VPattern* p = patterns.at(patterns.current());
        if (!p || !std::isfinite(p->width) || !(p->width > 0) || !(p->height > 0))
            std::abort();
        VykStream* out = vyk_memstream_new(nullptr, 256);
        patterns.save(out, nullptr);
        vyk_memstream_free(out);
    }
    vyk_memstream_free(stream);
    return 0;
}

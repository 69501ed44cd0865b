// Reads any input as a calibration pattern chunk, into an empty list (a document whose list the
// settings have not filled) and into the predefined papers (the program's list on a first start).
// A pattern that was taken is current, has a finite positive size, adds at most one entry and is
// written again.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "libvyk/stream_memory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool papers : { false, true }) {
        std::vector<uint8_t> bytes(data, data + size);
        VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!stream)
            return 0;
        VPatterns patterns;
        // Without the application's settings the list becomes the predefined papers.
        if (papers)
            patterns.restoreSettings();
        const int before = patterns.count();
        if (patterns.load(stream, nullptr)) {
            const VPattern* p = patterns.at(patterns.current());
            if (!p || !std::isfinite(p->width) || !(p->width > 0) || !(p->height > 0)
                || patterns.count() > before + 1)
                std::abort();
            VykStream* out = vyk_memstream_new(nullptr, 256);
            patterns.save(out, nullptr);
            vyk_memstream_free(out);
        }
        vyk_memstream_free(stream);
    }
    return 0;
}

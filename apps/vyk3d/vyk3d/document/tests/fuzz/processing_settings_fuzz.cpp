// Reads any input as a processing settings chunk; settings that were read must be writable again
// and keep their texture sizes within the clamped range.
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "libvyk/stream_memory.h"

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
    VProcessingSettings settings;
    if (settings.read(stream, nullptr)) {
        if (settings.textureWidth < 1 || settings.textureWidth > VProcessingSettings::kMaxTextureSize
            || settings.textureSupersampling < 0)
            std::abort();
        VykStream* out = vyk_memstream_new(nullptr, 256);
        settings.write(out, nullptr);
        vyk_memstream_free(out);
    }
    vyk_memstream_free(stream);
    return 0;
}

// Reads any input as an image record; a record that was read must be writable again.
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "component/registry.h"
#include "libvyk/stream_memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!stream)
        return 0;
    Vyk3dApp::IImage* image = nullptr;
    Vcom::createInstance(CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image),
        __FILE__, __LINE__);
    if (image) {
        if (image->read(stream, nullptr) && image->width() > 0) {
            VykStream* out = vyk_memstream_new(nullptr, 4096);
            image->write(out, nullptr);
            vyk_memstream_free(out);
        }
        image->Release();
    }
    vyk_memstream_free(stream);
    return 0;
}

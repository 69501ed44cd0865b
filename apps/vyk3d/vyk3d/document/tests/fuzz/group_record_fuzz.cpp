// Reads any input as an image group record with its planes; a record that was read must be
// writable again.
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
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
    Vyk3dApp::IImageGroup* group = nullptr;
    Vcom::createInstance(CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, reinterpret_cast<void**>(&group),
        __FILE__, __LINE__);
    if (group) {
        if (group->load(stream, nullptr)) {
            VykStream* out = vyk_memstream_new(nullptr, 1024);
            group->save(out, nullptr);
            vyk_memstream_free(out);
        }
        group->Release();
    }
    vyk_memstream_free(stream);
    return 0;
}

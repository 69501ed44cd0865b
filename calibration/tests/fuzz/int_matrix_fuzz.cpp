// Reads arbitrary bytes as an int matrix file, in both byte orders.
#include "calibration/int_matrix.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (int order = 0; order < 2; ++order) {
        VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        vyk_stream_set_byte_order(stream, order);
        vyk_intmat_free(vyk_intmat_read(stream));
        vyk_memstream_free(stream);
    }
    return 0;
}

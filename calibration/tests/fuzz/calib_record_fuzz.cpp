// Reads any input as a calibration record chunk in both byte orders and frees the record.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "calibration/calib_record.h"

#include "libvyk/stream_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int order : { 1, 0 }) {
        VykStream* s = vyk_memstream_new(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        VykCalib* calib = vyk_calib_new();
        if (s && calib) {
            vyk_stream_set_byte_order(s, order);
            if (vyk_calib_read(calib, s)) {
                // A record that was read must be writable again.
                VykStream* out = vyk_memstream_new(nullptr, 0);
                if (out)
                    vyk_calib_write(calib, out);
                vyk_memstream_free(out);
            }
        }
        vyk_calib_free(calib);
        vyk_memstream_free(s);
    }
    return 0;
}

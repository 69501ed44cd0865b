/*
 * Wraps zlib's one-shot compress2 and uncompress2 for size_t lengths: each checks its pointers and
 * that both lengths fit zlib's uLong, runs the call, and writes the produced length back only on
 * Z_OK.
 */
#include "libvyk/compress.h"

#include <limits>
#include <zlib.h>

namespace {

// uLong may be narrower than size_t, so larger lengths are refused rather than truncated.
bool fits_zlib(size_t length)
{
    return length <= std::numeric_limits<uLong>::max();
}

} // namespace

int vyk_compress(void* dest, size_t* dest_length, const void* source, size_t source_length)
{
    // A null source is accepted only with zero length.
    if (!dest || !dest_length || (!source && source_length > 0))
        return 0;
    if (!fits_zlib(*dest_length) || !fits_zlib(source_length))
        return 0;
    uLongf produced = static_cast<uLongf>(*dest_length);
    int result = compress2(static_cast<Bytef*>(dest), &produced, static_cast<const Bytef*>(source),
        static_cast<uLong>(source_length), 9);
    if (result != Z_OK)
        return 0;
    *dest_length = produced;
    return 1;
}

int vyk_uncompress(void* dest, size_t* dest_length, const void* source, size_t source_length)
{
    if (!dest || !dest_length || !source)
        return 0;
    if (!fits_zlib(*dest_length) || !fits_zlib(source_length))
        return 0;
    uLongf produced = static_cast<uLongf>(*dest_length);
    uLong consumed = static_cast<uLong>(source_length);
    int result
        = uncompress2(static_cast<Bytef*>(dest), &produced, static_cast<const Bytef*>(source), &consumed);
    // On failure *dest_length keeps the capacity passed in.
    if (result != Z_OK)
        return 0;
    *dest_length = produced;
    return 1;
}

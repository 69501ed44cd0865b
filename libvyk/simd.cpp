#include "libvyk/simd.h"

#include <cstring>

namespace {

// Lane k of the given size starts at byte k * size: the lowest lane in the lowest bits on the
// little-endian machines this runs on.
template <typename T, size_t N> void set_lanes(uint8_t* bytes, const T (&lanes)[N])
{
    std::memcpy(bytes, lanes, sizeof(T) * N);
}

} // namespace

VykSimd64* vyk_simd_zero64(VykSimd64* v)
{
    std::memset(v->bytes, 0, sizeof v->bytes);
    return v;
}

VykSimd64* vyk_simd_set_i32x2(VykSimd64* v, int32_t a, int32_t b)
{
    set_lanes(v->bytes, { a, b });
    return v;
}

VykSimd64* vyk_simd_set_i16x4(VykSimd64* v, int16_t a, int16_t b, int16_t c, int16_t d)
{
    set_lanes(v->bytes, { a, b, c, d });
    return v;
}

VykSimd64* vyk_simd_set_i8x8(
    VykSimd64* v, int8_t a, int8_t b, int8_t c, int8_t d, int8_t e, int8_t f, int8_t g, int8_t h)
{
    set_lanes(v->bytes, { a, b, c, d, e, f, g, h });
    return v;
}

VykSimd64* vyk_simd_set_f32x2(VykSimd64* v, float a, float b)
{
    set_lanes(v->bytes, { a, b });
    return v;
}

VykSimd128* vyk_simd_zero128(VykSimd128* v)
{
    std::memset(v->bytes, 0, sizeof v->bytes);
    return v;
}

VykSimd128* vyk_simd_set_f32x4(VykSimd128* v, float a, float b, float c, float d)
{
    set_lanes(v->bytes, { a, b, c, d });
    return v;
}

VykSimd128* vyk_simd_set_f64x2(VykSimd128* v, double a, double b)
{
    set_lanes(v->bytes, { a, b });
    return v;
}

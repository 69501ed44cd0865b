// Builders of 64-bit and 128-bit SIMD constants for the pixel kernels.
//
// Each builder writes its arguments into the value its first argument points to, the first
// argument in the lowest lane (lowest address and lowest bits), and returns that pointer. Float
// lanes are copied bit for bit. Pure functions; any thread may call them.
#pragma once

#include <cstdint>

struct alignas(8) VykSimd64 {
    uint8_t bytes[8];
};

struct alignas(16) VykSimd128 {
    uint8_t bytes[16];
};

VykSimd64* vyk_simd_zero64(VykSimd64* v);
VykSimd64* vyk_simd_set_i32x2(VykSimd64* v, int32_t a, int32_t b);
VykSimd64* vyk_simd_set_i16x4(VykSimd64* v, int16_t a, int16_t b, int16_t c, int16_t d);
VykSimd64* vyk_simd_set_i8x8(
    VykSimd64* v, int8_t a, int8_t b, int8_t c, int8_t d, int8_t e, int8_t f, int8_t g, int8_t h);
VykSimd64* vyk_simd_set_f32x2(VykSimd64* v, float a, float b);
VykSimd128* vyk_simd_zero128(VykSimd128* v);
VykSimd128* vyk_simd_set_f32x4(VykSimd128* v, float a, float b, float c, float d);
VykSimd128* vyk_simd_set_f64x2(VykSimd128* v, double a, double b);

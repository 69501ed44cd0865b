#include "libvyk/simd.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Simd, LanesFromLowToHigh)
{
    VykSimd64 v;
    uint64_t bits;
    std::memcpy(&bits, vyk_simd_set_i16x4(&v, 1, 2, 3, 4)->bytes, 8);
    EXPECT_EQ(bits, 0x0004000300020001ull);
    std::memcpy(&bits, vyk_simd_set_i32x2(&v, -1, 2)->bytes, 8);
    EXPECT_EQ(bits, 0x00000002ffffffffull);
    std::memcpy(&bits, vyk_simd_set_i8x8(&v, 1, 2, 3, 4, 5, 6, 7, -128)->bytes, 8);
    EXPECT_EQ(bits, 0x8007060504030201ull);
    std::memcpy(&bits, vyk_simd_set_f32x2(&v, 1.0f, -2.0f)->bytes, 8);
    EXPECT_EQ(bits, 0xc00000003f800000ull);
    std::memcpy(&bits, vyk_simd_zero64(&v)->bytes, 8);
    EXPECT_EQ(bits, 0u);

    VykSimd128 w;
    uint32_t lanes[4];
    std::memcpy(lanes, vyk_simd_set_f32x4(&w, 1.0f, 2.0f, 0.5f, -0.0f)->bytes, 16);
    EXPECT_EQ(lanes[0], 0x3f800000u);
    EXPECT_EQ(lanes[3], 0x80000000u);
    double d[2];
    std::memcpy(d, vyk_simd_set_f64x2(&w, 3.5, -1)->bytes, 16);
    EXPECT_TRUE(d[0] == 3.5 && d[1] == -1);
    std::memcpy(lanes, vyk_simd_zero128(&w)->bytes, 16);
    EXPECT_TRUE(lanes[0] == 0 && lanes[3] == 0);
}

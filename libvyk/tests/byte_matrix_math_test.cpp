#include "libvyk/byte_matrix_math.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using MatrixPtr = std::unique_ptr<VykByteMatrix, decltype(&vyk_bytemat_free)>;

// 1 x 1 operands of each element type.
uint8_t byte_cell;
float float_cell;
int32_t int_cell;
uint8_t* byte_rows[1] = { &byte_cell };
float* float_rows[1] = { &float_cell };
int32_t* int_rows[1] = { &int_cell };

struct Operands {
    VykByteMatrix b { 1, 1, byte_rows };
    VykFloatMatrix f { 1, 1, float_rows };
    VykIntMatrix i { 1, 1, int_rows };
};

TEST(ByteMatrixMath, ElementRulesReduceAToAByteFirst)
{
    Operands o;
    uint8_t out_cell = 0;
    uint8_t* out_rows[1] = { &out_cell };
    VykByteMatrix out { 1, 1, out_rows };
    // Two byte matrices need two cells.
    uint8_t second = 0;
    uint8_t* second_rows[1] = { &second };
    VykByteMatrix b2 { 1, 1, second_rows };

    byte_cell = 200, second = 100;
    vyk_bytemat_add_bb(&out, &o.b, &b2);
    EXPECT_EQ(out_cell, 44);
    byte_cell = 5, second = 10;
    vyk_bytemat_sub(&out, &o.b, &b2);
    EXPECT_EQ(out_cell, 251);

    float_cell = 300.7f;
    float second_float = 0.5f;
    float* sf_rows[1] = { &second_float };
    VykFloatMatrix f2 { 1, 1, sf_rows };
    vyk_bytemat_add_ff(&out, &o.f, &f2);
    EXPECT_EQ(out_cell, 44);

    int_cell = 1000;
    int32_t minus_three = -3;
    int32_t* i2_rows[1] = { &minus_three };
    VykIntMatrix i2 { 1, 1, i2_rows };
    vyk_bytemat_div_ii(&out, &o.i, &i2);
    EXPECT_EQ(out_cell, 179); // 232 / -3 = -77

    // A byte a divided by an int b uses b at its full value.
    byte_cell = 250, int_cell = 300;
    vyk_bytemat_div_bi(&out, &o.b, &o.i);
    EXPECT_EQ(out_cell, 0);
    int_cell = -300, byte_cell = 7;
    vyk_bytemat_mul_ib(&out, &o.i, &o.b);
    EXPECT_EQ(out_cell, (212 * 7) & 255); // -300 reduces to 212
    float_cell = 2.5f;
    byte_cell = 3;
    vyk_bytemat_mul_bf(&out, &o.b, &o.f);
    EXPECT_EQ(out_cell, 7);
    // Division by zero gives 0 in every family instead of trapping.
    byte_cell = 9, int_cell = 0, float_cell = 0;
    vyk_bytemat_div_bi(&out, &o.b, &o.i);
    EXPECT_EQ(out_cell, 0);
    vyk_bytemat_div_bf(&out, &o.b, &o.f);
    EXPECT_EQ(out_cell, 0);
}

struct ScalarCase {
    void (*op)(VykByteMatrix*, uint8_t);
    int v, s, expected;
};

TEST(ByteMatrixMath, InPlaceOperationsWrapModulo256)
{
    const ScalarCase cases[] = {
        { vyk_bytemat_mul_scalar, 16, 16, 0 },
        { vyk_bytemat_add_scalar, 250, 10, 4 },
        { vyk_bytemat_sub_scalar, 3, 5, 254 },
        { vyk_bytemat_div_scalar, 200, 7, 28 },
        { vyk_bytemat_mod_scalar, 200, 7, 4 },
        { vyk_bytemat_div_scalar, 200, 0, 0 },
        { vyk_bytemat_mod_scalar, 200, 0, 0 },
    };
    MatrixPtr m(vyk_bytemat_new(1, 1), vyk_bytemat_free);
    for (const ScalarCase& c : cases) {
        m->rows[0][0] = static_cast<uint8_t>(c.v);
        c.op(m.get(), static_cast<uint8_t>(c.s));
        EXPECT_EQ(m->rows[0][0], c.expected) << c.v << " " << c.s;
    }
    m->rows[0][0] = 7;
    vyk_bytemat_cube(m.get());
    EXPECT_EQ(m->rows[0][0], 343 - 256);
    vyk_bytemat_shl(m.get(), 4);
    EXPECT_EQ(m->rows[0][0], (87 << 4) & 255);
    vyk_bytemat_shr(m.get(), 9);
    EXPECT_EQ(m->rows[0][0], 0);
}

TEST(ByteMatrixMath, ConversionsKeepTheLowByte)
{
    int32_t ints[3] = { -1, 256, 1000 };
    int32_t* irows[1] = { ints };
    VykIntMatrix im { 3, 1, irows };
    MatrixPtr a(vyk_bytemat_from_intmat(&im), vyk_bytemat_free);
    EXPECT_EQ((std::vector<int> { a->rows[0][0], a->rows[0][1], a->rows[0][2] }),
        (std::vector<int> { 255, 0, 232 }));
    float floats[4] = { 255.9f, 256.0f, -1.5f, 1e20f };
    float* frows[1] = { floats };
    VykFloatMatrix fm { 4, 1, frows };
    MatrixPtr b(vyk_bytemat_from_floatmat(&fm), vyk_bytemat_free);
    EXPECT_EQ(b->rows[0][0], 255);
    EXPECT_EQ(b->rows[0][1], 0);
    EXPECT_EQ(b->rows[0][2], 255);
    EXPECT_EQ(vyk_bytemat_from_intmat(nullptr), nullptr);
}

} // namespace

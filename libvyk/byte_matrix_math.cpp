#include "libvyk/byte_matrix_math.h"

#include "libvyk/matrix_kernels.h"

#include <type_traits>

using namespace vykmat;

namespace {

enum class Op { add, sub, mul, div };

template <class T> int reduce(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        return low_byte(v);
    else
        return static_cast<uint8_t>(v);
}

template <Op K> struct ByteRule {
    template <class A, class B> uint8_t operator()(A a, B b) const
    {
        const int r8 = reduce(a);
        if constexpr (std::is_floating_point_v<B>) {
            const long double x = r8, y = b;
            long double r = 0;
            if constexpr (K == Op::add)
                r = x + y;
            else if constexpr (K == Op::sub)
                r = x - y;
            else if constexpr (K == Op::mul)
                r = x * y;
            else
                r = x / y; // division by 0 gives an infinity, which low_byte maps to 0
            return low_byte(r);
        } else {
            const int64_t x = r8, y = b;
            int64_t r = 0;
            if constexpr (K == Op::add)
                r = x + y;
            else if constexpr (K == Op::sub)
                r = x - y;
            else if constexpr (K == Op::mul)
                r = x * y;
            else
                r = y == 0 ? 0 : x / y;
            return static_cast<uint8_t>(r & 255);
        }
    }
};

} // namespace

void vyk_bytemat_add_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::add>());
}
void vyk_bytemat_sub_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::sub>());
}
void vyk_bytemat_mul_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::mul>());
}
void vyk_bytemat_div_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b)
{
    elementwise(dst, a, b, ByteRule<Op::div>());
}

void vyk_bytemat_add(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    vyk_bytemat_add_bb(dst, a, b);
}
void vyk_bytemat_sub(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    vyk_bytemat_sub_bb(dst, a, b);
}
void vyk_bytemat_mul(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    vyk_bytemat_mul_bb(dst, a, b);
}
void vyk_bytemat_div(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b)
{
    vyk_bytemat_div_bb(dst, a, b);
}

void vyk_bytemat_abs(VykByteMatrix* matrix)
{
    inplace(matrix, [](uint8_t v) { return v; });
}

void vyk_bytemat_square(VykByteMatrix* matrix)
{
    inplace(matrix, [](uint8_t v) { return static_cast<uint8_t>(v * v); });
}

void vyk_bytemat_cube(VykByteMatrix* matrix)
{
    inplace(matrix, [](uint8_t v) { return static_cast<uint8_t>(v * v * v); });
}

void vyk_bytemat_add_scalar(VykByteMatrix* matrix, uint8_t s)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(v + s); });
}

void vyk_bytemat_sub_scalar(VykByteMatrix* matrix, uint8_t s)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(v - s); });
}

void vyk_bytemat_mul_scalar(VykByteMatrix* matrix, uint8_t s)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(v * s); });
}

void vyk_bytemat_div_scalar(VykByteMatrix* matrix, uint8_t s)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(s ? v / s : 0); });
}

void vyk_bytemat_mod_scalar(VykByteMatrix* matrix, uint8_t s)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(s ? v % s : 0); });
}

void vyk_bytemat_shl(VykByteMatrix* matrix, int n)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(n >= 0 && n < 8 ? v << n : 0); });
}

void vyk_bytemat_shr(VykByteMatrix* matrix, int n)
{
    inplace(matrix, [=](uint8_t v) { return static_cast<uint8_t>(n >= 0 && n < 8 ? v >> n : 0); });
}

VykByteMatrix* vyk_bytemat_from_intmat(const VykIntMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    VykByteMatrix* m = vyk_bytemat_new(matrix->width, matrix->height);
    elementwise(m, matrix, matrix, [](int32_t v, int32_t) { return static_cast<uint8_t>(v); });
    return m;
}

VykByteMatrix* vyk_bytemat_from_floatmat(const VykFloatMatrix* matrix)
{
    if (!matrix)
        return nullptr;
    VykByteMatrix* m = vyk_bytemat_new(matrix->width, matrix->height);
    elementwise(m, matrix, matrix, [](float v, float) { return low_byte(v); });
    return m;
}

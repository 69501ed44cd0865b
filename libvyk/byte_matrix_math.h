// Element-wise arithmetic with a byte-matrix result: the four operations over every pairing of
// byte, float and int operands, in-place operations with a byte scalar, and conversions of int and
// float matrices to bytes.
//
// Every result is reduced to its low 8 bits (arithmetic modulo 256), never clamped. The operand a
// is first reduced to a byte (a float truncated toward zero first); with a float b the operation is
// done in floating point and truncated, with a byte or int b in integers, a division using b at its
// full value. Division or remainder by 0 gives 0; shifts by a count outside 0 to 7 give 0.
// Operands are read at the destination's positions and must be at least its size.
//
// The conversions return a new matrix (vyk_bytemat_free) or null. No locks.
#pragma once

#include "libvyk/byte_matrix.h"

#include <cstdint>

void vyk_bytemat_add_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_sub_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_mul_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_div_bb(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);

void vyk_bytemat_add_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_sub_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_mul_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_div_ff(VykByteMatrix* dst, const VykFloatMatrix* a, const VykFloatMatrix* b);

void vyk_bytemat_add_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_sub_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_mul_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_div_ii(VykByteMatrix* dst, const VykIntMatrix* a, const VykIntMatrix* b);

void vyk_bytemat_add_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_sub_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_mul_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_div_fb(VykByteMatrix* dst, const VykFloatMatrix* a, const VykByteMatrix* b);

void vyk_bytemat_add_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_sub_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_mul_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_div_bf(VykByteMatrix* dst, const VykByteMatrix* a, const VykFloatMatrix* b);

void vyk_bytemat_add_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_sub_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_mul_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_div_fi(VykByteMatrix* dst, const VykFloatMatrix* a, const VykIntMatrix* b);

void vyk_bytemat_add_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_sub_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_mul_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);
void vyk_bytemat_div_if(VykByteMatrix* dst, const VykIntMatrix* a, const VykFloatMatrix* b);

void vyk_bytemat_add_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_sub_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_mul_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);
void vyk_bytemat_div_bi(VykByteMatrix* dst, const VykByteMatrix* a, const VykIntMatrix* b);

void vyk_bytemat_add_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_sub_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_mul_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_div_ib(VykByteMatrix* dst, const VykIntMatrix* a, const VykByteMatrix* b);

void vyk_bytemat_add(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_sub(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_mul(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);
void vyk_bytemat_div(VykByteMatrix* dst, const VykByteMatrix* a, const VykByteMatrix* b);

void vyk_bytemat_abs(VykByteMatrix* matrix);
void vyk_bytemat_square(VykByteMatrix* matrix);
void vyk_bytemat_cube(VykByteMatrix* matrix);
void vyk_bytemat_add_scalar(VykByteMatrix* matrix, uint8_t s);
void vyk_bytemat_sub_scalar(VykByteMatrix* matrix, uint8_t s);
void vyk_bytemat_mul_scalar(VykByteMatrix* matrix, uint8_t s);
void vyk_bytemat_div_scalar(VykByteMatrix* matrix, uint8_t s);
void vyk_bytemat_mod_scalar(VykByteMatrix* matrix, uint8_t s);
void vyk_bytemat_shl(VykByteMatrix* matrix, int n);
void vyk_bytemat_shr(VykByteMatrix* matrix, int n);

VykByteMatrix* vyk_bytemat_from_intmat(const VykIntMatrix* matrix);
VykByteMatrix* vyk_bytemat_from_floatmat(const VykFloatMatrix* matrix);

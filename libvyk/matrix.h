// Dynamic matrices of doubles whose size is known only at run time; a vector is a matrix of one
// column. Element (i, j) is data[i + j·rows] (column order, as LAPACK and MINPACK expect).
//
// Ownership: vyk_matrix_new / vyk_matrix_clone / vyk_matrix_from_mat3 / vyk_matrix_from_mat4 return
// a matrix the caller releases with vyk_matrix_free; the data block belongs to the matrix. Headers
// come from a pool that locks itself, so matrices may be created and freed on several threads at
// once; one matrix is used by one thread at a time. Fresh matrices have undefined contents.
#pragma once

#include "libvyk/math_types.h"

struct VykMatrix {
    int rows;
    int cols;
    double* data;
};

// Null when the header or the data cannot be allocated or a size is negative.
VykMatrix* vyk_matrix_new(int rows, int cols);
// 0 for null, else 1.
int vyk_matrix_free(VykMatrix* A);
VykMatrix* vyk_matrix_clone(const VykMatrix* A);
// 1; a new zero-filled block receives the overlapping top-left part. 0 when it cannot be
// allocated (A unchanged).
int vyk_matrix_resize(VykMatrix* A, int rows, int cols);
// Copies rows·cols doubles in or out; with row_major set the array holds the matrix row by row.
void vyk_matrix_set(VykMatrix* A, const double* array, int row_major);
void vyk_matrix_get(const VykMatrix* A, double* array, int row_major);
// v[k] = A(r, k) or A(r, k) = v[k] for k < cols.
void vyk_matrix_get_row(const VykMatrix* A, VykMatrix* v, int r);
void vyk_matrix_set_row(VykMatrix* A, const VykMatrix* v, int r);
// The rows elements of column c to or from v.
void vyk_matrix_get_column(const VykMatrix* A, VykMatrix* v, int c);
void vyk_matrix_set_column(VykMatrix* A, const VykMatrix* v, int c);
void vyk_matrix_zero(VykMatrix* A);
// Ones on the main diagonal for any shape.
void vyk_matrix_identity(VykMatrix* A);
void vyk_matrix_negate(VykMatrix* A);
void vyk_matrix_abs(VykMatrix* A);
// In place; a non-square matrix gets a new block and exchanges rows and cols. 0 when that block
// cannot be allocated (A unchanged), else 1.
int vyk_matrix_transpose(VykMatrix* A);
// Element-wise; nothing happens unless the sizes agree.
void vyk_matrix_add(VykMatrix* C, const VykMatrix* A, const VykMatrix* B);
void vyk_matrix_sub(VykMatrix* C, const VykMatrix* A, const VykMatrix* B);
void vyk_matrix_scale(VykMatrix* C, double s, const VykMatrix* A);
// C = A · B; nothing happens unless the sizes agree and A has rows. C must differ from A and B.
void vyk_matrix_mul(VykMatrix* C, const VykMatrix* A, const VykMatrix* B);
VykMatrix* vyk_matrix_from_mat3(const VykMat3* M);
VykMatrix* vyk_matrix_from_mat4(const VykMat4* M);
// 1 after copying a 3x3 (4x4) A into M; 0 and M untouched for any other size.
int vyk_matrix_to_mat3(const VykMatrix* A, VykMat3* M);
int vyk_matrix_to_mat4(const VykMatrix* A, VykMat4* M);
// Row by row, "% 10g " per element, to the trace output.
void vyk_matrix_print(const VykMatrix* A);
// A (m x n) = P · diag(sigma) · Qt through LAPACK; A is overwritten (with Qt null it receives the
// first min(m, n) rows of Qt). P (m x m) and Qt (n x n) may be null; sigma needs min(m, n) rows.
// 1 on success, 0 on a size error, a failed allocation or a failed decomposition.
int vyk_matrix_svd(VykMatrix* A, VykMatrix* P, VykMatrix* sigma, VykMatrix* Qt);

// Vectors: matrices of one column; n = rows.
VykMatrix* vyk_vector_new(int n);
int vyk_vector_free(VykMatrix* v);
VykMatrix* vyk_vector_clone(const VykMatrix* v);
int vyk_vector_resize(VykMatrix* v, int n);
void vyk_vector_set(VykMatrix* v, const double* array);
void vyk_vector_get(const VykMatrix* v, double* array);
void vyk_vector_zero(VykMatrix* v);
void vyk_vector_negate(VykMatrix* v);
void vyk_vector_abs(VykMatrix* v);
// out[k] = a[k] ± b[k] for k below out's length; a and b are at least as long.
void vyk_vector_add(VykMatrix* out, const VykMatrix* a, const VykMatrix* b);
void vyk_vector_sub(VykMatrix* out, const VykMatrix* a, const VykMatrix* b);
void vyk_vector_scale(VykMatrix* out, double s, const VykMatrix* a);
// Euclidean norm, scaled against overflow and underflow.
double vyk_vector_norm(const VykMatrix* v);
// "  % 10g\n" per element to the trace output.
void vyk_vector_print(const VykMatrix* v);

#include "libvyk/matrix.h"

#include "libvyk/core.h"
#include "libvyk/debug.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"

#include <cminpack.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

VykPool* g_header_pool = nullptr;

// Bytes of rows x cols doubles, or 0 for a negative or overflowing size.
size_t data_bytes(int rows, int cols)
{
    if (rows < 0 || cols < 0)
        return 0;
    const uint64_t count = uint64_t(rows) * uint64_t(cols);
    if (count > SIZE_MAX / sizeof(double))
        return 0;
    return size_t(count) * sizeof(double);
}

size_t element_count(const VykMatrix* A)
{
    return size_t(A->rows) * size_t(A->cols);
}

double* new_block(int rows, int cols)
{
    const size_t bytes = data_bytes(rows, cols);
    // A zero-sized block still gets an address so that data is never null in a live matrix.
    return static_cast<double*>(vyk_mem_alloc(bytes ? bytes : sizeof(double)));
}

bool same_size(const VykMatrix* a, const VykMatrix* b)
{
    return a->rows == b->rows && a->cols == b->cols;
}

} // namespace

VykMatrix* vyk_matrix_new(int rows, int cols)
{
    if (rows < 0 || cols < 0 || (rows && cols && !data_bytes(rows, cols)))
        return nullptr;
    vyk_pool_new_once(&g_header_pool, sizeof(VykMatrix), 128);
    if (!g_header_pool)
        return nullptr;
    auto* A = static_cast<VykMatrix*>(vyk_pool_alloc(g_header_pool));
    if (!A)
        return nullptr;
    A->data = new_block(rows, cols);
    if (!A->data) {
        vyk_pool_dealloc(g_header_pool, A);
        return nullptr;
    }
    A->rows = rows;
    A->cols = cols;
    return A;
}

int vyk_matrix_free(VykMatrix* A)
{
    if (!A)
        return 0;
    vyk_mem_free(A->data);
    vyk_pool_dealloc(g_header_pool, A);
    return 1;
}

VykMatrix* vyk_matrix_clone(const VykMatrix* A)
{
    if (!A)
        return nullptr;
    VykMatrix* B = vyk_matrix_new(A->rows, A->cols);
    if (B)
        vyk_mem_copy(B->data, A->data, element_count(A) * sizeof(double));
    return B;
}

int vyk_matrix_resize(VykMatrix* A, int rows, int cols)
{
    if (!A)
        return 0;
    if (A->rows == rows && A->cols == cols)
        return 1;
    if (rows < 0 || cols < 0 || (rows && cols && !data_bytes(rows, cols)))
        return 0;
    double* block = new_block(rows, cols);
    if (!block)
        return 0;
    vyk_mem_zero(block, data_bytes(rows, cols));
    const int keep_rows = std::min(rows, A->rows), keep_cols = std::min(cols, A->cols);
    for (int j = 0; j < keep_cols; ++j) {
        for (int i = 0; i < keep_rows; ++i)
            block[i + size_t(j) * rows] = A->data[i + size_t(j) * A->rows];
    }
    vyk_mem_free(A->data);
    A->data = block;
    A->rows = rows;
    A->cols = cols;
    return 1;
}

void vyk_matrix_set(VykMatrix* A, const double* array, int row_major)
{
    if (!row_major) {
        vyk_mem_copy(A->data, array, element_count(A) * sizeof(double));
        return;
    }
    for (int j = 0; j < A->cols; ++j) {
        for (int i = 0; i < A->rows; ++i)
            A->data[i + size_t(j) * A->rows] = array[size_t(i) * A->cols + j];
    }
}

void vyk_matrix_get(const VykMatrix* A, double* array, int row_major)
{
    if (!row_major) {
        vyk_mem_copy(array, A->data, element_count(A) * sizeof(double));
        return;
    }
    for (int j = 0; j < A->cols; ++j) {
        for (int i = 0; i < A->rows; ++i)
            array[size_t(i) * A->cols + j] = A->data[i + size_t(j) * A->rows];
    }
}

void vyk_matrix_get_row(const VykMatrix* A, VykMatrix* v, int r)
{
    for (int k = 0; k < A->cols; ++k)
        v->data[k] = A->data[r + size_t(k) * A->rows];
}

void vyk_matrix_set_row(VykMatrix* A, const VykMatrix* v, int r)
{
    for (int k = 0; k < A->cols; ++k)
        A->data[r + size_t(k) * A->rows] = v->data[k];
}

void vyk_matrix_get_column(const VykMatrix* A, VykMatrix* v, int c)
{
    vyk_mem_copy(v->data, A->data + size_t(c) * A->rows, size_t(A->rows) * sizeof(double));
}

void vyk_matrix_set_column(VykMatrix* A, const VykMatrix* v, int c)
{
    vyk_mem_copy(A->data + size_t(c) * A->rows, v->data, size_t(A->rows) * sizeof(double));
}

void vyk_matrix_zero(VykMatrix* A)
{
    vyk_mem_zero(A->data, element_count(A) * sizeof(double));
}

void vyk_matrix_identity(VykMatrix* A)
{
    vyk_matrix_zero(A);
    const int n = std::min(A->rows, A->cols);
    for (int i = 0; i < n; ++i)
        A->data[i + size_t(i) * A->rows] = 1.0;
}

void vyk_matrix_negate(VykMatrix* A)
{
    const size_t n = element_count(A);
    for (size_t i = 0; i < n; ++i)
        A->data[i] = -A->data[i];
}

void vyk_matrix_abs(VykMatrix* A)
{
    const size_t n = element_count(A);
    for (size_t i = 0; i < n; ++i)
        A->data[i] = std::fabs(A->data[i]);
}

int vyk_matrix_transpose(VykMatrix* A)
{
    const int m = A->rows, n = A->cols;
    if (m == n) {
        for (int j = 1; j < n; ++j) {
            for (int i = 0; i < j; ++i)
                std::swap(A->data[i + size_t(j) * m], A->data[j + size_t(i) * m]);
        }
        return 1;
    }
    double* block = new_block(m, n);
    if (!block)
        return 0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i)
            block[j + size_t(i) * n] = A->data[i + size_t(j) * m];
    }
    vyk_mem_free(A->data);
    A->data = block;
    A->rows = n;
    A->cols = m;
    return 1;
}

void vyk_matrix_add(VykMatrix* C, const VykMatrix* A, const VykMatrix* B)
{
    if (!same_size(C, A) || !same_size(C, B))
        return;
    const size_t n = element_count(C);
    for (size_t i = 0; i < n; ++i)
        C->data[i] = A->data[i] + B->data[i];
}

void vyk_matrix_sub(VykMatrix* C, const VykMatrix* A, const VykMatrix* B)
{
    if (!same_size(C, A) || !same_size(C, B))
        return;
    const size_t n = element_count(C);
    for (size_t i = 0; i < n; ++i)
        C->data[i] = A->data[i] - B->data[i];
}

void vyk_matrix_scale(VykMatrix* C, double s, const VykMatrix* A)
{
    if (!same_size(C, A))
        return;
    const size_t n = element_count(C);
    for (size_t i = 0; i < n; ++i)
        C->data[i] = s * A->data[i];
}

void vyk_matrix_mul(VykMatrix* C, const VykMatrix* A, const VykMatrix* B)
{
    if (A->rows != C->rows || B->cols != C->cols || A->cols != B->rows || A->rows <= 0)
        return;
    const int m = A->rows, n = B->cols, inner = A->cols;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            double s = 0.0;
            for (int k = 0; k < inner; ++k)
                s += A->data[i + size_t(k) * m] * B->data[k + size_t(j) * inner];
            C->data[i + size_t(j) * m] = s;
        }
    }
}

VykMatrix* vyk_matrix_from_mat3(const VykMat3* M)
{
    VykMatrix* A = vyk_matrix_new(3, 3);
    if (A)
        vyk_mem_copy(A->data, M->m, sizeof(M->m));
    return A;
}

VykMatrix* vyk_matrix_from_mat4(const VykMat4* M)
{
    VykMatrix* A = vyk_matrix_new(4, 4);
    if (A)
        vyk_mem_copy(A->data, M->m, sizeof(M->m));
    return A;
}

int vyk_matrix_to_mat3(const VykMatrix* A, VykMat3* M)
{
    if (!A || A->rows != 3 || A->cols != 3)
        return 0;
    vyk_mem_copy(M->m, A->data, sizeof(M->m));
    return 1;
}

int vyk_matrix_to_mat4(const VykMatrix* A, VykMat4* M)
{
    if (!A || A->rows != 4 || A->cols != 4)
        return 0;
    vyk_mem_copy(M->m, A->data, sizeof(M->m));
    return 1;
}

void vyk_matrix_print(const VykMatrix* A)
{
    for (int i = 0; i < A->rows; ++i) {
        for (int j = 0; j < A->cols; ++j)
            vyk_trace("% 10g ", A->data[i + size_t(j) * A->rows]);
        vyk_trace("\n");
    }
}

int vyk_matrix_svd(VykMatrix* A, VykMatrix* P, VykMatrix* sigma, VykMatrix* Qt)
{
    if (!A || !sigma)
        return 0;
    const int m = A->rows, n = A->cols;
    const int mn = std::min(m, n), mx = std::max(m, n);
    if (m <= 0 || n <= 0 || sigma->rows < mn)
        return 0;
    if (P && (P->rows != m || P->cols != m))
        return 0;
    if (Qt && (Qt->rows != n || Qt->cols != n))
        return 0;
    // LAPACK's iteration need not end on NaN or infinite input: refuse it rather than hang.
    const size_t count = element_count(A);
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(A->data[i]))
            return 0;
    }
    const int64_t lwork64 = 2 * std::max<int64_t>(3 * int64_t(mn) + mx, 5 * int64_t(mn) - 4);
    if (lwork64 > INT32_MAX)
        return 0;
    const lapack_int lwork = static_cast<lapack_int>(std::max<int64_t>(lwork64, 1));
    auto* work = static_cast<double*>(vyk_mem_alloc(size_t(lwork) * sizeof(double)));
    if (!work)
        return 0;
    const lapack_int info = LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, P ? 'A' : 'N', Qt ? 'A' : 'O', m, n,
        A->data, m, sigma->data, P ? P->data : nullptr, m, Qt ? Qt->data : nullptr, n, work, lwork);
    vyk_mem_free(work);
    return info == 0 ? 1 : 0;
}

VykMatrix* vyk_vector_new(int n)
{
    return vyk_matrix_new(n, 1);
}

int vyk_vector_free(VykMatrix* v)
{
    return vyk_matrix_free(v);
}

VykMatrix* vyk_vector_clone(const VykMatrix* v)
{
    return vyk_matrix_clone(v);
}

int vyk_vector_resize(VykMatrix* v, int n)
{
    return vyk_matrix_resize(v, n, 1);
}

void vyk_vector_set(VykMatrix* v, const double* array)
{
    vyk_mem_copy(v->data, array, size_t(v->rows) * sizeof(double));
}

void vyk_vector_get(const VykMatrix* v, double* array)
{
    vyk_mem_copy(array, v->data, size_t(v->rows) * sizeof(double));
}

void vyk_vector_zero(VykMatrix* v)
{
    vyk_mem_zero(v->data, size_t(v->rows) * sizeof(double));
}

void vyk_vector_negate(VykMatrix* v)
{
    for (int k = 0; k < v->rows; ++k)
        v->data[k] = -v->data[k];
}

void vyk_vector_abs(VykMatrix* v)
{
    for (int k = 0; k < v->rows; ++k)
        v->data[k] = std::fabs(v->data[k]);
}

void vyk_vector_add(VykMatrix* out, const VykMatrix* a, const VykMatrix* b)
{
    for (int k = 0; k < out->rows; ++k)
        out->data[k] = a->data[k] + b->data[k];
}

void vyk_vector_sub(VykMatrix* out, const VykMatrix* a, const VykMatrix* b)
{
    for (int k = 0; k < out->rows; ++k)
        out->data[k] = a->data[k] - b->data[k];
}

void vyk_vector_scale(VykMatrix* out, double s, const VykMatrix* a)
{
    for (int k = 0; k < out->rows; ++k)
        out->data[k] = s * a->data[k];
}

double vyk_vector_norm(const VykMatrix* v)
{
    return enorm(v->rows, v->data);
}

void vyk_vector_print(const VykMatrix* v)
{
    for (int k = 0; k < v->rows; ++k)
        vyk_trace("  % 10g\n", v->data[k]);
}

/*
 * Checks the variable-size VykMatrix type, whose vectors are VykMatrix objects freed the same way.
 * Storage is column-major, read here through at(), and exchanged with plain arrays in row-major or
 * storage order. The cases cover element access and resizing, transpose, identity, arithmetic that
 * leaves its output untouched on mismatched sizes, conversion to and from the fixed 3×3 and 4×4
 * types, SVD against numpy with its argument checks, and the vector norm and element-wise
 * operations.
 */
#include "libvyk/matrix.h"

#include "linalg_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Frees through vyk_matrix_free, so each MatrixPtr, matrix or vector, releases its object once on
// leaving scope.
struct MatrixDeleter {
    void operator()(VykMatrix* A) const { vyk_matrix_free(A); }
};
using MatrixPtr = std::unique_ptr<VykMatrix, MatrixDeleter>;

// The final 1 reads row_major row by row; 0 would read it in storage order, as the first test
// shows.
MatrixPtr make(int rows, int cols, std::vector<double> row_major)
{
    MatrixPtr A(vyk_matrix_new(rows, cols));
    vyk_matrix_set(A.get(), row_major.data(), 1);
    return A;
}

// Element (i, j) of the column-major storage is at i + j·rows, with no bounds check.
double at(const VykMatrix* A, int i, int j)
{
    return A->data[i + j * A->rows];
}

} // namespace

TEST(Matrix, ColumnOrderAndRowMajorExchange)
{
    MatrixPtr A = make(2, 3, { 1, 2, 3, 4, 5, 6 });
    const std::vector<double> stored(A->data, A->data + 6);
    // Row-major 1…6 for a 2×3 matrix is stored column by column as 1, 4, 2, 5, 3, 6.
    EXPECT_EQ(stored, (std::vector<double> { 1, 4, 2, 5, 3, 6 }));
    std::vector<double> out(6);
    vyk_matrix_get(A.get(), out.data(), 1);
    EXPECT_EQ(out, (std::vector<double> { 1, 2, 3, 4, 5, 6 }));
    vyk_matrix_get(A.get(), out.data(), 0);
    EXPECT_EQ(out, stored);
    MatrixPtr B(vyk_matrix_new(3, 2));
    // Index 5 of a 3×2 matrix is 2 + 1·3, element (2, 1).
    B->data[5] = 42;
    EXPECT_EQ(at(B.get(), 2, 1), 42);
    MatrixPtr row(vyk_vector_new(3)), col(vyk_vector_new(2));
    // Row 1 of A is (4, 5, 6) and column 2 is (3, 6); writing row 1 into row 0 puts 6 at (0, 2).
    vyk_matrix_get_row(A.get(), row.get(), 1);
    EXPECT_EQ(row->data[2], 6);
    vyk_matrix_get_column(A.get(), col.get(), 2);
    EXPECT_EQ(col->data[0], 3);
    EXPECT_EQ(col->data[1], 6);
    vyk_matrix_set_row(A.get(), row.get(), 0);
    EXPECT_EQ(at(A.get(), 0, 2), 6);
}

TEST(Matrix, ResizeKeepsTopLeftAndZeroFills)
{
    MatrixPtr A = make(2, 2, { 1, 2, 3, 4 });
    // Storage 1, 3, 2, 4 becomes a 3×1 matrix keeping column 0, (1, 3), plus a zero in the new
    // row; the later 1×3 keeps only (0, 0) = 1.
    EXPECT_EQ(vyk_matrix_resize(A.get(), 3, 1), 1);
    ASSERT_EQ(A->rows, 3);
    ASSERT_EQ(A->cols, 1);
    EXPECT_EQ(A->data[0], 1);
    EXPECT_EQ(A->data[1], 3);
    EXPECT_EQ(A->data[2], 0);
    EXPECT_EQ(vyk_matrix_resize(A.get(), 1, 3), 1);
    EXPECT_TRUE(A->data[0] == 1 && A->data[1] == 0 && A->data[2] == 0);
    // A negative size is refused and the matrix keeps its shape.
    EXPECT_EQ(vyk_matrix_resize(A.get(), -1, 3), 0);
    EXPECT_EQ(A->rows, 1);
    EXPECT_EQ(vyk_matrix_new(-2, 3), nullptr);
    EXPECT_EQ(vyk_matrix_free(nullptr), 0);
}

TEST(Matrix, TransposeIdentityAndArithmetic)
{
    MatrixPtr A = make(2, 3, { 1, 2, 3, 4, 5, 6 });
    // Transposition is in place and swaps the row and column counts; the 3×3 case covers the
    // square path.
    EXPECT_EQ(vyk_matrix_transpose(A.get()), 1);
    ASSERT_EQ(A->rows, 3);
    ASSERT_EQ(A->cols, 2);
    EXPECT_EQ(at(A.get(), 2, 0), 3);
    EXPECT_EQ(at(A.get(), 0, 1), 4);
    MatrixPtr S = make(3, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    vyk_matrix_transpose(S.get());
    EXPECT_EQ(at(S.get(), 0, 2), 7);
    MatrixPtr I(vyk_matrix_new(2, 3));
    // On a non-square matrix the ones go on the main diagonal and (0, 2) stays 0.
    vyk_matrix_identity(I.get());
    EXPECT_TRUE(at(I.get(), 0, 0) == 1 && at(I.get(), 1, 1) == 1 && at(I.get(), 0, 2) == 0);

    // Product of A (3x2) and B (2x2); mismatched sizes leave C untouched.
    MatrixPtr B = make(2, 2, { 1, -1, 2, 0 });
    MatrixPtr C(vyk_matrix_new(3, 2));
    // After the transpose A is [[1, 4], [2, 5], [3, 6]], so C(0, 0) = 1·1 + 4·2 = 9 and C(2, 1) =
    // 3·(−1) + 6·0 = −3.
    vyk_matrix_mul(C.get(), A.get(), B.get());
    EXPECT_EQ(at(C.get(), 0, 0), 1 * 1 + 4 * 2);
    EXPECT_EQ(at(C.get(), 2, 1), 3 * -1 + 6 * 0);
    const std::vector<double> before(C->data, C->data + 6);
    // Each of the next three calls mismatches: inner sizes 3 and 3 against a 2×2 left operand for
    // the product, and a 2×2 operand against the 3×2 output for the sum and the scale.
    vyk_matrix_mul(C.get(), B.get(), A.get());
    vyk_matrix_add(C.get(), C.get(), B.get());
    vyk_matrix_scale(C.get(), 2, B.get());
    EXPECT_EQ(std::vector<double>(C->data, C->data + 6), before);
    // These sizes match, so the subtraction runs in place: 9 − A(0, 0) = 9 − 1.
    vyk_matrix_sub(C.get(), C.get(), A.get());
    EXPECT_EQ(at(C.get(), 0, 0), 9 - 1);
}

TEST(Matrix, FixedSizeConversionsCheckDimensions)
{
    const VykMat3 m3 = { { 1, 2, 3, 4, 5, 6, 7, 8, 9 } };
    MatrixPtr A(vyk_matrix_from_mat3(&m3));
    // Element 1 of the VykMat3 becomes (1, 0), so the fixed type is read in column-major order
    // too.
    EXPECT_EQ(at(A.get(), 1, 0), 2);
    VykMat3 back = {};
    EXPECT_EQ(vyk_matrix_to_mat3(A.get(), &back), 1);
    EXPECT_EQ(back.m[8], 9);
    VykMat4 m4 = {};
    // A failed conversion returns 0 and leaves the destination as it was, as the unchanged m4 and
    // back show.
    EXPECT_EQ(vyk_matrix_to_mat4(A.get(), &m4), 0);
    EXPECT_EQ(m4.m[15], 0);
    MatrixPtr wide(vyk_matrix_new(3, 4));
    EXPECT_EQ(vyk_matrix_to_mat3(wide.get(), &back), 0);
    EXPECT_EQ(back.m[8], 9);
}

TEST(Matrix, SvdSingularValuesAgainstNumpy)
{
    const auto& cases = linalg_cases("svd");
    ASSERT_FALSE(cases.empty());
    for (const LinalgCase& c : cases) {
        // Each "svd" row holds m and n, then m·n values in storage order, then the min(m, n)
        // singular values.
        const int m = int(c[0]), n = int(c[1]), k = std::min(m, n);
        MatrixPtr A(vyk_matrix_new(m, n));
        vyk_matrix_set(A.get(), c.data() + 2, 0);
        // The clone keeps the input for the reconstruction check, because A goes through
        // vyk_matrix_svd, which the second call shows can overwrite it.
        MatrixPtr copy(vyk_matrix_clone(A.get()));
        MatrixPtr P(vyk_matrix_new(m, m)), Qt(vyk_matrix_new(n, n)), s(vyk_vector_new(k));
        ASSERT_EQ(vyk_matrix_svd(A.get(), P.get(), s.get(), Qt.get()), 1);
        for (int i = 0; i < k; ++i)
            EXPECT_NEAR(s->data[i], c[2 + m * n + i], 1e-13);
        // P · diag(σ) · Qt rebuilds the input.
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) {
                double sum = 0;
                // Only the first k columns of P and rows of Qt contribute, as there are just k
                // singular values.
                for (int r = 0; r < k; ++r)
                    sum += at(P.get(), i, r) * s->data[r] * at(Qt.get(), r, j);
                EXPECT_NEAR(sum, at(copy.get(), i, j), 1e-13);
            }
        }
        // Without factors: the same values, and A receives the first rows of Qt.
        MatrixPtr s2(vyk_vector_new(k));
        // Reloading A makes the second call start from the original input whatever the first call
        // left in it.
        vyk_matrix_set(A.get(), c.data() + 2, 0);
        ASSERT_EQ(vyk_matrix_svd(A.get(), nullptr, s2.get(), nullptr), 1);
        for (int i = 0; i < k; ++i) {
            EXPECT_NEAR(s2->data[i], s->data[i], 1e-13);
            // Singular vectors are fixed only up to sign, so absolute values are compared.
            EXPECT_NEAR(std::fabs(at(A.get(), i, 0)), std::fabs(at(Qt.get(), i, 0)), 1e-12);
        }
    }
}

TEST(Matrix, SvdArgumentChecks)
{
    MatrixPtr A(vyk_matrix_new(4, 3)), P(vyk_matrix_new(4, 4)), Qt(vyk_matrix_new(3, 3));
    MatrixPtr short_s(vyk_vector_new(2)), wrong_P(vyk_matrix_new(3, 3)), s(vyk_vector_new(3));
    vyk_matrix_identity(A.get());
    // Each call breaks one rule (s shorter than min(4, 3), P not 4×4, Qt not 3×3, then a NaN at
    // element (0, 1)) and must return 0.
    EXPECT_EQ(vyk_matrix_svd(A.get(), P.get(), short_s.get(), Qt.get()), 0);
    EXPECT_EQ(vyk_matrix_svd(A.get(), wrong_P.get(), s.get(), Qt.get()), 0);
    EXPECT_EQ(vyk_matrix_svd(A.get(), P.get(), s.get(), P.get()), 0); // Qt must be 3x3
    A->data[4] = NAN;
    EXPECT_EQ(vyk_matrix_svd(A.get(), P.get(), s.get(), Qt.get()), 0);
}

TEST(Vector, NormAgainstNumpyWithoutOverflow)
{
    MatrixPtr v(vyk_vector_new(2));
    const double big[] = { 1e200, 1e200 };
    vyk_vector_set(v.get(), big);
    // Squaring 1e200 overflows a double, so getting √2·1e200 rather than infinity requires the
    // norm not to form the squares directly.
    EXPECT_DOUBLE_EQ(vyk_vector_norm(v.get()), 1.4142135623730951e200);
    const double small[] = { 3, 4 };
    vyk_vector_set(v.get(), small);
    EXPECT_EQ(vyk_vector_norm(v.get()), 5);
    // Each "norm" row holds the length n, n values, then the reference norm; the ratio keeps the
    // tolerance relative across scales.
    for (const LinalgCase& c : linalg_cases("norm")) {
        const int n = int(c[0]);
        MatrixPtr w(vyk_vector_new(n));
        vyk_vector_set(w.get(), c.data() + 1);
        EXPECT_NEAR(vyk_vector_norm(w.get()) / c[1 + n], 1, 1e-14);
    }
}

TEST(Vector, ElementWiseUseTheOutputLength)
{
    MatrixPtr a(vyk_vector_new(3)), b(vyk_vector_new(3)), out(vyk_vector_new(2));
    const double av[] = { 1, 2, 3 }, bv[] = { 10, 20, 30 };
    vyk_vector_set(a.get(), av);
    vyk_vector_set(b.get(), bv);
    // The length-2 output sets how many elements are computed, here 1 + 10 and 2 + 20; likewise 2
    // − 20 = −18 and −2·2 = −4.
    vyk_vector_add(out.get(), a.get(), b.get());
    EXPECT_TRUE(out->data[0] == 11 && out->data[1] == 22);
    vyk_vector_sub(out.get(), a.get(), b.get());
    EXPECT_EQ(out->data[1], -18);
    vyk_vector_scale(out.get(), -2, a.get());
    EXPECT_EQ(out->data[1], -4);
    // Growing keeps the existing values and zero-fills the new ones.
    EXPECT_EQ(vyk_vector_resize(a.get(), 5), 1);
    EXPECT_TRUE(a->data[2] == 3 && a->data[4] == 0);
}

// Internal to libvyk: the algorithms that mat3.cpp and mat4.cpp share, written once for an N x N
// column-major matrix of doubles (row r, column c at index N·c + r). Not part of the public API.
// Everything works on the caller's storage and keeps no state; any thread may call it.
#pragma once

#include "libvyk/math_types.h"

#include <cmath>
#include <utility>

namespace vyk_detail {

// Coefficients of the binomial series of (1 + x)^(-1/2).
inline constexpr double kInvSqrtSeries[10] = { 1.0, -0.5, 0.375, -0.3125, 0.2734375, -0.24609375,
    0.2255859375, -0.20947265625, 0.196380615234375, -0.1854705810546875 };

// Element (r, c) of x · y: the products summed in index order, spelled out at compile time so the
// compiler sees the same straight-line sum a hand-written one would give it.
template <int N, int... K>
inline double product_element(const double* x, const double* y, int r, int c, std::integer_sequence<int, K...>)
{
    return (... + (x[N * K + r] * y[N * c + K]));
}

// out = x · y; out may alias either factor.
template <int N> void mul(double* out, const double* x, const double* y)
{
    double t[N * N];
    for (int c = 0; c < N; ++c) {
        for (int r = 0; r < N; ++r)
            t[N * c + r] = product_element<N>(x, y, r, c, std::make_integer_sequence<int, N> {});
    }
    for (int i = 0; i < N * N; ++i)
        out[i] = t[i];
}

template <int N> void transpose(double* m)
{
    for (int c = 1; c < N; ++c) {
        for (int r = 0; r < c; ++r) {
            const double t = m[N * c + r];
            m[N * c + r] = m[N * r + c];
            m[N * r + c] = t;
        }
    }
}

// m += u vᵀ.
template <int N> void add_outer(double* m, const double* u, const double* v)
{
    for (int c = 0; c < N; ++c) {
        for (int r = 0; r < N; ++r)
            m[N * c + r] += u[r] * v[c];
    }
}

// Sum of the squared element differences; b null compares with zero.
template <int N> double distance_sq(const double* a, const double* b)
{
    double s = 0.0;
    for (int i = 0; i < N * N; ++i) {
        const double d = b ? a[i] - b[i] : a[i];
        s += d * d;
    }
    return s;
}

// m = m · R for a linear map R of the first three coordinates given as its 3x3 columns r (index
// 3c + r): only the first three columns of m change.
template <int N> void post_multiply_3x3(double* m, const double* r)
{
    double out[3 * N];
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < N; ++row)
            out[N * c + row] = m[row] * r[3 * c] + m[N + row] * r[3 * c + 1] + m[2 * N + row] * r[3 * c + 2];
    }
    for (int i = 0; i < 3 * N; ++i)
        m[i] = out[i];
}

// The 3x3 rotation (columns) by angle about the coordinate axis Axis: 0 (x), 1 (y) or 2 (z).
template <int Axis> void coordinate_rotation(double angle, double* r)
{
    const double c = std::cos(angle), s = std::sin(angle);
    // The two coordinates the rotation mixes, in the right-handed order.
    constexpr int a = (Axis + 1) % 3, b = (Axis + 2) % 3;
    for (int i = 0; i < 9; ++i)
        r[i] = i % 4 == 0 ? 1.0 : 0.0;
    r[3 * a + a] = c;
    r[3 * a + b] = s;
    r[3 * b + a] = -s;
    r[3 * b + b] = c;
}

// Scales the first three columns of m by x, y and z.
template <int N> void scale_axes(double* m, double x, double y, double z)
{
    for (int r = 0; r < N; ++r) {
        m[r] *= x;
        m[N + r] *= y;
        m[2 * N + r] *= z;
    }
}

// In-place inverse by Gauss-Jordan elimination with full pivoting. Returns 0, leaving m partly
// reduced, once the running product of the pivots falls below min_det in magnitude (or is NaN).
template <int N> int invert_in_place(double* m, double min_det)
{
    // a(i, j) is element N·i + j; the elimination is symmetric in i and j.
    auto a = [m](int i, int j) -> double& { return m[N * i + j]; };
    int p[N], q[N];
    double det = 1.0;
    for (int k = 0; k < N; ++k) {
        double pivot = a(k, k);
        p[k] = k;
        q[k] = k;
        for (int i = k; i < N; ++i) {
            for (int j = k; j < N; ++j) {
                if (std::fabs(a(i, j)) > std::fabs(pivot)) {
                    pivot = a(i, j);
                    p[k] = i;
                    q[k] = j;
                }
            }
        }
        det *= pivot;
        if (!(std::fabs(det) >= min_det))
            return 0;
        if (p[k] != k) {
            for (int j = 0; j < N; ++j) {
                const double t = a(k, j);
                a(k, j) = a(p[k], j);
                a(p[k], j) = -t;
            }
        }
        if (q[k] != k) {
            for (int i = 0; i < N; ++i) {
                const double t = a(i, k);
                a(i, k) = a(i, q[k]);
                a(i, q[k]) = -t;
            }
        }
        for (int i = 0; i < N; ++i) {
            if (i != k)
                a(i, k) /= -pivot;
        }
        for (int i = 0; i < N; ++i) {
            if (i == k)
                continue;
            for (int j = 0; j < N; ++j) {
                if (j != k)
                    a(i, j) += a(i, k) * a(k, j);
            }
        }
        for (int j = 0; j < N; ++j) {
            if (j != k)
                a(k, j) /= pivot;
        }
        a(k, k) = 1.0 / pivot;
    }
    for (int k = N - 2; k >= 0; --k) {
        if (q[k] != k) {
            for (int j = 0; j < N; ++j) {
                const double t = a(k, j);
                a(k, j) = -a(q[k], j);
                a(q[k], j) = t;
            }
        }
        if (p[k] != k) {
            for (int i = 0; i < N; ++i) {
                const double t = a(i, k);
                a(i, k) = -a(i, p[k]);
                a(i, p[k]) = t;
            }
        }
    }
    return 1;
}

// M = M · (MᵀM)^(-1/2), the inverse square root taken as the first n terms (at most 10) of its
// binomial series; n <= 1 leaves M as it is. Mat is VykMat3 or VykMat4, mul and transpose are its
// vyk_mat*_mul and vyk_mat*_transpose, identity its identity matrix.
template <int N, typename Mat>
void orthonormalize(Mat* M, int n, const Mat& identity, void (*mul)(Mat*, const Mat*, const Mat*),
    void (*transpose)(Mat*))
{
    if (n > 10)
        n = 10;
    if (n <= 1)
        return;
    Mat X, S = identity, T = identity, Mt = *M;
    transpose(&Mt);
    mul(&X, &Mt, M);
    for (int i = 0; i < N * N; i += N + 1)
        X.m[i] -= 1.0;
    for (int i = 1; i < n; ++i) {
        mul(&T, &T, &X);
        for (int e = 0; e < N * N; ++e)
            S.m[e] += kInvSqrtSeries[i] * T.m[e];
    }
    mul(M, M, &S);
}

// The 3x3 rotation (columns, index 3c + r) of a quaternion, scaled by 2/|q|² so that non-unit
// quaternions are normalised implicitly; a quaternion with |q|² below tiny leaves only the identity
// part.
inline void quat_rotation(const VykQuat* q, double tiny, double* r)
{
    const double x = q->x, y = q->y, z = q->z, w = q->w;
    const double n = x * x + y * y + z * z + w * w;
    const double s = std::fabs(n) < tiny ? 1.0 : 2.0 / n;
    const double xx = s * x * x, yy = s * y * y, zz = s * z * z;
    const double xy = s * x * y, xz = s * x * z, yz = s * y * z;
    const double wx = s * w * x, wy = s * w * y, wz = s * w * z;
    r[0] = 1 - (yy + zz);
    r[1] = xy + wz;
    r[2] = xz - wy;
    r[3] = xy - wz;
    r[4] = 1 - (xx + zz);
    r[5] = yz + wx;
    r[6] = xz + wy;
    r[7] = yz - wx;
    r[8] = 1 - (xx + yy);
}

// The 3x3 rotation (columns) by angle about axis, which is taken to be of unit length.
inline void axis_rotation(const VykVec3* axis, double angle, double* r)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis->x, y = axis->y, z = axis->z;
    const double rot[9] = { t * x * x + c, t * x * y + z * s, t * x * z - y * s, t * x * y - z * s,
        t * y * y + c, t * y * z + x * s, t * x * z + y * s, t * y * z - x * s, t * z * z + c };
    for (int i = 0; i < 9; ++i)
        r[i] = rot[i];
}

} // namespace vyk_detail

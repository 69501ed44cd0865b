#include "calibration/numeric.h"

#include "libvyk/matrix.h"
#include "libvyk/random.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Coefficients and discriminants below this magnitude count as zero in the root solvers.
constexpr double kRootZero = 1e-24;

// 1 + eps no longer exceeds 1 for the eps found by halving; its square root is the relative
// precision the minimiser can resolve near a smooth minimum.
double sqrt_machine_epsilon()
{
    volatile double eps = 1.0;
    volatile double sum;
    do {
        eps = eps / 2.0;
        sum = 1.0 + eps;
    } while (sum > 1.0);
    return std::sqrt(eps);
}

} // namespace

int vyk_solve_quadratic(double a, double b, double c, int* count, double out[2])
{
    if (std::fabs(a) <= kRootZero) {
        if (b == 0.0) {
            // Neither quadratic nor linear: no root rather than an infinity or a NaN.
            *count = 0;
            return 0;
        }
        *count = 1;
        out[0] = -c / b;
        return 1;
    }
    const double h = -b / (2.0 * a);
    const double ba = b / a;
    const double disc = ba * ba / 4.0 - c / a;
    if (disc < 0.0) {
        *count = 0;
        out[0] = h;
        out[1] = std::sqrt(-disc);
        return 0;
    }
    *count = 2;
    // The root of larger magnitude first; the other from the product of the roots, which avoids
    // the cancellation of h - sqrt(disc).
    out[0] = b > 0.0 ? h - std::sqrt(disc) : h + std::sqrt(disc);
    out[1] = std::fabs(out[0]) > kRootZero ? c / (a * out[0]) : out[0];
    return 1;
}

void vyk_solve_cubic(double a, double b, double c, double d, int* count, double out[3])
{
    if (std::fabs(a) < kRootZero) {
        vyk_solve_quadratic(b, c, d, count, out);
        return;
    }
    const double p = b / a, q = c / a, r = d / a;
    const double R = (2.0 * p * p * p - 9.0 * p * q + 27.0 * r) / 54.0;
    const double Q = (p * p - 3.0 * q) / 9.0;
    const double Q3 = Q * Q * Q;
    if (R * R - Q3 <= 0.0) {
        *count = 3;
        // Rounding can push the cosine just outside [-1, 1], and a triple root gives 0/0; in
        // that case sqrt(Q) is 0 and the angle does not matter.
        const double cosine = Q3 > 0.0 ? std::clamp(R / std::sqrt(Q3), -1.0, 1.0) : 0.0;
        const double theta = std::acos(cosine);
        const double k = -2.0 * std::sqrt(Q);
        out[0] = k * std::cos(theta / 3.0) - p / 3.0;
        out[1] = k * std::cos((theta + 6.28318530717958) / 3.0) - p / 3.0;
        out[2] = k * std::cos((theta + 12.56637061435916) / 3.0) - p / 3.0;
        return;
    }
    *count = 1;
    double s = std::cbrt(std::sqrt(R * R - Q3) + std::fabs(R));
    s = s + Q / s;
    out[0] = R < 0.0 ? s - p / 3.0 : -s - p / 3.0;
}

void vyk_solve_quartic(double a, double b, double c, double d, double e, int* count, double out[4])
{
    if (std::fabs(a) < kRootZero) {
        vyk_solve_cubic(b, c, d, e, count, out);
        return;
    }
    if (a != 1.0) {
        b /= a;
        c /= a;
        d /= a;
        e /= a;
    }
    int ny = 0;
    double y3[3];
    vyk_solve_cubic(1.0, -c, b * d - 4.0 * e, 4.0 * c * e - b * b * e - d * d, &ny, y3);
    const double y = y3[0];

    // The quartic is (x^2 + b/2 x + y/2)^2 - (R x + S)^2 with R^2 = t and S^2 = y^2/4 - e. Quartics
    // whose roots pair up into equal sums (every biquadratic, roots in arithmetic progression)
    // have t = 0 exactly, and rounding in y then decides the sign of t: a t within the rounding of
    // the terms it comes from counts as zero, so that such a quartic neither loses its four roots
    // nor takes the square root of noise for R.
    double t = b * b / 4.0 - c + y;
    if (std::fabs(t) <= kRootZero || std::fabs(t) <= 1e-12 * (b * b / 4.0 + std::fabs(c) + std::fabs(y)))
        t = 0.0;
    *count = 0;
    const double shift = -b / 4.0;
    if (t > 0.0) {
        const double R = std::sqrt(t);
        const double A = 3.0 * b * b / 4.0 - R * R - 2.0 * c;
        // B = (4bc - 8d - b^3) / (4R) is 0/0 as t approaches zero; 4S - bR is the same value
        // (2RS = by/2 - d fixes the sign of S) and tends continuously to the case t = 0 below.
        const double S = std::copysign(std::sqrt(std::max(y * y / 4.0 - e, 0.0)), b * y / 2.0 - d);
        const double B = 4.0 * S - b * R;
        double D2 = A + B, E2 = A - B;
        if (std::fabs(D2) <= kRootZero)
            D2 = 0.0;
        if (std::fabs(E2) <= kRootZero)
            E2 = 0.0;
        if (D2 >= 0.0) {
            const double D = std::sqrt(D2);
            out[(*count)++] = shift + (R + D) / 2.0;
            out[(*count)++] = shift + (R - D) / 2.0;
        }
        if (E2 >= 0.0) {
            const double E = std::sqrt(E2);
            out[(*count)++] = shift + (E - R) / 2.0;
            out[(*count)++] = shift - (R + E) / 2.0;
        }
        return;
    }
    if (t < 0.0)
        return;
    double w = y * y - 4.0 * e;
    if (w < -kRootZero)
        return;
    w = 2.0 * std::sqrt(std::max(w, 0.0));
    const double A = 3.0 * b * b / 4.0 - 2.0 * c;
    // A value within the rounding of A and w is a double root, not a missing pair: x^4 - 4x^2 has
    // A - w = 0 exactly and must keep its root 0.
    const double zero = std::max(kRootZero, 1e-12 * (std::fabs(A) + w));
    if (A + w > -zero) {
        const double D = std::sqrt(std::max(A + w, 0.0));
        out[(*count)++] = shift + D / 2.0;
        out[(*count)++] = shift - D / 2.0;
    }
    if (A - w > -zero) {
        const double E = std::sqrt(std::max(A - w, 0.0));
        out[(*count)++] = shift + E / 2.0;
        out[(*count)++] = shift - E / 2.0;
    }
}

int vyk_least_squares_raw(const VykLinearSystem* system)
{
    if (!system || !system->a || !system->b || system->m <= 0 || system->n <= 0)
        return 0;
    const lapack_int m = system->m, n = system->n;
    const lapack_int ldb = std::max(m, n);
    std::vector<double> work(2 * (static_cast<size_t>(std::min(m, n)) + 8 * static_cast<size_t>(ldb)));
    const lapack_int info = LAPACKE_dgels_work(LAPACK_COL_MAJOR, system->transpose == 1 ? 'T' : 'N', m, n, 1,
        system->a, m, system->b, ldb, work.data(), static_cast<lapack_int>(work.size()));
    return info == 0;
}

int vyk_least_squares(VykMatrix* A, VykMatrix* B)
{
    if (!A || !B || !A->data || !B->data || B->rows != A->rows || B->cols != 1 || A->rows <= 0
        || A->cols <= 0)
        return 0;
    // LAPACK writes n solution values into B and reads it with leading dimension max(m, n).
    if (A->cols > A->rows && !vyk_matrix_resize(B, A->cols, 1))
        return 0;
    const VykLinearSystem system { A->rows, A->cols, A->data, B->data, 0 };
    return vyk_least_squares_raw(&system);
}

double vyk_gaussian(double sigma, double x)
{
    return std::exp(-x * x / (2.0 * sigma * sigma));
}

namespace {

// Uniform in [-1, 1) from one 15-bit draw.
double random_unit()
{
    return vyk_rand() / 16384.0 - 1.0;
}

// The second deviate of each Box-Muller pair, kept per thread like the generator's state.
thread_local bool g_normal_cached = false;
thread_local double g_normal_value = 0.0;

} // namespace

double vyk_random_uniform(double scale)
{
    return random_unit() * scale;
}

double vyk_random_normal(double sigma)
{
    if (g_normal_cached) {
        g_normal_cached = false;
        return sigma * g_normal_value;
    }
    double u, v, s;
    do {
        u = random_unit();
        v = random_unit();
        s = u * u + v * v;
    } while (s >= 1.0 || s <= 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    g_normal_value = u * f;
    g_normal_cached = true;
    return sigma * v * f;
}

double vyk_fmin(double a, double b, VykObjective f, void* user, double tol)
{
    const double golden = 0.5 * (3.0 - std::sqrt(5.0));
    const double eps = sqrt_machine_epsilon();

    double v = a + golden * (b - a);
    double w = v, x = v;
    double d = 0.0, e = 0.0;
    double fx = f(x, user);
    double fv = fx, fw = fx;

    for (;;) {
        const double xm = 0.5 * (a + b);
        const double tol1 = eps * std::fabs(x) + tol / 3.0;
        const double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a))
            break;

        bool golden_step = true;
        if (std::fabs(e) > tol1) {
            // Parabola through (v, fv), (w, fw), (x, fx); its step is p / q.
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            r = e;
            e = d;
            // Accept the parabolic step only when it stays inside [a, b] and is less than half
            // the step before last, which guarantees progress.
            if (std::fabs(p) < std::fabs(0.5 * q * r) && p > q * (a - x) && p < q * (b - x)) {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = xm >= x ? tol1 : -tol1;
                golden_step = false;
            }
        }
        if (golden_step) {
            e = x >= xm ? a - x : b - x;
            d = golden * e;
        }

        const double u = std::fabs(d) >= tol1 ? x + d : x + (d >= 0.0 ? tol1 : -tol1);
        const double fu = f(u, user);

        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    return x;
}

double vyk_minimize_brent(VykObjective f, void* user, double b, double a, double tol)
{
    return vyk_fmin(a, b, f, user, tol);
}

#include "calibration/conic.h"

#include "calibration/numeric.h"

#include "libvyk/matrix.h"
#include "libvyk/stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kDegree = 0.017453292519943295;

struct MatrixDeleter {
    void operator()(VykMatrix* A) const { vyk_matrix_free(A); }
};
using MatrixPtr = std::unique_ptr<VykMatrix, MatrixDeleter>;

bool all_finite_or_nan(const double* v, int n)
{
    // A not-a-number coefficient passes, as the callers' later tests reject it.
    for (int i = 0; i < n; ++i)
        if (std::isinf(v[i]))
            return false;
    return true;
}

double frobenius(const VykMat3* M)
{
    double s = 0.0;
    for (double e : M->m)
        s += e * e;
    return std::sqrt(s);
}

void divide_by_norm(VykMat3* M)
{
    const double n = frobenius(M);
    if (n > 0.0)
        for (double& e : M->m)
            e /= n;
}


// Semi-axes and angle of the centred ellipse A x^2 + B xy + C y^2 = 1; false when it is none.
bool centred_axes(double A, double B, double C, double* a, double* b, double* angle)
{
    const double q = 0.5 * B;
    const double mid = 0.5 * (A + C), rad = std::hypot(0.5 * (A - C), q);
    const double small = mid - rad, large = mid + rad;
    if (!(small > 0.0))
        return false;
    *a = 1.0 / std::sqrt(small);
    *b = 1.0 / std::sqrt(large);
    const double v1x = q, v1y = small - A, v2x = small - C, v2y = q;
    if (v1x * v1x + v1y * v1y >= v2x * v2x + v2y * v2y)
        *angle = v1x != 0.0 || v1y != 0.0 ? std::atan2(v1y, v1x) : 0.0;
    else
        *angle = std::atan2(v2y, v2x);
    return true;
}

// Squared distance from (u, v), given in the ellipse's own frame, to x^2/a^2 + y^2/b^2 = 1. By
// symmetry the first quadrant suffices, with the larger semi-axis e0 along x. With z = y / e and
// r0 = (e0 / e1)^2, the foot point is x = r0 y0 / (w + r0 - 1), y = y1 / w for the root w of
// G(w) = (r0 z0 / (w + r0 - 1))^2 + (z1 / w)^2 - 1 in [z1, hypot(r0 z0, z1)]. The unknown w is
// the Lagrange multiplier plus 1: for a point inside near the long axis the root lies a few times
// z1 above 0, where the multiplier itself would have no digits left. G falls and is convex for
// w > 0, so Newton's steps taken from the left of the root approach it monotonically; the first
// step from w = 1 lands there (a tangent of a convex function stays below it). Should rounding
// throw a step out of the bracket, the bracket is halved instead.
double local_distance_sq(double a, double b, double u, double v)
{
    double e0 = std::fabs(a), e1 = std::fabs(b), y0 = std::fabs(u), y1 = std::fabs(v);
    if (e0 < e1) {
        std::swap(e0, e1);
        std::swap(y0, y1);
    }
    if (!(e1 > 0.0)) {
        // A segment on the x axis.
        const double dx = std::fmax(y0 - e0, 0.0);
        return dx * dx + y1 * y1;
    }
    if (y1 > 0.0) {
        if (y0 > 0.0) {
            const double z0 = y0 / e0, z1 = y1 / e1, r0 = (e0 / e1) * (e0 / e1);
            const double shift = (e0 - e1) * (e0 + e1) / (e1 * e1); // r0 - 1 without cancellation
            // G(lo) >= 0 >= G(hi); the upper end hypot(r0 z0, z1) is only worked out when needed.
            double lo = z1, hi = std::numeric_limits<double>::infinity();
            double w = 1.0;
            bool newton = true; // w is where a Newton step landed, so at or left of the root
            for (int step = 0; step < 2200; ++step) {
                const double n0 = r0 * z0 / (w + shift), n1 = z1 / w;
                const double g = n0 * n0 + n1 * n1 - 1.0;
                if (g > 0.0) {
                    if (w > lo)
                        lo = w;
                } else {
                    if (step > 0 && newton)
                        break; // reached the root from the left
                    hi = w;
                }
                const double dg = -2.0 * (n0 * n0 / (w + shift) + n1 * n1 / w);
                double next = w - g / dg;
                newton = next >= lo && next <= hi;
                if (!newton) {
                    if (step == 0 && next < lo) {
                        next = lo;
                        newton = true;
                    } else {
                        if (hi == std::numeric_limits<double>::infinity())
                            hi = std::hypot(r0 * z0, z1);
                        next = 0.5 * (lo + hi);
                    }
                }
                if (step > 0 && !(std::fabs(next - w) > 1e-16 * w))
                    break;
                w = next;
            }
            const double x0 = r0 * y0 / (w + shift), x1 = y1 / w;
            return (x0 - y0) * (x0 - y0) + (x1 - y1) * (x1 - y1);
        }
        return (y1 - e1) * (y1 - e1);
    }
    const double numerator = e0 * y0, denominator = (e0 - e1) * (e0 + e1);
    if (numerator < denominator) {
        const double x0 = e0 * numerator / denominator, q = x0 / e0;
        const double x1 = e1 * std::sqrt(std::fmax(1.0 - q * q, 0.0));
        return (x0 - y0) * (x0 - y0) + x1 * x1;
    }
    return (y0 - e0) * (y0 - e0);
}

// Unit circle at the transfer error's 16 sample parameters, as vyk_ellipse_sample places them.
struct SampleCircle {
    double c[16], s[16];
    SampleCircle()
    {
        for (int i = 0; i < 16; ++i) {
            c[i] = std::cos(i * 360.0 / 16 * kDegree);
            s[i] = std::sin(i * 360.0 / 16 * kDegree);
        }
    }
};

} // namespace

void vyk_ellipse_set(VykEllipse* ellipse, const VykVec2* axes, const VykVec2* centre, double angle)
{
    ellipse->axes = *axes;
    ellipse->centre = *centre;
    ellipse->angle = angle;
}

void vyk_ellipse_copy(VykEllipse* dest, const VykEllipse* source)
{
    *dest = *source;
}

void vyk_ellipse_scale(VykEllipse* ellipse, double factor)
{
    ellipse->axes.x *= factor;
    ellipse->axes.y *= factor;
    ellipse->centre.x *= factor;
    ellipse->centre.y *= factor;
}

int vyk_ellipse_contains(const VykEllipse* ellipse, const VykVec2* point)
{
    const double c = std::cos(ellipse->angle), s = std::sin(ellipse->angle);
    const double dx = point->x - ellipse->centre.x, dy = point->y - ellipse->centre.y;
    const double u = (c * dx + s * dy) / ellipse->axes.x;
    const double v = (c * dy - s * dx) / ellipse->axes.y;
    return u * u + v * v <= 1.0 ? 1 : 0;
}

void vyk_ellipse_point_at(VykVec2* out, const VykEllipse* ellipse, double t)
{
    const double c = std::cos(ellipse->angle), s = std::sin(ellipse->angle);
    const double x = ellipse->axes.x * std::cos(t), y = ellipse->axes.y * std::sin(t);
    *out = { ellipse->centre.x + c * x - s * y, ellipse->centre.y + s * x + c * y };
}

void vyk_ellipse_sample(int n, VykVec2* out, const VykEllipse* ellipse, double amplitude)
{
    for (int i = 0; i < n; ++i) {
        vyk_ellipse_point_at(&out[i], ellipse, i * 360.0 / n * kDegree);
        out[i].x += vyk_random_uniform(amplitude);
        out[i].y += vyk_random_uniform(amplitude);
    }
}

void vyk_ellipse_quadratic(const VykEllipse* ellipse, double* A, double* B, double* C)
{
    // [[A, B/2], [B/2, C]] = R(angle) diag(1/a^2, 1/b^2) R(-angle).
    const double c = std::cos(ellipse->angle), s = std::sin(ellipse->angle);
    const double ia = 1.0 / (ellipse->axes.x * ellipse->axes.x);
    const double ib = 1.0 / (ellipse->axes.y * ellipse->axes.y);
    *A = c * c * ia + s * s * ib;
    *B = 2.0 * c * s * (ia - ib);
    *C = s * s * ia + c * c * ib;
}

double vyk_conic_distance(const VykVec2* point, double A, double B, double C)
{
    const double px = point->x, py = point->y;
    // An ellipse is measured in its own frame by the foot-point iteration of
    // vyk_ellipse_distance, which holds its accuracy at every size and shape. (The quartic below
    // does not: its leading coefficient shrinks with the twelfth power of the ellipse's size, so
    // on ellipses hundreds of pixels across it falls under the root solver's absolute threshold,
    // the solver drops to a lower degree and the foot points are lost.)
    double a, b, angle;
    if (centred_axes(A, B, C, &a, &b, &angle)) {
        const double c = std::cos(angle), s = std::sin(angle);
        return std::sqrt(local_distance_sq(a, b, c * px + s * py, c * py - s * px));
    }
    // Other conics: the foot points lie on the conic and on its normal through the point;
    // eliminating y leaves a quartic in x whose real roots give the candidates.
    const double g = B * B - 4.0 * A * C;
    const double h = 2.0 * B * g;
    const double l = 2.0 * C * g * py;
    const double m = 4.0 * B * C;
    const double o = g + B * B + 4.0 * C * C;
    const double r = 2.0 * C * (B * py - 2.0 * C * px);
    const double u = o * o;
    const double w = o * r;
    int count = 0;
    double roots[4];
    vyk_solve_quartic(h * h - g * u, 2.0 * h * l - 2.0 * g * w, l * l + 2.0 * h * m - g * r * r - 4.0 * C * u,
        2.0 * l * m - 8.0 * C * w, m * m - 4.0 * C * r * r, &count, roots);
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](double x, double y) { best = std::fmin(best, std::hypot(px - x, py - y)); };
    for (int i = 0; i < count; ++i) {
        const double x = roots[i];
        const double F = o * x + r;
        if (std::fabs(F) >= 1e-16) {
            consider(x, ((x * (x * h + l) + m) / F - B * x) / (2.0 * C));
        } else {
            const double G = g * x * x + 4.0 * C;
            const double H = G < 0.0 ? std::numeric_limits<double>::infinity() : std::sqrt(G);
            consider(x, (H - B * x) / (2.0 * C));
            consider(x, (-B * x - H) / (2.0 * C));
        }
    }
    return count > 0 ? best : 0.0;
}

double vyk_ellipse_distance(const VykEllipse* ellipse, const VykVec2* point)
{
    return std::sqrt(vyk_ellipse_distance_sq(ellipse, point));
}

double vyk_ellipse_distance_sq(const VykEllipse* ellipse, const VykVec2* point)
{
    const double c = std::cos(ellipse->angle), s = std::sin(ellipse->angle);
    const double dx = point->x - ellipse->centre.x, dy = point->y - ellipse->centre.y;
    return local_distance_sq(ellipse->axes.x, ellipse->axes.y, c * dx + s * dy, c * dy - s * dx);
}

void vyk_ellipse_transfer_distances(
    const VykMat3* H, const VykEllipse* model, const VykEllipse* image, double out[16])
{
    // The samples of vyk_ellipse_sample without noise, taken from a table: nothing is drawn from
    // the random sequence, so the measure is a pure function of its arguments.
    static const SampleCircle circle;
    const double mc = std::cos(model->angle), ms = std::sin(model->angle);
    const double ic = std::cos(image->angle), is = std::sin(image->angle);
    const double a = image->axes.x, b = image->axes.y;
    const double* h = H->m;
    for (int i = 0; i < 16; ++i) {
        const double x = model->axes.x * circle.c[i], y = model->axes.y * circle.s[i];
        const double px = model->centre.x + mc * x - ms * y, py = model->centre.y + ms * x + mc * y;
        const double w = h[2] * px + h[5] * py + h[8];
        const double qx = (h[0] * px + h[3] * py + h[6]) / w - image->centre.x;
        const double qy = (h[1] * px + h[4] * py + h[7]) / w - image->centre.y;
        const double u = ic * qx + is * qy, v = ic * qy - is * qx;
        const double d = std::sqrt(local_distance_sq(a, b, u, v));
        out[i] = (u / a) * (u / a) + (v / b) * (v / b) < 1.0 ? -d : d;
    }
}

double vyk_ellipse_transfer_error(const VykMat3* H, const VykEllipse* model, const VykEllipse* image)
{
    double d[16];
    vyk_ellipse_transfer_distances(H, model, image, d);
    double sum = 0.0;
    for (double e : d)
        sum += e * e;
    return sum * 0.0625;
}

void vyk_ellipse_centres(int n, VykVec2* out, const VykEllipse* ellipses)
{
    for (int i = 0; i < n; ++i)
        out[i] = ellipses[i].centre;
}

int vyk_ellipse_write(const VykEllipse* ellipse, VykStream* stream)
{
    vyk_stream_write_double(stream, ellipse->axes.x);
    vyk_stream_write_double(stream, ellipse->axes.y);
    vyk_stream_write_double(stream, ellipse->centre.x);
    vyk_stream_write_double(stream, ellipse->centre.y);
    vyk_stream_write_double(stream, ellipse->angle);
    return vyk_stream_error(stream) ? 0 : 1;
}

int vyk_ellipse_read(VykEllipse* ellipse, VykStream* stream)
{
    ellipse->axes.x = vyk_stream_read_double(stream);
    ellipse->axes.y = vyk_stream_read_double(stream);
    ellipse->centre.x = vyk_stream_read_double(stream);
    ellipse->centre.y = vyk_stream_read_double(stream);
    ellipse->angle = vyk_stream_read_double(stream);
    return vyk_stream_error(stream) ? 0 : 1;
}

int vyk_ellipse_fit(VykEllipse* out, int n, const VykVec2* points)
{
    if (n <= 4)
        return 0;
    VykVec2 mean { 0.0, 0.0 };
    for (int i = 0; i < n; ++i) {
        mean.x += points[i].x;
        mean.y += points[i].y;
    }
    mean.x /= n;
    mean.y /= n;
    std::vector<VykVec2> shifted(static_cast<size_t>(n));
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        shifted[i] = { points[i].x - mean.x, points[i].y - mean.y };
        s = std::fmax(s, std::hypot(shifted[i].x, shifted[i].y));
    }
    if (s == 0.0)
        return 0;
    for (VykVec2& p : shifted) {
        p.x /= s;
        p.y /= s;
    }
    double conic[6];
    if (!vyk_conic_fit5(n, shifted.data(), conic))
        return 0;
    conic[5] = 1.0;
    const int ok = vyk_conic_to_ellipse(out, conic);
    vyk_ellipse_scale(out, s);
    out->centre.x += mean.x;
    out->centre.y += mean.y;
    return ok;
}

void vyk_conic_design5(int n, const VykVec2* points, double* out)
{
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        out[i] = x * x;
        out[i + n] = x * y;
        out[i + 2 * n] = y * y;
        out[i + 3 * n] = x;
        out[i + 4 * n] = y;
    }
}

void vyk_conic_design6(int n, const VykVec2* points, double* out)
{
    vyk_conic_design5(n, points, out);
    for (int i = 0; i < n; ++i)
        out[i + 5 * n] = 1.0;
}

int vyk_conic_fit5(int n, const VykVec2* points, double out[5])
{
    if (n < 5)
        return 0;
    MatrixPtr A(vyk_matrix_new(n, 5)), b(vyk_matrix_new(n, 1));
    if (!A || !b)
        return 0;
    vyk_conic_design5(n, points, A->data);
    for (int i = 0; i < n; ++i)
        b->data[i] = -1.0;
    if (!vyk_least_squares(A.get(), b.get()))
        return 0;
    for (int i = 0; i < 5; ++i)
        out[i] = b->data[i];
    return all_finite_or_nan(out, 5) ? 1 : 0;
}

int vyk_conic_fit6(int n, const VykVec2* points, double out[6])
{
    if (n < 5)
        return 0;
    MatrixPtr D(vyk_matrix_new(n, 6));
    if (!D)
        return 0;
    vyk_conic_design6(n, points, D->data);
    if (n == 5) {
        // Five rows leave the null space undetermined by LAPACK's thin factors; the square normal
        // matrix has the same null space and a full set of right vectors.
        MatrixPtr M(vyk_matrix_new(6, 6)), Dt(vyk_matrix_clone(D.get()));
        if (!M || !Dt || !vyk_matrix_transpose(Dt.get()))
            return 0;
        vyk_matrix_mul(M.get(), Dt.get(), D.get());
        D = std::move(M);
    }
    MatrixPtr sigma(vyk_matrix_new(6, 1)), Vt(vyk_matrix_new(6, 6));
    if (!sigma || !Vt || !vyk_matrix_svd(D.get(), nullptr, sigma.get(), Vt.get()))
        return 0;
    for (int j = 0; j < 6; ++j)
        out[j] = Vt->data[5 + 6 * j];
    return all_finite_or_nan(out, 6) ? 1 : 0;
}

int vyk_conic_to_ellipse(VykEllipse* out, const double conic[6])
{
    const double A = conic[0], B = conic[1], C = conic[2], D = conic[3], E = conic[4], F = conic[5];
    const double hb = 0.5 * B;
    const double d = A * C - hb * hb;
    if (!(d > 0.0))
        return 0;
    const double x0 = (C * (-0.5 * D) - hb * (-0.5 * E)) / d;
    const double y0 = (A * (-0.5 * E) - hb * (-0.5 * D)) / d;
    // Centred, the conic reads A x^2 + B xy + C y^2 = -k. It is a real ellipse only when -k has
    // the sign of the (definite) quadratic part; k = 0 leaves a single point.
    const double k = F + 0.5 * (D * x0 + E * y0);
    if (!(k != 0.0) || (A + C) * k >= 0.0)
        return 0;
    // Eigenvalues of [[A, B/2], [B/2, C]], made positive (both share a sign since d > 0).
    const double sign = A + C < 0.0 ? -1.0 : 1.0;
    const double p = sign * A, q = sign * hb, r = sign * C;
    const double mid = 0.5 * (p + r), rad = std::hypot(0.5 * (p - r), q);
    const double large = mid + rad, small = mid - rad;
    // The a axis runs along the eigenvector of the smaller eigenvalue; take the better
    // conditioned of its two expressions.
    const double v1x = q, v1y = small - p, v2x = small - r, v2y = q;
    double angle = 0.0;
    if (v1x * v1x + v1y * v1y >= v2x * v2x + v2y * v2y) {
        if (v1x != 0.0 || v1y != 0.0)
            angle = std::atan2(v1y, v1x);
    } else {
        angle = std::atan2(v2y, v2x);
    }
    if (angle < 0.0)
        angle += M_PI;
    if (angle >= M_PI)
        angle -= M_PI;
    const double ak = std::fabs(k);
    out->axes = { std::sqrt(ak / small), std::sqrt(ak / large) };
    out->centre = { x0, y0 };
    out->angle = angle;
    return 1;
}

void vyk_conic_to_mat3(VykMat3* out, const double conic[6])
{
    const double A = conic[0], B = conic[1], C = conic[2], D = conic[3], E = conic[4], F = conic[5];
    *out = { { A, 0.5 * B, 0.5 * D, 0.5 * B, C, 0.5 * E, 0.5 * D, 0.5 * E, F } };
    divide_by_norm(out);
}

void vyk_conic_from_mat3(double out[6], const VykMat3* M)
{
    const double* m = M->m; // element (r, c) at 3c + r
    out[0] = m[0];
    out[1] = m[3] + m[1];
    out[2] = m[4];
    out[3] = m[6] + m[2];
    out[4] = m[7] + m[5];
    out[5] = m[8];
}

void vyk_ellipse_to_mat3(VykMat3* out, const VykEllipse* ellipse)
{
    // Q = diag(-1/a^2, -1/b^2), P = R(-angle): the block P^T Q P, the border -P^T Q P c and the
    // corner c^T P^T Q P c + 1 describe 1 - |(P (x - c)) / axes|^2 = 0.
    const double c = std::cos(ellipse->angle), s = std::sin(ellipse->angle);
    const double qa = -1.0 / (ellipse->axes.x * ellipse->axes.x);
    const double qb = -1.0 / (ellipse->axes.y * ellipse->axes.y);
    // P = [[c, s], [-s, c]]; S = P^T Q P.
    const double s00 = c * c * qa + s * s * qb;
    const double s01 = c * s * (qa - qb);
    const double s11 = s * s * qa + c * c * qb;
    const double cx = ellipse->centre.x, cy = ellipse->centre.y;
    const double b0 = -(s00 * cx + s01 * cy);
    const double b1 = -(s01 * cx + s11 * cy);
    const double corner = cx * (s00 * cx + s01 * cy) + cy * (s01 * cx + s11 * cy) + 1.0;
    *out = { { s00, s01, b0, s01, s11, b1, b0, b1, corner } };
    divide_by_norm(out);
}

double vyk_conic_eval(const double conic[6], const VykVec2* point)
{
    const double x = point->x, y = point->y;
    return conic[0] * x * x + conic[1] * x * y + conic[2] * y * y + conic[3] * x + conic[4] * y + conic[5];
}

#include "calibration/three_point_pose.h"

#include "calibration/numeric.h"

#include "libvyk/vec.h"

#include <algorithm>
#include <cmath>

namespace {

// Working state of one solve: the model triangle's sides, the angles between the rays and the
// rays themselves.
struct VykP3p {
    double a, b, c; // a = |X1 - X2|, b = |X2 - X0|, c = |X0 - X1|
    double cos_alpha, cos_beta, cos_gamma; // between rays 1-2, 2-0, 0-1
    double sin_alpha, sin_beta, sin_gamma;
    VykVec3 ray[3];
};

void angle(double cosine, double* cos_out, double* sin_out)
{
    const double t = std::acos(std::clamp(cosine, -1.0, 1.0));
    *cos_out = std::cos(t);
    *sin_out = std::sin(t);
}

// Adds the solutions of the linear relation v = p u + q between the depth ratios u = s1 / s0 and
// v = s2 / s0, substituted into the law of cosines of the sides b and c.
void add_solutions(const VykP3p& s, double p, double q, VykP3pSolutions* out)
{
    const double b2 = s.b * s.b, c2 = s.c * s.c;
    int count = 0;
    double roots[2];
    if (!vyk_solve_quadratic(1.0 - c2 * p * p / b2, 2.0 * ((s.cos_beta - q) * c2 * p / b2 - s.cos_gamma),
            (b2 + c2 * (q * (2.0 * s.cos_beta - q) - 1.0)) / b2, &count, roots))
        return;
    for (int k = 0; k < count && out->count < 4; ++k) {
        const double u = roots[k];
        const double v = p * u + q;
        const double den = u * u + v * v - 2.0 * u * v * s.cos_alpha;
        if (!(den > 0.0))
            continue;
        const double depth = std::sqrt(s.a * s.a / den);
        VykVec3* points = out->points[out->count++];
        const double scale[3] = { depth, u * depth, v * depth };
        for (int i = 0; i < 3; ++i) {
            points[i] = s.ray[i];
            vyk_vec3_scale(&points[i], scale[i]);
        }
    }
}

} // namespace

void vyk_p3p_solve(
    const VykVec3 model[3], const VykVec2 image[3], const VykMat3* k_inverse, VykP3pSolutions* solutions)
{
    if (!solutions)
        return;
    solutions->count = 0;
    if (!model || !image || !k_inverse)
        return;

    VykP3p s;
    s.a = vyk_vec3_distance(&model[1], &model[2]);
    s.b = vyk_vec3_distance(&model[2], &model[0]);
    s.c = vyk_vec3_distance(&model[0], &model[1]);
    for (int i = 0; i < 3; ++i) {
        const VykVec3 pixel { image[i].x, image[i].y, 1.0 };
        vyk_vec3_mul_mat3(&s.ray[i], k_inverse, &pixel);
        vyk_vec3_normalize(&s.ray[i]);
    }
    angle(vyk_vec3_dot(&s.ray[1], &s.ray[2]), &s.cos_alpha, &s.sin_alpha);
    angle(vyk_vec3_dot(&s.ray[2], &s.ray[0]), &s.cos_beta, &s.sin_beta);
    angle(vyk_vec3_dot(&s.ray[0], &s.ray[1]), &s.cos_gamma, &s.sin_gamma);
    if (s.b < 1e-8)
        return;

    // Finsterwalder's cubic: lambda makes the pencil of the two conics in (u, v) degenerate.
    const double a2 = s.a * s.a, b2 = s.b * s.b, c2 = s.c * s.c;
    const double sa2 = s.sin_alpha * s.sin_alpha, sb2 = s.sin_beta * s.sin_beta,
                 sg2 = s.sin_gamma * s.sin_gamma;
    const double cabg = s.cos_alpha * s.cos_beta * s.cos_gamma - 1.0;
    const double G = c2 * (c2 * sb2 - b2 * sg2);
    const double H = b2 * (b2 - a2) * sg2 + c2 * (c2 + 2.0 * a2) * sb2 + 2.0 * b2 * c2 * cabg;
    const double I = b2 * (b2 - c2) * sa2 + a2 * (a2 + 2.0 * c2) * sb2 + 2.0 * a2 * b2 * cabg;
    const double J = a2 * (a2 * sb2 - b2 * sa2);
    int count = 0;
    double lambdas[3];
    vyk_solve_cubic(G, H, I, J, &count, lambdas);
    if (count < 1)
        return;
    const double lambda = lambdas[0];

    // The degenerate conic splits into the two lines v = p u + q.
    const double A = 1.0 + lambda;
    const double B = -s.cos_alpha;
    const double C = (b2 - a2 - lambda * c2) / b2;
    const double D = -lambda * s.cos_gamma;
    const double E = (a2 + lambda * c2) * s.cos_beta / b2;
    const double disc = B * B - A * C;
    if (disc < 0.0 || std::fabs(C) < 1e-12)
        return;
    const double R = std::sqrt(disc);
    const double o = (B * E - C * D) / disc;
    add_solutions(s, (R - B) / C, (R * o - E) / C, solutions);
    add_solutions(s, -(B + R) / C, -(R * o + E) / C, solutions);
}

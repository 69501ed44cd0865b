#include "calibration/lines.h"

#include "libvyk/array.h"
#include "libvyk/mat3.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kTiny = 1e-8;

const VykVec2* vec2_at(const VykArray* array, int index)
{
    return static_cast<const VykVec2*>(vyk_array_at(array, index));
}

bool is_near(const double line[3], const VykVec2* p, double tolerance)
{
    return std::fabs(vyk_line2_eval(line, p)) < tolerance;
}

} // namespace

void vyk_line2_through(double line[3], const VykVec2* p, const VykVec2* q)
{
    VykVec2 n { q->y - p->y, -(q->x - p->x) };
    vyk_vec2_normalize(&n);
    line[0] = n.x;
    line[1] = n.y;
    line[2] = -(n.x * p->x + n.y * p->y);
}

void vyk_line2_fit(double line[3], int n, const VykVec2* points)
{
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    const double c = n * sxy - sx * sy;
    const double e = n * sxx - sx * sx; // n^2 times the variance of x
    const double f = n * syy - sy * sy; // the same for y
    if (e >= f) {
        // Regression of y on x: the line -c x + e y = Sxx Sy - Sxy Sx.
        const double k = std::sqrt(e * e + c * c);
        if (k > 0.0) {
            line[0] = -c / k;
            line[1] = e / k;
            line[2] = -(sxx * sy - sxy * sx) / k;
            return;
        }
        // All points coincide (or there are none): no direction to fit.
        line[0] = 0.0;
        line[1] = 1.0;
        line[2] = n > 0 ? -sy / n : 0.0;
        return;
    }
    // Regression of x on y, turned so that ny >= 0 as above.
    const double k = std::sqrt(f * f + c * c);
    const double sign = c > 0.0 ? -1.0 : 1.0;
    line[0] = sign * f / k;
    line[1] = sign * -c / k;
    line[2] = sign * -(syy * sx - sxy * sy) / k;
}

void vyk_line2_intersect(VykVec3* out, const double a[3], const double b[3])
{
    const VykVec3 u { a[0], a[1], a[2] }, v { b[0], b[1], b[2] };
    vyk_vec3_cross(out, &u, &v);
}

double vyk_line2_eval(const double line[3], const VykVec2* p)
{
    return line[0] * p->x + line[1] * p->y + line[2];
}

double vyk_line2_mse(const double line[3], const VykVec2* points, int n)
{
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = vyk_line2_eval(line, &points[i]);
        sum += r * r;
    }
    return sum / n;
}

int vyk_line2_count_near(const double line[3], const VykArray* points, double tolerance)
{
    int count = 0;
    const int n = vyk_array_count(points);
    for (int i = 0; i < n; ++i)
        count += is_near(line, vec2_at(points, i), tolerance);
    return count;
}

VykArray* vyk_line2_indices_near(const double line[3], const VykArray* points, double tolerance)
{
    VykArray* indices = vyk_intarray_new(2);
    if (!indices)
        return nullptr;
    const int n = vyk_array_count(points);
    for (int i = 0; i < n; ++i) {
        if (is_near(line, vec2_at(points, i), tolerance) && !vyk_intarray_append(indices, i)) {
            vyk_intarray_free(indices);
            return nullptr;
        }
    }
    return indices;
}

VykArray* vyk_line2_points_near(const double line[3], const VykArray* points, double tolerance)
{
    VykArray* near = vyk_array_new(sizeof(VykVec2), 2);
    if (!near)
        return nullptr;
    const int n = vyk_array_count(points);
    for (int i = 0; i < n; ++i) {
        const VykVec2* p = vec2_at(points, i);
        if (is_near(line, p, tolerance) && !vyk_array_append(near, p)) {
            vyk_array_free(near);
            return nullptr;
        }
    }
    return near;
}

void vyk_line2_points(const VykLine2Polar* line, VykVec2* a, VykVec2* b)
{
    const VykVec2 n = line->normal;
    *a = VykVec2 { line->r * n.x, line->r * n.y };
    *b = VykVec2 { n.y + a->x, a->y - n.x };
}

void vyk_points2_project_to_line(int n, VykVec2* points)
{
    if (n < 3)
        return;
    double line[3];
    vyk_line2_fit(line, n, points);
    for (int i = 0; i < n; ++i) {
        const double r = vyk_line2_eval(line, &points[i]);
        points[i].x -= line[0] * r;
        points[i].y -= line[1] * r;
    }
}

void vyk_points2_sort_along(int n, VykVec2* points)
{
    if (n < 3)
        return;
    const VykVec2 p0 = points[0];
    const VykVec2 dir { points[1].x - p0.x, points[1].y - p0.y };
    struct Keyed {
        double key;
        VykVec2 p;
    };
    std::vector<Keyed> keyed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const VykVec2 d { points[i].x - p0.x, points[i].y - p0.y };
        const double sq = d.x * d.x + d.y * d.y;
        keyed[static_cast<size_t>(i)] = { d.x * dir.x + d.y * dir.y < 0.0 ? -sq : sq, points[i] };
    }
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (int i = 0; i < n; ++i)
        points[i] = keyed[static_cast<size_t>(i)].p;
}

int vyk_points2_nearest(const VykVec2* p, int n, const VykVec2* points)
{
    int best = -1;
    double best_sq = 0.0;
    for (int i = 0; i < n; ++i) {
        const double sq = vyk_vec2_distance_sq(p, &points[i]);
        if (best < 0 || sq < best_sq) {
            best = i;
            best_sq = sq;
        }
    }
    return best;
}

void vyk_points2_normalize(VykMat3* T, int n, VykVec2* points)
{
    VykVec2 mean { 0.0, 0.0 };
    for (int i = 0; i < n; ++i) {
        mean.x += points[i].x;
        mean.y += points[i].y;
    }
    if (n > 0) {
        mean.x /= n;
        mean.y /= n;
    }
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        points[i].x -= mean.x;
        points[i].y -= mean.y;
        largest = std::max(largest, points[i].x * points[i].x + points[i].y * points[i].y);
    }
    const double s = largest < kTiny * kTiny ? 1.0 : std::sqrt(2.0) / std::sqrt(largest);
    for (int i = 0; i < n; ++i) {
        points[i].x *= s;
        points[i].y *= s;
    }
    vyk_mat3_identity(T);
    T->m[6] = s * mean.x;
    T->m[7] = s * mean.y;
    T->m[8] = s;
}

double vyk_vec2_cross_ba(const VykVec2* a, const VykVec2* b)
{
    return a->y * b->x - b->y * a->x;
}

void vyk_vec2_copy_to(const VykVec2* source, VykVec2* dest)
{
    *dest = *source;
}

double vyk_vec2_angle(const VykVec2* a, const VykVec2* b)
{
    VykVec2 u = *a, v = *b;
    vyk_vec2_normalize(&u);
    vyk_vec2_normalize(&v);
    // Rounding can push the cosine of (anti)parallel vectors just past 1.
    return std::acos(std::clamp(vyk_vec2_dot(&u, &v), -1.0, 1.0));
}

double vyk_cross_ratio(const VykVec2* p0, const VykVec2* p1, const VykVec2* p2, const VykVec2* p3)
{
    VykVec2 p[4] = { *p0, *p1, *p2, *p3 };
    vyk_points2_project_to_line(4, p);
    const double d1 = vyk_vec2_distance(&p[1], &p[0]);
    const double d2 = vyk_vec2_distance(&p[2], &p[0]);
    const double d3 = vyk_vec2_distance(&p[3], &p[0]);
    return d1 * (d2 - d3) / (d2 * (d1 - d3));
}

VykRow* vyk_row_new(int n, const VykVec2* points)
{
    if (n <= 0 || !points)
        return nullptr;
    VykRow* row = static_cast<VykRow*>(vyk_mem_calloc(sizeof(VykRow)));
    if (!row)
        return nullptr;
    row->points = static_cast<VykVec2*>(vyk_mem_alloc(static_cast<size_t>(n) * sizeof(VykVec2)));
    if (!row->points) {
        vyk_mem_free(row);
        return nullptr;
    }
    row->n = n;
    std::memcpy(row->points, points, static_cast<size_t>(n) * sizeof(VykVec2));
    vyk_line2_fit(row->line, n, row->points);
    vyk_points2_sort_along(n, row->points);
    row->mse = vyk_line2_mse(row->line, row->points, n);
    return row;
}

void vyk_row_free(VykRow* row)
{
    if (!row)
        return;
    vyk_mem_free(row->points);
    vyk_mem_free(row);
}

int vyk_rows_intersect(int* i, int* j, const VykRow* a, const VykRow* b, double tolerance)
{
    if (!a || !b)
        return 0;
    VykVec3 X;
    vyk_line2_intersect(&X, a->line, b->line);
    if (std::fabs(X.z) <= 1e-7)
        return 0;
    const VykVec2 meet { X.x / X.z, X.y / X.z };
    const int ia = vyk_points2_nearest(&meet, a->n, a->points);
    const int ib = vyk_points2_nearest(&meet, b->n, b->points);
    if (ia < 0 || ib < 0 || vyk_vec2_distance(&a->points[ia], &b->points[ib]) >= tolerance)
        return 0;
    if (i)
        *i = ia;
    if (j)
        *j = ib;
    return 1;
}

void vyk_line3_project_point(VykVec3* out, const VykVec3* u, const VykVec3* p0, const VykVec3* q)
{
    VykVec3 d;
    vyk_vec3_sub(&d, q, p0);
    const double s = vyk_vec3_dot(&d, u);
    *out = VykVec3 { p0->x + u->x * s, p0->y + u->y * s, p0->z + u->z * s };
}

double vyk_line3_point_distance(const VykVec3* p0, const VykVec3* u, const VykVec3* q)
{
    VykVec3 d, c;
    vyk_vec3_sub(&d, q, p0);
    vyk_vec3_cross(&c, u, &d);
    return vyk_vec3_length(&c) / vyk_vec3_length(u);
}

double vyk_plane_offset(const VykVec3* p, const VykVec3* n, const VykVec3* q)
{
    VykVec3 d;
    vyk_vec3_sub(&d, p, q);
    return vyk_vec3_dot(n, &d);
}

double vyk_lines3_midpoint(
    VykClosestPoint* result, const VykVec3* u1, const VykVec3* p1, const VykVec3* u2, const VykVec3* w)
{
    const double uu1 = vyk_vec3_length_sq(u1), uu2 = vyk_vec3_length_sq(u2);
    const double u12 = vyk_vec3_dot(u1, u2);
    const double D = uu1 * uu2 - u12 * u12;
    if (std::fabs(D) < kTiny) {
        result->valid = 0.0;
        return -1.0;
    }
    const double u1w = vyk_vec3_dot(u1, w), u2w = vyk_vec3_dot(u2, w);
    const double s = (uu2 * u1w - u12 * u2w) / D;
    const double t = -(uu1 * u2w - u1w * u12) / D;
    const VykVec3 P { p1->x + s * u1->x, p1->y + s * u1->y, p1->z + s * u1->z };
    const VykVec3 Q { p1->x + w->x + t * u2->x, p1->y + w->y + t * u2->y, p1->z + w->z + t * u2->z };
    result->point = VykVec3 { (P.x + Q.x) / 2.0, (P.y + Q.y) / 2.0, (P.z + Q.z) / 2.0 };
    result->valid = 1.0;
    return (vyk_vec3_distance_sq(&P, &result->point) + vyk_vec3_distance_sq(&Q, &result->point)) / 2.0;
}

double vyk_lines3_nearest_point(VykClosestPoint* result, int n, const VykVec3* u, const VykVec3* p)
{
    // Normal equations of sum |(I - u u^T / |u|^2) (x - p)|^2, each scaled by -|u|^2.
    VykMat3 M;
    vyk_mat3_zero(&M);
    VykVec3 r { 0.0, 0.0, 0.0 };
    for (int i = 0; i < n; ++i) {
        const double uu = vyk_vec3_length_sq(&u[i]);
        const double up = vyk_vec3_dot(&u[i], &p[i]);
        vyk_mat3_add_outer(&M, &u[i], &u[i]);
        M.m[0] -= uu;
        M.m[4] -= uu;
        M.m[8] -= uu;
        r.x += u[i].x * up - uu * p[i].x;
        r.y += u[i].y * up - uu * p[i].y;
        r.z += u[i].z * up - uu * p[i].z;
    }
    VykMat3 inverse = M;
    if (!vyk_mat3_invert(&inverse)) {
        vyk_vec3_solve_svd(&result->point, &M, &r);
        result->valid = 0.0;
        return -1.0;
    }
    vyk_vec3_mul_mat3(&result->point, &inverse, &r);
    result->valid = 1.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += vyk_line3_point_distance(&p[i], &u[i], &result->point);
    return sum;
}

double vyk_lines3_nearest_point3(VykClosestPoint* result, const VykVec3* u1, const VykVec3* p1,
    const VykVec3* u2, const VykVec3* p2, const VykVec3* u3, const VykVec3* p3)
{
    const VykVec3 u[3] = { *u1, *u2, *u3 };
    const VykVec3 p[3] = { *p1, *p2, *p3 };
    return vyk_lines3_nearest_point(result, 3, u, p);
}

// Cameras and an exact ray caster shared by the mesh-rendering, texture-filling and end-to-end
// tests.
#pragma once

#include "geometry/mesh.h"
#include "libvyk/mat4.h"
#include "libvyk/quat.h"
#include "libvyk/view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using ViewPtr = std::unique_ptr<VykView, decltype(&vyk_view_free)>;

// A view at eye looking at target, with up as close to the given direction as it can be; the near
// plane at 0 so that the pixel matrix's third row is the distance along the viewing axis.
inline ViewPtr look_at(const VykVec3& eye, const VykVec3& target, const VykVec3& up, double fovy)
{
    ViewPtr view(vyk_view_new(), &vyk_view_free);
    VykVec3 f = { target.x - eye.x, target.y - eye.y, target.z - eye.z };
    const double fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = { f.x / fl, f.y / fl, f.z / fl };
    VykVec3 s = { f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x };
    const double sl = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    s = { s.x / sl, s.y / sl, s.z / sl };
    const VykVec3 u = { s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x };
    // Rows s, u, -f; stored by columns.
    VykMat3 R = { { s.x, u.x, -f.x, s.y, u.y, -f.y, s.z, u.z, -f.z } };
    VykQuat q;
    vyk_quat_from_mat3(&q, &R);
    const VykVec3 t = { -(s.x * eye.x + s.y * eye.y + s.z * eye.z),
        -(u.x * eye.x + u.y * eye.y + u.z * eye.z), f.x * eye.x + f.y * eye.y + f.z * eye.z };
    vyk_view_set_rotation(view.get(), &q);
    vyk_view_set_translation(view.get(), &t);
    vyk_view_set_fovy(view.get(), fovy);
    vyk_view_set_clip(view.get(), 0.0, 20000.0);
    return view;
}

// What the ray through a pixel centre meets first.
struct RayHit {
    int triangle = -1; // -1: nothing
    double depth = 0.0; // third row of the pixel matrix at the hit, plus 1
    // How far a depth interpolated linearly in the image between the triangle's corners (as the
    // scan converter's weights do) may stray from the exact one: for corner depths between lo and
    // hi the arithmetic and harmonic means differ by at most (hi - lo)^2 / (4 lo).
    double tolerance = 0.0;
    bool ambiguous = false; // near an edge or within tolerance of another triangle: not a fair test
};

// Exact-in-double ray casting through the pixel centres of a width x height image: front-facing
// triangles only (those whose outward side faces the camera).
inline std::vector<RayHit> cast_rays(const V3dMesh* mesh, const VykView* view, int width, int height)
{
    VykMat4 M;
    vyk_view_get_pixel_matrix(view, width, height, &M);
    VykVec3 eye;
    vyk_view_get_position(view, &eye);
    VykMat3 R;
    vyk_view_get_rotation_matrix(view, &R);
    const double h = std::tan(view->fovy / 2.0), aspect = double(width) / height;
    std::vector<RayHit> hits(static_cast<size_t>(width) * height);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const double nx = 2.0 * (px + 0.5) / width - 1.0, ny = 1.0 - 2.0 * (py + 0.5) / height;
            const VykVec3 dc = { nx * h * aspect, ny * h, -1.0 };
            // World direction Rᵀ dc.
            const VykVec3 d = { R.m[0] * dc.x + R.m[1] * dc.y + R.m[2] * dc.z,
                R.m[3] * dc.x + R.m[4] * dc.y + R.m[5] * dc.z,
                R.m[6] * dc.x + R.m[7] * dc.y + R.m[8] * dc.z };
            RayHit& best = hits[static_cast<size_t>(py) * width + px];
            double best_t = INFINITY, second_t = INFINITY, second_tolerance = 0.0;
            bool best_edge = false;
            for (int k = 0; k < mesh->triangle_count; ++k) {
                const VykVec3& a = mesh->vertices[mesh->triangles[3 * k]];
                const VykVec3& b = mesh->vertices[mesh->triangles[3 * k + 1]];
                const VykVec3& c = mesh->vertices[mesh->triangles[3 * k + 2]];
                const VykVec3 e1 = { b.x - a.x, b.y - a.y, b.z - a.z },
                              e2 = { c.x - a.x, c.y - a.y, c.z - a.z };
                const VykVec3 n
                    = { e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x };
                const double facing = n.x * d.x + n.y * d.y + n.z * d.z;
                if (!(facing < 0.0))
                    continue; // seen from behind or edge-on
                const VykVec3 p
                    = { d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x };
                const double det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
                const VykVec3 s = { eye.x - a.x, eye.y - a.y, eye.z - a.z };
                const double u = (s.x * p.x + s.y * p.y + s.z * p.z) / det;
                const VykVec3 q
                    = { s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x };
                const double v = (d.x * q.x + d.y * q.y + d.z * q.z) / det;
                const double t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) / det;
                const double margin = 1e-6;
                if (u < -margin || v < -margin || u + v > 1.0 + margin || t <= 0.0)
                    continue;
                const bool edge = u < margin || v < margin || u + v > 1.0 - margin;
                double lo = INFINITY, hi = -INFINITY;
                for (const VykVec3* corner : { &a, &b, &c }) {
                    const double z = M.m[2] * corner->x + M.m[6] * corner->y + M.m[10] * corner->z + M.m[14];
                    lo = std::min(lo, z);
                    hi = std::max(hi, z);
                }
                const double tolerance = (hi - lo) * (hi - lo) / (4.0 * lo) + 1e-6 * hi;
                if (t < best_t) {
                    second_t = best_t;
                    second_tolerance = best.tolerance;
                    best_t = t;
                    best.triangle = k;
                    best.tolerance = tolerance;
                    best_edge = edge;
                } else if (t < second_t) {
                    second_t = t;
                    second_tolerance = tolerance;
                }
            }
            if (best.triangle >= 0) {
                const VykVec3 P = { eye.x + best_t * d.x, eye.y + best_t * d.y, eye.z + best_t * d.z };
                best.depth = M.m[2] * P.x + M.m[6] * P.y + M.m[10] * P.z + M.m[14] + 1.0;
                // Depth along the axis is t times the ray's axial length (1 for dc).
                best.ambiguous = best_edge || second_t - best_t < best.tolerance + second_tolerance;
            }
        }
    return hits;
}

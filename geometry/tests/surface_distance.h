// Distances between two triangle surfaces, and the smoothed carved figure the decimation quality is
// measured on. Shared by the progressive-mesh test and the reference program in tests/data, so both
// measure the same surface the same way.
#pragma once

#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace surface_distance {

struct P {
    double x, y, z;
};

inline P sub(P a, P b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

inline double dot(P a, P b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Squared distance from p to triangle abc (closest point by Voronoi regions).
inline double point_triangle2(P p, P a, P b, P c)
{
    const P ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto dist2 = [&](P q) {
        const P d = sub(p, q);
        return dot(d, d);
    };
    if (d1 <= 0 && d2 <= 0)
        return dist2(a);
    const P bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return dist2(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const double v = d1 / (d1 - d3);
        return dist2({ a.x + v * ab.x, a.y + v * ab.y, a.z + v * ab.z });
    }
    const P cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return dist2(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const double w = d2 / (d2 - d6);
        return dist2({ a.x + w * ac.x, a.y + w * ac.y, a.z + w * ac.z });
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return dist2({ b.x + w * (c.x - b.x), b.y + w * (c.y - b.y), b.z + w * (c.z - b.z) });
    }
    const double denom = 1.0 / (va + vb + vc);
    const double v = vb * denom, w = vc * denom;
    return dist2({ a.x + ab.x * v + ac.x * w, a.y + ab.y * v + ac.y * w, a.z + ab.z * v + ac.z * w });
}

// Triangles of a mesh, with a uniform grid of cells over their bounding boxes.
class Surface
{
public:
    Surface(const std::vector<P>& vertices, const std::vector<int>& corners)
        : v_(vertices)
        , c_(corners)
    {
        lo_ = { 1e300, 1e300, 1e300 };
        P hi = { -1e300, -1e300, -1e300 };
        for (const P& p : v_) {
            lo_ = { std::min(lo_.x, p.x), std::min(lo_.y, p.y), std::min(lo_.z, p.z) };
            hi = { std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z) };
        }
        const double extent = std::max({ hi.x - lo_.x, hi.y - lo_.y, hi.z - lo_.z, 1e-9 });
        cell_ = extent / 32.0;
        for (int k = 0; k < 3; ++k)
            n_[k] = 33;
        cells_.assign(static_cast<size_t>(n_[0] * n_[1] * n_[2]), {});
        for (size_t t = 0; t < c_.size() / 3; ++t) {
            int a[3], b[3];
            box(t, a, b);
            for (int z = a[2]; z <= b[2]; ++z)
                for (int y = a[1]; y <= b[1]; ++y)
                    for (int x = a[0]; x <= b[0]; ++x)
                        cells_[index(x, y, z)].push_back(static_cast<int>(t));
        }
    }

    // Distance from p to the nearest triangle: rings of cells around p's cell, widened until the
    // nearest triangle found lies closer than any unvisited cell.
    double distance(P p) const
    {
        const int cx = clamp_cell(p.x - lo_.x, 0), cy = clamp_cell(p.y - lo_.y, 1),
                  cz = clamp_cell(p.z - lo_.z, 2);
        double best = std::numeric_limits<double>::infinity();
        const int most = std::max({ n_[0], n_[1], n_[2] });
        for (int r = 0; r <= most; ++r) {
            for (int z = cz - r; z <= cz + r; ++z)
                for (int y = cy - r; y <= cy + r; ++y)
                    for (int x = cx - r; x <= cx + r; ++x) {
                        if (std::max({ std::abs(x - cx), std::abs(y - cy), std::abs(z - cz) }) != r)
                            continue;
                        if (x < 0 || y < 0 || z < 0 || x >= n_[0] || y >= n_[1] || z >= n_[2])
                            continue;
                        for (int t : cells_[index(x, y, z)])
                            best = std::min(best,
                                point_triangle2(p, v_[c_[3 * t]], v_[c_[3 * t + 1]], v_[c_[3 * t + 2]]));
                    }
            // Every cell outside ring r lies at least r cell sizes away (p may sit outside the grid
            // only on its clamped side, which is farther still).
            if (best < std::numeric_limits<double>::infinity() && std::sqrt(best) <= r * cell_)
                break;
        }
        return std::sqrt(best);
    }

    // Sample points: the vertices, and per triangle its centroid and three points between the
    // centroid and the corners.
    std::vector<P> samples() const
    {
        std::vector<P> s(v_);
        for (size_t t = 0; t < c_.size() / 3; ++t) {
            const P a = v_[c_[3 * t]], b = v_[c_[3 * t + 1]], c = v_[c_[3 * t + 2]];
            const double w[4][3] = { { 1 / 3.0, 1 / 3.0, 1 / 3.0 }, { 2 / 3.0, 1 / 6.0, 1 / 6.0 },
                { 1 / 6.0, 2 / 3.0, 1 / 6.0 }, { 1 / 6.0, 1 / 6.0, 2 / 3.0 } };
            for (const auto& k : w)
                s.push_back({ k[0] * a.x + k[1] * b.x + k[2] * c.x, k[0] * a.y + k[1] * b.y + k[2] * c.y,
                    k[0] * a.z + k[1] * b.z + k[2] * c.z });
        }
        return s;
    }

private:
    int clamp_cell(double d, int axis) const
    {
        return std::clamp(static_cast<int>(d / cell_), 0, n_[axis] - 1);
    }

    size_t index(int x, int y, int z) const { return (static_cast<size_t>(z) * n_[1] + y) * n_[0] + x; }

    void box(size_t t, int* a, int* b) const
    {
        const P p[3] = { v_[c_[3 * t]], v_[c_[3 * t + 1]], v_[c_[3 * t + 2]] };
        const double lo[3] = { std::min({ p[0].x, p[1].x, p[2].x }), std::min({ p[0].y, p[1].y, p[2].y }),
            std::min({ p[0].z, p[1].z, p[2].z }) };
        const double hi[3] = { std::max({ p[0].x, p[1].x, p[2].x }), std::max({ p[0].y, p[1].y, p[2].y }),
            std::max({ p[0].z, p[1].z, p[2].z }) };
        const double o[3] = { lo_.x, lo_.y, lo_.z };
        for (int k = 0; k < 3; ++k) {
            a[k] = clamp_cell(lo[k] - o[k], k);
            b[k] = clamp_cell(hi[k] - o[k], k);
        }
    }

    std::vector<P> v_;
    std::vector<int> c_;
    P lo_;
    double cell_;
    int n_[3];
    std::vector<std::vector<int>> cells_;
};

struct Figures {
    double hausdorff; // largest distance from a sample of either surface to the other surface
    double mean; // mean of the two directed mean sample distances
};

inline Figures compare(const std::vector<P>& va, const std::vector<int>& ca, const std::vector<P>& vb,
    const std::vector<int>& cb)
{
    const Surface a(va, ca), b(vb, cb);
    Figures f { 0.0, 0.0 };
    for (int dir = 0; dir < 2; ++dir) {
        const Surface& from = dir ? b : a;
        const Surface& to = dir ? a : b;
        const std::vector<P> s = from.samples();
        double sum = 0.0;
        for (const P& p : s) {
            const double d = to.distance(p);
            f.hausdorff = std::max(f.hausdorff, d);
            sum += d;
        }
        f.mean += 0.5 * sum / static_cast<double>(s.size());
    }
    return f;
}

inline Figures compare(const V3dMesh* a, const V3dMesh* b)
{
    auto points = [](const V3dMesh* m) {
        std::vector<P> p(static_cast<size_t>(m->vertex_count));
        for (int i = 0; i < m->vertex_count; ++i)
            p[static_cast<size_t>(i)] = { m->vertices[i].x, m->vertices[i].y, m->vertices[i].z };
        return p;
    };
    return compare(points(a), std::vector<int>(a->triangles, a->triangles + 3 * a->triangle_count), points(b),
        std::vector<int>(b->triangles, b->triangles + 3 * b->triangle_count));
}

// A carved-looking figure (an ellipsoid body, a ball for a head, a notch cut out) in an n^3 volume
// of extent 2, border cleared, through marching cubes and crease-holding smoothing, as the mesh
// step makes it. The caller frees the mesh.
inline V3dMesh* smoothed_carved_figure(int n, int rounds)
{
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RAW, n, n, n);
    const VykVec3 extent = { 2.0, 2.0, 2.0 };
    v3d_volume_set_extent(volume, &extent);
    std::vector<uint8_t> row(static_cast<size_t>(n));
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double u = (x + 0.5) / n * 2 - 1, v = (y + 0.5) / n * 2 - 1, w = (z + 0.5) / n * 2 - 1;
                const double bu = u / 0.55, bv = v / 0.45, bw = (w + 0.2) / 0.6;
                const bool body = bu * bu + bv * bv + bw * bw <= 1.0;
                const double hv = v - 0.1, hw = w - 0.55;
                const bool head = u * u + hv * hv + hw * hw <= 0.09;
                const bool notch = u > 0.3 && w < -0.3;
                row[static_cast<size_t>(x)] = (body || head) && !notch ? 1 : 0;
            }
            v3d_volume_set_row(volume, z, y, row.data());
        }
    v3d_volume_clear_border(volume);
    V3dMesh* mesh = v3d_volume_marching_cubes(volume);
    v3d_volume_free(volume);
    if (mesh)
        v3d_mesh_smooth(mesh, rounds, 0.9, 0.01, 2.0943951023931953, nullptr);
    return mesh;
}

} // namespace surface_distance

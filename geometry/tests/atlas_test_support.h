// Meshes and exact planar predicates shared by the chart, atlas and conformal-map tests.
#pragma once

#include "geometry/mesh.h"

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

using AtlasMeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;

inline AtlasMeshPtr own_mesh(V3dMesh* mesh)
{
    return AtlasMeshPtr(mesh, &v3d_mesh_free);
}

// Builds a mesh from quads or triangles given as callbacks over a grid, welding equal points.
class MeshBuilder
{
public:
    MeshBuilder()
        : mesh_(v3d_mesh_new(0, 0, 0), &v3d_mesh_free)
    {
    }
    int vertex(double x, double y, double z)
    {
        // Points made by different faces agree to rounding; weld on a fine lattice.
        const auto key = std::make_tuple(std::llround(x * 1e6), std::llround(y * 1e6), std::llround(z * 1e6));
        auto it = index_.find(key);
        if (it != index_.end())
            return it->second;
        const VykVec3 p = { x, y, z };
        const int i = v3d_mesh_add_vertex(mesh_.get(), &p);
        index_[key] = i;
        return i;
    }
    void triangle(int a, int b, int c)
    {
        if (a != b && b != c && c != a)
            v3d_mesh_add_triangle(mesh_.get(), a, b, c, 0, 0, 0);
    }
    // Two triangles of the quad a, b, c, d (counter-clockwise seen from outside).
    void quad(int a, int b, int c, int d)
    {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    AtlasMeshPtr take() { return std::move(mesh_); }

private:
    AtlasMeshPtr mesh_;
    std::map<std::tuple<long long, long long, long long>, int> index_;
};

// Cube [-1, 1]^3 with an n x n grid on every face, normals outwards.
inline AtlasMeshPtr make_cube(int n)
{
    MeshBuilder b;
    // Each face: the outward axis and two in-plane axes whose cross product is the outward one.
    const int faces[6][3] = { { 0, 1, 2 }, { 1, 2, 0 }, { 2, 0, 1 } };
    for (int f = 0; f < 3; ++f)
        for (double side : { -1.0, 1.0 }) {
            const int axis = faces[f][0], u = faces[f][1], v = faces[f][2];
            std::vector<int> grid;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    double p[3];
                    p[axis] = side;
                    p[u] = -1.0 + 2.0 * i / n;
                    p[v] = -1.0 + 2.0 * j / n;
                    grid.push_back(b.vertex(p[0], p[1], p[2]));
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int a = grid[j * (n + 1) + i], bb = grid[j * (n + 1) + i + 1];
                    const int c = grid[(j + 1) * (n + 1) + i + 1], d = grid[(j + 1) * (n + 1) + i];
                    if (side > 0)
                        b.quad(a, bb, c, d);
                    else
                        b.quad(a, d, c, bb);
                }
        }
    return b.take();
}

// Unit sphere of rings x segments quads (triangles at the poles).
inline AtlasMeshPtr make_sphere(int rings, int segments)
{
    MeshBuilder b;
    auto at = [&](int r, int s) {
        const double theta = M_PI * r / rings, phi = 2.0 * M_PI * (s % segments) / segments;
        if (r == 0)
            return b.vertex(0, 0, 1);
        if (r == rings)
            return b.vertex(0, 0, -1);
        return b.vertex(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            b.quad(at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1));
    return b.take();
}

// Torus of radii R and r around the z axis.
inline AtlasMeshPtr make_torus(double R, double r, int nu, int nv)
{
    MeshBuilder b;
    auto at = [&](int i, int j) {
        const double u = 2.0 * M_PI * (i % nu) / nu, v = 2.0 * M_PI * (j % nv) / nv;
        return b.vertex(
            (R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v));
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return b.take();
}

// A flat disc-like patch: an n x n grid over the saddle z = (x^2 - y^2) / 2 on [-1, 1]^2.
inline AtlasMeshPtr make_saddle(int n)
{
    MeshBuilder b;
    auto at = [&](int i, int j) {
        const double x = -1.0 + 2.0 * i / n, y = -1.0 + 2.0 * j / n;
        return b.vertex(x, y, 0.5 * (x * x - y * y));
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return b.take();
}

// ---- exact planar predicates ---------------------------------------------------------------------

namespace exact {

inline void two_sum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

// Sign of (b - a) x (c - a), computed without rounding: every difference and product is split
// into exact pairs and the sixteen terms are summed as a floating-point expansion.
inline int orient(const VykVec2& a, const VykVec2& b, const VykVec2& c)
{
    double d[4][2];
    const double in[4][2] = { { b.x, a.x }, { c.y, a.y }, { b.y, a.y }, { c.x, a.x } };
    for (int k = 0; k < 4; ++k)
        two_sum(in[k][0], -in[k][1], d[k][0], d[k][1]);
    std::vector<double> terms;
    for (int s = 0; s < 2; ++s) {
        const double* p = d[2 * s];
        const double* q = d[2 * s + 1];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const double x = p[i] * q[j];
                const double y = std::fma(p[i], q[j], -x);
                terms.push_back(s == 0 ? x : -x);
                terms.push_back(s == 0 ? y : -y);
            }
    }
    std::vector<double> e; // nonoverlapping, increasing magnitude
    for (double t : terms) {
        std::vector<double> h;
        double q = t;
        for (double ei : e) {
            double x, y;
            two_sum(q, ei, x, y);
            if (y != 0.0)
                h.push_back(y);
            q = x;
        }
        h.push_back(q);
        e.swap(h);
    }
    for (auto it = e.rbegin(); it != e.rend(); ++it)
        if (*it != 0.0)
            return *it > 0.0 ? 1 : -1;
    return 0;
}

// Closed segments p1-p2 and q1-q2 share a point.
inline bool segments_meet(const VykVec2& p1, const VykVec2& p2, const VykVec2& q1, const VykVec2& q2)
{
    const int a = orient(p1, p2, q1), b = orient(p1, p2, q2), c = orient(q1, q2, p1), d = orient(q1, q2, p2);
    if (a * b < 0 && c * d < 0)
        return true;
    auto on = [](const VykVec2& s, const VykVec2& t, const VykVec2& p) {
        return std::min(s.x, t.x) <= p.x && p.x <= std::max(s.x, t.x) && std::min(s.y, t.y) <= p.y
            && p.y <= std::max(s.y, t.y);
    };
    return (a == 0 && on(p1, p2, q1)) || (b == 0 && on(p1, p2, q2)) || (c == 0 && on(q1, q2, p1))
        || (d == 0 && on(q1, q2, p2));
}

// p lies in the closed triangle.
inline bool in_triangle(const VykVec2& p, const VykVec2& a, const VykVec2& b, const VykVec2& c)
{
    const int s1 = orient(a, b, p), s2 = orient(b, c, p), s3 = orient(c, a, p);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The closed triangles share a point.
inline bool triangles_meet(const VykVec2* t, const VykVec2* u)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (segments_meet(t[i], t[(i + 1) % 3], u[j], u[(j + 1) % 3]))
                return true;
    return in_triangle(t[0], u[0], u[1], u[2]) || in_triangle(u[0], t[0], t[1], t[2]);
}

} // namespace exact

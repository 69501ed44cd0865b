#include "geometry/smooth.h"

#include "geometry/half_edge.h"
#include "geometry/mesh.h"
#include "libvyk/core.h"
#include "libvyk/progress.h"
#include "libvyk/vec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// The one-rings in the ring iterator's order, flattened: the neighbours of vertex j and the faces
// of the half-edges met on the way are entries offset[j] to offset[j + 1] - 1.
struct Rings {
    std::vector<int> offset;
    std::vector<int> neighbour;
    std::vector<int> face;
};

bool build_rings(const V3dMesh* mesh, Rings& rings)
{
    std::unique_ptr<V3dHds, decltype(&v3d_hds_free)> hds(v3d_mesh_hds(mesh), &v3d_hds_free);
    if (!hds)
        return false;
    try {
        const size_t n = static_cast<size_t>(mesh->vertex_count);
        rings.offset.resize(n + 1);
        // A closed mesh meets each half-edge once; border vertices add their arriving border edges.
        const size_t expected = static_cast<size_t>(hds->halfedge_count) + 16;
        rings.neighbour.reserve(expected);
        rings.face.reserve(expected);
        for (size_t j = 0; j < n; ++j) {
            rings.offset[j] = static_cast<int>(rings.neighbour.size());
            V3dHdsRing ring;
            for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[j]); h;
                 h = v3d_hds_ring_next(&ring)) {
                rings.neighbour.push_back(ring.neighbour);
                rings.face.push_back(h->face);
            }
        }
        if (rings.neighbour.size() > INT32_MAX)
            return false;
        rings.offset[n] = static_cast<int>(rings.neighbour.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// target[j] = (1 - f) source[j] + (f / n) sum of source over the neighbours, for free vertices
// j in [begin, end) with neighbours; the others copy source[j].
void laplacian_pass(const Rings& rings, const uint8_t* fixed, const VykVec3* source, VykVec3* target,
    double f, int begin_vertex, int end_vertex)
{
    const int* offset = rings.offset.data();
    const int* neighbour = rings.neighbour.data();
    for (int j = begin_vertex; j < end_vertex; ++j) {
        const int begin = offset[j], end = offset[j + 1];
        if ((fixed && fixed[j]) || begin == end) {
            target[j] = source[j];
            continue;
        }
        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (int k = begin; k < end; ++k) {
            const VykVec3& q = source[neighbour[k]];
            sx += q.x;
            sy += q.y;
            sz += q.z;
        }
        const double w = f / (end - begin), keep = 1.0 - f;
        const VykVec3& p = source[j];
        target[j] = { keep * p.x + w * sx, keep * p.y + w * sy, keep * p.z + w * sz };
    }
}

// Sets found[j] for each vertex j in [begin, end) not yet known as a crease whose one-ring holds
// two triangles with normals further apart than crease_angle.
void find_creases(const Rings& rings, const VykVec3* normals, double crease_angle, const uint8_t* known,
    uint8_t* found, int begin_vertex, int end_vertex)
{
    // acos(d) > angle  <=>  d < cos(angle) for angles in [0, pi); clamping d keeps rounding beyond
    // +-1 on the right side.
    const bool always = crease_angle < 0.0;
    if (!always && !(crease_angle < M_PI))
        return;
    const double limit = always ? 2.0 : std::cos(crease_angle);
    // When every normal lies within half the crease angle of their mean direction, no two of them
    // are further apart than the crease angle; the margin keeps rounding on the safe side, and
    // only the remaining vertices compare all pairs.
    const double half_limit = always ? 2.0 : std::cos(0.5 * crease_angle) + 1e-9;
    const int* offset = rings.offset.data();
    const int* face = rings.face.data();
    for (int j = begin_vertex; j < end_vertex; ++j) {
        if (known[j])
            continue;
        const int begin = offset[j], end = offset[j + 1];
        VykVec3 mean = { 0.0, 0.0, 0.0 };
        for (int a = begin; a < end; ++a)
            vyk_vec3_add(&mean, &mean, &normals[face[a]]);
        const double length = vyk_vec3_length(&mean);
        if (length > 1e-8) {
            vyk_vec3_scale(&mean, 1.0 / length);
            bool close = true;
            for (int a = begin; a < end && close; ++a)
                close = vyk_vec3_dot(&mean, &normals[face[a]]) >= half_limit;
            if (close)
                continue;
        }
        bool crease = false;
        for (int a = begin; a < end && !crease; ++a) {
            const VykVec3& na = normals[face[a]];
            for (int b = a + 1; b < end; ++b) {
                const double d = std::clamp(vyk_vec3_dot(&na, &normals[face[b]]), -1.0, 1.0);
                if (d < limit) {
                    crease = true;
                    break;
                }
            }
        }
        found[j] = crease;
    }
}

// A crease vertex fixes itself and its neighbours for good. Since its whole one-ring then stays
// put, its triangles keep their normals and it is not examined again.
void fix_creases(const Rings& rings, uint8_t* known, const uint8_t* found, uint8_t* fixed, int count)
{
    for (int j = 0; j < count; ++j) {
        if (!found[j] || known[j])
            continue;
        known[j] = 1;
        fixed[j] = 1;
        for (int k = rings.offset[j]; k < rings.offset[j + 1]; ++k)
            fixed[rings.neighbour[k]] = 1;
    }
}

// The work of one round, split into ranges of vertices (or triangles) that the foundation's thread
// pool runs at once. Every range writes only its own elements, so the result does not depend on
// the number of workers.
struct Round {
    enum Phase { kNormals, kCreases, kShrink, kInflate };
    const Rings* rings;
    V3dMesh* mesh;
    VykVec3* normals;
    VykVec3* copy;
    uint8_t* fixed; // null without the crease test
    uint8_t* known;
    uint8_t* found;
    double lambda, mu, crease_angle;
    Phase phase;
};

struct Range {
    const Round* round;
    int begin, end;
};

// Ranges below this size are not worth a job of their own.
constexpr int kRangeSize = 16384;

int run_range(void* argument)
{
    const Range& r = *static_cast<const Range*>(argument);
    const Round& w = *r.round;
    switch (w.phase) {
    case Round::kNormals: {
        V3dMesh part = *w.mesh;
        part.triangles += 3 * static_cast<size_t>(r.begin);
        part.triangle_count = r.end - r.begin;
        v3d_mesh_face_normals(&part, w.normals + r.begin);
        break;
    }
    case Round::kCreases:
        find_creases(*w.rings, w.normals, w.crease_angle, w.known, w.found, r.begin, r.end);
        break;
    case Round::kShrink:
        laplacian_pass(*w.rings, w.fixed, w.mesh->vertices, w.copy, w.lambda, r.begin, r.end);
        break;
    case Round::kInflate:
        laplacian_pass(*w.rings, w.fixed, w.copy, w.mesh->vertices, w.mu, r.begin, r.end);
        break;
    }
    return 1;
}

void run_phase(Round& round, Round::Phase phase, int count, std::vector<Range>& ranges)
{
    round.phase = phase;
    if (count <= kRangeSize) {
        Range whole = { &round, 0, count };
        run_range(&whole);
        return;
    }
    ranges.clear();
    for (int begin = 0; begin < count; begin += kRangeSize)
        ranges.push_back({ &round, begin, std::min(count, begin + kRangeSize) });
    for (Range& r : ranges)
        vyk_parallel_submit(run_range, &r);
    vyk_parallel_wait();
}

int smooth(V3dMesh* mesh, int iterations, double lambda, double pass_band, bool creases, double crease_angle,
    VykProgress* progress)
{
    if (!mesh || iterations < 0)
        return 0;
    if (iterations == 0)
        return 1;
    const int n = mesh->vertex_count;
    Rings rings;
    std::vector<VykVec3> copy, normals;
    std::vector<uint8_t> fixed, known, found;
    std::vector<Range> ranges;
    if (!build_rings(mesh, rings))
        return 0;
    try {
        copy.resize(static_cast<size_t>(n));
        ranges.reserve(static_cast<size_t>(std::max(n, mesh->triangle_count) / kRangeSize + 1));
        if (creases) {
            normals.resize(static_cast<size_t>(mesh->triangle_count));
            fixed.assign(static_cast<size_t>(n), 0);
            known.assign(static_cast<size_t>(n), 0);
            found.assign(static_cast<size_t>(n), 0);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Round round {};
    round.rings = &rings;
    round.mesh = mesh;
    round.normals = normals.data();
    round.copy = copy.data();
    round.fixed = creases ? fixed.data() : nullptr;
    round.known = known.data();
    round.found = found.data();
    round.lambda = lambda;
    round.mu = 1.0 / (pass_band - 1.0 / lambda);
    round.crease_angle = crease_angle;
    for (int it = 0; it < iterations; ++it) {
        if (creases) {
            run_phase(round, Round::kNormals, mesh->triangle_count, ranges);
            run_phase(round, Round::kCreases, n, ranges);
            fix_creases(rings, round.known, round.found, round.fixed, n);
        }
        run_phase(round, Round::kShrink, n, ranges);
        run_phase(round, Round::kInflate, n, ranges);
        vyk_progress_set(progress, static_cast<double>(it + 1) / iterations);
        if (vyk_progress_is_cancelled(progress))
            return 0;
    }
    return 1;
}

} // namespace

int v3d_mesh_smooth(V3dMesh* mesh, int iterations, double lambda, double pass_band, double crease_angle,
    VykProgress* progress)
{
    return smooth(mesh, iterations, lambda, pass_band, true, crease_angle, progress);
}

int v3d_mesh_smooth_taubin(
    V3dMesh* mesh, int iterations, double lambda, double pass_band, VykProgress* progress)
{
    return smooth(mesh, iterations, lambda, pass_band, false, 0.0, progress);
}

#include "geometry/marching_cubes.h"

#include "geometry/mesh.h"
#include "geometry/volume.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// ---- The triangle table ------------------------------------------------------------------------
//
// Corner c of a cube sits at kCorner[c] from its origin voxel; cube index bit c is set when that
// corner is occupied. Edge e joins kEdgeCorners[e]. The table is derived here rather than typed in,
// from one rule that makes neighbouring cubes agree:
//  - On each cube face the surface crosses the face along segments between the midpoints of its
//    sign-changing edges. A segment starts where the face boundary (counter-clockwise seen from
//    outside) leaves a run of occupied corners and ends where it entered that run, so on a face with
//    two diagonal occupied corners each corner is cut off alone. Both cubes sharing a face see the
//    same segments, which makes the surface closed.
//  - Each midpoint starts one segment and ends another, so the segments of a cube form loops; each
//    loop is triangulated without a diagonal between two midpoints of one face (that diagonal could
//    also appear in the neighbouring cube), choosing the triangulation whose worst triangle is the
//    best aligned with the loop. At most five triangles result.
// Triangles keep the loop's direction, which runs round the occupied corners: their normals point
// into the occupied side, and the mesh takes their corners in reverse order.

constexpr int kCorner[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 },
    { 1, 1, 1 }, { 0, 1, 1 } };
constexpr int kEdgeCorners[12][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 }, { 6, 7 },
    { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
// Corner cycles running counter-clockwise seen from outside the cube.
constexpr int kFaces[6][4]
    = { { 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 0, 4, 7, 3 }, { 1, 2, 6, 5 } };

constexpr int kMaxEntries = 15;

struct TriangleTable {
    int8_t edges[256][kMaxEntries]; // edge numbers in threes, -1 after the last triangle
    int8_t count[256]; // entries used
};

constexpr int edge_between(int a, int b)
{
    for (int e = 0; e < 12; ++e)
        if ((kEdgeCorners[e][0] == a && kEdgeCorners[e][1] == b)
            || (kEdgeCorners[e][0] == b && kEdgeCorners[e][1] == a))
            return e;
    return -1;
}

constexpr bool share_face(int e1, int e2)
{
    for (const auto& f : kFaces) {
        bool has1 = false, has2 = false;
        for (int i = 0; i < 4; ++i) {
            const int e = edge_between(f[i], f[(i + 1) % 4]);
            has1 = has1 || e == e1;
            has2 = has2 || e == e2;
        }
        if (has1 && has2)
            return true;
    }
    return false;
}

struct Vec {
    int64_t x, y, z;
};

constexpr Vec midpoint2(int e) // doubled coordinates
{
    const int* a = kCorner[kEdgeCorners[e][0]];
    const int* b = kCorner[kEdgeCorners[e][1]];
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2] };
}

constexpr Vec sub(Vec a, Vec b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

constexpr Vec cross(Vec a, Vec b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

constexpr int64_t dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Alignment of a triangle with the loop's area vector as the exact fraction d |d| / |n|^2
// (monotonic in the cosine of the angle between them).
struct Score {
    int64_t num, den; // den > 0; den 0 stands for +infinity
};

constexpr bool better(Score a, Score b) // a > b
{
    if (a.den == 0)
        return b.den != 0;
    if (b.den == 0)
        return false;
    return a.num * b.den > b.num * a.den;
}

constexpr Score worse_of(Score a, Score b)
{
    return better(a, b) ? b : a;
}

struct Loop {
    int edge[12];
    int n;
};

// Best triangulation of every sub-polygon i..j of a loop (chord i-j closing it).
struct Triangulation {
    Score score[12][12];
    int apex[12][12];
};

constexpr void triangulate(const Loop& loop, Triangulation& t)
{
    Vec area { 0, 0, 0 };
    for (int i = 0; i < loop.n; ++i) {
        const Vec c = cross(midpoint2(loop.edge[i]), midpoint2(loop.edge[(i + 1) % loop.n]));
        area = { area.x + c.x, area.y + c.y, area.z + c.z };
    }
    auto allowed = [&](int i, int j) {
        return j - i == 1 || (i == 0 && j == loop.n - 1) || !share_face(loop.edge[i], loop.edge[j]);
    };
    for (int len = 1; len < loop.n; ++len) {
        for (int i = 0; i + len < loop.n; ++i) {
            const int j = i + len;
            t.apex[i][j] = -1;
            t.score[i][j] = Score { len == 1 ? 0 : -1, len == 1 ? 0 : 1 };
            if (len == 1)
                continue;
            bool found = false;
            for (int k = i + 1; k < j; ++k) {
                if (!allowed(i, k) || !allowed(k, j) || t.apex[i][k] == -2 || t.apex[k][j] == -2)
                    continue;
                const Vec a = midpoint2(loop.edge[i]), b = midpoint2(loop.edge[k]),
                          c = midpoint2(loop.edge[j]);
                const Vec n = cross(sub(b, a), sub(c, a));
                const int64_t d = dot(n, area);
                Score s { d * (d < 0 ? -d : d), dot(n, n) };
                s = worse_of(s, worse_of(t.score[i][k], t.score[k][j]));
                if (!found || better(s, t.score[i][j])) {
                    t.score[i][j] = s;
                    t.apex[i][j] = k;
                    found = true;
                }
            }
            if (!found)
                t.apex[i][j] = -2; // no admissible triangulation
        }
    }
}

constexpr void emit(const Loop& loop, const Triangulation& t, int i, int j, int8_t* out, int& count)
{
    if (j - i < 2)
        return;
    const int k = t.apex[i][j];
    out[count++] = static_cast<int8_t>(loop.edge[i]);
    out[count++] = static_cast<int8_t>(loop.edge[k]);
    out[count++] = static_cast<int8_t>(loop.edge[j]);
    emit(loop, t, i, k, out, count);
    emit(loop, t, k, j, out, count);
}

constexpr TriangleTable build_table()
{
    TriangleTable table {};
    for (int index = 0; index < 256; ++index) {
        // next[m]: where the segment starting at midpoint m ends.
        int next[12] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
        auto occupied = [&](int c) { return ((index >> c) & 1) != 0; };
        for (const auto& f : kFaces) {
            for (int i = 0; i < 4; ++i) {
                if (!occupied(f[i]) || occupied(f[(i + 1) % 4]))
                    continue;
                int j = i;
                while (occupied(f[(j + 3) % 4]))
                    j = (j + 3) % 4;
                next[edge_between(f[i], f[(i + 1) % 4])] = edge_between(f[(j + 3) % 4], f[j]);
            }
        }
        int count = 0;
        bool seen[12] = {};
        for (int start = 0; start < 12; ++start) {
            if (next[start] < 0 || seen[start])
                continue;
            Loop loop {};
            for (int m = start; !seen[m]; m = next[m]) {
                seen[m] = true;
                loop.edge[loop.n++] = m;
            }
            Triangulation t {};
            triangulate(loop, t);
            emit(loop, t, 0, loop.n - 1, table.edges[index], count);
        }
        for (int k = count; k < kMaxEntries; ++k)
            table.edges[index][k] = -1;
        table.count[index] = static_cast<int8_t>(count);
    }
    return table;
}

constexpr TriangleTable kTable = build_table();

constexpr bool table_is_sound()
{
    for (int index = 0; index < 256; ++index) {
        const int n = kTable.count[index];
        if (n % 3 != 0 || n > kMaxEntries || ((index == 0 || index == 255) != (n == 0)))
            return false;
        for (int k = 0; k < n; ++k)
            if (kTable.edges[index][k] < 0)
                return false;
    }
    return true;
}
static_assert(table_is_sound(), "every cube case yields at most five whole triangles");

// Doubled offset of each edge's midpoint from the cube's origin voxel.
constexpr int kEdgeOffset[12][3] = { { 1, 0, 0 }, { 2, 1, 0 }, { 1, 2, 0 }, { 0, 1, 0 }, { 1, 0, 2 },
    { 2, 1, 2 }, { 1, 2, 2 }, { 0, 1, 2 }, { 0, 0, 1 }, { 2, 0, 1 }, { 2, 2, 1 }, { 0, 2, 1 } };

// Column code bits: rows (z, y), (z, y+1), (z+1, y), (z+1, y+1). The cube index of column pair
// (x, x + 1) is kLow[code(x)] | kHigh[code(x + 1)].
constexpr int column_bits(int code, const int (&corner_of_row)[4])
{
    int bits = 0;
    for (int r = 0; r < 4; ++r)
        if (code & (1 << r))
            bits |= 1 << corner_of_row[r];
    return bits;
}

struct ColumnTables {
    uint8_t low[16], high[16];
};

constexpr ColumnTables build_column_tables()
{
    ColumnTables t {};
    for (int code = 0; code < 16; ++code) {
        t.low[code] = static_cast<uint8_t>(column_bits(code, { 0, 3, 4, 7 }));
        t.high[code] = static_cast<uint8_t>(column_bits(code, { 1, 2, 5, 6 }));
    }
    return t;
}

constexpr ColumnTables kColumns = build_column_tables();

// Column code bits: occupancy of rows (z, y), (z, y + 1), (z + 1, y), (z + 1, y + 1) at each x.
// Returns the OR of all codes. The rows and the output must not overlap, which lets the loop run
// on vectors.
uint8_t column_codes(const uint8_t* __restrict r00, const uint8_t* __restrict r01,
    const uint8_t* __restrict r10, const uint8_t* __restrict r11, uint8_t* __restrict codes, size_t n)
{
    uint8_t any = 0;
    for (size_t x = 0; x < n; ++x) {
        const uint8_t code = static_cast<uint8_t>(
            (r00[x] != 0) | (r01[x] != 0) << 1 | (r10[x] != 0) << 2 | (r11[x] != 0) << 3);
        codes[x] = code;
        any |= code;
    }
    return any;
}

// Vertex index per edge of one voxel layer: x-edges (nx per row, ny + 1 rows) and y-edges (nx + 1
// per row, ny rows). An entry is current only when it is not below the first vertex index of the
// slab that could have created it, so the buffers are never cleared.
struct Layer {
    std::vector<int> x_edges, y_edges;
};

// Sweeps the volume twice: the first sweep counts the vertices (edges between an occupied and an
// empty voxel) and the triangles, so that the mesh is allocated once at its final size; the second
// writes them in place. Only four voxel rows are decoded at a time.
class Builder
{
public:
    explicit Builder(const V3dVolume* volume)
        : volume_(volume)
        , nx_(volume->nx)
        , ny_(volume->ny)
        , nz_(volume->nz)
    {
    }

    ~Builder() { v3d_mesh_free(mesh_); }

    V3dMesh* run()
    {
        try {
            allocate();
            Counts counts;
            for (int z = 0; z < nz_; ++z)
                slab(z, &counts);
            if (counts.vertices > INT32_MAX || counts.triangles > INT32_MAX / 3)
                return nullptr;
            mesh_ = v3d_mesh_new(static_cast<int>(counts.vertices), -1, static_cast<int>(counts.triangles));
            if (!mesh_)
                return nullptr;
            for (int z = 0; z < nz_; ++z)
                slab(z, nullptr);
            // Both sweeps see the same voxels; a mismatch would mean a damaged volume.
            if (mesh_->vertex_count != counts.vertices || mesh_->triangle_count != counts.triangles)
                return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        V3dMesh* result = mesh_;
        mesh_ = nullptr;
        return result;
    }

private:
    struct Counts {
        int64_t vertices = 0;
        int64_t triangles = 0;
    };

    struct Slots {
        int* base[12]; // vertex index of edge e of the cube at x: base[e][x]
        int valid[12]; // entries below this are left over from earlier slabs
    };

    void allocate()
    {
        const size_t nx = static_cast<size_t>(nx_), ny = static_cast<size_t>(ny_);
        for (auto& row : rows_)
            row.assign(nx + 1, 0);
        codes_.assign(nx + 1, 0);
        for (Layer& layer : layers_) {
            layer.x_edges.assign(nx * (ny + 1), -1);
            layer.y_edges.assign((nx + 1) * ny, -1);
        }
        z_edges_.assign((nx + 1) * (ny + 1), -1);
        const int n[3] = { nx_, ny_, nz_ };
        for (int axis = 0; axis < 3; ++axis) {
            positions_[axis].resize(2 * static_cast<size_t>(n[axis]) + 1);
            for (size_t i = 0; i < positions_[axis].size(); ++i) {
                const double h = 0.5 * static_cast<double>(i);
                VykVec3 p;
                v3d_volume_voxel_position(
                    volume_, axis == 0 ? h : 0.0, axis == 1 ? h : 0.0, axis == 2 ? h : 0.0, &p);
                positions_[axis][i] = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            }
        }
    }

    void read_row(int z, int y, std::vector<uint8_t>& row)
    {
        v3d_volume_get_row(volume_, z, y, row.data());
        row[static_cast<size_t>(nx_)] = 0;
    }

    // With counts, only counts; otherwise writes vertices and triangles into the mesh.
    void slab(int z, Counts* counts)
    {
        const int previous_start = slab_start_;
        slab_start_ = counts ? 0 : mesh_->vertex_count;
        Layer& bottom = layers_[z & 1];
        Layer& top = layers_[(z + 1) & 1];
        std::vector<uint8_t>* lower[2] = { &rows_[0], &rows_[1] }; // rows y of layers z, z + 1
        std::vector<uint8_t>* upper[2] = { &rows_[2], &rows_[3] }; // rows y + 1
        read_row(z, 0, *lower[0]);
        read_row(z + 1, 0, *lower[1]);
        const size_t nx = static_cast<size_t>(nx_), stride = nx + 1;
        for (int y = 0; y < ny_; ++y) {
            read_row(z, y + 1, *upper[0]);
            read_row(z + 1, y + 1, *upper[1]);
            const uint8_t *r00 = lower[0]->data(), *r01 = upper[0]->data();
            const uint8_t *r10 = lower[1]->data(), *r11 = upper[1]->data();
            const uint8_t any = column_codes(r00, r01, r10, r11, codes_.data(), nx + 1);
            if (any && counts) {
                count_row(*counts);
            } else if (any) {
                const size_t yy = static_cast<size_t>(y);
                Slots s;
                s.base[0] = bottom.x_edges.data() + yy * nx;
                s.base[2] = bottom.x_edges.data() + (yy + 1) * nx;
                s.base[4] = top.x_edges.data() + yy * nx;
                s.base[6] = top.x_edges.data() + (yy + 1) * nx;
                s.base[3] = bottom.y_edges.data() + yy * stride;
                s.base[1] = s.base[3] + 1;
                s.base[7] = top.y_edges.data() + yy * stride;
                s.base[5] = s.base[7] + 1;
                s.base[8] = z_edges_.data() + yy * stride;
                s.base[9] = s.base[8] + 1;
                s.base[11] = z_edges_.data() + (yy + 1) * stride;
                s.base[10] = s.base[11] + 1;
                for (int e = 0; e < 12; ++e)
                    s.valid[e] = e < 4 ? previous_start : slab_start_;
                cube_row(z, y, s);
            }
            std::swap(lower[0], upper[0]);
            std::swap(lower[1], upper[1]);
        }
    }

    // Each crossing edge is counted once, from its lower voxel (x, y, z): towards x + 1 along the
    // row, and towards rows (z, y + 1) and (z + 1, y), which code bits 1 and 2 hold. Uniform runs
    // hold no crossings.
    void count_row(Counts& counts)
    {
        const uint8_t* codes = codes_.data();
        int64_t crossings = 0, triangles = 0;
        for (int x = 0; x < nx_; ++x) {
            x = skip_uniform(codes, x);
            if (x >= nx_)
                break;
            const unsigned c = codes[x], d = codes[x + 1];
            crossings += ((c ^ d) & 1) + ((c ^ (c >> 1)) & 1) + ((c ^ (c >> 2)) & 1);
            triangles += kTable.count[kColumns.low[c] | kColumns.high[d]];
        }
        counts.vertices += crossings;
        counts.triangles += triangles / 3;
    }

    // Inside and outside the object, runs of equal columns (which hold no surface) are passed
    // eight cubes at a time; returns the first cube that may hold some.
    int skip_uniform(const uint8_t* codes, int x) const
    {
        while (x + 8 <= nx_) {
            uint64_t word;
            std::memcpy(&word, codes + x, sizeof word);
            if ((word != 0 && word != 0x0f0f0f0f0f0f0f0full) || codes[x + 8] != codes[x])
                break;
            x += 8;
        }
        return x;
    }

    void cube_row(int z, int y, const Slots& s)
    {
        V3dMesh* mesh = mesh_;
        VykVec3* vertices = mesh->vertices;
        int* triangles = mesh->triangles;
        // Counted in the first sweep, so the arrays hold them; checked to be safe all the same.
        const int vertex_room = mesh->vertex_capacity, triangle_room = mesh->triangle_capacity;
        const uint8_t* codes = codes_.data();
        for (int x = 0; x < nx_; ++x) {
            x = skip_uniform(codes, x);
            if (x >= nx_)
                break;
            const uint8_t a = codes[x], b = codes[x + 1];
            if ((a | b) == 0 || (a & b) == 15)
                continue;
            const int index = kColumns.low[a] | kColumns.high[b];
            const int8_t* entry = kTable.edges[index];
            const int n = kTable.count[index];
            for (int k = 0; k < n; k += 3) {
                int v[3];
                for (int c = 0; c < 3; ++c) {
                    const int e = entry[k + c];
                    int* slot = s.base[e] + x;
                    if (*slot < s.valid[e]) {
                        if (mesh->vertex_count >= vertex_room)
                            return;
                        *slot = mesh->vertex_count;
                        vertices[mesh->vertex_count++] = { positions_[0][2 * x + kEdgeOffset[e][0]],
                            positions_[1][2 * y + kEdgeOffset[e][1]],
                            positions_[2][2 * z + kEdgeOffset[e][2]] };
                    }
                    v[c] = *slot;
                }
                if (mesh->triangle_count >= triangle_room)
                    return;
                int* t = triangles + 3 * static_cast<size_t>(mesh->triangle_count++);
                t[0] = v[2];
                t[1] = v[1];
                t[2] = v[0];
            }
        }
    }

    const V3dVolume* volume_;
    int nx_, ny_, nz_;
    V3dMesh* mesh_ = nullptr;
    int slab_start_ = 0;
    std::vector<uint8_t> rows_[4];
    std::vector<uint8_t> codes_;
    Layer layers_[2];
    std::vector<int> z_edges_;
    std::vector<double> positions_[3]; // world coordinate of each doubled index, per axis
};

} // namespace

V3dMesh* v3d_volume_marching_cubes(const V3dVolume* volume)
{
    if (!volume || volume->nx <= 0 || volume->ny <= 0 || volume->nz <= 0)
        return volume ? v3d_mesh_new(0, -1, 0) : nullptr;
    Builder builder(volume);
    return builder.run();
}

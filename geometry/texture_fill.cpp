#include "geometry/texture_fill.h"

#include "geometry/half_edge.h"
#include "geometry/rasterizer.h"
#include "libvyk/core.h"
#include "libvyk/image.h"
#include "libvyk/progress.h"
#include "libvyk/sysinfo.h"
#include "libvyk/vec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr float kFar = 1e20f;
constexpr double kMinCosine = 0.1;
// Texel rows per band of the texture fill. Bands are a function of the texture alone, so the
// order in which a texel's samples are summed does not depend on the number of workers.
constexpr int kBandRows = 16;
// Pieces of the per-pixel, per-vertex and per-row loops on the parallel jobs.
constexpr size_t kPixelsPerJob = 65536;
constexpr size_t kVerticesPerJob = 1024;
constexpr size_t kTrianglesPerJob = 4096;
constexpr size_t kRowsPerJob = 32;

// Runs fn(begin, end) over [0, count) in pieces of size on the calling thread's parallel jobs.
// fn must not throw and must write only what belongs to its piece; the pieces depend on count and
// size alone.
template <class Fn> void for_ranges(size_t count, size_t size, const Fn& fn)
{
    struct Range {
        const Fn* fn;
        size_t begin, end;
    };
    if (count <= size) {
        fn(size_t { 0 }, count);
        return;
    }
    std::vector<Range> ranges;
    for (size_t begin = 0; begin < count; begin += size)
        ranges.push_back({ &fn, begin, std::min(count, begin + size) });
    for (Range& r : ranges)
        vyk_parallel_submit(
            [](void* argument) {
                const Range& r = *static_cast<const Range*>(argument);
                (*r.fn)(r.begin, r.end);
                return 1;
            },
            &r);
    vyk_parallel_wait();
}

bool four_bytes(const VykImage* image)
{
    return image && image->pixels && image->width > 0 && image->height > 0 && (image->format >> 28) == 4;
}

bool one_byte(const VykImage* image)
{
    return image && image->pixels && image->width > 0 && image->height > 0 && (image->format >> 28) == 1;
}

// Rows 0 to 2 of a column-major 4 x 4 matrix applied to (p, 1).
inline VykVec3 transform(const double* m, const VykVec3& p)
{
    return { m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
        m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] };
}

inline VykVec3 rotate(const double* r, const VykVec3& n)
{
    return { r[0] * n.x + r[3] * n.y + r[6] * n.z, r[1] * n.x + r[4] * n.y + r[7] * n.z,
        r[2] * n.x + r[5] * n.y + r[8] * n.z };
}

// The cosine between the ray from the camera to p and the normal n, in camera coordinates; 0 when
// p sits at the camera.
inline double camera_cosine(const double* view, const double* rotation, const VykVec3& p, const VykVec3& n)
{
    const VykVec3 vp = transform(view, p);
    const VykVec3 rn = rotate(rotation, n);
    const double length = std::sqrt(vp.x * vp.x + vp.y * vp.y + vp.z * vp.z);
    if (length < 1e-8)
        return 0.0;
    return (vp.x * rn.x + vp.y * rn.y + vp.z * rn.z) / length;
}

inline VykVec3 weighted(const double* w, const VykVec3& a, const VykVec3& b, const VykVec3& c)
{
    return { w[0] * a.x + w[1] * b.x + w[2] * c.x, w[0] * a.y + w[1] * b.y + w[2] * c.y,
        w[0] * a.z + w[1] * b.z + w[2] * c.z };
}

// ---- Depth images ----

struct DepthContext {
    const VykVec3* vertices;
    const int* triangles;
    const double* m;
    int width;
    float* depth;
};

void depth_sample(int triangle, const VykVec2* sample, const double* w, void* context)
{
    const DepthContext& c = *static_cast<const DepthContext*>(context);
    const int* v = c.triangles + 3 * static_cast<size_t>(triangle);
    const VykVec3 P = weighted(w, c.vertices[v[0]], c.vertices[v[1]], c.vertices[v[2]]);
    const float value = static_cast<float>(c.m[2] * P.x + c.m[6] * P.y + c.m[10] * P.z + c.m[14] + 1.0);
    float& stored = c.depth[static_cast<size_t>(sample->y) * c.width + static_cast<size_t>(sample->x)];
    if (value < stored)
        stored = value;
}

// ---- Texture fill ----

struct Camera {
    const double* pixel; // 16, column-major
    const double* view; // 16
    const double* rotation; // 9
    const uint8_t* photo; // blue, green, red, mask
    const float* depth;
    const uint8_t* weight;
    int width, height;
};

// Byte runs of the same length, as memcmp orders them; a missing run comes first.
int compare_bytes(const void* a, const void* b, size_t bytes)
{
    if (!a || !b)
        return (a != nullptr) - (b != nullptr);
    return std::memcmp(a, b, bytes);
}

// The order the cameras are summed in, of their own: by their matrices (as bytes, a total order
// also over values that are not numbers), then their size, photograph, weight and depth images.
// Summed in it, every vertex and texel comes out the same to the last bit however the caller
// lists the photographs; cameras that tie are alike in all they give, so their order changes no
// sum.
bool camera_before(const Camera& a, const Camera& b)
{
    if (const int c = compare_bytes(a.pixel, b.pixel, 16 * sizeof(double)))
        return c < 0;
    if (const int c = compare_bytes(a.view, b.view, 16 * sizeof(double)))
        return c < 0;
    if (const int c = compare_bytes(a.rotation, b.rotation, 9 * sizeof(double)))
        return c < 0;
    if (a.width != b.width || a.height != b.height)
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    const size_t pixels = static_cast<size_t>(a.width) * a.height;
    if (const int c = compare_bytes(a.photo, b.photo, 4 * pixels))
        return c < 0;
    if (const int c = compare_bytes(a.weight, b.weight, pixels))
        return c < 0;
    return compare_bytes(a.depth, b.depth, pixels * sizeof(float)) < 0;
}

struct FillShared;

// Receives the summed samples of the texel rows y0 to y1 (4 doubles per texel, red, green, blue,
// weight, rows of the texture's width) once a band is scanned.
using BandSink = void (*)(const FillShared& s, int y0, int y1, const double* sums);

struct FillShared {
    const VykVec2* texcoords;
    int texcoord_count;
    const int* texcoord_triangles;
    const VykVec3* vertices;
    const int* triangles;
    const double* colours; // read only when fallback is set
    const VykVec3* vertex_normals;
    std::vector<Camera> cameras;
    std::vector<uint8_t> visible; // triangle-major, one byte per camera
    const std::vector<std::vector<int>>* band_triangles; // per band, ascending triangle indices
    bool fallback; // a sample no camera sees takes the interpolated vertex colours
    BandSink sink;
    void* target; // what the sink writes
    int width, height;
    int supersampling;
    VykProgress* progress;
    int band_count;
    std::atomic<int> next_band { 0 };
    std::atomic<int> done_bands { 0 };
    std::atomic<int> cancelled { 0 };
};

struct BandContext {
    const FillShared* s;
    const int* map; // band-local triangle -> triangle
    double* sums; // 4 per texel of the band
    int y0;
};

void fill_sample(int local, const VykVec2* sample, const double* w, void* context)
{
    const BandContext& b = *static_cast<const BandContext*>(context);
    const FillShared& s = *b.s;
    const int k = b.map[local];
    const int* v = s.triangles + 3 * static_cast<size_t>(k);
    const VykVec3 P = weighted(w, s.vertices[v[0]], s.vertices[v[1]], s.vertices[v[2]]);
    const VykVec3 N = weighted(w, s.vertex_normals[v[0]], s.vertex_normals[v[1]], s.vertex_normals[v[2]]);
    double sum[4] = { 0.0, 0.0, 0.0, 0.0 };
    const uint8_t* seen = s.visible.data() + static_cast<size_t>(k) * s.cameras.size();
    for (size_t j = 0; j < s.cameras.size(); ++j) {
        if (!seen[j])
            continue;
        const Camera& cam = s.cameras[j];
        const double c = camera_cosine(cam.view, cam.rotation, P, N);
        if (!(c > kMinCosine))
            continue;
        const VykVec3 q = transform(cam.pixel, P);
        if (!(q.z >= 1e-8))
            continue;
        const double x = q.x / q.z, y = q.y / q.z;
        // Truncations strictly inside the first and last column and row; not-a-number fails too.
        if (!(x >= 1.0 && x < cam.width - 1 && y >= 1.0 && y < cam.height - 1))
            continue;
        const int X = static_cast<int>(x), Y = static_cast<int>(y);
        const double fx = x - X, fy = y - Y;
        const double c2 = c * c, c4 = c2 * c2;
        const size_t base = static_cast<size_t>(Y) * cam.width + X;
        const size_t at[4] = { base, base + 1, base + 1 + cam.width, base + cam.width };
        const double bw[4] = { (1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy };
        for (int i = 0; i < 4; ++i) {
            if (!(q.z - static_cast<double>(cam.depth[at[i]]) < 1.0))
                continue;
            const double f = c4 * bw[i] * cam.weight[at[i]];
            const uint8_t* p = cam.photo + 4 * at[i];
            sum[0] += p[2] * f;
            sum[1] += p[1] * f;
            sum[2] += p[0] * f;
            sum[3] += f;
        }
    }
    const size_t texel
        = static_cast<size_t>(static_cast<int>(sample->y) - b.y0) * s.width + static_cast<size_t>(sample->x);
    double* acc = b.sums + 4 * texel;
    if (sum[3] > 0.0) {
        for (int i = 0; i < 4; ++i)
            acc[i] += sum[i];
    } else if (s.fallback) {
        const double* c0 = s.colours + 4 * static_cast<size_t>(v[0]);
        const double* c1 = s.colours + 4 * static_cast<size_t>(v[1]);
        const double* c2 = s.colours + 4 * static_cast<size_t>(v[2]);
        for (int i = 0; i < 4; ++i)
            acc[i] += w[0] * c0[i] + w[1] * c1[i] + w[2] * c2[i];
    }
}

// The truncated quotient, clamped to a byte. slack widens the quotient by that fraction first.
uint8_t mean_byte(double sum, double weight, double slack = 0.0)
{
    const double v = sum / weight * (1.0 + slack);
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<uint8_t>(v);
}

// Scans one band of texel rows and hands its sums to the sink once all their samples are summed.
void fill_band(FillShared& s, int band, std::vector<double>& sums, std::vector<int>& corners)
{
    const std::vector<int>& list = (*s.band_triangles)[static_cast<size_t>(band)];
    const int y0 = band * kBandRows, y1 = std::min(s.height, y0 + kBandRows) - 1;
    if (list.empty())
        return;
    corners.resize(3 * list.size());
    for (size_t i = 0; i < list.size(); ++i)
        std::memcpy(
            &corners[3 * i], s.texcoord_triangles + 3 * static_cast<size_t>(list[i]), 3 * sizeof(int));
    std::fill(sums.begin(), sums.end(), 0.0);
    BandContext b { &s, list.data(), sums.data(), y0 };
    const VykRect clip = { 0, y0, s.width - 1, y1 };
    // With one sample per texel, a texel sums its triangles in ascending order either way; with more,
    // its samples are summed in the order of the region scan.
    v3d_rasterize(s.texcoord_count, static_cast<int>(list.size()), s.texcoords, corners.data(), &clip,
        fill_sample, nullptr, &b, static_cast<int>(sizeof b), s.supersampling,
        s.supersampling == 1 ? V3D_RASTER_BY_TRIANGLE : 0, nullptr);
    s.sink(s, y0, y1, sums.data());
}

// The whole-texture sink: every texel with weight becomes (blue, green, red, 1) of its mean.
void write_texels(const FillShared& s, int y0, int y1, const double* sums)
{
    uint8_t* texels = static_cast<uint8_t*>(s.target);
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < s.width; ++x) {
            const double* acc = sums + 4 * (static_cast<size_t>(y - y0) * s.width + x);
            if (!(acc[3] > 1e-8))
                continue;
            uint8_t* p = texels + 4 * (static_cast<size_t>(y) * s.width + x);
            p[0] = mean_byte(acc[2], acc[3]);
            p[1] = mean_byte(acc[1], acc[3]);
            p[2] = mean_byte(acc[0], acc[3]);
            p[3] = 1;
        }
}

// Takes bands until none is left or a cancel is noticed; the thread that reports also sets the
// progress (trackers belong to one thread).
void run_bands(FillShared& s, bool report)
{
    std::vector<double> sums(4 * static_cast<size_t>(kBandRows) * s.width);
    std::vector<int> corners;
    for (;;) {
        if (s.cancelled.load())
            return;
        if (vyk_progress_is_cancelled(s.progress)) {
            s.cancelled.store(1);
            return;
        }
        const int band = s.next_band.fetch_add(1);
        if (band >= s.band_count)
            return;
        fill_band(s, band, sums, corners);
        const int done = s.done_bands.fetch_add(1) + 1;
        if (report)
            vyk_progress_set(s.progress, static_cast<double>(done) / s.band_count);
    }
}

int fill_job(void* argument)
{
    run_bands(*static_cast<FillShared*>(argument), false);
    return 0;
}

// Visibility of every triangle to every camera of s, from the triangle's centroid and normal.
void set_visibility(FillShared& s, int triangle_count, const VykVec3* triangle_normals)
{
    const size_t nc = s.cameras.size();
    s.visible.assign(static_cast<size_t>(triangle_count) * nc, 0);
    const VykVec3* vertices = s.vertices;
    for_ranges(static_cast<size_t>(triangle_count), kTrianglesPerJob, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const int* v = s.triangles + 3 * k;
            VykVec3 centroid = { (vertices[v[0]].x + vertices[v[1]].x + vertices[v[2]].x) / 3.0,
                (vertices[v[0]].y + vertices[v[1]].y + vertices[v[2]].y) / 3.0,
                (vertices[v[0]].z + vertices[v[1]].z + vertices[v[2]].z) / 3.0 };
            for (size_t j = 0; j < nc; ++j)
                s.visible[k * nc + j]
                    = camera_cosine(s.cameras[j].view, s.cameras[j].rotation, centroid, triangle_normals[k])
                    > kMinCosine;
        }
    });
}

// Bands of texel rows, each with the triangles whose rows may reach it (in ascending order).
std::vector<std::vector<int>> triangles_by_band(int texcoord_count, int triangle_count,
    const VykVec2* texcoords, const int* texcoord_triangles, int height)
{
    std::vector<std::vector<int>> bands(static_cast<size_t>((height + kBandRows - 1) / kBandRows));
    for (int k = 0; k < triangle_count; ++k) {
        const int* t = texcoord_triangles + 3 * static_cast<size_t>(k);
        if (t[0] < 0 || t[0] >= texcoord_count || t[1] < 0 || t[1] >= texcoord_count || t[2] < 0
            || t[2] >= texcoord_count)
            continue;
        const double lo = std::min({ texcoords[t[0]].y, texcoords[t[1]].y, texcoords[t[2]].y });
        const double hi = std::max({ texcoords[t[0]].y, texcoords[t[1]].y, texcoords[t[2]].y });
        if (!(hi >= 0.0 && lo < height)) // also drops coordinates that are not numbers
            continue;
        const int first = static_cast<int>(std::max(0.0, lo)) / kBandRows;
        const int last = static_cast<int>(std::min<double>(height - 1, hi)) / kBandRows;
        for (int b = first; b <= last; ++b)
            bands[static_cast<size_t>(b)].push_back(k);
    }
    return bands;
}

// Scans all bands of s on the calling thread and the parallel jobs; false when cancelled. The
// calling thread takes bands too and alone reports progress.
bool run_fill(FillShared& s)
{
    s.band_count = static_cast<int>(s.band_triangles->size());
    const int helpers = std::min(vyk_cpu_count(), s.band_count) - 1;
    for (int i = 0; i < helpers; ++i)
        vyk_parallel_submit(fill_job, &s);
    run_bands(s, true);
    if (helpers > 0)
        vyk_parallel_wait();
    return !s.cancelled.load();
}

// ---- Vertex colours ----

// Inward triangle normals and the normalised sums of them per vertex.
void compute_normals(int vertex_count, int triangle_count, const VykVec3* vertices, const int* triangles,
    VykVec3* vertex_normals, VykVec3* triangle_normals)
{
    std::fill(vertex_normals, vertex_normals + vertex_count, VykVec3 { 0.0, 0.0, 0.0 });
    for (int t = 0; t < triangle_count; ++t) {
        const int* v = triangles + 3 * static_cast<size_t>(t);
        // Inward: (v2 - v0) x (v1 - v0).
        vyk_vec3_triangle_normal(&triangle_normals[t], &vertices[v[0]], &vertices[v[2]], &vertices[v[1]]);
        for (int k = 0; k < 3; ++k)
            vyk_vec3_add(&vertex_normals[v[k]], &vertex_normals[v[k]], &triangle_normals[t]);
    }
    for (int i = 0; i < vertex_count; ++i)
        if (vyk_vec3_length_sq(&vertex_normals[i]) > 1e-16)
            vyk_vec3_normalize(&vertex_normals[i]);
}

// Adds one photograph's (red f, green f, blue f, f) at a vertex to sum, f = cosine^4 as a float.
void add_vertex_sample(const VykImage* photo, const double* pixel, const double* view, const double* rotation,
    const VykVec3& vertex, const VykVec3& normal, double* sum)
{
    const double c = camera_cosine(view, rotation, vertex, normal);
    if (!(c > kMinCosine))
        return;
    const VykVec3 q = transform(pixel, vertex);
    if (!(q.z >= 1e-8))
        return;
    const double x = q.x / q.z + 0.5, y = q.y / q.z + 0.5;
    // Truncation toward zero: values above -1 land on row or column 0.
    if (!(x > -1.0 && x < photo->width && y > -1.0 && y < photo->height))
        return;
    const uint8_t* p
        = photo->pixels + 4 * (static_cast<size_t>(static_cast<int>(y)) * photo->width + static_cast<int>(x));
    if (!p[3])
        return;
    const double f = static_cast<float>(c * c * c * c);
    sum[0] += p[2] * f;
    sum[1] += p[1] * f;
    sum[2] += p[0] * f;
    sum[3] += f;
}

// Turns the per-vertex sums in colours into (red, green, blue, 1) means, (0, 0, 0, 0) without
// weight; then uncoloured vertices take the mean of their coloured ring neighbours, pass by pass.
void average_and_fill_holes(int vertex_count, int triangle_count, const int* triangles, double* colours)
{
    for (int i = 0; i < vertex_count; ++i) {
        double* out = colours + 4 * static_cast<size_t>(i);
        if (out[3] > 0.0) {
            out[0] /= out[3];
            out[1] /= out[3];
            out[2] /= out[3];
            out[3] = 1.0;
        } else {
            out[0] = out[1] = out[2] = out[3] = 0.0;
        }
    }

    if (triangle_count <= 0)
        return;
    // Nothing to fill when every vertex has its colour.
    bool all_coloured = true;
    for (int i = 0; i < vertex_count && all_coloured; ++i)
        all_coloured = colours[4 * static_cast<size_t>(i) + 3] > 0.0;
    if (all_coloured)
        return;
    std::unique_ptr<V3dHds, decltype(&v3d_hds_free)> hds(
        v3d_hds_new(vertex_count, triangle_count, triangles), &v3d_hds_free);
    if (!hds)
        return;
    std::vector<double> previous(colours, colours + 4 * static_cast<size_t>(vertex_count));
    for (;;) {
        int coloured = 0;
        for (int i = 0; i < vertex_count; ++i) {
            if (previous[4 * static_cast<size_t>(i) + 3] > 0.0 || !hds->vertices[i])
                continue;
            double sum[3] = { 0.0, 0.0, 0.0 };
            int n = 0;
            V3dHdsRing ring;
            for (V3dHalfEdge* h = v3d_hds_ring_first(&ring, hds->vertices[i]); h;
                 h = v3d_hds_ring_next(&ring)) {
                if (ring.neighbour < 0)
                    continue;
                const double* c = previous.data() + 4 * static_cast<size_t>(ring.neighbour);
                if (!(c[3] > 0.0))
                    continue;
                sum[0] += c[0];
                sum[1] += c[1];
                sum[2] += c[2];
                ++n;
            }
            if (n == 0)
                continue;
            double* out = colours + 4 * static_cast<size_t>(i);
            out[0] = sum[0] / n;
            out[1] = sum[1] / n;
            out[2] = sum[2] / n;
            out[3] = 1.0;
            ++coloured;
        }
        if (coloured == 0)
            break;
        std::copy(colours, colours + 4 * static_cast<size_t>(vertex_count), previous.begin());
    }
}

// ---- Incremental texture ----

// Sink of one photograph's contributions: the band's sums as floats into a texture-sized scratch.
void store_contributions(const FillShared& s, int y0, int y1, const double* sums)
{
    float* scratch = static_cast<float*>(s.target) + 4 * static_cast<size_t>(y0) * s.width;
    const size_t count = 4 * static_cast<size_t>(y1 - y0 + 1) * s.width;
    for (size_t i = 0; i < count; ++i)
        scratch[i] = static_cast<float>(sums[i]);
}

// Where the requested pixel format keeps each channel of a finished texel.
struct TexelLayout {
    uint8_t* pixels;
    const float* photo_sums; // 4 per texel: a texel with photograph weight takes no fallback
    int bytes, red, green, blue, alpha; // alpha < 0: the format has none
};

// Float sums of texel contributions are off by a few parts in 10^7 per photograph added, so a mean
// that is a whole number (a plain colour) may come out just below it and truncate one lower.
// Widening such means by 1e-5 keeps them whole for hundreds of photographs.
constexpr double kFloatSlack = 1e-5;

void put_texel(
    const TexelLayout& l, size_t texel, double red, double green, double blue, double weight, double slack)
{
    uint8_t* p = l.pixels + static_cast<size_t>(l.bytes) * texel;
    p[l.red] = mean_byte(red, weight, slack);
    p[l.green] = mean_byte(green, weight, slack);
    p[l.blue] = mean_byte(blue, weight, slack);
    if (l.alpha >= 0)
        p[l.alpha] = 1;
}

// Sink of the finishing pass: texels that no photograph gave weight take the vertex colours.
void write_fallback(const FillShared& s, int y0, int y1, const double* sums)
{
    const TexelLayout& l = *static_cast<const TexelLayout*>(s.target);
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < s.width; ++x) {
            const size_t texel = static_cast<size_t>(y) * s.width + x;
            const double* acc = sums + 4 * (static_cast<size_t>(y - y0) * s.width + x);
            if (l.photo_sums[4 * texel + 3] != 0.0f || !(acc[3] > 1e-8))
                continue;
            put_texel(l, texel, acc[0], acc[1], acc[2], acc[3], 0.0);
        }
}

} // namespace

int v3d_mesh_render_depth(int vertex_count, int triangle_count, const VykVec3* vertices, const int* triangles,
    const VykMat4* pixel_matrix, int width, int height, float* depth, VykProgress* progress)
{
    if (!pixel_matrix || !depth || width < 1 || height < 1)
        return 0;
    if (vertex_count <= 0 || triangle_count <= 0 || !vertices || !triangles) {
        std::fill(depth, depth + static_cast<size_t>(width) * height, kFar);
        return 1;
    }
    std::vector<VykVec2> points(static_cast<size_t>(vertex_count));
    for (int i = 0; i < vertex_count; ++i) {
        const VykVec3 q = transform(pixel_matrix->m, vertices[i]);
        // Corners at or behind the camera have no image point: their triangles cover nothing.
        if (q.z >= 1e-8 && std::isfinite(q.x) && std::isfinite(q.y))
            points[static_cast<size_t>(i)] = { q.x / q.z, q.y / q.z };
        else
            points[static_cast<size_t>(i)] = { NAN, NAN };
    }
    // Each pixel keeps the smallest value of its samples, whatever their order: the scan may go
    // triangle by triangle.
    std::fill(depth, depth + static_cast<size_t>(width) * height, kFar);
    DepthContext c { vertices, triangles, pixel_matrix->m, width, depth };
    const VykRect clip = { 0, 0, width - 1, height - 1 };
    return v3d_rasterize(vertex_count, triangle_count, points.data(), triangles, &clip, depth_sample, nullptr,
        &c, static_cast<int>(sizeof c), 1, V3D_RASTER_BY_TRIANGLE, progress);
}

int v3d_mask_from_flags(const VykImage* photograph, VykImage* weight_image, int mode)
{
    if (!four_bytes(photograph) || !one_byte(weight_image) || weight_image->width != photograph->width
        || weight_image->height != photograph->height)
        return 0;
    const size_t count = static_cast<size_t>(photograph->width) * photograph->height;
    const uint8_t* mask = photograph->pixels + 3;
    uint8_t* weight = weight_image->pixels;
    try {
        // Without branches, so that the loops run on vector registers.
        for_ranges(count, kPixelsPerJob, [&](size_t begin, size_t end) {
            if (mode) {
                // Texture on: all bits set; else 1 unless texture off.
                for (size_t i = begin; i < end; ++i) {
                    const uint8_t flags = mask[4 * i];
                    weight[i] = static_cast<uint8_t>(-((flags >> 1) & 1) | (((flags >> 2) & 1) ^ 1));
                }
            } else {
                for (size_t i = begin; i < end; ++i)
                    weight[i] &= static_cast<uint8_t>(-(mask[4 * i] & 1));
            }
        });
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int>(count);
}

void v3d_mesh_sample_colours(int vertex_count, int triangle_count, const VykVec3* vertices,
    const int* triangles, double* colours, VykVec3* vertex_normals, VykVec3* triangle_normals,
    int image_count, const VykImage* const* photographs, const VykMat4* pixel_matrices,
    const VykMat4* view_matrices, const VykMat3* rotations)
{
    if (vertex_count <= 0 || !vertices || !colours || !vertex_normals || !triangle_normals)
        return;
    if (triangle_count > 0 && !triangles)
        return;
    if (image_count > 0 && (!photographs || !pixel_matrices || !view_matrices || !rotations))
        image_count = 0;

    compute_normals(vertex_count, triangle_count, vertices, triangles, vertex_normals, triangle_normals);
    std::vector<int> order;
    try {
        for (int j = 0; j < image_count; ++j)
            if (four_bytes(photographs[j]))
                order.push_back(j);
    } catch (const std::bad_alloc&) {
        std::fill(colours, colours + 4 * static_cast<size_t>(vertex_count), 0.0);
        return;
    }
    const auto camera = [&](int j) {
        return Camera { pixel_matrices[j].m, view_matrices[j].m, rotations[j].m, photographs[j]->pixels,
            nullptr, nullptr, photographs[j]->width, photographs[j]->height };
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return camera_before(camera(a), camera(b)); });
    // Every vertex sums its own photographs in the cameras' order, whichever job it falls to.
    const auto sample = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            double* sum = colours + 4 * i;
            sum[0] = sum[1] = sum[2] = sum[3] = 0.0;
            for (const int j : order)
                add_vertex_sample(photographs[j], pixel_matrices[j].m, view_matrices[j].m, rotations[j].m,
                    vertices[i], vertex_normals[i], sum);
        }
    };
    try {
        for_ranges(static_cast<size_t>(vertex_count), kVerticesPerJob, sample);
    } catch (const std::bad_alloc&) {
        sample(0, static_cast<size_t>(vertex_count));
    }
    average_and_fill_holes(vertex_count, triangle_count, triangles, colours);
}

int v3d_atlas_render_texture(int texcoord_count, int triangle_count, const VykVec2* texcoords,
    const int* texcoord_triangles, const VykVec3* vertices, const int* triangles, const double* colours,
    const VykVec3* vertex_normals, const VykVec3* triangle_normals, int image_count,
    const VykImage* const* photographs, const VykMat4* pixel_matrices, const VykMat4* view_matrices,
    const VykMat3* rotations, const float* const* depth_images, const VykImage* const* weight_images,
    VykImage* texture, int supersampling, VykProgress* progress)
{
    if (!four_bytes(texture))
        return 0;
    if (texcoord_count <= 0 || triangle_count <= 0)
        return 1;
    if (!texcoords || !texcoord_triangles || !vertices || !triangles || !colours || !vertex_normals
        || !triangle_normals)
        return 0;
    if (image_count > 0
        && (!photographs || !pixel_matrices || !view_matrices || !rotations || !depth_images
            || !weight_images))
        return 0;

    FillShared s;
    s.texcoords = texcoords;
    s.texcoord_count = texcoord_count;
    s.texcoord_triangles = texcoord_triangles;
    s.vertices = vertices;
    s.triangles = triangles;
    s.colours = colours;
    s.vertex_normals = vertex_normals;
    s.fallback = true;
    s.sink = write_texels;
    s.target = texture->pixels;
    s.width = texture->width;
    s.height = texture->height;
    s.supersampling = supersampling > 0 ? supersampling : 1;
    s.progress = progress;

    for (int j = 0; j < image_count; ++j) {
        const VykImage* photo = photographs[j];
        const VykImage* weight = weight_images[j];
        if (!four_bytes(photo) || !one_byte(weight) || !depth_images[j] || weight->width != photo->width
            || weight->height != photo->height)
            continue;
        s.cameras.push_back({ pixel_matrices[j].m, view_matrices[j].m, rotations[j].m, photo->pixels,
            depth_images[j], weight->pixels, photo->width, photo->height });
    }
    std::sort(s.cameras.begin(), s.cameras.end(), camera_before);
    set_visibility(s, triangle_count, triangle_normals);
    const std::vector<std::vector<int>> bands
        = triangles_by_band(texcoord_count, triangle_count, texcoords, texcoord_triangles, s.height);
    s.band_triangles = &bands;
    return run_fill(s) ? 1 : 0;
}

int v3d_texture_dilate(VykImage* texture, int all, int passes, int extra_passes, VykProgress* progress)
{
    if (!four_bytes(texture))
        return 0;
    const int w = texture->width, h = texture->height;
    const int total = std::max(0, passes) + std::max(0, extra_passes);
    uint8_t* px = texture->pixels;
    const size_t row = 4 * static_cast<size_t>(w);
    std::vector<uint8_t> before(row * h);
    int result = 1;
    for (int i = 0; i < total; ++i) {
        std::memcpy(before.data(), px, before.size());
        // Each row reads the texture as it was before the pass and writes only itself.
        const auto pass = [&](size_t begin, size_t end) {
            for (int y = static_cast<int>(begin) + 1; y < static_cast<int>(end) + 1; ++y)
                for (int x = 1; x < w - 1; ++x) {
                    uint8_t* p = px + row * y + 4 * static_cast<size_t>(x);
                    if (!all && p[3])
                        continue;
                    int k = 0, sum[3] = { 0, 0, 0 };
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (!dx && !dy)
                                continue;
                            const uint8_t* n
                                = before.data() + row * (y + dy) + 4 * static_cast<size_t>(x + dx);
                            if (!n[3])
                                continue;
                            ++k;
                            sum[0] += n[0];
                            sum[1] += n[1];
                            sum[2] += n[2];
                        }
                    if (!k)
                        continue;
                    const int d = (i > passes && k < 8) ? k + 1 : k;
                    p[0] = static_cast<uint8_t>(sum[0] / d);
                    p[1] = static_cast<uint8_t>(sum[1] / d);
                    p[2] = static_cast<uint8_t>(sum[2] / d);
                    p[3] = 1;
                }
        };
        const size_t inner = static_cast<size_t>(std::max(0, h - 2));
        try {
            for_ranges(inner, kRowsPerJob, pass);
        } catch (const std::bad_alloc&) {
            pass(0, inner);
        }
        vyk_progress_set(progress, static_cast<double>(i + 1) / total);
        if (vyk_progress_is_cancelled(progress)) {
            result = 0;
            break;
        }
    }
    if (w >= 2 && h >= 2) {
        for (int y = 1; y < h - 1; ++y) {
            uint8_t* r = px + row * y;
            std::memcpy(r, r + 4, 4);
            std::memcpy(r + 4 * static_cast<size_t>(w - 1), r + 4 * static_cast<size_t>(w - 2), 4);
        }
        std::memcpy(px, px + row, row);
        std::memcpy(px + row * (h - 1), px + row * (h - 2), row);
    }
    return result;
}

struct V3dTexBuilder {
    int vertex_count, triangle_count, texcoord_count;
    int width, height, supersampling;
    std::vector<VykVec3> vertices;
    std::vector<int> triangles;
    std::vector<VykVec2> texcoords;
    std::vector<int> texcoord_triangles;
    std::vector<VykVec3> vertex_normals, triangle_normals;
    std::vector<std::vector<int>> bands;
    std::vector<double> vertex_sums; // red, green, blue, weight per vertex
    std::vector<float> texel_sums; // red, green, blue, weight per texel
};

namespace {

// A fill over the builder's texture coordinates, without cameras yet.
void start_fill(FillShared& s, const V3dTexBuilder& b, VykProgress* progress)
{
    s.texcoords = b.texcoords.data();
    s.texcoord_count = b.texcoord_count;
    s.texcoord_triangles = b.texcoord_triangles.data();
    s.vertices = b.vertices.data();
    s.triangles = b.triangles.data();
    s.colours = nullptr;
    s.vertex_normals = b.vertex_normals.data();
    s.band_triangles = &b.bands;
    s.width = b.width;
    s.height = b.height;
    s.supersampling = b.supersampling;
    s.progress = progress;
}

} // namespace

V3dTexBuilder* v3d_texbuilder_new(int vertex_count, int triangle_count, const VykVec3* vertices,
    const int* triangles, int texcoord_count, const VykVec2* texcoords, const int* texcoord_triangles,
    int width, int height, int supersampling)
{
    if (vertex_count < 0 || triangle_count < 0 || texcoord_count < 0 || width < 1 || height < 1)
        return nullptr;
    if ((vertex_count > 0 && !vertices) || (triangle_count > 0 && (!triangles || !texcoord_triangles))
        || (texcoord_count > 0 && !texcoords))
        return nullptr;
    try {
        std::unique_ptr<V3dTexBuilder> b(new V3dTexBuilder);
        b->vertex_count = vertex_count;
        b->triangle_count = triangle_count;
        b->texcoord_count = texcoord_count;
        b->width = width;
        b->height = height;
        b->supersampling = supersampling > 0 ? supersampling : 1;
        b->vertices.assign(vertices, vertices + vertex_count);
        b->triangles.assign(triangles, triangles + 3 * static_cast<size_t>(triangle_count));
        b->texcoords.assign(texcoords, texcoords + texcoord_count);
        b->texcoord_triangles.assign(
            texcoord_triangles, texcoord_triangles + 3 * static_cast<size_t>(triangle_count));
        b->vertex_normals.resize(static_cast<size_t>(vertex_count));
        b->triangle_normals.resize(static_cast<size_t>(triangle_count));
        compute_normals(vertex_count, triangle_count, b->vertices.data(), b->triangles.data(),
            b->vertex_normals.data(), b->triangle_normals.data());
        b->bands = triangles_by_band(
            texcoord_count, triangle_count, b->texcoords.data(), b->texcoord_triangles.data(), height);
        b->vertex_sums.assign(4 * static_cast<size_t>(vertex_count), 0.0);
        b->texel_sums.assign(4 * static_cast<size_t>(width) * height, 0.0f);
        return b.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int v3d_texbuilder_add_image(V3dTexBuilder* builder, const VykImage* photograph, const VykMat4* pixel_matrix,
    const VykMat4* view_matrix, const VykMat3* rotation, const VykImage* weight_image, VykProgress* progress)
{
    if (!builder || !four_bytes(photograph) || !one_byte(weight_image) || !pixel_matrix || !view_matrix
        || !rotation || weight_image->width != photograph->width
        || weight_image->height != photograph->height)
        return 0;
    V3dTexBuilder& b = *builder;
    try {
        std::vector<float> depth(static_cast<size_t>(photograph->width) * photograph->height);
        vyk_progress_push(progress, 0.0, 0.5);
        const int drawn = v3d_mesh_render_depth(b.vertex_count, b.triangle_count, b.vertices.data(),
            b.triangles.data(), pixel_matrix, photograph->width, photograph->height, depth.data(), progress);
        vyk_progress_pop(progress);
        if (!drawn)
            return 0;

        // The photograph's texel sums go to a scratch first, so a cancel leaves the builder as it was.
        std::vector<float> scratch(b.texel_sums.size(), 0.0f);
        FillShared s;
        start_fill(s, b, progress);
        s.fallback = false;
        s.sink = store_contributions;
        s.target = scratch.data();
        s.cameras.push_back({ pixel_matrix->m, view_matrix->m, rotation->m, photograph->pixels, depth.data(),
            weight_image->pixels, photograph->width, photograph->height });
        set_visibility(s, b.triangle_count, b.triangle_normals.data());
        // Triangles the camera does not face add nothing: scan only the others.
        std::vector<std::vector<int>> seen(b.bands.size());
        for (size_t band = 0; band < seen.size(); ++band)
            for (int k : b.bands[band])
                if (s.visible[static_cast<size_t>(k)])
                    seen[band].push_back(k);
        s.band_triangles = &seen;
        vyk_progress_push(progress, 0.5, 1.0);
        const bool done = run_fill(s);
        vyk_progress_pop(progress);
        if (!done)
            return 0;

        for (size_t i = 0; i < scratch.size(); ++i)
            b.texel_sums[i] += scratch[i];
        for (int i = 0; i < b.vertex_count; ++i)
            add_vertex_sample(photograph, pixel_matrix->m, view_matrix->m, rotation->m,
                b.vertices[static_cast<size_t>(i)], b.vertex_normals[static_cast<size_t>(i)],
                b.vertex_sums.data() + 4 * static_cast<size_t>(i));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

VykImage* v3d_texbuilder_finish(const V3dTexBuilder* builder, VykPixelFormat format, VykProgress* progress)
{
    if (!builder)
        return nullptr;
    const int red = (format >> 24) & 15, green = (format >> 20) & 15, blue = (format >> 16) & 15;
    const int alpha = (format >> 12) & 15;
    if (red == 15 || green == 15 || blue == 15)
        return nullptr;
    const V3dTexBuilder& b = *builder;
    try {
        std::unique_ptr<VykImage, decltype(&vyk_image_free)> image(
            vyk_image_new(format, b.width, b.height), &vyk_image_free);
        if (!image)
            return nullptr;
        TexelLayout layout = { image->pixels, b.texel_sums.data(), static_cast<int>(format >> 28), red, green,
            blue, alpha == 15 ? -1 : alpha };
        const size_t texels = static_cast<size_t>(b.width) * b.height;
        std::memset(image->pixels, 0, static_cast<size_t>(layout.bytes) * texels);
        for (size_t t = 0; t < texels; ++t) {
            const float* acc = b.texel_sums.data() + 4 * t;
            if (acc[3] > 1e-8)
                put_texel(layout, t, acc[0], acc[1], acc[2], acc[3], kFloatSlack);
        }

        std::vector<double> colours(b.vertex_sums);
        average_and_fill_holes(b.vertex_count, b.triangle_count, b.triangles.data(), colours.data());
        FillShared s;
        start_fill(s, b, progress);
        s.colours = colours.data();
        s.fallback = true;
        s.sink = write_fallback;
        s.target = &layout;
        if (!run_fill(s))
            return nullptr;
        return image.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void v3d_texbuilder_free(V3dTexBuilder* builder)
{
    delete builder;
}

#include "geometry/progressive_mesh.h"
#include "geometry/progressive_mesh_detail.h"

#include "geometry/mesh.h"
#include "libvyk/chunk.h"
#include "libvyk/core.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Squared lengths up to this count as zero for normals and corner directions.
constexpr double kTinySquared = 1e-32;
// The farthest vertex is scaled to this distance from the origin before the quadrics are built.
constexpr double kScaledRadius = 10.0;
// Cost of a vertex without neighbours: it goes before everything else.
constexpr double kIsolatedCost = -1e10;
// Cost of a vertex whose every collapse would tear or fold the surface: it waits until nothing
// else is left (a tetrahedron, a torus at its last few vertices).
constexpr double kBlockedCost = 1e30;
constexpr double kFlipPenalty = 1000000.0;
constexpr double kWideCornerPenalty = 100000.0;
constexpr double kThinFanPenalty = 1000.0;
// The least cost of a collapse that turns a triangle over or opens a corner beyond 120 degrees.
constexpr double kLeastBrokenCost = kWideCornerPenalty + 500.0;
// A corner whose direction cosine falls below this opens beyond 120 degrees.
constexpr double kWideCornerCosine = -0.5;
constexpr double kTieBreakScale = 1e-12;
constexpr int kProgressInterval = 1000;
// Vertices or triangles per parallel job of the set-up; a function of the mesh alone.
constexpr int kRangeSize = 4096;
// Triangles on one edge that the topology test keeps track of; an edge with more is left alone.
constexpr int kMaxEdgeTriangles = 8;
// Entries of the small arrays that the border test and the triangle fans keep on the stack.
constexpr int kLocalSize = 64;

struct Vec {
    double x, y, z;
};

inline Vec sub(const Vec& a, const Vec& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

inline Vec cross(const Vec& a, const Vec& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The unit vector of v, or zero when v is too short to have a direction.
inline Vec unit(const Vec& v)
{
    const double q = dot(v, v);
    if (q <= kTinySquared)
        return { 0.0, 0.0, 0.0 };
    const double s = 1.0 / std::sqrt(q);
    return { v.x * s, v.y * s, v.z * s };
}

inline Vec triangle_normal(const Vec& a, const Vec& b, const Vec& c)
{
    return unit(cross(sub(b, a), sub(c, a)));
}

// Sum of squared distances to planes a x + b y + c z + d = 0, as
// (aa, ab, ac, bb, bc, cc, 2ad, 2bd, 2cd, dd).
struct V3dQuadric {
    double q[10];

    void clear()
    {
        for (double& e : q)
            e = 0.0;
    }

    void from_plane(const Vec& n, double d)
    {
        q[0] = n.x * n.x;
        q[1] = n.x * n.y;
        q[2] = n.x * n.z;
        q[3] = n.y * n.y;
        q[4] = n.y * n.z;
        q[5] = n.z * n.z;
        q[6] = 2.0 * n.x * d;
        q[7] = 2.0 * n.y * d;
        q[8] = 2.0 * n.z * d;
        q[9] = d * d;
    }

    void add(const V3dQuadric& o)
    {
        for (int i = 0; i < 10; ++i)
            q[i] += o.q[i];
    }

    void scale(double s)
    {
        for (double& e : q)
            e *= s;
    }

    double evaluate(const Vec& p) const
    {
        return q[0] * p.x * p.x + 2.0 * q[1] * p.x * p.y + 2.0 * q[2] * p.x * p.z + q[3] * p.y * p.y
            + 2.0 * q[4] * p.y * p.z + q[5] * p.z * p.z + q[6] * p.x + q[7] * p.y + q[8] * p.z + q[9];
    }
};

// A list that keeps up to N entries inside its owner and moves to the heap beyond that: a vertex
// has about six neighbours and triangles (a few more once its neighbours collapse into it), and
// the collapses read the lists of vertices all over the mesh, so a list beside its record saves a
// separate fetch. Growing throws std::bad_alloc.
template <class T, int N> class SmallList
{
public:
    SmallList() = default;
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;
    // For the vertex array as it is made; a list that moves leaves an empty one behind.
    SmallList(SmallList&& o) noexcept
        : size_(o.size_)
        , capacity_(o.capacity_)
        , more_(o.more_)
    {
        std::copy(o.local_, o.local_ + N, local_);
        o.size_ = 0;
        o.capacity_ = N;
        o.more_ = nullptr;
    }
    ~SmallList() { delete[] more_; }

    T* begin() { return more_ ? more_ : local_; }
    T* end() { return begin() + size_; }
    const T* begin() const { return more_ ? more_ : local_; }
    const T* end() const { return begin() + size_; }
    size_t size() const { return static_cast<size_t>(size_); }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return begin()[i]; }
    void clear() { size_ = 0; }

    // Size n; the first min(n, size) entries stay.
    void resize(size_t n)
    {
        reserve(n);
        size_ = static_cast<int>(n);
    }

    template <class It> void assign(It first, It last)
    {
        resize(static_cast<size_t>(std::distance(first, last)));
        std::copy(first, last, begin());
    }

    void push_front(T x)
    {
        reserve(size() + 1);
        T* b = begin();
        std::copy_backward(b, b + size_, b + size_ + 1);
        b[0] = x;
        ++size_;
    }

    void erase(T* at)
    {
        std::copy(at + 1, end(), at);
        --size_;
    }

private:
    void reserve(size_t n)
    {
        if (n <= static_cast<size_t>(capacity_))
            return;
        const size_t capacity = std::max(n, 2 * static_cast<size_t>(capacity_));
        T* block = new T[capacity];
        std::copy(begin(), end(), block);
        delete[] more_;
        more_ = block;
        capacity_ = static_cast<int>(capacity);
    }

    int size_ = 0;
    int capacity_ = N;
    T* more_ = nullptr;
    T local_[N];
};

struct V3dPmFace;

// The fields the costs read for every neighbour come first.
struct V3dPmVertex {
    Vec position; // scaled
    float weight;
    int index; // the record's number (see Build::number_records)
    V3dQuadric quadric;
    // Both lists hold their latest entry first; a removal keeps the order of the others.
    SmallList<V3dPmFace*, 10> triangles;
    SmallList<V3dPmVertex*, 10> neighbours;
    V3dPmVertex* target; // chosen by the last cost evaluation; null for none
    bool border; // some edge at the vertex has a single triangle
    bool blocked; // the last evaluation found no collapse that keeps the surface whole
};

struct V3dPmFace {
    V3dPmVertex* v[3];
    Vec normal;

    bool contains(const V3dPmVertex* x) const { return v[0] == x || v[1] == x || v[2] == x; }
};

// A collapse cost before its tie-break term is drawn: a turned triangle or a wide corner gives the
// whole cost at once (final, no draw); otherwise the cost is quadric + (penalty + tie-break).
struct CostParts {
    double quadric;
    double penalty;
    bool final;
    // For a collapse that surely turns a corner wide, left for later: the triangle that does (the
    // cost is then still to be worked out, penalty being that of the triangles before it, and the
    // corner's squared cosine, which orders such costs, being quadric / lengths); else -1.
    int later = -1;
    double lengths = 0.0;
    // Left for later as well, a triangle that surely turns over or opens a corner wide, though its
    // turn test is doubtful: breaks() gives the cost (quadric and lengths unused).
    bool broken = false;
};

// The tie-break terms of one build: 15-bit values, draw k being a fixed function of k. Every build
// draws the same values in the same order whatever its thread drew before, and a job of the first
// costs starts at any draw without drawing the ones before it.
class TieBreaks
{
public:
    explicit TieBreaks(uint64_t first = 0)
        : next_(first)
    {
    }

    int draw()
    {
        // The mixing steps of SplitMix64: consecutive counts give unrelated values.
        uint64_t z = (next_++ + 1) * 0x9e3779b97f4a7c15u;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return static_cast<int>((z ^ (z >> 31)) >> 49);
    }

private:
    uint64_t next_;
};

inline double finish_cost(const CostParts& p, TieBreaks& ties)
{
    return p.final ? p.penalty : p.quadric + (p.penalty + ties.draw() * kTieBreakScale);
}

// Number of triangles in a's list that use b, counted up to limit.
int shared_triangles(const V3dPmVertex* a, const V3dPmVertex* b, int limit)
{
    int n = 0;
    for (auto t = a->triangles.begin(); t != a->triangles.end() && n < limit; ++t)
        n += (*t)->contains(b) ? 1 : 0;
    return n;
}

template <class List> bool contains(const List& list, const void* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Whether some edge at x has a single triangle: every edge at x shows up once per triangle on it.
bool on_border(const V3dPmVertex* x)
{
    const V3dPmVertex* ends[kLocalSize];
    int n = 0;
    for (const V3dPmFace* f : x->triangles) {
        for (const V3dPmVertex* y : f->v) {
            if (y == x)
                continue;
            if (n == kLocalSize) {
                for (const V3dPmVertex* r : x->neighbours)
                    if (shared_triangles(x, r, 2) == 1)
                        return true;
                return false;
            }
            ends[n++] = y;
        }
    }
    for (int i = 0; i < n; ++i)
        if (std::count(ends, ends + n, ends[i]) == 1)
            return true;
    return false;
}

// The plane through the border edge (a, b) of a triangle with normal n, perpendicular to the
// triangle, weighted by the edge's squared length; it keeps collapses from pulling the border in.
V3dQuadric border_plane(const Vec& n, const V3dPmVertex* a, const V3dPmVertex* b)
{
    const Vec ab = sub(b->position, a->position);
    const Vec m = unit(cross(n, ab));
    V3dQuadric plane;
    plane.from_plane(m, -dot(m, b->position));
    plane.scale(dot(ab, ab));
    return plane;
}

// A vertex's triangles with their corners and positions, copied out of its list once for all its
// candidate collapses. Up to kLocalSize triangles stay on the stack.
class Fan
{
public:
    struct Triangle {
        const V3dPmVertex* c[3];
        Vec p[3];
        Vec normal;

        static Triangle of(const V3dPmFace* f)
        {
            return { { f->v[0], f->v[1], f->v[2] },
                { f->v[0]->position, f->v[1]->position, f->v[2]->position }, f->normal };
        }
    };

    explicit Fan(const V3dPmVertex* u)
        : u_(u)
    {
        triangles_ = local_;
        if (u->triangles.size() > static_cast<size_t>(kLocalSize)) {
            more_.resize(u->triangles.size());
            triangles_ = more_.data();
        }
        for (const V3dPmFace* f : u->triangles)
            triangles_[count_++] = Triangle::of(f);
    }

    const V3dPmVertex* vertex() const { return u_; }
    int triangle_count() const { return count_; }
    const Triangle& triangle(int i) const { return triangles_[i]; }

private:
    const V3dPmVertex* u_;
    Triangle* triangles_;
    int count_ = 0;
    Triangle local_[kLocalSize];
    std::vector<Triangle> more_;
};

// The quadric part of the cost of collapsing u into v.
inline double collapse_quadric(const V3dPmVertex* u, const V3dPmVertex* v)
{
    V3dQuadric sum = u->quadric;
    sum.add(v->quadric);
    return sum.evaluate(v->position) * u->weight;
}

// The corners and edges of a triangle of u once u has moved to v: edge k runs from corner k to
// corner k + 1.
struct MovedEdges {
    Vec p[3];
    Vec e[3];

    MovedEdges(const Fan::Triangle& f, const V3dPmVertex* u, const V3dPmVertex* v)
    {
        for (int k = 0; k < 3; ++k)
            p[k] = f.c[k] == u ? v->position : f.p[k];
        e[0] = sub(p[1], p[0]);
        e[1] = sub(p[2], p[1]);
        e[2] = sub(p[0], p[2]);
    }
};

// Whether a moved triangle opens a corner beyond 120 degrees; if so, *parts gets the whole cost.
// Corner k looks along edge k to the next corner and back along edge k + 2; it opens beyond 120
// degrees when the cosine between edge k and edge k + 2 exceeds 0.5. A squared cosine of at most
// 0.249 stays below that by far more than rounding; many collapses open corners to nearly 120
// degrees, so the exact test takes only the last tenth of a degree.
bool opens_wide(const MovedEdges& moved, double penalty, CostParts* parts)
{
    const Vec* e = moved.e;
    const double len[3] = { dot(e[0], e[0]), dot(e[1], e[1]), dot(e[2], e[2]) };
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 2) % 3;
        const double dk = dot(e[k], e[j]);
        if (!(dk > 0.0 && dk * dk > 0.249 * len[k] * len[j]))
            continue;
        const double g = -dot(unit(e[k]), unit(e[j]));
        if (g < kWideCornerCosine) {
            *parts = { 0.0, penalty + kWideCornerPenalty - 1000.0 * g, true };
            return true;
        }
    }
    return false;
}

// Whether a triangle of u that stays when u collapses into v turns over or opens a corner beyond
// 120 degrees; if so, *parts gets the whole cost (final), penalty being what the triangles before
// it added.
bool breaks(
    const Fan::Triangle& f, const V3dPmVertex* u, const V3dPmVertex* v, double penalty, CostParts* parts)
{
    const MovedEdges moved(f, u, v);
    // Both tests compare unit vectors; the unnormalised products decide the clear cases without
    // a square root, and only the doubtful ones (within far more than rounding of the limit)
    // take the exact test, so the result is that of the exact test throughout.
    const Vec n = cross(moved.e[0], sub(moved.p[2], moved.p[0]));
    const double q = dot(n, n);
    const double d = dot(n, f.normal);
    if (!(d > 0.0 && d * d > 1e-12 * q)) {
        const double turn = dot(unit(n), f.normal);
        if (turn < 0.0) {
            *parts = { 0.0, penalty + kFlipPenalty - 1000.0 * turn, true };
            return true;
        }
    }
    return opens_wide(moved, penalty, parts);
}

// The cost that breaks() gives for a triangle known to pass its turn test by the quick test alone
// and to open a corner beyond 120 degrees: its corner tests alone.
double wide_corner_cost(const Fan::Triangle& f, const V3dPmVertex* u, const V3dPmVertex* v, double penalty)
{
    CostParts parts { 0.0, kLeastBrokenCost, true };
    if (!opens_wide(MovedEdges(f, u, v), penalty, &parts))
        breaks(f, u, v, penalty, &parts);
    return parts.penalty;
}

// The parts of the cost of collapsing u (the fan's vertex) into v, with the penalties for
// triangles that vanish next to a thin fan, turn over or open a corner beyond 120 degrees.
CostParts cost_parts(const Fan& fan, const V3dPmVertex* v)
{
    const V3dPmVertex* u = fan.vertex();
    double penalty = 0.0;
    for (int i = 0; i < fan.triangle_count(); ++i) {
        const Fan::Triangle& f = fan.triangle(i);
        if (f.c[0] == v || f.c[1] == v || f.c[2] == v) {
            // The triangle vanishes; its third vertex loses a triangle.
            const V3dPmVertex* w
                = f.c[0] != u && f.c[0] != v ? f.c[0] : (f.c[1] != u && f.c[1] != v ? f.c[1] : f.c[2]);
            if (w->triangles.size() < 4)
                penalty += kThinFanPenalty;
            continue;
        }
        CostParts parts;
        if (breaks(f, u, v, penalty, &parts))
            return parts;
    }
    return { collapse_quadric(u, v), penalty, false };
}

typedef float Lane8 __attribute__((vector_size(32)));
typedef int32_t Mask8 __attribute__((vector_size(32)));
typedef float Lane4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));

// A vertex's triangles eight at a time, field by field, for sorting out at once, against one
// candidate, the triangles that surely pass the exact tests of cost_parts and those that surely
// open a corner wide; only the others go through the exact tests. The lanes hold the corners in
// single precision relative to the fan's vertex, and every sure answer keeps margins far beyond
// what that rounding can change: the edges of a sure triangle are at least 1/64 of the fan's
// reach, so their relative error stays below 1e-5, and the limits lie a thousandth or more away
// from those of the exact tests. Holds up to kMaxLanes triangles.
class FanLanes
{
public:
    static constexpr int kMaxLanes = 64;

    struct Block {
        Lane8 p[3][3]; // corner, axis, relative to the fan's vertex
        Lane8 normal[3];
        Mask8 at_u[3]; // all bits set where the corner is the fan's vertex
        Mask8 a, b; // the two other corners' numbers
        Mask8 thin_a, thin_b; // all bits set where that corner has fewer than four triangles
    };

    // The first surely wide corner of each lane: its squared edge product and the product of its
    // edges' squared lengths.
    struct WideCorner {
        Lane8 squared_dot, squared_lengths;
    };

    // What the lanes found for one candidate, one bit per triangle.
    struct Bits {
        uint64_t vanish; // the triangle holds the candidate and vanishes
        uint64_t thin; // it vanishes beside a vertex of fewer than four triangles
        uint64_t pass; // it surely neither turns over nor opens a corner beyond 120 degrees
        uint64_t fail; // its first doubtful test is a corner that opens beyond 120 degrees for sure
        uint64_t broken; // some corner opens beyond 120 degrees for sure, whatever the turn test says
    };

    // The triangles of u; false when there are more than the lanes hold, or when the fan is too
    // small or too large for single precision to tell anything for sure.
    bool load(const V3dPmVertex* u)
    {
        const int n = static_cast<int>(u->triangles.size());
        if (n > kMaxLanes || n == 0)
            return false;
        u_ = u;
        count_ = n;
        blocks_ = (n + 7) / 8;
        const Vec origin = u->position;
        double reach = 0.0;
        const V3dPmFace* const* faces = u->triangles.begin();
        for (int i = 0; i < blocks_; ++i) {
            Block& b = block_[i];
            // Lanes past the last triangle keep what an earlier fan left there (zeros at first);
            // their bits are masked off.
            for (int l = 0; l < std::min(8, n - 8 * i); ++l) {
                const V3dPmFace* f = faces[8 * i + l];
                for (int k = 0; k < 3; ++k) {
                    const Vec r = sub(f->v[k]->position, origin);
                    reach = std::max(reach, dot(r, r));
                    b.p[k][0][l] = static_cast<float>(r.x);
                    b.p[k][1][l] = static_cast<float>(r.y);
                    b.p[k][2][l] = static_cast<float>(r.z);
                    b.at_u[k][l] = f->v[k] == u ? -1 : 0;
                }
                b.normal[0][l] = static_cast<float>(f->normal.x);
                b.normal[1][l] = static_cast<float>(f->normal.y);
                b.normal[2][l] = static_cast<float>(f->normal.z);
                const V3dPmVertex* ca = f->v[f->v[0] == u ? 1 : 0];
                const V3dPmVertex* cb = f->v[f->v[2] == u ? 1 : 2];
                b.a[l] = ca->index;
                b.b[l] = cb->index;
                b.thin_a[l] = ca->triangles.size() < 4 ? -1 : 0;
                b.thin_b[l] = cb->triangles.size() < 4 ? -1 : 0;
            }
        }
        // Coordinates near 10 carry errors near 1e-15 in double precision; within a reach of
        // 1e-6 they stay far below the margins. NaN fails too.
        reach_ = reach;
        return reach >= 1e-12 && reach <= 1e6;
    }

    // One bit for each triangle.
    uint64_t used() const { return count_ == 64 ? ~uint64_t { 0 } : (uint64_t { 1 } << count_) - 1; }

    // Triangle t as a fan holds it, for the exact tests.
    Fan::Triangle triangle(int t) const { return Fan::Triangle::of(u_->triangles.begin()[t]); }

    // The kernel for every candidate of u against the lanes, Lane and Mask being eight or four
    // lanes (see candidate_parts).
    template <class Lane, class Mask> static Bits test_lanes(FanLanes& lanes, const V3dPmVertex* v);
    // Whether the eight-lane kernel is in use.
    static bool wide() { return test_ == &test_wide; }

    // For a triangle found by the last test to open a corner wide for sure: the first such
    // corner's squared edge product and the product of its edges' squared lengths (their quotient
    // is its squared cosine, within a relative 1e-4).
    double wide_dot(int t) const { return wide_[t / 8].squared_dot[t % 8]; }
    double wide_lengths(int t) const { return wide_[t / 8].squared_lengths[t % 8]; }

private:
    static Bits test_wide(FanLanes& lanes, const V3dPmVertex* v);
    static Bits test_narrow(FanLanes& lanes, const V3dPmVertex* v);
    static Bits (*test_)(FanLanes&, const V3dPmVertex*);
    friend bool v3d_detail::pm_wide_lanes(bool);

    const V3dPmVertex* u_ = nullptr;
    int count_ = 0;
    int blocks_ = 0;
    double reach_ = 0.0; // the largest squared distance of a corner from the fan's vertex
    Block block_[kMaxLanes / 8] = {};
    WideCorner wide_[kMaxLanes / 8];
};

// The kernels below work on eight lanes where the processor has the wide registers and on four
// elsewhere (the compiler would take eight apart into single lanes); vectors go by reference, as
// the helpers serve both.
template <class Lane> inline void lane_dot(const Lane* a, const Lane* b, Lane& out)
{
    out = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The sign bits of the lanes, one per lane: one instruction for each four where the processor has
// it.
inline uint64_t lane_bits(const Mask4& m)
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE__)
    return static_cast<uint64_t>(__builtin_ia32_movmskps(reinterpret_cast<Lane4>(m)));
#else
    typedef uint32_t Unsigned4 __attribute__((vector_size(16)));
    const Unsigned4 sign = reinterpret_cast<Unsigned4>(m) >> 31;
    return static_cast<uint64_t>(sign[0] | sign[1] << 1 | sign[2] << 2 | sign[3] << 3);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// Only the wide kernel takes eight lanes at once here.
__attribute__((target("avx2"))) inline uint64_t lane_bits(const Mask8& m)
{
    return static_cast<uint64_t>(__builtin_ia32_movmskps256(reinterpret_cast<Lane8>(m)));
}
#else
inline uint64_t lane_bits(const Mask8& m)
{
    return lane_bits(__builtin_shufflevector(m, m, 0, 1, 2, 3))
        | lane_bits(__builtin_shufflevector(m, m, 4, 5, 6, 7)) << 4;
}
#endif

// The sure answers for eight moved triangles (corners p, former normals) at once: pass where the
// triangle surely neither turns over nor opens a corner wide (breaks() finds nothing); fail where
// its first doubtful test is a corner that surely opens wide (breaks() finds that corner), which
// then goes into wide; broken where some corner surely opens wide (breaks() then finds the
// triangle turned over or a corner wide, whatever it makes of the others). Edges shorter than 1/64
// of the reach (shortest squared, given) leave the triangle to the exact tests.
template <class Lane, class Mask>
__attribute__((always_inline)) inline void classify_lanes(const Lane (&p)[3][3], const Lane* normal,
    float shortest, Mask& pass, Mask& fail, Mask& broken, Lane& wide_dot, Lane& wide_lengths)
{
    Lane e[3][3];
    for (int a = 0; a < 3; ++a) {
        e[0][a] = p[1][a] - p[0][a];
        e[1][a] = p[2][a] - p[1][a];
        e[2][a] = p[0][a] - p[2][a];
    }
    Lane len[3];
    for (int k = 0; k < 3; ++k)
        lane_dot(e[k], e[k], len[k]);
    const Mask sure = (len[0] >= shortest) & (len[1] >= shortest) & (len[2] >= shortest);
    // The normal as breaks() makes it, up to rounding; its length is at most that of edge 0 times
    // that of edge 2, and a turn test that sees it off the old normal by less than a thousandth of
    // that says nothing.
    const Lane n[3] = { e[0][2] * e[2][1] - e[0][1] * e[2][2], e[0][0] * e[2][2] - e[0][2] * e[2][0],
        e[0][1] * e[2][0] - e[0][0] * e[2][1] };
    Lane d;
    lane_dot(n, normal, d);
    const Mask flip_pass = sure & (d > 0.0f) & (d * d > 1e-6f * (len[0] * len[2]));
    // Corner k opens beyond 120 degrees where the cosine between edge k and edge k + 2 exceeds
    // 0.5; the exact test looks only where its square exceeds 0.249.
    Mask corner_pass[3], corner_fail[3];
    Lane dk2[3], lengths[3];
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 2) % 3;
        Lane dk;
        lane_dot(e[k], e[j], dk);
        dk2[k] = dk * dk;
        lengths[k] = len[k] * len[j];
        corner_pass[k] = (dk <= 0.0f) | (dk2[k] <= 0.2485f * lengths[k]);
        corner_fail[k] = (dk > 0.0f) & (dk2[k] > 0.2625f * lengths[k]);
    }
    pass = flip_pass & corner_pass[0] & corner_pass[1] & corner_pass[2];
    fail = flip_pass
        & (corner_fail[0] | (corner_pass[0] & corner_fail[1])
            | (corner_pass[0] & corner_pass[1] & corner_fail[2]));
    broken = sure & (corner_fail[0] | corner_fail[1] | corner_fail[2]);
    // Where the triangle fails, the corners before the failing one pass.
    wide_dot = corner_fail[0] ? dk2[0] : (corner_fail[1] ? dk2[1] : dk2[2]);
    wide_lengths = corner_fail[0] ? lengths[0] : (corner_fail[1] ? lengths[1] : lengths[2]);
}

// A block's field as W lanes from lane W * h on.
template <class Lane, class Field> inline const Lane& lanes_of(const Field& field, int h)
{
    return reinterpret_cast<const Lane*>(&field)[h];
}

template <class Lane, class Field> inline Lane& lanes_of(Field& field, int h)
{
    return reinterpret_cast<Lane*>(&field)[h];
}

template <class Lane, class Mask>
__attribute__((always_inline)) inline FanLanes::Bits FanLanes::test_lanes(
    FanLanes& lanes, const V3dPmVertex* v)
{
    constexpr int kWidth = static_cast<int>(sizeof(Lane) / sizeof(float));
    Bits bits { 0, 0, 0, 0, 0 };
    const Vec r = sub(v->position, lanes.u_->position);
    const float shortest = static_cast<float>(std::max(lanes.reach_, dot(r, r)) / 4096.0);
    const Lane vp[3] = { Lane {} + static_cast<float>(r.x), Lane {} + static_cast<float>(r.y),
        Lane {} + static_cast<float>(r.z) };
    const Mask vi = Mask {} + v->index;
    for (int i = 0; i < lanes.blocks_; ++i) {
        const Block& b = lanes.block_[i];
        for (int h = 0; h < 8 / kWidth; ++h) {
            Lane p[3][3], normal[3];
            for (int k = 0; k < 3; ++k) {
                const Mask at_u = lanes_of<Mask>(b.at_u[k], h);
                for (int a = 0; a < 3; ++a)
                    p[k][a] = at_u ? vp[a] : lanes_of<Lane>(b.p[k][a], h);
                normal[k] = lanes_of<Lane>(b.normal[k], h);
            }
            Mask pass, fail, broken;
            classify_lanes(p, normal, shortest, pass, fail, broken,
                lanes_of<Lane>(lanes.wide_[i].squared_dot, h),
                lanes_of<Lane>(lanes.wide_[i].squared_lengths, h));
            const Mask on_a = lanes_of<Mask>(b.a, h) == vi;
            const Mask on_b = lanes_of<Mask>(b.b, h) == vi;
            const Mask thin = (on_a & lanes_of<Mask>(b.thin_b, h)) | (on_b & lanes_of<Mask>(b.thin_a, h));
            const int shift = 8 * i + kWidth * h;
            bits.vanish |= lane_bits(on_a | on_b) << shift;
            bits.thin |= lane_bits(thin) << shift;
            bits.pass |= lane_bits(pass) << shift;
            bits.fail |= lane_bits(fail) << shift;
            bits.broken |= lane_bits(broken) << shift;
        }
    }
    const uint64_t used = lanes.used();
    bits.vanish &= used;
    bits.thin &= used;
    bits.pass &= used;
    bits.fail &= used;
    bits.broken &= used;
    return bits;
}

FanLanes::Bits FanLanes::test_narrow(FanLanes& lanes, const V3dPmVertex* v)
{
    return test_lanes<Lane4, Mask4>(lanes, v);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) FanLanes::Bits FanLanes::test_wide(FanLanes& lanes, const V3dPmVertex* v)
{
    return test_lanes<Lane8, Mask8>(lanes, v);
}

// Whether the processor has the wide registers; asked while the program starts, so the detection
// runs first.
bool has_wide_registers()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
// Elsewhere eight lanes are taken four at a time.
FanLanes::Bits FanLanes::test_wide(FanLanes& lanes, const V3dPmVertex* v)
{
    return test_lanes<Lane4, Mask4>(lanes, v);
}

bool has_wide_registers()
{
    return false;
}
#endif

// Both give the same bits; the wide registers take eight lanes at once where the processor has them.
FanLanes::Bits (*FanLanes::test_)(FanLanes&, const V3dPmVertex*)
    = has_wide_registers() ? &FanLanes::test_wide : &FanLanes::test_narrow;

} // namespace

bool v3d_detail::pm_wide_lanes(bool wide)
{
    const bool was = FanLanes::test_ == &FanLanes::test_wide;
    FanLanes::test_ = wide && has_wide_registers() ? &FanLanes::test_wide : &FanLanes::test_narrow;
    return was;
}

namespace {

// Number of bits set; few are.
inline int bit_count(uint64_t m)
{
    int n = 0;
    for (; m; m &= m - 1)
        ++n;
    return n;
}

// The cost parts of collapsing u into each of its neighbours, in neighbour order, as cost_parts
// gives them, mostly worked out on the lanes. A candidate found to turn a corner wide for sure
// costs at least kLeastBrokenCost; its exact cost is worked out only when no whole collapse might
// cost less (the tie-break terms add less than 1e-7) and no other such candidate surely costs
// less, and is infinite otherwise: either way it cannot be the cheapest. Throws std::bad_alloc
// when out cannot grow. The lane kernel goes inline into the loop over the candidates.
template <class Lane, class Mask>
__attribute__((always_inline)) inline void candidate_parts_with(
    const V3dPmVertex* u, FanLanes& lanes, std::vector<CostParts>* out)
{
    out->clear();
    if (!lanes.load(u)) {
        const Fan fan(u);
        for (const V3dPmVertex* n : u->neighbours)
            out->push_back(cost_parts(fan, n));
        return;
    }
    bool later = false;
    for (const V3dPmVertex* n : u->neighbours) {
        const FanLanes::Bits bits = FanLanes::test_lanes<Lane, Mask>(lanes, n);
        // The triangles that neither vanish nor pass the quick tests, in fan order.
        uint64_t open = ~(bits.vanish | bits.pass) & lanes.used();
        bool settled = false;
        while (open) {
            const int t = __builtin_ctzll(open);
            const double penalty = kThinFanPenalty * bit_count(bits.thin & ((uint64_t { 1 } << t) - 1));
            if (bits.fail >> t & 1) {
                // The triangle and the penalty before it stand in the parts until the exact cost
                // is needed.
                out->push_back({ lanes.wide_dot(t), penalty, true, t, lanes.wide_lengths(t) });
                later = settled = true;
                break;
            }
            if (bits.broken >> t & 1) {
                // Such a cost is worked out in full when needed.
                out->push_back({ 0.0, penalty, true, t, 0.0, true });
                later = settled = true;
                break;
            }
            CostParts parts;
            if (breaks(lanes.triangle(t), u, n, penalty, &parts)) {
                out->push_back(parts);
                settled = true;
                break;
            }
            open &= open - 1;
        }
        if (!settled)
            out->push_back({ collapse_quadric(u, n), kThinFanPenalty * bit_count(bits.thin), false });
    }
    if (!later)
        return;
    bool needed = true;
    for (const CostParts& c : *out) {
        if (c.final)
            continue;
        const double cost = c.quadric + c.penalty;
        if (std::isnan(cost)) {
            needed = true;
            break;
        }
        if (cost < kLeastBrokenCost - 1.0)
            needed = false;
    }
    // Where one is needed: the broken triangles' costs are worked out in full. The cost of a
    // triangle that surely turns a corner wide is the penalty before the triangle (a multiple of
    // kThinFanPenalty) plus kWideCornerPenalty plus 500 to 1000 as the corner opens from 120 to
    // 180 degrees, so among those only the least penalty can give the cheapest, and then the
    // narrowest corner; the exact test gives the costs of those whose measure lies within a
    // thousandth of the narrowest (the lanes' measure is good to 1e-4).
    double least_penalty = std::numeric_limits<double>::infinity();
    const CostParts* narrowest = nullptr;
    if (needed) {
        for (const CostParts& c : *out)
            if (c.later >= 0 && !c.broken)
                least_penalty = std::min(least_penalty, c.penalty);
        for (const CostParts& c : *out)
            if (c.later >= 0 && !c.broken && c.penalty == least_penalty
                && (!narrowest || c.quadric * narrowest->lengths < narrowest->quadric * c.lengths))
                narrowest = &c;
    }
    const V3dPmVertex* const* candidates = u->neighbours.begin();
    for (size_t k = 0; k < out->size(); ++k) {
        CostParts& c = (*out)[k];
        if (c.later < 0)
            continue;
        if (c.broken) {
            CostParts parts { 0.0, std::numeric_limits<double>::infinity(), true };
            if (needed)
                breaks(lanes.triangle(c.later), u, candidates[k], c.penalty, &parts);
            c.penalty = parts.penalty;
        } else if (c.penalty == least_penalty
            && c.quadric * narrowest->lengths <= narrowest->quadric * c.lengths * (1.0 + 1e-3)) {
            c.penalty = wide_corner_cost(lanes.triangle(c.later), u, candidates[k], c.penalty);
        } else {
            c.penalty = std::numeric_limits<double>::infinity();
        }
        c.quadric = 0.0;
        c.later = -1;
        c.broken = false;
    }
}

void candidate_parts_narrow(const V3dPmVertex* u, FanLanes& lanes, std::vector<CostParts>* out)
{
    candidate_parts_with<Lane4, Mask4>(u, lanes, out);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void candidate_parts_wide(
    const V3dPmVertex* u, FanLanes& lanes, std::vector<CostParts>* out)
{
    candidate_parts_with<Lane8, Mask8>(u, lanes, out);
}
#else
void candidate_parts_wide(const V3dPmVertex* u, FanLanes& lanes, std::vector<CostParts>* out)
{
    candidate_parts_with<Lane4, Mask4>(u, lanes, out);
}
#endif

// With the kernel in use.
void candidate_parts(const V3dPmVertex* u, FanLanes& lanes, std::vector<CostParts>* out)
{
    if (FanLanes::wide())
        candidate_parts_wide(u, lanes, out);
    else
        candidate_parts_narrow(u, lanes, out);
}

// The index of the first of the cheapest costs (a NaN cost is never the cheaper, so the first
// candidate stands when all are NaN).
int cheapest_candidate_of(const std::vector<double>& costs)
{
    int cheapest = 0;
    for (size_t k = 1; k < costs.size(); ++k)
        if (costs[k] < costs[static_cast<size_t>(cheapest)])
            cheapest = static_cast<int>(k);
    return cheapest;
}

// The same for the n > 0 candidates' cost parts, in one pass: their tie-break terms are drawn in
// order and *cost gets the cost of the one returned.
int cheapest_candidate(const CostParts* parts, size_t n, TieBreaks& ties, double* cost)
{
    int cheapest = 0;
    double least = finish_cost(parts[0], ties);
    for (size_t k = 1; k < n; ++k) {
        const double c = finish_cost(parts[k], ties);
        if (c < least) {
            cheapest = static_cast<int>(k);
            least = c;
        }
    }
    *cost = least;
    return cheapest;
}

// Whether collapsing u into v keeps a manifold surface manifold, with the same border and
// topology: every vertex next to both must be the third corner of a triangle on the edge uv (else
// edges of u land on edges of v and an edge gets four triangles), no triangle of u may land on a
// triangle that v already has (the last collapse of a tetrahedron folds two triangles onto each
// other), and an inner edge between two border vertices stays (its collapse would pinch the
// surface at v). Only the lists are read, not the records of the vertices they name.
bool allowed(const V3dPmVertex* u, const V3dPmVertex* v)
{
    const V3dPmVertex* third[kMaxEdgeTriangles];
    int on_edge = 0;
    for (const V3dPmFace* f : u->triangles) {
        if (!f->contains(v))
            continue;
        if (on_edge == kMaxEdgeTriangles)
            return false;
        third[on_edge++]
            = f->v[0] != u && f->v[0] != v ? f->v[0] : (f->v[1] != u && f->v[1] != v ? f->v[1] : f->v[2]);
    }
    if (on_edge >= 2 && u->border && v->border)
        return false;
    const auto is_third
        = [&](const V3dPmVertex* x) { return std::find(third, third + on_edge, x) != third + on_edge; };
    for (const V3dPmVertex* x : v->neighbours)
        if (x != u && !is_third(x) && contains(u->neighbours, x))
            return false;
    for (const V3dPmFace* f : u->triangles) {
        if (f->contains(v))
            continue;
        const V3dPmVertex* a = f->v[0] == u ? f->v[1] : f->v[0];
        const V3dPmVertex* b = f->v[2] == u ? f->v[1] : f->v[2];
        if (!is_third(a) || !is_third(b))
            continue;
        for (const V3dPmFace* g : v->triangles)
            if (g->contains(a) && g->contains(b))
                return false;
    }
    return true;
}

// The vertices by cost, cheapest first: a binary heap over slots 1 to count. Keys sit beside the
// vertex numbers in the slots and each vertex's slot in an array of its own, so that sifting
// touches no vertex records. Equal keys stop a climb and a descent prefers the left child; pushing
// throws std::bad_alloc when the slots cannot grow.
class Queue
{
public:
    // For vertices 0 to count - 1, none queued.
    void reset(int count)
    {
        slots_.reserve(static_cast<size_t>(count) + 1);
        where_.assign(static_cast<size_t>(count), 0);
    }
    bool empty() const { return slots_.size() <= 1; }
    int count() const { return static_cast<int>(slots_.size()) - 1; }
    bool queued(int x) const { return where_[static_cast<size_t>(x)] > 0; }
    // The cheapest vertex; the queue must not be empty.
    int top() const { return slots_[1].vertex; }

    void push(int x, float key)
    {
        slots_.push_back({ key, x });
        sift_up({ key, x }, count());
    }

    int pop()
    {
        const int top = slots_[1].vertex;
        const Entry last = slots_.back();
        slots_.pop_back();
        where_[static_cast<size_t>(top)] = 0;
        if (count() > 0) {
            place(last, 1);
            sift_down(1);
        }
        return top;
    }

    // A vertex no longer queued is left alone.
    void update(int x, float key)
    {
        const int slot = where_[static_cast<size_t>(x)];
        if (slot < 1)
            return;
        Entry& e = slots_[static_cast<size_t>(slot)];
        e.key = key;
        if (slot > 1 && key < slots_[static_cast<size_t>(slot / 2)].key)
            sift_up(e, slot);
        else
            sift_down(slot);
    }

private:
    struct Entry {
        float key;
        int vertex;
    };

    void place(const Entry& e, int slot)
    {
        slots_[static_cast<size_t>(slot)] = e;
        where_[static_cast<size_t>(e.vertex)] = slot;
    }

    void sift_up(Entry e, int slot)
    {
        while (slot > 1 && e.key < slots_[static_cast<size_t>(slot / 2)].key) {
            place(slots_[static_cast<size_t>(slot / 2)], slot);
            slot /= 2;
        }
        place(e, slot);
    }

    void sift_down(int slot)
    {
        const int n = count();
        const Entry e = slots_[static_cast<size_t>(slot)];
        int c = 2 * slot;
        while (c <= n) {
            if (c < n && slots_[static_cast<size_t>(c)].key > slots_[static_cast<size_t>(c) + 1].key)
                ++c;
            if (!(e.key > slots_[static_cast<size_t>(c)].key))
                break;
            place(slots_[static_cast<size_t>(c)], slot);
            slot = c;
            c = 2 * c;
        }
        place(e, slot);
    }

    std::vector<Entry> slots_ = std::vector<Entry>(1); // slot 0 unused
    std::vector<int> where_; // each vertex's slot; 0 when not queued
};

// Runs fn(begin, end) over [0, count) in ranges of kRangeSize on the calling thread's parallel
// jobs; fn must write only what belongs to its range. Throws std::bad_alloc when fn ran out of
// memory in any range.
template <class Fn> void for_ranges(int count, const Fn& fn)
{
    struct Range {
        const Fn* fn;
        int begin, end;
        std::atomic<int>* failed;
    };
    if (count <= kRangeSize) {
        fn(0, count);
        return;
    }
    std::atomic<int> failed { 0 };
    std::vector<Range> ranges;
    for (int begin = 0; begin < count; begin += kRangeSize)
        ranges.push_back({ &fn, begin, std::min(count, begin + kRangeSize), &failed });
    for (Range& r : ranges)
        vyk_parallel_submit(
            [](void* argument) {
                const Range& r = *static_cast<const Range*>(argument);
                // Memory for a vertex of very many triangles may run out on a worker; the build
                // then fails on the calling thread.
                try {
                    (*r.fn)(r.begin, r.end);
                } catch (const std::bad_alloc&) {
                    r.failed->store(1);
                }
                return 1;
            },
            &r);
    vyk_parallel_wait();
    if (failed.load())
        throw std::bad_alloc();
}

// An array of records whose memory is first touched where each record is made, on the parallel
// jobs that fill it, rather than all on the calling thread. Throws std::bad_alloc.
template <class T> class Records
{
public:
    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records()
    {
        if (!data_)
            return;
        std::destroy_n(data_, count_);
        if (aligned_)
            ::operator delete (data_, std::align_val_t { kLargePage });
        else
            ::operator delete(data_);
    }

    // Room for count records; record i is made by make(i), each exactly once, before any use.
    void allocate(int count)
    {
        size_t bytes = sizeof(T) * static_cast<size_t>(std::max(count, 1));
#ifdef __linux__
        // The collapses read the records all over the array: large pages spare a page-table walk
        // on nearly every step, and the set-up most of its page faults.
        if (bytes >= kLargePage) {
            bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
            data_ = static_cast<T*>(::operator new (bytes, std::align_val_t { kLargePage }));
            madvise(data_, bytes, MADV_HUGEPAGE);
            aligned_ = true;
            count_ = static_cast<size_t>(count);
            return;
        }
#endif
        data_ = static_cast<T*>(::operator new(bytes));
        count_ = static_cast<size_t>(count);
    }
    T& make(int i)
    {
        return *new (data_ + i) T();
    }

    size_t size() const
    {
        return count_;
    }
    T& operator[](size_t i)
    {
        return data_[i];
    }
    const T& operator[](size_t i) const
    {
        return data_[i];
    }
    T* begin()
    {
        return data_;
    }
    T* end()
    {
        return data_ + count_;
    }

private:
    static constexpr size_t kLargePage = size_t { 2 } << 20;

    T* data_ = nullptr;
    size_t count_ = 0;
    bool aligned_ = false;
};

// The working records of one build; everything is released with it.
class Build
{
public:
    V3dVertexMap* run(V3dMesh* mesh, const float* weights, VykProgress* progress);

private:
    // The lists throw std::bad_alloc when they cannot grow; the build then fails.
    static void add_neighbour(V3dPmVertex* a, V3dPmVertex* b)
    {
        if (!contains(a->neighbours, b))
            a->neighbours.push_front(b);
    }

    static void remove_neighbour(V3dPmVertex* a, const V3dPmVertex* b)
    {
        const auto at = std::find(a->neighbours.begin(), a->neighbours.end(), b);
        if (at != a->neighbours.end())
            a->neighbours.erase(at);
    }

    static void link(V3dPmVertex* a, V3dPmVertex* b)
    {
        add_neighbour(a, b);
        add_neighbour(b, a);
    }

    void number_records(const V3dMesh* mesh);
    void set_up(const V3dMesh* mesh, const float* weights);
    void add_quadrics(const std::vector<int64_t>& first, const std::vector<int>& incident);
    void first_costs();
    double pick_whole(V3dPmVertex* u);
    double evaluate(V3dPmVertex* u, bool whole);
    void remove_face(V3dPmFace* f);
    void collapse(V3dPmVertex* u, V3dPmVertex* v);

    Records<V3dPmVertex> vertices_;
    Records<V3dPmFace> faces_;
    // The input vertex of each record and the record of each input vertex (see number_records).
    std::vector<int> input_of_;
    std::vector<int> record_of_;
    Queue queue_;
    TieBreaks ties_;
    std::vector<V3dPmVertex*> table_; // the neighbours of the vertex being removed; grows as needed
    std::vector<V3dPmFace*> scratch_;
    std::vector<double> costs_; // of the candidates of the vertex being evaluated
    std::vector<CostParts> parts_; // likewise
    std::vector<uint8_t> refused_; // candidates found to break the surface
    std::unique_ptr<FanLanes> lanes_ = std::make_unique<FanLanes>(); // of the vertex being evaluated
};

// The records take the vertices in the order of their first use by the triangles, then the
// vertices no triangle uses by position. Everything the build does follows the record numbers
// (the order of the first costs and of their tie-break draws, the queue's order among equal
// keys), so the map and the order depend on the positions, weights and triangles alone, not on
// how the input numbers its vertices: a mesh that an earlier build renumbered gives the same map
// and the same order again. For a mesh from marching cubes the order is nearly the one it comes
// in, which keeps neighbouring records close together in memory.
void Build::number_records(const V3dMesh* mesh)
{
    const int nv = mesh->vertex_count;
    const int64_t corners = 3 * static_cast<int64_t>(mesh->triangle_count);
    input_of_.clear();
    input_of_.reserve(static_cast<size_t>(nv));
    record_of_.assign(static_cast<size_t>(nv), -1);
    for (int64_t k = 0; k < corners; ++k) {
        int& record = record_of_[static_cast<size_t>(mesh->triangles[k])];
        if (record < 0) {
            record = static_cast<int>(input_of_.size());
            input_of_.push_back(mesh->triangles[k]);
        }
    }
    // Then the vertices that no triangle uses, by the bits of their positions: two of them at the
    // same place cannot be told apart, so their order among themselves does not matter.
    const size_t used = input_of_.size();
    for (int i = 0; i < nv; ++i)
        if (record_of_[static_cast<size_t>(i)] < 0)
            input_of_.push_back(i);
    const auto bits = [mesh](int i) {
        const VykVec3& p = mesh->vertices[i];
        std::array<uint64_t, 3> b;
        std::memcpy(&b[0], &p.x, sizeof(double));
        std::memcpy(&b[1], &p.y, sizeof(double));
        std::memcpy(&b[2], &p.z, sizeof(double));
        return b;
    };
    std::stable_sort(input_of_.begin() + static_cast<std::ptrdiff_t>(used), input_of_.end(),
        [&](int a, int b) { return bits(a) < bits(b); });
    for (size_t r = used; r < input_of_.size(); ++r)
        record_of_[static_cast<size_t>(input_of_[r])] = static_cast<int>(r);
}

void Build::set_up(const V3dMesh* mesh, const float* weights)
{
    const int nv = mesh->vertex_count;
    const int nt = mesh->triangle_count;
    double farthest = 0.0;
    for (int i = 0; i < nv; ++i) {
        const VykVec3& p = mesh->vertices[i];
        farthest = std::max(farthest, p.x * p.x + p.y * p.y + p.z * p.z);
    }
    // A mesh that lies within 1e-8 of the origin keeps its scale: there is nothing to stretch.
    const double s = std::sqrt(farthest) < 1e-8 ? 1.0 : kScaledRadius / std::sqrt(farthest);

    vertices_.allocate(nv);
    for_ranges(nv, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            V3dPmVertex& r = vertices_.make(i);
            const int input = input_of_[static_cast<size_t>(i)];
            const VykVec3& p = mesh->vertices[input];
            r.index = i;
            r.position = { s * p.x, s * p.y, s * p.z };
            r.quadric.clear();
            r.weight = weights ? weights[input] : 1.0f;
            r.border = false;
            r.blocked = false;
            r.target = nullptr;
        }
    });

    // Triangles that name a vertex twice take no part; the others keep their order. The jobs
    // below split the triangles into ranges as for_ranges does, each range's faces starting
    // after those of the ranges before it.
    const auto proper = [&](int t) {
        const int* c = mesh->triangles + 3 * static_cast<int64_t>(t);
        return c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    };
    std::vector<int> range_start(static_cast<size_t>(nt / kRangeSize) + 2, 0);
    for (int t = 0; t < nt; ++t)
        range_start[static_cast<size_t>(t / kRangeSize) + 1] += proper(t) ? 1 : 0;
    for (size_t r = 1; r < range_start.size(); ++r)
        range_start[r] += range_start[r - 1];
    const int nf = range_start.back();
    faces_.allocate(nf);
    for_ranges(nt, [&](int begin, int end) {
        int i = range_start[static_cast<size_t>(begin / kRangeSize)];
        for (int t = begin; t < end; ++t) {
            if (!proper(t))
                continue;
            const int* c = mesh->triangles + 3 * static_cast<int64_t>(t);
            V3dPmFace& f = faces_.make(i++);
            for (int k = 0; k < 3; ++k)
                f.v[k] = &vertices_[static_cast<size_t>(record_of_[static_cast<size_t>(c[k])])];
            f.normal = triangle_normal(f.v[0]->position, f.v[1]->position, f.v[2]->position);
        }
    });

    // The triangles of every vertex in ascending order: the order in which a walk over the
    // triangles would put them at the front of the vertex's list.
    std::vector<int64_t> first(static_cast<size_t>(nv) + 1, 0);
    for (const V3dPmFace& f : faces_)
        for (const V3dPmVertex* x : f.v)
            first[static_cast<size_t>(x->index) + 1]++;
    for (int i = 0; i < nv; ++i)
        first[static_cast<size_t>(i) + 1] += first[static_cast<size_t>(i)];
    std::vector<int64_t> fill(first.begin(), first.end() - 1);
    std::vector<int> incident(static_cast<size_t>(first.back()));
    for (int i = 0; i < nf; ++i)
        for (const V3dPmVertex* x : faces_[static_cast<size_t>(i)].v)
            incident[static_cast<size_t>(fill[static_cast<size_t>(x->index)]++)] = i;

    // Each list holds its entries in the order in which adding them one by one at the front
    // leaves them: the triangles in descending order, the neighbours in reverse order of first
    // appearance among the corners after the vertex's own in each of its triangles.
    for_ranges(nv, [&](int begin, int end) {
        std::vector<V3dPmVertex*> seen;
        for (int i = begin; i < end; ++i) {
            V3dPmVertex& x = vertices_[static_cast<size_t>(i)];
            const int* own = incident.data() + first[static_cast<size_t>(i)];
            const int count
                = static_cast<int>(first[static_cast<size_t>(i) + 1] - first[static_cast<size_t>(i)]);
            x.triangles.resize(static_cast<size_t>(count));
            seen.clear();
            for (int k = 0; k < count; ++k) {
                V3dPmFace* f = &faces_[static_cast<size_t>(own[k])];
                x.triangles[static_cast<size_t>(count - 1 - k)] = f;
                const int corner = f->v[0] == &x ? 0 : (f->v[1] == &x ? 1 : 2);
                for (int j = 1; j <= 2; ++j) {
                    V3dPmVertex* y = f->v[(corner + j) % 3];
                    if (std::find(seen.begin(), seen.end(), y) == seen.end())
                        seen.push_back(y);
                }
            }
            x.neighbours.assign(seen.rbegin(), seen.rend());
        }
    });
    add_quadrics(first, incident);
}

// Each vertex's quadric (the triangles' normals are set): the planes of its triangles weighted
// by their areas, then the planes of its border edges. Every vertex sums its own planes in
// triangle order (and edge order within a triangle), so the sums do not depend on how the work is
// split.
void Build::add_quadrics(const std::vector<int64_t>& first, const std::vector<int>& incident)
{
    const int nv = static_cast<int>(vertices_.size());
    // The plane of a triangle, weighted by its area; worked out anew for each of its corners, which
    // costs less than keeping one per triangle.
    const auto plane_of = [](const V3dPmFace& f) {
        const Vec e = cross(sub(f.v[1]->position, f.v[0]->position), sub(f.v[2]->position, f.v[0]->position));
        V3dQuadric plane;
        plane.from_plane(f.normal, -dot(f.normal, f.v[1]->position));
        plane.scale(0.5 * std::sqrt(dot(e, e)));
        return plane;
    };

    static constexpr int kEdges[3][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 } };
    for_ranges(nv, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            V3dPmVertex& x = vertices_[static_cast<size_t>(i)];
            const int* own = incident.data() + first[static_cast<size_t>(i)];
            const int count = static_cast<int>(x.triangles.size());
            for (int k = 0; k < count; ++k)
                x.quadric.add(plane_of(faces_[static_cast<size_t>(own[k])]));
            // An edge of x is on the border when a single triangle of x holds its other end; x's own
            // list tells, without a look at the other end's.
            const auto on_one_triangle = [&](const V3dPmVertex* y) {
                int n = 0;
                for (int k = 0; k < count && n < 2; ++k)
                    n += faces_[static_cast<size_t>(own[k])].contains(y) ? 1 : 0;
                return n < 2;
            };
            for (int k = 0; k < count; ++k) {
                const V3dPmFace& f = faces_[static_cast<size_t>(own[k])];
                for (const auto& e : kEdges) {
                    const V3dPmVertex* a = f.v[e[0]];
                    const V3dPmVertex* b = f.v[e[1]];
                    if ((a != &x && b != &x) || !on_one_triangle(a == &x ? b : a))
                        continue;
                    x.quadric.add(border_plane(f.normal, a, b));
                    x.border = true;
                }
            }
        }
    });
}

// Sets u's target to the first of the cheapest of its collapses that keep the surface whole (costs
// in costs_, in neighbour order) and returns that cost. When there is none, u is blocked: its target
// is the first of the cheapest all the same, at kBlockedCost.
double Build::pick_whole(V3dPmVertex* u)
{
    const int n = static_cast<int>(costs_.size());
    V3dPmVertex* const* candidates = u->neighbours.begin(); // pick leaves the lists as they are
    u->target = candidates[cheapest_candidate_of(costs_)];
    u->blocked = false;
    refused_.assign(static_cast<size_t>(n), 0);
    for (;;) {
        int best = -1;
        for (int k = 0; k < n; ++k)
            if (!refused_[static_cast<size_t>(k)]
                && (best < 0 || costs_[static_cast<size_t>(k)] < costs_[static_cast<size_t>(best)]))
                best = k;
        if (best < 0)
            break;
        if (allowed(u, candidates[best])) {
            u->target = candidates[best];
            return costs_[static_cast<size_t>(best)];
        }
        refused_[static_cast<size_t>(best)] = 1;
    }
    u->blocked = true;
    return kBlockedCost;
}

// Sets u's target and returns its cost; with whole set only collapses that keep the surface whole
// count (see pick_whole).
double Build::evaluate(V3dPmVertex* u, bool whole)
{
    u->target = nullptr;
    u->blocked = false;
    if (u->neighbours.empty())
        return kIsolatedCost;
    if (whole) {
        const Fan fan(u);
        costs_.clear();
        for (const V3dPmVertex* n : u->neighbours)
            costs_.push_back(finish_cost(cost_parts(fan, n), ties_));
        return pick_whole(u);
    }
    candidate_parts(u, *lanes_, &parts_);
    double cost = 0.0;
    const int k = cheapest_candidate(parts_.data(), parts_.size(), ties_, &cost);
    u->target = u->neighbours.begin()[k];
    return cost;
}

// The first evaluation of every vertex, all into the queue. The costs are worked out on the
// parallel jobs, the tie-break terms too: each vertex's draws start where those of the vertices
// before it end, so the result is that of evaluating one vertex after the other.
void Build::first_costs()
{
    const int nv = static_cast<int>(vertices_.size());
    std::vector<int64_t> first(static_cast<size_t>(nv) + 1, 0);
    for (int i = 0; i < nv; ++i)
        first[static_cast<size_t>(i) + 1] = first[static_cast<size_t>(i)]
            + static_cast<int64_t>(vertices_[static_cast<size_t>(i)].neighbours.size());
    // Left unset here: the jobs fill them, and their pages are first touched there.
    std::unique_ptr<CostParts[]> parts(new CostParts[static_cast<size_t>(first.back())]);
    std::unique_ptr<int64_t[]> draws(new int64_t[static_cast<size_t>(nv) + 1]);
    std::unique_ptr<float[]> keys(new float[static_cast<size_t>(std::max(nv, 1))]);
    for_ranges(nv, [&](int begin, int end) {
        const auto lanes = std::make_unique<FanLanes>();
        std::vector<CostParts> own;
        for (int i = begin; i < end; ++i) {
            candidate_parts(&vertices_[static_cast<size_t>(i)], *lanes, &own);
            std::copy(own.begin(), own.end(), parts.get() + first[static_cast<size_t>(i)]);
            draws[static_cast<size_t>(i) + 1]
                = std::count_if(own.begin(), own.end(), [](const CostParts& c) { return !c.final; });
        }
    });
    draws[0] = 0;
    for (int i = 0; i < nv; ++i)
        draws[static_cast<size_t>(i) + 1] += draws[static_cast<size_t>(i)];
    for_ranges(nv, [&](int begin, int end) {
        TieBreaks ties(static_cast<uint64_t>(draws[static_cast<size_t>(begin)]));
        for (int i = begin; i < end; ++i) {
            V3dPmVertex* u = &vertices_[static_cast<size_t>(i)];
            u->target = nullptr;
            u->blocked = false;
            if (u->neighbours.empty()) {
                keys[static_cast<size_t>(i)] = static_cast<float>(kIsolatedCost);
                continue;
            }
            const int64_t from = first[static_cast<size_t>(i)];
            double cost = 0.0;
            const int k = cheapest_candidate(parts.get() + from,
                static_cast<size_t>(first[static_cast<size_t>(i) + 1] - from), ties, &cost);
            u->target = u->neighbours.begin()[k];
            keys[static_cast<size_t>(i)] = static_cast<float>(cost);
        }
    });
    ties_ = TieBreaks(static_cast<uint64_t>(draws[static_cast<size_t>(nv)]));
    for (int i = 0; i < nv; ++i)
        queue_.push(i, keys[static_cast<size_t>(i)]);
}

void Build::remove_face(V3dPmFace* f)
{
    for (V3dPmVertex* x : f->v)
        x->triangles.erase(std::find(x->triangles.begin(), x->triangles.end(), f));
    static constexpr int kPairs[3][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 } };
    for (const auto& p : kPairs) {
        V3dPmVertex* a = f->v[p[0]];
        V3dPmVertex* b = f->v[p[1]];
        if (shared_triangles(a, b, 1) == 0) {
            remove_neighbour(a, b);
            remove_neighbour(b, a);
        }
    }
}

void Build::collapse(V3dPmVertex* u, V3dPmVertex* v)
{
    table_.assign(u->neighbours.begin(), u->neighbours.end());
    scratch_.assign(u->triangles.begin(), u->triangles.end());
    // The costs of u's neighbours are worked out again below, from their triangles and the
    // records of their own neighbours, which are all over the arrays: fetch them, one level after
    // the other so that the fetches of a level overlap, while the lists are edited.
    for (const V3dPmVertex* x : table_)
        for (int line = 0; line < 5; ++line)
            __builtin_prefetch(reinterpret_cast<const char*>(x) + 64 * line);
    for (const V3dPmVertex* x : table_)
        for (const V3dPmFace* f : x->triangles) {
            // A record may lie across two lines.
            __builtin_prefetch(f);
            __builtin_prefetch(reinterpret_cast<const char*>(f + 1) - 1);
        }
    for (const V3dPmVertex* x : table_)
        for (const V3dPmFace* f : x->triangles)
            for (const V3dPmVertex* y : f->v) {
                __builtin_prefetch(y);
                __builtin_prefetch(reinterpret_cast<const char*>(y) + 64);
            }
    for (V3dPmFace* f : scratch_)
        if (f->contains(v))
            remove_face(f);
    for (V3dPmFace* f : scratch_) {
        if (f->contains(v))
            continue; // removed above
        for (V3dPmVertex*& x : f->v)
            if (x == u)
                x = v;
        // u's own list goes as a whole below.
        v->triangles.push_front(f);
        // The links between u and the triangle's vertices go with u below. The two corners other
        // than v shared the triangle before, so only their links to v can be new.
        static constexpr int kPairs[3][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 } };
        for (const auto& p : kPairs)
            if (f->v[p[0]] == v || f->v[p[1]] == v)
                link(f->v[p[0]], f->v[p[1]]);
        // Once per moved triangle: a vertex that took over many triangles weighs their planes more.
        v->quadric.add(u->quadric);
        f->normal = triangle_normal(f->v[0]->position, f->v[1]->position, f->v[2]->position);
    }

    for (V3dPmVertex* x : table_)
        remove_neighbour(x, u);
    u->neighbours.clear();
    u->triangles.clear();

    // Only the edges at u's former neighbours changed, so only their border marks can. Where every
    // edge has two triangles a vertex has as many neighbours as triangles; that holds for every
    // vertex of a closed surface, whose collapses then need no further look.
    for (V3dPmVertex* x : table_) {
        x->border = (x->border || x->neighbours.size() != x->triangles.size()) && on_border(x);
    }
    for (V3dPmVertex* x : table_) {
        const double cost = evaluate(x, false);
        queue_.update(x->index, static_cast<float>(cost));
    }
    // The next vertex to go is looked at with its target, first whether it may collapse.
    if (!queue_.empty()) {
        const V3dPmVertex* next = &vertices_[static_cast<size_t>(queue_.top())];
        if (next->target)
            for (int line = 0; line < 5; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(next->target) + 64 * line);
        for (const V3dPmFace* f : next->triangles) {
            __builtin_prefetch(f);
            __builtin_prefetch(reinterpret_cast<const char*>(f + 1) - 1);
        }
    }
}

V3dVertexMap* Build::run(V3dMesh* mesh, const float* weights, VykProgress* progress)
{
    const int nv = mesh->vertex_count;
    const int nt = mesh->triangle_count;
    const int64_t corners = 3 * static_cast<int64_t>(nt);
    for (int64_t k = 0; k < corners; ++k)
        if (mesh->triangles[k] < 0 || mesh->triangles[k] >= nv)
            return nullptr;

    V3dVertexMap* map = v3d_vertexmap_new(nv);
    if (!map)
        return nullptr;
    std::vector<int> new_index;
    std::vector<VykVec3> reordered;
    std::vector<int> renumbered;
    try {
        queue_.reset(nv);
        number_records(mesh);
        set_up(mesh, weights);
        first_costs();

        new_index.resize(static_cast<size_t>(nv));
        while (!queue_.empty()) {
            V3dPmVertex* u = &vertices_[static_cast<size_t>(queue_.pop())];
            // Most often the next vertex to go is the one now at the top: fetch its record while
            // this one goes.
            if (!queue_.empty())
                for (int line = 0; line < 5; ++line)
                    __builtin_prefetch(
                        reinterpret_cast<const char*>(&vertices_[static_cast<size_t>(queue_.top())])
                        + 64 * line);
            // The costs leave the surface's topology aside, as they are; it is looked at when a
            // vertex's turn comes. A vertex whose collapse would tear or fold the surface is
            // evaluated again among the collapses that keep it whole and waits for its new turn;
            // a blocked vertex is evaluated again when its turn comes and collapses all the same
            // when still blocked.
            if (u->target && (u->blocked || !allowed(u, u->target))) {
                const bool was_blocked = u->blocked;
                const double cost = evaluate(u, true);
                if (!was_blocked || !u->blocked) {
                    queue_.push(u->index, static_cast<float>(cost));
                    continue;
                }
            }
            const int c = queue_.count();
            new_index[static_cast<size_t>(u->index)] = c;
            V3dPmVertex* v = u->target && queue_.queued(u->target->index) ? u->target : nullptr;
            map->map[c] = v ? v->index : -1;
            if (v) {
                collapse(u, v);
            } else {
                // Only a vertex without neighbours comes here; drop whatever it still holds.
                for (V3dPmVertex* n : u->neighbours)
                    remove_neighbour(n, u);
                u->neighbours.clear();
            }
            if (c % kProgressInterval == 0) {
                vyk_progress_set(progress, (nv - c + 1.0) / nv);
                if (vyk_progress_is_cancelled(progress)) {
                    v3d_vertexmap_free(map);
                    return nullptr;
                }
            }
        }

        reordered.resize(static_cast<size_t>(nv));
        renumbered.resize(static_cast<size_t>(corners));
    } catch (const std::bad_alloc&) {
        v3d_vertexmap_free(map);
        return nullptr;
    }

    for (int i = 0; i < nv; ++i) {
        const int target = map->map[i];
        map->map[i] = target < 0 ? 0 : new_index[static_cast<size_t>(target)];
        reordered[static_cast<size_t>(new_index[static_cast<size_t>(i)])]
            = mesh->vertices[input_of_[static_cast<size_t>(i)]];
    }
    for (int64_t k = 0; k < corners; ++k)
        renumbered[static_cast<size_t>(k)]
            = new_index[static_cast<size_t>(record_of_[static_cast<size_t>(mesh->triangles[k])])];

    // The arrays shrink to the counts. An empty array keeps its block: there is nothing to reorder.
    if (nv > 0) {
        auto* block = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * static_cast<size_t>(nv)));
        if (!block) {
            v3d_vertexmap_free(map);
            return nullptr;
        }
        std::copy(reordered.begin(), reordered.end(), block);
        vyk_mem_free(mesh->vertices);
        mesh->vertices = block;
        mesh->vertex_capacity = nv;
    }
    if (corners > 0) {
        // Renumbered in place first, so that a shrink that finds no memory still leaves the mesh whole.
        std::copy(renumbered.begin(), renumbered.end(), mesh->triangles);
        auto* block = static_cast<int*>(vyk_mem_alloc(sizeof(int) * static_cast<size_t>(corners)));
        if (block) {
            std::copy(renumbered.begin(), renumbered.end(), block);
            vyk_mem_free(mesh->triangles);
            mesh->triangles = block;
            mesh->triangle_capacity = nt;
        }
    }
    return map;
}

} // namespace

V3dVertexMap* v3d_pm_build(V3dMesh* mesh, const float* weights, VykProgress* progress)
{
    if (!mesh || mesh->vertex_count < 0 || mesh->triangle_count < 0)
        return nullptr;
    Build build;
    return build.run(mesh, weights, progress);
}

V3dMesh* v3d_pm_extract_mesh(const V3dMesh* mesh, const V3dVertexMap* map, int n)
{
    if (!mesh || !map)
        return nullptr;
    const int m = std::max(n, 3);
    const int nv = mesh->vertex_count;
    std::vector<int> new_index;
    std::vector<int> used; // resolved vertex of each new index
    std::vector<int> kept; // new corner indices
    try {
        new_index.assign(static_cast<size_t>(std::max(nv, 0)), -1);
        for (int t = 0; t < mesh->triangle_count; ++t) {
            int r[3];
            bool keep = true;
            for (int k = 0; k < 3 && keep; ++k) {
                const int corner = mesh->triangles[3 * static_cast<int64_t>(t) + k];
                r[k] = corner >= 0 && corner < nv ? v3d_vertexmap_resolve(map, corner, m) : -1;
                keep = r[k] >= 0 && r[k] < nv;
            }
            if (!keep || r[0] == r[1] || r[1] == r[2] || r[0] == r[2])
                continue;
            for (int k = 0; k < 3; ++k) {
                int& id = new_index[static_cast<size_t>(r[k])];
                if (id < 0) {
                    id = static_cast<int>(used.size());
                    used.push_back(r[k]);
                }
                kept.push_back(id);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const int vertex_count = static_cast<int>(used.size());
    const int triangle_count = static_cast<int>(kept.size() / 3);
    V3dMesh* result = v3d_mesh_new(vertex_count, 0, triangle_count);
    if (!result)
        return nullptr;
    for (int i = 0; i < vertex_count; ++i)
        result->vertices[i] = mesh->vertices[used[static_cast<size_t>(i)]];
    std::copy(kept.begin(), kept.end(), result->triangles);
    result->vertex_count = vertex_count;
    result->triangle_count = triangle_count;
    return result;
}

V3dVertexMap* v3d_vertexmap_new(int count)
{
    if (count < 0)
        return nullptr;
    auto* map = static_cast<V3dVertexMap*>(vyk_mem_calloc(sizeof(V3dVertexMap)));
    if (!map)
        return nullptr;
    map->map = static_cast<int*>(vyk_mem_calloc(sizeof(int) * static_cast<size_t>(std::max(count, 1))));
    if (!map->map) {
        vyk_mem_free(map);
        return nullptr;
    }
    map->count = count;
    return map;
}

void v3d_vertexmap_free(V3dVertexMap* map)
{
    if (!map)
        return;
    vyk_mem_free(map->map);
    vyk_mem_free(map);
}

int v3d_vertexmap_resolve(const V3dVertexMap* map, int i, int n)
{
    if (!map || i >= map->count)
        return -1;
    while (i > 0 && i >= n)
        i = map->map[i];
    return i;
}

int v3d_vertexmap_write(const V3dVertexMap* map, VykStream* stream)
{
    if (!map || !stream)
        return 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, V3D_VERTEXMAP_CHUNK_TAG, stream)
        || !vyk_stream_write_s32(stream, map->count))
        return 0;
    for (int i = 0; i < map->count; ++i)
        if (!vyk_stream_write_s32(stream, map->map[i]))
            return 0;
    return vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream) ? 1 : 0;
}

V3dVertexMap* v3d_vertexmap_read(VykStream* stream)
{
    if (!stream)
        return nullptr;
    VykChunk chunk {};
    if (!vyk_chunk_expect(&chunk, V3D_VERTEXMAP_CHUNK_TAG, stream))
        return nullptr;
    const int32_t count = vyk_stream_read_s32(stream);
    // The chunk was checked to lie inside the stream's data, so its size bounds the allocation.
    if (vyk_stream_error(stream) || count < 0
        || static_cast<int64_t>(chunk.size) != 12 + 4 * static_cast<int64_t>(count))
        return nullptr;
    V3dVertexMap* map = v3d_vertexmap_new(count);
    if (!map)
        return nullptr;
    for (int i = 0; i < count; ++i)
        map->map[i] = vyk_stream_read_s32(stream);
    // Each entry must point to a lower vertex, so that resolving always ends inside the map.
    bool ok = !vyk_stream_error(stream) && (count == 0 || map->map[0] == 0);
    for (int i = 1; ok && i < count; ++i)
        ok = map->map[i] >= 0 && map->map[i] < i;
    if (!ok) {
        v3d_vertexmap_free(map);
        return nullptr;
    }
    return map;
}

#include "geometry/carve.h"

#include "libvyk/progress.h"

#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

struct VolumeDeleter {
    void operator()(V3dVolume* v) const { v3d_volume_free(v); }
};
using VolumePtr = std::unique_ptr<V3dVolume, VolumeDeleter>;
using vyk_test::ImagePtr;

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
Vec operator+(Vec a, Vec b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
Vec operator*(double s, Vec a)
{
    return { s * a.x, s * a.y, s * a.z };
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
Vec unit(Vec a)
{
    return (1.0 / std::sqrt(dot(a, a))) * a;
}

// A pinhole camera at c looking at the origin: pixel = K R (X - c), w' = depth.
struct Camera {
    Vec c, right, down, forward;
    double f, cx, cy;
    int w, h;

    VykMat4 matrix() const
    {
        const Vec rows[3] = { right, down, forward };
        double P[3][4];
        for (int r = 0; r < 3; ++r) {
            P[r][0] = rows[r].x;
            P[r][1] = rows[r].y;
            P[r][2] = rows[r].z;
            P[r][3] = -dot(rows[r], c);
        }
        VykMat4 m {};
        for (int col = 0; col < 4; ++col) {
            m.m[col * 4 + 0] = f * P[0][col] + cx * P[2][col];
            m.m[col * 4 + 1] = f * P[1][col] + cy * P[2][col];
            m.m[col * 4 + 2] = P[2][col];
        }
        m.m[15] = 1;
        return m;
    }
    // The ray through the continuous pixel position (u, v).
    Vec ray(double u, double v) const
    {
        return unit(forward + ((u - cx) / f) * right + ((v - cy) / f) * down);
    }
};

std::vector<Camera> cameras(int n, int w = 320, int h = 240)
{
    std::vector<Camera> out;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        double z = 1.0 - (i + 0.5) * 2.0 / n;
        double r = std::sqrt(1 - z * z);
        Vec c = 4.0 * Vec { r * std::cos(golden * i), r * std::sin(golden * i), z };
        Vec forward = unit(Vec { 0, 0, 0 } - c);
        Vec up = std::fabs(forward.z) > 0.9 ? Vec { 1, 0, 0 } : Vec { 0, 0, 1 };
        Vec right = unit(cross(forward, up));
        Vec down = cross(forward, right);
        out.push_back({ c, right, down, forward, 300.0, w / 2.0, h / 2.0, w, h });
    }
    return out;
}

// Distance of a ray (origin o, unit direction d) from the origin, for rays that pass in front.
double ray_distance_to_origin(Vec o, Vec d)
{
    double t = -dot(o, d);
    Vec p = o + t * d;
    return std::sqrt(dot(p, p));
}

// Whether a ray meets the box [-e, e] (slab test).
bool ray_hits_box(Vec o, Vec d, Vec e)
{
    double t0 = -1e300, t1 = 1e300;
    const double oo[3] = { o.x, o.y, o.z }, dd[3] = { d.x, d.y, d.z }, ee[3] = { e.x, e.y, e.z };
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(dd[k]) < 1e-15) {
            if (std::fabs(oo[k]) > ee[k])
                return false;
            continue;
        }
        double a = (-ee[k] - oo[k]) / dd[k], b = (ee[k] - oo[k]) / dd[k];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    return t0 <= t1 && t1 > 0;
}

struct Shape {
    std::function<bool(Vec o, Vec d, double grow)> hit; // does the ray meet the shape grown by grow
    std::function<bool(Vec p, double shrink)> inside; // is p inside the shape shrunk by shrink
};

Shape sphere(double radius)
{
    return { [=](Vec o, Vec d, double g) { return ray_distance_to_origin(o, d) <= radius + g; },
        [=](Vec p, double s) { return std::sqrt(dot(p, p)) < radius - s; } };
}

Shape box(Vec e)
{
    return { [=](Vec o, Vec d, double g) {
                return ray_hits_box(o, d, { e.x + g, e.y + g, e.z + g });
            },
        [=](Vec p, double s) {
            return std::fabs(p.x) < e.x - s && std::fabs(p.y) < e.y - s && std::fabs(p.z) < e.z - s;
        } };
}

// A figure like a photographed one: a cone for a foot, a ball, a tilted ring with a hole and a
// small cap. Its outlines are concave, with a hole and thin parts. Traced through a bound on the
// distance to its surface.
Shape figure()
{
    const auto distance = [](Vec p) {
        const double foot = std::max((std::hypot(p.x, p.y) - (0.5 - 0.6 * (p.z + 0.8))) * 0.857,
            std::fabs(p.z + 0.55) - 0.25);
        const double ball = std::sqrt(dot(p, p)) - 0.3;
        const Vec q = p - Vec { 0.0, 0.0, 0.5 };
        const double c = std::cos(0.6), s = std::sin(0.6);
        const Vec t { q.x, c * q.y - s * q.z, s * q.y + c * q.z };
        const double ring = std::hypot(std::hypot(t.x, t.y) - 0.3, t.z) - 0.08;
        const Vec k = p - Vec { 0.1, 0.05, 0.85 };
        const double cap = std::max(std::hypot(k.x, k.y) - 0.12, std::fabs(k.z) - 0.06);
        return std::min({ foot, ball, ring, cap });
    };
    return { [=](Vec o, Vec d, double g) {
                double t = 0.0;
                for (int i = 0; i < 200 && t < 12.0; ++i) {
                    const double e = distance(o + t * d) - g;
                    if (e < 1e-5)
                        return true;
                    t += e;
                }
                return false;
            },
        [=](Vec p, double s) { return distance(p) < -s; } };
}

// Silhouette masks (255 inside), rendered through the pixel centres at (k + 0.5) or at k.
std::vector<ImagePtr> render(const std::vector<Camera>& cams, const Shape& shape, double centre)
{
    std::vector<ImagePtr> masks;
    for (const Camera& cam : cams) {
        ImagePtr m(vyk_image_new(VYK_PIXEL_GRAY8, cam.w, cam.h));
        for (int v = 0; v < cam.h; ++v)
            for (int u = 0; u < cam.w; ++u)
                m->pixels[v * cam.w + u] = shape.hit(cam.c, cam.ray(u + centre, v + centre), 0) ? 255 : 0;
        masks.push_back(std::move(m));
    }
    return masks;
}

struct Scene {
    std::vector<Camera> cams;
    std::vector<ImagePtr> masks;
    std::vector<const VykImage*> mask_ptrs;
    std::vector<VykMat4> matrices;
};

Scene make_scene(int n, const Shape& shape, double centre)
{
    Scene s;
    s.cams = cameras(n);
    s.masks = render(s.cams, shape, centre);
    for (auto& m : s.masks)
        s.mask_ptrs.push_back(m.get());
    for (auto& c : s.cams)
        s.matrices.push_back(c.matrix());
    return s;
}

VolumePtr grid(int storage, int n, double extent)
{
    VolumePtr v(v3d_volume_new(storage, n, n, n));
    VykVec3 e { extent, extent, extent };
    v3d_volume_set_extent(v.get(), &e);
    return v;
}

int carve(V3dVolume* v, const Scene& s, VykProgress* progress = nullptr)
{
    return v3d_volume_carve(v, V3D_CARVE_SLICES, static_cast<int>(s.matrices.size()), s.mask_ptrs.data(),
        s.matrices.data(), progress);
}

// Runs f on a thread restricted to one processor, whose parallel jobs therefore run inline.
void on_one_worker(const std::function<void()>& f)
{
    std::thread t([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        f();
    });
    t.join();
}

struct HullCase {
    const char* name;
    int views;
    bool is_box;
    int n; // grid size
    int storage;
};

class CarveHull : public ::testing::TestWithParam<HullCase>
{
};

TEST_P(CarveHull, GivesTheVisualHull)
{
    const HullCase& c = GetParam();
    Shape shape = c.is_box ? box({ 0.7, 0.5, 0.35 }) : sphere(0.8);
    // Grids of multiples of 4 follow the rounding rule (pixel k covers [k - 0.5, k + 0.5)), the
    // others truncation (pixel k covers [k, k + 1)); the masks are rendered to match.
    const bool wide = c.n % 4 == 0;
    Scene s = make_scene(c.views, shape, wide ? 0.0 : 0.5);
    VolumePtr v = grid(c.storage, c.n, 2.0);
    ASSERT_EQ(carve(v.get(), s), c.views);

    // One and a half pixels at the farthest depth, in world units; single-precision coordinates
    // and the mask's pixel grid stay well inside it.
    const double margin = 1.5 * 5.0 / 300.0;
    int64_t kept_inside = 0, cleared_outside = 0;
    for (int z = 0; z < c.n; ++z)
        for (int y = 0; y < c.n; ++y)
            for (int x = 0; x < c.n; ++x) {
                VykVec3 p;
                v3d_volume_voxel_position(v.get(), x, y, z, &p);
                Vec q { p.x, p.y, p.z };
                const uint8_t value = v3d_volume_get_voxel(v.get(), x, y, z);
                if (shape.inside(q, margin)) {
                    ASSERT_EQ(value, 1) << x << " " << y << " " << z;
                    ++kept_inside;
                }
                bool outside_hull = false;
                for (const Camera& cam : s.cams)
                    outside_hull = outside_hull || !shape.hit(cam.c, unit(q - cam.c), margin);
                if (outside_hull) {
                    ASSERT_EQ(value, 0) << x << " " << y << " " << z;
                    ++cleared_outside;
                }
            }
    EXPECT_GT(kept_inside, 0);
    EXPECT_GT(cleared_outside, 0);

    // Carving again changes nothing; one worker gives the same volume as all of them.
    VolumePtr again(v3d_volume_convert(v.get(), c.storage));
    EXPECT_EQ(carve(again.get(), s), c.views);
    EXPECT_EQ(v3d_volume_compare(again.get(), v.get()), 0);
    VolumePtr single = grid(c.storage, c.n, 2.0);
    int single_result = -2;
    on_one_worker([&] { single_result = carve(single.get(), s); });
    EXPECT_EQ(single_result, c.views);
    EXPECT_EQ(v3d_volume_compare(single.get(), v.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CarveHull,
    ::testing::Values(HullCase { "sphere8", 8, false, 48, V3D_STORAGE_RLE },
        HullCase { "sphere36", 36, false, 40, V3D_STORAGE_RAW },
        HullCase { "sphere20odd", 20, false, 37, V3D_STORAGE_RLE },
        HullCase { "box12", 12, true, 44, V3D_STORAGE_RAW },
        HullCase { "box24odd", 24, true, 35, V3D_STORAGE_RAW }),
    [](const auto& info) { return std::string(info.param.name); });

// A camera whose pixel coordinates are the world's x and y (w' = 1), for placing voxel centres on
// chosen pixel positions.
VykMat4 flat_matrix(double sx, double ox, double sy, double oy, double w = 1.0)
{
    VykMat4 m {};
    m.m[0] = sx;
    m.m[12] = ox;
    m.m[5] = sy;
    m.m[13] = oy;
    m.m[14] = w;
    m.m[15] = 1;
    return m;
}

TEST(CarveKernels, BorderRulesOfThePlainAndTheWideKernel)
{
    // One slice of 4 x 4 voxels with centres at x, y = -1.5 .. 1.5; pixel x' = 2x + 2.5, so the
    // columns land on pixels -0.5, 1.5, 3.5, 5.5 of a 5 x 5 mask that is full.
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 4));
    ImagePtr mask(vyk_image_new(VYK_PIXEL_GRAY8, 5, 5));
    std::memset(mask->pixels, 255, 25);
    const VykImage* masks[] = { mask.get() };
    VykMat4 m = flat_matrix(2, 2.5, 0, 2.0);
    struct Case {
        const char* kernel;
        int (*fn)(const V3dVolume*, uint8_t*, int, const VykImage* const*, const VykMat4*, int);
        uint8_t want[4];
    };
    const Case cases[] = {
        // -0.5 truncates to pixel 0 (inside); 5.5 lies beyond the last pixel.
        { "plain", v3d_carve_slice, { 1, 1, 1, 0 } },
        // rounding and clamping keep the voxel beyond the border (pixel 4).
        { "4x", v3d_carve_slice_4x, { 1, 1, 1, 1 } },
        // outside reads pixel (0, 0), which is set.
        { "2x", v3d_carve_slice_2x, { 1, 1, 1, 1 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> slice(16, 1);
        EXPECT_EQ(c.fn(v.get(), slice.data(), 1, masks, &m, 0), 1) << c.kernel;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(slice[x], c.want[x]) << c.kernel << " x " << x;
    }
    // Pixel (0, 0) clear: the 2-wide rule now drops the voxel projecting outside.
    mask->pixels[0] = 0;
    std::vector<uint8_t> slice(16, 1);
    v3d_carve_slice_2x(v.get(), slice.data(), 1, masks, &m, 0);
    EXPECT_EQ(slice[3], 0);
    EXPECT_EQ(slice[1], 1);

    // A mask byte of 254 counts as silhouette for the plain kernel only (bit 0 is clear).
    std::memset(mask->pixels, 254, 25);
    for (const Case& c : cases) {
        std::vector<uint8_t> s2(16, 1);
        int r = c.fn(v.get(), s2.data(), 1, masks, &m, 0);
        EXPECT_EQ(r, c.fn == v3d_carve_slice ? 1 : 0) << c.kernel;
    }
}

TEST(CarveKernels, PointsBehindTheCameraOrNotANumberAreRefused)
{
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 4));
    ImagePtr mask(vyk_image_new(VYK_PIXEL_GRAY8, 5, 5));
    std::memset(mask->pixels, 255, 25);
    const VykImage* masks[] = { mask.get() };
    const VykMat4 bad[] = { flat_matrix(0, 1, 0, 1, -1.0), flat_matrix(0, 1, 0, 1, 0.0),
        flat_matrix(NAN, 1, 0, 1), flat_matrix(0, INFINITY, 0, 1) };
    for (auto fn : { v3d_carve_slice, v3d_carve_slice_4x, v3d_carve_slice_2x }) {
        for (const VykMat4& m : bad) {
            std::vector<uint8_t> slice(16, 1);
            EXPECT_EQ(fn(v.get(), slice.data(), 1, masks, &m, 0), 0);
            EXPECT_EQ(slice, std::vector<uint8_t>(16, 0));
        }
    }
}

TEST(CarveKernels, WideMasksUseFullPixelIndices)
{
    // A 40000 x 2 mask with one silhouette pixel at (39001, 1); the 4 voxels of a row project to
    // x' = 39000 .. 39003 on row 1.
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 4));
    ImagePtr mask(vyk_image_new(VYK_PIXEL_GRAY8, 40000, 2));
    std::memset(mask->pixels, 0, 80000);
    mask->pixels[40000 + 39001] = 255;
    const VykImage* masks[] = { mask.get() };
    VykMat4 m = flat_matrix(1, 39001.5, 0, 1.2);
    for (auto fn : { v3d_carve_slice, v3d_carve_slice_4x }) {
        std::vector<uint8_t> slice(16, 1);
        EXPECT_EQ(fn(v.get(), slice.data(), 1, masks, &m, 0), 1);
        EXPECT_EQ(
            (std::vector<uint8_t>(slice.begin(), slice.begin() + 4)), (std::vector<uint8_t> { 0, 1, 0, 0 }));
    }
}

TEST(CarveKernels, VectorAndOneByOnePathsOfTheWideRuleAgree)
{
    // Masks wider than 2^22 pixels take the one-voxel-at-a-time path; a narrow mask with the same
    // first 1024 columns takes the four-voxel path. Projections stay inside those columns and rows,
    // and many land exactly halfway between pixels.
    std::mt19937 rng(99);
    const int wide_w = (1 << 22) + 8;
    ImagePtr wide(vyk_image_new(VYK_PIXEL_GRAY8, wide_w, 3));
    ImagePtr narrow(vyk_image_new(VYK_PIXEL_GRAY8, 1024, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 1024; ++x)
            narrow->pixels[y * 1024 + x] = wide->pixels[static_cast<size_t>(y) * wide_w + x]
                = static_cast<uint8_t>(rng() % 3 ? 255 : rng() % 2);
    VolumePtr v(v3d_volume_new(V3D_STORAGE_RAW, 64, 8, 4));
    for (int round = 0; round < 50; ++round) {
        VykMat4 m = flat_matrix((rng() % 32) / 8.0, 300 + (rng() % 64) / 4.0, (rng() % 8) / 16.0, 1.0);
        m.m[4] = (rng() % 16) / 4.0 - 2.0; // y moves x'
        m.m[2] = round % 3 ? 0.0 : (rng() % 100) / 10000.0; // some perspective
        m.m[10] = round % 5 ? 0.0 : 0.1; // z moves w'
        const VykImage* a[] = { wide.get() };
        const VykImage* b[] = { narrow.get() };
        for (int z = 0; z < 4; ++z) {
            std::vector<uint8_t> sa(64 * 8), sb;
            for (auto& e : sa)
                e = static_cast<uint8_t>(rng() % 4);
            sb = sa;
            EXPECT_EQ(v3d_carve_slice_4x(v.get(), sa.data(), 1, a, &m, z),
                v3d_carve_slice_4x(v.get(), sb.data(), 1, b, &m, z));
            ASSERT_EQ(sa, sb) << "round " << round << " slice " << z;
        }
    }
}

TEST(Carve, WholeCarveEqualsItsSliceKernels)
{
    // Mask bytes of every kind (bit 0 set or clear, zero or not), widths that are no multiple of 8,
    // grids that take the 4-wide rule and grids that take the plain one.
    std::mt19937 rng(5);
    std::vector<Camera> cams = cameras(6, 203, 150);
    std::vector<ImagePtr> masks;
    std::vector<const VykImage*> ptrs;
    std::vector<VykMat4> mats;
    const uint8_t values[] = { 0, 1, 2, 3, 254, 255 };
    for (const Camera& c : cams) {
        ImagePtr m(vyk_image_new(VYK_PIXEL_GRAY8, c.w, c.h));
        for (int i = 0; i < c.w * c.h; ++i) {
            const double dx = i % c.w - c.cx, dy = i / c.w - c.cy;
            m->pixels[i] = dx * dx + dy * dy < 70.0 * 70.0 ? values[rng() % 6] : 0;
        }
        ptrs.push_back(m.get());
        masks.push_back(std::move(m));
        mats.push_back(c.matrix());
    }
    for (int n : { 24, 21 }) {
        VolumePtr v = grid(V3D_STORAGE_RLE, n, 2.0);
        VolumePtr ref(v3d_volume_convert(v.get(), V3D_STORAGE_RAW));
        int want = -1;
        std::vector<uint8_t> slice(static_cast<size_t>(n) * n);
        for (int z = 0; z < n; ++z) {
            v3d_volume_get_slice(ref.get(), z, slice.data());
            auto kernel = n % 4 == 0 ? v3d_carve_slice_4x : v3d_carve_slice;
            want = std::max(want, kernel(ref.get(), slice.data(), 6, ptrs.data(), mats.data(), z));
            v3d_volume_set_slice(ref.get(), z, slice.data());
        }
        EXPECT_EQ(v3d_volume_carve(v.get(), V3D_CARVE_SLICES, 6, ptrs.data(), mats.data(), nullptr), want);
        EXPECT_EQ(v3d_volume_compare(v.get(), ref.get()), 0) << n;
        EXPECT_GT(v3d_volume_count(v.get()), 0);
        EXPECT_LT(v3d_volume_count(v.get()), static_cast<int64_t>(n) * n * n / 2);
    }
}

// The carve passes over stretches of a row whose pixels all fall into squares of one mask value;
// it must keep exactly the voxels of the voxel-by-voxel kernel. Smooth silhouettes with wide
// uniform areas, a figure's concave outlines with a hole, and a camera standing inside the grid,
// so that rows run behind it. The second grid starts with voxels of 1, 2 and 3, which the 4-wide
// rule ANDs with the mask bit.
TEST(Carve, SkippingUniformMaskBlocksKeepsTheSameVoxels)
{
    for (const Shape& shape : { sphere(0.8), box({ 0.7, 0.5, 0.3 }), figure() }) {
        Scene s = make_scene(8, shape, 0.5);
        Camera inner = s.cams[0];
        inner.c = Vec { 0.95, 0.2, -0.1 };
        inner.f = 120.0;
        s.masks.push_back(std::move(render({ inner }, shape, 0.5)[0]));
        s.mask_ptrs.push_back(s.masks.back().get());
        s.matrices.push_back(inner.matrix());
        const int count = static_cast<int>(s.matrices.size());
        for (int n : { 96, 100 }) {
            VolumePtr v = grid(V3D_STORAGE_RLE, n, 2.2);
            std::vector<uint8_t> slice(static_cast<size_t>(n) * n);
            for (int z = 0; n == 100 && z < n; ++z) {
                for (size_t k = 0; k < slice.size(); ++k)
                    slice[k] = static_cast<uint8_t>(1 + (k * 7 + static_cast<size_t>(z)) % 3);
                v3d_volume_set_slice(v.get(), z, slice.data());
            }
            VolumePtr ref(v3d_volume_convert(v.get(), V3D_STORAGE_RAW));
            int want = -1;
            for (int z = 0; z < n; ++z) {
                v3d_volume_get_slice(ref.get(), z, slice.data());
                want = std::max(want,
                    v3d_carve_slice_4x(
                        ref.get(), slice.data(), count, s.mask_ptrs.data(), s.matrices.data(), z));
                v3d_volume_set_slice(ref.get(), z, slice.data());
            }
            EXPECT_EQ(v3d_volume_carve(
                          v.get(), V3D_CARVE_SLICES, count, s.mask_ptrs.data(), s.matrices.data(), nullptr),
                want);
            EXPECT_EQ(v3d_volume_compare(v.get(), ref.get()), 0) << n;
            EXPECT_GT(v3d_volume_count(v.get()), static_cast<int64_t>(n) * n * n / 100) << n;
        }
    }
}

TEST(Carve, HierarchicalCarvingKeepsTheObject)
{
    Scene s = make_scene(12, sphere(0.8), 0.0);
    VolumePtr v = grid(V3D_STORAGE_RLE, 32, 2.0);
    EXPECT_EQ(
        v3d_volume_carve(v.get(), V3D_CARVE_OCTREE, 12, s.mask_ptrs.data(), s.matrices.data(), nullptr), 12);
    VolumePtr sliced = grid(V3D_STORAGE_RLE, 32, 2.0);
    ASSERT_EQ(carve(sliced.get(), s), 12);
    const Shape ball = sphere(0.8);
    int64_t inside = 0;
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                VykVec3 p;
                v3d_volume_voxel_position(v.get(), x, y, z, &p);
                if (ball.inside({ p.x, p.y, p.z }, 0.05)) {
                    ASSERT_EQ(v3d_volume_get_voxel(v.get(), x, y, z), 1);
                    ++inside;
                }
            }
    EXPECT_GT(inside, 0);
    // Coarser than the centre test, but far from everything.
    EXPECT_LT(v3d_volume_count(v.get()), 2 * v3d_volume_count(sliced.get()));
}

TEST(Carve, CountZeroAndEmptyFirstMask)
{
    Scene s = make_scene(8, sphere(0.8), 0.0);
    VolumePtr v = grid(V3D_STORAGE_RLE, 16, 2.0);
    EXPECT_EQ(
        v3d_volume_carve(v.get(), V3D_CARVE_SLICES, 0, s.mask_ptrs.data(), s.matrices.data(), nullptr), 0);
    EXPECT_EQ(v3d_volume_count(v.get()), 16 * 16 * 16);
    std::memset(s.masks[0]->pixels, 0, static_cast<size_t>(s.masks[0]->width) * s.masks[0]->height);
    EXPECT_EQ(carve(v.get(), s), 0);
    EXPECT_EQ(v3d_volume_count(v.get()), 0);
    // After image 3 nothing is left.
    Scene t = make_scene(8, sphere(0.8), 0.0);
    std::memset(t.masks[3]->pixels, 0, static_cast<size_t>(t.masks[3]->width) * t.masks[3]->height);
    VolumePtr w = grid(V3D_STORAGE_RAW, 16, 2.0);
    EXPECT_EQ(carve(w.get(), t), 3);
    VolumePtr flat(v3d_volume_new(V3D_STORAGE_RAW, 4, 4, 0));
    EXPECT_EQ(carve(flat.get(), t), -1);
}

struct CancelState {
    std::atomic<int> calls { 0 };
    int after; // answer yes from this call on
    std::thread::id only_off; // if set, answer yes only on other threads
    bool off_thread_only = false;
};

int is_cancelled(void* user)
{
    auto* st = static_cast<CancelState*>(user);
    int n = st->calls.fetch_add(1);
    if (st->off_thread_only)
        return std::this_thread::get_id() != st->only_off;
    return n >= st->after;
}

TEST(Carve, CancelFailsAndLeavesTheVolumeUnchanged)
{
    Scene s = make_scene(12, sphere(0.8), 0.0);
    for (int after : { 0, 5, 40 }) {
        CancelState st;
        st.after = after;
        VykProgress* p
            = vyk_progress_new(&st, 0.01, nullptr, is_cancelled, nullptr, nullptr, nullptr, nullptr, 0);
        VolumePtr v = grid(V3D_STORAGE_RLE, 32, 2.0);
        v3d_volume_set_voxel(v.get(), 0, 0, 0, 7);
        VolumePtr before(v3d_volume_convert(v.get(), V3D_STORAGE_RAW));
        EXPECT_EQ(carve(v.get(), s, p), -1) << after;
        EXPECT_EQ(v3d_volume_compare(v.get(), before.get()), 0) << after;
        vyk_progress_free(p);
    }
}

TEST(Carve, CancelSeenOnlyByTheJobsFailsTheWholeCarve)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs worker threads";
    Scene s = make_scene(12, sphere(0.8), 0.0);
    CancelState st;
    st.off_thread_only = true;
    st.only_off = std::this_thread::get_id();
    VykProgress* p
        = vyk_progress_new(&st, 0.01, nullptr, is_cancelled, nullptr, nullptr, nullptr, nullptr, 0);
    VolumePtr v = grid(V3D_STORAGE_RAW, 32, 2.0);
    EXPECT_EQ(carve(v.get(), s, p), -1);
    EXPECT_EQ(v3d_volume_count(v.get()), 32 * 32 * 32);
    vyk_progress_free(p);
}

TEST(Carve, ProgressReachesTheEnd)
{
    Scene s = make_scene(8, sphere(0.8), 0.0);
    struct Seen {
        double last = 0;
    } seen;
    VykProgress* p = vyk_progress_new(
        &seen, 0.0, nullptr, nullptr, nullptr, [](void* u, double f) { static_cast<Seen*>(u)->last = f; },
        nullptr, nullptr, 0);
    VolumePtr v = grid(V3D_STORAGE_RAW, 16, 2.0);
    EXPECT_EQ(carve(v.get(), s, p), 8);
    EXPECT_DOUBLE_EQ(seen.last, 1.0);
    vyk_progress_free(p);
}

} // namespace

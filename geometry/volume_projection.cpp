/*
 * Projects voxel boxes into images, and carves or renders volumes with them. A box's eight corners
 * go through project, and the convex hull of those points (at most 6) is its footprint.
 * polygon_value scans the mask pixels under a footprint for their common value, which the
 * recursive octree carving uses to clear a box, keep it or split it. Projection and depth carving
 * walk the volume row by row, interpolating homogeneous coordinates along each row, and write
 * changes through get_row and set_row, so either storage works. The ray cast instead indexes the
 * raw block directly: it clips each pixel's line to the volume bounds and steps through the
 * voxels.
 */
#include "geometry/volume_projection.h"

#include "geometry/rasterizer.h"
#include "geometry/voxel_surface.h"
#include "libvyk/array.h"
#include "libvyk/mat3.h"
#include "libvyk/progress.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"
#include "libvyk/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Besides non-null pixels and a positive size, the top four bits of format must be 1; functions
// here test this before touching pixels.
bool usable_mask(const VykImage* m)
{
    return m && m->pixels && m->width > 0 && m->height > 0 && (m->format >> 28) == 1;
}

// Projects a world point; false when it lies at or behind the camera or is not a number.
bool project(const VykMat4* m, const VykVec3& p, VykVec2* out)
{
    // q.z holds w'; the test is negated so that a NaN w' also fails.
    VykVec3 q;
    vyk_vec3_transform(&q, m, &p);
    if (!(q.z > 0.0))
        return false;
    out->x = q.x / q.z;
    out->y = q.y / q.z;
    return std::isfinite(out->x) && std::isfinite(out->y);
}

// The 8 corners of the box spanning voxel indices lo - 0.5 .. hi + 0.5; the number projected in
// front of the camera.
int box_corners(const V3dVolume* v, double x0, double y0, double z0, double x1, double y1, double z1,
                const VykMat4* m, VykVec2* points)
{
    int good = 0;
    for (int k = 0; k < 8; ++k) {
        VykVec3 p;
        // Bits 0, 1 and 2 of k pick the upper index on x, y and z; e.g. k = 5 takes (x1, y0, z1).
        v3d_volume_voxel_position(v, k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? z1 : z0, &p);
        // A corner that fails is stored as NaN, so scan_polygon would skip a polygon built from
        // it.
        if (project(m, p, &points[k]))
            ++good;
        else
            points[k] = {NAN, NAN};
    }
    return good;
}

int hull_of_corners(const VykVec2* corners, VykVec2* points)
{
    // The hull comes back as indices into corners; if it fails, the footprint gets 0 points.
    VykIntArray* hull = vyk_vec2_convex_hull(8, corners);
    if (!hull)
        return 0;
    // At most 6 entries are copied, the capacity of the callers' point buffers.
    const int n = std::min(vyk_intarray_count(hull), 6);
    const int* index = static_cast<const int*>(hull->data);
    for (int i = 0; i < n; ++i)
        points[i] = corners[index[i]];
    vyk_intarray_free(hull);
    return n;
}

int box_footprint(const V3dVolume* v, double x0, double y0, double z0, double x1, double y1, double z1,
                  const VykMat4* m, VykVec2* points)
{
    VykVec2 corners[8];
    // If any corner is at or behind the camera or not finite, the footprint is left empty rather
    // than clipped.
    if (box_corners(v, x0, y0, z0, x1, y1, z1, m, corners) < 8)
        return 0;
    return hull_of_corners(corners, points);
}

// Truncates toward zero after limiting to [lo, hi], so huge values never reach the cast.
int clamp_trunc(double v, int lo, int hi)
{
    // The negated comparisons send NaN to lo. Example: clamp_trunc(3.9, 0, 10) is 3,
    // clamp_trunc(-0.7, 0, 10) is 0 and clamp_trunc(1e300, 0, 10) is 10.
    if (!(v > lo))
        return lo;
    if (!(v < hi))
        return hi;
    return static_cast<int>(v);
}

// Scans the pixel rows of a convex polygon as the polygon value does; calls visit(value) for every
// pixel read until visit returns false. Returns false when stopped.
template <class Visit>
bool scan_polygon(const VykImage* mask, int n, const VykVec2* p, Visit visit)
{
    double ymin = p[0].y, ymax = p[0].y;
    for (int i = 0; i < n; ++i) {
        // A non-finite vertex ends the scan with no pixel visited, so polygon_value reports -1.
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y))
            return true;
        ymin = std::min(ymin, p[i].y);
        ymax = std::max(ymax, p[i].y);
    }
    const int w = mask->width, h = mask->height;
    // Rows run from trunc(ymin) - 1 to trunc(ymax) + 1, clipped to the image; e.g. ymin = 1.5 and
    // ymax = 4.2 scan rows 0 to 5.
    const int r0 = clamp_trunc(ymin, -2, h) - 1, r1 = clamp_trunc(ymax, -2, h) + 1;
    std::vector<double> xs;
    for (int row = std::max(r0, 0); row <= std::min(r1, h - 1); ++row) {
        xs.clear();
        for (int i = 0; i < n; ++i) {
            const VykVec2& a = p[i];
            const VykVec2& b = p[(i + 1) % n];
            // The half-open test counts a vertex shared by two edges on this row only once, which
            // keeps the crossings paired.
            const bool crosses = (a.y <= row && row < b.y) || (b.y <= row && row < a.y);
            if (!crosses)
                continue;
            // A nearly horizontal edge adds both of its end x values instead of dividing by a
            // height near zero.
            if (std::fabs(b.y - a.y) < 1e-8) {
                xs.push_back(a.x);
                xs.push_back(b.x);
            } else {
                xs.push_back(a.x + (row - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        // Sorted crossings pair up into spans. Each span's ends are truncated, clamped to columns
        // 0..w-1 and read inclusively.
        std::sort(xs.begin(), xs.end());
        const uint8_t* line = mask->pixels + static_cast<size_t>(row) * static_cast<size_t>(w);
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const int a = clamp_trunc(xs[k], 0, w - 1), b = clamp_trunc(xs[k + 1], 0, w - 1);
            for (int x = a; x <= b; ++x)
                if (!visit(line[x]))
                    return false;
        }
    }
    return true;
}

int polygon_value(const VykImage* mask, int n, const VykVec2* points)
{
    if (!usable_mask(mask) || n <= 0 || !points)
        return -1;
    // A value of -1 means no pixel has been seen yet. The first pixel fixes the value and the
    // first different one stops the scan as mixed; e.g. pixels 255, 255, 0 give -1, and so does an
    // uncovered polygon.
    int value = -1;
    bool mixed = false;
    scan_polygon(mask, n, points, [&](uint8_t v) {
        if (value < 0) {
            value = v;
            return true;
        }
        if (v != value) {
            mixed = true;
            return false;
        }
        return true;
    });
    return mixed ? -1 : value;
}

// Read-only context shared by the recursion; masks[i] pairs with matrices[i] for each i below
// count.
struct Octree {
    V3dVolume* volume;
    int count;
    const VykImage* const* masks;
    const VykMat4* matrices;
    VykProgress* progress;
};

// The mask value under the box's footprint in image i; boxes entirely behind the camera, and
// unusable masks, count as background, boxes crossing the camera's plane as mixed.
int box_value(const Octree& o, int i, int x0, int y0, int z0, int sx, int sy, int sz)
{
    if (!usable_mask(o.masks[i]))
        return 0;
    VykVec2 corners[8];
    // On each axis, the box runs from the lower face of voxel x0 to the upper face of voxel x0 +
    // sx - 1.
    const int good = box_corners(o.volume, x0 - 0.5, y0 - 0.5, z0 - 0.5, x0 + sx - 0.5, y0 + sy - 0.5,
                                 z0 + sz - 0.5, &o.matrices[i], corners);
    if (good == 0)
        return 0;
    if (good < 8)
        return -1;
    VykVec2 points[6];
    const int n = hull_of_corners(corners, points);
    return polygon_value(o.masks[i], n, points);
}

// Returns, for a cleared box, the index of the image before the one that cleared it (-1 for image
// 0); for a kept box, count - 1; for a split box, the largest result among its children.
int octree_box(const Octree& o, int x0, int y0, int z0, int sx, int sy, int sz, int depth)
{
    bool mixed = false;
    for (int i = 0; i < o.count; ++i) {
        const int value = box_value(o, i, x0, y0, z0, sx, sy, sz);
        // The first image that shows only background clears the box, and later images are not
        // consulted.
        if (value == 0) {
            v3d_volume_clear_box(o.volume, x0, y0, z0, sx, sy, sz);
            return i - 1;
        }
        mixed = mixed || value < 0;
    }
    // A box that is uniform and non-zero in every image is kept whole. A mixed box with any side
    // of 1 is also kept, since it cannot be split on all axes.
    if (!mixed || sx <= 1 || sy <= 1 || sz <= 1)
        return o.count - 1;
    // Each side splits into a ceiling half and a floor half, the second starting ax[0] later; e.g.
    // sx = 5 gives children at x0 and x0 + 3 with sizes 3 and 2.
    const int ax[2] = {(sx + 1) / 2, sx / 2}, ay[2] = {(sy + 1) / 2, sy / 2}, az[2] = {(sz + 1) / 2, sz / 2};
    int result = -1;
    for (int k = 0; k < 8; ++k) {
        const int bx = k & 1, by = (k >> 1) & 1, bz = (k >> 2) & 1;
        if (ax[bx] > 0 && ay[by] > 0 && az[bz] > 0)
            result = std::max(result, octree_box(o, x0 + bx * ax[0], y0 + by * ay[0], z0 + bz * az[0], ax[bx],
                                                 ay[by], az[bz], depth + 1));
        // Only the top level reports progress, in eighths, after each child.
        if (depth == 0)
            vyk_progress_set(o.progress, (k + 1) / 8.0);
    }
    return result;
}

void set_pixel(VykImage* image, int x, int y)
{
    // There is no bounds check; callers pass coordinates that are already inside the image.
    image->pixels[static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)] = 255;
}

// Rasterizer callback: context is the target image, and the sample position is truncated to a
// pixel.
void fill_sample(int, const VykVec2* s, const double*, void* context)
{
    auto* image = static_cast<VykImage*>(context);
    set_pixel(image, static_cast<int>(s->x), static_cast<int>(s->y));
}

// Inverse of a 3 x 3 matrix by columns; false when it is singular.
bool invert3(const VykMat3& m, VykMat3* out)
{
    *out = m;
    // vyk_mat3_invert works in place on the copy; a result of 0 means the matrix is singular.
    return vyk_mat3_invert(out) != 0;
}

void mul3(const VykMat3& m, const double* v, double* out)
{
    // Column-major product: element (r, c) is m[3c + r].
    for (int r = 0; r < 3; ++r)
        out[r] = m.m[r] * v[0] + m.m[3 + r] * v[1] + m.m[6 + r] * v[2];
}

int index_clamped(double p, int n, double s, double c)
{
    // The index formula of v3d_volume_voxel_index, but clamped to 0..n-1 so that points on the
    // grid's upper face stay inside; e.g. n = 4, s = 1, c = 0 and p = 2 give t = 4 and index 3.
    const double t = (p - c) / s + n / 2.0;
    return clamp_trunc(t, 0, n - 1);
}

} // namespace

void v3d_volume_voxel_corners(const V3dVolume* volume, int x, int y, int z, const VykMat4* matrix,
                              VykVec2* points)
{
    if (!volume || !matrix || !points)
        return;
    // Corners at or behind the camera are left as NaN.
    box_corners(volume, x - 0.5, y - 0.5, z - 0.5, x + 0.5, y + 0.5, z + 0.5, matrix, points);
}

int v3d_volume_voxel_footprint(const V3dVolume* volume, int x, int y, int z, const VykMat4* matrix,
                               VykVec2* points)
{
    if (!volume || !matrix || !points)
        return 0;
    return box_footprint(volume, x - 0.5, y - 0.5, z - 0.5, x + 0.5, y + 0.5, z + 0.5, matrix, points);
}

int v3d_volume_box_footprint(const V3dVolume* volume, int x0, int y0, int z0, int sx, int sy, int sz,
                             const VykMat4* matrix, VykVec2* points)
{
    if (!volume || !matrix || !points)
        return 0;
    return box_footprint(volume, x0 - 0.5, y0 - 0.5, z0 - 0.5, x0 + sx - 0.5, y0 + sy - 0.5, z0 + sz - 0.5,
                         matrix, points);
}

int v3d_mask_polygon_value(const VykImage* mask, int n, const VykVec2* points)
{
    return polygon_value(mask, n, points);
}

void v3d_volume_clear_box(V3dVolume* volume, int x0, int y0, int z0, int sx, int sy, int sz)
{
    if (!volume)
        return;
    // The sums are done in 64 bits, so x0 + sx cannot overflow. A zero or negative size, or a box
    // outside the grid, gives an empty range.
    const int xa = std::max(x0, 0), xb = static_cast<int>(std::min<int64_t>(int64_t{x0} + sx, volume->nx));
    const int ya = std::max(y0, 0), yb = static_cast<int>(std::min<int64_t>(int64_t{y0} + sy, volume->ny));
    const int za = std::max(z0, 0), zb = static_cast<int>(std::min<int64_t>(int64_t{z0} + sz, volume->nz));
    // Only the x range is tested here; an empty y or z range makes its loop run zero times.
    if (xa >= xb)
        return;
    uint8_t row[V3D_VOLUME_MAX_NX];
    // Reading and writing whole rows works for both storages and keeps the voxels outside the x
    // range.
    for (int z = za; z < zb; ++z)
        for (int y = ya; y < yb; ++y) {
            v3d_volume_get_row(volume, z, y, row);
            std::memset(row + xa, 0, static_cast<size_t>(xb - xa));
            v3d_volume_set_row(volume, z, y, row);
        }
}

int v3d_carve_octree(V3dVolume* volume, int count, const VykImage* const* masks, const VykMat4* matrices,
                     VykProgress* progress)
{
    if (!volume || count <= 0 || !masks || !matrices)
        return 0;
    if (volume->nx <= 0 || volume->ny <= 0 || volume->nz <= 0)
        return 0;
    const Octree o{volume, count, masks, matrices, progress};
    vyk_progress_push(progress, 0.0, 1.0);
    // octree_box returns -1 when image 0 cleared the whole volume, so the +1 gives 0 there; with 3
    // images where image 2 clears the root box, the result is 1 and 2 is returned.
    const int result = octree_box(o, 0, 0, 0, volume->nx, volume->ny, volume->nz, 0);
    vyk_progress_pop(progress);
    return result + 1;
}

int v3d_volume_project(const V3dVolume* volume, int method, VykImage* image, const VykMat4* matrix)
{
    // The method is checked before any argument, so an unknown method returns method - 1 even when
    // arguments are null.
    if (method != 0 && method != 1)
        return method - 1;
    if (!volume || !usable_mask(image) || !matrix)
        return 0;
    const int nx = volume->nx, w = image->width, h = image->height;
    if (method == 0) {
        uint8_t row[V3D_VOLUME_MAX_NX];
        for (int z = 0; z < volume->nz; ++z)
            for (int y = 0; y < volume->ny; ++y) {
                v3d_volume_get_row(volume, z, y, row);
                VykVec3 c0, c1, q0, q1;
                // Only the first and last voxel centres of the row are transformed. The map is
                // affine, so x', y' and w' of voxel x lie on the line between them and are
                // interpolated below.
                v3d_volume_voxel_position(volume, 0, y, z, &c0);
                v3d_volume_voxel_position(volume, nx - 1, y, z, &c1);
                vyk_vec3_transform(&q0, matrix, &c0);
                vyk_vec3_transform(&q1, matrix, &c1);
                // Guards a one-voxel row against division by zero.
                const double n = nx > 1 ? nx - 1 : 1;
                for (int x = 0; x < nx; ++x) {
                    if (!row[x])
                        continue;
                    const double pw = q0.z + x * (q1.z - q0.z) / n;
                    const double qx = (q0.x + x * (q1.x - q0.x) / n) / pw;
                    const double qy = (q0.y + x * (q1.y - q0.y) / n) / pw;
                    // Allowing values in (-1, 0) lets them truncate toward zero into column or row
                    // 0. pw > 0 rejects points at or behind the camera, and NaN fails every test.
                    if (pw > 0.0 && qx > -1.0 && qx < w && qy > -1.0 && qy < h)
                        set_pixel(image, static_cast<int>(qx), static_cast<int>(qy));
                }
            }
        return 1;
    }
    // Method 1 visits only voxels with an exposed face, over the whole grid.
    V3dSurfaceIterator* it = v3d_surface_iter_new(volume, 0, 0, 0, volume->nx, volume->ny, volume->nz);
    if (!it)
        return 0;
    const VykRect clip{0, 0, w - 1, h - 1};
    // Fan triangles (0,1,2), (0,2,3), (0,3,4) and (0,4,5); a footprint of n points uses the first
    // n - 2 of them.
    const int fan[12] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    int x, y, z;
    while (v3d_surface_iter_next(it, &x, &y, &z, nullptr)) {
        VykVec2 points[6];
        const int n = v3d_volume_voxel_footprint(volume, x, y, z, matrix, points);
        if (n >= 3)
            v3d_rasterize(n, n - 2, points, fan, &clip, fill_sample, nullptr, image, sizeof(VykImage), 1,
                          V3D_RASTER_KEEP_BACK, nullptr);
    }
    v3d_surface_iter_free(it);
    return 1;
}

int v3d_volume_carve_depth(V3dVolume* volume, const VykView* view, const float* depth, int w, int h)
{
    if (!volume || !view || !depth || w <= 0 || h <= 0)
        return 0;
    VykMat4 m;
    vyk_view_get_pixel_matrix(view, w, h, &m);
    const int nx = volume->nx;
    bool kept = false;
    uint8_t row[V3D_VOLUME_MAX_NX];
    for (int z = 0; z < volume->nz; ++z)
        for (int y = 0; y < volume->ny; ++y) {
            v3d_volume_get_row(volume, z, y, row);
            VykVec3 c0, c1, q0, q1;
            v3d_volume_voxel_position(volume, 0, y, z, &c0);
            v3d_volume_voxel_position(volume, nx - 1, y, z, &c1);
            vyk_vec3_transform(&q0, &m, &c0);
            vyk_vec3_transform(&q1, &m, &c1);
            const double n = nx > 1 ? nx - 1 : 1;
            for (int x = 0; x < nx; ++x) {
                if (!row[x])
                    continue;
                const double pw = q0.z + x * (q1.z - q0.z) / n;
                const double qx = (q0.x + x * (q1.x - q0.x) / n) / pw;
                const double qy = (q0.y + x * (q1.y - q0.y) / n) / pw;
                const bool inside = pw > 0.0 && qx > -1.0 && qx < w && qy > -1.0 && qy < h;
                // Depth is read at the truncated pixel. A voxel that lands outside the image, or
                // whose w' is below the stored depth, is cleared.
                if (inside &&
                    pw >= depth[static_cast<size_t>(static_cast<int>(qy)) * static_cast<size_t>(w) +
                                static_cast<size_t>(static_cast<int>(qx))])
                    kept = true;
                else
                    row[x] = 0;
            }
            // Every row is written back, whether it changed or not.
            v3d_volume_set_row(volume, z, y, row);
        }
    return kept;
}

void v3d_volume_raycast(const V3dVolume* volume, VykImage* image, const VykMat3* K, const VykMat3* R,
                        const VykVec3* t)
{
    if (!volume || !usable_mask(image) || !K || !R || !t)
        return;
    const int w = image->width, h = image->height;
    // The ray walk indexes the raw block directly, so any other storage just blanks the image.
    if (volume->storage != V3D_STORAGE_RAW) {
        std::memset(image->pixels, 0, static_cast<size_t>(w) * static_cast<size_t>(h));
        return;
    }
    VykMat3 KR, KR_inv, R_inv;
    vyk_mat3_mul(&KR, K, R);
    // If K R or R is singular, the image is left untouched.
    if (!invert3(KR, &KR_inv) || !invert3(*R, &R_inv))
        return;
    double origin[3];
    const double tv[3] = {t->x, t->y, t->z};
    // The camera position is -R^-1 t.
    mul3(R_inv, tv, origin);
    const VykVec3 o{-origin[0], -origin[1], -origin[2]};
    VykVec3 box[2];
    v3d_volume_bounds(volume, &box[0], &box[1]);
    const auto* voxels = static_cast<const uint8_t*>(volume->data);
    const int64_t n[3] = {volume->nx, volume->ny, volume->nz};
    const double s[3] = {volume->voxel_size.x, volume->voxel_size.y, volume->voxel_size.z};
    const double c[3] = {volume->centre.x, volume->centre.y, volume->centre.z};
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const double pixel[3] = {static_cast<double>(px), static_cast<double>(py), 1.0};
            double d[3];
            // The pixel's line direction is (K R)^-1 (px, py, 1). It is rescaled to z = 1, which
            // makes its z positive, and then normalised.
            mul3(KR_inv, pixel, d);
            if (std::fabs(d[2]) < 1e-8)
                continue;
            VykVec3 dir{d[0] / d[2], d[1] / d[2], 1.0};
            vyk_vec3_normalize(&dir);
            VykVec3 entry, exit;
            // Both box intersections are needed. clip_ray treats the whole line, so hits behind
            // the camera count too; pixels whose line misses the box are left unchanged, not
            // cleared.
            if (v3d_clip_ray(box, &o, &dir, &entry, &exit) != 2)
                continue;
            // Voxels on the 3-D line from the entry voxel to the exit voxel, one step along the
            // dominant axis at a time, with integer error terms.
            const double pe[3] = {entry.x, entry.y, entry.z}, px3[3] = {exit.x, exit.y, exit.z};
            int64_t a[3], b[3], delta[3], step[3], err[3];
            for (int k = 0; k < 3; ++k) {
                // Clamping puts entry or exit points that lie on upper faces into the last voxel.
                a[k] = index_clamped(pe[k], static_cast<int>(n[k]), s[k], c[k]);
                b[k] = index_clamped(px3[k], static_cast<int>(n[k]), s[k], c[k]);
                delta[k] = std::llabs(b[k] - a[k]);
                step[k] = b[k] > a[k] ? 1 : -1;
            }
            // The major axis has the largest index change; ties prefer x, then y.
            const int major = delta[0] >= delta[1] ? (delta[0] >= delta[2] ? 0 : 2) : (delta[1] >= delta[2] ? 1 : 2);
            // Trace a = (0,0,0), b = (4,2,0): x is major and err_y starts at 0, so the walk visits
            // x,y = (0,0), (1,0), (2,1), (3,1), (4,2) and ends at b.
            for (int k = 0; k < 3; ++k)
                err[k] = 2 * delta[k] - delta[major];
            int64_t p[3] = {a[0], a[1], a[2]};
            for (int64_t i = 0; i <= delta[major]; ++i) {
                // The first non-zero voxel marks the pixel and ends the walk.
                if (voxels[(p[2] * n[1] + p[1]) * n[0] + p[0]]) {
                    set_pixel(image, px, py);
                    break;
                }
                for (int k = 0; k < 3; ++k) {
                    if (k == major)
                        continue;
                    if (err[k] > 0) {
                        p[k] += step[k];
                        err[k] -= 2 * delta[major];
                    }
                    err[k] += 2 * delta[k];
                }
                p[major] += step[major];
            }
        }
}

void v3d_volume_raycast_pose(const V3dVolume* volume, VykImage* image, const VykMat4* pose)
{
    if (!pose)
        return;
    VykMat3 K, R;
    vyk_mat3_identity(&K);
    vyk_mat3_from_mat4(&R, pose);
    // t is taken from elements 12 to 14 of the pose.
    const VykVec3 t{pose->m[12], pose->m[13], pose->m[14]};
    v3d_volume_raycast(volume, image, &K, &R, &t);
}

int v3d_clip_ray(const VykVec3* box, const VykVec3* origin, const VykVec3* direction, VykVec3* entry,
                 VykVec3* exit)
{
    if (!box || !origin || !direction)
        return 0;
    const double o[3] = {origin->x, origin->y, origin->z}, d[3] = {direction->x, direction->y, direction->z};
    const double lo[3] = {box[0].x, box[0].y, box[0].z}, hi[3] = {box[1].x, box[1].y, box[1].z};
    VykVec3 hits[2];
    double params[2];
    int n = 0;
    // Faces are tried in the order -x, +x, -y, +y, -z, +z (axis face/2, upper face when face is
    // odd), stopping after two hits; faces parallel to the direction are skipped.
    for (int face = 0; face < 6 && n < 2; ++face) {
        const int axis = face / 2;
        const double offset = face % 2 ? hi[axis] : lo[axis];
        if (d[axis] == 0.0)
            continue;
        // s may be negative, so points behind the origin count: this clips a line, not a half-ray.
        const double s = (offset - o[axis]) / d[axis];
        const double p[3] = {o[0] + s * d[0], o[1] + s * d[1], o[2] + s * d[2]};
        bool inside = true;
        // The other two coordinates must lie within the box, widened by 1e-8.
        for (int k = 0; k < 3; ++k)
            if (k != axis && !(p[k] >= lo[k] - 1e-8 && p[k] <= hi[k] + 1e-8))
                inside = false;
        if (!inside)
            continue;
        hits[n] = {p[0], p[1], p[2]};
        params[n] = s;
        ++n;
    }
    // Two hits are ordered by |s|; with a unit direction, that is the distance from the origin.
    if (n == 2 && std::fabs(params[1]) < std::fabs(params[0])) {
        std::swap(hits[0], hits[1]);
    }
    if (n >= 1 && entry)
        *entry = hits[0];
    if (n == 2 && exit)
        *exit = hits[1];
    return n;
}

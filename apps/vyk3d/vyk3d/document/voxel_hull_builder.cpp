#include "apps/vyk3d/vyk3d/document/voxel_hull_builder.h"

#include "apps/vyk3d/vyk3d/document/calibrated_image_set.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "geometry/carve.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct VolumeDeleter {
    void operator()(V3dVolume* volume) const { v3d_volume_free(volume); }
};
using VolumePtr = std::unique_ptr<V3dVolume, VolumeDeleter>;

VykVec3 mid(const VykVec3& a, const VykVec3& b)
{
    return { (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2 };
}

VykVec3 span(const VykVec3& lo, const VykVec3& hi, double factor)
{
    return { (hi.x - lo.x) * factor, (hi.y - lo.y) * factor, (hi.z - lo.z) * factor };
}

// Rounding a clamped size keeps every axis a non-zero multiple of 4 within one volume row.
int roundedGridSize(unsigned n)
{
    n = std::clamp(n, 1u, unsigned(V3D_VOLUME_MAX_NX));
    return static_cast<int>((n + 3) & 0xFFCu);
}

int carve(V3dVolume* volume, const VCalibratedImageSet& set, VykProgress* progress, double a, double b)
{
    vyk_progress_push(progress, a, b);
    const int result
        = v3d_volume_carve(volume, V3D_CARVE_SLICES, set.count(), set.masks(), set.matrices(), progress);
    vyk_progress_pop(progress);
    return result;
}

// Whether the occupied voxels reach a face of the volume on some axis.
bool touchesFaces(const V3dVolume* volume)
{
    VykVec3 lo, hi, olo, ohi;
    v3d_volume_bounds(volume, &lo, &hi);
    v3d_volume_occupied_bounds(volume, &olo, &ohi);
    const double tx = 1e-6 * volume->voxel_size.x, ty = 1e-6 * volume->voxel_size.y,
                 tz = 1e-6 * volume->voxel_size.z;
    return lo.x >= olo.x - tx || lo.y >= olo.y - ty || lo.z >= olo.z - tz || hi.x <= ohi.x + tx
        || hi.y <= ohi.y + ty || hi.z <= ohi.z + tz;
}

// A grid of a build: null when it would hold more voxels than the limit (0: none) or when memory
// runs out.
VolumePtr newGrid(int storage, int nx, int ny, int nz, int64_t limit)
{
    if (limit > 0 && int64_t(nx) * ny * nz > limit)
        return nullptr;
    return VolumePtr(v3d_volume_new(storage, nx, ny, nz));
}

// Whether the centre of an occupied voxel lies in the box: a point inside every silhouette, which
// a grid fine enough over the box keeps.
bool keepsVoxelIn(const V3dVolume* volume, const VykVec3& lo, const VykVec3& hi)
{
    std::vector<uint8_t> row(size_t(volume->nx));
    for (int z = 0; z < volume->nz; ++z) {
        for (int y = 0; y < volume->ny; ++y) {
            v3d_volume_get_row(volume, z, y, row.data());
            for (int x = 0; x < volume->nx; ++x) {
                if (!row[size_t(x)])
                    continue;
                VykVec3 p;
                v3d_volume_voxel_position(volume, x, y, z, &p);
                if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)
                    return true;
            }
        }
    }
    return false;
}

// The fewest voxels of the volume across an axis of the box (its occupied bounds); a large number
// when a voxel has no size on some axis.
int cellsAcross(const V3dVolume* volume, const VykVec3& lo, const VykVec3& hi)
{
    const VykVec3& s = volume->voxel_size;
    const double fewest = std::min(
        { std::fabs((hi.x - lo.x) / s.x), std::fabs((hi.y - lo.y) / s.y), std::fabs((hi.z - lo.z) / s.z) });
    return fewest < 1e6 ? int(std::lround(fewest)) : 1000000;
}

// What fitting one grid size gave.
struct Fit {
    VolumePtr volume; // null when the last carve left nothing
    bool touching = true; // its occupied voxels reach a face
    // The fewest voxels across an axis that the carve which placed the volume's box kept.
    int cells = 0;
    // The last carve's result: the image after which nothing was left, or -1 (cancelled, or no
    // memory for the grid or the carve).
    int result = -1;
    bool outOfMemory = false;
};

// Moves and resizes a b^3 raw grid over the object until its occupied voxels keep a margin to
// the faces (at most five passes).
Fit fitGrid(int b, const VykVec3& centre0, const VykVec3& size0, const VCalibratedImageSet& set,
    int64_t limit, VykProgress* progress)
{
    const int n = set.count();
    VykVec3 size = size0, centre = centre0;
    Fit fit;
    int result = -1;
    VolumePtr volume;
    vyk_progress_push(progress, 0, 1);
    int pass = 0;
    do {
        volume = newGrid(V3D_STORAGE_RAW, b, b, b, limit);
        if (!volume) {
            result = -1;
            break;
        }
        const VykVec3 extent = mid(size0, size);
        const VykVec3 at = mid(centre0, centre);
        v3d_volume_set_extent(volume.get(), &extent);
        v3d_volume_set_centre(volume.get(), &at);
        result = carve(volume.get(), set, progress, 0.2 * pass, 0.2 * (pass + 0.5));
        // Nothing moved the box: every further pass would carve the same grid in vain.
        if (result != n)
            break;
        VykVec3 lo, hi;
        v3d_volume_occupied_bounds(volume.get(), &lo, &hi);
        const int cells = cellsAcross(volume.get(), lo, hi);
        centre = mid(lo, hi);
        size = span(lo, hi, 1.25);
        v3d_volume_reset(volume.get());
        v3d_volume_set_extent(volume.get(), &size);
        v3d_volume_set_centre(volume.get(), &centre);
        result = carve(volume.get(), set, progress, 0.2 * (pass + 0.5), 0.2 * (pass + 1));
        if (result == n) {
            v3d_volume_occupied_bounds(volume.get(), &lo, &hi);
            centre = mid(lo, hi);
            size = span(lo, hi, 1.0);
            fit.touching = touchesFaces(volume.get());
            fit.cells = cells;
        }
        vyk_progress_set(progress, 0.2 * (pass + 1));
        ++pass;
    } while (fit.touching && pass < 5 && !vyk_progress_is_cancelled(progress));
    vyk_progress_pop(progress);
    fit.result = result;
    // Without a cancel, a grid or a carve fails only when memory runs out.
    fit.outOfMemory = result < 0 && !vyk_progress_is_cancelled(progress);
    if (result == n)
        fit.volume = std::move(volume);
    return fit;
}

// The search tries finer grids than a quarter and a half of the final size, below this size a
// side, while none has found the object or bounded it. The first box is the scene's: an object a
// small part of it across slips between the voxel centres of a coarse grid, or lies in the one
// voxel of a tiny grid, whose box it always touches. Raw grids below 128 a side take at most 2 MB
// and carve in a fraction of the final carve's time.
constexpr int kSearchSizeLimit = 128;

// A fit that touches its faces stands when the carve that placed its box kept at least this many
// voxels across every axis: the box, 1.25 times their extent, then leaves half a voxel of that
// carve on each side, about what the object can reach past the last voxel centres it covers. An
// object that goes on beyond the first box (through the photographs' frames) touches on every
// grid. Placed by fewer voxels, the box may cut the object's sides off: a finer grid places it
// again.
constexpr int kBoundingCells = 4;

// Coarse to fine: grids of a/4, a/2, ... up to the first fit that keeps a margin to its faces or
// that touches them with a box placed by enough voxels. Below kSearchSizeLimit the search goes on
// (also past a) while no grid found the object or bounded it; the finest fit found is used (an
// object larger than the first box touches on every grid). 0 with the volume found, else the
// failure code: VHULL_EMPTY with the image after which the finest grid had nothing left.
int searchBox(int a, const VykVec3& centre, const VykVec3& size, const VCalibratedImageSet& set,
    int64_t limit, VykProgress* progress, VolumePtr* out)
{
    const int most = std::max(a, kSearchSizeLimit);
    int b = std::max(a / 4, 1);
    int sizes = 0;
    for (int s = b; s < most; s *= 2)
        ++sizes;
    VolumePtr found;
    int emptiedBy = 0;
    vyk_progress_push(progress, 0, 1);
    // Each size takes twice the share of the one before (its carves cost about eight times as
    // much); all sizes together fill the range.
    const double unit = 1.0 / ((1 << sizes) - 1);
    for (int k = 0;; ++k) {
        const double to = unit * ((2 << k) - 1);
        vyk_progress_push(progress, unit * ((1 << k) - 1), to);
        Fit fit = fitGrid(b, centre, size, set, limit, progress);
        vyk_progress_pop(progress);
        vyk_progress_set(progress, to);
        if (fit.outOfMemory) {
            vyk_progress_pop(progress);
            return VHULL_NO_MEMORY;
        }
        if (fit.volume) {
            found = std::move(fit.volume);
            if (!fit.touching || fit.cells >= kBoundingCells)
                break;
        } else if (fit.result >= 0) {
            emptiedBy = fit.result;
        }
        b *= 2;
        // Above kSearchSizeLimit only a grid that found nothing gives way to a finer one, as the
        // grids of a/4 and a/2 always did.
        if (b >= most || (found && b >= kSearchSizeLimit) || vyk_progress_is_cancelled(progress))
            break;
    }
    vyk_progress_pop(progress);
    if (!found)
        return vyk_progress_is_cancelled(progress) ? VHULL_CANCELLED : VHULL_EMPTY | emptiedBy;
    *out = std::move(found);
    return 0;
}

} // namespace

struct VVoxelHullBuilder::Data {
    int nx = 96, ny = 96, nz = 96;
    VykVec3 centre = { 0, 0, 0 };
    VykVec3 size = { 1, 1, 1 };
    int64_t gridLimit = 0;
    std::unique_ptr<VCalibratedImageSet> images;
};

VVoxelHullBuilder::VVoxelHullBuilder()
    : d_(new Data)
{
}

VVoxelHullBuilder::~VVoxelHullBuilder() = default;

void VVoxelHullBuilder::setGridSize(unsigned nx, unsigned ny, unsigned nz)
{
    d_->nx = roundedGridSize(nx);
    d_->ny = roundedGridSize(ny);
    d_->nz = roundedGridSize(nz);
}

void VVoxelHullBuilder::gridSize(int* nx, int* ny, int* nz) const
{
    *nx = d_->nx;
    *ny = d_->ny;
    *nz = d_->nz;
}

void VVoxelHullBuilder::setCentre(const VykVec3& centre)
{
    d_->centre = centre;
}

void VVoxelHullBuilder::setSize(const VykVec3& size)
{
    d_->size = size;
}

void VVoxelHullBuilder::setGridLimit(int64_t voxels)
{
    d_->gridLimit = std::max<int64_t>(voxels, 0);
}

int VVoxelHullBuilder::build(Vcom::IUnknown* scene, V3dVolume** result, VykProgress* progress)
{
    if (!result)
        return -1;
    *result = nullptr;
    d_->images.reset();
    d_->images = std::make_unique<VCalibratedImageSet>(scene, VCalibratedImageSet::Voxel, 0);
    const VCalibratedImageSet& set = *d_->images;
    if (set.count() == 0)
        return 0;

    VolumePtr coarse;
    vyk_progress_push(progress, 0, 0.25);
    const int code = searchBox(d_->nz, d_->centre, d_->size, set, d_->gridLimit, progress, &coarse);
    vyk_progress_pop(progress);
    if (code != 0)
        return code;
    VykVec3 lo, hi;
    v3d_volume_occupied_bounds(coarse.get(), &lo, &hi);
    // The margin grows about the box's own centre; scaling the corners about the origin would
    // shift a box that does not contain the origin and cut off the object's far side.
    const VykVec3 centre = mid(lo, hi);
    const VykVec3 half = span(lo, hi, 0.55);
    lo = { centre.x - half.x, centre.y - half.y, centre.z - half.z };
    hi = { centre.x + half.x, centre.y + half.y, centre.z + half.z };
    if (auto sceneInterface = Vcom::query<Vyk3dApp::IScene>(scene, Vyk3dApp::IID_IScene))
        sceneInterface->clipBox(&lo, &hi);
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) > 1e-8))
        return VHULL_EMPTY;

    VolumePtr volume = newGrid(V3D_STORAGE_RLE, d_->nx, d_->ny, d_->nz, d_->gridLimit);
    if (!volume)
        return VHULL_NO_MEMORY;
    const VykVec3 extent = span(lo, hi, 1.0);
    const VykVec3 at = mid(lo, hi);
    v3d_volume_set_extent(volume.get(), &extent);
    v3d_volume_set_centre(volume.get(), &at);
    const int carved = carve(volume.get(), set, progress, 0.25, 1);
    if (vyk_progress_is_cancelled(progress))
        return carved | VHULL_CANCELLED;
    // Without a cancel a carve fails only when it has no memory for its work.
    if (carved < 0)
        return VHULL_NO_MEMORY;
    // The silhouettes agreed on a part of the box when the search carved it: a grid that keeps
    // none of it has no voxel centre inside the object.
    if (carved != set.count())
        return keepsVoxelIn(coarse.get(), lo, hi) ? VHULL_COARSE : VHULL_EMPTY | carved;
    coarse.reset();
    const int64_t kept = v3d_volume_majority_filter(volume.get());
    if (kept < 0)
        return VHULL_NO_MEMORY;
    // Voxels too few or too thin to outlast the smoothing leave no surface for the mesh.
    if (kept == 0)
        return VHULL_COARSE;
    *result = volume.release();
    return 0;
}

Vcom::Ref<Vyk3dApp::IImage> VVoxelHullBuilder::image(int index)
{
    if (!d_->images || index < 0 || index >= d_->images->count())
        return nullptr;
    return Vcom::Ref<Vyk3dApp::IImage>::share(d_->images->image(index));
}

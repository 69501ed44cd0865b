#include "apps/vyk3d/vyk3d/document/voxel.h"

#include "apps/vyk3d/vyk3d/document/calibrated_image_set.h"
#include "geometry/volume.h"
#include "geometry/voxel_surface.h"
#include "libvyk/chunk.h"
#include "libvyk/hash.h"
#include "libvyk/image.h"
#include "libvyk/pool.h"

#include <QImage>
#include <QPixmap>

#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr unsigned kColourBlockBytes = 16384;

// Byte positions of red, green and blue in a pixel of the given format, and its bytes per pixel.
struct ChannelLayout {
    int bytes, red, green, blue;
};

ChannelLayout layoutOf(VykPixelFormat format)
{
    return { int(format >> 28) & 15, int(format >> 24) & 15, int(format >> 20) & 15, int(format >> 16) & 15 };
}

// One photograph as the colour sampling reads it.
struct SampleImage {
    const VykImage* pixels;
    ChannelLayout layout;
    const VykMat4* projection;
    const VykMat4* world;
    const VykMat3* rotation;
};

const VykVec3 kFaceNormals[6]
    = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { 0, 0, -1 }, { 0, 0, 1 } };

// The mean colour of the pixels that show the voxel's exposed faces; black when no camera sees
// them.
void sampleColour(const std::vector<SampleImage>& images, const VykVec3& centre, int faces, VVoxelColour* out)
{
    out->x = float(centre.x);
    out->y = float(centre.y);
    out->z = float(centre.z);
    VykVec3 n = { 0, 0, 0 };
    for (int f = 0; f < 6; ++f) {
        if (faces & (1 << f)) {
            n.x += kFaceNormals[f].x;
            n.y += kFaceNormals[f].y;
            n.z += kFaceNormals[f].z;
        }
    }
    const double nn = n.x * n.x + n.y * n.y + n.z * n.z;
    if (nn > 1e-8) {
        const double inv = 1 / std::sqrt(nn);
        n = { n.x * inv, n.y * inv, n.z * inv };
    }
    unsigned sums[3] = { 0, 0, 0 };
    unsigned count = 0;
    for (const SampleImage& image : images) {
        if (!image.pixels || image.layout.bytes < 3)
            continue;
        const double* r = image.rotation->m;
        const VykVec3 ni = { r[0] * n.x + r[3] * n.y + r[6] * n.z, r[1] * n.x + r[4] * n.y + r[7] * n.z,
            r[2] * n.x + r[5] * n.y + r[8] * n.z };
        const double* w = image.world->m;
        const VykVec3 p = { w[0] * centre.x + w[4] * centre.y + w[8] * centre.z + w[12],
            w[1] * centre.x + w[5] * centre.y + w[9] * centre.z + w[13],
            w[2] * centre.x + w[6] * centre.y + w[10] * centre.z + w[14] };
        const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (!((p.x * ni.x + p.y * ni.y + p.z * ni.z) < -0.1 * length))
            continue;
        const double* m = image.projection->m;
        const double xh = m[0] * centre.x + m[4] * centre.y + m[8] * centre.z + m[12];
        const double yh = m[1] * centre.x + m[5] * centre.y + m[9] * centre.z + m[13];
        const double wh = m[2] * centre.x + m[6] * centre.y + m[10] * centre.z + m[14];
        if (!(wh > 0))
            continue;
        // Truncation towards zero, on values checked to lie inside the picture first.
        const double fx = xh / wh, fy = yh / wh;
        if (!(fx > -1 && fx < image.pixels->width && fy > -1 && fy < image.pixels->height))
            continue;
        const size_t px = size_t(int(fx)), py = size_t(int(fy));
        const uint8_t* pixel
            = image.pixels->pixels + (py * size_t(image.pixels->width) + px) * size_t(image.layout.bytes);
        sums[0] += pixel[image.layout.red];
        sums[1] += pixel[image.layout.green];
        sums[2] += pixel[image.layout.blue];
        ++count;
    }
    uint8_t rgb[3] = { 0, 0, 0 };
    if (count > 0) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = uint8_t(std::min(255u, sums[c] / count));
    }
    out->red = rgb[0];
    out->green = rgb[1];
    out->blue = rgb[2];
    out->zero = 0;
}

uint32_t keyOf(const V3dVolume* volume, int x, int y, int z)
{
    return uint32_t(x) + uint32_t(volume->nx) * (uint32_t(y) + uint32_t(volume->ny) * uint32_t(z));
}

} // namespace

struct VVoxel::Data {
    Vcom::Ref<Vcom::IUnknown> scene;
    V3dVolume* volume = nullptr;
    V3dVolume* crop = nullptr;
    VykVec3 cropCentre = { 0, 0, 0 };
    VykPool* pool = nullptr;
    VykHashTable* cache = nullptr;
    int cropBox[6] = { 1, 1, 1, 3, 3, 3 };
    int eraseMin[3] = { INT_MAX, INT_MAX, INT_MAX };
    int eraseMax[3] = { INT_MIN, INT_MIN, INT_MIN };
    Vcom::Signal<Vyk3dApp::IVoxel*> volumeChanged;
    Vcom::Signal<Vyk3dApp::IVoxel*> cropChanged;
    Vcom::Signal<Vyk3dApp::IVoxel*> coloursChanged;
    Vcom::Signal<Vyk3dApp::IVoxel*> erased;
    Vcom::Signal<Vyk3dApp::IThumbnail*> thumbnailChanged;
    VResultStamp stamp;

    void emptyEraseBox()
    {
        for (int a = 0; a < 3; ++a) {
            eraseMin[a] = INT_MAX;
            eraseMax[a] = INT_MIN;
        }
    }
    bool erasePending() const { return eraseMin[0] != INT_MAX; }
    void freeColours()
    {
        vyk_hash_free(cache);
        cache = nullptr;
        vyk_pool_free(pool);
        pool = nullptr;
    }
};

VVoxel::VVoxel()
    : d_(new Data)
{
    const int* b = d_->cropBox;
    setCropBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

VVoxel::~VVoxel()
{
    discard();
    delete d_;
}

bool VVoxel::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_IName))
        return offerInterface(static_cast<Vcom::IName*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ILock))
        return offerInterface(static_cast<Vcom::ILock*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITree))
        return offerInterface(static_cast<Vcom::ITree*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITransform))
        return offerInterface(static_cast<Vcom::ITransform*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IThumbnail))
        return offerInterface(static_cast<Vyk3dApp::IThumbnail*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IVoxel))
        return offerInterface(static_cast<Vyk3dApp::IVoxel*>(this), out);
    return refuseInterface(out);
}

const char* VVoxel::className()
{
    return "VVoxel";
}

const GUID* VVoxel::classId()
{
    return &CLSID_VVoxel;
}

void VVoxel::discard()
{
    v3d_volume_free(d_->crop);
    d_->crop = nullptr;
    d_->freeColours();
    v3d_volume_free(d_->volume);
    d_->volume = nullptr;
    d_->emptyEraseBox();
}

V3dVolume* VVoxel::volume()
{
    return d_->volume;
}

V3dVolume* VVoxel::cropVolume()
{
    return d_->crop;
}

void VVoxel::setScene(Vcom::IUnknown* scene)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    d_->scene = Vcom::Ref<Vcom::IUnknown>::share(scene);
}

void VVoxel::setVolume(V3dVolume* volume)
{
    discard();
    d_->volume = volume;
    {
        Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
        d_->stamp = { 0, vdoc_new_version() };
    }
    d_->volumeChanged.emitSignal(this);
    d_->thumbnailChanged.emitSignal(this);
}

bool VVoxel::save(VykStream* stream, VykProgress*)
{
    if (!d_->volume)
        return true;
    VykChunk chunk = {};
    if (!vyk_chunk_begin(&chunk, VCHUNK_VOXEL, stream))
        return false;
    if (!v3d_volume_write(d_->volume, stream))
        return false;
    return vyk_chunk_end(&chunk, stream) && !vyk_stream_error(stream);
}

bool VVoxel::load(VykStream* stream, VykProgress*)
{
    discard();
    VykChunk chunk = {};
    if (!vyk_chunk_open(&chunk, VCHUNK_VOXEL, stream))
        return false;
    V3dVolume* volume = v3d_volume_read(stream);
    if (!volume)
        return false;
    // The volume chunk has to lie inside the container.
    if (vyk_stream_tell(stream) > chunk.end) {
        v3d_volume_free(volume);
        return false;
    }
    setVolume(volume);
    if (!vyk_chunk_skip(&chunk, stream) || vyk_stream_error(stream)) {
        setVolume(nullptr);
        return false;
    }
    return true;
}

void VVoxel::updateColours(int x0, int y0, int z0, int sx, int sy, int sz, bool remove)
{
    V3dVolume* volume = d_->volume;
    if (!volume)
        return;
    if (!d_->pool)
        d_->pool = vyk_pool_new(sizeof(VVoxelColour), kColourBlockBytes);
    if (!d_->cache)
        d_->cache = vyk_hash_new();
    if (!d_->pool || !d_->cache)
        return;

    VCalibratedImageSet set(d_->scene.get(), VCalibratedImageSet::Texture, -1);
    std::vector<SampleImage> images(set.count());
    for (int i = 0; i < set.count(); ++i) {
        const VykImage* pixels = set.pixels(i);
        images[i] = { pixels, layoutOf(pixels ? pixels->format : 0), &set.matrices()[i], &set.worldMatrix(i),
            &set.rotation(i) };
    }

    if (remove) {
        std::vector<uint32_t> gone;
        VykHashIter it;
        for (void* value = vyk_hash_iter_first(&it, d_->cache); value; value = vyk_hash_iter_next(&it)) {
            const uint32_t key = it.key;
            const int x = int(key % uint32_t(volume->nx));
            const int y = int(key / uint32_t(volume->nx) % uint32_t(volume->ny));
            const int z = int(key / uint32_t(volume->nx) / uint32_t(volume->ny));
            if (x >= x0 && x < x0 + sx && y >= y0 && y < y0 + sy && z >= z0 && z < z0 + sz)
                gone.push_back(key);
        }
        for (uint32_t key : gone) {
            vyk_pool_dealloc(d_->pool, vyk_hash_lookup(d_->cache, key));
            vyk_hash_remove(d_->cache, key);
        }
    }

    V3dSurfaceIterator* surface = v3d_surface_iter_new(volume, x0, y0, z0, sx, sy, sz);
    if (!surface)
        return;
    int x, y, z, faces;
    while (v3d_surface_iter_next(surface, &x, &y, &z, &faces)) {
        const uint32_t key = keyOf(volume, x, y, z);
        void* old = vyk_hash_lookup(d_->cache, key);
        if (old && remove)
            continue;
        auto* record = static_cast<VVoxelColour*>(vyk_pool_alloc(d_->pool));
        if (!record)
            break;
        VykVec3 centre;
        v3d_volume_voxel_position(volume, x, y, z, &centre);
        sampleColour(images, centre, faces, record);
        vyk_hash_insert(d_->cache, key, record);
        if (old)
            vyk_pool_dealloc(d_->pool, old);
    }
    v3d_surface_iter_free(surface);
}

VykHashTable* VVoxel::colours()
{
    if (!d_->cache && d_->volume) {
        updateColours(0, 0, 0, d_->volume->nx, d_->volume->ny, d_->volume->nz, false);
        d_->coloursChanged.emitSignal(this);
    }
    return d_->cache;
}

void VVoxel::colourCentroid(VykVec3* out)
{
    if (!out)
        return;
    *out = { 0, 0, 0 };
    VykHashTable* cache = d_->volume ? colours() : nullptr;
    if (!cache || cache->count == 0)
        return;
    double sx = 0, sy = 0, sz = 0;
    VykHashIter it;
    for (void* value = vyk_hash_iter_first(&it, cache); value; value = vyk_hash_iter_next(&it)) {
        const auto* record = static_cast<const VVoxelColour*>(value);
        sx += record->x;
        sy += record->y;
        sz += record->z;
    }
    const double n = cache->count;
    *out = { sx / n, sy / n, sz / n };
}

void VVoxel::setCropBox(int x0, int y0, int z0, int sx, int sy, int sz)
{
    v3d_volume_free(d_->crop);
    d_->crop = nullptr;
    const int box[6] = { x0, y0, z0, sx, sy, sz };
    std::copy(box, box + 6, d_->cropBox);
    if (d_->volume) {
        d_->crop = v3d_volume_crop(d_->volume, V3D_STORAGE_RLE, x0, y0, z0, sx, sy, sz);
        if (d_->crop) {
            v3d_volume_centre(d_->crop, &d_->cropCentre);
            v3d_volume_set_centre(d_->crop, nullptr);
        }
    }
    d_->emptyEraseBox();
    d_->cropChanged.emitSignal(this);
}

int VVoxel::erase(int x, int y, int z, int r)
{
    V3dVolume* crop = d_->crop;
    if (!crop || r < 0)
        return 0;
    // Beyond the crop volume no voxel is cleared, so the ball is cut to it first.
    const int lo[3] = { std::max(x - r, 0), std::max(y - r, 0), std::max(z - r, 0) };
    const int hi[3]
        = { std::min(x + r, crop->nx - 1), std::min(y + r, crop->ny - 1), std::min(z + r, crop->nz - 1) };
    const int64_t r2 = int64_t(r) * r;
    int cleared = 0;
    for (int k = lo[2]; k <= hi[2]; ++k) {
        for (int j = lo[1]; j <= hi[1]; ++j) {
            for (int i = lo[0]; i <= hi[0]; ++i) {
                const int64_t dx = i - x, dy = j - y, dz = k - z;
                if (dx * dx + dy * dy + dz * dz > r2)
                    continue;
                v3d_volume_set_voxel(crop, i, j, k, 0);
                const int at[3] = { i, j, k };
                for (int a = 0; a < 3; ++a) {
                    d_->eraseMin[a] = std::min(d_->eraseMin[a], at[a]);
                    d_->eraseMax[a] = std::max(d_->eraseMax[a], at[a]);
                }
                ++cleared;
            }
        }
    }
    if (cleared > 0)
        d_->erased.emitSignal(this);
    return cleared;
}

void VVoxel::commitErase()
{
    if (!d_->erasePending() || !d_->crop || !d_->volume)
        return;
    V3dVolume* crop = d_->crop;
    v3d_volume_set_centre(crop, &d_->cropCentre);
    const int* a = d_->eraseMin;
    const int* b = d_->eraseMax;
    VykVec3 p0, p1;
    v3d_volume_voxel_position(crop, a[0], a[1], a[2], &p0);
    v3d_volume_voxel_position(crop, b[0], b[1], b[2], &p1);
    int i0, j0, k0, i1, j1, k1;
    v3d_volume_voxel_index(d_->volume, &p0, &i0, &j0, &k0);
    v3d_volume_voxel_index(d_->volume, &p1, &i1, &j1, &k1);
    V3dVolume* region = v3d_volume_crop(
        crop, V3D_STORAGE_RAW, a[0], a[1], a[2], b[0] - a[0] + 1, b[1] - a[1] + 1, b[2] - a[2] + 1);
    v3d_volume_set_centre(crop, nullptr);
    if (region) {
        v3d_volume_resample_into(d_->volume, region);
        v3d_volume_free(region);
    }
    if (d_->cache)
        updateColours(i0 - 1, j0 - 1, k0 - 1, i1 - i0 + 3, j1 - j0 + 3, k1 - k0 + 3, true);
    d_->emptyEraseBox();
    {
        Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
        d_->stamp.version = vdoc_new_version();
    }
    d_->coloursChanged.emitSignal(this);
    d_->thumbnailChanged.emitSignal(this);
}

QPixmap* VVoxel::pixmap(int w, int h)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::vector<uint32_t> words(size_t(w) * size_t(h), VVOXEL_THUMBNAIL_BACKGROUND);
    VykHashTable* cache = colours();
    if (cache && d_->volume && w > 0 && h > 0) {
        const V3dVolume* volume = d_->volume;
        VykHashIter it;
        for (void* value = vyk_hash_iter_first(&it, cache); value; value = vyk_hash_iter_next(&it)) {
            const auto* record = static_cast<const VVoxelColour*>(value);
            const VykVec3 p = { record->x, record->y, record->z };
            int i, j, k;
            v3d_volume_voxel_index(volume, &p, &i, &j, &k);
            if (i < 0 || j < 0)
                continue;
            const int64_t px = int64_t(w) * i / volume->nx;
            const int64_t py = int64_t(h) * j / volume->ny;
            if (px >= w || py >= h)
                continue;
            words[size_t(py) * size_t(w) + size_t(px)]
                = 0xFF000000u | (uint32_t(record->red) << 16) | (uint32_t(record->green) << 8) | record->blue;
        }
    }
    if (w == 0 || h == 0)
        return new QPixmap();
    const QImage image(reinterpret_cast<const uchar*>(words.data()), w, h, w * 4, QImage::Format_RGB32);
    // The picture may share the image's pixels, which live only in this frame.
    return new QPixmap(QPixmap::fromImage(image.copy()));
}

VResultStamp VVoxel::stamp()
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    return d_->stamp;
}

void VVoxel::setInputs(uint64_t inputs)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    d_->stamp.inputs = inputs;
}

Vcom::Signal<Vyk3dApp::IThumbnail*>* VVoxel::changedSignal()
{
    return &d_->thumbnailChanged;
}

Vcom::Signal<Vyk3dApp::IVoxel*>* VVoxel::volumeChangedSignal()
{
    return &d_->volumeChanged;
}

Vcom::Signal<Vyk3dApp::IVoxel*>* VVoxel::cropChangedSignal()
{
    return &d_->cropChanged;
}

Vcom::Signal<Vyk3dApp::IVoxel*>* VVoxel::coloursChangedSignal()
{
    return &d_->coloursChanged;
}

Vcom::Signal<Vyk3dApp::IVoxel*>* VVoxel::erasedSignal()
{
    return &d_->erased;
}

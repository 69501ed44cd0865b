#include "apps/vyk3d/vyk3d/document/mesh_holder.h"

#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_ops.h"

#include <algorithm>
#include <memory>

namespace {

struct MeshDeleter {
    void operator()(V3dMesh* mesh) const { v3d_mesh_free(mesh); }
};
struct MapDeleter {
    void operator()(V3dVertexMap* map) const { v3d_vertexmap_free(map); }
};
struct ChartsDeleter {
    void operator()(V3dChartList* list) const
    {
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
    }
};
using MeshPtr = std::unique_ptr<V3dMesh, MeshDeleter>;
using MapPtr = std::unique_ptr<V3dVertexMap, MapDeleter>;
using ChartsPtr = std::unique_ptr<V3dChartList, ChartsDeleter>;
using ImagePtr = VykImagePtr;

// A nested reader must stop inside the child chunk that holds it.
bool within(VykStream* stream, int64_t end)
{
    return !vyk_stream_error(stream) && vyk_stream_tell(stream) <= end;
}

// The body of a texture child: width, height and width x height RGB24 pixels, rows from the
// top. Null for a size that does not fit the child or the cap, or a short read. The longer side
// is shrunk to VMESH_TEXTURE_MAX_SIDE.
VykImage* readTexture(VykStream* stream, int64_t size)
{
    if (size < 16)
        return nullptr;
    const uint32_t w = vyk_stream_read_u32(stream);
    const uint32_t h = vyk_stream_read_u32(stream);
    if (vyk_stream_error(stream) || w == 0 || h == 0)
        return nullptr;
    // Each side is checked before the product is formed: two sides near 2^32 would overflow it.
    if (w > uint32_t(VMESH_TEXTURE_MAX_PIXELS) || h > uint32_t(VMESH_TEXTURE_MAX_PIXELS))
        return nullptr;
    const int64_t pixels = int64_t(w) * int64_t(h);
    if (pixels > VMESH_TEXTURE_MAX_PIXELS || 16 + pixels * 3 > size)
        return nullptr;
    ImagePtr rgb(vyk_image_new(VYK_PIXEL_RGB24, int(w), int(h)));
    if (!rgb || vyk_stream_read(stream, rgb->pixels, pixels * 3) != pixels * 3)
        return nullptr;
    const int longer = int(std::max(w, h));
    if (longer > VMESH_TEXTURE_MAX_SIDE) {
        const int rw = int(int64_t(w) * VMESH_TEXTURE_MAX_SIDE / longer);
        const int rh = int(int64_t(h) * VMESH_TEXTURE_MAX_SIDE / longer);
        rgb.reset(vyk_image_resize(rgb.get(), std::max(rw, 1), std::max(rh, 1)));
        if (!rgb)
            return nullptr;
    }
    return vyk_image_convert(rgb.get(), VYK_PIXEL_BGRA32);
}

bool writeTexture(const VykImage* texture, VykStream* stream)
{
    ImagePtr rgb(vyk_image_convert(texture, VYK_PIXEL_RGB24));
    if (!rgb)
        return false;
    const int64_t bytes = int64_t(rgb->width) * rgb->height * 3;
    VykChunk chunk = {};
    return vyk_chunk_begin(&chunk, VCHUNK_MESH_TEXTURE, stream)
        && vyk_stream_write_u32(stream, uint32_t(rgb->width))
        && vyk_stream_write_u32(stream, uint32_t(rgb->height))
        && vyk_stream_write(stream, rgb->pixels, bytes) == bytes && vyk_chunk_end(&chunk, stream);
}

} // namespace

struct VMesh::Data {
    V3dMesh* progMesh = nullptr;
    V3dVertexMap* progMap = nullptr;
    VykVec3 progScale = { 1, 1, 1 };
    VykVec3 progCentre = { 0, 0, 0 };
    V3dMesh* texMesh = nullptr;
    VykVec3 texScale = { 1, 1, 1 };
    VykVec3 texCentre = { 0, 0, 0 };
    V3dChartList* atlas = nullptr;
    VykImage* texture = nullptr;
    int vertices = 1000;
    bool autoClear = true;
    // Steps 5 to 8.
    VResultStamp stamps[4];

    VResultStamp& stampOf(int step) { return stamps[step - 5]; }
    void freeTexture()
    {
        vyk_image_free(texture);
        texture = nullptr;
        stampOf(8) = {};
    }
    void freeTexMesh()
    {
        freeTexture();
        v3d_mesh_free(texMesh);
        texMesh = nullptr;
        ChartsDeleter()(atlas);
        atlas = nullptr;
        stampOf(7) = {};
    }
    void freeProgMap()
    {
        freeTexMesh();
        v3d_vertexmap_free(progMap);
        progMap = nullptr;
        stampOf(6) = {};
    }
    void freeAll()
    {
        freeProgMap();
        v3d_mesh_free(progMesh);
        progMesh = nullptr;
        stampOf(5) = {};
    }
    bool has(int step) const
    {
        switch (step) {
        case 5:
            return progMesh != nullptr;
        case 6:
            return progMap != nullptr;
        case 7:
            return texMesh != nullptr;
        case 8:
            return texture != nullptr;
        default:
            return false;
        }
    }
};

VMesh::VMesh()
    : d_(new Data)
{
}

VMesh::~VMesh()
{
    d_->freeAll();
    delete d_;
}

bool VMesh::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_IName))
        return offerInterface(static_cast<Vcom::IName*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITree))
        return offerInterface(static_cast<Vcom::ITree*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ILock))
        return offerInterface(static_cast<Vcom::ILock*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITransform))
        return offerInterface(static_cast<Vcom::ITransform*>(this), out);
    return refuseInterface(out);
}

const char* VMesh::className()
{
    return "VMesh";
}

const GUID* VMesh::classId()
{
    return &CLSID_VMesh;
}

V3dMesh* VMesh::progMesh()
{
    return d_->progMesh;
}

V3dVertexMap* VMesh::progMap()
{
    return d_->progMap;
}

V3dMesh* VMesh::texMesh()
{
    return d_->texMesh;
}

V3dChartList* VMesh::atlas()
{
    return d_->atlas;
}

VykImage* VMesh::texture()
{
    return d_->texture;
}

int VMesh::vertices()
{
    return d_->vertices;
}

void VMesh::progMeshScale(VykVec3* out)
{
    if (out)
        *out = d_->progScale;
}

void VMesh::progMeshCenter(VykVec3* out)
{
    if (out)
        *out = d_->progCentre;
}

void VMesh::texMeshScale(VykVec3* out)
{
    if (out)
        *out = d_->texScale;
}

void VMesh::texMeshCenter(VykVec3* out)
{
    if (out)
        *out = d_->texCentre;
}

void VMesh::setProgMeshCenter(const VykVec3& centre)
{
    d_->progCentre = centre;
}

void VMesh::setTexMeshCenter(const VykVec3& centre)
{
    d_->texCentre = centre;
}

void VMesh::setProgMesh(V3dMesh* mesh, V3dVertexMap* map)
{
    d_->freeAll();
    d_->progMesh = mesh;
    d_->progMap = map;
    d_->progScale = { 1, 1, 1 };
    if (mesh)
        d_->stampOf(5) = { 0, vdoc_new_version() };
    if (map)
        d_->stampOf(6) = { 0, vdoc_new_version() };
}

void VMesh::setTexMesh(V3dMesh* mesh, V3dChartList* atlas)
{
    d_->freeTexMesh();
    d_->texMesh = mesh;
    d_->atlas = atlas;
    if (mesh)
        d_->vertices = mesh->vertex_count;
    d_->texScale = { 1, 1, 1 };
    if (mesh)
        d_->stampOf(7) = { 0, vdoc_new_version() };
}

void VMesh::setTexture(VykImage* texture)
{
    d_->freeTexture();
    d_->texture = texture;
    if (texture)
        d_->stampOf(8) = { 0, vdoc_new_version() };
}

VResultStamp VMesh::stamp(int step)
{
    return step >= 5 && step <= 8 ? d_->stampOf(step) : VResultStamp();
}

void VMesh::setStamp(int step, const VResultStamp& stamp)
{
    if (d_->has(step))
        d_->stampOf(step) = stamp;
}

void VMesh::setVertices(int n)
{
    if (n == d_->vertices)
        return;
    d_->vertices = n;
    if (d_->progMesh && d_->progMesh->vertex_count < d_->vertices)
        d_->vertices = d_->progMesh->vertex_count;
    if (d_->vertices < 100)
        d_->vertices = 100;
}

bool VMesh::setAutoClear(bool on)
{
    const bool previous = d_->autoClear;
    d_->autoClear = on;
    return previous;
}

void VMesh::clearProgMesh()
{
    if (d_->autoClear)
        d_->freeAll();
}

void VMesh::clearProgMap()
{
    if (d_->autoClear)
        d_->freeProgMap();
}

void VMesh::clearTexMesh()
{
    if (d_->autoClear)
        d_->freeTexMesh();
}

void VMesh::clearTexture()
{
    if (d_->autoClear)
        d_->freeTexture();
}

V3dMesh* VMesh::currentMesh()
{
    if (d_->texMesh)
        return v3d_mesh_duplicate(d_->texMesh);
    if (d_->progMesh && d_->progMap)
        return v3d_pm_extract_mesh(d_->progMesh, d_->progMap, d_->vertices);
    return nullptr;
}

bool VMesh::save(VykStream* stream, VykProgress*)
{
    if (!d_->progMesh || !d_->progMap)
        return true;
    VykChunk container = {};
    if (!vyk_chunk_begin(&container, VCHUNK_MESH, stream))
        return false;
    VykChunk child = {};
    if (!vyk_chunk_begin(&child, VCHUNK_MESH_PROGRESSIVE, stream) || !v3d_mesh_write(d_->progMesh, stream)
        || !v3d_vertexmap_write(d_->progMap, stream) || !vyk_chunk_end(&child, stream))
        return false;
    if (!vyk_chunk_write_s32(VCHUNK_MESH_VERTICES, d_->vertices, stream))
        return false;
    if (d_->texMesh && d_->atlas) {
        child = {};
        if (!vyk_chunk_begin(&child, VCHUNK_MESH_TEXTURED, stream) || !v3d_chartlist_write(d_->atlas, stream)
            || !v3d_mesh_write(d_->texMesh, stream) || !vyk_chunk_end(&child, stream))
            return false;
        if (d_->texture && !writeTexture(d_->texture, stream))
            return false;
    }
    return vyk_chunk_end(&container, stream) && !vyk_stream_error(stream);
}

bool VMesh::load(VykStream* stream, VykProgress*)
{
    d_->freeAll();
    d_->vertices = 1000;
    VykChunk chunk = {};
    if (!vyk_chunk_open(&chunk, VCHUNK_MESH, stream))
        return false;
    bool haveTexture = false;
    while (vyk_chunk_next(&chunk, stream)) {
        const int64_t end = chunk.cursor;
        switch (chunk.tag) {
        case VCHUNK_MESH_PROGRESSIVE: {
            MeshPtr mesh(v3d_mesh_read(stream));
            if (!mesh || !within(stream, end))
                return false;
            MapPtr map(v3d_vertexmap_read(stream));
            if (!map || !within(stream, end))
                return false;
            setProgMesh(mesh.release(), map.release());
            break;
        }
        case VCHUNK_MESH_TEXTURED: {
            ChartsPtr atlas(v3d_chartlist_read(stream));
            if (!atlas || !within(stream, end))
                return false;
            MeshPtr mesh(v3d_mesh_read(stream));
            if (!mesh || !within(stream, end))
                return false;
            // The texture mesh's vertex count becomes the target, which is never below 1.
            if (mesh->vertex_count < 1)
                return false;
            setTexMesh(mesh.release(), atlas.release());
            break;
        }
        case VCHUNK_MESH_VERTICES: {
            if (chunk.size < 12)
                return false;
            const int32_t target = vyk_stream_read_s32(stream);
            if (vyk_stream_error(stream) || target < 1)
                return false;
            d_->vertices = target;
            break;
        }
        case VCHUNK_MESH_TEXTURE: {
            if (haveTexture)
                return false;
            VykImage* texture = readTexture(stream, chunk.size);
            if (!texture)
                return false;
            setTexture(texture);
            haveTexture = true;
            break;
        }
        default:
            break;
        }
    }
    if (chunk.cursor != chunk.end)
        return false;
    return vyk_chunk_skip(&chunk, stream) && !vyk_stream_error(stream);
}

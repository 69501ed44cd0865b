// Reading the web-viewer scene file. Every leaf is checked against its payload before anything
// is read or allocated; children and keys are gathered in file order and sorted once, so large
// files read in n log n.
#include "webviewer/scene_file.h"

#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "webviewer/bits.h"
#include "webviewer/document.h"
#include "webviewer/pdct.h"
#include "webviewer/zstream.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMaxSide = 65535;

struct Reader {
    VykStream* s;
    VfkDocument* doc;
    std::unordered_map<uint32_t, VfkTexture*> textures; // the first texture of each id
};

double read_real(VykStream* s)
{
    return static_cast<double>(vyk_stream_read_float(s));
}

void read_reals(VykStream* s, double* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = read_real(s);
}

void read_floats(VykStream* s, float* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = vyk_stream_read_float(s);
}

// A text leaf: UTF-16 units up to a 0 unit that must lie inside the payload.
bool read_text(VykStream* s, int64_t payload, VykString* text)
{
    std::vector<uint16_t> units;
    for (int64_t i = 0; i + 2 <= payload; i += 2) {
        const uint16_t u = vyk_stream_read_u16(s);
        if (vyk_stream_error(s))
            return false;
        if (u == 0) {
            vyk_string_set_utf16_n(text, static_cast<int>(units.size()), units.data());
            return vyk_string_length(text) == static_cast<int>(units.size());
        }
        units.push_back(u);
    }
    return false;
}

// The leaf's payload in its own fixed memory stream, so that bit readers stay inside it.
struct Payload {
    std::vector<uint8_t> bytes;
    VykStream* stream = nullptr;
    ~Payload() { vyk_memstream_free(stream); }
    bool load(VykStream* s, int64_t n)
    {
        if (n < 0)
            return false;
        try {
            bytes.resize(static_cast<size_t>(n) + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (vyk_stream_read(s, bytes.data(), n) != n)
            return false;
        stream = vyk_memstream_new(bytes.data(), n);
        if (stream)
            vyk_stream_set_byte_order(stream, 0);
        return stream != nullptr;
    }
};

// Common leaves of the records with an id and a name; false for a damaged one, true when the
// leaf was one of them (*handled) or something else.
bool read_record_leaf(VykStream* s, uint32_t tag, int64_t payload, int* id, VykString* name, bool* handled)
{
    *handled = true;
    if (tag == VFK_ID) {
        if (payload < 4)
            return false;
        *id = static_cast<int>(vyk_stream_read_u32(s));
        return true;
    }
    if (tag == VFK_NAME)
        return read_text(s, payload, name);
    *handled = false;
    return true;
}

// Iterates a container already opened in chunk; f(tag, payload) reads one child and returns
// false for a damaged one. The container must end exactly after its last child.
template <typename F> bool each_child(VykChunk* chunk, VykStream* s, F f)
{
    while (vyk_chunk_next(chunk, s)) {
        if (!f(chunk->tag, static_cast<int64_t>(chunk->size) - 8) || vyk_stream_error(s))
            return false;
    }
    return chunk->cursor == chunk->end;
}

bool read_map(VykStream* s, int64_t payload, VfkMap* map)
{
    if (payload < 25)
        return false;
    map->texture_id = static_cast<int>(vyk_stream_read_u32(s));
    map->amount = read_real(s);
    map->flags = vyk_stream_read_u8(s);
    map->second_u = read_real(s);
    map->second_v = read_real(s);
    map->first_u = read_real(s);
    map->first_v = read_real(s);
    return true;
}

// Reads a record with an id and a name: opens its container, reads the id and name leaves every
// record has and hands each other child to leaf(tag, payload size); frees the record and gives
// null when the container or any child fails.
template <class T, class Leaf>
T* read_named_record(VykStream* s, uint32_t container, T* record, void (*free_record)(T*), Leaf leaf)
{
    VykChunk c{};
    if (!record || !vyk_chunk_open(&c, container, s)) {
        free_record(record);
        return nullptr;
    }
    const bool ok = each_child(&c, s, [&](uint32_t tag, int64_t p) {
        bool handled = false;
        if (!read_record_leaf(s, tag, p, &record->id, record->name, &handled))
            return false;
        return handled || leaf(tag, p);
    });
    if (!ok) {
        free_record(record);
        return nullptr;
    }
    return record;
}

VfkMaterial* read_material(VykStream* s)
{
    VfkMaterial* m = vfk_material_new(0);
    return read_named_record(s, VFK_MATERIAL, m, vfk_material_free, [&](uint32_t tag, int64_t p) {
        switch (tag) {
        case VFK_MATERIAL_SHADING:
            if (p < 1)
                return false;
            m->shading = vyk_stream_read_u8(s);
            return true;
        case VFK_MATERIAL_AMBIENT:
        case VFK_MATERIAL_DIFFUSE:
        case VFK_MATERIAL_SPECULAR:
            if (p < 12)
                return false;
            read_floats(s, tag == VFK_MATERIAL_AMBIENT ? m->ambient : tag == VFK_MATERIAL_DIFFUSE ? m->diffuse : m->specular, 3);
            return true;
        case VFK_MATERIAL_SPEC_PARAM:
            if (p < 8)
                return false;
            read_reals(s, m->spec_param, 2);
            return true;
        case VFK_MATERIAL_TRANSPARENCY:
            if (p < 4)
                return false;
            m->transparency = read_real(s);
            return true;
        case VFK_MATERIAL_TEX_MAP:
            return read_map(s, p, &m->tex_map);
        case VFK_MATERIAL_ENV_MAP:
            return read_map(s, p, &m->env_map);
        default:
            return true;
        }
    });
}

VfkCamera* read_camera(VykStream* s)
{
    VfkCamera* cam = vfk_camera_new(0);
    return read_named_record(s, VFK_CAMERA, cam, vfk_camera_free, [&](uint32_t tag, int64_t p) {
        if (tag == VFK_CAMERA_FOV) {
            if (p < 4)
                return false;
            cam->fov = read_real(s);
        } else if (tag == VFK_CAMERA_NEAR_FAR) {
            if (p < 8)
                return false;
            cam->near_dist = read_real(s);
            cam->far_dist = read_real(s);
        }
        return true;
    });
}

VfkLight* read_light(VykStream* s)
{
    VfkLight* l = vfk_light_new(0);
    return read_named_record(s, VFK_LIGHT, l, vfk_light_free, [&](uint32_t tag, int64_t p) {
        switch (tag) {
        case VFK_LIGHT_COLOR:
            if (p < 12)
                return false;
            read_floats(s, l->color, 3);
            return true;
        case VFK_LIGHT_SPOT_LIGHT:
            l->spot = 1;
            return true;
        case VFK_LIGHT_OFF:
            l->on = 0;
            return true;
        case VFK_LIGHT_MULTIPLIER:
            if (p < 4)
                return false;
            l->multiplier = vyk_stream_read_float(s);
            return true;
        case VFK_LIGHT_FALLOFF:
            if (p < 1)
                return false;
            l->falloff = vyk_stream_read_u8(s);
            return true;
        case VFK_LIGHT_ANGLES:
        case VFK_LIGHT_RANGES:
            if (p < 8)
                return false;
            read_reals(s, tag == VFK_LIGHT_ANGLES ? l->angles : l->ranges, 2);
            return true;
        default:
            return true;
        }
    });
}

struct TriangleGroup {
    uint32_t first;
    std::vector<VfkTriangle> triangles;
};

bool read_quantised(VykStream* s, int64_t p, VfkMesh* m)
{
    if (p < 17)
        return false;
    const uint32_t n = vyk_stream_read_u32(s);
    double scale[3];
    read_reals(s, scale, 3);
    const int b = vyk_stream_read_u8(s);
    if (b < 2 || b > 32 || n > INT32_MAX / 3 || (3 * static_cast<int64_t>(n) * b + 7) / 8 > p - 17)
        return false;
    Payload bits_payload;
    if (!bits_payload.load(s, p - 17) || !vfk_mesh_resize_vertices(m, static_cast<int>(n)))
        return false;
    VfkBits* bits = vfk_bits_open(bits_payload.stream, 0);
    if (!bits)
        return false;
    const double half = std::ldexp(1.0, b - 1);
    for (uint32_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            uint32_t q = 0;
            vfk_bits_read(bits, &q, b);
            m->vertices[3 * static_cast<size_t>(i) + a] = scale[a] * (static_cast<double>(q) - half) / (half - 1.0);
        }
    vfk_bits_close(bits);
    m->quant_bits = static_cast<uint8_t>(b);
    return !vyk_stream_error(bits_payload.stream);
}

bool read_triangle_group(VykStream* s, int64_t p, std::vector<TriangleGroup>* groups)
{
    if (p < 14)
        return false;
    const int bv = vyk_stream_read_u8(s);
    const int bt = vyk_stream_read_u8(s);
    const uint32_t first = vyk_stream_read_u32(s);
    const uint32_t m = vyk_stream_read_u32(s);
    const int material = static_cast<int>(vyk_stream_read_u32(s));
    // A triangle costs at least three bits: with no vertex index bits there are no vertices to
    // index, so a group of triangles is damaged.
    if (bv > 32 || bt > 32 || (m > 0 && bv == 0) || static_cast<int64_t>(m) * 3 * (bv + bt) > 8 * (p - 14)
        || m > INT32_MAX)
        return false;
    Payload bits_payload;
    if (!bits_payload.load(s, p - 14))
        return false;
    VfkBits* bits = vfk_bits_open(bits_payload.stream, 0);
    if (!bits)
        return false;
    TriangleGroup group{ first, {} };
    try {
        group.triangles.resize(m);
    } catch (const std::bad_alloc&) {
        vfk_bits_close(bits);
        return false;
    }
    for (VfkTriangle& t : group.triangles) {
        uint32_t v = 0;
        for (int k = 0; k < 3; ++k) {
            vfk_bits_read(bits, &v, bv);
            t.v[k] = static_cast<int>(std::min<uint32_t>(v, INT32_MAX));
        }
        for (int k = 0; k < 3; ++k) {
            vfk_bits_read(bits, &v, bt);
            t.t[k] = static_cast<int>(std::min<uint32_t>(v, INT32_MAX));
        }
        t.material = material;
    }
    vfk_bits_close(bits);
    if (vyk_stream_error(bits_payload.stream))
        return false;
    groups->push_back(std::move(group));
    return true;
}

// Places the groups at their first index; every index must name a vertex and a texture
// coordinate (0 when the mesh has none).
bool finish_triangles(VfkMesh* m, int64_t header_count, std::vector<TriangleGroup>& groups)
{
    if (groups.empty())
        return true;
    int64_t total = 0;
    for (const TriangleGroup& g : groups) {
        if (static_cast<int64_t>(g.first) + static_cast<int64_t>(g.triangles.size()) > header_count)
            return false;
        total += static_cast<int64_t>(g.triangles.size());
    }
    // The count comes from the header; it may not claim more triangles than the groups carry.
    if (header_count > total || header_count > INT32_MAX || !vfk_mesh_resize_triangles(m, static_cast<int>(header_count)))
        return false;
    for (const TriangleGroup& g : groups)
        std::copy(g.triangles.begin(), g.triangles.end(), m->triangles + g.first);
    for (int i = 0; i < m->triangle_count; ++i) {
        const VfkTriangle& t = m->triangles[i];
        for (int k = 0; k < 3; ++k) {
            if (t.v[k] >= m->vertex_count)
                return false;
            if (m->texcoord_count > 0 ? t.t[k] >= m->texcoord_count : t.t[k] != 0)
                return false;
        }
    }
    return true;
}

VfkMesh* read_mesh(VykStream* s)
{
    VykChunk c{};
    VfkMesh* m = vfk_mesh_new(0);
    if (!m || !vyk_chunk_open(&c, VFK_MESH, s)) {
        vfk_mesh_free(m);
        return nullptr;
    }
    int64_t header_triangles = 0;
    std::vector<TriangleGroup> groups;
    bool ok = each_child(&c, s, [&](uint32_t tag, int64_t p) {
        bool handled = false;
        if (!read_record_leaf(s, tag, p, &m->id, m->name, &handled))
            return false;
        if (handled)
            return true;
        switch (tag) {
        case VFK_MESH_HEADER:
            // Only the triangle count is used: it bounds the groups.
            if (p < 12)
                return false;
            vyk_stream_read_u32(s);
            header_triangles = vyk_stream_read_u32(s);
            return true;
        case VFK_MESH_VERTICES: {
            if (p < 4)
                return false;
            const uint32_t n = vyk_stream_read_u32(s);
            if (n > INT32_MAX / 3 || 12 * static_cast<int64_t>(n) > p - 4 || !vfk_mesh_resize_vertices(m, static_cast<int>(n)))
                return false;
            read_reals(s, m->vertices, 3 * static_cast<int>(n));
            m->quant_bits = 0; // written again as it came
            return true;
        }
        case VFK_MESH_VERTICES_QUANT:
            return read_quantised(s, p, m);
        case VFK_MESH_TRIANGLES:
            return read_triangle_group(s, p, &groups);
        case VFK_MESH_TEXCOORDS: {
            if (p < 4)
                return false;
            const uint32_t n = vyk_stream_read_u32(s);
            if (n > INT32_MAX / 2 || 8 * static_cast<int64_t>(n) > p - 4 || !vfk_mesh_resize_texcoords(m, static_cast<int>(n)))
                return false;
            read_reals(s, m->texcoords, 2 * static_cast<int>(n));
            return true;
        }
        default:
            return true;
        }
    });
    ok = ok && finish_triangles(m, header_triangles, groups);
    if (!ok) {
        vfk_mesh_free(m);
        return nullptr;
    }
    return m;
}

bool sane_size(uint32_t w, uint32_t h)
{
    return w <= kMaxSide && h <= kMaxSide && (w == 0 || h == 0 || vyk_image_size_allowed(w, h));
}

VfkTexture* read_texture(VykStream* s)
{
    VykChunk c{};
    VfkTexture* t = vfk_texture_new(0);
    if (!t || !vyk_chunk_open(&c, VFK_TEXTURE, s)) {
        vfk_texture_free(t);
        return nullptr;
    }
    const bool ok = each_child(&c, s, [&](uint32_t tag, int64_t p) {
        bool handled = false;
        if (!read_record_leaf(s, tag, p, &t->id, t->name, &handled))
            return false;
        if (handled)
            return true;
        switch (tag) {
        case VFK_TEXTURE_FILE_DATA:
            t->kind = VFK_TEXKIND_FILE;
            return read_text(s, p, t->file_name);
        case VFK_TEXTURE_RGBA_DATA:
        case VFK_TEXTURE_JPEG_DATA: {
            if (p < 8)
                return false;
            const uint32_t w = vyk_stream_read_u32(s), h = vyk_stream_read_u32(s);
            if (!sane_size(w, h))
                return false;
            t->kind = tag == VFK_TEXTURE_RGBA_DATA ? VFK_TEXKIND_RAW : VFK_TEXKIND_JPEG;
            t->width = static_cast<int>(w);
            t->height = static_cast<int>(h);
            t->pending = 1;
            return true;
        }
        case VFK_TEXTURE_PDCT_DATA: {
            VykImage* preview = nullptr;
            VfkPdct* pdct = vfk_pdct_read_data(s, p, &preview);
            if (!pdct)
                return false;
            vfk_pdct_free(t->pdct);
            vyk_image_free(t->image);
            t->pdct = pdct;
            t->image = preview;
            t->kind = VFK_TEXKIND_PDCT;
            t->width = pdct->width;
            t->height = pdct->height;
            t->pending = 1;
            return true;
        }
        default:
            return true;
        }
    });
    if (!ok) {
        vfk_texture_free(t);
        return nullptr;
    }
    return t;
}

// The frame size of JPEG data from its first start-of-frame marker; false when there is none.
// Checked before decoding, so that a small update cannot make the decoder allocate a large image.
bool jpeg_frame_size(const std::vector<uint8_t>& data, size_t n, uint32_t* width, uint32_t* height)
{
    size_t at = 2;
    if (n < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    while (at + 4 <= n) {
        if (data[at] != 0xFF)
            return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 9 > n)
                return false;
            *height = (uint32_t(data[at + 5]) << 8) | data[at + 6];
            *width = (uint32_t(data[at + 7]) << 8) | data[at + 8];
            return true;
        }
        if (length < 2)
            return false;
        at += 2 + length;
    }
    return false;
}

bool read_update(Reader* r, uint32_t tag, int64_t p)
{
    VykStream* s = r->s;
    if (p < 4)
        return false;
    const uint32_t id = vyk_stream_read_u32(s);
    auto it = r->textures.find(id);
    if (it == r->textures.end())
        return false;
    VfkTexture* t = it->second;
    p -= 4;
    if (tag == VFK_TEXTURE_RGBA_UPD_DATA) {
        const int64_t bytes = 4 * static_cast<int64_t>(t->width) * t->height;
        if (t->kind != VFK_TEXKIND_RAW || bytes > p)
            return false;
        VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, t->width, t->height);
        if (!image || vyk_stream_read(s, image->pixels, bytes) != bytes) {
            vyk_image_free(image);
            return false;
        }
        vyk_image_free(t->image);
        t->image = image;
        t->pending = 0;
        return true;
    }
    if (tag == VFK_TEXTURE_JPEG_UPD_DATA) {
        if (t->kind != VFK_TEXKIND_JPEG || p < 4)
            return false;
        const uint32_t n = vyk_stream_read_u32(s);
        Payload jpeg;
        uint32_t w = 0, h = 0;
        if (n > p - 4 || !jpeg.load(s, n) || !jpeg_frame_size(jpeg.bytes, n, &w, &h)
            || w != static_cast<uint32_t>(t->width) || h != static_cast<uint32_t>(t->height))
            return false;
        VykImage* decoded = vyk_image_read_jpeg(jpeg.stream);
        VykImage* rgba = decoded ? vyk_image_convert(decoded, VYK_PIXEL_RGBA32) : nullptr;
        vyk_image_free(decoded);
        if (!rgba || rgba->width != t->width || rgba->height != t->height) {
            vyk_image_free(rgba);
            return false;
        }
        vyk_image_free(t->image);
        t->image = rgba;
        t->pending = 0;
        return true;
    }
    if (t->kind != VFK_TEXKIND_PDCT || !t->pdct)
        return false;
    VykImage* image = nullptr;
    const int ok = vfk_pdct_read_update(t->pdct, s, p, &image);
    vfk_pdct_free(t->pdct);
    t->pdct = nullptr;
    if (!ok)
        return false;
    vyk_image_free(t->image);
    t->image = image;
    t->pending = 0;
    return true;
}

VfkTrack* read_track(VykStream* s)
{
    VykChunk c{};
    VfkTrack* t = vfk_track_new(0, 0);
    if (!t || !vyk_chunk_open(&c, VFK_TRACK, s)) {
        vfk_track_free(t);
        return nullptr;
    }
    std::vector<VfkKey*> keys;
    bool ok = each_child(&c, s, [&](uint32_t tag, int64_t p) {
        if (tag == VFK_NAME)
            return read_text(s, p, t->name);
        if (tag == VFK_TRACK_HEADER) {
            if (p < 16)
                return false;
            t->field_a = static_cast<int>(vyk_stream_read_u32(s));
            t->id = static_cast<int>(vyk_stream_read_u32(s));
            t->field_b = static_cast<int>(vyk_stream_read_u32(s));
            vyk_stream_read_u32(s); // the key count is that of the keys read
            return true;
        }
        if (tag == VFK_TRACK_KEY_1D || tag == VFK_TRACK_KEY_2D || tag == VFK_TRACK_KEY_3D) {
            const int dimension = static_cast<int>(tag - VFK_TRACK_KEY_1D) / 0x10 + 1;
            if (p < 4 + 20 * dimension)
                return false;
            VfkKey* k = vfk_key_new(dimension, 0.0);
            if (!k)
                return false;
            k->time = read_real(s);
            read_reals(s, k->values, 5 * dimension);
            keys.push_back(k);
        }
        return true;
    });
    if (!ok) {
        for (VfkKey* k : keys)
            vfk_key_free(k);
        vfk_track_free(t);
        return nullptr;
    }
    std::stable_sort(keys.begin(), keys.end(), [](const VfkKey* a, const VfkKey* b) { return vfk_key_time_before(a->time, b->time) != 0; });
    VfkKey** link = &t->keys;
    for (VfkKey* k : keys) {
        *link = k;
        link = &k->next;
    }
    *link = nullptr;
    t->key_count = static_cast<int>(keys.size());
    return t;
}

VfkNode* read_node(VykStream* s, int depth)
{
    VykChunk c{};
    if (depth > VFK_MAX_NODE_DEPTH)
        return nullptr;
    VfkNode* n = vfk_node_new(0, 0, 0);
    if (!n || !vyk_chunk_open(&c, VFK_NODE, s)) {
        vfk_node_free(n);
        return nullptr;
    }
    std::vector<VfkNode*> children;
    bool ok = each_child(&c, s, [&](uint32_t tag, int64_t p) {
        switch (tag) {
        case VFK_NAME:
            return read_text(s, p, n->name);
        case VFK_NODE_HEADER: {
            if (p < 60)
                return false;
            n->id = static_cast<int>(vyk_stream_read_u32(s));
            n->field_a = static_cast<int>(vyk_stream_read_u32(s));
            n->type = static_cast<int>(vyk_stream_read_u32(s));
            n->object_id = static_cast<int>(vyk_stream_read_u32(s));
            n->field_b = static_cast<int>(vyk_stream_read_u32(s));
            read_reals(s, n->translation, 3);
            read_reals(s, n->scale, 3);
            read_reals(s, n->axis, 3);
            n->angle = read_real(s);
            return true;
        }
        case VFK_NODE: {
            VfkNode* child = read_node(s, depth + 1);
            if (!child)
                return false;
            children.push_back(child);
            return true;
        }
        case VFK_NODE_PIVOT:
            if (p < 12)
                return false;
            read_reals(s, n->pivot, 3);
            return true;
        case VFK_NODE_BOUNDING_BOX:
            if (p < 24)
                return false;
            read_reals(s, n->bbox, 6);
            return true;
        case VFK_NODE_KINEMATIC:
            if (p < 29)
                return false;
            n->kinematic = vyk_stream_read_u8(s);
            read_reals(s, n->kinematic_params, 7);
            return true;
        case VFK_NODE_TARGET:
            if (p < 4)
                return false;
            n->target_id = static_cast<int>(vyk_stream_read_u32(s));
            return true;
        case VFK_TRACK: {
            VfkTrack* t = read_track(s);
            if (!t)
                return false;
            vfk_node_add_track(n, t);
            return true;
        }
        default:
            return true;
        }
    });
    std::stable_sort(children.begin(), children.end(),
        [](const VfkNode* a, const VfkNode* b) { return vyk_string_compare(a->name, b->name) < 0; });
    VfkNode** link = &n->children;
    for (VfkNode* child : children) {
        child->parent = n;
        *link = child;
        link = &child->next;
    }
    *link = nullptr;
    if (!ok) {
        vfk_node_free(n);
        return nullptr;
    }
    return n;
}

template <typename T> void append(T**& tail, T* item)
{
    *tail = item;
    tail = &item->next;
}

bool read_body(Reader* r)
{
    VykStream* s = r->s;
    VfkDocument* doc = r->doc;
    VykChunk top{};
    if (!vyk_chunk_open(&top, VFK_MAGIC, s))
        return false;
    VfkMaterial** materials = &doc->materials;
    VfkTexture** textures = &doc->textures;
    VfkMesh** meshes = &doc->meshes;
    VfkCamera** cameras = &doc->cameras;
    VfkLight** lights = &doc->lights;
    VfkNode** nodes = &doc->nodes;
    return each_child(&top, s, [&](uint32_t tag, int64_t p) {
        switch (tag) {
        case VFK_VERSION:
            if (p < 4)
                return false;
            doc->version = vyk_stream_read_u32(s);
            return true;
        case VFK_INFO:
            return read_text(s, p, doc->info);
        case VFK_PIDDATA: {
            if (p < 4)
                return false;
            const uint32_t n = vyk_stream_read_u32(s);
            if (n > INT32_MAX / 4 || 4 * static_cast<int64_t>(n) > p - 4)
                return false;
            std::vector<uint32_t> words;
            try {
                words.resize(n);
            } catch (const std::bad_alloc&) {
                return false;
            }
            for (uint32_t& w : words) {
                uint8_t le[4];
                if (vyk_stream_read(s, le, 4) != 4)
                    return false;
                w = le[0] | (le[1] << 8) | (le[2] << 16) | (static_cast<uint32_t>(le[3]) << 24);
            }
            return vfk_document_set_pid_data(doc, static_cast<int>(n), words.data()) != 0;
        }
        case VFK_ANIMATION:
            if (p < 20)
                return false;
            doc->animation = static_cast<int32_t>(vyk_stream_read_u32(s));
            read_reals(s, doc->animation_params, 4);
            return true;
        case VFK_MATERIAL: {
            VfkMaterial* m = read_material(s);
            if (m)
                append(materials, m);
            return m != nullptr;
        }
        case VFK_TEXTURE: {
            VfkTexture* t = read_texture(s);
            if (!t)
                return false;
            append(textures, t);
            r->textures.emplace(static_cast<uint32_t>(t->id), t);
            return true;
        }
        case VFK_MESH: {
            VfkMesh* m = read_mesh(s);
            if (m)
                append(meshes, m);
            return m != nullptr;
        }
        case VFK_CAMERA: {
            VfkCamera* c = read_camera(s);
            if (c)
                append(cameras, c);
            return c != nullptr;
        }
        case VFK_LIGHT: {
            VfkLight* l = read_light(s);
            if (l)
                append(lights, l);
            return l != nullptr;
        }
        case VFK_NODE: {
            VfkNode* n = read_node(s, 1);
            if (n)
                append(nodes, n);
            return n != nullptr;
        }
        case VFK_TEXTURE_RGBA_UPD_DATA:
        case VFK_TEXTURE_JPEG_UPD_DATA:
        case VFK_TEXTURE_PDCT_UPD_DATA:
            return read_update(r, tag, p);
        default:
            return true;
        }
    });
}

} // namespace

int vfk_document_read(VfkDocument* doc, VykStream* stream)
{
    if (!doc || !stream)
        return 0;
    const int order = vyk_stream_set_byte_order(stream, 0);
    int ok = 0;
    if (vyk_stream_read_u32(stream) == VFK_MAGIC && !vyk_stream_error(stream)) {
        VykStream* z = vfk_zstream_open(stream, 1);
        if (z) {
            Reader reader{ z, doc, {} };
            ok = read_body(&reader) ? 1 : 0;
            vfk_zstream_close(z);
        }
    }
    vyk_stream_set_byte_order(stream, order);
    return ok;
}

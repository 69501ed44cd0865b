#include "webviewer/scene_file.h"

#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream.h"
#include "libvyk/stream_file.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "webviewer/bits.h"
#include "webviewer/document.h"
#include "webviewer/pdct.h"
#include "webviewer/zstream.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

int write_real(VykStream* s, double v)
{
    return vyk_stream_write_float(s, static_cast<float>(v));
}

int write_reals(VykStream* s, const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!write_real(s, v[i]))
            return 0;
    return 1;
}

int write_floats(VykStream* s, const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!vyk_stream_write_float(s, v[i]))
            return 0;
    return 1;
}

int write_header(uint32_t tag, uint32_t size, VykStream* s)
{
    VykChunk chunk{ tag, size, 0, 0 };
    return vyk_chunk_write_header(&chunk, s);
}

int write_name(const VykString* name, VykStream* s)
{
    return vyk_string_is_empty(name) ? 1 : vyk_chunk_write_string(VFK_NAME, name, s);
}

int write_record_header(int id, const VykString* name, VykStream* s)
{
    return vyk_chunk_write_u32(VFK_ID, static_cast<uint32_t>(id), s) && write_name(name, s);
}

int write_colour_leaf(uint32_t tag, const float* c, VykStream* s)
{
    return write_header(tag, 20, s) && write_floats(s, c, 3);
}

bool all_equal(const float* c, float v)
{
    return c[0] == v && c[1] == v && c[2] == v;
}

int write_map(uint32_t tag, const VfkMap& map, VykStream* s)
{
    if (map.texture_id == 0)
        return 1;
    return write_header(tag, 33, s) && vyk_stream_write_u32(s, static_cast<uint32_t>(map.texture_id))
        && write_real(s, map.amount) && vyk_stream_write_u8(s, map.flags) && write_real(s, map.second_u)
        && write_real(s, map.second_v) && write_real(s, map.first_u) && write_real(s, map.first_v);
}

int write_material(const VfkMaterial* m, VykStream* s)
{
    VykChunk c{};
    if (!vyk_chunk_begin(&c, VFK_MATERIAL, s) || !write_record_header(m->id, m->name, s))
        return 0;
    if (m->shading != 1 && !vyk_chunk_write_u8(VFK_MATERIAL_SHADING, static_cast<uint8_t>(m->shading), s))
        return 0;
    if (!all_equal(m->ambient, 0.0f) && !write_colour_leaf(VFK_MATERIAL_AMBIENT, m->ambient, s))
        return 0;
    if (!all_equal(m->diffuse, 1.0f) && !write_colour_leaf(VFK_MATERIAL_DIFFUSE, m->diffuse, s))
        return 0;
    if (!all_equal(m->specular, 1.0f) && !write_colour_leaf(VFK_MATERIAL_SPECULAR, m->specular, s))
        return 0;
    if ((std::fabs(m->spec_param[0] - 1.0) > 1e-8 || std::fabs(m->spec_param[1] - 1.0) > 1e-8)
        && !(write_header(VFK_MATERIAL_SPEC_PARAM, 16, s) && write_reals(s, m->spec_param, 2)))
        return 0;
    if (std::fabs(m->transparency) > 1e-8
        && !(write_header(VFK_MATERIAL_TRANSPARENCY, 12, s) && write_real(s, m->transparency)))
        return 0;
    return write_map(VFK_MATERIAL_TEX_MAP, m->tex_map, s) && write_map(VFK_MATERIAL_ENV_MAP, m->env_map, s)
        && vyk_chunk_end(&c, s);
}

int write_camera(const VfkCamera* cam, VykStream* s)
{
    VykChunk c{};
    if (!vyk_chunk_begin(&c, VFK_CAMERA, s) || !write_record_header(cam->id, cam->name, s))
        return 0;
    if (std::fabs(cam->fov - 45.0) > 1e-8 && !(write_header(VFK_CAMERA_FOV, 12, s) && write_real(s, cam->fov)))
        return 0;
    if ((std::fabs(cam->near_dist - 1.0) > 1e-8 || std::fabs(cam->far_dist - 1000000.0) > 1e-8)
        && !(write_header(VFK_CAMERA_NEAR_FAR, 16, s) && write_real(s, cam->near_dist) && write_real(s, cam->far_dist)))
        return 0;
    return vyk_chunk_end(&c, s);
}

int write_light(const VfkLight* l, VykStream* s)
{
    VykChunk c{};
    if (!vyk_chunk_begin(&c, VFK_LIGHT, s) || !write_record_header(l->id, l->name, s))
        return 0;
    if (!all_equal(l->color, 1.0f) && !write_colour_leaf(VFK_LIGHT_COLOR, l->color, s))
        return 0;
    if (l->spot && !write_header(VFK_LIGHT_SPOT_LIGHT, 8, s))
        return 0;
    if (!l->on && !write_header(VFK_LIGHT_OFF, 8, s))
        return 0;
    if (std::fabs(l->multiplier - 1.0) > 1e-8
        && !(write_header(VFK_LIGHT_MULTIPLIER, 12, s) && vyk_stream_write_float(s, l->multiplier)))
        return 0;
    if (l->falloff != 0 && !vyk_chunk_write_u8(VFK_LIGHT_FALLOFF, l->falloff, s))
        return 0;
    if (l->spot
        && !(write_header(VFK_LIGHT_RANGES, 16, s) && write_reals(s, l->ranges, 2)
            && write_header(VFK_LIGHT_ANGLES, 16, s) && write_reals(s, l->angles, 2)))
        return 0;
    return vyk_chunk_end(&c, s);
}

// A coordinate on b bits: -s gives 1, +s gives 2^b - 1, an axis of scale 0 gives 0.
uint32_t quantise(double c, double scale, int b)
{
    if (scale == 0.0)
        return 0;
    const double half = std::ldexp(1.0, b - 1);
    const double q = std::trunc(c / scale * (half - 1.0) + half);
    if (!(q >= 0.0))
        return 0;
    return q > std::ldexp(1.0, b) - 1.0 ? static_cast<uint32_t>(std::ldexp(1.0, b) - 1.0) : static_cast<uint32_t>(q);
}

int write_vertices(const VfkMesh* m, VykStream* s)
{
    const int n = m->vertex_count;
    const int b = m->quant_bits;
    if (b == 0) {
        if (!write_header(VFK_MESH_VERTICES, static_cast<uint32_t>(12 * static_cast<int64_t>(n) + 12), s)
            || !vyk_stream_write_u32(s, static_cast<uint32_t>(n)))
            return 0;
        return write_reals(s, m->vertices, 3 * n);
    }
    if (b < 2 || b > 32)
        return 0;
    double scale[3] = { 0, 0, 0 };
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            scale[a] = std::fmax(scale[a], std::fabs(m->vertices[3 * i + a]));
    VykChunk c{};
    if (!vyk_chunk_begin(&c, VFK_MESH_VERTICES_QUANT, s) || !vyk_stream_write_u32(s, static_cast<uint32_t>(n))
        || !write_reals(s, scale, 3) || !vyk_stream_write_u8(s, static_cast<uint8_t>(b)))
        return 0;
    VfkBits* bits = vfk_bits_open(s, 1);
    if (!bits)
        return 0;
    bool ok = true;
    for (int i = 0; ok && i < n; ++i)
        for (int a = 0; ok && a < 3; ++a)
            ok = vfk_bits_write(bits, quantise(m->vertices[3 * i + a], scale[a], b), b) == b;
    ok = vfk_bits_close(bits) && ok;
    return ok && vyk_chunk_end(&c, s);
}

int write_triangles(const VfkMesh* m, VykStream* s)
{
    // Material groups in order of first appearance; list order inside a group.
    std::vector<int> materials;
    std::vector<std::vector<int>> groups;
    std::unordered_map<int, size_t> group_of;
    for (int i = 0; i < m->triangle_count; ++i) {
        const VfkTriangle& t = m->triangles[i];
        for (int c = 0; c < 3; ++c)
            if (t.v[c] < 0 || t.v[c] >= m->vertex_count
                || (m->texcoord_count > 0 && (t.t[c] < 0 || t.t[c] >= m->texcoord_count)))
                return 0;
        auto [it, added] = group_of.emplace(t.material, groups.size());
        if (added) {
            materials.push_back(t.material);
            groups.emplace_back();
        }
        groups[it->second].push_back(i);
    }
    const int bv = vfk_bit_length(static_cast<uint32_t>(m->vertex_count));
    const int bt = vfk_bit_length(static_cast<uint32_t>(m->texcoord_count));
    uint32_t first = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        VykChunk c{};
        const uint32_t count = static_cast<uint32_t>(groups[g].size());
        if (!vyk_chunk_begin(&c, VFK_MESH_TRIANGLES, s) || !vyk_stream_write_u8(s, static_cast<uint8_t>(bv))
            || !vyk_stream_write_u8(s, static_cast<uint8_t>(bt)) || !vyk_stream_write_u32(s, first)
            || !vyk_stream_write_u32(s, count) || !vyk_stream_write_u32(s, static_cast<uint32_t>(materials[g])))
            return 0;
        VfkBits* bits = vfk_bits_open(s, 1);
        if (!bits)
            return 0;
        bool ok = true;
        for (int i : groups[g]) {
            const VfkTriangle& t = m->triangles[i];
            for (int k = 0; ok && k < 3; ++k)
                ok = vfk_bits_write(bits, static_cast<uint32_t>(t.v[k]), bv) == bv;
            for (int k = 0; ok && k < 3; ++k)
                ok = vfk_bits_write(bits, m->texcoord_count > 0 ? static_cast<uint32_t>(t.t[k]) : 0u, bt) == bt;
            if (!ok)
                break;
        }
        ok = vfk_bits_close(bits) && ok;
        if (!ok || !vyk_chunk_end(&c, s))
            return 0;
        first += count;
    }
    return 1;
}

int write_mesh(const VfkMesh* m, VykStream* s)
{
    VykChunk c{};
    if (!vyk_chunk_begin(&c, VFK_MESH, s) || !write_record_header(m->id, m->name, s))
        return 0;
    if (!write_header(VFK_MESH_HEADER, 20, s) || !vyk_stream_write_u32(s, static_cast<uint32_t>(m->vertex_count))
        || !vyk_stream_write_u32(s, static_cast<uint32_t>(m->triangle_count))
        || !vyk_stream_write_u32(s, static_cast<uint32_t>(m->texcoord_count)))
        return 0;
    if (m->vertex_count != 0 && !write_vertices(m, s))
        return 0;
    if (!write_triangles(m, s))
        return 0;
    if (m->texcoord_count != 0
        && !(write_header(VFK_MESH_TEXCOORDS, static_cast<uint32_t>(8 * static_cast<int64_t>(m->texcoord_count) + 12), s)
            && vyk_stream_write_u32(s, static_cast<uint32_t>(m->texcoord_count))
            && write_reals(s, m->texcoords, 2 * m->texcoord_count)))
        return 0;
    return vyk_chunk_end(&c, s);
}

int write_track(const VfkTrack* t, VykStream* s)
{
    VykChunk c{};
    uint32_t keys = 0;
    for (const VfkKey* k = t->keys; k; k = k->next)
        ++keys;
    if (!vyk_chunk_begin(&c, VFK_TRACK, s) || !write_name(t->name, s) || !write_header(VFK_TRACK_HEADER, 24, s)
        || !vyk_stream_write_u32(s, static_cast<uint32_t>(t->field_a)) || !vyk_stream_write_u32(s, static_cast<uint32_t>(t->id))
        || !vyk_stream_write_u32(s, static_cast<uint32_t>(t->field_b)) || !vyk_stream_write_u32(s, keys))
        return 0;
    for (const VfkKey* k = t->keys; k; k = k->next) {
        static const uint32_t tags[3] = { VFK_TRACK_KEY_1D, VFK_TRACK_KEY_2D, VFK_TRACK_KEY_3D };
        if (k->dimension < 1 || k->dimension > 3)
            return 0;
        const int values = 5 * k->dimension;
        if (!write_header(tags[k->dimension - 1], static_cast<uint32_t>(12 + 4 * values), s) || !write_real(s, k->time)
            || !write_reals(s, k->values, values))
            return 0;
    }
    return vyk_chunk_end(&c, s);
}

int write_node(VfkNode* n, const std::unordered_set<int>& ids, int depth, VykStream* s)
{
    if (depth > VFK_MAX_NODE_DEPTH)
        return 0;
    if (n->target_id != 0) {
        n->axis[0] = n->axis[1] = 0.0;
        n->axis[2] = -1.0;
        n->angle = 0.0;
    }
    VykChunk c{};
    if (!vyk_chunk_begin(&c, VFK_NODE, s) || !write_name(n->name, s) || !write_header(VFK_NODE_HEADER, 68, s))
        return 0;
    const int32_t words[5] = { n->id, n->field_a, n->type, n->object_id, n->field_b };
    for (int32_t w : words)
        if (!vyk_stream_write_u32(s, static_cast<uint32_t>(w)))
            return 0;
    if (!write_reals(s, n->translation, 3) || !write_reals(s, n->scale, 3) || !write_reals(s, n->axis, 3)
        || !write_real(s, n->angle))
        return 0;
    for (VfkNode* child = n->children; child; child = child->next)
        if (!write_node(child, ids, depth + 1, s))
            return 0;
    if (!write_header(VFK_NODE_PIVOT, 20, s) || !write_reals(s, n->pivot, 3) || !write_header(VFK_NODE_BOUNDING_BOX, 32, s)
        || !write_reals(s, n->bbox, 6))
        return 0;
    if (n->kinematic != 0
        && !(write_header(VFK_NODE_KINEMATIC, 37, s) && vyk_stream_write_u8(s, n->kinematic)
            && write_reals(s, n->kinematic_params, 7)))
        return 0;
    if (n->target_id != 0 && ids.count(n->target_id)
        && !vyk_chunk_write_u32(VFK_NODE_TARGET, static_cast<uint32_t>(n->target_id), s))
        return 0;
    for (const VfkTrack* t = n->tracks; t; t = t->next)
        if (!write_track(t, s))
            return 0;
    return vyk_chunk_end(&c, s);
}

void collect_ids(const VfkNode* n, std::unordered_set<int>* ids)
{
    for (; n; n = n->next) {
        ids->insert(n->id);
        collect_ids(n->children, ids);
    }
}

bool has_image(const VfkTexture* t)
{
    return t->image && t->image->width == t->width && t->image->height == t->height;
}

// The texture's container: its kind's leaf, or the shader container.
int write_texture(VfkTexture* t, VykStream* s)
{
    VykChunk c{};
    if (t->kind == VFK_TEXKIND_SHADER) {
        if (!vyk_chunk_begin(&c, VFK_SHADER, s) || !write_record_header(t->id, t->name, s))
            return 0;
        if (!vyk_string_is_empty(t->file_name) && !vyk_chunk_write_string(VFK_SHADER_NAME, t->file_name, s))
            return 0;
        const int n = t->shader_data ? t->shader_size : 0;
        if (n < 0 || !write_header(VFK_SHADER_DATA, static_cast<uint32_t>(n + 12), s) || !vyk_stream_write_u32(s, static_cast<uint32_t>(n))
            || vyk_stream_write(s, t->shader_data, n) != n)
            return 0;
        t->pending = 1;
        return vyk_chunk_end(&c, s);
    }
    if (!vyk_chunk_begin(&c, VFK_TEXTURE, s) || !write_record_header(t->id, t->name, s))
        return 0;
    switch (t->kind) {
    case VFK_TEXKIND_RAW:
    case VFK_TEXKIND_JPEG:
        if (!has_image(t) || !write_header(t->kind == VFK_TEXKIND_RAW ? VFK_TEXTURE_RGBA_DATA : VFK_TEXTURE_JPEG_DATA, 16, s)
            || !vyk_stream_write_u32(s, static_cast<uint32_t>(t->width)) || !vyk_stream_write_u32(s, static_cast<uint32_t>(t->height)))
            return 0;
        break;
    case VFK_TEXKIND_PDCT: {
        t->quality = vfk_pdct_quality(t->quality);
        vfk_pdct_free(t->pdct);
        t->pdct = has_image(t) ? vfk_pdct_new(t->width, t->height) : nullptr;
        if (!t->pdct || !vfk_pdct_encode(t->pdct, t->image, t->quality) || !vfk_pdct_write_data(t->pdct, s))
            return 0;
        break;
    }
    case VFK_TEXKIND_FILE:
        if (!vyk_chunk_write_string(VFK_TEXTURE_FILE_DATA, t->file_name, s))
            return 0;
        break;
    default:
        return 0;
    }
    t->pending = 1;
    return vyk_chunk_end(&c, s);
}

enum { kDone = 0, kMore = 1, kFailed = -1 };

int write_update(VfkTexture* t, VykStream* s)
{
    t->pending = 0;
    switch (t->kind) {
    case VFK_TEXKIND_RAW: {
        const int64_t bytes = 4 * static_cast<int64_t>(t->width) * t->height;
        if (bytes + 12 > 0xFFFFFFFFll)
            return kFailed;
        VykImage* rgba = t->image->format == VYK_PIXEL_RGBA32 ? nullptr : vyk_image_convert(t->image, VYK_PIXEL_RGBA32);
        const VykImage* image = rgba ? rgba : t->image;
        const bool ok = image->format == VYK_PIXEL_RGBA32
            && write_header(VFK_TEXTURE_RGBA_UPD_DATA, static_cast<uint32_t>(bytes + 12), s)
            && vyk_stream_write_u32(s, static_cast<uint32_t>(t->id)) && vyk_stream_write(s, image->pixels, bytes) == bytes;
        vyk_image_free(rgba);
        return ok ? kDone : kFailed;
    }
    case VFK_TEXKIND_JPEG: {
        VykStream* jpeg = vyk_memstream_new(nullptr, 65536);
        bool ok = jpeg && vyk_image_write_jpeg(t->image, jpeg, t->quality);
        const int64_t n = ok ? vyk_memstream_get_size(jpeg) : 0;
        ok = ok && n + 16 <= 0xFFFFFFFFll && write_header(VFK_TEXTURE_JPEG_UPD_DATA, static_cast<uint32_t>(n + 16), s)
            && vyk_stream_write_u32(s, static_cast<uint32_t>(t->id)) && vyk_stream_write_u32(s, static_cast<uint32_t>(n))
            && vyk_stream_write(s, vyk_memstream_get_data(jpeg), n) == n;
        vyk_memstream_free(jpeg);
        return ok ? kDone : kFailed;
    }
    case VFK_TEXKIND_PDCT: {
        const int ok = vfk_pdct_write_update(t->pdct, static_cast<uint32_t>(t->id), s);
        vfk_pdct_free(t->pdct);
        t->pdct = nullptr;
        return ok ? kDone : kFailed;
    }
    default:
        return kDone;
    }
}

int write_body(VfkDocument* doc, VykStream* z)
{
    VykChunk top{};
    if (!vyk_chunk_begin(&top, VFK_MAGIC, z))
        return 0;
    vyk_stream_progress_set(z, 0.1);
    if (doc->version != 0 && !vyk_chunk_write_u32(VFK_VERSION, doc->version, z))
        return 0;
    if (!vyk_string_is_empty(doc->info) && !vyk_chunk_write_string(VFK_INFO, doc->info, z))
        return 0;
    if (doc->pid_count > 0 && doc->pid_words) {
        if (!write_header(VFK_PIDDATA, static_cast<uint32_t>(4 * static_cast<int64_t>(doc->pid_count) + 12), z)
            || !vyk_stream_write_u32(z, static_cast<uint32_t>(doc->pid_count)))
            return 0;
        for (int i = 0; i < doc->pid_count; ++i) {
            const uint32_t w = doc->pid_words[i];
            const uint8_t le[4] = { uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24) };
            if (vyk_stream_write(z, le, 4) != 4)
                return 0;
        }
    }
    if (doc->animation != -1
        && !(write_header(VFK_ANIMATION, 28, z) && vyk_stream_write_u32(z, static_cast<uint32_t>(doc->animation))
            && write_reals(z, doc->animation_params, 4)))
        return 0;
    vyk_stream_progress_set(z, 0.2);
    std::unordered_set<int> ids;
    collect_ids(doc->nodes, &ids);
    for (VfkNode* n = doc->nodes; n; n = n->next)
        if (!write_node(n, ids, 1, z))
            return 0;
    vyk_stream_progress_set(z, 0.3);
    for (const VfkCamera* c = doc->cameras; c; c = c->next)
        if (!write_camera(c, z))
            return 0;
    vyk_stream_progress_set(z, 0.4);
    for (const VfkLight* l = doc->lights; l; l = l->next)
        if (!write_light(l, z))
            return 0;
    vyk_stream_progress_set(z, 0.5);
    for (const VfkMaterial* m = doc->materials; m; m = m->next)
        if (!write_material(m, z))
            return 0;
    vyk_stream_progress_set(z, 0.6);
    for (const VfkMesh* m = doc->meshes; m; m = m->next)
        if (!write_mesh(m, z))
            return 0;
    vyk_stream_progress_set(z, 0.7);
    for (VfkTexture* t = doc->textures; t; t = t->next)
        if (!write_texture(t, z))
            return 0;
    for (bool more = true; more;) {
        more = false;
        for (VfkTexture* t = doc->textures; t; t = t->next) {
            if (!t->pending)
                continue;
            const int r = write_update(t, z);
            if (r == kFailed)
                return 0;
            more = more || r == kMore;
        }
    }
    return vyk_chunk_end(&top, z);
}

} // namespace

int vfk_document_write(VfkDocument* doc, VykStream* stream)
{
    if (!doc || !stream)
        return 0;
    const int order = vyk_stream_set_byte_order(stream, 0);
    vyk_stream_progress_push(stream, 0.0, 1.0);
    int ok = 0;
    if (!doc->settings && vyk_stream_write_u32(stream, VFK_MAGIC)) {
        VykStream* z = vfk_zstream_open(stream, 0);
        if (z) {
            vyk_stream_set_progress(z, vyk_stream_get_progress(stream));
            ok = write_body(doc, z);
            ok = vfk_zstream_close(z) && ok;
        }
    }
    vyk_stream_progress_pop(stream);
    vyk_stream_set_byte_order(stream, order);
    return ok;
}

int vfk_document_save(VfkDocument* doc, const char* path)
{
    if (!doc || !path)
        return 0;
    vfk_document_renumber(doc);
    VykStream* file = vyk_filestream_open_replace(path);
    if (!file)
        return 0;
    if (!vfk_document_write(doc, file)) {
        vyk_filestream_close(file);
        return 0;
    }
    return vyk_filestream_commit(file);
}

VfkDocument* vfk_document_load(const char* path)
{
    VykStream* file = path ? vyk_filestream_open(path, 0) : nullptr;
    if (!file)
        return nullptr;
    VfkDocument* doc = vfk_document_new();
    if (doc && !vfk_document_read(doc, file)) {
        vfk_document_free(doc);
        doc = nullptr;
    }
    vyk_filestream_close(file);
    return doc;
}

const char* vfk_chunk_name(uint32_t tag)
{
    struct Entry {
        uint32_t tag;
        const char* name;
    };
    static const Entry names[] = {
        { VFK_MAGIC, "VFK_MAGIC" }, { VFK_VERSION, "VFK_VERSION" }, { VFK_NAME, "VFK_NAME" }, { VFK_ID, "VFK_ID" },
        { VFK_INFO_LATIN1, "VFK_INFO_LATIN1" }, { VFK_PIDDATA, "VFK_PIDDATA" }, { VFK_INFO, "VFK_INFO" },
        { VFK_ANIMATION, "VFK_ANIMATION" }, { VFK_MATERIAL, "VFK_MATERIAL" },
        { VFK_MATERIAL_SHADING, "VFK_MATERIAL_SHADING" }, { VFK_MATERIAL_AMBIENT, "VFK_MATERIAL_AMBIENT" },
        { VFK_MATERIAL_DIFFUSE, "VFK_MATERIAL_DIFFUSE" }, { VFK_MATERIAL_SPECULAR, "VFK_MATERIAL_SPECULAR" },
        { VFK_MATERIAL_SPEC_PARAM, "VFK_MATERIAL_SPEC_PARAM" },
        { VFK_MATERIAL_TRANSPARENCY, "VFK_MATERIAL_TRANSPARENCY" }, { VFK_MATERIAL_TEX_MAP, "VFK_MATERIAL_TEX_MAP" },
        { VFK_MATERIAL_ENV_MAP, "VFK_MATERIAL_ENV_MAP" }, { VFK_TEXTURE, "VFK_TEXTURE" },
        { VFK_TEXTURE_FILE_DATA, "VFK_TEXTURE_FILE_DATA" }, { VFK_TEXTURE_RGBA_DATA, "VFK_TEXTURE_RGBA_DATA" },
        { VFK_TEXTURE_RGBA_UPD_DATA, "VFK_TEXTURE_RGBA_UPD_DATA" }, { VFK_TEXTURE_JPEG_DATA, "VFK_TEXTURE_JPEG_DATA" },
        { VFK_TEXTURE_JPEG_UPD_DATA, "VFK_TEXTURE_JPEG_UPD_DATA" }, { VFK_TEXTURE_PDCT_DATA, "VFK_TEXTURE_PDCT_DATA" },
        { VFK_TEXTURE_PDCT_UPD_DATA, "VFK_TEXTURE_PDCT_UPD_DATA" }, { VFK_SHADER, "VFK_SHADER" },
        { VFK_SHADER_NAME, "VFK_SHADER_NAME" }, { VFK_SHADER_DATA, "VFK_SHADER_DATA" }, { VFK_MESH, "VFK_MESH" },
        { VFK_MESH_HEADER, "VFK_MESH_HEADER" }, { VFK_MESH_COLOR, "VFK_MESH_COLOR" },
        { VFK_MESH_VERTICES, "VFK_MESH_VERTICES" }, { VFK_MESH_VERTICES_QUANT, "VFK_MESH_VERTICES_QUANT" },
        { VFK_MESH_TRIANGLES, "VFK_MESH_TRIANGLES" }, { VFK_MESH_TEXCOORDS, "VFK_MESH_TEXCOORDS" },
        { VFK_CAMERA, "VFK_CAMERA" }, { VFK_CAMERA_FOV, "VFK_CAMERA_FOV" }, { VFK_CAMERA_NEAR_FAR, "VFK_CAMERA_NEAR_FAR" },
        { VFK_LIGHT, "VFK_LIGHT" }, { VFK_LIGHT_COLOR, "VFK_LIGHT_COLOR" }, { VFK_LIGHT_SPOT_LIGHT, "VFK_LIGHT_SPOT_LIGHT" },
        { VFK_LIGHT_OFF, "VFK_LIGHT_OFF" }, { VFK_LIGHT_MULTIPLIER, "VFK_LIGHT_MULTIPLIER" },
        { VFK_LIGHT_FALLOFF, "VFK_LIGHT_FALLOFF" }, { VFK_LIGHT_ANGLES, "VFK_LIGHT_ANGLES" },
        { VFK_LIGHT_RANGES, "VFK_LIGHT_RANGES" }, { VFK_NODE, "VFK_NODE" }, { VFK_NODE_HEADER, "VFK_NODE_HEADER" },
        { VFK_NODE_PIVOT, "VFK_NODE_PIVOT" }, { VFK_NODE_BOUNDING_BOX, "VFK_NODE_BOUNDING_BOX" },
        { VFK_NODE_KINEMATIC, "VFK_NODE_KINEMATIC" }, { VFK_NODE_TARGET, "VFK_NODE_TARGET" }, { VFK_TRACK, "VFK_TRACK" },
        { VFK_TRACK_HEADER, "VFK_TRACK_HEADER" }, { VFK_TRACK_KEY_1D, "VFK_TRACK_KEY_1D" },
        { VFK_TRACK_KEY_2D, "VFK_TRACK_KEY_2D" }, { VFK_TRACK_KEY_3D, "VFK_TRACK_KEY_3D" },
    };
    for (const Entry& e : names)
        if (e.tag == tag)
            return e.name;
    return "***UNKNOWN***";
}

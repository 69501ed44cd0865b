#include "webviewer/document.h"

#include "libvyk/core.h"
#include "libvyk/debug.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/mem.h"
#include "libvyk/pool.h"
#include "libvyk/ustring.h"
#include "webviewer/pdct.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

int g_init = 0;

void vfk_exit(void)
{
    g_init = 0;
}

// One pool per record type, made on first use and owned by the foundation's core.
VykPool* g_document_pool = nullptr;
VykPool* g_material_pool = nullptr;
VykPool* g_texture_pool = nullptr;
VykPool* g_mesh_pool = nullptr;
VykPool* g_camera_pool = nullptr;
VykPool* g_light_pool = nullptr;
VykPool* g_node_pool = nullptr;
VykPool* g_track_pool = nullptr;
VykPool* g_key_pool = nullptr;
VykPool* g_settings_pool = nullptr;

template <typename T> T* pool_new(VykPool** slot)
{
    vyk_pool_new_once(slot, sizeof(T), 64 * 1024);
    void* atom = *slot ? vyk_pool_alloc(*slot) : nullptr;
    if (!atom)
        return nullptr;
    std::memset(atom, 0, sizeof(T));
    return static_cast<T*>(atom);
}

// Records with a name: the string is made with the record; a failure frees the atom again.
template <typename T> T* pool_new_named(VykPool** slot)
{
    T* r = pool_new<T>(slot);
    if (!r)
        return nullptr;
    r->name = vyk_string_new();
    if (!r->name) {
        vyk_pool_dealloc(*slot, r);
        return nullptr;
    }
    return r;
}

template <typename T> void list_append(T** head, T* item)
{
    if (!item)
        return;
    item->next = nullptr;
    T** link = head;
    while (*link)
        link = &(*link)->next;
    *link = item;
}

template <typename T> int list_remove(T** head, T* item)
{
    for (T** link = head; *link; link = &(*link)->next)
        if (*link == item) {
            *link = item->next;
            item->next = nullptr;
            return 1;
        }
    return 0;
}

template <typename T> T* list_find(T* head, int id)
{
    for (T* r = head; r; r = r->next)
        if (r->id == id)
            return r;
    return nullptr;
}

template <typename T> T* list_find_name(T* head, const VykString* name)
{
    for (T* r = head; r; r = r->next)
        if (vyk_string_compare(r->name, name) == 0)
            return r;
    return nullptr;
}

void init_map(VfkMap* map)
{
    std::memset(map, 0, sizeof(*map));
    map->amount = 1.0;
}

// Resizes a heap array of count * stride doubles (or bytes of one element) keeping the prefix;
// new elements are zero.
template <typename T> int resize_array(T** array, int* count, int new_count, int stride)
{
    if (new_count < 0)
        return 0;
    const size_t bytes = static_cast<size_t>(new_count) * static_cast<size_t>(stride) * sizeof(T);
    if (new_count == 0) {
        vyk_mem_free(*array);
        *array = nullptr;
        *count = 0;
        return 1;
    }
    T* grown = static_cast<T*>(vyk_mem_realloc(*array, bytes));
    if (!grown)
        return 0;
    if (new_count > *count)
        std::memset(grown + static_cast<size_t>(*count) * stride, 0,
            static_cast<size_t>(new_count - *count) * stride * sizeof(T));
    *array = grown;
    *count = new_count;
    return 1;
}

template <typename T> int set_array(T** array, int* count, int new_count, int stride, const T* source)
{
    if (new_count < 0 || (new_count > 0 && !source))
        return 0;
    if (!resize_array(array, count, new_count, stride))
        return 0;
    if (new_count > 0)
        std::memcpy(*array, source, static_cast<size_t>(new_count) * stride * sizeof(T));
    return 1;
}

template <typename T> int get_array(const T* array, int count, int wanted, int stride, T* out)
{
    if (wanted != count || (count > 0 && !out))
        return 0;
    if (count > 0)
        std::memcpy(out, array, static_cast<size_t>(count) * stride * sizeof(T));
    return 1;
}

void free_node_list(VfkNode* node)
{
    while (node) {
        VfkNode* next = node->next;
        vfk_node_free(node);
        node = next;
    }
}

void number_nodes(VfkNode* node, int* next, std::unordered_map<int, int>* map)
{
    for (; node; node = node->next) {
        map->emplace(node->id, *next);
        node->id = (*next)++;
        number_nodes(node->children, next, map);
    }
}

void remap_node_refs(VfkNode* node, const std::unordered_map<int, int>& nodes,
    const std::unordered_map<int, int>& meshes)
{
    for (; node; node = node->next) {
        if (node->target_id != 0) {
            auto it = nodes.find(node->target_id);
            if (it != nodes.end())
                node->target_id = it->second;
        }
        auto it = meshes.find(node->object_id);
        if (it != meshes.end())
            node->object_id = it->second;
        remap_node_refs(node->children, nodes, meshes);
    }
}

VfkNode* find_node(VfkNode* node, int id)
{
    for (; node; node = node->next) {
        if (node->id == id)
            return node;
        if (VfkNode* found = find_node(node->children, id))
            return found;
    }
    return nullptr;
}

VfkNode* find_node_name(VfkNode* node, const VykString* name)
{
    for (; node; node = node->next) {
        if (vyk_string_compare(node->name, name) == 0)
            return node;
        if (VfkNode* found = find_node_name(node->children, name))
            return found;
    }
    return nullptr;
}

void dump_nodes(const VfkNode* node, int depth)
{
    for (; node; node = node->next) {
        char* name = vyk_string_to_latin1_dup(node->name);
        std::string indent(static_cast<size_t>(depth) * 2, ' ');
        vyk_debug_print("%s[%s] type=%d\n", indent.c_str(), name ? name : "", node->type);
        vyk_mem_free(name);
        dump_nodes(node->children, depth + 1);
    }
}

VfkNode* clone_node(const VfkNode* node, int* next_id)
{
    VfkNode* copy = pool_new_named<VfkNode>(&g_node_pool);
    if (!copy)
        return nullptr;
    VykString* name = copy->name;
    *copy = *node;
    copy->name = name;
    vyk_string_assign(copy->name, node->name);
    copy->next = copy->parent = copy->children = nullptr;
    copy->tracks = nullptr;
    copy->id = (*next_id)++;
    VfkTrack** track_link = &copy->tracks;
    for (const VfkTrack* t = node->tracks; t; t = t->next) {
        VfkTrack* tc = vfk_track_clone(t);
        if (!tc) {
            vfk_node_free(copy);
            return nullptr;
        }
        *track_link = tc;
        track_link = &tc->next;
    }
    VfkNode** child_link = &copy->children;
    for (const VfkNode* c = node->children; c; c = c->next) {
        VfkNode* cc = clone_node(c, next_id);
        if (!cc) {
            vfk_node_free(copy);
            return nullptr;
        }
        cc->parent = copy;
        *child_link = cc;
        child_link = &cc->next;
    }
    return copy;
}

} // namespace

int vfk_init(void)
{
    if (g_init)
        return g_init;
    g_init = 1;
    g_init &= vyk_init();
    vyk_atexit(vfk_exit);
    return g_init;
}

VfkDocument* vfk_document_new(void)
{
    VfkDocument* doc = pool_new<VfkDocument>(&g_document_pool);
    if (!doc)
        return nullptr;
    doc->info = vyk_string_new();
    if (!doc->info) {
        vyk_pool_dealloc(g_document_pool, doc);
        return nullptr;
    }
    doc->version = 0x10400;
    doc->settings_value = -1;
    doc->animation = -1;
    return doc;
}

void vfk_document_free(VfkDocument* doc)
{
    if (!doc)
        return;
    vyk_string_free(doc->info);
    vyk_mem_free(doc->pid_words);
    vfk_settings_free(doc->settings);
    for (VfkMaterial* r = doc->materials; r;) {
        VfkMaterial* next = r->next;
        vfk_material_free(r);
        r = next;
    }
    for (VfkTexture* r = doc->textures; r;) {
        VfkTexture* next = r->next;
        vfk_texture_free(r);
        r = next;
    }
    for (VfkMesh* r = doc->meshes; r;) {
        VfkMesh* next = r->next;
        vfk_mesh_free(r);
        r = next;
    }
    for (VfkCamera* r = doc->cameras; r;) {
        VfkCamera* next = r->next;
        vfk_camera_free(r);
        r = next;
    }
    for (VfkLight* r = doc->lights; r;) {
        VfkLight* next = r->next;
        vfk_light_free(r);
        r = next;
    }
    free_node_list(doc->nodes);
    vyk_pool_dealloc(g_document_pool, doc);
}

uint32_t vfk_make_version(uint32_t* out, int major, int minor, int patch)
{
    const uint32_t v = (static_cast<uint32_t>(major) << 16) | ((static_cast<uint32_t>(minor) & 0xFF) << 8)
        | (static_cast<uint32_t>(patch) & 0xFF);
    if (out)
        *out = v;
    return v;
}

int vfk_document_set_pid_data(VfkDocument* doc, int count, const uint32_t* words)
{
    if (!doc)
        return 0;
    vyk_mem_free(doc->pid_words);
    doc->pid_words = nullptr;
    doc->pid_count = 0;
    if (count <= 0 || !words)
        return 1;
    doc->pid_words = static_cast<uint32_t*>(vyk_mem_alloc(static_cast<size_t>(count) * 4));
    if (!doc->pid_words)
        return 0;
    std::memcpy(doc->pid_words, words, static_cast<size_t>(count) * 4);
    doc->pid_count = count;
    return 1;
}

VfkSettings* vfk_settings_new(void)
{
    return pool_new_named<VfkSettings>(&g_settings_pool);
}

void vfk_settings_free(VfkSettings* settings)
{
    if (!settings)
        return;
    vyk_string_free(settings->name);
    vyk_pool_dealloc(g_settings_pool, settings);
}

void vfk_document_set_settings(VfkDocument* doc, VfkSettings* settings)
{
    if (!doc)
        return;
    if (doc->settings != settings)
        vfk_settings_free(doc->settings);
    doc->settings = settings;
}

void vfk_document_renumber(VfkDocument* doc)
{
    if (!doc)
        return;
    std::unordered_map<int, int> materials, textures, meshes, nodes;
    int n = 1;
    for (VfkMaterial* r = doc->materials; r; r = r->next) {
        materials.emplace(r->id, n);
        r->id = n++;
    }
    n = 1;
    for (VfkTexture* r = doc->textures; r; r = r->next) {
        textures.emplace(r->id, n);
        r->id = n++;
    }
    n = 1;
    for (VfkMesh* r = doc->meshes; r; r = r->next) {
        meshes.emplace(r->id, n);
        r->id = n++;
    }
    n = 1;
    number_nodes(doc->nodes, &n, &nodes);

    for (VfkMaterial* r = doc->materials; r; r = r->next)
        for (VfkMap* map : { &r->tex_map, &r->env_map })
            if (map->texture_id != 0) {
                auto it = textures.find(map->texture_id);
                if (it != textures.end())
                    map->texture_id = it->second;
            }
    for (VfkMesh* r = doc->meshes; r; r = r->next)
        for (int i = 0; i < r->triangle_count; ++i) {
            auto it = materials.find(r->triangles[i].material);
            if (it != materials.end())
                r->triangles[i].material = it->second;
        }
    remap_node_refs(doc->nodes, nodes, meshes);
}

void vfk_document_use_texture_files(VfkDocument* doc, const char* prefix, const char* extension)
{
    if (!doc)
        return;
    int n = 0;
    for (VfkTexture* t = doc->textures; t; t = t->next) {
        if (t->kind == VFK_TEXKIND_NONE || t->kind == VFK_TEXKIND_FILE)
            continue;
        std::string name = std::string(prefix ? prefix : "") + std::to_string(n++) + "."
            + (extension ? extension : "");
        if (vyk_string_set_utf8(t->file_name, static_cast<int>(name.size()), name.data()) < 0)
            vyk_string_set_latin1(t->file_name, name.c_str());
        t->kind = VFK_TEXKIND_FILE;
    }
}

void vfk_document_add_material(VfkDocument* doc, VfkMaterial* r)
{
    if (doc)
        list_append(&doc->materials, r);
}
int vfk_document_remove_material(VfkDocument* doc, VfkMaterial* r)
{
    return doc ? list_remove(&doc->materials, r) : 0;
}
VfkMaterial* vfk_document_find_material(const VfkDocument* doc, int id)
{
    return doc ? list_find(doc->materials, id) : nullptr;
}
VfkMaterial* vfk_document_find_material_by_name(const VfkDocument* doc, const VykString* name)
{
    return doc ? list_find_name(doc->materials, name) : nullptr;
}
void vfk_document_add_texture(VfkDocument* doc, VfkTexture* r)
{
    if (doc)
        list_append(&doc->textures, r);
}
int vfk_document_remove_texture(VfkDocument* doc, VfkTexture* r)
{
    return doc ? list_remove(&doc->textures, r) : 0;
}
VfkTexture* vfk_document_find_texture(const VfkDocument* doc, int id)
{
    return doc ? list_find(doc->textures, id) : nullptr;
}
VfkTexture* vfk_document_find_texture_by_name(const VfkDocument* doc, const VykString* name)
{
    return doc ? list_find_name(doc->textures, name) : nullptr;
}
void vfk_document_add_mesh(VfkDocument* doc, VfkMesh* r)
{
    if (doc)
        list_append(&doc->meshes, r);
}
int vfk_document_remove_mesh(VfkDocument* doc, VfkMesh* r)
{
    return doc ? list_remove(&doc->meshes, r) : 0;
}
VfkMesh* vfk_document_find_mesh(const VfkDocument* doc, int id)
{
    return doc ? list_find(doc->meshes, id) : nullptr;
}
VfkMesh* vfk_document_find_mesh_by_name(const VfkDocument* doc, const VykString* name)
{
    return doc ? list_find_name(doc->meshes, name) : nullptr;
}
void vfk_document_add_camera(VfkDocument* doc, VfkCamera* r)
{
    if (doc)
        list_append(&doc->cameras, r);
}
int vfk_document_remove_camera(VfkDocument* doc, VfkCamera* r)
{
    return doc ? list_remove(&doc->cameras, r) : 0;
}
VfkCamera* vfk_document_find_camera(const VfkDocument* doc, int id)
{
    return doc ? list_find(doc->cameras, id) : nullptr;
}
VfkCamera* vfk_document_find_camera_by_name(const VfkDocument* doc, const VykString* name)
{
    return doc ? list_find_name(doc->cameras, name) : nullptr;
}
void vfk_document_add_light(VfkDocument* doc, VfkLight* r)
{
    if (doc)
        list_append(&doc->lights, r);
}
int vfk_document_remove_light(VfkDocument* doc, VfkLight* r)
{
    return doc ? list_remove(&doc->lights, r) : 0;
}
VfkLight* vfk_document_find_light(const VfkDocument* doc, int id)
{
    return doc ? list_find(doc->lights, id) : nullptr;
}
VfkLight* vfk_document_find_light_by_name(const VfkDocument* doc, const VykString* name)
{
    return doc ? list_find_name(doc->lights, name) : nullptr;
}

void vfk_document_add_node(VfkDocument* doc, VfkNode* node, VfkNode* parent)
{
    if (!doc || !node)
        return;
    if (parent) {
        vfk_node_add_child(parent, node);
        return;
    }
    node->parent = nullptr;
    list_append(&doc->nodes, node);
}

int vfk_document_remove_node(VfkDocument* doc, VfkNode* node)
{
    if (!doc || !node)
        return 0;
    if (node->parent)
        return vfk_node_remove_child(node->parent, node);
    return list_remove(&doc->nodes, node);
}

VfkNode* vfk_document_find_node(const VfkDocument* doc, int id)
{
    return doc ? find_node(doc->nodes, id) : nullptr;
}

VfkNode* vfk_document_find_node_by_name(const VfkDocument* doc, const VykString* name)
{
    return doc ? find_node_name(doc->nodes, name) : nullptr;
}

void vfk_document_dump_nodes(const VfkDocument* doc)
{
    if (doc)
        dump_nodes(doc->nodes, 0);
}

VfkMaterial* vfk_material_new(int id)
{
    VfkMaterial* m = pool_new_named<VfkMaterial>(&g_material_pool);
    if (!m)
        return nullptr;
    m->id = id;
    m->shading = 1;
    for (int i = 0; i < 3; ++i)
        m->diffuse[i] = m->specular[i] = 1.0f;
    m->spec_param[0] = m->spec_param[1] = 1.0;
    init_map(&m->tex_map);
    init_map(&m->env_map);
    return m;
}

VfkMaterial* vfk_material_clone(const VfkMaterial* material, int id)
{
    if (!material)
        return nullptr;
    VfkMaterial* m = vfk_material_new(id);
    if (!m)
        return nullptr;
    VykString* name = m->name;
    *m = *material;
    m->next = nullptr;
    m->id = id;
    m->name = name;
    vyk_string_assign(m->name, material->name);
    return m;
}

void vfk_material_free(VfkMaterial* material)
{
    if (!material)
        return;
    vyk_string_free(material->name);
    vyk_pool_dealloc(g_material_pool, material);
}

VfkTexture* vfk_texture_new(int id)
{
    VfkTexture* t = pool_new_named<VfkTexture>(&g_texture_pool);
    if (!t)
        return nullptr;
    t->file_name = vyk_string_new();
    if (!t->file_name) {
        vyk_string_free(t->name);
        vyk_pool_dealloc(g_texture_pool, t);
        return nullptr;
    }
    t->id = id;
    t->quality = 70;
    return t;
}

void vfk_texture_free(VfkTexture* texture)
{
    if (!texture)
        return;
    vyk_string_free(texture->name);
    vyk_string_free(texture->file_name);
    vyk_image_free(texture->image);
    vfk_pdct_free(texture->pdct);
    vyk_mem_free(texture->shader_data);
    vyk_pool_dealloc(g_texture_pool, texture);
}

int vfk_texture_set_rgba(VfkTexture* texture, int width, int height, const uint8_t* pixels)
{
    if (!texture || width < 0 || height < 0 || (!pixels && width > 0 && height > 0))
        return 0;
    VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, width, height);
    if (!image)
        return 0;
    if (width > 0 && height > 0)
        std::memcpy(image->pixels, pixels, static_cast<size_t>(width) * height * 4);
    vyk_image_free(texture->image);
    texture->image = image;
    texture->width = width;
    texture->height = height;
    return 1;
}

int vfk_texture_get_rgba_rows(const VfkTexture* texture, int width, int rows, uint8_t* out)
{
    if (!texture || !texture->image || width < 0 || rows < 0 || width > texture->image->width
        || rows > texture->image->height || (!out && width > 0 && rows > 0))
        return 0;
    const VykImage* source = texture->image;
    VykImage* converted = nullptr;
    if (source->format != VYK_PIXEL_RGBA32) {
        converted = vyk_image_convert(source, VYK_PIXEL_RGBA32);
        if (!converted)
            return 0;
        source = converted;
    }
    for (int y = 0; y < rows; ++y)
        std::memcpy(out + static_cast<size_t>(y) * width * 4,
            source->pixels + static_cast<size_t>(y) * source->width * 4, static_cast<size_t>(width) * 4);
    vyk_image_free(converted);
    return 1;
}

void vfk_texture_average_color(const VfkTexture* texture, float colour[3])
{
    if (!colour)
        return;
    colour[0] = colour[1] = colour[2] = 0.0f;
    if (!texture || !texture->image || texture->image->width <= 0 || texture->image->height <= 0)
        return;
    const VykImage* source = texture->image;
    VykImage* converted = nullptr;
    if (source->format != VYK_PIXEL_RGBA32) {
        converted = vyk_image_convert(source, VYK_PIXEL_RGBA32);
        if (!converted)
            return;
        source = converted;
    }
    uint64_t sum[3] = { 0, 0, 0 }, count = 0;
    const size_t n = static_cast<size_t>(source->width) * source->height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = source->pixels + 4 * i;
        if ((p[0] | p[1] | p[2]) == 0)
            continue;
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        ++count;
    }
    vyk_image_free(converted);
    if (count == 0)
        return;
    for (int c = 0; c < 3; ++c)
        colour[c] = static_cast<float>(static_cast<double>(sum[c]) / static_cast<double>(count) / 256.0);
}

VfkMesh* vfk_mesh_new(int id)
{
    VfkMesh* m = pool_new_named<VfkMesh>(&g_mesh_pool);
    if (!m)
        return nullptr;
    m->id = id;
    m->color[0] = m->color[1] = m->color[2] = 0.8f;
    m->quant_bits = 16;
    return m;
}

VfkMesh* vfk_mesh_clone(const VfkMesh* mesh, int id)
{
    if (!mesh)
        return nullptr;
    VfkMesh* m = vfk_mesh_new(id);
    if (!m)
        return nullptr;
    std::memcpy(m->color, mesh->color, sizeof(m->color));
    if (!vfk_mesh_set_vertices(m, mesh->vertex_count, mesh->vertices)
        || !vfk_mesh_set_triangles(m, mesh->triangle_count, mesh->triangles)
        || !vfk_mesh_set_texcoords(m, mesh->texcoord_count, mesh->texcoords)) {
        vfk_mesh_free(m);
        return nullptr;
    }
    return m;
}

void vfk_mesh_free(VfkMesh* mesh)
{
    if (!mesh)
        return;
    vyk_string_free(mesh->name);
    vyk_mem_free(mesh->vertices);
    vyk_mem_free(mesh->triangles);
    vyk_mem_free(mesh->texcoords);
    vyk_pool_dealloc(g_mesh_pool, mesh);
}

int vfk_mesh_set_vertices(VfkMesh* mesh, int count, const double* xyz)
{
    return mesh ? set_array(&mesh->vertices, &mesh->vertex_count, count, 3, xyz) : 0;
}
int vfk_mesh_get_vertices(const VfkMesh* mesh, int count, double* xyz)
{
    return mesh ? get_array(mesh->vertices, mesh->vertex_count, count, 3, xyz) : 0;
}
int vfk_mesh_resize_vertices(VfkMesh* mesh, int count)
{
    return mesh ? resize_array(&mesh->vertices, &mesh->vertex_count, count, 3) : 0;
}
int vfk_mesh_set_triangles(VfkMesh* mesh, int count, const VfkTriangle* triangles)
{
    return mesh ? set_array(&mesh->triangles, &mesh->triangle_count, count, 1, triangles) : 0;
}
int vfk_mesh_get_triangles(const VfkMesh* mesh, int count, VfkTriangle* triangles)
{
    return mesh ? get_array(mesh->triangles, mesh->triangle_count, count, 1, triangles) : 0;
}
int vfk_mesh_resize_triangles(VfkMesh* mesh, int count)
{
    return mesh ? resize_array(&mesh->triangles, &mesh->triangle_count, count, 1) : 0;
}
int vfk_mesh_set_texcoords(VfkMesh* mesh, int count, const double* uv)
{
    return mesh ? set_array(&mesh->texcoords, &mesh->texcoord_count, count, 2, uv) : 0;
}
int vfk_mesh_get_texcoords(const VfkMesh* mesh, int count, double* uv)
{
    return mesh ? get_array(mesh->texcoords, mesh->texcoord_count, count, 2, uv) : 0;
}
int vfk_mesh_resize_texcoords(VfkMesh* mesh, int count)
{
    return mesh ? resize_array(&mesh->texcoords, &mesh->texcoord_count, count, 2) : 0;
}

int vfk_mesh_split_texcoords(VfkMesh* mesh)
{
    if (!mesh)
        return 0;
    for (int i = 0; i < mesh->triangle_count; ++i)
        for (int c = 0; c < 3; ++c) {
            const VfkTriangle& tri = mesh->triangles[i];
            if (tri.v[c] < 0 || tri.v[c] >= mesh->vertex_count || tri.t[c] < 0 || tri.t[c] >= mesh->texcoord_count)
                return 0;
        }
    struct Pairing {
        int texcoord;
        int vertex;
    };
    // Pairings of each original vertex, in the order they were made.
    std::vector<std::vector<Pairing>> pairs(static_cast<size_t>(mesh->vertex_count));
    std::vector<double> added; // positions of appended vertices
    std::vector<VfkTriangle> triangles(mesh->triangles, mesh->triangles + mesh->triangle_count);
    int next_vertex = mesh->vertex_count;
    for (VfkTriangle& tri : triangles)
        for (int c = 0; c < 3; ++c) {
            const int v = tri.v[c], t = tri.t[c];
            std::vector<Pairing>& list = pairs[static_cast<size_t>(v)];
            if (list.empty()) {
                list.push_back({ t, v });
                continue;
            }
            const double u0 = mesh->texcoords[2 * t], v0 = mesh->texcoords[2 * t + 1];
            int found = -1;
            for (const Pairing& p : list) {
                const double du = mesh->texcoords[2 * p.texcoord] - u0;
                const double dv = mesh->texcoords[2 * p.texcoord + 1] - v0;
                if (du * du + dv * dv < 1e-8) {
                    found = p.vertex;
                    break;
                }
            }
            if (found < 0) {
                if (next_vertex == INT32_MAX)
                    return 0;
                found = next_vertex++;
                list.push_back({ t, found });
                added.insert(added.end(), mesh->vertices + 3 * v, mesh->vertices + 3 * v + 3);
            }
            tri.v[c] = found;
        }
    const int old_count = mesh->vertex_count;
    if (!vfk_mesh_resize_vertices(mesh, next_vertex))
        return 0;
    if (!added.empty())
        std::memcpy(mesh->vertices + 3 * static_cast<size_t>(old_count), added.data(), added.size() * sizeof(double));
    std::memcpy(mesh->triangles, triangles.data(), triangles.size() * sizeof(VfkTriangle));
    return 1;
}

int vfk_mesh_texcoords_per_vertex(VfkMesh* mesh)
{
    if (!vfk_mesh_split_texcoords(mesh))
        return 0;
    std::vector<int> number(static_cast<size_t>(mesh->vertex_count), -1);
    std::vector<double> vertices, texcoords;
    std::vector<VfkTriangle> triangles(mesh->triangles, mesh->triangles + mesh->triangle_count);
    int used = 0;
    for (VfkTriangle& tri : triangles)
        for (int c = 0; c < 3; ++c) {
            int& n = number[static_cast<size_t>(tri.v[c])];
            if (n < 0) {
                n = used++;
                vertices.insert(vertices.end(), mesh->vertices + 3 * tri.v[c], mesh->vertices + 3 * tri.v[c] + 3);
                texcoords.insert(
                    texcoords.end(), mesh->texcoords + 2 * tri.t[c], mesh->texcoords + 2 * tri.t[c] + 2);
            }
            tri.v[c] = tri.t[c] = n;
        }
    double* new_vertices = nullptr;
    double* new_texcoords = nullptr;
    int vertex_count = 0, texcoord_count = 0;
    if (!set_array(&new_vertices, &vertex_count, used, 3, vertices.data())
        || !set_array(&new_texcoords, &texcoord_count, used, 2, texcoords.data())) {
        vyk_mem_free(new_vertices);
        vyk_mem_free(new_texcoords);
        return 0;
    }
    vyk_mem_free(mesh->vertices);
    vyk_mem_free(mesh->texcoords);
    mesh->vertices = new_vertices;
    mesh->vertex_count = vertex_count;
    mesh->texcoords = new_texcoords;
    mesh->texcoord_count = texcoord_count;
    if (!triangles.empty())
        std::memcpy(mesh->triangles, triangles.data(), triangles.size() * sizeof(VfkTriangle));
    return 1;
}

VfkCamera* vfk_camera_new(int id)
{
    VfkCamera* c = pool_new_named<VfkCamera>(&g_camera_pool);
    if (!c)
        return nullptr;
    c->id = id;
    c->fov = 45.0;
    c->near_dist = 1.0;
    c->far_dist = 1000000.0;
    return c;
}

VfkCamera* vfk_camera_clone(const VfkCamera* camera, int id)
{
    if (!camera)
        return nullptr;
    VfkCamera* c = vfk_camera_new(id);
    if (!c)
        return nullptr;
    c->fov = camera->fov;
    c->near_dist = camera->near_dist;
    c->far_dist = camera->far_dist;
    return c;
}

void vfk_camera_free(VfkCamera* camera)
{
    if (!camera)
        return;
    vyk_string_free(camera->name);
    vyk_pool_dealloc(g_camera_pool, camera);
}

VfkLight* vfk_light_new(int id)
{
    VfkLight* l = pool_new_named<VfkLight>(&g_light_pool);
    if (!l)
        return nullptr;
    l->id = id;
    l->on = 1;
    l->color[0] = l->color[1] = l->color[2] = 1.0f;
    l->multiplier = 1.0f;
    l->angles[1] = M_PI / 6.0;
    l->ranges[1] = 100.0;
    return l;
}

VfkLight* vfk_light_clone(const VfkLight* light, int id)
{
    if (!light)
        return nullptr;
    VfkLight* l = vfk_light_new(id);
    if (!l)
        return nullptr;
    VykString* name = l->name;
    *l = *light;
    l->next = nullptr;
    l->id = id;
    l->name = name;
    return l;
}

void vfk_light_free(VfkLight* light)
{
    if (!light)
        return;
    vyk_string_free(light->name);
    vyk_pool_dealloc(g_light_pool, light);
}

VfkNode* vfk_node_new(int id, int type, int object_id)
{
    VfkNode* n = pool_new_named<VfkNode>(&g_node_pool);
    if (!n)
        return nullptr;
    n->id = id;
    n->type = type;
    n->object_id = object_id;
    n->scale[0] = n->scale[1] = n->scale[2] = 1.0;
    return n;
}

VfkNode* vfk_node_clone(const VfkNode* node, int* next_id)
{
    if (!node || !next_id)
        return nullptr;
    return clone_node(node, next_id);
}

void vfk_node_free(VfkNode* node)
{
    if (!node)
        return;
    free_node_list(node->children);
    for (VfkTrack* t = node->tracks; t;) {
        VfkTrack* next = t->next;
        vfk_track_free(t);
        t = next;
    }
    vyk_string_free(node->name);
    vyk_pool_dealloc(g_node_pool, node);
}

void vfk_node_add_child(VfkNode* parent, VfkNode* child)
{
    if (!parent || !child)
        return;
    child->parent = parent;
    VfkNode** link = &parent->children;
    while (*link && vyk_string_compare((*link)->name, child->name) <= 0)
        link = &(*link)->next;
    child->next = *link;
    *link = child;
}

int vfk_node_remove_child(VfkNode* parent, VfkNode* child)
{
    if (!parent || !child || !list_remove(&parent->children, child))
        return 0;
    child->parent = nullptr;
    return 1;
}

void vfk_node_add_track(VfkNode* node, VfkTrack* track)
{
    if (!node || !track)
        return;
    track->next = node->tracks;
    node->tracks = track;
}

int vfk_node_remove_track(VfkNode* node, VfkTrack* track)
{
    return node ? list_remove(&node->tracks, track) : 0;
}

VfkTrack* vfk_node_find_track(const VfkNode* node, int id)
{
    return node ? list_find(node->tracks, id) : nullptr;
}

VfkTrack* vfk_track_new(int id, int field_a)
{
    VfkTrack* t = pool_new_named<VfkTrack>(&g_track_pool);
    if (!t)
        return nullptr;
    t->id = id;
    t->field_a = field_a;
    return t;
}

VfkTrack* vfk_track_clone(const VfkTrack* track)
{
    if (!track)
        return nullptr;
    VfkTrack* t = vfk_track_new(track->id, track->field_a);
    if (!t)
        return nullptr;
    vyk_string_assign(t->name, track->name);
    t->field_b = track->field_b;
    VfkKey** link = &t->keys;
    for (const VfkKey* k = track->keys; k; k = k->next) {
        VfkKey* kc = vfk_key_clone(k);
        if (!kc) {
            vfk_track_free(t);
            return nullptr;
        }
        *link = kc;
        link = &kc->next;
        ++t->key_count;
    }
    return t;
}

void vfk_track_free(VfkTrack* track)
{
    if (!track)
        return;
    for (VfkKey* k = track->keys; k;) {
        VfkKey* next = k->next;
        vfk_key_free(k);
        k = next;
    }
    vyk_string_free(track->name);
    vyk_pool_dealloc(g_track_pool, track);
}

int vfk_key_time_before(double a, double b)
{
    if (std::isnan(a))
        return 0;
    return std::isnan(b) || a < b;
}

void vfk_track_add_key(VfkTrack* track, VfkKey* key)
{
    if (!track || !key)
        return;
    VfkKey** link = &track->keys;
    while (*link && !vfk_key_time_before(key->time, (*link)->time))
        link = &(*link)->next;
    key->next = *link;
    *link = key;
    ++track->key_count;
}

int vfk_track_remove_key(VfkTrack* track, VfkKey* key)
{
    if (!track || !list_remove(&track->keys, key))
        return 0;
    --track->key_count;
    return 1;
}

VfkKey* vfk_key_new(int dimension, double time)
{
    if (dimension < 1 || dimension > 3)
        return nullptr;
    VfkKey* k = pool_new<VfkKey>(&g_key_pool);
    if (!k)
        return nullptr;
    k->dimension = dimension;
    k->time = time;
    return k;
}

VfkKey* vfk_key_clone(const VfkKey* key)
{
    if (!key)
        return nullptr;
    VfkKey* k = vfk_key_new(key->dimension, key->time);
    if (!k)
        return nullptr;
    std::memcpy(k->values, key->values, sizeof(k->values));
    return k;
}

void vfk_key_free(VfkKey* key)
{
    if (key)
        vyk_pool_dealloc(g_key_pool, key);
}

/*
 * Checks the scene file writer and reader end to end. Reference documents are built through the
 * library and written, and their inflated chunk streams are compared byte for byte with stored
 * streams; the read tests load stored files and compare fields. A written file starts with three
 * big-endian words: the magic, the compressed length C (file size minus 12) and the inflated
 * length R. list_chunks and chunks_of walk the 8-byte tag and size headers of the inflated stream,
 * so a test can inspect or corrupt a single chunk by its offset. Further tests cover damaged
 * input, the node depth limit, read time for many siblings, saving, chunk names, and fixtures
 * checked by outside tools.
 */
#include "scene_test_support.h"

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/stream_file.h"
#include "webviewer/pdct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

using namespace vfk_test;

namespace {

// The documents of make_chunk_streams.py, built through the library.
DocumentPtr empty_document()
{
    // A document with nothing added; the minimal-stream test expects its inflated stream to be
    // exactly 20 bytes.
    return DocumentPtr(vfk_document_new());
}

// With version 0 the inflated stream shrinks to 8 bytes, a single chunk header with no content.
DocumentPtr version0_document()
{
    DocumentPtr doc(vfk_document_new());
    doc->version = 0;
    return doc;
}

// A unit square in the z = 0 plane: four corners and two triangles sharing the diagonal 0–2, whose
// texture-coordinate indices mirror the vertex indices. With quant_bits 0 the scene's stream
// carries a plain VFK_MESH_VERTICES leaf, which the damaged-chunk test edits, while the cube,
// which keeps the default, gets a VFK_MESH_VERTICES_QUANT leaf.
VfkMesh* quad_mesh(int id, const char* name, int material, bool with_texcoords)
{
    VfkMesh* m = vfk_mesh_new(id);
    set_name(m->name, name);
    m->quant_bits = 0;
    const double v[12] = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
    vfk_mesh_set_vertices(m, 4, v);
    // Each triangle is { vertex indices, texture-coordinate indices, material, 0 }, and both use
    // the caller's material.
    VfkTriangle t[2] = { { { 0, 1, 2 }, { 0, 1, 2 }, material, 0 }, { { 0, 2, 3 }, { 0, 2, 3 }, material, 0 } };
    vfk_mesh_set_triangles(m, 2, t);
    if (with_texcoords) {
        const double uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
        vfk_mesh_set_texcoords(m, 4, uv);
    }
    return m;
}

// Fills one record of nearly every kind: info text, PID words, animation, a three-node tree with a
// track, two cameras (one left at defaults), a spot light, a material, the textured quad and three
// textures (raw, file and shader). The byte-for-byte, read, round-trip, damage and save tests all
// start from it.
DocumentPtr scene_document()
{
    DocumentPtr doc(vfk_document_new());
    VfkDocument* d = doc.get();
    // One Latin-1 and one non-Latin-1 character; the read test expects the same UTF-8 text back.
    set_name(d->info, "Scene \u00e9\u4e2d");
    const uint32_t pid[2] = { 1, 0x12345678 };
    // Two words; the read test checks the count and that the second word comes back unchanged.
    vfk_document_set_pid_data(d, 2, pid);
    d->animation = 3;
    const double anim[4] = { 0.5, 1.0, 2.0, 4.0 };
    std::memcpy(d->animation_params, anim, sizeof anim);

    // The first argument is the node id: the deep chain built later with ids 100 + i is found
    // again by id 119.
    VfkNode* root = vfk_node_new(1, 2, 1);
    set_name(root->name, "root");
    root->field_a = 7;
    root->field_b = 9;
    root->translation[0] = 1;
    root->translation[1] = 2;
    root->translation[2] = 3;
    root->axis[1] = 1;
    root->angle = 0.5;
    root->pivot[0] = 0.5;
    // The first three entries are set to -1 and the last three to 1; the read test checks bbox[3]
    // == 1.
    for (int i = 0; i < 3; ++i) {
        root->bbox[i] = -1;
        root->bbox[3 + i] = 1;
    }
    root->kinematic = 1;
    // The values 1 to 7, so the read test can expect kinematic_params[6] == 7.
    for (int i = 0; i < 7; ++i)
        root->kinematic_params[i] = i + 1;
    vfk_document_add_node(d, root, nullptr);
    // Node b has id 3, which node a names as its target below.
    VfkNode* b = vfk_node_new(3, 1, 4);
    set_name(b->name, "b");
    b->translation[2] = 5;
    // Track 5 gets its keys out of time order: the time-1.0 key, which has 15 values, goes in
    // before the time-0.0 key, which has 5. The read document lists the time-0 key (dimension 1)
    // first, and the other key second with last value 0.5 * 14 = 7.
    VfkTrack* track = vfk_track_new(5, 1);
    set_name(track->name, "rot");
    VfkKey* k3 = vfk_key_new(3, 1.0);
    for (int i = 0; i < 15; ++i)
        k3->values[i] = 0.5 * i;
    VfkKey* k1 = vfk_key_new(1, 0.0);
    for (int i = 0; i < 5; ++i)
        k1->values[i] = i + 1;
    vfk_track_add_key(track, k3);
    vfk_track_add_key(track, k1);
    vfk_node_add_track(b, track);
    VfkNode* a = vfk_node_new(2, 3, 0);
    set_name(a->name, "a");
    a->target_id = 3;
    a->axis[0] = 1; // replaced on writing: the node aims at its target
    a->angle = 2;
    // b is added under root before a, yet both the round-trip test's lookup of track 5 on the
    // root's second child and the read test expect a first and b second.
    vfk_document_add_node(d, b, root);
    vfk_document_add_node(d, a, root);

    VfkCamera* cam = vfk_camera_new(4);
    set_name(cam->name, "cam");
    cam->fov = 60;
    cam->near_dist = 0.5;
    cam->far_dist = 100;
    vfk_document_add_camera(d, cam);
    // A camera with only its id: every other leaf stays at its default and is left out, so its
    // chunk is 8 + 12 bytes. On reading, its far distance comes back as 1000000.
    vfk_document_add_camera(d, vfk_camera_new(8));

    // A spot light with both ranges and angles set; the layout test checks that the ranges leaf
    // comes before the angles leaf.
    VfkLight* light = vfk_light_new(6);
    set_name(light->name, "sun");
    light->spot = 1;
    light->on = 0;
    light->color[1] = 0.5f;
    light->color[2] = 0.25f;
    light->multiplier = 2;
    light->falloff = 1;
    light->ranges[0] = 1;
    light->ranges[1] = 50;
    light->angles[0] = 0.1;
    light->angles[1] = 0.5;
    vfk_document_add_light(d, light);

    // Diffuse, specular and environment map stay at their defaults, so the layout test expects no
    // chunk for any of them. The texture map points at texture 1, the raw "skin" texture, and
    // second_u stays 0, which the read test checks.
    VfkMaterial* mat = vfk_material_new(1);
    set_name(mat->name, "mat");
    mat->shading = 4;
    mat->ambient[0] = 0.1f;
    mat->ambient[1] = 0.2f;
    mat->ambient[2] = 0.3f;
    mat->spec_param[0] = 40;
    mat->spec_param[1] = 0.3;
    mat->transparency = 0.25;
    mat->tex_map.texture_id = 1;
    mat->tex_map.first_u = mat->tex_map.first_v = 1;
    vfk_document_add_material(d, mat);

    // Mesh 1 uses material 1 and has four texture coordinates.
    vfk_document_add_mesh(d, quad_mesh(1, "quad", 1, true));

    VfkTexture* raw = vfk_texture_new(1);
    set_name(raw->name, "skin");
    raw->kind = VFK_TEXKIND_RAW;
    // A 2 × 2 RGBA image whose bytes are 0 to 15, so the read test can check pixels[15] == 15.
    uint8_t pixels[16];
    for (int i = 0; i < 16; ++i)
        pixels[i] = static_cast<uint8_t>(i);
    vfk_texture_set_rgba(raw, 2, 2, pixels);
    vfk_document_add_texture(d, raw);
    VfkTexture* file = vfk_texture_new(2);
    file->kind = VFK_TEXKIND_FILE;
    set_name(file->file_name, "tex0.jpg");
    vfk_document_add_texture(d, file);
    // The shader texture's 36 data bytes go into a malloc'd buffer. The reader skips the shader
    // container, so the read document has only the raw and file textures.
    VfkTexture* shader = vfk_texture_new(3);
    shader->kind = VFK_TEXKIND_SHADER;
    set_name(shader->file_name, "Metal");
    const uint8_t data[36] = { 0x3c, 0xa3, 0xd7, 0x0a, 0x3c, 0xa3, 0xd7, 0x0a, 0x3c, 0xa3, 0xd7, 0x0a, 0x3f, 0x80, 0, 0,
        0, 0, 0, 0, 0, 0x20, 0x20, 0x30, 0x41, 0x10, 0, 0, 0x40, 0xd0, 0, 0, 0x41, 0x2b, 0x33, 0x33 };
    shader->shader_data = static_cast<uint8_t*>(std::malloc(36));
    std::memcpy(shader->shader_data, data, 36);
    shader->shader_size = 36;
    vfk_document_add_texture(d, shader);
    return doc;
}

DocumentPtr cube_document()
{
    DocumentPtr doc(vfk_document_new());
    VfkMesh* m = vfk_mesh_new(1);
    set_name(m->name, "cube");
    const double v[24] = { -1, -2, 0, 1, -2, 0, 1, 2, 0, -1, 2, 0, -0.5, -1, 0, 0.5, -1, 0, 0.5, 1, 0, -0.5, 1, 0 };
    vfk_mesh_set_vertices(m, 8, v);
    VfkTriangle t[12] = {};
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 3; ++k)
            t[i].v[k] = (i * 3 + k) % 8;
    vfk_mesh_set_triangles(m, 12, t);
    vfk_document_add_mesh(doc.get(), m);
    return doc;
}

// Four triangles on the square with materials 5, 2, 5, 2 and no texture-coordinate indices. The
// writer makes two groups, 5 and then 2, and the reader returns the triangles group by group as 5,
// 5, 2, 2.
DocumentPtr groups_document()
{
    DocumentPtr doc(vfk_document_new());
    VfkMesh* m = vfk_mesh_new(7);
    m->quant_bits = 0;
    const double v[12] = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
    vfk_mesh_set_vertices(m, 4, v);
    VfkTriangle t[4] = { { { 0, 1, 2 }, {}, 5, 0 }, { { 0, 2, 3 }, {}, 2, 0 }, { { 1, 2, 3 }, {}, 5, 0 },
        { { 3, 2, 1 }, {}, 2, 0 } };
    vfk_mesh_set_triangles(m, 4, t);
    vfk_document_add_mesh(doc.get(), m);
    return doc;
}

// Pairs a reference file base name, used as stream_<name>.bin and stream_<name>.vyk, with the
// function that builds the same document.
struct Reference {
    const char* name;
    DocumentPtr (*make)();
};

const Reference kReferences[] = {
    { "empty", empty_document },
    { "version0", version0_document },
    { "scene", scene_document },
    { "cube", cube_document },
    { "groups", groups_document },
};

// Reads four bytes as a big-endian word, the byte order of every header and size in these streams.
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// size counts the 8-byte header too: list_chunks advances by it and rejects anything below 8.
struct Chunk {
    uint32_t tag;
    size_t offset; // of the header
    size_t size;
};

// Every chunk of a stream, depth first, with its offset.
void list_chunks(const std::vector<uint8_t>& s, size_t begin, size_t end, std::vector<Chunk>* out)
{
    // Only whole headers are read, and the walk stops at the first size below 8 or past end rather
    // than failing. A tag of 0x40000000 or more marks a container, whose payload from at + 8 to at
    // + size is walked at once, so a container is listed before its children.
    for (size_t at = begin; at + 8 <= end;) {
        const uint32_t tag = be32(&s[at]), size = be32(&s[at + 4]);
        if (size < 8 || at + size > end)
            return;
        out->push_back({ tag, at, size });
        if (tag >= 0x40000000u)
            list_chunks(s, at + 8, at + size, out);
        at += size;
    }
}

// Because the walk is depth first, matches come out in stream order and found[0] is the first
// occurrence.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& s, uint32_t tag)
{
    std::vector<Chunk> all, found;
    list_chunks(s, 0, s.size(), &all);
    for (const Chunk& c : all)
        if (c.tag == tag)
            found.push_back(c);
    return found;
}

// Reads a bit field of an inflated stream, most significant bit first.
uint32_t bits_at(const std::vector<uint8_t>& s, size_t byte, int64_t bit, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit)
        v = (v << 1) | ((s[byte + static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1);
    return v;
}

// Builds an opaque RGBA test image. Red ramps from 0 to 255 across x and green across y;
// std::max(1, …) avoids dividing by zero for a width or height of 1. Blue is (x + y) * 4 cut to 8
// bits, so x + y = 64 gives 256, which wraps to 0.
VykImage* gradient(int w, int h)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image->pixels + 4 * (static_cast<size_t>(y) * w + x);
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = static_cast<uint8_t>((x + y) * 4);
            p[3] = 255;
        }
    return image;
}

// Fills a texture of the given kind and quality with a w × h gradient; the temporary gradient
// image is freed once its pixels are set.
VfkTexture* image_texture(int id, int kind, int w, int h, int quality)
{
    VfkTexture* t = vfk_texture_new(id);
    t->kind = kind;
    t->quality = quality;
    VykImage* g = gradient(w, h);
    vfk_texture_set_rgba(t, w, h, g->pixels);
    vyk_image_free(g);
    return t;
}

// The document of the JPEG reference file: one JPEG texture.
DocumentPtr jpeg_document()
{
    DocumentPtr doc(vfk_document_new());
    vfk_document_add_texture(doc.get(), image_texture(1, VFK_TEXKIND_JPEG, 24, 16, 90));
    return doc;
}

// Averages channel c (0 red, 1 green, 2 blue) over all pixels. This lets lossy JPEG results be
// compared with a tolerance instead of byte for byte.
double mean_channel(const VykImage* rgba, int c)
{
    double sum = 0;
    const size_t n = static_cast<size_t>(rgba->width) * rgba->height;
    for (size_t i = 0; i < n; ++i)
        sum += rgba->pixels[4 * i + c];
    return sum / static_cast<double>(n);
}

} // namespace

TEST(SceneFile, WriterBuildsTheReferenceStreamsByteForByte)
{
    // For each reference document, checks the outer header (magic, C = file size - 12, and R equal
    // to the reference's length), then checks that the inflated bytes equal the stored .bin
    // stream.
    for (const Reference& ref : kReferences) {
        SCOPED_TRACE(ref.name);
        DocumentPtr doc = ref.make();
        std::vector<uint8_t> file = write_bytes(doc.get());
        ASSERT_GE(file.size(), 12u);
        const std::vector<uint8_t> expected = read_file(data_path(std::string("stream_") + ref.name + ".bin"));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(be32(&file[0]), VFK_MAGIC);
        EXPECT_EQ(be32(&file[4]), file.size() - 12);
        EXPECT_EQ(be32(&file[8]), expected.size());
        EXPECT_EQ(inflate_file(file), expected);
    }
}

TEST(SceneFile, EmptyAndVersionZeroDocumentsHaveTheirMinimalStreams)
{
    // The empty document's inflated stream holds the magic and its own length 20, VFK_VERSION at
    // offset 8 and 0x10400 at offset 16; 0x10400 is also the version the reader reports for the
    // scene file.
    std::vector<uint8_t> file = write_bytes(empty_document().get());
    EXPECT_EQ(be32(&file[8]), 20u);
    std::vector<uint8_t> raw = inflate_file(file);
    ASSERT_EQ(raw.size(), 20u);
    EXPECT_EQ(be32(&raw[0]), VFK_MAGIC);
    EXPECT_EQ(be32(&raw[4]), 20u);
    EXPECT_EQ(be32(&raw[8]), VFK_VERSION);
    EXPECT_EQ(be32(&raw[16]), 0x10400u);
    EXPECT_EQ(inflate_file(write_bytes(version0_document().get())).size(), 8u);
}

TEST(SceneFile, MeshLeavesFollowTheLayout)
{
    // Eight vertices of one material: bv 4, bt 0, one 40-byte triangle leaf; every z is 0.
    std::vector<uint8_t> cube = inflate_file(write_bytes(cube_document().get()));
    // One material means one group, so there is a single triangle leaf.
    std::vector<Chunk> tri = chunks_of(cube, VFK_MESH_TRIANGLES);
    ASSERT_EQ(tri.size(), 1u);
    EXPECT_EQ(tri[0].size, 40u);
    EXPECT_EQ(cube[tri[0].offset + 8], 4);
    EXPECT_EQ(cube[tri[0].offset + 9], 0);
    std::vector<Chunk> quant = chunks_of(cube, VFK_MESH_VERTICES_QUANT);
    ASSERT_EQ(quant.size(), 1u);
    const size_t payload = quant[0].offset + 8;
    // 8 vertices × 3 coordinates × 16 bits = 384 bits, rounded up to 48 bytes. Adding 25 bytes
    // (the 8-byte header and 17 bytes of fields before the bits) gives 73.
    EXPECT_EQ(quant[0].size, (3u * 8 * 16 + 7) / 8 + 25);
    EXPECT_EQ(be32(&cube[payload + 12]), 0u); // sz
    // Offset 16 of the payload holds the bit width; the packed coordinates start right after it.
    EXPECT_EQ(cube[payload + 16], 16);
    const size_t bits = payload + 17;
    // Vertex 0 is (-1, -2, 0), and both x and y sit at the low end of their axes. The extremes
    // code to 1 and 65535, so 65534 steps span 2s and one step is s / 32767, the tolerance the
    // round-trip test uses.
    EXPECT_EQ(bits_at(cube, bits, 0, 16), 1u); // x = -s
    EXPECT_EQ(bits_at(cube, bits, 16, 16), 1u); // y = -s
    EXPECT_EQ(bits_at(cube, bits, 32, 16), 0u); // z with scale 0
    EXPECT_EQ(bits_at(cube, bits, 48, 16), 65535u); // x = +s

    // Materials 5, 2, 5, 2: two groups in order of first appearance.
    std::vector<uint8_t> groups = inflate_file(write_bytes(groups_document().get()));
    tri = chunks_of(groups, VFK_MESH_TRIANGLES);
    ASSERT_EQ(tri.size(), 2u);
    // Each group is three big-endian words starting at byte 10 of its leaf, after the header and
    // the two width bytes: first triangle, triangle count and material. So 0, 2, 5 and then 2, 2,
    // 2.
    const uint32_t expect[2][3] = { { 0, 2, 5 }, { 2, 2, 2 } }; // first, m, material
    for (int g = 0; g < 2; ++g)
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(be32(&groups[tri[g].offset + 10 + 4 * f]), expect[g][f]);
}

TEST(SceneFile, DefaultLeavesAreLeftOutAndSpotRangesComeFirst)
{
    std::vector<uint8_t> s = inflate_file(write_bytes(scene_document().get()));
    std::vector<Chunk> cameras = chunks_of(s, VFK_CAMERA);
    ASSERT_EQ(cameras.size(), 2u);
    // 8 header bytes plus 12 bytes of content.
    EXPECT_EQ(cameras[1].size, 8u + 12u); // only the id
    EXPECT_TRUE(chunks_of(s, VFK_MATERIAL_DIFFUSE).empty());
    EXPECT_TRUE(chunks_of(s, VFK_MATERIAL_SPECULAR).empty());
    EXPECT_TRUE(chunks_of(s, VFK_MATERIAL_ENV_MAP).empty());
    ASSERT_EQ(chunks_of(s, VFK_LIGHT_RANGES).size(), 1u);
    // Within the one light, the ranges leaf must come at a lower offset than the angles leaf.
    EXPECT_LT(chunks_of(s, VFK_LIGHT_RANGES)[0].offset, chunks_of(s, VFK_LIGHT_ANGLES)[0].offset);
}

TEST(SceneFile, ReadsTheReferenceFiles)
{
    for (const Reference& ref : kReferences) {
        SCOPED_TRACE(ref.name);
        // Every stored .vyk file must parse; only the scene, cube and groups files are then
        // checked field by field.
        DocumentPtr doc = read_bytes(read_file(data_path(std::string("stream_") + ref.name + ".vyk")));
        ASSERT_TRUE(doc);
    }
    DocumentPtr doc = read_bytes(read_file(data_path("stream_scene.vyk")));
    ASSERT_TRUE(doc);
    VfkDocument* d = doc.get();
    EXPECT_EQ(d->version, 0x10400u);
    EXPECT_EQ(utf8(d->info), "Scene \u00e9\u4e2d");
    ASSERT_EQ(d->pid_count, 2);
    EXPECT_EQ(d->pid_words[1], 0x12345678u);
    EXPECT_EQ(d->animation, 3);
    EXPECT_EQ(d->animation_params[3], 4.0);

    ASSERT_TRUE(d->nodes);
    const VfkNode* root = d->nodes;
    EXPECT_EQ(utf8(root->name), "root");
    EXPECT_EQ(root->field_a, 7);
    EXPECT_EQ(root->field_b, 9);
    EXPECT_EQ(root->kinematic, 1);
    EXPECT_EQ(root->kinematic_params[6], 7.0);
    EXPECT_EQ(root->bbox[3], 1.0);
    EXPECT_FLOAT_EQ(root->angle, 0.5);
    ASSERT_TRUE(root->children && root->children->next);
    const VfkNode* a = root->children;
    const VfkNode* b = a->next;
    EXPECT_EQ(utf8(a->name), "a");
    // a was written with axis (1, 0, 0), but reads back with axis[2] == -1.
    EXPECT_EQ(a->parent, root);
    EXPECT_EQ(a->target_id, 3);
    EXPECT_EQ(a->axis[2], -1.0);
    ASSERT_TRUE(b->tracks);
    EXPECT_EQ(b->tracks->id, 5);
    EXPECT_EQ(b->tracks->key_count, 2);
    EXPECT_EQ(b->tracks->keys->dimension, 1);
    EXPECT_EQ(b->tracks->keys->next->values[14], 7.0);

    ASSERT_TRUE(d->cameras);
    EXPECT_FLOAT_EQ(d->cameras->fov, 60);
    EXPECT_FLOAT_EQ(d->cameras->near_dist, 0.5);
    // The second camera had no far distance written, so the reader's default appears.
    EXPECT_EQ(d->cameras->next->far_dist, 1000000.0);
    ASSERT_TRUE(d->lights);
    EXPECT_EQ(d->lights->spot, 1);
    EXPECT_EQ(d->lights->on, 0);
    EXPECT_FLOAT_EQ(d->lights->angles[1], 0.5);
    EXPECT_FLOAT_EQ(d->lights->ranges[1], 50);
    ASSERT_TRUE(d->materials);
    EXPECT_EQ(d->materials->shading, 4);
    EXPECT_EQ(d->materials->tex_map.texture_id, 1);
    EXPECT_EQ(d->materials->tex_map.first_u, 1.0);
    EXPECT_EQ(d->materials->tex_map.second_u, 0.0);
    EXPECT_FLOAT_EQ(d->materials->transparency, 0.25);
    ASSERT_TRUE(d->meshes);
    EXPECT_EQ(d->meshes->vertex_count, 4);
    EXPECT_EQ(d->meshes->triangle_count, 2);
    EXPECT_EQ(d->meshes->triangles[1].v[2], 3);
    EXPECT_EQ(d->meshes->triangles[1].material, 1);
    EXPECT_EQ(d->meshes->texcoord_count, 4);

    // The shader container is skipped.
    ASSERT_TRUE(d->textures && d->textures->next);
    // Only two textures remain, because the shader container is skipped.
    EXPECT_EQ(d->textures->next->next, nullptr);
    EXPECT_EQ(d->textures->kind, VFK_TEXKIND_RAW);
    ASSERT_TRUE(d->textures->image);
    EXPECT_EQ(d->textures->image->pixels[15], 15);
    EXPECT_EQ(utf8(d->textures->next->file_name), "tex0.jpg");

    // Quantised coordinates come back within a step.
    doc = read_bytes(read_file(data_path("stream_cube.vyk")));
    ASSERT_TRUE(doc && doc->meshes);
    // Extreme coordinates land exactly on the end codes, so they return exactly. z is exactly 0
    // because its scale is 0, and the inner -0.5 only comes back within 1e-4.
    EXPECT_DOUBLE_EQ(doc->meshes->vertices[0], -1.0);
    EXPECT_DOUBLE_EQ(doc->meshes->vertices[4], -2.0);
    EXPECT_EQ(doc->meshes->vertices[2], 0.0);
    EXPECT_NEAR(doc->meshes->vertices[12], -0.5, 1e-4);
    doc = read_bytes(read_file(data_path("stream_groups.vyk")));
    ASSERT_TRUE(doc && doc->meshes);
    const int materials[4] = { 5, 5, 2, 2 }; // stored group by group
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(doc->meshes->triangles[i].material, materials[i]);
}

TEST(SceneFile, EveryTextureKindRoundTrips)
{
    DocumentPtr doc(vfk_document_new());
    vfk_document_add_texture(doc.get(), image_texture(1, VFK_TEXKIND_RAW, 5, 3, 70));
    vfk_document_add_texture(doc.get(), image_texture(2, VFK_TEXKIND_PDCT, 20, 10, 3));
    vfk_document_add_texture(doc.get(), image_texture(3, VFK_TEXKIND_JPEG, 17, 9, 95));
    VfkTexture* file = vfk_texture_new(4);
    file->kind = VFK_TEXKIND_FILE;
    set_name(file->file_name, "a\u00fc.png");
    vfk_document_add_texture(doc.get(), file);
    std::vector<uint8_t> bytes = write_bytes(doc.get());
    ASSERT_FALSE(bytes.empty());
    // Writing changes the source document: the PDCT quality of 3 reads back as 1 afterwards, and
    // its PDCT buffer is released.
    EXPECT_EQ(doc->textures->next->quality, 1); // clamped
    EXPECT_EQ(doc->textures->next->pdct, nullptr); // freed after its data

    // The 20 x 10 PDCT texture's data leaf: W 32, H 16, 8 luma and 2 chroma blocks.
    std::vector<Chunk> data = chunks_of(inflate_file(bytes), VFK_TEXTURE_PDCT_DATA);
    ASSERT_EQ(data.size(), 1u);
    // 20 × 10 padded to 32 × 16 gives 4 × 2 luma blocks and, at half resolution, 2 × 1 chroma
    // blocks. The leaf totals 162 bytes, header included.
    EXPECT_EQ(data[0].size, 162u);

    DocumentPtr back = read_bytes(bytes);
    ASSERT_TRUE(back);
    const VfkTexture* t = back->textures;
    ASSERT_TRUE(t && t->image);
    EXPECT_EQ(t->kind, VFK_TEXKIND_RAW);
    // A raw texture is lossless, so all 5 × 3 × 4 bytes must match the source.
    EXPECT_EQ(std::memcmp(t->image->pixels, doc->textures->image->pixels, 5 * 3 * 4), 0);
    t = t->next;
    ASSERT_TRUE(t && t->image);
    EXPECT_EQ(t->kind, VFK_TEXKIND_PDCT);
    EXPECT_EQ(t->width, 20);
    // The decoded PDCT image keeps the texture's 20 × 10 size, not the padded 32 × 16.
    EXPECT_EQ(t->image->width, 20);
    EXPECT_EQ(t->image->height, 10);
    EXPECT_EQ(t->pending, 0);
    t = t->next;
    ASSERT_TRUE(t && t->image);
    EXPECT_EQ(t->kind, VFK_TEXKIND_JPEG);
    EXPECT_EQ(t->image->format, VYK_PIXEL_RGBA32);
    EXPECT_EQ(t->image->width, 17);
    // JPEG is lossy, so only the mean red of the decode is compared with the source's next->next
    // texture, within 2 levels.
    EXPECT_NEAR(mean_channel(t->image, 0), mean_channel(doc->textures->next->next->image, 0), 2.0);
    t = t->next;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, VFK_TEXKIND_FILE);
    EXPECT_EQ(utf8(t->file_name), "a\u00fc.png");

    // A read PDCT texture carries its decoded image and writes again.
    EXPECT_FALSE(write_bytes(back.get()).empty());
}

TEST(SceneFile, NestedNodesQuantisedMeshesAndPlainMeshesRoundTrip)
{
    DocumentPtr doc = scene_document();
    VfkMesh* big = vfk_mesh_new(2);
    // The fixed seed 5 makes the random mesh the same on every run. Coordinates lie in [-3, 3],
    // and each texture-coordinate index is below 7 to match the seven coordinates set below.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-3, 3);
    std::vector<double> v(3 * 300);
    for (double& c : v)
        c = coord(rng);
    vfk_mesh_set_vertices(big, 300, v.data());
    std::vector<VfkTriangle> t(500);
    for (size_t i = 0; i < t.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            t[i].v[k] = static_cast<int>(rng() % 300);
            t[i].t[k] = static_cast<int>(rng() % 7);
        }
        // Materials cycle 0, 1, 2, so the reader's groups hold 167, 167 and 166 triangles. That is
        // indices 0–166 for material 0, 167–333 for 1 and 334–499 for 2, which is what the check
        // below expects.
        t[i].material = static_cast<int>(i % 3);
    }
    vfk_mesh_set_triangles(big, 500, t.data());
    std::vector<double> uv(14, 0.25);
    vfk_mesh_set_texcoords(big, 7, uv.data());
    vfk_document_add_mesh(doc.get(), big);
    // Continues only if the root's second child is b, the node carrying track 5. Twenty nodes with
    // ids 100 to 119 are then chained under it, each the child of the one before, to exercise
    // nested writing and reading.
    VfkNode* deep = vfk_node_find_track(doc->nodes->children->next, 5) ? doc->nodes->children->next : nullptr;
    ASSERT_TRUE(deep);
    for (int i = 0; i < 20; ++i) {
        VfkNode* child = vfk_node_new(100 + i, 1, 0);
        vfk_document_add_node(doc.get(), child, deep);
        deep = child;
    }
    std::vector<uint8_t> bytes = write_bytes(doc.get());
    DocumentPtr back = read_bytes(bytes);
    ASSERT_TRUE(back);
    VfkMesh* m = back->meshes->next;
    ASSERT_TRUE(m);
    ASSERT_EQ(m->vertex_count, 300);
    for (int i = 0; i < 900; ++i)
        ASSERT_NEAR(m->vertices[i], v[static_cast<size_t>(i)], 3.0 / 32767 + 1e-6);
    ASSERT_EQ(m->triangle_count, 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(m->triangles[i].material, i < 167 ? 0 : i < 334 ? 1 : 2) << i;

    // Shaders are not read back, and decoded coordinates may quantise one step lower again;
    // everything else writes again as it was.
    VfkTexture* shader = doc->textures->next->next;
    ASSERT_EQ(shader->kind, VFK_TEXKIND_SHADER);
    // The shader is removed from the source because it never comes back. The random mesh is
    // dropped from both documents because its re-quantised coordinates may differ, and then the
    // two streams must be equal.
    vfk_document_remove_texture(doc.get(), shader);
    vfk_texture_free(shader);
    vfk_document_remove_mesh(doc.get(), big);
    vfk_mesh_free(big);
    vfk_document_remove_mesh(back.get(), m);
    vfk_mesh_free(m);
    EXPECT_EQ(inflate_file(write_bytes(back.get())), inflate_file(write_bytes(doc.get())));
    // The deepest chained node, id 119, survives the round trip.
    EXPECT_NE(vfk_document_find_node(back.get(), 119), nullptr);
}

TEST(SceneFile, UpdateBeforeItsTextureFails)
{
    DocumentPtr doc(vfk_document_new());
    // With version 0 the texture and its PDCT update sit directly after the 8-byte outer header,
    // with no other chunk around them.
    doc->version = 0;
    vfk_document_add_texture(doc.get(), image_texture(1, VFK_TEXKIND_PDCT, 16, 16, 50));
    std::vector<uint8_t> s = inflate_file(write_bytes(doc.get()));
    const Chunk tex = chunks_of(s, VFK_TEXTURE)[0];
    const Chunk upd = chunks_of(s, VFK_TEXTURE_PDCT_UPD_DATA)[0];
    ASSERT_LT(tex.offset, upd.offset);
    // Rebuilds the stream as header, update, texture. The size check confirms the two chunks fill
    // the whole stream, so the outer header's size stays valid. The unchanged order reads and the
    // swapped one must fail, because the update names a texture not yet read.
    std::vector<uint8_t> swapped(s.begin(), s.begin() + 8);
    swapped.insert(swapped.end(), s.begin() + upd.offset, s.begin() + upd.offset + upd.size);
    swapped.insert(swapped.end(), s.begin() + tex.offset, s.begin() + tex.offset + tex.size);
    ASSERT_EQ(swapped.size(), s.size());
    EXPECT_TRUE(read_bytes(wrap_stream(s)));
    EXPECT_FALSE(read_bytes(wrap_stream(swapped)));
}

TEST(SceneFile, WriterFailuresAreReported)
{
    DocumentPtr doc = scene_document();
    // A document with settings attached fails to write, and write_bytes then returns an empty
    // vector.
    vfk_document_set_settings(doc.get(), vfk_settings_new());
    EXPECT_TRUE(write_bytes(doc.get()).empty());

    doc = empty_document();
    // A texture whose kind is never set fails the write.
    vfk_document_add_texture(doc.get(), vfk_texture_new(1)); // kind none
    EXPECT_TRUE(write_bytes(doc.get()).empty());

    doc = empty_document();
    vfk_document_add_texture(doc.get(), image_texture(1, VFK_TEXKIND_RAW, 4, 4, 70));
    doc->textures->width = 5; // the image no longer has the record's size
    EXPECT_TRUE(write_bytes(doc.get()).empty());

    // A parent too small for the block: the close fails and so does the write.
    doc = scene_document();
    // 40 bytes cannot hold the scene, so closing the outer block fails and vfk_document_write
    // returns 0.
    std::vector<uint8_t> small(40);
    VykStream* s = vyk_memstream_new(small.data(), static_cast<int64_t>(small.size()));
    EXPECT_EQ(vfk_document_write(doc.get(), s), 0);
    vyk_memstream_free(s);
}

TEST(SceneFile, DamagedBlocksFailCleanly)
{
    std::vector<uint8_t> good = write_bytes(scene_document().get());
    ASSERT_TRUE(read_bytes(good));
    // Every truncation.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(read_bytes(std::vector<uint8_t>(good.begin(), good.begin() + n))) << n;
    // Raw size one off either way, a compressed size beyond the data, an absurd ratio.
    for (int64_t delta : { -1, 1 }) {
        std::vector<uint8_t> bad = good;
        put_be32(&bad[8], static_cast<uint32_t>(be32(&bad[8]) + delta));
        EXPECT_FALSE(read_bytes(bad));
    }
    std::vector<uint8_t> bad = good;
    // Offset 4 is C: one byte more than the file holds.
    put_be32(&bad[4], be32(&bad[4]) + 1);
    EXPECT_FALSE(read_bytes(bad));
    bad = good;
    // An R so large against C that the ratio is absurd.
    put_be32(&bad[8], 0xFFFFFFF0u);
    EXPECT_FALSE(read_bytes(bad));
    bad = good;
    // A flipped bit in the magic.
    bad[0] ^= 1;
    EXPECT_FALSE(read_bytes(bad));
    bad = good;
    bad[20] ^= 0x55; // inside the zlib data
    EXPECT_FALSE(read_bytes(bad));
}

TEST(SceneFile, DamagedChunksFailCleanly)
{
    const std::vector<uint8_t> s = inflate_file(write_bytes(scene_document().get()));
    // at counts from the chunk's header, so 4 is the size field and 8 the first payload word. byte
    // >= 0 writes one byte there, while -1 writes word as a big-endian word.
    struct Case {
        const char* what;
        uint32_t tag;
        size_t at; // byte offset into the chunk (header included)
        uint32_t word; // written there, big-endian
        int byte; // or, when >= 0, this byte
    };
    const Case cases[] = {
        { "text without terminator", VFK_INFO, 4, 12, -1 },
        { "chunk below 8 bytes", VFK_NODE_PIVOT, 4, 4, -1 },
        { "leaf too short for its content", VFK_NODE_HEADER, 4, 20, -1 },
        { "child passing its container", VFK_NODE_PIVOT, 4, 0x7FFF, -1 },
        { "PID count beyond the leaf", VFK_PIDDATA, 8, 3, -1 },
        { "vertex count beyond the leaf", VFK_MESH_VERTICES, 8, 5, -1 },
        { "texture coordinate count beyond the leaf", VFK_MESH_TEXCOORDS, 8, 0x40000000, -1 },
        { "vertex index width above 32", VFK_MESH_TRIANGLES, 8, 0, 33 },
        { "group beyond the triangles", VFK_MESH_TRIANGLES, 10, 1, -1 },
        { "more triangles than the leaf holds", VFK_MESH_TRIANGLES, 14, 100, -1 },
        { "raw texture of absurd size", VFK_TEXTURE_RGBA_DATA, 8, 0x10000000, -1 },
        { "update of an unknown texture", VFK_TEXTURE_RGBA_UPD_DATA, 8, 77, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Chunk> found = chunks_of(s, c.tag);
        ASSERT_FALSE(found.empty());
        std::vector<uint8_t> bad = s;
        if (c.byte >= 0)
            bad[found[0].offset + c.at] = static_cast<uint8_t>(c.byte);
        else
            put_be32(&bad[found[0].offset + c.at], c.word);
        EXPECT_FALSE(read_bytes(wrap_stream(bad)));
    }

    // A vertex index past the vertices: the quad's triangles point at vertex 15 of 4.
    std::vector<uint8_t> bad = s;
    const Chunk tri = chunks_of(s, VFK_MESH_TRIANGLES)[0];
    // 22 is the 8-byte header, 2 width bytes and one 12-byte group, so this is the first byte of
    // the packed vertex indices.
    bad[tri.offset + 22] = 0xFF;
    EXPECT_FALSE(read_bytes(wrap_stream(bad)));
}

TEST(SceneFile, DamagedMeshesAndTexturesFailCleanly)
{
    // Quantisation width 1 and a PDCT block of width 0.
    std::vector<uint8_t> s = inflate_file(write_bytes(cube_document().get()));
    const Chunk quant = chunks_of(s, VFK_MESH_VERTICES_QUANT)[0];
    // Payload offset 16 is the quantisation width; 1 must be refused.
    s[quant.offset + 8 + 16] = 1;
    EXPECT_FALSE(read_bytes(wrap_stream(s)));

    DocumentPtr doc(vfk_document_new());
    VfkTexture* t = image_texture(1, VFK_TEXKIND_PDCT, 16, 16, 50);
    vfk_document_add_texture(doc.get(), t);
    s = inflate_file(write_bytes(doc.get()));
    const Chunk upd = chunks_of(s, VFK_TEXTURE_PDCT_UPD_DATA)[0];
    // The first block: n in 6 bits, then b in 4 bits; make n 1 and b 0.
    std::vector<uint8_t> bad = s;
    // The update's block bits start at offset 12, after the header and one word. 0x04 0x00 reads
    // as 000001 then 0000, that is n = 1 and b = 0.
    bad[upd.offset + 12] = 0x04;
    bad[upd.offset + 13] = 0x00;
    EXPECT_FALSE(read_bytes(wrap_stream(bad)));
    // A PDCT size beyond what its data leaf holds.
    bad = s;
    // The first payload word of the data leaf becomes 4096, more than the leaf holds.
    put_be32(&bad[chunks_of(s, VFK_TEXTURE_PDCT_DATA)[0].offset + 8], 4096);
    EXPECT_FALSE(read_bytes(wrap_stream(bad)));

    // A JPEG whose frame is not the texture's size is refused before it is decoded.
    s = inflate_file(write_bytes(jpeg_document().get()));
    ASSERT_TRUE(read_bytes(wrap_stream(s)));
    // The JPEG leaf's first payload word becomes 4000, which no longer matches the texture's size,
    // so the reader refuses before decoding.
    put_be32(&s[chunks_of(s, VFK_TEXTURE_JPEG_DATA)[0].offset + 8], 4000);
    EXPECT_FALSE(read_bytes(wrap_stream(s)));

    // An update of another kind than its texture.
    doc.reset(vfk_document_new());
    vfk_document_add_texture(doc.get(), image_texture(1, VFK_TEXKIND_RAW, 2, 2, 50));
    s = inflate_file(write_bytes(doc.get()));
    // Only the tag changes: a JPEG update tag on a raw texture's update chunk.
    put_be32(&s[chunks_of(s, VFK_TEXTURE_RGBA_UPD_DATA)[0].offset], VFK_TEXTURE_JPEG_UPD_DATA);
    EXPECT_FALSE(read_bytes(wrap_stream(s)));
}

TEST(SceneFile, NodeDepthIsLimited)
{
    for (int depth : { VFK_MAX_NODE_DEPTH, VFK_MAX_NODE_DEPTH + 1 }) {
        // Builds a stream by hand: an outer header followed by depth nested container headers with
        // no other content, which wrap_stream then packs into a file.
        std::vector<uint8_t> s = { 0x80, 0x56, 0x59, 0x4B, 0, 0, 0, 0 };
        for (int i = 0; i < depth; ++i)
            s.insert(s.end(), { 0x80, 0x20, 0x60, 0x00, 0, 0, 0, 0 });
        // Sizes from the innermost node out.
        for (int i = depth - 1; i >= 0; --i)
            put_be32(&s[8 + 8 * static_cast<size_t>(i) + 4], static_cast<uint32_t>(8 * (depth - i)));
        put_be32(&s[4], static_cast<uint32_t>(s.size()));
        // Exactly VFK_MAX_NODE_DEPTH levels must read, and one more must be refused.
        EXPECT_EQ(static_cast<bool>(read_bytes(wrap_stream(s))), depth <= VFK_MAX_NODE_DEPTH) << depth;
    }
}

// The bytes of a document with count sibling nodes under one parent and a track of count keys,
// built in order so that every insertion lands at the end.
std::vector<uint8_t> siblings_and_keys(int count)
{
    DocumentPtr doc(vfk_document_new());
    VfkNode* parent = vfk_node_new(1, 0, 0);
    vfk_document_add_node(doc.get(), parent, nullptr);
    VfkTrack* track = vfk_track_new(1, 0);
    vfk_node_add_track(parent, track);
    // Children and keys are linked by hand through tail pointers, so building stays linear in
    // count. key_count is raised here because vfk_track_add_key is not used.
    VfkNode** link = &parent->children;
    VfkKey** key_link = &track->keys;
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Zero-padded to six digits, so the names' byte order matches i up to 999999.
        std::snprintf(name, sizeof name, "n%06d", i);
        VfkNode* child = vfk_node_new(i + 2, 0, 0);
        set_name(child->name, name);
        child->parent = parent;
        *link = child;
        link = &child->next;
        VfkKey* key = vfk_key_new(1, i);
        *key_link = key;
        key_link = &key->next;
        ++track->key_count;
    }
    return write_bytes(doc.get());
}

double seconds_to_read(const std::vector<uint8_t>& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    DocumentPtr back = read_bytes(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The read must also succeed, or the timing means nothing.
    EXPECT_TRUE(back);
    return seconds;
}

// The read's speed itself is measured by bench/webviewer_bench.cpp (read_siblings); here the read
// of ten times the siblings may take ten times as long, give or take the machine's mood, where a
// read that walked the siblings again for each one would take a hundred times as long.
TEST(SceneFile, ManySiblingsAndKeysReadInLinearTime)
{
    // Compares 10,000 siblings and keys with 100,000.
    constexpr int kCount = 100000;
    const std::vector<uint8_t> tenth = siblings_and_keys(kCount / 10);
    const std::vector<uint8_t> bytes = siblings_and_keys(kCount);
    ASSERT_FALSE(tenth.empty());
    ASSERT_FALSE(bytes.empty());
    // The fastest of three reads of each file is its time without interruptions: a busy machine
    // stops a single read now and then, seldom three in a row.
    double small = seconds_to_read(tenth), large = seconds_to_read(bytes);
    for (int i = 0; i < 2; ++i) {
        small = std::min(small, seconds_to_read(tenth));
        large = std::min(large, seconds_to_read(bytes));
    }
    std::printf("[ read     ] %d siblings and keys in %.3f s, %d in %.3f s\n", kCount / 10, small, kCount, large);
    // A linear read takes about 10× longer for ten times the data, a quadratic one about 100×; 40×
    // lies between them. The extra 0.05 s covers a small read so fast that 40× it is within timer
    // noise.
    EXPECT_LT(large, 40 * small + 0.05) << kCount / 10 << " siblings read in " << small << " s, " << kCount << " in "
                                        << large << " s";

    DocumentPtr back = read_bytes(bytes);
    ASSERT_TRUE(back);
    int n = 0;
    // Every sibling and every key must also be present after the read.
    for (VfkNode* c = back->nodes->children; c; c = c->next)
        ++n;
    EXPECT_EQ(n, kCount);
    EXPECT_EQ(back->nodes->tracks->key_count, kCount);
}

TEST(SceneFile, SaveReplacesTheFileOnlyOnSuccess)
{
    // Uses TEST_TMPDIR when set, otherwise /tmp.
    const std::filesystem::path dir = std::filesystem::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp")
        / "vfk_save_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "scene.vyk").string();
    DocumentPtr doc = scene_document();
    // The texture id becomes 40, with the material pointing to it. After saving, the document's
    // texture is numbered 1 again, and the loaded file's material points at 1.
    doc->textures->id = 40;
    doc->materials->tex_map.texture_id = 40;
    ASSERT_EQ(vfk_document_save(doc.get(), path.c_str()), 1);
    EXPECT_EQ(doc->textures->id, 1);
    DocumentPtr back(vfk_document_load(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->materials->tex_map.texture_id, 1);
    const std::vector<uint8_t> before = read_file(path);

    DocumentPtr failing = scene_document();
    vfk_document_set_settings(failing.get(), vfk_settings_new());
    // A document with settings cannot be written, so save returns 0. The earlier file must keep
    // its bytes, and the directory must still hold only that one regular file.
    EXPECT_EQ(vfk_document_save(failing.get(), path.c_str()), 0);
    EXPECT_EQ(read_file(path), before);
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary file left behind

    // Loading a file that does not exist returns null.
    EXPECT_EQ(vfk_document_load((dir / "missing.vyk").c_str()), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(SceneFile, ChunkNames)
{
    EXPECT_STREQ(vfk_chunk_name(VFK_MAGIC), "VFK_MAGIC");
    EXPECT_STREQ(vfk_chunk_name(VFK_TRACK_KEY_3D), "VFK_TRACK_KEY_3D");
    EXPECT_STREQ(vfk_chunk_name(VFK_INFO_LATIN1), "VFK_INFO_LATIN1");
    // A tag with no name gives "***UNKNOWN***".
    EXPECT_STREQ(vfk_chunk_name(0x12345678), "***UNKNOWN***");
}

// Files written by this library and checked once by check_written_files.py (Python's zlib inflates
// them from byte 12 to exactly R bytes; Pillow decodes the JPEG update). The writer must still
// produce the same chunk streams, so the checks keep holding.
TEST(SceneFile, WrittenFilesPassTheIndependentChecks)
{
    struct Written {
        const char* name;
        DocumentPtr (*make)();
    };
    const Written written[] = { { "scene", scene_document }, { "cube", cube_document }, { "jpeg", jpeg_document } };
    // When VFK_WRITE_FIXTURES is set, the fixture files are overwritten with fresh output and no
    // check runs.
    const char* regenerate = std::getenv("VFK_WRITE_FIXTURES");
    std::map<std::string, std::vector<double>> checks;
    std::ifstream in(data_path("written_checks.txt"));
    // Each line is a key followed by numbers. Each document name expects two, C and R, and
    // "jpeg_pixels" five. A missing key becomes an empty vector through operator[] and fails the
    // size check.
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        for (double v; ls >> v;)
            checks[key].push_back(v);
    }
    for (const Written& w : written) {
        SCOPED_TRACE(w.name);
        const std::string path = data_path(std::string("written_") + w.name + ".vyk");
        std::vector<uint8_t> ours = write_bytes(w.make().get());
        if (regenerate) {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
            continue;
        }
        std::vector<uint8_t> committed = read_file(path);
        ASSERT_GE(committed.size(), 12u);
        // Only the inflated streams are compared, so the committed compressed bytes need not equal
        // fresh writer output; C and R are then checked against the committed file's header.
        EXPECT_EQ(inflate_file(committed), inflate_file(ours));
        ASSERT_EQ(checks[w.name].size(), 2u);
        EXPECT_EQ(checks[w.name][0], be32(&committed[4])); // C
        EXPECT_EQ(checks[w.name][1], be32(&committed[8])); // R, as Python's zlib inflated it
    }
    if (regenerate)
        return;
    DocumentPtr doc = read_bytes(read_file(data_path("written_jpeg.vyk")));
    ASSERT_TRUE(doc && doc->textures && doc->textures->image);
    const std::vector<double>& pillow = checks["jpeg_pixels"];
    ASSERT_EQ(pillow.size(), 5u); // width, height, mean red, green, blue
    EXPECT_EQ(doc->textures->image->width, pillow[0]);
    EXPECT_EQ(doc->textures->image->height, pillow[1]);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(mean_channel(doc->textures->image, c), pillow[2 + c], 0.5);
}

// The web-viewer scene file at the size of an exported model: a mesh of 100 000 triangles with a
// 2048 x 2048 PDCT texture, written (PDCT coding, bit packing, level-9 compression) and read
// (inflating, unpacking, PDCT decoding), plus the PDCT coding of the texture on its own.
#include "libvyk/image.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "webviewer/document.h"
#include "webviewer/pdct.h"
#include "webviewer/scene_file.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTextureSide = 2048;
constexpr int kGrid = 224; // 224 x 224 vertices, 2 * 223 * 223 = 99 458 triangles

// A smooth photograph-like texture: gradients with a little texture, so the coder meets the
// coefficient spread of real images rather than noise.
std::vector<uint8_t> texture_pixels()
{
    std::vector<uint8_t> p(static_cast<size_t>(kTextureSide) * kTextureSide * 4);
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x) {
            uint8_t* q = &p[4 * (static_cast<size_t>(y) * kTextureSide + x)];
            q[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013));
            q[1] = static_cast<uint8_t>((x ^ y) & 0x3F) + static_cast<uint8_t>(y / 16);
            q[2] = static_cast<uint8_t>(x / 8);
            q[3] = 255;
        }
    return p;
}

VfkDocument* make_document(const std::vector<uint8_t>& pixels)
{
    VfkDocument* doc = vfk_document_new();
    VfkMesh* mesh = vfk_mesh_new(1);
    std::vector<double> v, uv;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            v.insert(v.end(), { x * 0.1, y * 0.1, std::sin(x * 0.2) * std::cos(y * 0.2) });
            uv.insert(uv.end(), { x / double(kGrid - 1), y / double(kGrid - 1) });
        }
    std::vector<VfkTriangle> t;
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            const int a = y * kGrid + x, b = a + 1, c = a + kGrid, d = c + 1;
            t.push_back({ { a, b, d }, { a, b, d }, 1, 0 });
            t.push_back({ { a, d, c }, { a, d, c }, 1, 0 });
        }
    vfk_mesh_set_vertices(mesh, kGrid * kGrid, v.data());
    vfk_mesh_set_texcoords(mesh, kGrid * kGrid, uv.data());
    vfk_mesh_set_triangles(mesh, static_cast<int>(t.size()), t.data());
    vfk_document_add_mesh(doc, mesh);
    VfkMaterial* material = vfk_material_new(1);
    material->tex_map.texture_id = 1;
    vfk_document_add_material(doc, material);
    VfkTexture* texture = vfk_texture_new(1);
    texture->kind = VFK_TEXKIND_PDCT;
    texture->quality = 70;
    vfk_texture_set_rgba(texture, kTextureSide, kTextureSide, pixels.data());
    vfk_document_add_texture(doc, texture);
    return doc;
}

void write_scene(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = texture_pixels();
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VfkDocument* doc = make_document(pixels);
        VykStream* s = vyk_memstream_new(nullptr, 1 << 24);
        state.ResumeTiming();
        benchmark::DoNotOptimize(vfk_document_write(doc, s));
        state.PauseTiming();
        bytes = vyk_memstream_get_size(s);
        vyk_memstream_free(s);
        vfk_document_free(doc);
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(write_scene)->Unit(benchmark::kMillisecond)->UseRealTime();

void read_scene(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = texture_pixels();
    VfkDocument* doc = make_document(pixels);
    VykStream* s = vyk_memstream_new(nullptr, 1 << 24);
    vfk_document_write(doc, s);
    vfk_document_free(doc);
    for (auto _ : state) {
        vyk_stream_seek(s, 0, 0);
        VfkDocument* back = vfk_document_new();
        benchmark::DoNotOptimize(vfk_document_read(back, s));
        vfk_document_free(back);
    }
    state.SetBytesProcessed(state.iterations() * vyk_memstream_get_size(s));
    vyk_memstream_free(s);
}
BENCHMARK(read_scene)->Unit(benchmark::kMillisecond)->UseRealTime();

void pdct_encode(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = texture_pixels();
    VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, kTextureSide, kTextureSide);
    std::copy(pixels.begin(), pixels.end(), image->pixels);
    for (auto _ : state) {
        VfkPdct* pdct = vfk_pdct_new(kTextureSide, kTextureSide);
        benchmark::DoNotOptimize(vfk_pdct_encode(pdct, image, 70));
        vfk_pdct_free(pdct);
    }
    vyk_image_free(image);
    state.SetItemsProcessed(state.iterations() * kTextureSide * kTextureSide);
}
BENCHMARK(pdct_encode)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 000 sibling nodes and a track of 100 000 keys, read in file order.
void read_siblings(benchmark::State& state)
{
    VfkDocument* doc = vfk_document_new();
    VfkNode* parent = vfk_node_new(1, 0, 0);
    vfk_document_add_node(doc, parent, nullptr);
    VfkTrack* track = vfk_track_new(1, 0);
    vfk_node_add_track(parent, track);
    VfkNode** link = &parent->children;
    VfkKey** key_link = &track->keys;
    for (int i = 0; i < 100000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%06d", i);
        VfkNode* child = vfk_node_new(i + 2, 0, 0);
        vyk_string_set_latin1(child->name, name);
        child->parent = parent;
        *link = child;
        link = &child->next;
        *key_link = vfk_key_new(1, i);
        key_link = &(*key_link)->next;
        ++track->key_count;
    }
    VykStream* s = vyk_memstream_new(nullptr, 1 << 24);
    vfk_document_write(doc, s);
    vfk_document_free(doc);
    for (auto _ : state) {
        vyk_stream_seek(s, 0, 0);
        VfkDocument* back = vfk_document_new();
        benchmark::DoNotOptimize(vfk_document_read(back, s));
        vfk_document_free(back);
    }
    vyk_memstream_free(s);
}
BENCHMARK(read_siblings)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Filling a 1024 x 1024 texture atlas from 24 photographs of 1024 x 768 (a sphere of about 33 000
// triangles laid out over the whole atlas), with one worker and with one worker per processor;
// also the depth images, the dilation and rendering the textured model into a 1024 x 768 image.
// The checksum counter shows that both worker counts give the same texture.
#include "geometry/mesh.h"
#include "geometry/mesh_render.h"
#include "geometry/texture_fill.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/core.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/quat.h"
#include "libvyk/view.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kViews = 24;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kAtlas = 1024;
constexpr double kRadius = 100.0;

VykView* camera(double azimuth, double elevation)
{
    const double d = 400.0;
    const VykVec3 eye = { d * std::cos(elevation) * std::cos(azimuth),
        d * std::cos(elevation) * std::sin(azimuth), d * std::sin(elevation) };
    const VykVec3 f = { -eye.x / d, -eye.y / d, -eye.z / d };
    VykVec3 s = { f.y, -f.x, 0.0 };
    const double sl = std::hypot(s.x, s.y);
    s = { s.x / sl, s.y / sl, 0.0 };
    const VykVec3 u = { s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x };
    VykMat3 R = { { s.x, u.x, -f.x, s.y, u.y, -f.y, s.z, u.z, -f.z } };
    VykQuat q;
    vyk_quat_from_mat3(&q, &R);
    const VykVec3 t = { -(s.x * eye.x + s.y * eye.y + s.z * eye.z),
        -(u.x * eye.x + u.y * eye.y + u.z * eye.z), f.x * eye.x + f.y * eye.y + f.z * eye.z };
    VykView* view = vyk_view_new();
    vyk_view_set_rotation(view, &q);
    vyk_view_set_translation(view, &t);
    vyk_view_set_fovy(view, 0.6);
    vyk_view_set_clip(view, 0.0, 20000.0);
    return view;
}

struct Scene {
    V3dMesh* mesh = nullptr; // texture coordinates in texels
    std::vector<VykImage*> photos, weights;
    std::vector<std::vector<float>> depth;
    std::vector<VykMat4> pixel, view;
    std::vector<VykMat3> rotation;
    std::vector<VykView*> views;
    std::vector<double> colours;
    std::vector<VykVec3> vertex_normals, triangle_normals;

    Scene()
    {
        // Latitude-longitude sphere over the whole atlas, wound outwards.
        const int rings = 96, segments = 176;
        mesh = v3d_mesh_new(0, 16, 0);
        for (int r = 0; r <= rings; ++r)
            for (int s = 0; s <= segments; ++s) {
                const double theta = M_PI * (r + 0.5) / (rings + 1), phi = 2 * M_PI * s / segments;
                const VykVec3 p = { kRadius * std::sin(theta) * std::cos(phi),
                    kRadius * std::sin(theta) * std::sin(phi), kRadius * std::cos(theta) };
                const VykVec2 t = { 2.0 + (kAtlas - 4.0) * s / segments, 2.0 + (kAtlas - 4.0) * r / rings };
                v3d_mesh_add_vertex(mesh, &p);
                v3d_mesh_add_texcoord(mesh, &t);
            }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                const int a = r * (segments + 1) + s, b = a + 1, c = a + segments + 2, d = a + segments + 1;
                v3d_mesh_add_triangle(mesh, a, c, b, a, c, b);
                v3d_mesh_add_triangle(mesh, a, d, c, a, d, c);
            }
        for (int j = 0; j < kViews; ++j) {
            VykView* v = camera(2 * M_PI * (j % 8) / 8 + 0.3 * (j / 8), (j / 8 - 1) * 0.5);
            views.push_back(v);
            VykMat4 P, V;
            vyk_view_get_pixel_matrix(v, kWidth, kHeight, &P);
            vyk_view_get_modelview(v, &V);
            VykMat3 R;
            vyk_mat3_from_mat4(&R, &V);
            pixel.push_back(P);
            view.push_back(V);
            rotation.push_back(R);
            VykImage* photo = vyk_image_new(VYK_PIXEL_BGRA32, kWidth, kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = photo->pixels + 4 * (static_cast<size_t>(y) * kWidth + x);
                    p[0] = static_cast<uint8_t>(x ^ y);
                    p[1] = static_cast<uint8_t>(x + 3 * j);
                    p[2] = static_cast<uint8_t>(y * 2);
                    p[3] = 1;
                }
            photos.push_back(photo);
            VykImage* weight = vyk_image_new(VYK_PIXEL_GRAY8, kWidth, kHeight);
            v3d_mask_from_flags(photo, weight, 1);
            for (int k = 0; k < 4; ++k)
                vyk_image_smooth2x2(weight);
            v3d_mask_from_flags(photo, weight, 0);
            weights.push_back(weight);
            depth.emplace_back(static_cast<size_t>(kWidth) * kHeight);
            v3d_mesh_render_depth(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
                &P, kWidth, kHeight, depth.back().data(), nullptr);
        }
        colours.resize(4 * static_cast<size_t>(mesh->vertex_count));
        vertex_normals.resize(static_cast<size_t>(mesh->vertex_count));
        triangle_normals.resize(static_cast<size_t>(mesh->triangle_count));
        std::vector<const VykImage*> list(photos.begin(), photos.end());
        v3d_mesh_sample_colours(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
            colours.data(), vertex_normals.data(), triangle_normals.data(), kViews, list.data(), pixel.data(),
            view.data(), rotation.data());
    }
    ~Scene()
    {
        for (VykImage* p : photos)
            vyk_image_free(p);
        for (VykImage* w : weights)
            vyk_image_free(w);
        for (VykView* v : views)
            vyk_view_free(v);
        v3d_mesh_free(mesh);
    }

    void fill(VykImage* texture, int supersampling) const
    {
        std::vector<const VykImage*> p(photos.begin(), photos.end()), w(weights.begin(), weights.end());
        std::vector<const float*> d;
        for (const auto& image : depth)
            d.push_back(image.data());
        vyk_image_clear(texture);
        v3d_atlas_render_texture(mesh->texcoord_count, mesh->triangle_count, mesh->texcoords,
            mesh->texcoord_triangles, mesh->vertices, mesh->triangles, colours.data(), vertex_normals.data(),
            triangle_normals.data(), kViews, p.data(), pixel.data(), view.data(), rotation.data(), d.data(),
            w.data(), texture, supersampling, nullptr);
    }
};

const Scene& scene()
{
    static Scene s;
    return s;
}

using bench_support::runner;
using bench_support::Runner;

// args: supersampling, one worker (1) or one per processor (0).
void BM_AtlasRenderTexture(benchmark::State& state)
{
    const Scene& s = scene();
    const int supersampling = static_cast<int>(state.range(0));
    VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, kAtlas, kAtlas);
    const std::function<void()> task = [&] { s.fill(texture, supersampling); };
    Runner& r = runner(state.range(1) != 0);
    for (auto _ : state)
        r.run(task);
    uint32_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(kAtlas) * kAtlas * 4; ++i)
        sum = sum * 31 + texture->pixels[i];
    state.counters["checksum"] = sum % 1000000;
    state.counters["texels/s"]
        = benchmark::Counter(double(kAtlas) * kAtlas * state.iterations(), benchmark::Counter::kIsRate);
    vyk_image_free(texture);
}
BENCHMARK(BM_AtlasRenderTexture)
    ->ArgNames({ "ss", "single" })
    ->Args({ 1, 1 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MeshRenderDepth(benchmark::State& state)
{
    const Scene& s = scene();
    std::vector<float> depth(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state)
        v3d_mesh_render_depth(s.mesh->vertex_count, s.mesh->triangle_count, s.mesh->vertices,
            s.mesh->triangles, &s.pixel[0], kWidth, kHeight, depth.data(), nullptr);
}
BENCHMARK(BM_MeshRenderDepth)->Unit(benchmark::kMillisecond);

void BM_TextureDilate(benchmark::State& state)
{
    const Scene& s = scene();
    VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, kAtlas, kAtlas);
    s.fill(texture, 1);
    std::vector<uint8_t> filled(texture->pixels, texture->pixels + static_cast<size_t>(kAtlas) * kAtlas * 4);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(texture->pixels, filled.data(), filled.size());
        state.ResumeTiming();
        v3d_texture_dilate(texture, 0, 2, 4, nullptr);
    }
    vyk_image_free(texture);
}
BENCHMARK(BM_TextureDilate)->Unit(benchmark::kMillisecond);

void BM_MeshRenderImage(benchmark::State& state)
{
    const Scene& s = scene();
    VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, kAtlas, kAtlas);
    s.fill(texture, 1);
    V3dMesh* mesh = v3d_mesh_duplicate(s.mesh);
    for (int i = 0; i < mesh->texcoord_count; ++i) {
        mesh->texcoords[i].x /= kAtlas;
        mesh->texcoords[i].y /= kAtlas;
    }
    const VykVec3 background = { 0, 0, 0 }, light = { 0.3, -1, 0.2 }, colour = { 1, 1, 1 };
    for (auto _ : state) {
        VykImage* image = v3d_mesh_render_image(
            mesh, texture, kWidth, kHeight, s.views[0], &light, &colour, &background, nullptr);
        benchmark::DoNotOptimize(image);
        vyk_image_free(image);
    }
    v3d_mesh_free(mesh);
    vyk_image_free(texture);
}
BENCHMARK(BM_MeshRenderImage)->Unit(benchmark::kMillisecond);

// The worker's texture-map step for a 512 x 512 atlas from the 24 photographs, as it calls the
// kernel: a depth image and a weight image per photograph (from the mask flags, smoothed four
// times), each photograph its own parallel job; the vertex colours, the fill, the dilation and the
// cleared alpha. With one worker and with one per processor; the checksum shows that both give the
// same texture. The counters give the mean time of each part: the photographs' jobs, the vertex
// colours, the fill, and the dilation with the cleared alpha.
void BM_TextureStep(benchmark::State& state)
{
    constexpr int kSmallAtlas = 512;
    const Scene& s = scene();
    V3dMesh* mesh = v3d_mesh_duplicate(s.mesh);
    for (int i = 0; i < mesh->texcoord_count; ++i) {
        mesh->texcoords[i].x *= double(kSmallAtlas) / kAtlas;
        mesh->texcoords[i].y *= double(kSmallAtlas) / kAtlas;
    }
    VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, kSmallAtlas, kSmallAtlas);
    std::vector<std::vector<float>> depth(kViews, std::vector<float>(static_cast<size_t>(kWidth) * kHeight));
    std::vector<VykImage*> weights;
    for (int j = 0; j < kViews; ++j)
        weights.push_back(vyk_image_new(VYK_PIXEL_GRAY8, kWidth, kHeight));
    std::vector<double> colours(4 * static_cast<size_t>(mesh->vertex_count));
    std::vector<VykVec3> vertex_normals(static_cast<size_t>(mesh->vertex_count));
    std::vector<VykVec3> triangle_normals(static_cast<size_t>(mesh->triangle_count));
    // Each photograph's depth and weight image is its own parallel job, as the worker runs them.
    struct Source {
        const Scene* scene;
        const V3dMesh* mesh;
        int j;
        float* depth;
        VykImage* weight;
    };
    std::vector<Source> sources;
    for (int j = 0; j < kViews; ++j)
        sources.push_back({ &s, mesh, j, depth[static_cast<size_t>(j)].data(), weights[static_cast<size_t>(j)] });
    const VykJobFunc source_job = [](void* argument) {
        const Source& a = *static_cast<const Source*>(argument);
        v3d_mesh_render_depth(a.mesh->vertex_count, a.mesh->triangle_count, a.mesh->vertices, a.mesh->triangles,
            &a.scene->pixel[static_cast<size_t>(a.j)], kWidth, kHeight, a.depth, nullptr);
        vyk_image_clear(a.weight);
        v3d_mask_from_flags(a.scene->photos[static_cast<size_t>(a.j)], a.weight, 1);
        for (int k = 0; k < 4; ++k)
            vyk_image_smooth2x2(a.weight);
        v3d_mask_from_flags(a.scene->photos[static_cast<size_t>(a.j)], a.weight, 0);
        return 1;
    };
    double parts[4] = { 0, 0, 0, 0 }; // milliseconds summed over the runs
    const std::function<void()> task = [&] {
        double clock = 0, at = 0;
        vyk_clock_start(&clock);
        const auto lap = [&](int part) {
            const double now = vyk_clock_elapsed(&clock);
            parts[part] += 1e3 * (now - at);
            at = now;
        };
        for (Source& a : sources)
            vyk_parallel_submit(source_job, &a);
        vyk_parallel_wait();
        lap(0);
        vyk_image_clear(texture);
        std::fill(vertex_normals.begin(), vertex_normals.end(), VykVec3 { 0, 0, 0 });
        std::vector<const VykImage*> p(s.photos.begin(), s.photos.end()), w(weights.begin(), weights.end());
        v3d_mesh_sample_colours(mesh->vertex_count, mesh->triangle_count, mesh->vertices, mesh->triangles,
            colours.data(), vertex_normals.data(), triangle_normals.data(), kViews, p.data(), s.pixel.data(),
            s.view.data(), s.rotation.data());
        lap(1);
        std::vector<const float*> d;
        for (const auto& image : depth)
            d.push_back(image.data());
        v3d_atlas_render_texture(mesh->texcoord_count, mesh->triangle_count, mesh->texcoords,
            mesh->texcoord_triangles, mesh->vertices, mesh->triangles, colours.data(), vertex_normals.data(),
            triangle_normals.data(), kViews, p.data(), s.pixel.data(), s.view.data(), s.rotation.data(),
            d.data(), w.data(), texture, 1, nullptr);
        lap(2);
        v3d_texture_dilate(texture, 0, 2, 4, nullptr);
        vyk_image_set_alpha(texture, 0);
        lap(3);
    };
    Runner& r = runner(state.range(0) != 0);
    for (auto _ : state)
        r.run(task);
    uint32_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(kSmallAtlas) * kSmallAtlas * 4; ++i)
        sum = sum * 31 + texture->pixels[i];
    state.counters["checksum"] = sum % 1000000;
    const char* names[4] = { "sources_ms", "colours_ms", "fill_ms", "dilate_ms" };
    for (int i = 0; i < 4; ++i)
        state.counters[names[i]] = parts[i] / static_cast<double>(state.iterations());
    for (VykImage* w : weights)
        vyk_image_free(w);
    vyk_image_free(texture);
    v3d_mesh_free(mesh);
}
BENCHMARK(BM_TextureStep)
    ->ArgNames({ "single" })
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Parts of the texture-map step on their own, with one worker and with one per processor: the
// depth images of all 24 photographs, and their weight images, each photograph its own parallel job
// as in the step.
struct PartJob {
    const Scene* scene;
    int j;
    float* depth;
    VykImage* weight;
};

void BM_DepthImages(benchmark::State& state)
{
    const Scene& s = scene();
    std::vector<std::vector<float>> depth(kViews, std::vector<float>(static_cast<size_t>(kWidth) * kHeight));
    std::vector<PartJob> jobs;
    for (int j = 0; j < kViews; ++j)
        jobs.push_back({ &s, j, depth[static_cast<size_t>(j)].data(), nullptr });
    const std::function<void()> task = [&] {
        for (PartJob& job : jobs)
            vyk_parallel_submit(
                [](void* argument) {
                    const PartJob& a = *static_cast<const PartJob*>(argument);
                    const V3dMesh* m = a.scene->mesh;
                    v3d_mesh_render_depth(m->vertex_count, m->triangle_count, m->vertices, m->triangles,
                        &a.scene->pixel[static_cast<size_t>(a.j)], kWidth, kHeight, a.depth, nullptr);
                    return 1;
                },
                &job);
        vyk_parallel_wait();
    };
    Runner& r = runner(state.range(0) != 0);
    for (auto _ : state)
        r.run(task);
}
BENCHMARK(BM_DepthImages)
    ->ArgNames({ "single" })
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WeightImages(benchmark::State& state)
{
    const Scene& s = scene();
    std::vector<PartJob> jobs;
    for (int j = 0; j < kViews; ++j)
        jobs.push_back({ &s, j, nullptr, vyk_image_new(VYK_PIXEL_GRAY8, kWidth, kHeight) });
    const std::function<void()> task = [&] {
        for (PartJob& job : jobs)
            vyk_parallel_submit(
                [](void* argument) {
                    const PartJob& a = *static_cast<const PartJob*>(argument);
                    const VykImage* photo = a.scene->photos[static_cast<size_t>(a.j)];
                    v3d_mask_from_flags(photo, a.weight, 1);
                    for (int k = 0; k < 4; ++k)
                        vyk_image_smooth2x2(a.weight);
                    v3d_mask_from_flags(photo, a.weight, 0);
                    return 1;
                },
                &job);
        vyk_parallel_wait();
    };
    Runner& r = runner(state.range(0) != 0);
    for (auto _ : state)
        r.run(task);
    for (PartJob& job : jobs)
        vyk_image_free(job.weight);
}
BENCHMARK(BM_WeightImages)
    ->ArgNames({ "single" })
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same texture built one photograph at a time, depth images included, with one worker per
// processor; the checksum differs from the one-go fill only where a mean differs by one.
void BM_TexBuilder(benchmark::State& state)
{
    const Scene& s = scene();
    VykImage* texture = nullptr;
    const std::function<void()> task = [&] {
        V3dTexBuilder* b = v3d_texbuilder_new(s.mesh->vertex_count, s.mesh->triangle_count, s.mesh->vertices,
            s.mesh->triangles, s.mesh->texcoord_count, s.mesh->texcoords, s.mesh->texcoord_triangles, kAtlas,
            kAtlas, 1);
        for (int j = 0; j < kViews; ++j)
            v3d_texbuilder_add_image(
                b, s.photos[j], &s.pixel[j], &s.view[j], &s.rotation[j], s.weights[j], nullptr);
        vyk_image_free(texture);
        texture = v3d_texbuilder_finish(b, VYK_PIXEL_BGRA32, nullptr);
        v3d_texbuilder_free(b);
    };
    Runner& r = runner(false);
    for (auto _ : state)
        r.run(task);
    uint32_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(kAtlas) * kAtlas * 4; ++i)
        sum = sum * 31 + texture->pixels[i];
    state.counters["checksum"] = sum % 1000000;
    vyk_image_free(texture);
}
BENCHMARK(BM_TexBuilder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

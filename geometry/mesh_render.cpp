/*
 * Draws a mesh into a new RGBA32 image. v3d_mesh_render_image fills the background, projects every
 * vertex to an image point, optionally turns the vertex normals and the light into camera space,
 * and hands the triangles to v3d_rasterize along with a RenderContext. The rasterizer's two
 * callbacks share the context's nearest depth and colour sums. render_sample keeps only the
 * nearest sample and shades it from the interpolated normal and, through add_texels, a bilinear
 * texture lookup. render_pixel averages the sums, writes colour and depth where that sample beats
 * the depth buffer, and then resets the sums for the next pixel.
 */
#include "geometry/mesh_render.h"

#include "geometry/mesh.h"
#include "geometry/rasterizer.h"
#include "libvyk/image.h"
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/vec.h"
#include "libvyk/view.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Start value of the depth buffer and of each pixel's nearest depth; a sample at this depth or
// farther never wins in render_sample.
constexpr float kFar = 1e20f;

struct RenderContext {
    const V3dMesh* mesh;
    const VykMat4* matrix;
    // Texture: 4 bytes per texel, byte positions of red, green and blue.
    const uint8_t* texels;
    int tex_width, tex_height;
    int red_at, green_at, blue_at;
    // Lighting: camera-space vertex normals and the turned light direction.
    const VykVec3* normals; // null without lighting
    VykVec3 light;
    VykVec3 light_colour;
    // Output.
    uint8_t* pixels; // RGBA32
    int width;
    float* depth;
    // The pixel being scanned.
    float nearest;
    double sum[4];
};

// A byte value from a channel sum, truncated and clamped to 0..255.
uint8_t channel(double value)
{
    // Negative values and NaN both fail this test and give 0; for example 254.9 gives 254 and 300
    // gives 255.
    if (!(value > 0.0))
        return 0;
    return value >= 255.0 ? 255 : static_cast<uint8_t>(value);
}

void add_texels(RenderContext& c, const double* w, const int* tc, const VykVec3& factor)
{
    const V3dMesh* m = c.mesh;
    // A triangle with a texcoord index outside the mesh's coordinates adds nothing, so its pixel
    // keeps zero weight.
    for (int k = 0; k < 3; ++k)
        if (tc[k] < 0 || tc[k] >= m->texcoord_count)
            return;
    const VykVec2& t0 = m->texcoords[tc[0]];
    const VykVec2& t1 = m->texcoords[tc[1]];
    const VykVec2& t2 = m->texcoords[tc[2]];
    // Coordinates 0..1 map to texel positions 0..size-1; for example u 0.5 on a texture 5 wide
    // gives tx 2.0.
    const double tx = (w[0] * t0.x + w[1] * t1.x + w[2] * t2.x) * (c.tex_width - 1);
    const double ty = (w[0] * t0.y + w[1] * t1.y + w[2] * t2.y) * (c.tex_height - 1);
    // The comparisons also turn away coordinates that are not numbers.
    if (!(tx >= 0.0 && ty >= 0.0 && tx < c.tex_width - 1 && ty < c.tex_height - 1))
        return;
    // The strict upper bounds above keep X + 1 and Y + 1 inside the texture; u 1.0 on width 5
    // gives tx 4.0 and is turned away.
    const int X = static_cast<int>(tx), Y = static_cast<int>(ty);
    const double fx = tx - X, fy = ty - Y;
    const int xs[4] = { X, X + 1, X + 1, X };
    const int ys[4] = { Y, Y, Y + 1, Y + 1 };
    // These bilinear weights sum to 1; with fx 0.25 and fy 0, texel X gets 0.75 and texel X + 1
    // gets 0.25.
    const double bw[4] = { (1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy };
    for (int k = 0; k < 4; ++k) {
        const uint8_t* p = c.texels + 4 * (static_cast<size_t>(ys[k]) * c.tex_width + xs[k]);
        c.sum[0] += p[c.red_at] * factor.x * bw[k];
        c.sum[1] += p[c.green_at] * factor.y * bw[k];
        c.sum[2] += p[c.blue_at] * factor.z * bw[k];
        c.sum[3] += bw[k];
    }
}

void render_sample(int triangle, const VykVec2*, const double* w, void* context)
{
    RenderContext& c = *static_cast<RenderContext*>(context);
    const V3dMesh* m = c.mesh;
    const int* v = m->triangles + 3 * static_cast<size_t>(triangle);
    const VykVec3& a = m->vertices[v[0]];
    const VykVec3& b = m->vertices[v[1]];
    const VykVec3& d = m->vertices[v[2]];
    const VykVec3 P = { w[0] * a.x + w[1] * b.x + w[2] * d.x, w[0] * a.y + w[1] * b.y + w[2] * d.y,
        w[0] * a.z + w[1] * b.z + w[2] * d.z };
    const double* M = c.matrix->m;
    // Depth uses matrix elements 2, 6, 10 and 14 plus 1, without division by w; smaller is nearer.
    const double depth = M[2] * P.x + M[6] * P.y + M[10] * P.z + M[14] + 1.0;
    if (!(depth < c.nearest))
        return;
    c.nearest = static_cast<float>(depth);
    // A nearer sample discards whatever earlier samples of this pixel added.
    c.sum[0] = c.sum[1] = c.sum[2] = c.sum[3] = 0.0;

    VykVec3 factor = { 1.0, 1.0, 1.0 };
    double lit = 1.0;
    if (c.normals) {
        const VykVec3& n0 = c.normals[v[0]];
        const VykVec3& n1 = c.normals[v[1]];
        const VykVec3& n2 = c.normals[v[2]];
        VykVec3 N = { w[0] * n0.x + w[1] * n1.x + w[2] * n2.x, w[0] * n0.y + w[1] * n1.y + w[2] * n2.y,
            w[0] * n0.z + w[1] * n1.z + w[2] * n2.z };
        vyk_vec3_normalize(&N);
        // lit is the cosine between the unit light and the normal. At 0 or below, the texture is
        // skipped and the branch below adds a non-positive amount, which channel turns into black.
        lit = vyk_vec3_dot(&c.light, &N);
        factor = { c.light_colour.x * lit, c.light_colour.y * lit, c.light_colour.z * lit };
    }
    if (c.texels && lit > 0.0) {
        add_texels(c, w, m->texcoord_triangles + 3 * static_cast<size_t>(triangle), factor);
    } else {
        c.sum[0] += 255.0 * factor.x;
        c.sum[1] += 255.0 * factor.y;
        c.sum[2] += 255.0 * factor.z;
        c.sum[3] += 1.0;
    }
}

void render_pixel(int x, int y, void* context)
{
    RenderContext& c = *static_cast<RenderContext*>(context);
    const size_t at = static_cast<size_t>(y) * c.width + x;
    // A nearest sample that added no weight leaves both the pixel and its depth as they were.
    if (c.nearest < c.depth[at] && c.sum[3] > 1e-8) {
        uint8_t* p = c.pixels + 4 * at;
        p[0] = channel(c.sum[0] / c.sum[3]);
        p[1] = channel(c.sum[1] / c.sum[3]);
        p[2] = channel(c.sum[2] / c.sum[3]);
        p[3] = 255;
        c.depth[at] = c.nearest;
    }
    c.nearest = kFar;
    c.sum[0] = c.sum[1] = c.sum[2] = c.sum[3] = 0.0;
}

// A usable texture: 4 bytes per pixel with red, green and blue, at least one texel.
bool texture_layout(const VykImage* t, int* red_at, int* green_at, int* blue_at)
{
    // The format's top four bits must be 4, and the next three nibbles give the byte positions of
    // red, green and blue, each below 4.
    if (!t || !t->pixels || t->width < 1 || t->height < 1 || (t->format >> 28) != 4)
        return false;
    *red_at = static_cast<int>((t->format >> 24) & 0xf);
    *green_at = static_cast<int>((t->format >> 20) & 0xf);
    *blue_at = static_cast<int>((t->format >> 16) & 0xf);
    return *red_at < 4 && *green_at < 4 && *blue_at < 4;
}

int background_byte(double v)
{
    // Infinite or NaN channels give 0; for example 0.5 gives 127.
    return channel(std::isfinite(v) ? v * 255.0 : 0.0);
}

} // namespace

VykImage* v3d_mesh_render_image(const V3dMesh* mesh, const VykImage* texture, int width, int height,
    const VykView* view, const VykVec3* light_direction, const VykVec3* light_colour,
    const VykVec3* background, VykProgress* progress)
{
    if (!mesh || !view || !background || width < 1 || height < 1)
        return nullptr;
    VykImage* image = vyk_image_new(VYK_PIXEL_RGBA32, width, height);
    if (!image)
        return nullptr;
    const size_t count = static_cast<size_t>(width) * height;
    // Background pixels get alpha 0; only drawn pixels get 255.
    const uint32_t fill = vyk_image_pack_color(VYK_PIXEL_RGBA32, background_byte(background->x),
        background_byte(background->y), background_byte(background->z), 0);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(image->pixels + 4 * i, &fill, 4);
    if (mesh->vertex_count <= 0 || mesh->triangle_count <= 0)
        return image;

    RenderContext c {};
    c.mesh = mesh;
    VykMat4 M;
    vyk_view_get_pixel_matrix(view, width, height, &M);
    c.matrix = &M;
    // The texture is sampled only when the mesh has both coordinates and texcoord triples;
    // otherwise texels stays null and the surface is white or lit.
    if (mesh->texcoords && mesh->texcoord_triangles
        && texture_layout(texture, &c.red_at, &c.green_at, &c.blue_at)) {
        c.texels = texture->pixels;
        c.tex_width = texture->width;
        c.tex_height = texture->height;
    }

    // Corners at or behind the camera have no image point: their triangles cover nothing.
    std::vector<VykVec2> points(static_cast<size_t>(mesh->vertex_count));
    for (int i = 0; i < mesh->vertex_count; ++i) {
        VykVec4 p = { mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z, 1.0 }, q;
        vyk_vec4_transform(&q, &M, &p);
        // q.w above 1e-8 keeps only points in front of the camera; all others become NaN.
        if (q.w > 1e-8 && std::isfinite(q.x) && std::isfinite(q.y))
            points[static_cast<size_t>(i)] = { q.x / q.w, q.y / q.w };
        else
            points[static_cast<size_t>(i)] = { NAN, NAN };
    }

    std::vector<VykVec3> normals;
    if (light_direction && light_colour) {
        normals.resize(static_cast<size_t>(mesh->vertex_count));
        v3d_mesh_vertex_normals(mesh, normals.data());
        // The vertex normals are turned by the view's rotation so that they compare with the
        // turned light in camera space.
        for (VykVec3& n : normals) {
            const VykVec3 world = n;
            vyk_vec3_rotate_quat(&n, &view->rotation, &world);
        }
        VykMat3 turn;
        vyk_mat3_identity(&turn);
        vyk_mat3_rotate_x(&turn, -M_PI / 2.0);
        vyk_vec3_mul_mat3(&c.light, &turn, light_direction);
        vyk_vec3_normalize(&c.light);
        c.light_colour = *light_colour;
        c.normals = normals.data();
    }

    // Each pixel starts at kFar, so the first sample nearer than that is drawn.
    std::vector<float> depth(count, kFar);
    c.pixels = image->pixels;
    c.width = width;
    c.depth = depth.data();
    c.nearest = kFar;
    // The clip rectangle's corners are inclusive pixel coordinates.
    const VykRect clip = { 0, 0, width - 1, height - 1 };
    v3d_rasterize(mesh->vertex_count, mesh->triangle_count, points.data(), mesh->triangles, &clip,
        render_sample, render_pixel, &c, static_cast<int>(sizeof c), 1, 0, progress);
    return image;
}

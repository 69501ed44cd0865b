// Photographs of a textured ball standing on the printed pattern, from known cameras: the pattern
// renderer of the calibration tests draws the sheet, the geometry library's mesh renderer the
// ball; the alpha byte is the ball's silhouette. Shared by the main-road test and the benchmark.
#pragma once

#include "calibration/tests/pattern_photo.h"
#include "geometry/mesh.h"
#include "geometry/mesh_render.h"
#include "geometry/tests/render_test_support.h"
#include "libvyk/image.h"
#include "libvyk/png_codec.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <vector>

namespace figure_fixture {

using MeshPtr = std::unique_ptr<V3dMesh, decltype(&v3d_mesh_free)>;
using ImagePtr = std::unique_ptr<VykImage, decltype(&vyk_image_free)>;

constexpr double kRadius = 45.0; // mm
constexpr VykVec3 kCentre = { 0, 0, 45.0 };

// Latitude-longitude sphere with texture coordinates, wound outwards.
inline MeshPtr ball(int rings = 24, int segments = 48)
{
    MeshPtr mesh(v3d_mesh_new(0, 16, 0), &v3d_mesh_free);
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
            const VykVec3 p = { kCentre.x + kRadius * std::sin(theta) * std::cos(phi),
                kCentre.y + kRadius * std::sin(theta) * std::sin(phi), kCentre.z + kRadius * std::cos(theta) };
            const VykVec2 t = { double(s) / segments, double(r) / rings };
            v3d_mesh_add_vertex(mesh.get(), &p);
            v3d_mesh_add_texcoord(mesh.get(), &t);
        }
    auto add = [&](int a, int b, int c) {
        const VykVec3 &A = mesh->vertices[a], &B = mesh->vertices[b], &C = mesh->vertices[c];
        const VykVec3 e1 = { B.x - A.x, B.y - A.y, B.z - A.z }, e2 = { C.x - A.x, C.y - A.y, C.z - A.z };
        const VykVec3 n = { e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x };
        if (std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) < 1e-9)
            return;
        const VykVec3 out = { A.x - kCentre.x, A.y - kCentre.y, A.z - kCentre.z };
        if (n.x * out.x + n.y * out.y + n.z * out.z > 0)
            v3d_mesh_add_triangle(mesh.get(), a, b, c, a, b, c);
        else
            v3d_mesh_add_triangle(mesh.get(), a, c, b, a, c, b);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = r * (segments + 1) + s, b = a + 1, c = a + segments + 2, d = a + segments + 1;
            add(a, b, c);
            add(a, c, d);
        }
    return mesh;
}

// Broad colour bands over longitude and latitude (RGBA as the renderer reads it).
inline ImagePtr bands(int w = 256, int h = 128)
{
    ImagePtr t(vyk_image_new(VYK_PIXEL_BGRA32, w, h), &vyk_image_free);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double phi = 2.0 * M_PI * x / (w - 1), theta = M_PI * y / (h - 1);
            uint8_t* p = t->pixels + 4 * (y * w + x);
            p[2] = static_cast<uint8_t>(128 + 110 * std::sin(3 * phi));
            p[1] = static_cast<uint8_t>(128 + 110 * std::cos(2 * theta));
            p[0] = static_cast<uint8_t>(128 + 110 * std::sin(phi + 2 * theta));
            p[3] = 255;
        }
    return t;
}

inline pattern_photo::Camera camera(int index, int count, int width, int height)
{
    pattern_photo::Camera c;
    c.width = width;
    c.height = height;
    c.focal = width * 1000.0 / 1024.0;
    c.distance = 700.0;
    c.azimuth = 360.0 * index / count + 7.0;
    c.elevation = index % 2 ? 55.0 : 35.0;
    return c;
}

// The view of a camera of the pattern renderer, for the mesh renderer.
inline ViewPtr viewOf(const pattern_photo::Camera& c)
{
    const pattern_photo::Truth truth = pattern_photo::make_truth(c);
    return look_at(truth.centre, { c.target.x, c.target.y, 0 }, { 0, 0, 1 }, 2 * std::atan(c.height / 2.0 / c.focal));
}

// RGBA rendering of a textured mesh (alpha 255 where it covers the pixel).
inline ImagePtr render(const V3dMesh* mesh, const VykImage* texture, const VykView* view, int w, int h)
{
    const VykVec3 background = { 0, 0, 0 };
    return ImagePtr(v3d_mesh_render_image(mesh, texture, w, h, view, nullptr, nullptr, &background, nullptr),
        &vyk_image_free);
}

// A BGRA photograph: the pattern on the table with the ball composited over it, alpha = silhouette.
inline ImagePtr photograph(const V3dMesh* mesh, const VykImage* texture, const pattern_photo::Camera& c)
{
    pattern_photo::Options options;
    options.object = false;
    options.clutter = false;
    ImagePtr sheet(pattern_photo::render(c, options, nullptr), &vyk_image_free);
    ViewPtr view = viewOf(c);
    ImagePtr shot = render(mesh, texture, view.get(), c.width, c.height);
    ImagePtr photo(vyk_image_new(VYK_PIXEL_BGRA32, c.width, c.height), &vyk_image_free);
    for (int i = 0; i < c.width * c.height; ++i) {
        const uint8_t* s = shot->pixels + 4 * i;
        const uint8_t* g = sheet->pixels + 3 * i;
        uint8_t* d = photo->pixels + 4 * i;
        if (s[3]) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        } else {
            d[0] = g[2], d[1] = g[1], d[2] = g[0], d[3] = 0;
        }
    }
    return photo;
}

// Writes count photographs as PNG files into folder; returns their paths.
inline QStringList writePhotographs(const QString& folder, int count, int width, int height)
{
    MeshPtr mesh = ball();
    ImagePtr texture = bands();
    QStringList files;
    for (int i = 0; i < count; ++i) {
        ImagePtr photo = photograph(mesh.get(), texture.get(), camera(i, count, width, height));
        const QString path = folder + QStringLiteral("/view_%1.png").arg(i, 2, 10, QLatin1Char('0'));
        vyk_image_save_png(photo.get(), path.toUtf8().constData(), 1);
        files << path;
    }
    return files;
}

} // namespace figure_fixture

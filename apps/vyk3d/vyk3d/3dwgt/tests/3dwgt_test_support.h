// Helpers of the 3-D step's tests: the application's texts and pictures loaded once, a square
// mesh with texture coordinates, a checker texture with one colour per cell, and the OpenGL driver
// kept loaded for the leak checker.
#pragma once

#include "vqt_test_support.h"

#include "apps/vyk3d/vyk3d/frame/application.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "geometry/mesh.h"
#include "libvqt/vqt/app.h"
#include "libvyk/image.h"

#include <QColor>


#include <cstring>
#include <memory>

namespace test3dwgt {

using ImagePtr = VykImagePtr;

// The same once-only loading as the window's tests, so that both can share one executable.
using frame_test::loadApplication;

// x, y in [-100, 100] at z = 0, u = (x + 100) / 200, v = (y + 100) / 200, facing +z.
inline V3dMesh* texturedSquare()
{
    V3dMesh* mesh = v3d_mesh_new(4, 4, 2);
    const VykVec3 corners[4] = { { -100, -100, 0 }, { 100, -100, 0 }, { 100, 100, 0 }, { -100, 100, 0 } };
    const VykVec2 uvs[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (int k = 0; k < 4; ++k) {
        v3d_mesh_add_vertex(mesh, &corners[k]);
        v3d_mesh_add_texcoord(mesh, &uvs[k]);
    }
    v3d_mesh_add_triangle(mesh, 0, 1, 2, 0, 1, 2);
    v3d_mesh_add_triangle(mesh, 0, 2, 3, 0, 2, 3);
    return mesh;
}

// 8 x 8 cells; column i, row j (row 0 at the top of the picture, texture coordinate v = 0).
inline QColor checkerColour(int i, int j)
{
    return QColor(10 + 30 * i, 10 + 30 * j, (i + j) % 2 ? 220 : 60);
}

// A BGRA32 picture as the pipeline's textures are.
inline VykImage* checkerTexture(int width, int height)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor c = checkerColour(x * 8 / width, y * 8 / height);
            uint8_t* p = image->pixels + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(c.blue());
            p[1] = uint8_t(c.green());
            p[2] = uint8_t(c.red());
            p[3] = 255;
        }
    }
    return image;
}

} // namespace test3dwgt

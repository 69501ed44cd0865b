// The texture step's canvas: its size, the red texture-coordinate edges against a Pillow drawing
// of the same coordinates, where a coordinate lands at zoom 2, and damaged coordinates.
#include "apps/vyk3d/vyk3d/3dwgt/texture_canvas.h"

#include "3dwgt_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using test3dwgt::ImagePtr;

class TextureCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test3dwgt::loadApplication();
        document = std::make_unique<VDocument>();
        view = std::make_unique<VWorkView>(document.get());
        canvas = new VTextureCanvas(document.get(), view.get(), "textureCanvas");
    }

    void TearDown() override
    {
        view.reset();
        document.reset();
    }

    void setMesh(V3dMesh* mesh, VykImage* texture)
    {
        VMesh* holder = document->lockMesh();
        holder->setTexMesh(mesh, nullptr);
        holder->setTexture(texture);
        holder->unlock();
    }

    // A target filled with a grey that neither the black area nor the edges have.
    static ImagePtr target(int w, int h)
    {
        ImagePtr image(vyk_image_new(VYK_PIXEL_BGRA32, w, h));
        std::fill(image->pixels, image->pixels + size_t(w) * h * 4, uint8_t(0x80));
        return image;
    }

    static bool red(const VykImage* image, int x, int y)
    {
        const uint8_t* p = image->pixels + (size_t(y) * image->width + x) * 4;
        return p[0] == 0 && p[1] == 0 && p[2] == 255;
    }

    std::unique_ptr<VDocument> document;
    std::unique_ptr<VWorkView> view;
    VTextureCanvas* canvas = nullptr;
};

V3dMesh* meshOfTriangles(const std::vector<std::vector<double>>& triangles)
{
    V3dMesh* mesh = v3d_mesh_new(3 * int(triangles.size()), 3 * int(triangles.size()), int(triangles.size()));
    for (const std::vector<double>& t : triangles) {
        int v[3], c[3];
        for (int k = 0; k < 3; ++k) {
            const VykVec3 p = { t[2 * k], t[2 * k + 1], 0.0 };
            const VykVec2 uv = { t[2 * k], t[2 * k + 1] };
            v[k] = v3d_mesh_add_vertex(mesh, &p);
            c[k] = v3d_mesh_add_texcoord(mesh, &uv);
        }
        v3d_mesh_add_triangle_v(mesh, v, c);
    }
    return mesh;
}

TEST_F(TextureCanvas, SizeIsTheTexturesElseTheSettingsTextureSize)
{
    EXPECT_EQ(canvas->size(), QSize(512, 512));
    setMesh(test3dwgt::texturedSquare(), test3dwgt::checkerTexture(300, 200));
    EXPECT_EQ(canvas->size(), QSize(300, 200));
}

TEST_F(TextureCanvas, EdgesMatchThePillowDrawingOfTheSameCoordinates)
{
    QFile file(QStringLiteral(VYK_TEST_DATA "/uv_triangles.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::vector<double>> triangles;
    while (!file.atEnd()) {
        std::vector<double> t;
        for (const QByteArray& value : file.readLine().simplified().split(' '))
            t.push_back(value.toDouble());
        ASSERT_EQ(t.size(), 6u);
        triangles.push_back(t);
    }
    const QImage reference(QStringLiteral(VYK_TEST_DATA "/uv_edges.png"));
    ASSERT_EQ(reference.size(), QSize(512, 512));
    setMesh(meshOfTriangles(triangles), nullptr);

    ImagePtr image = target(512, 512);
    canvas->drawImage(image.get(), 0, 0, 512, 512, 0.0f, 0.0f, 512.0f, 512.0f);

    // Both line walkers agree on the ends; between them a tie may fall on either side, so every
    // edge pixel of one drawing lies within one pixel of an edge pixel of the other.
    auto near = [](auto isEdge, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < 512 && y + dy < 512 && isEdge(x + dx, y + dy))
                    return true;
        return false;
    };
    auto ours = [&](int x, int y) { return red(image.get(), x, y); };
    auto theirs = [&](int x, int y) { return qGray(reference.pixel(x, y)) > 127; };
    int edges = 0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint8_t* p = image->pixels + (size_t(y) * 512 + x) * 4;
            ASSERT_TRUE(ours(x, y) || (p[0] == 0 && p[1] == 0 && p[2] == 0)) << x << "," << y;
            if (ours(x, y)) {
                ASSERT_TRUE(near(theirs, x, y)) << x << "," << y;
            }
            if (theirs(x, y)) {
                ASSERT_TRUE(near(ours, x, y)) << x << "," << y;
                ++edges;
            }
        }
    }
    EXPECT_GT(edges, 2000);
}

TEST_F(TextureCanvas, AtZoomTwoACoordinateLandsAtTwiceItsTexel)
{
    document->setZoom(2.0f);
    // (0.5, 0.25) to (0.75, 0.25) of a 512 x 512 texture, drawn into a block at (100, 50).
    setMesh(meshOfTriangles({ { 0.5, 0.25, 0.75, 0.25, 0.5, 0.25 } }), test3dwgt::checkerTexture(512, 512));
    ImagePtr image = target(1200, 700);
    canvas->drawImage(image.get(), 100, 50, 1024, 512, 0.0f, 0.0f, 512.0f, 256.0f);
    EXPECT_TRUE(red(image.get(), 100 + 512, 50 + 256));
    EXPECT_TRUE(red(image.get(), 100 + 768, 50 + 256));
    EXPECT_FALSE(red(image.get(), 100 + 511, 50 + 256));
    EXPECT_FALSE(red(image.get(), 100 + 769, 50 + 256));
    // The texture itself is scaled into the block: its top left cell's colour at the corner.
    const uint8_t* corner = image->pixels + (size_t(50) * 1200 + 100) * 4;
    const QColor cell = test3dwgt::checkerColour(0, 0);
    EXPECT_EQ(corner[2], cell.red());
    EXPECT_EQ(corner[1], cell.green());
    EXPECT_EQ(corner[0], cell.blue());
}

TEST_F(TextureCanvas, DamagedCoordinatesAreSkippedAndFarEdgesClipped)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each triangle has one damaged corner except the last, whose ends lie very far out.
    V3dMesh* mesh = meshOfTriangles({ { 0.1, 0.1, 0.2, 0.1, 0.1, 0.2 }, { 0.3, 0.3, 0.4, 0.3, 0.3, 0.4 },
        { 0.5, 0.5, 0.6, 0.5, 0.5, 0.6 }, { -1e6, 0.75, 1e6, 0.75, 0.5, 1e6 } });
    mesh->texcoords[0].x = nan;
    mesh->texcoords[3].y = inf;
    mesh->texcoord_triangles[8] = 1000; // an index past the coordinates
    setMesh(mesh, nullptr);

    ImagePtr image = target(512, 512);
    QElapsedTimer timer;
    timer.start();
    canvas->drawImage(image.get(), 0, 0, 512, 512, 0.0f, 0.0f, 512.0f, 512.0f);
    // Clipped, the far edge costs one row of the image; walked to its ends it is some 10^9 pixels
    // long. The bound leaves ten times the room a loaded machine needs.
    EXPECT_LT(timer.elapsed(), 20000);
    // The edges between the intact corners remain: (0.2, 0.1)-(0.1, 0.2) of the first triangle.
    EXPECT_TRUE(red(image.get(), 102, 51));
    EXPECT_FALSE(red(image.get(), 52, 51));
    // The far edge across the middle is drawn from border to border.
    EXPECT_TRUE(red(image.get(), 0, 384));
    EXPECT_TRUE(red(image.get(), 511, 384));
}

} // namespace

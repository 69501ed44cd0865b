// Helpers of the project file and calibration tests: files as bytes, chunks, a document filled
// with every kind of content, named markers given to a calibration.
#pragma once

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "calibration/calib_record.h"
#include "component/name.h"
#include "component/registry.h"
#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/volume.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/stream_memory.h"

#include <QFile>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace project_test {

using Bytes = std::vector<uint8_t>;

inline Bytes readFile(const QString& path)
{
    // An empty vector comes back both when the file cannot be opened and when it is empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

inline void writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    // Truncate makes a shorter byte vector replace a longer file wholly, with no trailing bytes of
    // the old content left.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// The left operand is taken by value, so chunk(...) + chunk(...) builds a new vector and neither
// argument changes.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The layout is a 4-byte tag, then a 4-byte size counting the 8-byte header plus the payload, both
// in host byte order through memcpy. For example, a 16-byte payload gives size 24 and 24 bytes in
// all.
inline Bytes chunk(uint32_t tag, const Bytes& payload)
{
    Bytes out(8);
    const uint32_t size = uint32_t(payload.size() + 8);
    std::memcpy(out.data(), &tag, 4);
    std::memcpy(out.data() + 4, &size, 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Each char becomes a 16-bit unit with a zero high byte, and two zero bytes end the text. For
// example, "m1" gives 'm',0,'1',0,0,0, six bytes.
inline Bytes utf16(const std::string& text)
{
    Bytes out;
    for (char c : text) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// No bounds are checked: the caller must keep at + 4 within b.size().
inline uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The same precondition as get32 holds: at + 4 must not pass b.size().
inline void put32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Adds a named marker at (x, y) to the image's calibration, as markers arrive: from a record.
inline void addMarker(Vyk3dApp::IImage* image, const std::string& name, double x, double y)
{
    // The position payload is x then y as 8-byte doubles, 16 bytes.
    Bytes position(16);
    std::memcpy(position.data(), &x, 8);
    std::memcpy(position.data() + 8, &y, 8);
    // The marker chunk nests the position chunk before the name chunk. For "m1" the position chunk
    // is 24 bytes, the name chunk 6 + 8 = 14, and the marker chunk 8 + 38 = 46.
    Bytes record = chunk(VCHUNK_CALIB_MARKER,
        chunk(VCHUNK_CALIB_MARKER_POSITION, position) + chunk(VCHUNK_CALIB_MARKER_NAME, utf16(name)));
    // The stream reads from record's buffer, so record must outlive it; the stream is freed only
    // after loadMarker returns.
    VykStream* s = vyk_memstream_new(record.data(), int64_t(record.size()));
    VCalib* calib = image->calib();
    calib->loadMarker(s, nullptr);
    // calib() is paired with unlock() here and in fillDocument, once the marker is loaded.
    calib->unlock();
    vyk_memstream_free(s);
}

// A w x h picture with a pattern of colours that depends on seed.
inline QImage picture(int w, int h, int seed)
{
    // An RGB32 pixel is 0xffRRGGBB: red from x*7+seed, green from y*5+seed and blue from x^y, each
    // cut to 8 bits. For example, x=1, y=2, seed 0 gives 0xff070a03.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | uint32_t((x * 7 + seed) & 255) << 16 | uint32_t((y * 5 + seed) & 255) << 8
                | uint32_t((x ^ y) & 255);
    }
    return image;
}

inline V3dMesh* gridMesh(int side)
{
    // There are side*side vertices and 2*(side-1)^2 triangles, within the 2*side*side asked for.
    // For example, side 10 gives 100 vertices and 162 triangles.
    V3dMesh* mesh = v3d_mesh_new(side * side, 0, 2 * side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Heights of 0 to 0.04 from (7x+3y) % 5 keep the grid from being flat.
            const VykVec3 p = { double(x), double(y), 0.01 * ((x * 7 + y * 3) % 5) };
            v3d_mesh_add_vertex(mesh, &p);
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            // a is the cell's corner at (x, y); the two triangles split the cell along the
            // diagonal from a+1 to a+side.
            const int a = y * side + x;
            v3d_mesh_add_triangle(mesh, a, a + 1, a + side, -1, -1, -1);
            v3d_mesh_add_triangle(mesh, a + 1, a + side + 1, a + side, -1, -1, -1);
        }
    }
    return mesh;
}

inline V3dVolume* ballVolume(int n)
{
    // The n^3 run-length volume spans an extent of 2 around centre (0,0,1), so the ball's centre
    // falls in the middle of the grid.
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RLE, n, n, n);
    const VykVec3 extent = { 2, 2, 2 };
    const VykVec3 centre = { 0, 0, 1 };
    v3d_volume_set_extent(volume, &extent);
    v3d_volume_set_centre(volume, &centre);
    std::vector<uint8_t> row(n);
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                VykVec3 p;
                v3d_volume_voxel_position(volume, i, j, k, &p);
                const double dz = p.z - 1;
                // A voxel is set when its squared distance from (0,0,1) is under 0.8. The voxel at
                // the centre gives 0 and is set; one at a corner, about 3 away, is not.
                row[i] = p.x * p.x + p.y * p.y + dz * dz < 0.8 ? 1 : 0;
            }
            // One row buffer is reused and handed over per (k, j) pair once all its i values are
            // filled.
            v3d_volume_set_row(volume, k, j, row.data());
        }
    }
    return volume;
}

// Fills the document as a user would have: images in groups with masks, calibrations, manual
// points and markers, changed settings, a voxel model, meshes, an atlas and a texture.
// textureSide sets the texture's size.
inline void fillDocument(VDocument& doc, int imagesPerGroup, const std::vector<QString>& groups,
    int width = 32, int height = 24, int textureSide = 512, int voxelSide = 16)
{
    VProcessingSettings settings = doc.settings();
    settings.voxelResolution = 64;
    settings.stretchLimit = 140;
    doc.setSettings(settings);
    int seed = 0;
    for (const QString& group : groups) {
        // seed runs across all groups, so every image gets its own name ("photo 0", "photo 1",
        // ...), pixels, calibration and markers.
        for (int i = 0; i < imagesPerGroup; ++i, ++seed) {
            Vyk3dApp::IImage* image = nullptr;
            Vcom::createInstance(
                CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
            dynamic_cast<Vcom::IName*>(image)->setName(
                Vfc::String(QStringLiteral("photo %1").arg(seed).toUtf8().constData()));
            // Masks: a painted block in bit 0 and a stripe in bit 2.
            VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = pixels->pixels + (size_t(y) * width + x) * 4;
                    p[0] = uint8_t(x + seed);
                    p[1] = uint8_t(y * 3);
                    p[2] = uint8_t(x ^ y);
                    // Alpha holds the mask bits: bit 0 where 4 < x < 20 and y > 4, and bit 2 on
                    // row 3. For example, pixel (6,3) gets alpha 4, and (6,5) gets 1.
                    p[3] = uint8_t((x > 4 && y > 4 && x < 20 ? 1 : 0) | (y == 3 ? 4 : 0));
                }
            }
            image->setPixels(pixels, true);
            image->setGroupName(group);
            doc.addImage(image);
            image->Release();
            // The first image of a group is calibrated from a point placed by hand: the point
            // comes first, then the calibration made from it.
            if (i == 0) {
                image->setManualCalib(true);
                VCalib* calib = image->calib();
                calib->addPoint({ 3, 4 }, 1);
                calib->unlock();
            }
            // The intrinsics and pose depend on seed, so no two images share a calibration record.
            VykCalib* record = vyk_calib_new();
            record->calibrated = 1;
            record->intrinsic.m[0] = 900 + seed;
            record->intrinsic.m[5] = -900 - seed;
            record->pose.m[14] = -300;
            record->mean_error = 0.25;
            image->setCalibration(record);
            // With seed 2, m1 lands at (12,12) and m2 at (14,11).
            addMarker(image, "m1", 10 + seed, 12);
            addMarker(image, "m2", 14, 9 + seed);
        }
    }
    // Every group has the ground plane, as the load step gives it.
    for (int i = 0; i < doc.scene()->groupCount(); ++i) {
        const auto group = doc.scene()->groupAt(i);
        // The plane is added only where none is found at the origin, so a group never gets a
        // second ground plane.
        if (!group->findPlane({ 0, 0, 0 }, 0)) {
            VPlane ground;
            ground.setPoint({ 0, 0, 0, 0 });
            ground.setNormal({ 0, 0, -1 });
            group->addPlane(ground);
        }
    }
    // Index 1 needs at least two images in the document.
    doc.imageList()->setCurrent(1);

    auto* voxel = new VVoxel;
    voxel->setName(Vfc::String("voxel"));
    voxel->setScene(static_cast<Vyk3dApp::IScene*>(doc.scene()));
    voxel->setVolume(ballVolume(voxelSide));
    // The voxel model enters through a command, so its addition is on the undo history like a
    // user's.
    doc.addCommand(new VCmdAddVoxel(doc.voxelManager(), voxel));
    voxel->Release();

    // Everything up to unlock() changes the mesh holder under one lock.
    VMesh* mesh = doc.lockMesh();
    V3dMesh* prog = gridMesh(10);
    mesh->setProgMesh(prog, v3d_pm_build(prog, nullptr, nullptr));
    V3dChartList* atlas = v3d_chartlist_new(0);
    const VykVec2 corners[3] = { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    // The atlas is a single chart with one triangle over UV corners (0,0), (1,0) and (0,1), paired
    // with a 5 x 5 texture mesh.
    V3dChart* chart = v3d_chart_from_arrays(3, 0, corners, nullptr);
    v3d_chart_add_triangle(chart, 0, 0, 1, 2);
    v3d_chartlist_append(atlas, chart);
    mesh->setTexMesh(gridMesh(5), atlas);
    VykImage* texture = vyk_image_new(VYK_PIXEL_BGRA32, textureSide, textureSide);
    // Blue is the low byte of i, green the next byte, red i*7 cut to 8 bits, and alpha is opaque.
    // For example, i=300 gives blue 44, green 1, red 52.
    for (int i = 0; i < textureSide * textureSide; ++i) {
        texture->pixels[4 * i] = uint8_t(i);
        texture->pixels[4 * i + 1] = uint8_t(i >> 8);
        texture->pixels[4 * i + 2] = uint8_t(i * 7);
        texture->pixels[4 * i + 3] = 255;
    }
    mesh->setTexture(texture);
    mesh->unlock();
}

} // namespace project_test

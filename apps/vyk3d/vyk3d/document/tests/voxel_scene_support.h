// Synthetic scenes for the voxel tests: a scene with one registered group standing on a ground
// plane, and calibrated photographs of analytic shapes (spheres and boxes) whose masks are the
// exact silhouettes and whose pixels show each shape in one colour.
#pragma once

#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "calibration/calib_record.h"
#include "component/registry.h"
#include "geometry/volume.h"
#include "libvyk/image.h"
#include "libvyk/mat4.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace voxel_test {

constexpr double kPi = 3.14159265358979323846;

inline VykVec3 sub(const VykVec3& a, const VykVec3& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

inline double dot(const VykVec3& a, const VykVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline VykVec3 cross(const VykVec3& a, const VykVec3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline VykVec3 unit(const VykVec3& v)
{
    const double n = std::sqrt(dot(v, v));
    return { v.x / n, v.y / n, v.z / n };
}

// An analytic solid: whether the ray from origin along dir meets it once grown by margin, and
// whether a point lies inside it shrunk by margin.
struct Shape {
    bool sphere = true;
    VykVec3 a = { 0, 0, 1 }; // sphere centre, or box minimum
    VykVec3 b = { 1, 1, 1 }; // (radius, -, -), or box maximum

    static Shape ball(const VykVec3& centre, double radius) { return { true, centre, { radius, 0, 0 } }; }
    static Shape box(const VykVec3& lo, const VykVec3& hi) { return { false, lo, hi }; }

    bool hit(const VykVec3& origin, const VykVec3& dir, double margin = 0) const
    {
        if (sphere) {
            const VykVec3 d = unit(dir);
            const VykVec3 oc = sub(a, origin);
            const double along = dot(oc, d);
            if (along < 0)
                return false;
            const double r = b.x + margin;
            return dot(oc, oc) - along * along <= r * r;
        }
        double t0 = 0, t1 = 1e30;
        const double o[3] = { origin.x, origin.y, origin.z }, v[3] = { dir.x, dir.y, dir.z };
        const double lo[3] = { a.x - margin, a.y - margin, a.z - margin };
        const double hi[3] = { b.x + margin, b.y + margin, b.z + margin };
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(v[k]) < 1e-15) {
                if (o[k] < lo[k] || o[k] > hi[k])
                    return false;
                continue;
            }
            double u0 = (lo[k] - o[k]) / v[k], u1 = (hi[k] - o[k]) / v[k];
            if (u0 > u1)
                std::swap(u0, u1);
            t0 = std::max(t0, u0);
            t1 = std::min(t1, u1);
        }
        return t0 <= t1;
    }
    bool inside(const VykVec3& p, double margin = 0) const
    {
        if (sphere) {
            const VykVec3 d = sub(p, a);
            return b.x > margin && dot(d, d) <= (b.x - margin) * (b.x - margin);
        }
        return p.x >= a.x + margin && p.x <= b.x - margin && p.y >= a.y + margin && p.y <= b.y - margin
            && p.z >= a.z + margin && p.z <= b.z - margin;
    }
};

// A pinhole camera looking along +z of its frame: pixel (u, v) = f (x/z, y/z) + (cx, cy).
struct Camera {
    VykVec3 eye;
    VykVec3 x, y, z; // rows of the rotation
    double f, cx, cy;
    int w, h;

    Camera(const VykVec3& e, const VykVec3& target, int width, int height, double focal)
        : eye(e)
        , f(focal)
        , cx(width / 2.0)
        , cy(height / 2.0)
        , w(width)
        , h(height)
    {
        z = unit(sub(target, eye));
        VykVec3 side = cross(z, { 0, 0, 1 });
        if (dot(side, side) < 1e-12)
            side = { 1, 0, 0 };
        x = unit(side);
        y = cross(z, x);
    }
    VykVec3 ray(double u, double v) const
    {
        const double dx = (u - cx) / f, dy = (v - cy) / f;
        return { x.x * dx + y.x * dy + z.x, x.y * dx + y.y * dy + z.y, x.z * dx + y.z * dy + z.z };
    }
    // The calibration as the pattern calibration records it: its camera frame looks along -z with
    // y up (this frame's x, -y, -z) and the intrinsic matrix turns that back (y focal length and
    // third row negative), so the projection is the one above while the frustum, the fields of view
    // and the viewing directions come out as for a calibrated photograph.
    VykCalib* record() const
    {
        VykCalib* record = vyk_calib_new();
        record->calibrated = 1;
        vyk_mat4_identity(&record->intrinsic);
        record->intrinsic.m[0] = f;
        record->intrinsic.m[5] = -f;
        record->intrinsic.m[8] = -cx;
        record->intrinsic.m[9] = -cy;
        record->intrinsic.m[10] = -1;
        VykMat4& pose = record->pose;
        vyk_mat4_identity(&pose);
        const VykVec3 rows[3] = { x, { -y.x, -y.y, -y.z }, { -z.x, -z.y, -z.z } };
        for (int r = 0; r < 3; ++r) {
            pose.m[r] = rows[r].x;
            pose.m[4 + r] = rows[r].y;
            pose.m[8 + r] = rows[r].z;
            pose.m[12 + r] = -dot(rows[r], eye);
        }
        return record;
    }
};

// Cameras on two rings about target, at the given distance, 30 and 60 degrees above it.
inline std::vector<Camera> ring(
    int count, const VykVec3& target, double distance, int w = 320, int h = 240, double focal = 300)
{
    std::vector<Camera> cameras;
    for (int i = 0; i < count; ++i) {
        const double azimuth = 2 * kPi * i / count;
        const double elevation = (i % 2 ? 60 : 30) * kPi / 180;
        const VykVec3 eye = { target.x + distance * std::cos(elevation) * std::cos(azimuth),
            target.y + distance * std::cos(elevation) * std::sin(azimuth),
            target.z + distance * std::sin(elevation) };
        cameras.emplace_back(eye, target, w, h, focal);
    }
    return cameras;
}

// BGRA32 pixels of the camera's view: the shapes' silhouette (mask byte 255) in colour, the rest
// black with mask 0. colour is 0xRRGGBB.
inline VykImage* photograph(const Camera& camera, const std::vector<Shape>& shapes, uint32_t colour)
{
    VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, camera.w, camera.h);
    for (int v = 0; v < camera.h; ++v) {
        for (int u = 0; u < camera.w; ++u) {
            const VykVec3 dir = camera.ray(u, v);
            bool in = false;
            for (const Shape& shape : shapes)
                in = in || shape.hit(camera.eye, dir);
            uint8_t* p = image->pixels + (size_t(v) * camera.w + u) * 4;
            p[0] = in ? uint8_t(colour) : 0;
            p[1] = in ? uint8_t(colour >> 8) : 0;
            p[2] = in ? uint8_t(colour >> 16) : 0;
            p[3] = in ? 255 : 0;
        }
    }
    return image;
}

// A scene with one group (registered, as the scene's first) on the ground plane z = 0.
struct VoxelScene {
    VScene* scene = nullptr;
    Vyk3dApp::IImageGroup* group = nullptr;
    std::vector<Vyk3dApp::IImage*> images;

    explicit VoxelScene(bool groundPlane = true)
    {
        Vyk3dApp::IScene* sceneInterface = nullptr;
        Vcom::createInstance(CLSID_VScene, Vyk3dApp::IID_IScene, reinterpret_cast<void**>(&sceneInterface),
            __FILE__, __LINE__);
        scene = dynamic_cast<VScene*>(sceneInterface);
        Vcom::createInstance(CLSID_VImageGroup, Vyk3dApp::IID_IImageGroup, reinterpret_cast<void**>(&group),
            __FILE__, __LINE__);
        dynamic_cast<Vcom::IName*>(group)->setName(Vfc::String("objects"));
        if (groundPlane) {
            VPlane ground;
            ground.setPoint({ 0, 0, 0, 1 });
            ground.setNormal({ 0, 0, 1 });
            group->addPlane(ground);
        }
    }
    ~VoxelScene()
    {
        for (Vyk3dApp::IImage* image : images)
            image->Release();
        group->Release();
        scene->Release();
    }
    VoxelScene(const VoxelScene&) = delete;
    VoxelScene& operator=(const VoxelScene&) = delete;

    // Adds the group to the scene (after a manager was given the scene, say).
    void addGroup() { scene->addGroup(group); }

    // A photograph of the shapes through the camera; calibrated unless told otherwise.
    Vyk3dApp::IImage* addImage(const Camera& camera, const std::vector<Shape>& shapes,
        uint32_t colour = 0x3070C0, bool calibrated = true)
    {
        Vyk3dApp::IImage* image = nullptr;
        Vcom::createInstance(
            CLSID_VImage, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__);
        image->setPixels(photograph(camera, shapes, colour), true);
        if (calibrated)
            image->setCalibration(camera.record());
        dynamic_cast<VImageGroup*>(group)->addChild(image);
        images.push_back(image);
        return image;
    }
    Vcom::IUnknown* root() const { return static_cast<Vyk3dApp::IScene*>(scene); }
};

} // namespace voxel_test

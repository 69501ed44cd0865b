// The figure24 sample (24 rendered photographs of a small figure on the printed pattern, with the
// true cameras and the true surface) as the benchmarks use it: the true silhouettes drawn from the
// surface through the cameras, the volume box the hull builder would carve (and the hull's own,
// tighter bounds), and the 128^3 hull and its marching-cubes mesh as the mesh step makes them.
//
// The folder is $VYK_FIGURE24_DIR when set (as for the tests), else ../shared/samples/figure24
// beside the source tree. Header-only; returned images,
// volumes and meshes belong to the caller.
#pragma once

#include "geometry/carve.h"
#include "geometry/marching_cubes.h"
#include "geometry/mesh.h"
#include "geometry/smooth.h"
#include "geometry/volume.h"
#include "libvyk/image.h"
#include "libvyk/mat4.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace figure24 {

inline bool readable(const std::string& folder)
{
    return !folder.empty() && access((folder + "/cameras.json").c_str(), R_OK) == 0
        && access((folder + "/object.ply.gz").c_str(), R_OK) == 0;
}

// The sample folder, or "" when there is none.
inline std::string folder()
{
    if (const char* env = std::getenv("VYK_FIGURE24_DIR"); env && *env)
        return readable(env) ? env : "";
    const std::string beside = VYK_SOURCE_DIR "/../shared/samples/figure24";
    return readable(beside) ? beside : "";
}

struct Sample {
    int width = 0, height = 0;
    std::vector<VykMat4> matrices; // world (mm) to homogeneous pixel, as the carve takes them
    std::vector<double> points; // surface vertices, x y z
    std::vector<int> triangles; // the surface's polygons as fans of triangles
};

// The numbers after "key": in text, up to count of them (brackets and commas skipped).
inline std::vector<double> numbers_after(const std::string& text, size_t from, size_t count)
{
    std::vector<double> out;
    const char* p = text.c_str() + from;
    while (*p && out.size() < count) {
        if (std::strchr("-+.0123456789", *p)) {
            char* end = nullptr;
            out.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

inline double number_of(const std::string& text, const char* key)
{
    const size_t at = text.find(std::string("\"") + key + "\"");
    if (at == std::string::npos)
        return 0.0;
    const std::vector<double> v = numbers_after(text, at + std::strlen(key) + 2, 1);
    return v.empty() ? 0.0 : v[0];
}

// Reads cameras.json and object.ply.gz; false when either is missing or malformed.
inline bool load(const std::string& dir, Sample* s)
{
    std::ifstream in(dir + "/cameras.json");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string json = buffer.str();
    s->width = static_cast<int>(number_of(json, "width"));
    s->height = static_cast<int>(number_of(json, "height"));
    const double fx = number_of(json, "fx"), fy = number_of(json, "fy");
    const double cx = number_of(json, "cx"), cy = number_of(json, "cy");
    if (s->width <= 0 || s->height <= 0 || !(fx > 0.0) || !(fy > 0.0))
        return false;
    // The camera looks along its -z axis with y up; image rows run down from the top.
    for (size_t at = json.find("\"world_to_camera\""); at != std::string::npos;
         at = json.find("\"world_to_camera\"", at + 1)) {
        const std::vector<double> w = numbers_after(json, at + 17, 16);
        if (w.size() != 16)
            return false;
        const double rows[3][4] = {
            { fx * w[0] - cx * w[8], fx * w[1] - cx * w[9], fx * w[2] - cx * w[10], fx * w[3] - cx * w[11] },
            { -fy * w[4] - cy * w[8], -fy * w[5] - cy * w[9], -fy * w[6] - cy * w[10], -fy * w[7] - cy * w[11] },
            { -w[8], -w[9], -w[10], -w[11] },
        };
        VykMat4 m {};
        for (int col = 0; col < 4; ++col)
            for (int r = 0; r < 3; ++r)
                m.m[col * 4 + r] = rows[r][col];
        m.m[15] = 1.0;
        s->matrices.push_back(m);
    }
    if (s->matrices.empty())
        return false;

    gzFile gz = gzopen((dir + "/object.ply.gz").c_str(), "rb");
    if (!gz)
        return false;
    std::string text;
    char chunk[1 << 16];
    for (int got; (got = gzread(gz, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    gzclose(gz);
    std::istringstream ply(text);
    std::string line;
    long vertices = -1, faces = -1;
    while (std::getline(ply, line) && line != "end_header") {
        std::istringstream words(line);
        std::string a, b;
        long n = 0;
        words >> a >> b >> n;
        if (a == "element" && b == "vertex")
            vertices = n;
        if (a == "element" && b == "face")
            faces = n;
    }
    if (vertices <= 0 || faces <= 0 || vertices > 10000000 || faces > 10000000)
        return false;
    s->points.resize(static_cast<size_t>(3 * vertices));
    for (double& p : s->points)
        if (!(ply >> p))
            return false;
    for (long f = 0; f < faces; ++f) {
        int n = 0;
        if (!(ply >> n) || n < 3 || n > 1000)
            return false;
        std::vector<int> corners(static_cast<size_t>(n));
        for (int& c : corners)
            if (!(ply >> c) || c < 0 || c >= vertices)
                return false;
        for (int k = 1; k + 1 < n; ++k)
            s->triangles.insert(s->triangles.end(), { corners[0], corners[static_cast<size_t>(k)],
                                                        corners[static_cast<size_t>(k) + 1] });
    }
    return true;
}

// The true silhouette of view i: 255 on every pixel whose centre the projected surface covers, 0
// elsewhere, the outermost rows and columns cleared as the application clears them.
inline VykImage* silhouette(const Sample& s, size_t view)
{
    VykImage* mask = vyk_image_new(VYK_PIXEL_GRAY8, s.width, s.height);
    std::memset(mask->pixels, 0, static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    const double* m = s.matrices[view].m;
    const size_t nv = s.points.size() / 3;
    std::vector<double> px(nv), py(nv);
    for (size_t i = 0; i < nv; ++i) {
        const double x = s.points[3 * i], y = s.points[3 * i + 1], z = s.points[3 * i + 2];
        const double w = m[2] * x + m[6] * y + m[10] * z + m[14];
        px[i] = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
        py[i] = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
    }
    for (size_t t = 0; t + 2 < s.triangles.size(); t += 3) {
        const size_t a = static_cast<size_t>(s.triangles[t]), b = static_cast<size_t>(s.triangles[t + 1]),
                     c = static_cast<size_t>(s.triangles[t + 2]);
        const double area = (px[b] - px[a]) * (py[c] - py[a]) - (py[b] - py[a]) * (px[c] - px[a]);
        if (area == 0.0)
            continue;
        const double sign = area > 0 ? 1.0 : -1.0;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ px[a], px[b], px[c] }))));
        const int x1 = std::min(s.width - 1, static_cast<int>(std::ceil(std::max({ px[a], px[b], px[c] }))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ py[a], py[b], py[c] }))));
        const int y1 = std::min(s.height - 1, static_cast<int>(std::ceil(std::max({ py[a], py[b], py[c] }))));
        const auto edge = [&](size_t p, size_t q, double x, double y) {
            return sign * ((px[q] - px[p]) * (y - py[p]) - (py[q] - py[p]) * (x - px[p]));
        };
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                if (edge(a, b, cx, cy) >= 0 && edge(b, c, cx, cy) >= 0 && edge(c, a, cx, cy) >= 0)
                    mask->pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)]
                        = 255;
            }
    }
    const size_t w = static_cast<size_t>(s.width), h = static_cast<size_t>(s.height);
    std::fill_n(mask->pixels, w, 0);
    std::fill_n(mask->pixels + (h - 1) * w, w, 0);
    for (size_t y = 0; y < h; ++y)
        mask->pixels[y * w] = mask->pixels[y * w + w - 1] = 0;
    return mask;
}

struct Views {
    std::vector<VykImage*> masks;
    std::vector<VykMat4> matrices;
    VykVec3 centre {}, extent {}; // the box of the final carve, with the hull builder's margin
    VykVec3 tight_centre {}, tight_extent {}; // the hull's own bounds, above the pattern's plane
    bool ok = false;

    Views()
    {
        const std::string dir = folder();
        Sample s;
        if (dir.empty() || !load(dir, &s))
            return;
        matrices = s.matrices;
        for (size_t i = 0; i < s.matrices.size(); ++i)
            masks.push_back(silhouette(s, i));
        find_box(s);
        ok = true;
    }
    ~Views()
    {
        for (VykImage* m : masks)
            vyk_image_free(m);
    }
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;

    int count() const { return static_cast<int>(masks.size()); }

    int carve(V3dVolume* volume) const
    {
        return v3d_volume_carve(volume, V3D_CARVE_SLICES, count(), masks.data(), matrices.data(), nullptr);
    }

private:
    // As the hull builder does: small raw grids find the hull's bounds, the box grows by 10 % about
    // its centre and stops at the pattern's plane.
    void find_box(const Sample& s)
    {
        VykVec3 lo { 1e300, 1e300, 1e300 }, hi { -1e300, -1e300, -1e300 };
        for (size_t i = 0; i + 2 < s.points.size(); i += 3) {
            lo = { std::min(lo.x, s.points[i]), std::min(lo.y, s.points[i + 1]), std::min(lo.z, s.points[i + 2]) };
            hi = { std::max(hi.x, s.points[i]), std::max(hi.y, s.points[i + 1]), std::max(hi.z, s.points[i + 2]) };
        }
        for (double grow : { 2.0, 1.25 }) {
            V3dVolume* coarse = v3d_volume_new(V3D_STORAGE_RAW, 64, 64, 64);
            const VykVec3 c { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2 };
            const VykVec3 e { (hi.x - lo.x) * grow, (hi.y - lo.y) * grow, (hi.z - lo.z) * grow };
            v3d_volume_set_extent(coarse, &e);
            v3d_volume_set_centre(coarse, &c);
            carve(coarse);
            v3d_volume_occupied_bounds(coarse, &lo, &hi);
            v3d_volume_free(coarse);
        }
        centre = { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2 };
        const double floor = std::max(0.0, lo.z);
        tight_centre = { centre.x, centre.y, (floor + hi.z) / 2 };
        tight_extent = { hi.x - lo.x, hi.y - lo.y, hi.z - floor };
        const VykVec3 half { (hi.x - lo.x) * 0.55, (hi.y - lo.y) * 0.55, (hi.z - lo.z) * 0.55 };
        lo = { centre.x - half.x, centre.y - half.y, std::max(0.0, centre.z - half.z) };
        hi = { centre.x + half.x, centre.y + half.y, centre.z + half.z };
        centre = { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2 };
        extent = { hi.x - lo.x, hi.y - lo.y, hi.z - lo.z };
    }
};

// Loaded once; check ok before use.
inline const Views& views()
{
    static Views v;
    return v;
}

// An n^3 run-length volume over the carve's box (margin) or the hull's own bounds, all voxels set.
inline V3dVolume* box_volume(const Views& v, int n, bool margin = true)
{
    V3dVolume* volume = v3d_volume_new(V3D_STORAGE_RLE, n, n, n);
    v3d_volume_set_extent(volume, margin ? &v.extent : &v.tight_extent);
    v3d_volume_set_centre(volume, margin ? &v.centre : &v.tight_centre);
    return volume;
}

// The mesh step's input and output: the n^3 hull, majority-filtered, border cleared, marching
// cubes, then (iterations > 0) smoothed as the mesh step smooths. Null without the sample.
inline V3dMesh* hull_mesh(int n, int iterations, bool margin = true)
{
    const Views& v = views();
    if (!v.ok)
        return nullptr;
    V3dVolume* volume = box_volume(v, n, margin);
    v.carve(volume);
    v3d_volume_majority_filter(volume);
    v3d_volume_clear_border(volume);
    V3dMesh* mesh = v3d_volume_marching_cubes(volume);
    v3d_volume_free(volume);
    if (mesh && iterations > 0)
        v3d_mesh_smooth(mesh, iterations, 0.9, 0.01, 2.0943951023931953, nullptr);
    return mesh;
}

} // namespace figure24

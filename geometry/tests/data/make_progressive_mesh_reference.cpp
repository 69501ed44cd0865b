// Writes progressive_mesh_reference.txt: how far a standard quadric-error decimation (CGAL's
// edge collapse with Garland-Heckbert plane quadrics and optimal placement) moves the smoothed
// carved figure of surface_distance.h at 50 %, 10 % and 2 % of its vertices, measured with the
// same distance code the progressive-mesh test uses. Not built by the project; run once by hand
// after installing libcgal-dev and libeigen3-dev, from the project root:
//
//   g++ -O2 -std=c++20 -I. -I/usr/include/eigen3 geometry/tests/data/make_progressive_mesh_reference.cpp \
//       <build>/geometry/libvykgeom.a <build>/libvyk/libvyk.a -lgmp -lmpfr -lpthread \
//       -o /tmp/pm_reference && /tmp/pm_reference > geometry/tests/data/progressive_mesh_reference.txt
//
// (add the libraries libvyk links with when the linker asks for them: cminpack, lapacke, lapack,
// blas, png, jpeg, turbojpeg, tiff, z).
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/tests/surface_distance.h"

#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include <cstdio>
#include <map>
#include <vector>

namespace SMS = CGAL::Surface_mesh_simplification;
using Kernel = CGAL::Simple_cartesian<double>;
using Surface = CGAL::Surface_mesh<Kernel::Point_3>;

// Must match the test.
constexpr int kVolume = 40;
constexpr int kRounds = 20;
constexpr int kPercents[] = { 50, 10, 2 };

int main()
{
    V3dMesh* figure = surface_distance::smoothed_carved_figure(kVolume, kRounds);
    if (!figure)
        return 1;
    Surface full;
    std::vector<Surface::Vertex_index> ids;
    for (int i = 0; i < figure->vertex_count; ++i)
        ids.push_back(
            full.add_vertex({ figure->vertices[i].x, figure->vertices[i].y, figure->vertices[i].z }));
    for (int f = 0; f < figure->triangle_count; ++f) {
        const int* t = figure->triangles + 3 * f;
        if (full.add_face(ids[t[0]], ids[t[1]], ids[t[2]]) == Surface::null_face()) {
            std::fprintf(stderr, "triangle %d is not manifold\n", f);
            return 1;
        }
    }
    const long euler = static_cast<long>(full.number_of_vertices())
        - static_cast<long>(full.number_of_edges()) + static_cast<long>(full.number_of_faces());
    std::printf("# Reference figures of a quadric-error decimation; written by "
                "make_progressive_mesh_reference.cpp.\n");
    std::printf("# figure <volume> <smoothing rounds> <vertices> <triangles>\n");
    std::printf("figure %d %d %d %d\n", kVolume, kRounds, figure->vertex_count, figure->triangle_count);
    std::printf("# <percent of vertices> <vertices kept> <symmetric Hausdorff distance> <mean distance>\n");
    for (int percent : kPercents) {
        const long target = static_cast<long>(figure->vertex_count) * percent / 100;
        Surface mesh = full;
        // On a closed surface each collapse takes one vertex and three edges: E = 3 (V - euler).
        SMS::Count_stop_predicate<Surface> stop(static_cast<std::size_t>(3 * (target - euler) + 1));
        SMS::GarlandHeckbert_plane_policies<Surface, Kernel> policies(mesh);
        SMS::edge_collapse(mesh, stop,
            CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));
        mesh.collect_garbage();
        std::vector<surface_distance::P> points;
        std::map<Surface::Vertex_index, int> index;
        for (Surface::Vertex_index v : mesh.vertices()) {
            index[v] = static_cast<int>(points.size());
            const auto& p = mesh.point(v);
            points.push_back({ p.x(), p.y(), p.z() });
        }
        std::vector<int> corners;
        for (Surface::Face_index f : mesh.faces())
            for (Surface::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
                corners.push_back(index[v]);
        std::vector<surface_distance::P> full_points;
        for (int i = 0; i < figure->vertex_count; ++i)
            full_points.push_back({ figure->vertices[i].x, figure->vertices[i].y, figure->vertices[i].z });
        const surface_distance::Figures f = surface_distance::compare(full_points,
            std::vector<int>(figure->triangles, figure->triangles + 3 * figure->triangle_count), points,
            corners);
        std::printf("%d %zu %.6g %.6g\n", percent, points.size(), f.hausdorff, f.mean);
        // CGAL's own estimate of the same Hausdorff distance, as a check of the distance code.
        const double cgal_hausdorff
            = CGAL::Polygon_mesh_processing::approximate_symmetric_Hausdorff_distance<CGAL::Sequential_tag>(
                full, mesh, CGAL::parameters::number_of_points_per_area_unit(20000.0),
                CGAL::parameters::number_of_points_per_area_unit(20000.0));
        std::fprintf(stderr, "%d%%: CGAL's sampled Hausdorff estimate %.6g\n", percent, cgal_hausdorff);

        // Our own figures, for the record only.
        V3dMesh* ordered = v3d_mesh_duplicate(figure);
        V3dVertexMap* map = v3d_pm_build(ordered, nullptr, nullptr);
        V3dMesh* cut = v3d_pm_extract_mesh(ordered, map, static_cast<int>(target));
        const surface_distance::Figures ours = surface_distance::compare(figure, cut);
        std::fprintf(stderr,
            "%d%%: reference %zu vertices H %.6g mean %.6g; progressive %d vertices H %.6g mean %.6g\n",
            percent, points.size(), f.hausdorff, f.mean, cut->vertex_count, ours.hausdorff, ours.mean);
        v3d_mesh_free(cut);
        v3d_vertexmap_free(map);
        v3d_mesh_free(ordered);
    }
    v3d_mesh_free(figure);
    return 0;
}

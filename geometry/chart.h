// Charts: pieces of a triangle mesh laid into the plane, and the list that holds an atlas of them.
//
// A V3dChart keeps its own vertices (a plane position and the id of the mesh vertex each stands
// for) and triangles (three chart-local corners and the tag of the mesh triangle each stands for).
// Arrays start at the given capacities (64 for 0 or less) and double when full; a failed growth
// leaves the chart as it was and the add reports -1. The chart owns its four arrays.
//
// A V3dChartList holds chart pointers; freeing the list frees its array, never the charts (free
// them first with v3d_chartlist_free_charts when the list owns them, as atlas results do).
//
// Chart chunk V3D_CHART_CHUNK_TAG: vertex count nv and triangle count nt (unsigned 32-bit), nv
// vertex ids (signed 32-bit), nv positions (two doubles), then per triangle its tag and three
// corners (signed 32-bit); the chunk size is exactly 16 + 20 nv + 16 nt. A chart list is the
// container V3D_CHARTLIST_CHUNK_TAG of chart chunks in list order; its reader skips other children.
// The readers check every count against the chunk before allocating and every corner against the
// vertex count; ids and tags refer to a mesh the reader does not see, so whoever pairs a read list
// with its mesh checks them with v3d_chartlist_check_mesh.
//
// Ownership: every function that returns a chart or list hands it to the caller.
// Threads: no locks and no global state; a chart or list is used by one thread at a time.
#pragma once

#include "libvyk/math_types.h"

#include <cstdint>

struct VykStream;
struct V3dMesh;
struct VykPtrArray;

constexpr uint32_t V3D_CHART_CHUNK_TAG = 0x40400040u;
constexpr uint32_t V3D_CHARTLIST_CHUNK_TAG = 0x80400050u;

struct V3dChart {
    int triangle_capacity;
    int triangle_count;
    int* corners; // 3 chart-local vertex indices per triangle
    int* tags; // per triangle: the mesh triangle it stands for
    int vertex_capacity;
    int vertex_count;
    VykVec2* positions; // plane position per vertex
    int* ids; // per vertex: the mesh vertex it stands for
};

struct V3dChartList {
    int capacity;
    int count;
    V3dChart** charts;
};

// Null when memory runs out.
V3dChart* v3d_chart_new(int vertex_capacity, int triangle_capacity);
void v3d_chart_free(V3dChart* chart);
// The new vertex's index; a null position is (0, 0). -1 for a null chart or when growing fails.
int v3d_chart_add_vertex(V3dChart* chart, int id, const VykVec2* position);
// The new triangle's index; -1 for a null chart or when growing fails. Corners are not checked.
int v3d_chart_add_triangle(V3dChart* chart, int tag, int c0, int c1, int c2);
// Deep copy; null for null or when memory runs out.
V3dChart* v3d_chart_duplicate(const V3dChart* chart);
// A chart of nv vertices (positions, or (0, 0) when null) and nt triangles (corners, or (0, 0, 0)
// when null); ids and tags are the indices. Null for negative counts or when memory runs out.
V3dChart* v3d_chart_from_arrays(int nv, int nt, const VykVec2* positions, const int* corners);
// Turns the chart about the centroid of its vertices so that the axis-parallel box of its convex
// hull is smallest (angles in steps of pi/256 below pi/2, the first smallest), then by another
// quarter turn when needed so that the box is at least as wide as tall (landscape != 0) or at
// least as tall as wide (landscape == 0).
void v3d_chart_orient(V3dChart* chart, int landscape);
// 1 when the whole chunk was written.
int v3d_chart_write(const V3dChart* chart, VykStream* stream);
// A chart chunk at the stream position, or null (nothing left allocated) for another tag, a size
// other than 16 + 20 nv + 16 nt, a corner outside the vertices, or a stream error.
V3dChart* v3d_chart_read(VykStream* stream);

// Axis-parallel box of the chart's vertex positions; both corners (0, 0) without vertices.
void v3d_chart_bounds(const V3dChart* chart, VykVec2* min, VykVec2* max);

// A capacity of 0 or less becomes 64. Null when memory runs out.
V3dChartList* v3d_chartlist_new(int capacity);
// Frees the list record and its array, not the charts.
void v3d_chartlist_free(V3dChartList* list);
// Frees every chart of the list and empties it.
void v3d_chartlist_free_charts(V3dChartList* list);
// The new entry's index; -1 for null arguments or when growing fails.
int v3d_chartlist_append(V3dChartList* list, V3dChart* chart);
// Removes entry i (later entries move down) and returns its chart; null for an index out of range.
V3dChart* v3d_chartlist_remove(V3dChartList* list, int i);
// Adds id_offset to every vertex id and tag_offset to every tag of other's charts, appends the
// charts to list and frees other's list record. 1 on success; 0 for null arguments or when the
// list cannot grow (then other is left as it was, offsets undone).
int v3d_chartlist_merge(V3dChartList* list, V3dChartList* other, int id_offset, int tag_offset);
// Container chunk of the charts; 1 on success, 0 for a null list or stream or a write failure.
int v3d_chartlist_write(const V3dChartList* list, VykStream* stream);
// The charts of a list container, or null on any failure (nothing left allocated).
V3dChartList* v3d_chartlist_read(VykStream* stream);
// 1 when every vertex id names a vertex of the mesh and every tag a triangle of it; 0 otherwise
// or for null arguments.
int v3d_chartlist_check_mesh(const V3dChartList* list, const V3dMesh* mesh);

// One chart per connected component of the mesh's texture-coordinate triangles, laid out at the
// mesh's texture coordinates: its vertices are the texture coordinates the component uses (in
// first-use order), ids the mesh vertex at that corner, tags the triangle indices. Null for a
// mesh without texture coordinates or when memory runs out.
V3dChartList* v3d_chart_split_components(const V3dMesh* mesh);

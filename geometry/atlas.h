// Texture atlas: cuts a triangle mesh into charts, lays every chart flat and packs them into one
// texture rectangle.
//
// Charts are bounded by feature edges (sharp creases found by hysteresis on the angle between
// vertex normals, thinned into curves without junctions or short pieces) and grown greedily from
// the triangle farthest from the features: a vertex joins the chart at the stretch-weighted mean of
// its unfoldings across the chart's border edges when the chart stays free of flips, below the
// stretch and compactness limits, and its new border does not cross the old one. Packing turns
// every chart to its smallest box, scales all of them by one factor and places them, widest first,
// into the smallest free rectangle that holds each (2 texels of border around every chart).
//
// Orientation: a mesh triangle whose normal (v1 - v0) x (v2 - v0) points outwards becomes a chart
// triangle (p0, p1, p2) with (p1 - p2) x (p0 - p2) > 0 in texel coordinates.
//
// Ownership: v3d_atlas_build returns a list the caller owns together with its charts
// (v3d_chartlist_free_charts, then v3d_chartlist_free); v3d_mesh_split_components returns an array
// of new meshes the caller frees one by one, then the array (vyk_ptrarray_free).
// Threads: re-entrant, no global state; a mesh or list is used by one thread at a time.
#pragma once

#include "geometry/chart.h"

struct V3dMesh;
struct VykProgress;
struct VykPtrArray;

// On success the mesh is replaced by its connected components laid one after the other, with one
// texture coordinate per chart vertex (charts in list order) in texel units and texture-coordinate
// triangles taken from the chart triangles whose tag is the triangle's index; the charts keep
// their positions in texels. Null when cancelled, when the charts do not fit the atlas even at one
// texel per unit, or when memory runs out; then the mesh is unchanged. Angles are in radians;
// max_chart_vertices 0 means no limit.
V3dChartList* v3d_atlas_build(V3dMesh* mesh, double hard_angle, double soft_angle, double max_stretch,
    double max_compactness, int max_chart_vertices, int width, int height, VykProgress* progress);

// Orients, normalises, sorts (widest first) and places the charts of the list into a width x
// height atlas; chart positions end in texels. 1 on success; 0 when they do not fit at one texel
// per unit or for bad arguments (the charts are then turned and scaled but not placed).
int v3d_atlas_pack(V3dChartList* list, int width, int height, VykProgress* progress);

// One new mesh per connected component (vertices joined through triangles), components in the
// order of their lowest vertex: its vertices in index order, its triangles in order and, when the
// mesh has texture coordinates, the ones its triangles use in first-use order. Components without
// triangles are dropped; a mesh of one component gives a single duplicate. Null for a null mesh,
// an index out of range or when memory runs out.
VykPtrArray* v3d_mesh_split_components(const V3dMesh* mesh);

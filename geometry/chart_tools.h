// Measures and edits of single charts: areas and border lengths in space and in the plane, the
// largest id and tag, a test for a self-crossing border, turning the longest diameter onto a
// direction, cutting a chart open along a shortest path, and a triangle's local frame.
//
// 3-D positions are given as an array indexed through the chart's vertex ids. The border of a
// chart is the set of its edges (pairs of chart-local corners) used by one chart triangle only.
// Threads: re-entrant; a chart is used by one thread at a time.
#pragma once

#include "libvyk/math_types.h"

struct V3dChart;

// Sum of the triangle areas in space, and of the absolute triangle areas in the plane.
double v3d_chart_area_3d(const V3dChart* chart, const VykVec3* vertices);
double v3d_chart_area_2d(const V3dChart* chart);
// Total length of the border edges in space and in the plane; -1 when the connectivity cannot be
// built (a corner outside the chart, no memory).
double v3d_chart_border_length_3d(const V3dChart* chart, const VykVec3* vertices);
double v3d_chart_border_length_2d(const V3dChart* chart);
// Largest vertex id and largest triangle tag; -1 for an empty or null chart.
int v3d_chart_max_id(const V3dChart* chart);
int v3d_chart_max_tag(const V3dChart* chart);
// 1 when two border edges without a common corner cross or touch in the plane; 0 otherwise; -1
// when the connectivity cannot be built.
int v3d_chart_border_overlaps(const V3dChart* chart);
// Turns the chart about the centroid of its vertices so that its longest diameter (the farthest
// pair of vertices, the first found on ties) points along direction. 0 for a chart of fewer than
// two distinct points or a direction shorter than 1e-8, else 1.
int v3d_chart_align(V3dChart* chart, const VykVec2* direction);
// Cuts the chart open along the shortest path over its edges (lengths in space) from vertex from
// to vertex to, both on the border: every vertex of the path gets a copy (same id and position)
// that the triangles on the path's left side take over, so an annulus becomes a disc. Returns the
// number of vertices copied; 0 when the path is missing or runs along the border, -1 for bad
// arguments or when memory runs out (the chart is then unchanged).
int v3d_chart_cut(V3dChart* chart, const VykVec3* vertices, int from, int to);
// The frame of a triangle: origin p0, x towards p2, y towards p1 square to x, z = x cross y, so
// that the inverse of out maps p0, p2, p1 to (0, 0, 0), (a, 0, 0), (c, h, 0) with h >= 0. 0 and
// the identity for a triangle without area.
int v3d_triangle_frame(VykMat4* out, const VykVec3* p0, const VykVec3* p1, const VykVec3* p2);

// Least-squares conformal map of a chart: lays a chart flat so that every triangle keeps its
// angles as well as possible, with some vertices pinned to given plane positions.
//
// Each chart triangle gives one complex equation W0 z0 + W1 z1 + W2 z2 = 0 over the plane
// positions z = u + i v of its corners, W taken from the triangle's own frame and scaled by one
// over its area (so the map keeps the triangle's turning sense: a triangle whose 3-D normal
// (v1 - v0) x (v2 - v0) faces the viewer ends with (p1 - p2) x (p0 - p2) > 0, as atlas charts
// do). The pinned corners move to the right-hand side and the sparse least-squares system of the
// free corners is solved by LSQR (lsqr.h). Triangles without area give no equation.
//
// Threads: re-entrant; the chart is used by one thread at a time.
#pragma once

#include "libvyk/math_types.h"

struct V3dChart;

// vertices holds the 3-D positions, indexed through the chart's vertex ids; pins are chart-local
// vertex indices, pin_positions their plane positions. 1 when the chart's positions were replaced
// by the map; 0 for bad arguments (a pin or a corner outside the chart), when memory runs out, or
// when the solver gave up on the condition of the system (the chart is then unchanged).
int v3d_chart_lscm(
    V3dChart* chart, const VykVec3* vertices, int pin_count, const int* pins, const VykVec2* pin_positions);

// Feature edges: per-edge values and flags over a half-edge structure (one entry per edge index),
// and the steps that turn sharp creases into clean feature curves for the texture atlas.
//
// The atlas runs, in this order: v3d_edges_angles, v3d_edges_hysteresis, v3d_edges_thin,
// v3d_edges_resolve_junctions, v3d_edges_cut_corners, v3d_edges_drop_short (15 edges) and
// v3d_edges_triangle_distances, whose distances choose the seeds of the charts. The remaining
// functions are tools on the same arrays. Counting the feature edges "around" a vertex uses the
// ring iterator of half_edge.h, so at a border the arriving border edge counts too.
//
// Arrays belong to the caller and hold edge_count (or vertex or face count) entries; flags are 0
// or 1. Functions that need queues return 0 (or -1) when memory runs out.
// Threads: re-entrant; the arrays of one call belong to one thread.
#pragma once

#include "libvyk/math_types.h"

#include <cstdint>

struct V3dHds;
struct V3dMesh;
struct VykArray;
typedef VykArray VykIntArray;

// Angle of every edge: acos of the dot product of the vertex normals (normalised sums of the unit
// normals (v1 - v0) x (v2 - v0) around a vertex; zero when that sum vanishes) of the two vertices
// opposite the edge; pi for a border edge. 1, or 0 for null arguments.
int v3d_edges_angles(const V3dMesh* mesh, const V3dHds* hds, double* angles);
// Hysteresis: angle > hard marks a feature and its ends hard; soft < angle <= hard marks a
// feature when an end is hard (and both ends soft); finally an edge whose ends are both marked
// becomes a feature. flags are written, not read.
void v3d_edges_hysteresis(const V3dHds* hds, const double* angles, double hard, double soft, uint8_t* flags);
// Thins bands of feature edges into curves, one triangle at a time, until nothing changes.
int v3d_edges_thin(const V3dHds* hds, uint8_t* flags);
// Where more than two feature edges meet (vertices in index order), keeps the straightest pair:
// the two whose directions from the vertex have the smallest dot product.
void v3d_edges_resolve_junctions(const V3dHds* hds, const VykVec3* positions, uint8_t* flags);
// A curve turning inside one interior triangle (two feature edges whose corner has no other
// feature edge) is moved to the triangle's third edge, and the test is repeated across it.
void v3d_edges_cut_corners(const V3dHds* hds, uint8_t* flags);
// Clears the connected feature curves of fewer than min_edges edges.
int v3d_edges_drop_short(const V3dHds* hds, uint8_t* flags, int min_edges);
// Layer of every triangle around the feature edges: 0 for the triangles at their vertices, one
// more per step across an edge; -2 for triangles never reached. The number of layers, or -1.
int v3d_edges_triangle_distances(const V3dHds* hds, const uint8_t* flags, int* distances);

// Index of the largest value (the first on ties); -1 for n <= 0.
int v3d_edges_max(int n, const double* values);
// The border edge (without a second half-edge) of the largest or smallest value, the first on
// ties; -1 when there is none.
int v3d_edges_border_max(const V3dHds* hds, const double* values);
int v3d_edges_border_min(const V3dHds* hds, const double* values);
// flags[e] = values[e] > threshold; returns the number of flags set.
int v3d_edges_threshold(int n, const double* values, double threshold, uint8_t* flags);
// Flags the round(fraction x n) edges of the largest values (fraction clamped to 0..1; on equal
// values the lower index first) and clears the others; returns the number flagged.
int v3d_edges_mark_top(int n, const double* values, double fraction, uint8_t* flags);
// times rounds: every triangle with a flagged edge gets all three edges flagged. Returns the
// number of flags added.
int v3d_edges_grow(const V3dHds* hds, uint8_t* flags, int times);
// Closes one-edge gaps: an unflagged edge whose two ends each end a curve (exactly one feature
// edge around them) becomes a feature. Returns the number of edges added.
int v3d_edges_close_gaps(const V3dHds* hds, uint8_t* flags);
// The vertices with exactly one feature edge around them, in index order (capacity 1024; the
// caller frees it with vyk_intarray_free); null when memory runs out.
VykIntArray* v3d_edges_curve_ends(const V3dHds* hds, const uint8_t* flags);

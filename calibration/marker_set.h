// Marker sets: named markers placed by the user in several photographs of one image group, with
// the projection matrix of every photograph. Markers seen in more than one photograph are
// triangulated (linear least squares over all their observations); reprojection errors are
// measured per marker and per photograph; two groups are aligned by the markers they share.
//
// A marker's index is 1-based, in the order its name was first seen. A marker observed once keeps
// the placeholder position (i, i, i, i) and is left out of positions, per-view errors and
// alignment. Observations refer to views by their index in the views array.
//
// Ownership: the set copies every marker name it is given (the caller's string may change or go
// away afterwards) and frees the copies with the set. Functions named as returning a new array
// return one the caller frees (vyk_ptrarray_free, vyk_vec2array_free, vyk_vec4array_free,
// vyk_mat4array_free). The pointers in vyk_markerset_marker_observations and
// vyk_markerset_view_observations point into the set and stay valid until the next observation is
// added; the names of vyk_markerset_common_markers belong to set a.
//
// Threads: a set belongs to one thread at a time; nothing is shared between sets.
#pragma once

#include "libvyk/array.h"
#include "libvyk/hash.h"
#include "libvyk/math_types.h"

struct VykMarkerView {
    int id;
    VykMat4 matrix; // projection, by columns
};

struct VykMarkerObservation {
    int marker; // 1-based
    int view;
    VykVec2 point; // pixels
};

struct VykMarkerSet {
    VykArray* views; // of VykMarkerView
    VykArray* observations; // of VykMarkerObservation
    VykStrHash* names; // owned copy of the name -> marker index (as a pointer-sized integer)
    VykArray* positions; // of VykVec4, homogeneous, one per marker in index order
    VykIntArray* counts; // observations per marker in index order
};

VykMarkerSet* vyk_markerset_new(void);
void vyk_markerset_free(VykMarkerSet* set);

int vyk_markerset_view_count(const VykMarkerSet* set);
// Returns 1, or 0 when the record cannot be stored.
int vyk_markerset_add_view(VykMarkerSet* set, int id, const VykMat4* matrix);
// Nothing happens for an index outside the views.
void vyk_markerset_set_view_matrix(VykMarkerSet* set, int view, const VykMat4* matrix);
// Records one observation of the named marker in the view. Returns 1, or 0 for a null name, a
// view index outside the views or a failed allocation.
int vyk_markerset_add_observation(VykMarkerSet* set, const char* name, int view, const VykVec2* point);
VykPtrArray* vyk_markerset_marker_observations(const VykMarkerSet* set, int marker);
VykPtrArray* vyk_markerset_view_observations(const VykMarkerSet* set, int view);

// Recomputes the position of every marker observed more than once.
void vyk_markerset_triangulate(VykMarkerSet* set);
// For a known name: out = its position (the placeholder when seen once), and 1 when it was
// observed more than once. 0 with out untouched for an unknown name.
int vyk_markerset_marker_position(const VykMarkerSet* set, const char* name, VykVec4* out);
VykArray* vyk_markerset_positions(const VykMarkerSet* set);
VykArray* vyk_markerset_view_matrices(const VykMarkerSet* set);

// Mean reprojection distance of the marker over its observations; +infinity for an unknown name.
double vyk_markerset_marker_error(const VykMarkerSet* set, const char* name);
// Mean reprojection distance over the view's observations of markers observed more than once; 0
// when there are none.
double vyk_markerset_view_error(const VykMarkerSet* set, int view);
// The view's observed points of markers observed more than once, and those markers' positions,
// in the same order.
VykArray* vyk_markerset_view_image_points(const VykMarkerSet* set, int view);
VykArray* vyk_markerset_view_positions(const VykMarkerSet* set, int view);

// The names (of set a) that both sets hold.
VykPtrArray* vyk_markerset_common_markers(const VykMarkerSet* a, const VykMarkerSet* b);
// The rigid transform (rotation and translation) carrying the named markers' positions in a onto
// those in b, from the markers triangulated in both: 1 with out, or 0 with out the identity when
// fewer than three such markers remain or the fit fails.
int vyk_markerset_align(const VykMarkerSet* a, const VykMarkerSet* b, const VykPtrArray* names, VykMat4* out);

// Recognition of a regular grid target (rows x cols round marks photographed roughly from the
// front) among ellipse centres, and the intrinsics estimate from one photograph of a 13 x 9 grid.
//
// The unit grid has node (row i, column j) at (-1 + 2 j / cols, -1 + 2 i / rows), row by row. A
// pair is four doubles: the grid node (x, y), then the image point (x, y).
//
// Recognition: a full row and a full column of marks that cross are grown from a centre and its
// nearest neighbours, a homography from the unit grid is fitted to them, every node is matched to
// its nearest centre, and the matches are filtered by least median of squares. The centres are
// first flipped vertically in a frame 768 pixels high and normalised; the homography maps the
// unit grid into that normalised frame, and the returned normalisation matrix maps it back to the
// caller's pixels.
//
// Ownership: pair arrays are allocated with vyk_mem_alloc and freed by the caller with
// vyk_mem_free; rows with vyk_row_free. Nothing is kept between calls; the least-median fit
// restarts the calling thread's pseudo-random sequence (robust.h).
#pragma once

#include "calibration/intrinsics.h"
#include "calibration/lines.h"
#include "libvyk/math_types.h"

struct VykImage;
struct VykProgress;

// The rows x cols unit grid into points (rows * cols entries).
void vyk_grid_points(int rows, int cols, VykVec2* points);
// qsort order of VykVec3 records by their third double, ascending.
int vyk_vec3_compare_z(const void* a, const void* b);
// The points near the line through p0 and p1, grown in order of distance from it until one lies
// farther than half the distance p0 p1; null for n < 3.
VykRow* vyk_grid_row(const VykVec2* p0, const VykVec2* p1, int n, const VykVec2* points);
// The full row's points paired with grid row i (i: the crossing's index in the column), then the
// full column's points but the crossing paired with grid column j (j: its index in the row).
// The grid has column->n rows and row->n columns. Returns 1, or 0 when memory runs out.
int vyk_grid_pairs_from_rows(
    const VykRow* row, int* count, double** pairs, int j, int i, const VykRow* column);
// Every node of the rows x cols grid, mapped through H, paired with its nearest point.
int vyk_grid_match_all(
    int* count, double** pairs, const VykMat3* H, int n, const VykVec2* points, int rows, int cols);
// 1 when a grid was recognised: the inlier pairs (image points in the caller's pixels), the
// homography and the normalisation matrix. Else 0 with count 0 and pairs null.
int vyk_grid_find(int* count, double** pairs, VykMat3* H, VykMat3* normalisation, int n,
    const VykVec2* centres, int cols, int rows, double tolerance);
// Intrinsics from one photograph of a 13 x 9 grid target: 1 on success.
int vyk_calib_estimate_intrinsics(VykIntrinsics* intrinsics, const VykImage* image, VykProgress* progress);

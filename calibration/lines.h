// Lines in the image plane and in space for the pattern detection and the pose estimators.
//
// An image line is three doubles (nx, ny, d) for nx x + ny y + d = 0; the constructions and fits
// return it with (nx, ny) of unit length, so n . p + d is the signed distance of p. A VykRow is a
// row of marks: its points sorted along their fitted line. Also the cross ratio of four collinear
// marks, point normalisation for homography fitting and closest points of lines in space.
//
// Ownership: vyk_row_new returns a row freed with vyk_row_free; the _near functions return new
// arrays that the caller frees with vyk_intarray_free or vyk_array_free. Nothing keeps state;
// distinct records may be used on several threads at once.
#pragma once

#include "libvyk/math_types.h"

struct VykArray;

// A line given by its unit normal and its distance r from the origin.
struct VykLine2Polar {
    VykVec2 normal;
    double r;
};

struct VykRow {
    int n;
    VykVec2* points; // n points, owned, sorted along the row
    double line[3];
    double mse; // mean squared distance of the points from the line
};

// Result of the closest-point functions in space.
struct VykClosestPoint {
    VykVec3 point;
    double valid; // 1.0 or 0.0
};

// The line through p and q, normal (q.y - p.y, p.x - q.x) normalised.
void vyk_line2_through(double line[3], const VykVec2* p, const VykVec2* q);
// Least-squares line through n points: regression of y on x, or of x on y for points that spread
// more along y than along x (so steep and vertical rows fit as well as flat ones). The normal has
// ny >= 0, and nx > 0 for a vertical line. Fewer than two distinct points give the horizontal
// line through their mean.
void vyk_line2_fit(double line[3], int n, const VykVec2* points);
// Homogeneous intersection a x b.
void vyk_line2_intersect(VykVec3* out, const double a[3], const double b[3]);
double vyk_line2_eval(const double line[3], const VykVec2* p);
// Mean of the squared distances; 0 for n <= 0.
double vyk_line2_mse(const double line[3], const VykVec2* points, int n);
// Points of a VykVec2 array closer to the line than the tolerance (|n . p + d| < tolerance): their
// number, a new int array of their indices, a new VykVec2 array of copies (null when it cannot be
// allocated).
int vyk_line2_count_near(const double line[3], const VykArray* points, double tolerance);
VykArray* vyk_line2_indices_near(const double line[3], const VykArray* points, double tolerance);
VykArray* vyk_line2_points_near(const double line[3], const VykArray* points, double tolerance);
// a = r normal; b one unit further along the line.
void vyk_line2_points(const VykLine2Polar* line, VykVec2* a, VykVec2* b);

// For n >= 3: fits a line and moves every point onto it.
void vyk_points2_project_to_line(int n, VykVec2* points);
// For n >= 3: sorts the points along the direction from the first to the second point (as they
// were before sorting), by signed squared distance from the first.
void vyk_points2_sort_along(int n, VykVec2* points);
// Index of the point nearest to p (the first on ties), -1 for n <= 0.
int vyk_points2_nearest(const VykVec2* p, int n, const VykVec2* points);
// Centres the points on their mean and scales them so that the farthest is at distance sqrt 2;
// T (by columns) = identity with T[6] = s m.x, T[7] = s m.y, T[8] = s, so that T (q, 1) is s times
// the input point. Points that all coincide are only centred (s = 1).
void vyk_points2_normalize(VykMat3* T, int n, VykVec2* points);

// a.y b.x - b.y a.x, the cross product b x a.
double vyk_vec2_cross_ba(const VykVec2* a, const VykVec2* b);
void vyk_vec2_copy_to(const VykVec2* source, VykVec2* dest);
// Angle between a and b in [0, pi].
double vyk_vec2_angle(const VykVec2* a, const VykVec2* b);

// Cross ratio d1 (d2 - d3) / (d2 (d1 - d3)) of four collinear marks, di = |pi - p0| after
// projecting the four onto their fitted line.
double vyk_cross_ratio(const VykVec2* p0, const VykVec2* p1, const VykVec2* p2, const VykVec2* p3);

// Copies the points, fits the line, sorts the points along it and stores the mean squared
// distance; null when memory is exhausted or n <= 0.
VykRow* vyk_row_new(int n, const VykVec2* points);
void vyk_row_free(VykRow* row);
// 1 when the rows' lines meet (not parallel) and the marks of each row nearest to the meeting
// point are closer to each other than the tolerance; i and j then receive their indices.
int vyk_rows_intersect(int* i, int* j, const VykRow* a, const VykRow* b, double tolerance);

// p0 + u ((q - p0) . u) for a unit direction u.
void vyk_line3_project_point(VykVec3* out, const VykVec3* u, const VykVec3* p0, const VykVec3* q);
// Distance of q from the line p0 + s u.
double vyk_line3_point_distance(const VykVec3* p0, const VykVec3* u, const VykVec3* q);
// n . (p - q).
double vyk_plane_offset(const VykVec3* p, const VykVec3* n, const VykVec3* q);
// Closest points P and Q of the lines p1 + s u1 and (p1 + w) + t u2: result = their midpoint
// (valid 1); returns the mean of the squared distances of P and Q from it. Parallel lines give
// valid 0 and -1.
double vyk_lines3_midpoint(
    VykClosestPoint* result, const VykVec3* u1, const VykVec3* p1, const VykVec3* u2, const VykVec3* w);
// Least-squares point nearest to n lines (direction u[i] through p[i]); returns the sum of its
// distances from the lines. When the normal equations are singular the minimum-norm solution is
// stored with valid 0 and the result is -1.
double vyk_lines3_nearest_point(VykClosestPoint* result, int n, const VykVec3* u, const VykVec3* p);
double vyk_lines3_nearest_point3(VykClosestPoint* result, const VykVec3* u1, const VykVec3* p1,
    const VykVec3* u2, const VykVec3* p2, const VykVec3* u3, const VykVec3* p3);

// Conics and ellipses of the calibration: the ellipse record, least-squares conic fits through
// points, the conversion of a conic into centre, semi-axes and angle, the exact distance from a
// point to an ellipse, sampling, transfer through a plane homography and the record's binary form.
//
// A point p lies inside the ellipse when its local coordinates u = R(-angle) (p - centre) satisfy
// (u.x / a)^2 + (u.y / b)^2 <= 1. Conic coefficients are (A, B, C, D, E, F) of
// A x^2 + B xy + C y^2 + D x + E y + F = 0. Homographies are 3x3 matrices by columns acting on
// (x, y, 1).
//
// Nothing returned here is owned by the caller; the fits allocate their scratch per call. All
// functions are safe from any thread; vyk_ellipse_sample draws from the calling thread's random
// sequence (libvyk/random.h).
#pragma once

#include "libvyk/math_types.h"

struct VykStream;

struct VykEllipse {
    VykVec2 axes; // semi-axis a along the ellipse's own x direction, b along its own y direction
    VykVec2 centre;
    double angle; // radians, of the own x direction from the plane's x axis towards its y axis
};

void vyk_ellipse_set(VykEllipse* ellipse, const VykVec2* axes, const VykVec2* centre, double angle);
void vyk_ellipse_copy(VykEllipse* dest, const VykEllipse* source);
// Centre and both semi-axes multiplied by the factor; the angle stays.
void vyk_ellipse_scale(VykEllipse* ellipse, double factor);
// 1 inside or on the boundary, else 0.
int vyk_ellipse_contains(const VykEllipse* ellipse, const VykVec2* point);
// centre + R(angle) (a cos t, b sin t).
void vyk_ellipse_point_at(VykVec2* out, const VykEllipse* ellipse, double t);
// n points at t = i * 360 / n degrees, each coordinate (x first) plus uniform noise
// (vyk_rand() / 16384 - 1) * amplitude; two numbers are drawn per point also for amplitude 0.
void vyk_ellipse_sample(int n, VykVec2* out, const VykEllipse* ellipse, double amplitude);
// Exact Euclidean distance from the point to the curve, and its square.
double vyk_ellipse_distance(const VykEllipse* ellipse, const VykVec2* point);
double vyk_ellipse_distance_sq(const VykEllipse* ellipse, const VykVec2* point);
// Centred form A x^2 + B xy + C y^2 = 1 of the ellipse.
void vyk_ellipse_quadratic(const VykEllipse* ellipse, double* A, double* B, double* C);
// Exact distance from a point given relative to the centre to the centred conic
// A x^2 + B xy + C y^2 = 1 (an ellipse: C > 0 and B^2 < 4AC).
double vyk_conic_distance(const VykVec2* point, double A, double B, double C);
// 16 samples of the model ellipse (those of vyk_ellipse_sample without noise, but drawing nothing)
// mapped through H; the mean of their squared distances to the image ellipse.
double vyk_ellipse_transfer_error(const VykMat3* H, const VykEllipse* model, const VykEllipse* image);
// The 16 distances behind it, signed: negative for a mapped sample inside the image ellipse.
void vyk_ellipse_transfer_distances(
    const VykMat3* H, const VykEllipse* model, const VykEllipse* image, double out[16]);
void vyk_ellipse_centres(int n, VykVec2* out, const VykEllipse* ellipses);

// Five doubles a, b, centre x, centre y, angle in the stream's byte order (40 bytes); 1 when the
// stream reports no error afterwards.
int vyk_ellipse_write(const VykEllipse* ellipse, VykStream* stream);
int vyk_ellipse_read(VykEllipse* ellipse, VykStream* stream);

// Least-squares ellipse through n >= 5 points (normalised for conditioning); 1 on success. The
// result has a >= b and an angle in [0, pi). On failure the record is undefined.
int vyk_ellipse_fit(VykEllipse* out, int n, const VykVec2* points);
// Design matrices of the conic fits, n x 5 rows (x^2, xy, y^2, x, y) and n x 6 rows
// (x^2, xy, y^2, x, y, 1), by columns (element (i, j) at i + j n).
void vyk_conic_design5(int n, const VykVec2* points, double* out);
void vyk_conic_design6(int n, const VykVec2* points, double* out);
// (A, B, C, D, E) with F = 1 in the least-squares sense; n >= 5. 1 on success.
int vyk_conic_fit5(int n, const VykVec2* points, double out[5]);
// (A, B, C, D, E, F) of unit length minimising the algebraic error; n >= 5. 1 on success.
int vyk_conic_fit6(int n, const VykVec2* points, double out[6]);
// 1 and the ellipse when the conic is a real, non-degenerate ellipse; else 0 (out undefined).
int vyk_conic_to_ellipse(VykEllipse* out, const double conic[6]);
// [[A, B/2, D/2], [B/2, C, E/2], [D/2, E/2, F]] divided by its Frobenius norm.
void vyk_conic_to_mat3(VykMat3* out, const double conic[6]);
void vyk_conic_from_mat3(double out[6], const VykMat3* M);
// The symmetric matrix of the ellipse's conic, divided by its Frobenius norm.
void vyk_ellipse_to_mat3(VykMat3* out, const VykEllipse* ellipse);
double vyk_conic_eval(const double conic[6], const VykVec2* point);

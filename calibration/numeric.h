// Numerical helpers of the calibration: closed-form polynomial roots up to degree four, linear
// least squares through LAPACK, a Gaussian, uniform and normal random deviates and Brent's
// one-dimensional minimiser.
//
// Nothing here allocates memory that the caller owns. The root solvers, the least-squares
// solvers, the Gaussian and the minimiser keep no state and are safe from any thread. The random
// deviates draw from the library's per-thread generator and keep their cached normal deviate per
// thread as well.
#pragma once

// Real roots of a*x^2 + b*x + c. Returns 1 with count 1 or 2 when the roots are real; 0 with
// count 0 when they are complex, out[0] then holding the real and out[1] the imaginary part;
// 0 with count 0 and out untouched when a and b both vanish (no equation left).
int vyk_solve_quadratic(double a, double b, double c, int* count, double out[2]);
// Real roots of a*x^3 + b*x^2 + c*x + d: count 3 (trigonometric form) or 1 (Cardano).
void vyk_solve_cubic(double a, double b, double c, double d, int* count, double out[3]);
// Real roots of a*x^4 + b*x^3 + c*x^2 + d*x + e by Ferrari's method: count 0, 2 or 4.
void vyk_solve_quartic(double a, double b, double c, double d, double e, int* count, double out[4]);

struct VykMatrix;

// Least-squares solution of A x = B for A (m x n) and B (m x 1), both overwritten: A by its
// factorisation, B by the solution in its first n rows. When n > m, B first grows to n rows so
// that it can hold the (minimum-norm) solution. Returns 1 when LAPACK reported success; 0 without
// calling it when B's row count differs from A's or B cannot grow.
int vyk_least_squares(VykMatrix* A, VykMatrix* B);

// Least squares on raw column-major storage: A is m x n with leading dimension m. With
// transpose 0 the system A x = b is solved (b holds m values in, the n unknowns out); with
// transpose 1 the system A^T x = b (b holds n values in, m unknowns out). b must hold max(m, n)
// doubles. A is overwritten by its factorisation. When there are more unknowns than equations
// the minimum-norm solution is returned.
struct VykLinearSystem {
    int m;
    int n;
    double* a;
    double* b;
    int transpose;
};
int vyk_least_squares_raw(const VykLinearSystem* system);

// exp(-x^2 / (2 sigma^2)), not normalised.
double vyk_gaussian(double sigma, double x);

// (vyk_rand() / 16384 - 1) * scale, in [-scale, scale).
double vyk_random_uniform(double scale);
// Normal deviate of mean 0 and standard deviation sigma (polar Box-Muller). Every second call
// returns the deviate cached by the call before, scaled by its own sigma.
double vyk_random_normal(double sigma);

// Objective of the minimiser; user is the pointer handed to the minimiser, so several searches
// may run at once without shared state.
typedef double (*VykObjective)(double x, void* user);
// Brent's minimisation without derivatives over [a, b] (a < b) to the tolerance tol; returns the
// abscissa of the minimum found.
double vyk_fmin(double a, double b, VykObjective f, void* user, double tol);
// The same with the interval given upper end first.
double vyk_minimize_brent(VykObjective f, void* user, double b, double a, double tol);

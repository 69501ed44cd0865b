// Robust model fitting among outliers: RANSAC and least median of squares (LMedS).
//
// Two frameworks. In the class framework an estimator (VykRansac, VykLmeds) runs over a model
// object (VykFitModel) on data passed as one array of doubles, datum after datum; a run reorders
// the data so that the inliers come first and returns the number of outliers at the back. Class
// estimators restart the calling thread's random sequence (libvyk/random.h) with seed 1 at every
// run, so a run on the same data repeats exactly; an estimator reseeds the sequence on
// destruction with a number it drew when it was made. In the callback framework plain tables of
// function pointers (VykRobustEstimator, VykRobustModel) are run by vyk_robust_run, which also
// restarts the sequence with seed 1, so a run on the same data repeats exactly, and puts the
// caller's state back as it was when it returns.
//
// Ownership: the tables from the _new functions are freed with vyk_robust_estimator_free and
// vyk_robust_model_free; the inlier array vyk_robust_run returns belongs to the estimator's state
// and lives until the estimator is freed. The ellipse model borrows its points. An estimator, a
// model and their data are used by one thread at a time.
#pragma once

#include "calibration/conic.h"

#include "libvyk/array.h"
#include "libvyk/math_types.h"

struct VykProgress;

// ---- class framework --------------------------------------------------------------------------

class VykFitModel
{
public:
    virtual ~VykFitModel();
    // Sets the model from sampleSize() data of valuesPerDatum() doubles each.
    virtual void fit(const double* sample) = 0;
    // Squared error of one datum under the model.
    virtual double residual(const double* datum) = 0;
    virtual int sampleSize() const = 0;
    virtual int valuesPerDatum() const = 0;
    // Whether a drawn sample may be used; true by default.
    virtual bool sampleValid(int n, const double* sample);
};

// Data (x, y); the line n . p + d = 0 with a unit normal.
class VykLineModel : public VykFitModel
{
public:
    VykLineModel();
    void fit(const double* sample) override;
    double residual(const double* datum) override;
    int sampleSize() const override { return 2; }
    int valuesPerDatum() const override { return 2; }
    // Least-squares line through all n points.
    void fitAll(int n, const double* data);
    void print() const;

    VykVec3 line; // (nx, ny, d), initially (0, 1, 0)
};

// Data (x, y, u, v); H maps (x, y) to (u, v).
class VykHomographyModel : public VykFitModel
{
public:
    VykHomographyModel();
    void fit(const double* sample) override;
    double residual(const double* datum) override;
    int sampleSize() const override { return 4; }
    int valuesPerDatum() const override { return 4; }
    // Fit through all n data; false when the fit fails (H unchanged).
    bool fitAll(int n, const double* data);
    void print() const;

    VykMat3 H; // by columns, initially the identity
};

class VykHomographyModel5 : public VykHomographyModel
{
public:
    int sampleSize() const override { return 5; }
};

// Data (x, y): the four sampled points map to the grid corners (0, 0), (9, 0), (9, 7), (0, 7); a
// point's residual is the squared fractional part of its grid position, 2 outside the grid.
class VykGridModel : public VykFitModel
{
public:
    VykGridModel();
    void fit(const double* sample) override;
    double residual(const double* datum) override;
    int sampleSize() const override { return 4; }
    int valuesPerDatum() const override { return 2; }
    bool fitAll(int n, const double* data);
    void print() const;

    VykMat3 H;
};

class VykRobustFit
{
public:
    VykRobustFit();
    virtual ~VykRobustFit();
    // Reorders the data, inliers first; returns the number of outliers at the back.
    virtual int run(int n, double* data, VykFitModel& model) = 0;

    void drawSample(VykFitModel& model, double* buffer, int n, const double* data);
    // Data whose residual exceeds t^2 (a residual that is not a number counts as exceeding it).
    int countOutliers(int n, const double* data, double t, VykFitModel& model);
    // Moves the data whose residual exceeds t^2 to the back; returns their number.
    int partition(int n, double* data, double t, VykFitModel& model);

    int saved_random;
};

class VykRansac : public VykRobustFit
{
public:
    VykRansac(double t, double p, int iteration_cap);
    // 0 without fitting when n <= sampleSize().
    int run(int n, double* data, VykFitModel& model) override;

    double t; // inlier tolerance (distance)
    double p; // confidence
    int iteration_cap;
};

class VykLmeds : public VykRobustFit
{
public:
    VykLmeds(double p, double eps, int scaling);
    // 0 without fitting when sampleSize() >= n or no trial gave a finite median.
    int run(int n, double* data, VykFitModel& model) override;
    double median(int n, const double* data, VykFitModel& model);

    double p; // confidence
    double eps; // expected outlier fraction
    int scaling;
};

// A new index below n that differs from drawn[0 .. count - 1]; 0 when count >= n.
int vyk_robust_random_index(int count, const int* drawn, int n);
// ceil(log(1 - p) / log(1 - (1 - eps)^s)): 0 for eps >= 1 or s <= 0, 1 for eps <= 0.
int vyk_robust_trials(int s, double eps, double p);
// 1.4826 (1 + 5 / (n - s)) sqrt(median).
double vyk_robust_sigma(int n, int s, double median);
// 1 - (1 - (inliers / n)^s)^k.
double vyk_ransac_confidence(int k, int s, int inliers, int n);
// x^e by repeated squaring; 1 / x^|e| for negative e.
double vyk_powi(double x, int e);
void vyk_cos_sin(double* c, double* s, double angle);

// ---- callback framework -----------------------------------------------------------------------

struct VykRobustModel {
    // A new index array of one sample, or null when no sample can be drawn.
    VykIntArray* (*sample)(void* user);
    // Nonzero when the model could be fitted to the sample.
    int (*fit)(const VykIntArray* sample, void* user);
    double (*residual)(int index, void* user);
    int (*count)(void* user);
    void (*free)(void* user); // may be null
    void* user;
    // Optional (null: residual(index) <= limit is used): nonzero when residual(index, user) <= limit,
    // decided without computing the residual where bounds settle it. Set after
    // vyk_robust_model_new by the models that have one.
    int (*within)(int index, double limit, void* user);
};

struct VykRobustEstimator {
    void (*begin)(void* state, VykRobustModel* model);
    // Nonzero when the fitted sample is good enough to stop.
    int (*evaluate)(void* state, const VykIntArray* sample, VykRobustModel* model);
    VykIntArray* (*result)(void* state, VykRobustModel* model);
    // Nonzero while trials remain.
    int (*next)(void* state);
    void (*free)(void* state);
    void* state;
};

// Runs the trials; the inlier indices (owned by the estimator's state) or null. The samples come
// from the calling thread's sequence restarted at 1, and the caller's sequence is left as it was.
VykIntArray* vyk_robust_run(VykRobustEstimator* estimator, VykRobustModel* model, VykProgress* progress);
// RANSAC: at most max(trials, 1) + 1 trials; stops at the first sample whose outlier fraction
// (residual above tolerance^2) is at most the accepted fraction. Null when out of memory.
VykRobustEstimator* vyk_robust_ransac_new(int trials, double tolerance, double fraction);
// LMedS: max(trials, 1) + 1 trials; keeps the sample of the smallest residual quantile at
// 1 - fraction, then takes as inliers the residuals within 2.5 sigma^2.
VykRobustEstimator* vyk_robust_lmeds_new(int trials, double fraction);
void vyk_robust_estimator_free(VykRobustEstimator* estimator);
VykRobustModel* vyk_robust_model_new(VykIntArray* (*sample)(void*), int (*fit)(const VykIntArray*, void*),
    double (*residual)(int, void*), int (*count)(void*), void (*free)(void*), void* user);
void vyk_robust_model_free(VykRobustModel* model);
// A new double array (vyk_doublearray_free) of the residuals of indices 0 to n - 1.
VykArray* vyk_robust_residuals(VykRobustModel* model, int n);
// The LMedS estimator's best median.
double vyk_robust_lmeds_median(const VykRobustEstimator* estimator);
void* vyk_robust_estimator_state(const VykRobustEstimator* estimator);

// Ellipses through samples of five of the n points (borrowed). With exact set the residual is the
// exact distance to the ellipse, otherwise the squared radial distance. Samples cannot be drawn
// from fewer than five points.
VykRobustModel* vyk_ellipse_model_new(int exact, int n, const VykVec2* points);
// The ellipse of the model's last successful fit.
const VykEllipse* vyk_ellipse_model_ellipse(const VykRobustModel* model);

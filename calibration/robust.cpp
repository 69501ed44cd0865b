/*
 * Fits models to data that contain outliers by random sampling, in two ways. In the class
 * framework, VykRansac and VykLmeds draw samples with drawSample and fit them through the
 * VykFitModel virtuals. They score each fit by its residuals, then refit or keep the chosen fit
 * and reorder the data array in place with partition. In the callback framework, vyk_robust_run
 * calls an estimator table in the order begin, then sample, fit, evaluate and next for each trial,
 * then result; the RANSAC and LMedS states live in zeroed heap structs behind the tables. The
 * ellipse model is one concrete model table, with a bounds-based within test. All index draws go
 * through vyk_robust_random_index; class runs reseed with 1, and callback runs save and restore
 * the caller's sequence.
 */
#include "calibration/robust.h"

#include "calibration/lines.h"
#include "calibration/linear_estimation.h"

#include "libvyk/debug.h"
#include "libvyk/mat3.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"
#include "libvyk/sort.h"
#include "libvyk/vec_array.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Marks "no finite score yet": the LMedS best median starts here, so a best still infinite after
// all trials means no trial produced a finite median.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Bounds a trial count computed from a confidence of 1 or an outlier fraction near 1, which would
// otherwise be infinite.
constexpr double kMaxTrials = 1e6;

// Trials needed for confidence p that some sample of s data is outlier-free; e.g. s = 2, eps =
// 0.5, p = 0.99 gives ceil(log 0.01 / log 0.75) = ceil(16.01) = 17. A confidence above 1 yields
// NaN, which the negated test turns into 0.
int trial_count(int s, double eps, double p)
{
    const double T = std::ceil(std::log(1.0 - p) / std::log(1.0 - std::pow(1.0 - eps, s)));
    if (!(T >= 0.0))
        return 0;
    return static_cast<int>(std::min(T, kMaxTrials));
}

// The array's data buffer is read as ints, for indexing sample and inlier arrays.
int* ints(const VykIntArray* array)
{
    return static_cast<int*>(array->data);
}

// H is stored by columns, so (x, y, 1) maps to (m0 x + m3 y + m6, m1 x + m4 y + m7, m2 x + m5 y +
// m8); after dividing by w this is the squared transfer distance to (u, v). Under the identity it
// is (x - u)^2 + (y - v)^2.
double map_squared_distance(const VykMat3* H, double x, double y, double u, double v)
{
    const double* m = H->m;
    const double w = m[2] * x + m[5] * y + m[8];
    const double dx = (m[0] * x + m[3] * y + m[6]) / w - u;
    const double dy = (m[1] * x + m[4] * y + m[7]) / w - v;
    return dx * dx + dy * dy;
}

// Median-style quantile index clamped into the residual array.
int clamp_index(double position, int n)
{
    // The negated test sends NaN and negative positions to 0. For example, LMedS with n = 10 and a
    // fraction of 0.5 gives position 5; a fraction of 0 gives 10, which is clamped to 9.
    if (!(position >= 0.0))
        return 0;
    return position >= n - 1 ? n - 1 : static_cast<int>(position);
}

// A callback run draws its samples from the calling thread's sequence started at 1, so the same
// data give the same inliers whatever drew before; the caller's state is put back exactly, so its
// own draws go on as if the run had not been there.
class RunSequence
{
public:
    // The state is read before vyk_srand(1), which would overwrite it. The object lives through
    // every return of vyk_robust_run, cancellation included.
    RunSequence()
        : saved(vyk_rand_state())
    {
        vyk_srand(1);
    }
    ~RunSequence() { vyk_srand(saved); }
    RunSequence(const RunSequence&) = delete;
    RunSequence& operator=(const RunSequence&) = delete;

private:
    unsigned saved;
};

} // namespace

// ---- models -------------------------------------------------------------------------------------

VykFitModel::~VykFitModel() = default;

// Accepting every sample makes drawSample's redraw loop run exactly once.
bool VykFitModel::sampleValid(int, const double*)
{
    return true;
}

VykLineModel::VykLineModel()
    : line { 0.0, 1.0, 0.0 }
{
}

// The normal is the direction (dx, dy) turned by -90 degrees and scaled to unit length; d makes
// the line pass through the first point. For example, (0, 0) and (2, 0) give (0, -1, 0).
void VykLineModel::fit(const double* sample)
{
    const double dx = sample[2] - sample[0], dy = sample[3] - sample[1];
    const double l = std::hypot(dx, dy);
    const double nx = dy / l, ny = -dx / l;
    line = { nx, ny, -(nx * sample[0] + ny * sample[1]) };
}

// With a unit normal, e is the signed distance. For the line (0, -1, 0), the point (5, 3) gives e
// = -3 and a residual of 9.
double VykLineModel::residual(const double* datum)
{
    const double e = line.x * datum[0] + line.y * datum[1] + line.z;
    return e * e;
}

// The interleaved x, y doubles are read as n VykVec2 points.
void VykLineModel::fitAll(int n, const double* data)
{
    double l[3];
    vyk_line2_fit(l, n, reinterpret_cast<const VykVec2*>(data));
    line = { l[0], l[1], l[2] };
}

void VykLineModel::print() const
{
    vyk_trace("(nx, ny, d) = (%f, %f, %f)\n", line.x, line.y, line.z);
}

VykHomographyModel::VykHomographyModel()
{
    vyk_mat3_identity(&H);
}

// Uses the all-data solver on exactly sampleSize() correspondences, so VykHomographyModel5 fits
// five. A failed fit leaves H as it was.
void VykHomographyModel::fit(const double* sample)
{
    fitAll(sampleSize(), sample);
}

double VykHomographyModel::residual(const double* datum)
{
    return map_squared_distance(&H, datum[0], datum[1], datum[2], datum[3]);
}

bool VykHomographyModel::fitAll(int n, const double* data)
{
    double h[9];
    if (!vyk_homography_fit(h, n, data))
        return false;
    vyk_homography_to_mat3(&H, h);
    return true;
}

void VykHomographyModel::print() const
{
    vyk_mat3_print(&H);
}

VykGridModel::VykGridModel()
{
    vyk_mat3_identity(&H);
}

// The pairs are laid out (x, y, u, v) with the image point first, so H maps image points to grid
// coordinates. A failed fit keeps the previous H.
void VykGridModel::fit(const double* sample)
{
    static const double corners[4][2] = { { 0.0, 0.0 }, { 9.0, 0.0 }, { 9.0, 7.0 }, { 0.0, 7.0 } };
    double pairs[16];
    for (int i = 0; i < 4; ++i) {
        pairs[4 * i] = sample[2 * i];
        pairs[4 * i + 1] = sample[2 * i + 1];
        pairs[4 * i + 2] = corners[i][0];
        pairs[4 * i + 3] = corners[i][1];
    }
    double h[9];
    if (vyk_homography_fit(h, 4, pairs))
        vyk_homography_to_mat3(&H, h);
}

// Truncation gives a fractional part in [0, 1) for non-negative positions, so a point just below a
// grid line scores high. For example, g = 3.25 and h = 2.5 give 0.0625 + 0.25 = 0.3125. The
// outside value of 2 is above anything an in-grid point can reach.
double VykGridModel::residual(const double* datum)
{
    const double* m = H.m;
    const double x = datum[0], y = datum[1];
    const double w = m[2] * x + m[5] * y + m[8];
    const double g = (m[0] * x + m[3] * y + m[6]) / w;
    const double h = (m[1] * x + m[4] * y + m[7]) / w;
    // (int)|g| > 10 is |g| >= 11; written so that huge and undefined positions land outside.
    if (!(g >= -0.1) || !(h >= -0.1) || !(std::fabs(g) < 11.0) || !(std::fabs(h) < 9.0))
        return 2.0;
    const double fg = g - std::trunc(g), fh = h - std::trunc(h);
    return fg * fg + fh * fh;
}

bool VykGridModel::fitAll(int n, const double* data)
{
    double h[9];
    if (!vyk_homography_fit(h, n, data))
        return false;
    vyk_homography_to_mat3(&H, h);
    return true;
}

void VykGridModel::print() const
{
    vyk_mat3_print(&H);
}

// ---- class estimators ---------------------------------------------------------------------------

VykRobustFit::VykRobustFit()
    : saved_random(vyk_rand())
{
}

// The constructor's draw advances the caller's sequence once. Reseeding here replaces whatever
// state the runs left behind.
VykRobustFit::~VykRobustFit()
{
    vyk_srand(static_cast<unsigned>(saved_random));
}

// Draws s distinct indices and copies each datum contiguously into buffer. If sampleValid rejects
// the buffer, the whole sample is redrawn. Callers guarantee n > s, since vyk_robust_random_index
// returns 0 once no fresh index is left.
void VykRobustFit::drawSample(VykFitModel& model, double* buffer, int n, const double* data)
{
    const int s = model.sampleSize(), d = model.valuesPerDatum();
    std::vector<int> drawn(static_cast<size_t>(s));
    do {
        for (int i = 0; i < s; ++i) {
            drawn[i] = vyk_robust_random_index(i, drawn.data(), n);
            std::copy_n(data + static_cast<size_t>(drawn[i]) * d, d, buffer + static_cast<size_t>(i) * d);
        }
    } while (!model.sampleValid(n, buffer));
}

// Residuals are compared with t squared, so t is a distance for models whose residual is a squared
// distance.
int VykRobustFit::countOutliers(int n, const double* data, double t, VykFitModel& model)
{
    const int d = model.valuesPerDatum();
    const double t2 = t * t;
    int outliers = 0;
    for (int i = 0; i < n; ++i)
        if (!(model.residual(data + static_cast<size_t>(i) * d) <= t2))
            ++outliers;
    return outliers;
}

// A two-pointer pass. An outlier at front is swapped with the datum at back, and the swapped-in
// datum is tested again at the same front. For example, flags [out, in, out] become [in, out, out]
// with 2 returned. The order among inliers is not kept, and a NaN residual fails the > test and
// stays in front.
int VykRobustFit::partition(int n, double* data, double t, VykFitModel& model)
{
    const int d = model.valuesPerDatum();
    const double t2 = t * t;
    int front = 0, back = n - 1, moved = 0;
    while (front <= back) {
        double* datum = data + static_cast<size_t>(front) * d;
        if (!(model.residual(datum) > t2)) {
            ++front;
            continue;
        }
        std::swap_ranges(datum, datum + d, data + static_cast<size_t>(back) * d);
        --back;
        ++moved;
    }
    return moved;
}

VykRansac::VykRansac(double t, double p, int iteration_cap)
    : t(t)
    , p(p)
    , iteration_cap(iteration_cap)
{
}

// Each trial's confidence P uses that trial's own inlier ratio w. No best model is kept: the loop
// stops at the first trial whose P reaches p, or at iteration_cap, and partition uses that trial's
// fit. For example, with s = 2 and w = 0.9, k = 2 gives 0.964 and k = 3 gives 0.993, which stops
// at p = 0.99.
int VykRansac::run(int n, double* data, VykFitModel& model)
{
    vyk_srand(1);
    const int s = model.sampleSize(), d = model.valuesPerDatum();
    // With no more data than one sample holds, nothing is reordered and no outliers are reported.
    if (n <= s)
        return 0;
    std::vector<double> buffer(static_cast<size_t>(s) * d);
    for (int k = 1;; ++k) {
        drawSample(model, buffer.data(), n, data);
        model.fit(buffer.data());
        const int e = countOutliers(n, data, t, model);
        const double w = static_cast<double>(n - e) / n;
        const double P = 1.0 - vyk_powi(1.0 - vyk_powi(w, s), k);
        if (k >= iteration_cap || !(P < p))
            break;
    }
    return partition(n, data, t, model);
}

VykLmeds::VykLmeds(double p, double eps, int scaling)
    : p(p)
    , eps(eps)
    , scaling(scaling)
{
}

// The squared residuals are sorted. Without scaling the index is n / 2, e.g. 2 of 0 to 3 for n =
// 4. With scaling it is (1 - eps) n / 2 truncated, e.g. 4 for n = 10 and eps = 0.2. Infinity on
// empty input keeps run from ever choosing it.
double VykLmeds::median(int n, const double* data, VykFitModel& model)
{
    if (n <= 0)
        return kInfinity;
    const int d = model.valuesPerDatum();
    std::vector<double> r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        r[i] = model.residual(data + static_cast<size_t>(i) * d);
    vyk_sort_doubles(n, r.data());
    const int index = scaling ? clamp_index((1.0 - eps) * n * 0.5, n) : n / 2;
    return r[index];
}

// Runs T + 1 trials, since the loop includes T. Only the indices of the best sample are kept,
// because the model holds just the last fit; it is refitted to them at the end. sqrt of the best
// median gives the scale. For example, n = 20, s = 2 and a median of 0.04 give sigma = 1.4826 *
// 1.2778 * 0.2, about 0.379.
int VykLmeds::run(int n, double* data, VykFitModel& model)
{
    vyk_srand(1);
    const int s = model.sampleSize(), d = model.valuesPerDatum();
    if (s >= n)
        return 0;
    const int T = trial_count(s, eps, p);
    std::vector<double> buffer(static_cast<size_t>(s) * d);
    std::vector<int> drawn(static_cast<size_t>(s)), kept(static_cast<size_t>(s));
    double best = kInfinity;
    auto gather = [&](const std::vector<int>& indices) {
        for (int i = 0; i < s; ++i)
            std::copy_n(data + static_cast<size_t>(indices[i]) * d, d, buffer.data() + static_cast<size_t>(i) * d);
    };
    for (int trial = 0; trial <= T; ++trial) {
        for (int i = 0; i < s; ++i)
            drawn[i] = vyk_robust_random_index(i, drawn.data(), n);
        gather(drawn);
        model.fit(buffer.data());
        const double m = median(n, data, model);
        if (m < best) {
            best = m;
            kept = drawn;
        }
    }
    // This happens when every median was infinite or NaN, since NaN never compares below best.
    if (std::isinf(best))
        return 0;
    gather(kept);
    model.fit(buffer.data());
    double sigma = vyk_robust_sigma(n, s, best);
    if (scaling)
        sigma *= 1.0 - eps;
    return partition(n, data, sigma, model);
}

// With count >= n no fresh index exists, and the rejection loop would never end.
int vyk_robust_random_index(int count, const int* drawn, int n)
{
    if (count >= n)
        return 0;
    for (;;) {
        // Scales the draw by n / 32768 and truncates; e.g. n = 10 and a draw of 16384 give 5.
        // Repeats are rejected by a linear search of the earlier draws.
        const int index = static_cast<int>(vyk_rand() * static_cast<double>(n) * (1.0 / 32768.0));
        if (std::find(drawn, drawn + count, index) == drawn + count)
            return index;
    }
}

// The edge cases come before the formula, which would otherwise take the log of 0 or 1. For
// example, s = 2, eps = 0.5, p = 0.99 gives 17.
int vyk_robust_trials(int s, double eps, double p)
{
    if (eps >= 1.0)
        return 0;
    if (eps <= 0.0)
        return 1;
    if (s <= 0)
        return 0;
    return trial_count(s, eps, p);
}

double vyk_robust_sigma(int n, int s, double median)
{
    // median is a squared residual, so its root is a distance. For example, n = 25, s = 5 and
    // median 0.04 give 1.4826 * 1.25 * 0.2, about 0.371.
    return 1.4826 * (1.0 + 5.0 / (n - s)) * std::sqrt(median);
}

// For example, 80 inliers of 100, s = 4 and k = 10 give 1 - 0.5904^10, about 0.995.
double vyk_ransac_confidence(int k, int s, int inliers, int n)
{
    return 1.0 - vyk_powi(1.0 - vyk_powi(static_cast<double>(inliers) / n, s), k);
}

// Binary exponentiation: x = 3, e = 5 (binary 101) multiplies in 3 and 81 to give 243. e = 0 gives
// 1.
double vyk_powi(double x, int e)
{
    // Unsigned magnitude, so that the most negative exponent does not overflow.
    unsigned u = e < 0 ? 0u - static_cast<unsigned>(e) : static_cast<unsigned>(e);
    double result = 1.0;
    while (u) {
        if (u & 1u)
            result *= x;
        x *= x;
        u >>= 1;
    }
    return e < 0 ? 1.0 / result : result;
}

void vyk_cos_sin(double* c, double* s, double angle)
{
    *c = std::cos(angle);
    *s = std::sin(angle);
}

// ---- callback framework -------------------------------------------------------------------------

VykIntArray* vyk_robust_run(VykRobustEstimator* estimator, VykRobustModel* model, VykProgress* progress)
{
    // Returns before RunSequence, so a rejected call leaves the sequence untouched.
    if (!estimator || !model)
        return nullptr;
    const RunSequence sequence;
    // begin resets the estimator's counters and arrays, so a result returned by an earlier run on
    // the same estimator stops being valid here.
    estimator->begin(estimator->state, model);
    for (;;) {
        VykIntArray* sample = model->sample(model->user);
        // A model returns null when it cannot draw, e.g. an ellipse model with fewer than five
        // points. That ends the trials, and result still runs.
        if (!sample)
            break;
        int done = 0;
        // A failed fit skips evaluate but still counts as a trial through next. The sample is
        // freed right after, so evaluate must copy anything it keeps.
        if (model->fit(sample, model->user))
            done = estimator->evaluate(estimator->state, sample, model);
        vyk_intarray_free(sample);
        // Cancellation returns without calling result; the state keeps its arrays until the next
        // begin or the estimator's free.
        if (progress && vyk_progress_is_cancelled(progress))
            return nullptr;
        if (done || !estimator->next(estimator->state))
            break;
    }
    return estimator->result(estimator->state, model);
}

namespace {

// tolerance_sq is compared directly with residuals or passed as within's limit. fraction is the
// largest accepted outlier fraction. counter counts finished trials.
struct RansacState {
    int max_trials;
    double tolerance_sq;
    double fraction;
    int counter;
    int evaluated; // a sample was fitted and evaluated since begin
    VykIntArray* inliers;
};

// For example, with n = 100, 85 inliers and fraction 0.2, the outlier fraction 0.15 is accepted.
// evaluated keeps a fresh, still-empty array from counting as a result.
bool ransac_accepts(const RansacState* s, int n)
{
    return s->evaluated && n > 0 && 1.0 - static_cast<double>(vyk_intarray_count(s->inliers)) / n <= s->fraction;
}

void ransac_begin(void* state, VykRobustModel* model)
{
    auto* s = static_cast<RansacState*>(state);
    vyk_intarray_free(s->inliers);
    // Capacity is the point count, so appends in evaluate never exceed it. If allocation fails,
    // inliers stays null, and evaluate and result both give nothing.
    s->inliers = vyk_intarray_new(model->count(model->user));
    s->counter = 0;
    s->evaluated = 0;
}

int ransac_evaluate(void* state, const VykIntArray*, VykRobustModel* model)
{
    auto* s = static_cast<RansacState*>(state);
    if (!s->inliers)
        return 0;
    vyk_intarray_clear(s->inliers);
    const int n = model->count(model->user);
    if (model->within) {
        // A sample is taken only with enough inliers (ransac_accepts); once its outliers leave too
        // few for that, the rest of the points cannot change the outcome, and the partial set is
        // no more acceptable than the whole one would have been.
        int outliers = 0;
        // With n = 100 and fraction 0.2, the 21st outlier makes 1 - 79/100 = 0.21 and ends the
        // scan.
        for (int i = 0; i < n; ++i) {
            if (model->within(i, s->tolerance_sq, model->user)) {
                vyk_intarray_append(s->inliers, i);
            } else {
                ++outliers;
                if (1.0 - static_cast<double>(n - outliers) / n > s->fraction)
                    break;
            }
        }
    } else {
        for (int i = 0; i < n; ++i)
            if (model->residual(i, model->user) <= s->tolerance_sq)
                vyk_intarray_append(s->inliers, i);
    }
    s->evaluated = 1;
    return ransac_accepts(s, n) ? 1 : 0;
}

VykIntArray* ransac_result(void* state, VykRobustModel* model)
{
    auto* s = static_cast<RansacState*>(state);
    // Returns the state's own array, not a copy. The loop stops on acceptance, so a non-null
    // result always holds the accepting sample's inliers. Running out of trials leaves an
    // unaccepted last evaluation and gives null.
    return s->inliers && ransac_accepts(s, model->count(model->user)) ? s->inliers : nullptr;
}

int ransac_next(void* state)
{
    auto* s = static_cast<RansacState*>(state);
    ++s->counter;
    // With max_trials = 1, the counter reaches 1 after the first trial and continues, then 2 after
    // the second and stops: max_trials + 1 trials.
    return s->max_trials >= s->counter ? 1 : 0;
}

void ransac_free(void* state)
{
    auto* s = static_cast<RansacState*>(state);
    // This also frees any array that result handed out.
    vyk_intarray_free(s->inliers);
    vyk_mem_free(s);
}

struct LmedsState {
    int max_trials;
    double fraction;
    int counter;
    // Its capacity is the point count, though during the trials it holds only one sample's
    // indices.
    VykIntArray* indices; // the best sample, after the result the inliers
    double best;
};

void lmeds_begin(void* state, VykRobustModel* model)
{
    auto* s = static_cast<LmedsState*>(state);
    vyk_intarray_free(s->indices);
    s->indices = vyk_intarray_new(model->count(model->user));
    s->counter = 0;
    // Reset so a best score from an earlier run cannot block the new run's samples.
    s->best = kInfinity;
}

int lmeds_evaluate(void* state, const VykIntArray* sample, VykRobustModel* model)
{
    auto* s = static_cast<LmedsState*>(state);
    const int n = model->count(model->user);
    if (n <= 0 || !s->indices)
        return 0;
    std::vector<double> r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        r[i] = model->residual(i, model->user);
    vyk_sort_doubles(n, r.data());
    // The quantile at 1 - fraction; n = 10 and fraction 0.5 give index 5, the sixth smallest. The
    // strict comparison keeps the earliest of equal scores.
    const double q = r[clamp_index((1.0 - s->fraction) * n, n)];
    if (q < s->best) {
        vyk_intarray_clear(s->indices);
        for (int i = 0; i < vyk_intarray_count(sample); ++i)
            vyk_intarray_append(s->indices, ints(sample)[i]);
        s->best = q;
    }
    // Never asks to stop, so LMedS always uses every trial.
    return 0;
}

// Refits to the best sample because the model holds the last trial's fit, which also leaves the
// model on the best fit after the run. The sample size serves as s. For example, n = 25, five
// indices and best 0.04 give sigma of about 0.371 and a threshold of about 0.343.
VykIntArray* lmeds_result(void* state, VykRobustModel* model)
{
    auto* s = static_cast<LmedsState*>(state);
    if (!s->indices || vyk_intarray_count(s->indices) == 0 || !model->fit(s->indices, model->user))
        return nullptr;
    const int n = model->count(model->user);
    const double sigma = vyk_robust_sigma(n, vyk_intarray_count(s->indices), s->best);
    const double threshold = 2.5 * sigma * sigma;
    VykIntArray* inliers = vyk_intarray_new(n);
    if (!inliers)
        return nullptr;
    for (int i = 0; i < n; ++i)
        if (model->residual(i, model->user) <= threshold)
            vyk_intarray_append(inliers, i);
    // The best sample's indices are replaced by the inliers; vyk_robust_lmeds_median still reports
    // the stored best.
    vyk_intarray_free(s->indices);
    s->indices = inliers;
    return inliers;
}

int lmeds_next(void* state)
{
    auto* s = static_cast<LmedsState*>(state);
    ++s->counter;
    return s->max_trials >= s->counter ? 1 : 0;
}

void lmeds_free(void* state)
{
    auto* s = static_cast<LmedsState*>(state);
    vyk_intarray_free(s->indices);
    vyk_mem_free(s);
}

template <typename State> State* new_state()
{
    // Zeroed, so the array pointers start null and the counters at 0 before the first begin.
    return static_cast<State*>(vyk_mem_calloc(sizeof(State)));
}

VykRobustEstimator* new_estimator(void* state, void (*begin)(void*, VykRobustModel*),
    int (*evaluate)(void*, const VykIntArray*, VykRobustModel*), VykIntArray* (*result)(void*, VykRobustModel*),
    int (*next)(void*), void (*free)(void*))
{
    // The estimator owns state from this call on: on failure the state is freed here with its own
    // free, so the caller must not free it.
    auto* e = static_cast<VykRobustEstimator*>(vyk_mem_alloc(sizeof(VykRobustEstimator)));
    if (!e) {
        free(state);
        return nullptr;
    }
    *e = { begin, evaluate, result, next, free, state };
    return e;
}

// ---- ellipse model ------------------------------------------------------------------------------

// Squared normalised radii that settle the distance test of ellipse_model_within for one fit and
// one limit: inside (lo, hi) a point is within the limit, above outside_hi or below outside_lo it
// is not.
struct EllipseBands {
    double limit;
    double inside_lo, inside_hi, outside_lo, outside_hi;
    // Zero when the smaller axis is not positive or the larger axis or the limit is not finite;
    // the bands are then skipped.
    int valid;
};

struct EllipseState {
    VykEllipse ellipse;
    int fitted; // the last fit succeeded
    int exact; // residual is the exact distance
    double cos_angle, sin_angle;
    double A, B, C; // centred quadratic form of the ellipse
    double inverse_a, inverse_b; // 1 / semi-axes
    // Each fit sets the limit to NaN. NaN never equals a limit, so the next within call rebuilds
    // the bands.
    EllipseBands bands; // of the current fit, for the limit they were made for
};

struct EllipseUser {
    EllipseState* state;
    // Zero when the model was made without points, so no sample is ever drawn.
    int count;
    const VykVec2* points;
};

VykIntArray* ellipse_model_sample(void* user)
{
    auto* u = static_cast<EllipseUser*>(user);
    // Five distinct points are needed; fewer cannot make a sample.
    if (u->count < 5)
        return nullptr;
    VykIntArray* sample = vyk_intarray_new(5);
    if (!sample)
        return nullptr;
    int drawn[5];
    for (int i = 0; i < 5; ++i) {
        drawn[i] = vyk_robust_random_index(i, drawn, u->count);
        vyk_intarray_append(sample, drawn[i]);
    }
    return sample;
}

// Indices outside the point range mark the fit as failed without fitting. The angle and inverse
// axes are computed even after a failed fit, but residual and within check fitted first.
int ellipse_model_fit(const VykIntArray* sample, void* user)
{
    auto* u = static_cast<EllipseUser*>(user);
    EllipseState* s = u->state;
    const int k = vyk_intarray_count(sample);
    std::vector<VykVec2> points(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) {
        const int index = ints(sample)[i];
        if (index < 0 || index >= u->count)
            return s->fitted = 0;
        points[i] = u->points[index];
    }
    s->fitted = vyk_ellipse_fit(&s->ellipse, k, points.data());
    if (s->exact)
        vyk_ellipse_quadratic(&s->ellipse, &s->A, &s->B, &s->C);
    vyk_cos_sin(&s->cos_angle, &s->sin_angle, s->ellipse.angle);
    s->inverse_a = 1.0 / s->ellipse.axes.x;
    s->inverse_b = 1.0 / s->ellipse.axes.y;
    s->bands.limit = std::numeric_limits<double>::quiet_NaN();
    return s->fitted;
}

// An unfitted model scores infinity, so every point fails a finite limit.
double ellipse_model_residual(int index, void* user)
{
    auto* u = static_cast<EllipseUser*>(user);
    const EllipseState* s = u->state;
    if (!s->fitted)
        return kInfinity;
    const VykVec2 p { u->points[index].x - s->ellipse.centre.x, u->points[index].y - s->ellipse.centre.y };
    if (s->exact)
        return vyk_conic_distance(&p, s->A, s->B, s->C);
    const double a = s->ellipse.axes.x, b = s->ellipse.axes.y;
    const double x = p.x * s->cos_angle + p.y * s->sin_angle;
    const double y = p.y * s->cos_angle - p.x * s->sin_angle;
    // sqrt(b^2 x^2 + a^2 y^2) / (a b) is the normalised radius r, so e = 1 - 1/r, and the result
    // is (|p| - |p| / r)^2, the squared distance to the curve point on the same ray. For a circle
    // of radius 2 and the point (4, 0), r = 2 and the residual is 4.
    const double e = 1.0 - a * b / std::sqrt(b * b * x * x + a * a * y * y);
    return e * e * (x * x + y * y);
}

// Relative margin of the bounds below against the rounding of both sides of the comparison.
constexpr double kBoundMargin = 1e-9;

// Bands of the squared normalised radius that settle a point against a distance limit. With r the
// point's normalised radius ((x / a)^2 + (y / b)^2 = r^2 in the ellipse's own frame) the point lies
// on the ellipse scaled by r about the centre; the map of the unit circle onto the ellipse
// stretches no distance by less than the smaller semi-axis or more than the larger, so the
// distance to the curve lies between small |r - 1| and large |r - 1|.
void ellipse_bands(EllipseBands* out, double a, double b, double limit)
{
    // For example, a = 4, b = 2 and limit 0.5 give in = 0.125 and out_k = 0.25, so the inside band
    // is (0.7656, 1.2656) and points are rejected outside (0.5625, 1.5625), margins aside. A limit
    // of at least the larger axis makes the inside band reach the centre.
    const double large = std::fmax(a, b), small = std::fmin(a, b);
    const double in = limit * (1.0 - kBoundMargin) / large, out_k = limit * (1.0 + kBoundMargin) / small;
    out->limit = limit;
    out->inside_lo = in < 1.0 ? (1.0 - in) * (1.0 - in) : -1.0;
    out->inside_hi = (1.0 + in) * (1.0 + in);
    out->outside_lo = out_k < 1.0 ? (1.0 - out_k) * (1.0 - out_k) : -1.0;
    out->outside_hi = (1.0 + out_k) * (1.0 + out_k);
    out->valid = small > 0.0 && std::isfinite(large) && std::isfinite(limit) ? 1 : 0;
}

// Nonzero when the exact distance of the point to the fitted ellipse is at most limit. Most points
// are settled by the bands above; of the rest, the distance to the point of the curve on the ray
// from the centre bounds it from above, and the circles through the axis ends bound it from
// below (every point of the curve lies between them). Only what these leave open needs the
// residual itself.
int ellipse_model_within(int index, double limit, void* user)
{
    auto* u = static_cast<EllipseUser*>(user);
    EllipseState* s = u->state;
    if (!s->fitted)
        return kInfinity <= limit;
    if (s->exact) {
        // The bands are cached per limit and rebuilt only when the limit changes or a new fit has
        // run. The approximate residual skips all bounds.
        if (s->bands.limit != limit)
            ellipse_bands(&s->bands, s->ellipse.axes.x, s->ellipse.axes.y, limit);
        if (s->bands.valid) {
            const double px = u->points[index].x - s->ellipse.centre.x,
                         py = u->points[index].y - s->ellipse.centre.y;
            const double x = px * s->cos_angle + py * s->sin_angle;
            const double y = py * s->cos_angle - px * s->sin_angle;
            const double nx = x * s->inverse_a, ny = y * s->inverse_b;
            const double r2 = nx * nx + ny * ny;
            if (r2 > s->bands.inside_lo && r2 < s->bands.inside_hi)
                return 1;
            if (r2 > s->bands.outside_hi || r2 < s->bands.outside_lo)
                return 0;
            if (r2 > 0.0) {
                const double r = std::sqrt(r2), p = std::sqrt(px * px + py * py);
                // |p| / r is the curve's radius on the ray, so this is the distance to that curve
                // point. With a = 4, b = 2 and the point (0, 2.3), it is 0.3, which is inside a
                // limit of 0.5.
                if (p * std::fabs(r - 1.0) / r < limit * (1.0 - kBoundMargin))
                    return 1;
                const double large = std::fmax(s->ellipse.axes.x, s->ellipse.axes.y);
                const double small = std::fmin(s->ellipse.axes.x, s->ellipse.axes.y);
                // Outside the curve, the distance is at least |p| minus the larger semi-axis;
                // inside it, at least the smaller semi-axis minus |p|. The point (6, 0) is 2 from
                // the curve and fails a limit of 0.5.
                if ((r > 1.0 ? p - large : small - p) > limit * (1.0 + kBoundMargin))
                    return 0;
            }
        }
    }
    return ellipse_model_residual(index, user) <= limit;
}

int ellipse_model_count(void* user)
{
    return static_cast<EllipseUser*>(user)->count;
}

// The borrowed points are not freed.
void ellipse_model_free(void* user)
{
    auto* u = static_cast<EllipseUser*>(user);
    vyk_mem_free(u->state);
    vyk_mem_free(u);
}

} // namespace

VykRobustEstimator* vyk_robust_ransac_new(int trials, double tolerance, double fraction)
{
    auto* s = new_state<RansacState>();
    if (!s)
        return nullptr;
    s->max_trials = std::max(trials, 1);
    // Squared once here because evaluate compares residuals with the squared value; a tolerance of
    // 2 gives 4.
    s->tolerance_sq = tolerance * tolerance;
    s->fraction = fraction;
    return new_estimator(s, ransac_begin, ransac_evaluate, ransac_result, ransac_next, ransac_free);
}

VykRobustEstimator* vyk_robust_lmeds_new(int trials, double fraction)
{
    auto* s = new_state<LmedsState>();
    if (!s)
        return nullptr;
    s->max_trials = std::max(trials, 1);
    s->fraction = fraction;
    // calloc would leave 0, so vyk_robust_lmeds_median before any run reports infinity instead.
    s->best = kInfinity;
    return new_estimator(s, lmeds_begin, lmeds_evaluate, lmeds_result, lmeds_next, lmeds_free);
}

void vyk_robust_estimator_free(VykRobustEstimator* estimator)
{
    if (!estimator)
        return;
    if (estimator->free && estimator->state)
        estimator->free(estimator->state);
    vyk_mem_free(estimator);
}

// within starts null, so evaluate falls back to residual until a model sets it. On failure user is
// not freed and stays the caller's.
VykRobustModel* vyk_robust_model_new(VykIntArray* (*sample)(void*), int (*fit)(const VykIntArray*, void*),
    double (*residual)(int, void*), int (*count)(void*), void (*free)(void*), void* user)
{
    auto* m = static_cast<VykRobustModel*>(vyk_mem_alloc(sizeof(VykRobustModel)));
    if (m)
        *m = { sample, fit, residual, count, free, user, nullptr };
    return m;
}

void vyk_robust_model_free(VykRobustModel* model)
{
    if (!model)
        return;
    if (model->free && model->user)
        model->free(model->user);
    vyk_mem_free(model);
}

// n is taken as given, not checked against the model's count; n <= 0 gives an empty array.
VykArray* vyk_robust_residuals(VykRobustModel* model, int n)
{
    VykArray* r = vyk_doublearray_new(n > 0 ? n : 0);
    if (!r)
        return nullptr;
    for (int i = 0; i < n; ++i)
        vyk_doublearray_append(r, model->residual(i, model->user));
    return r;
}

double vyk_robust_lmeds_median(const VykRobustEstimator* estimator)
{
    // The state is read as an LmedsState, so the estimator must come from vyk_robust_lmeds_new.
    // The value is the best quantile, infinite before any improving trial.
    return static_cast<const LmedsState*>(estimator->state)->best;
}

void* vyk_robust_estimator_state(const VykRobustEstimator* estimator)
{
    return estimator ? estimator->state : nullptr;
}

VykRobustModel* vyk_ellipse_model_new(int exact, int n, const VykVec2* points)
{
    auto* state = static_cast<EllipseState*>(vyk_mem_calloc(sizeof(EllipseState)));
    auto* user = static_cast<EllipseUser*>(vyk_mem_alloc(sizeof(EllipseUser)));
    // Either allocation may have succeeded, so both are released before returning null.
    if (!state || !user) {
        vyk_mem_free(state);
        vyk_mem_free(user);
        return nullptr;
    }
    state->ellipse = { { 1.0, 1.0 }, { 0.0, 0.0 }, 0.0 };
    state->exact = exact;
    *user = { state, points ? std::max(n, 0) : 0, points };
    VykRobustModel* model = vyk_robust_model_new(
        ellipse_model_sample, ellipse_model_fit, ellipse_model_residual, ellipse_model_count, ellipse_model_free, user);
    if (!model)
        ellipse_model_free(user);
    else
        model->within = ellipse_model_within;
    return model;
}

const VykEllipse* vyk_ellipse_model_ellipse(const VykRobustModel* model)
{
    if (!model || !model->user)
        return nullptr;
    // Points into the model's state, so it stays valid until the model is freed and follows later
    // fits. After an LMedS run it is the best sample's refit; after RANSAC it is the last fit.
    return &static_cast<const EllipseUser*>(model->user)->state->ellipse;
}

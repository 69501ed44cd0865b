#include "calibration/robust.h"

#include "calibration/conic.h"
#include "calibration/linear_estimation.h"

#include "libvyk/array.h"
#include "libvyk/mat3.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// Ten points on the line y = 0.5 x + 1 and two far from it.
std::vector<double> line_data()
{
    std::vector<double> d;
    for (int i = 0; i < 10; ++i)
        d.insert(d.end(), { i * 3.0 - 7.0, 0.5 * (i * 3.0 - 7.0) + 1.0 });
    d.insert(d.begin() + 6, { 4.0, 30.0 });
    d.insert(d.end(), { -20.0, -40.0 });
    return d;
}

// Counts the model's fits.
class CountingLine : public VykLineModel
{
public:
    void fit(const double* sample) override
    {
        ++fits;
        VykLineModel::fit(sample);
    }
    int fits = 0;
};

std::vector<VykVec2> ellipse_points_with_outliers(const VykEllipse& e, int on, int off)
{
    std::vector<VykVec2> p;
    for (int i = 0; i < on; ++i) {
        VykVec2 q;
        vyk_ellipse_point_at(&q, &e, 2 * M_PI * i / on + 0.1);
        p.push_back(q);
    }
    vyk_srand(99);
    for (int i = 0; i < off; ++i)
        p.push_back({ e.centre.x + (vyk_rand() / 32767.0 - 0.5) * 8 * e.axes.x,
            e.centre.y + (vyk_rand() / 32767.0 - 0.5) * 8 * e.axes.x });
    return p;
}

} // namespace

TEST(Robust, TrialCounts)
{
    struct Case {
        int s;
        double eps, p;
        int trials;
    };
    const Case cases[] = {
        { 5, 0.3, 0.99, 26 },
        { 5, 0.4, 0.99, 57 },
        { 2, 0.5, 0.9999999, 57 },
        { 5, 1.0, 0.99, 0 },
        { 5, 0.0, 0.99, 1 },
        { 0, 0.3, 0.99, 0 },
        { 4, 0.3, 1.0, 1000000 }, // certainty asks for unbounded trials: bounded
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyk_robust_trials(c.s, c.eps, c.p), c.trials) << c.s << " " << c.eps;
}

TEST(Robust, PowersAndConfidence)
{
    EXPECT_EQ(vyk_powi(3.0, 0), 1.0);
    EXPECT_EQ(vyk_powi(2.0, 10), 1024.0);
    EXPECT_EQ(vyk_powi(2.0, -3), 0.125);
    EXPECT_EQ(vyk_powi(-1.0, INT_MIN), 1.0);
    EXPECT_EQ(vyk_powi(0.5, 7), std::pow(0.5, 7));
    EXPECT_NEAR(vyk_ransac_confidence(4, 2, 10, 12), 1 - std::pow(1 - 100.0 / 144, 4), 1e-15);
    EXPECT_NEAR(vyk_robust_sigma(12, 2, 4.0), 1.4826 * 1.5 * 2, 1e-15);
}

TEST(Robust, RandomIndexIsDistinct)
{
    int drawn[8] = { 0, 1, 2 };
    vyk_srand(3);
    const int before = vyk_rand();
    vyk_srand(3);
    EXPECT_EQ(vyk_robust_random_index(3, drawn, 3), 0);
    EXPECT_EQ(vyk_rand(), before); // nothing was drawn
    for (int i = 0; i < 8; ++i) {
        drawn[i] = vyk_robust_random_index(i, drawn, 8);
        EXPECT_GE(drawn[i], 0);
        EXPECT_LT(drawn[i], 8);
    }
    EXPECT_EQ(std::set<int>(drawn, drawn + 8).size(), 8u);
}

// Ten points on a line and two off it: the two end at the back, the same way on every run, and
// the generator is left as the estimator found it on construction.
TEST(Robust, RansacFindsLineRepeatably)
{
    std::vector<double> first;
    VykVec3 line {};
    for (int run = 0; run < 2; ++run) {
        vyk_srand(1234 + run);
        std::vector<double> data = line_data();
        VykLineModel model;
        int outliers = 0;
        int after_construction = 0, after_destruction = 0;
        {
            VykRansac ransac(0.5, 0.99, 100);
            const int saved = ransac.saved_random;
            outliers = ransac.run(12, data.data(), model);
            vyk_srand(static_cast<unsigned>(saved));
            after_construction = vyk_rand();
        }
        after_destruction = vyk_rand();
        EXPECT_EQ(after_construction, after_destruction);
        EXPECT_EQ(outliers, 2);
        std::set<std::pair<double, double>> tail { { data[20], data[21] }, { data[22], data[23] } };
        EXPECT_TRUE(tail.count({ 4.0, 30.0 }));
        EXPECT_TRUE(tail.count({ -20.0, -40.0 }));
        EXPECT_NEAR(model.line.x + 0.5 * model.line.y, 0.0, 1e-12);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(model.residual(&data[2 * i]), 0.0, 1e-20);
        if (run == 0) {
            first = data;
            line = model.line;
        } else {
            EXPECT_EQ(first, data); // whatever the generator's state before the run
            EXPECT_EQ(line.z, model.line.z);
        }
    }

    // No more data than a sample: nothing is fitted or moved.
    std::vector<double> two { 1, 2, 3, 4 };
    CountingLine counting;
    VykRansac ransac(0.5, 0.99, 100);
    EXPECT_EQ(ransac.run(2, two.data(), counting), 0);
    EXPECT_EQ(counting.fits, 0);
    EXPECT_EQ(two, (std::vector<double> { 1, 2, 3, 4 }));
}

TEST(Robust, LmedsFindsLineAndRunsOneTrialMore)
{
    std::vector<double> data;
    vyk_srand(5);
    for (int i = 0; i < 30; ++i) {
        const double x = i - 15.0;
        data.insert(data.end(), { x, -2 * x + 3 + (vyk_rand() / 32767.0 - 0.5) * 0.01 });
    }
    for (int i = 0; i < 10; ++i)
        data.insert(data.end(), { i * 5.0 - 20, 80.0 + i });
    VykLineModel model;
    VykLmeds lmeds(0.99, 0.3, 0);
    // The ten strays go to the back; the threshold, a multiple of the median residual, may take
    // a few noisy points of the line with them.
    const int outliers = lmeds.run(40, data.data(), model);
    EXPECT_GE(outliers, 10);
    EXPECT_LE(outliers, 16);
    for (int i = 0; i < 40; ++i) {
        const bool stray = data[2 * i + 1] >= 80;
        if (i < 40 - outliers) {
            EXPECT_FALSE(stray) << i;
        }
        EXPECT_EQ(model.residual(&data[2 * i]) > 100.0, stray) << i;
    }

    // No outliers expected: zero trials by the formula, one trial run, plus the final refit.
    CountingLine counting;
    VykLmeds exact(0.99, 0.0, 0);
    exact.run(40, data.data(), counting);
    EXPECT_EQ(counting.fits, 2);
    CountingLine few;
    EXPECT_EQ(exact.run(2, data.data(), few), 0);
    EXPECT_EQ(few.fits, 0);
    // A negative outlier fraction with the scaling flag must not index past the residuals.
    VykLmeds odd(0.99, -3.0, 1);
    odd.run(40, data.data(), model);
}

// Point pairs of a plane camera with a third of them corrupted: RANSAC with the homography model
// separates them and the inliers give the true homography.
TEST(Robust, RansacFindsHomography)
{
    const VykMat3 H { { 1.2, 0.1, 1e-4, -0.2, 0.9, 2e-4, 300, 200, 1 } };
    std::vector<double> data;
    vyk_srand(17);
    int corrupted = 0;
    for (int i = 0; i < 60; ++i) {
        const double x = (i % 10) * 30.0 - 150, y = (i / 10) * 30.0 - 90;
        const double w = H.m[2] * x + H.m[5] * y + H.m[8];
        double u = (H.m[0] * x + H.m[3] * y + H.m[6]) / w, v = (H.m[1] * x + H.m[4] * y + H.m[7]) / w;
        if (i % 3 == 1) {
            u += 20 + vyk_rand() % 50;
            v -= 20 + vyk_rand() % 50;
            ++corrupted;
        }
        data.insert(data.end(), { x, y, u, v });
    }
    for (bool five : { false, true }) {
        std::vector<double> d = data;
        VykHomographyModel four;
        VykHomographyModel5 fifth;
        VykHomographyModel& model = five ? fifth : four;
        VykRansac ransac(1.0, 0.999, 2000);
        const int outliers = ransac.run(60, d.data(), model);
        EXPECT_EQ(outliers, corrupted);
        ASSERT_TRUE(model.fitAll(60 - outliers, d.data()));
        for (int i = 0; i < 60 - outliers; ++i)
            EXPECT_LT(model.residual(&d[4 * i]), 1e-12);
    }
}

TEST(Robust, GridModelResiduals)
{
    VykGridModel grid;
    // Corners of a 90 x 70 rectangle map onto the 9 x 7 grid: ten units per cell.
    const double sample[8] = { 0, 0, 90, 0, 90, 70, 0, 70 };
    grid.fit(sample);
    struct Case {
        double x, y, r;
    };
    const Case cases[] = {
        { 31, 41, 0.02 },
        { 35, 42, 0.29 },
        { 33, 41, 0.09 + 0.01 },
        { -2, 10, 2.0 },
        { 10, 95, 2.0 },
        { 115, 10, 2.0 },
        { 1e300, 10, 2.0 },
    };
    for (const Case& c : cases) {
        const double p[2] = { c.x, c.y };
        EXPECT_NEAR(grid.residual(p), c.r, 1e-9) << c.x << " " << c.y;
    }
}

// The callback estimators with the ellipse model: 40 points of an ellipse among 20 strays.
TEST(Robust, CallbackEstimatorsFindEllipse)
{
    const VykEllipse truth { { 40, 15 }, { 200, 120 }, 0.6 };
    const std::vector<VykVec2> points = ellipse_points_with_outliers(truth, 40, 20);
    const int n = static_cast<int>(points.size());
    for (int exact : { 1, 0 }) {
        for (int lmeds : { 0, 1 }) {
            vyk_srand(2);
            VykRobustModel* model = vyk_ellipse_model_new(exact, n, points.data());
            VykRobustEstimator* est = lmeds ? vyk_robust_lmeds_new(57, 0.4) : vyk_robust_ransac_new(200, 0.5, 0.4);
            VykIntArray* inliers = vyk_robust_run(est, model, nullptr);
            ASSERT_NE(inliers, nullptr) << exact << lmeds;
            std::set<int> found(static_cast<int*>(inliers->data), static_cast<int*>(inliers->data) + inliers->count);
            for (int i = 0; i < 40; ++i)
                EXPECT_TRUE(found.count(i)) << i;
            EXPECT_LE(found.size(), 42u);
            const VykEllipse* e = vyk_ellipse_model_ellipse(model);
            EXPECT_NEAR(e->axes.x, 40, 1e-6);
            EXPECT_NEAR(e->centre.y, 120, 1e-6);
            VykArray* residuals = vyk_robust_residuals(model, n);
            EXPECT_EQ(vyk_array_count(residuals), n);
            vyk_array_free(residuals);
            vyk_robust_estimator_free(est);
            vyk_robust_model_free(model);
        }
    }
}

// The distance to the ellipse by brute force: the nearest of a dense sampling of the curve, then
// a golden-section polish of its parameter.
double brute_distance(const VykEllipse& e, const VykVec2& p)
{
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    const double u = c * (p.x - e.centre.x) + s * (p.y - e.centre.y);
    const double v = c * (p.y - e.centre.y) - s * (p.x - e.centre.x);
    auto at = [&](double t) { return std::hypot(e.axes.x * std::cos(t) - u, e.axes.y * std::sin(t) - v); };
    constexpr int n = 5000;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (at(2 * M_PI * i / n) < at(2 * M_PI * best / n))
            best = i;
    double lo = 2 * M_PI * (best - 1) / n, hi = 2 * M_PI * (best + 1) / n;
    for (int k = 0; k < 100; ++k) {
        const double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
        (at(a) < at(b) ? hi : lo) = at(a) < at(b) ? b : a;
    }
    return at(0.5 * (lo + hi));
}

// RANSAC judges a point against its limit through the ellipse model's bounds where they settle it,
// else through the residual. Both are the true distance's, near and far from the limit, on fits
// the size of a mark and on fits hundreds of pixels across (as of a region along the picture's
// frame), and the exact residual is the true distance itself.
TEST(Robust, EllipseModelJudgesPointsByTheirTrueDistance)
{
    const VykEllipse fits[] = { { { 18, 9 }, { 400, 250 }, 3.08 }, { { 30, 29.5 }, { 60, 70 }, 0.3 },
        { { 718.06, 342.26 }, { 589.27, 432.99 }, 0.0725 }, { { 2072.0, 508.7 }, { 1972.2, -0.43 }, 2.83 },
        { { 12, 2 }, { 0, 0 }, 1.0 } };
    std::mt19937 rng(11);
    for (const VykEllipse& e : fits) {
        std::vector<VykVec2> points;
        for (int i = 0; i < 5; ++i) {
            VykVec2 p;
            vyk_ellipse_point_at(&p, &e, 2 * M_PI * i / 5 + 0.1);
            points.push_back(p);
        }
        // Points around the curve at distances spread over the limit's neighbourhood, and beyond.
        const double reach = 3.0 * std::max(e.axes.x, e.axes.y);
        for (int i = 0; i < 400; ++i) {
            VykVec2 p;
            vyk_ellipse_point_at(&p, &e, 2 * M_PI * (rng() % 10000) / 10000.0);
            const double angle = 2 * M_PI * (rng() % 10000) / 10000.0;
            const double d = i < 300 ? 20.0 * (rng() % 10000) / 10000.0 : reach * (rng() % 10000) / 10000.0;
            points.push_back({ p.x + d * std::cos(angle), p.y + d * std::sin(angle) });
        }
        points.push_back(e.centre);
        const int n = static_cast<int>(points.size());
        VykRobustModel* model = vyk_ellipse_model_new(1, n, points.data());
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->within, nullptr);
        VykIntArray* sample = vyk_intarray_new(5);
        for (int i = 0; i < 5; ++i)
            vyk_intarray_append(sample, i);
        ASSERT_TRUE(model->fit(sample, model->user));
        const VykEllipse fitted = *vyk_ellipse_model_ellipse(model);
        std::vector<double> distance(static_cast<size_t>(n));
        for (int i = 5; i < n; ++i) {
            distance[i] = brute_distance(fitted, points[i]);
            EXPECT_NEAR(model->residual(i, model->user), distance[i], 1e-6 * (1.0 + distance[i]))
                << "ellipse " << e.axes.x << " x " << e.axes.y << " point " << i;
        }
        for (const double limit : { 1.0, 2.25, 9.0 }) {
            int judged = 0;
            for (int i = 5; i < n; ++i) {
                const double d = distance[i];
                if (std::fabs(d - limit) < 1e-6 * (1.0 + limit))
                    continue;
                ++judged;
                EXPECT_EQ(model->within(i, limit, model->user), d <= limit ? 1 : 0)
                    << "ellipse " << e.axes.x << " x " << e.axes.y << " point " << i << " distance " << d
                    << " limit " << limit;
            }
            EXPECT_GT(judged, 390);
        }
        vyk_intarray_free(sample);
        vyk_robust_model_free(model);
    }
}

// Fewer than five points give no sample: the run ends without reading the empty point array.
TEST(Robust, CallbackEstimatorsWithTooFewPoints)
{
    const VykVec2 three[3] = { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    for (int count : { 0, 3 }) {
        VykRobustModel* model = vyk_ellipse_model_new(1, count, count ? three : nullptr);
        VykRobustEstimator* ransac = vyk_robust_ransac_new(10, 1.0, 1.0);
        VykRobustEstimator* lmeds = vyk_robust_lmeds_new(10, 0.5);
        EXPECT_EQ(vyk_robust_run(ransac, model, nullptr), nullptr);
        EXPECT_EQ(vyk_robust_run(lmeds, model, nullptr), nullptr);
        vyk_robust_estimator_free(ransac);
        vyk_robust_estimator_free(lmeds);
        vyk_robust_model_free(model);
    }
}

namespace {

struct Counter {
    int samples = 0;
};

VykIntArray* counting_sample(void* user)
{
    ++static_cast<Counter*>(user)->samples;
    VykIntArray* a = vyk_intarray_new(1);
    vyk_intarray_append(a, 0);
    return a;
}
int counting_fit(const VykIntArray*, void*)
{
    return 1;
}
double counting_residual(int index, void*)
{
    return index; // residual i: only index 0 is within any small tolerance
}
int counting_count(void*)
{
    return 10;
}

} // namespace

// A maximum of one trial still runs two when the first is not good enough.
TEST(Robust, CallbackTrialLimit)
{
    Counter counter;
    VykRobustModel* model
        = vyk_robust_model_new(counting_sample, counting_fit, counting_residual, counting_count, nullptr, &counter);
    VykRobustEstimator* est = vyk_robust_ransac_new(1, 0.5, 0.1);
    EXPECT_EQ(vyk_robust_run(est, model, nullptr), nullptr);
    EXPECT_EQ(counter.samples, 2);
    vyk_robust_estimator_free(est);

    counter.samples = 0;
    est = vyk_robust_lmeds_new(3, 0.5);
    VykIntArray* inliers = vyk_robust_run(est, model, nullptr);
    EXPECT_EQ(counter.samples, 4);
    ASSERT_NE(inliers, nullptr);
    EXPECT_EQ(vyk_robust_lmeds_median(est), 5.0);
    vyk_robust_estimator_free(est);
    vyk_robust_model_free(model);
}

namespace {

// Draws three of thirty indices per sample and keeps every index it drew.
struct Recorder {
    std::vector<int> drawn;
};

VykIntArray* recording_sample(void* user)
{
    auto* recorder = static_cast<Recorder*>(user);
    VykIntArray* a = vyk_intarray_new(3);
    int sample[3];
    for (int i = 0; i < 3; ++i) {
        sample[i] = vyk_robust_random_index(i, sample, 30);
        vyk_intarray_append(a, sample[i]);
        recorder->drawn.push_back(sample[i]);
    }
    return a;
}
int recording_count(void*)
{
    return 30;
}

} // namespace

// A callback run draws the same samples whatever drew from the thread's sequence before it, and
// hands the sequence back as it found it, also when a cancel ends the run after its first trial.
TEST(Robust, CallbackRunsRepeatAndLeaveTheSequence)
{
    VykProgress* cancelled = vyk_progress_new(
        nullptr, 0.0, nullptr, [](void*) { return 1; }, nullptr, nullptr, nullptr, nullptr, 0);
    for (VykProgress* progress : { static_cast<VykProgress*>(nullptr), cancelled }) {
        for (int lmeds : { 0, 1 }) {
            std::vector<int> first;
            for (unsigned k = 0; k < 12; ++k) {
                vyk_srand(k);
                for (unsigned j = 0; j < k; ++j)
                    vyk_rand();
                const unsigned before = vyk_rand_state();
                Recorder recorder;
                VykRobustModel* model = vyk_robust_model_new(
                    recording_sample, counting_fit, counting_residual, recording_count, nullptr, &recorder);
                // Only index 0 is ever an inlier: no trial is good enough, all of them run.
                VykRobustEstimator* est
                    = lmeds ? vyk_robust_lmeds_new(8, 0.5) : vyk_robust_ransac_new(8, 0.5, 0.1);
                vyk_robust_run(est, model, progress);
                EXPECT_EQ(vyk_rand_state(), before) << lmeds << " " << k;
                if (k == 0)
                    first = recorder.drawn;
                else
                    EXPECT_EQ(recorder.drawn, first) << lmeds << " " << k;
                vyk_robust_estimator_free(est);
                vyk_robust_model_free(model);
            }
            EXPECT_EQ(first.size(), progress ? 3u : 27u) << lmeds;
        }
    }
    vyk_progress_free(cancelled);
}

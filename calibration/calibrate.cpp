#include "calibration/calibrate.h"

#include "calibration/calib_error.h"
#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "calibration/intrinsics.h"
#include "calibration/linear_estimation.h"
#include "calibration/numeric.h"
#include "calibration/pattern_features.h"
#include "calibration/pattern_model.h"
#include "calibration/refine.h"

#include "libvyk/array.h"
#include "libvyk/image.h"
#include "libvyk/image_draw.h"
#include "libvyk/mat3.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/random.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kFinderIterations = 4000;
// Bounds the grid of one pass whatever tolerance a caller passes.
constexpr double kMaxGridSteps = 100000.0;

struct FocalRange {
    double lo, hi, mark_size;
};

FocalRange focal_range(int width, int height)
{
    const double M = std::max(width, height);
    return { M / 256.0, 15.0 * M / 256.0, std::min(width, height) / 256.0 };
}

void set_principal_point(VykIntrinsics* intrinsics, int width, int height)
{
    intrinsics->centre_x = static_cast<double>(width / 2);
    intrinsics->centre_y = static_cast<double>(height / 2);
}

void clear_pairs(VykCalib* calib)
{
    vyk_mem_free(calib->pair_image);
    vyk_mem_free(calib->pair_model);
    calib->pair_image = nullptr;
    calib->pair_model = nullptr;
    calib->pair_count = 0;
}

void clear_ellipses(VykCalib* calib)
{
    vyk_mem_free(calib->ellipse_image);
    vyk_mem_free(calib->ellipse_model);
    calib->ellipse_image = nullptr;
    calib->ellipse_model = nullptr;
    calib->ellipse_count = 0;
}

void record_camera(const VykCalib* calib, VykMat3* A, VykMat3* R, VykVec3* t)
{
    vyk_calib_get_camera(calib, A, R, t);
}

int finish(VykProgress* progress, int result)
{
    vyk_progress_set(progress, 1.0);
    vyk_progress_pop(progress);
    return result;
}

// The ellipse fits seed their own draws; what else of a photograph's calibration draws from the
// thread's random sequence starts it at 1, so the result never depends on what ran before. The
// caller's sequence goes on afterwards from a value drawn on entry, as the robust estimators
// leave it.
class PhotographSequence
{
public:
    PhotographSequence()
        : next(static_cast<unsigned>(vyk_rand()))
    {
        vyk_srand(1);
    }
    ~PhotographSequence() { vyk_srand(next); }
    PhotographSequence(const PhotographSequence&) = delete;
    PhotographSequence& operator=(const PhotographSequence&) = delete;

private:
    unsigned next;
};

// The ellipse the record's camera makes of the mark circle (radius 10) around the model point.
bool predicted_ellipse(VykEllipse* out, const VykCalib* calib, const VykVec3& X)
{
    VykMat3 A, R;
    VykVec3 t;
    vyk_calib_get_camera(calib, &A, &R, &t);
    constexpr int kSamples = 24;
    VykVec2 points[kSamples];
    for (int i = 0; i < kSamples; ++i) {
        const double a = 2.0 * M_PI * i / kSamples;
        const VykVec3 P { X.x + 10.0 * std::cos(a), X.y + 10.0 * std::sin(a), 0.0 };
        vyk_calib_project(&points[i], &P, &A, &R, &t);
    }
    return vyk_ellipse_fit(out, kSamples, points) != 0;
}

// A whole disc's ellipse covers the area of its mark's image within a few per cent (the detection
// scales it to the disc's ink); the median ratio over the pairs takes out what the first camera
// gets wrong for all of them alike. A disc the object cuts can still have an outline that an
// ellipse fits well (a lens-shaped rest of a disc), but its area falls far short; a disc merged
// with a dark neighbour comes out too large. The bounds leave room for lens distortion, which the
// camera does not model and which changes the area of discs far from the centre by some per cent.
constexpr double kAreaShortfall = 0.75, kAreaExcess = 1.0 / kAreaShortfall;

// Drops the pairs whose image point is the centre of a cut disc: its ellipse centre is not the
// mark's. A disc is cut when its outline leaves its ellipse (whole[i] 0 for points[i] and
// features[i], the ellipse whose centre points[i] is; m of them) or when its ellipse's area does not
// match the area of the ellipse the record's camera makes of its mark. The pairs stay as they are
// when fewer than four would remain.
void drop_cut_marks(
    VykCalib* calib, int n, const VykVec2* points, const uint8_t* whole, int m, const VykEllipse* features)
{
    if (!whole || !points || calib->pair_count <= 0)
        return;
    const int pairs = calib->pair_count;
    auto feature_of = [&](const VykVec2& p) {
        for (int i = 0; i < n; ++i)
            if (vyk_vec2_distance_sq(&points[i], &p) < 1e-7)
                return i;
        return -1;
    };
    std::vector<uint8_t> cut(static_cast<size_t>(pairs), 0);
    std::vector<double> ratio(static_cast<size_t>(pairs), 0.0);
    std::vector<double> ratios;
    for (int j = 0; j < pairs; ++j) {
        const int i = feature_of(calib->pair_image[j]);
        if (i < 0)
            continue;
        cut[j] = whole[i] ? 0 : 1;
        VykEllipse predicted;
        if (features && i < m && predicted_ellipse(&predicted, calib, calib->pair_model[j])) {
            const double r = features[i].axes.x * features[i].axes.y / (predicted.axes.x * predicted.axes.y);
            if (std::isfinite(r) && r > 0.0) {
                ratio[j] = r;
                ratios.push_back(r);
            }
        }
    }
    if (ratios.size() >= 5) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        const double median = ratios[ratios.size() / 2];
        for (int j = 0; j < pairs; ++j)
            if (ratio[j] > 0.0 && (ratio[j] < kAreaShortfall * median || ratio[j] > kAreaExcess * median))
                cut[j] = 1;
    }
    int kept = 0;
    for (int j = 0; j < pairs; ++j)
        kept += cut[j] ? 0 : 1;
    if (kept == pairs || kept < 4)
        return;
    int k = 0;
    for (int j = 0; j < pairs; ++j) {
        if (cut[j])
            continue;
        calib->pair_image[k] = calib->pair_image[j];
        calib->pair_model[k] = calib->pair_model[j];
        ++k;
    }
    calib->pair_count = k;
}

int calibrate_features(VykCalib* calib, int m, const VykEllipse* features, int n, const VykVec2* points,
    const uint8_t* whole, int width, int height, VykIntrinsics* intrinsics, VykProgress* progress, int mode,
    double tolerance, VykCalibSearchCallback callback);

} // namespace

double vyk_calib_tolerance_from_sensitivity(int sensitivity)
{
    const int s = std::clamp(sensitivity, 0, 100);
    return (100 - s + 1) * 0.001;
}

int vyk_calib_find_marks(VykCalib* calib, double mark_size, int n, const VykVec2* points)
{
    if (!calib)
        return 0;
    calib->calibrated = 0;
    clear_pairs(calib);
    clear_ellipses(calib);
    VykMarkFinder finder(mark_size, kFinderIterations);
    const int code = points && n > 0 ? finder.run(n, points) : 0;
    if (!code) {
        for (int& present : calib->mark_present)
            present = 0;
        return 0;
    }
    VykVec2 corners[3];
    VykVec3 models[3];
    finder.cornerImagePoints(corners);
    finder.cornerModelPoints(models);
    const int first = (code + 2) & 3; // (code - 2) mod 4
    for (int i = 0; i < 3; ++i) {
        const int slot = (first + i) & 3;
        calib->mark_present[slot] = 1;
        calib->mark_image[slot] = corners[i];
        calib->mark_model[slot] = models[i];
    }
    calib->mark_present[(code + 1) & 3] = 0;
    auto* image = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * 9));
    auto* model = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * 9));
    if (!image || !model) {
        vyk_mem_free(image);
        vyk_mem_free(model);
        return 0;
    }
    finder.imagePoints(image);
    finder.modelPoints(model);
    calib->pair_image = image;
    calib->pair_model = model;
    calib->pair_count = 9;
    return 1;
}

double vyk_calib_search_focal_grid(VykCalib* calib, int passes, int steps, double hi, double lo,
    VykIntrinsics* intrinsics, VykProgress* progress, VykCalibSearchCallback callback, int pose_flag)
{
    if (!calib || !intrinsics)
        return kInfinity;
    const int calibrated = calib->calibrated;
    // Until a candidate counts, the result is the middle of the range and the record's own camera.
    double best_focal = (lo + hi) / 2.0;
    VykMat4 best_intrinsic = calib->intrinsic, best_pose = calib->pose;
    double best_error = kInfinity;
    const VykVec2 centre { intrinsics->centre_x, intrinsics->centre_y };
    steps = std::max(steps, 1);
    vyk_progress_push(progress, 0.0, 1.0);
    int shown = -1;
    for (int r = 0; r < passes; ++r) {
        const double step = (hi - lo) / steps;
        best_error = kInfinity;
        VykMat3 K, A, R;
        VykVec3 t { 0, 0, 0 };
        vyk_mat3_identity(&K);
        vyk_mat3_identity(&R);
        for (int i = 0; step > 0.0 || i == 0; ++i) {
            const double f = lo + i * step;
            if (f > hi)
                break;
            intrinsics->focal = f;
            if (pose_flag)
                vyk_calib_initial_pose(calib, intrinsics);
            else
                vyk_pose_from_corners(calib, intrinsics);
            vyk_calib_k_matrix(&K, vyk_intrinsics_focal_pixels(intrinsics), &centre);
            record_camera(calib, &A, &R, &t);
            const double e = vyk_calib_cost(calib);
            if (callback)
                callback(f, &K, &R, &t, e, 0);
            if (e < best_error && calib->calibrated == 1) {
                best_focal = f;
                best_error = e;
                best_intrinsic = calib->intrinsic;
                best_pose = calib->pose;
            }
            const double span = hi - lo;
            const double fraction = (r + (span > 0.0 ? (f - lo) / span : 1.0)) / passes;
            const int percent = static_cast<int>(fraction * 100.0);
            if (percent != shown) {
                shown = percent;
                vyk_progress_set(progress, percent * 0.01);
            }
            if (!(step > 0.0))
                break;
        }
        if (callback)
            callback(0.0, &K, &R, &t, 0.0, 1);
        lo = best_focal - step + 0.00001;
        hi = best_focal + step;
    }
    intrinsics->focal = best_focal;
    calib->calibrated = calibrated;
    calib->intrinsic = best_intrinsic;
    calib->pose = best_pose;
    vyk_progress_pop(progress);
    return best_error;
}

double vyk_calib_search_focal(VykCalib* calib, VykIntrinsics* intrinsics, VykProgress* progress, int passes,
    double tolerance, double lo, double hi, int pose_flag, int mode, VykCalibSearchCallback callback)
{
    if (!calib || !intrinsics)
        return kInfinity;
    if (mode == 1 || mode == 2) {
        VykFocalSearch search { calib, intrinsics, callback };
        const double x = vyk_fmin(lo, hi,
            mode == 2 ? vyk_calib_focal_objective_refine : vyk_calib_focal_objective, &search, tolerance);
        intrinsics->focal = x;
        vyk_calib_focal_objective(x, &search);
        return vyk_calib_cost(calib);
    }
    if (mode == 3) {
        vyk_calib_initial_pose(calib, intrinsics);
        return vyk_calib_cost(calib);
    }
    // A tolerance that is not positive, or tiny, must not give an endless or unbounded grid.
    double steps = tolerance > 0.0 ? (hi - lo) / tolerance : kMaxGridSteps;
    steps = std::clamp(steps, 1.0, kMaxGridSteps);
    vyk_calib_search_focal_grid(
        calib, passes, static_cast<int>(steps), hi, lo, intrinsics, progress, callback, pose_flag);
    return vyk_calib_cost(calib);
}

int vyk_calib_calibrate_marks(VykCalib* calib, VykIntrinsics* intrinsics, VykProgress* progress, int n,
    const VykVec2* points, int width, int height, int mode, VykCalibSearchCallback callback)
{
    if (!calib || !intrinsics)
        return 0;
    const FocalRange range = focal_range(width, height);
    vyk_progress_push(progress, 0.0, 1.0);
    set_principal_point(intrinsics, width, height);
    if (!vyk_calib_find_marks(calib, range.mark_size, n, points))
        return finish(progress, 0);
    const int posed = mode == 3 ? vyk_calib_initial_pose(calib, intrinsics)
                                : vyk_calib_initial_pose_focal(calib, intrinsics);
    if (!posed)
        return finish(progress, 0);
    vyk_progress_set(progress, 0.35);
    clear_ellipses(calib);
    vyk_progress_push(progress, 0.35, 0.85);
    vyk_calib_search_focal(
        calib, intrinsics, progress, 1, (range.hi - range.lo) * 0.01, range.lo, range.hi, 0, mode, callback);
    vyk_progress_pop(progress);
    vyk_progress_set(progress, 0.85);

    VykMat3 A, R;
    VykVec3 t;
    record_camera(calib, &A, &R, &t);
    int count = 0;
    VykVec2* image = nullptr;
    VykVec3* model = nullptr;
    if (vyk_calib_extend_pairs(&count, &image, &model, &A, &R, &t, n, points, calib->pair_count,
            calib->pair_image, calib->pair_model, range.mark_size)
        && count > calib->pair_count) {
        clear_pairs(calib);
        calib->pair_image = image;
        calib->pair_model = model;
        calib->pair_count = count;
    } else {
        vyk_mem_free(image);
        vyk_mem_free(model);
    }
    return finish(progress, 1);
}

int vyk_calib_calibrate_points(VykCalib* calib, int n, const VykVec2* points, int width, int height,
    VykIntrinsics* intrinsics, VykProgress* progress, int mode, double tolerance,
    VykCalibSearchCallback callback)
{
    if (!calib || !intrinsics)
        return 1;
    const PhotographSequence sequence;
    const FocalRange range = focal_range(width, height);
    vyk_progress_push(progress, 0.0, 1.0);
    set_principal_point(intrinsics, width, height);
    vyk_progress_push(progress, 0.0, 0.65);
    const int found
        = vyk_calib_calibrate_marks(calib, intrinsics, progress, n, points, width, height, mode, callback);
    vyk_progress_pop(progress);
    if (!found)
        return finish(progress, 1);
    vyk_progress_set(progress, 0.65);
    vyk_progress_push(progress, 0.65, 1.0);
    vyk_calib_initial_pose(calib, intrinsics);
    vyk_calib_cost(calib);
    calib->mean_error = vyk_calib_search_focal(
        calib, intrinsics, progress, 2, tolerance, range.lo, range.hi, 0, mode, callback);
    vyk_progress_pop(progress);
    return finish(progress, 1);
}

int vyk_calib_calibrate_features(VykCalib* calib, int m, const VykEllipse* features, int n,
    const VykVec2* points, int width, int height, VykIntrinsics* intrinsics, VykProgress* progress, int mode,
    double tolerance, VykCalibSearchCallback callback)
{
    return calibrate_features(
        calib, m, features, n, points, nullptr, width, height, intrinsics, progress, mode, tolerance, callback);
}

namespace {

int calibrate_features(VykCalib* calib, int m, const VykEllipse* features, int n, const VykVec2* points,
    const uint8_t* whole, int width, int height, VykIntrinsics* intrinsics, VykProgress* progress, int mode,
    double tolerance, VykCalibSearchCallback callback)
{
    if (!calib || !intrinsics)
        return 0;
    if (m == 0 && n < 9)
        return 0;
    const PhotographSequence sequence;
    const FocalRange range = focal_range(width, height);
    vyk_progress_push(progress, 0.0, 1.0);
    vyk_progress_push(progress, 0.0, 0.4);
    const int found
        = vyk_calib_calibrate_marks(calib, intrinsics, progress, n, points, width, height, mode, callback);
    vyk_progress_pop(progress);
    if (!found)
        return finish(progress, 0);
    vyk_progress_set(progress, 0.4);
    // The finder needed every mark to see whole rows; the camera is measured on whole discs only.
    drop_cut_marks(calib, n, points, whole, m, features);

    const int pairs = calib->pair_count;
    clear_ellipses(calib);
    calib->ellipse_image
        = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse) * static_cast<size_t>(pairs)));
    calib->ellipse_model
        = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse) * static_cast<size_t>(pairs)));
    if (!calib->ellipse_image || !calib->ellipse_model) {
        clear_ellipses(calib);
        calib->calibrated = 0;
        return finish(progress, 0);
    }
    calib->ellipse_count = features ? vyk_calib_match_ellipses(pairs, calib->ellipse_image,
                               calib->ellipse_model, calib->pair_image, calib->pair_model, m, features)
                                    : 0;
    vyk_progress_set(progress, 0.6);
    vyk_calib_cost(calib);

    vyk_progress_push(progress, 0.6, 0.9);
    VykFocalSearch search { calib, intrinsics, callback };
    const double x = vyk_fmin(range.lo, range.hi, vyk_calib_focal_objective, &search, tolerance);
    intrinsics->focal = x;
    vyk_calib_focal_objective(x, &search);
    const double e0 = vyk_calib_cost(calib);
    vyk_progress_pop(progress);
    vyk_progress_set(progress, 0.9);

    double error = e0;
    if (calib->ellipse_count > 0) {
        VykMat3 A, R0, R;
        VykVec3 t0, t;
        record_camera(calib, &A, &R0, &t0);
        const double fp = vyk_intrinsics_focal_pixels(intrinsics);
        double refined = fp;
        vyk_pose_refine_ellipses(&R, &t, &refined, calib->ellipse_count, calib->ellipse_model,
            calib->ellipse_image, &A, &R0, &t0, fp, 1);
        vyk_pose_face_camera(&R, &t);
        VykCalib* duplicate = vyk_calib_duplicate(calib);
        if (duplicate) {
            const double kept_focal = intrinsics->focal;
            intrinsics->focal = refined * intrinsics->pixel_size;
            VykMat3 K;
            vyk_intrinsics_k_matrix(&K, intrinsics);
            vyk_calib_set_camera(duplicate, &K, &R, &t);
            const double e1 = vyk_calib_cost(duplicate);
            if (e1 < e0) {
                calib->intrinsic = duplicate->intrinsic;
                calib->pose = duplicate->pose;
                error = e1;
            } else {
                intrinsics->focal = kept_focal;
            }
            vyk_calib_free(duplicate);
        }
    }
    calib->mean_error = error;
    VykMat3 H;
    vyk_calib_homography(calib, &H);
    calib->mean_error = vyk_calib_pair_error_sq(calib, &H);
    return finish(progress, 1);
}

} // namespace

int vyk_calib_calibrate_image(VykCalib* calib, const VykImage* image, VykIntrinsics* intrinsics,
    VykProgress* progress, int mode, double tolerance, VykCalibSearchCallback callback)
{
    if (!calib || !image || !intrinsics)
        return 0;
    const PhotographSequence sequence;
    vyk_progress_push(progress, 0.0, 1.0);
    set_principal_point(intrinsics, image->width, image->height);
    vyk_progress_push(progress, 0.0, 0.5);
    uint8_t* whole = nullptr;
    VykArray* features = vyk_calib_detect_features_whole(image, progress, &whole);
    vyk_progress_pop(progress);
    const int m = features ? vyk_array_count(features) : 0;
    if (m == 0) {
        vyk_array_free(features);
        vyk_mem_free(whole);
        calib->calibrated = 0;
        return finish(progress, 0);
    }
    vyk_progress_set(progress, 0.5);
    const auto* ellipses = static_cast<const VykEllipse*>(features->data);
    std::vector<VykVec2> centres(static_cast<size_t>(m));
    vyk_ellipse_centres(m, centres.data(), ellipses);
    vyk_progress_push(progress, 0.5, 1.0);
    const int result = calibrate_features(calib, m, ellipses, m, centres.data(), whole, image->width,
        image->height, intrinsics, progress, mode, tolerance, callback);
    vyk_progress_pop(progress);
    vyk_array_free(features);
    vyk_mem_free(whole);
    return finish(progress, result);
}

// ---- axes overlay -----------------------------------------------------------------------------

VykVec3* vyk_calib_pattern_size(VykVec3* out)
{
    if (!out)
        return out;
    VykVec3 lo { kInfinity, kInfinity, 0.0 }, hi { -kInfinity, -kInfinity, 0.0 };
    for (int c = 0; c < vyk_pattern_corner_count(); ++c) {
        VykVec2 p;
        vyk_pattern_corner_point(&p, c);
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    *out = { std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y), 0.0 };
    return out;
}

void vyk_calib_project_axes(VykVec2 out[4], const VykMat4* M, double s)
{
    if (!out || !M)
        return;
    const VykVec3 axes[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (int i = 0; i < 4; ++i) {
        VykVec3 p;
        vyk_vec3_transform(&p, M, &axes[i]);
        vyk_vec3_dehomogenize(&p);
        out[i] = { p.x, p.y };
    }
    for (int i = 1; i < 4; ++i) {
        out[i].x = out[0].x + s * (out[i].x - out[0].x);
        out[i].y = out[0].y + s * (out[i].y - out[0].y);
    }
}

int vyk_calib_draw_axis_label(
    const VykVec2* origin, const VykVec2* end, VykImage* image, const char* text, uint32_t colour)
{
    if (!origin || !end || !image || !text)
        return 0;
    const double x = origin->x + 1.25 * (end->x - origin->x);
    const double y = origin->y + 1.25 * (end->y - origin->y);
    return vyk_image_draw_text(
        image, static_cast<int>(x), static_cast<int>(y), text, colour, 0xffffffu, 0, 15);
}

int vyk_calib_draw_axes(VykImage* image, const VykMat4* M, double s)
{
    if (!image || !M)
        return 0;
    VykVec2 p[4];
    vyk_calib_project_axes(p, M, s);
    static const char* const kLabels[3] = { "X", "Y", "Z" };
    static const uint32_t kColours[3] = { 0xff8080u, 0x80ff80u, 0x8080ffu };
    for (int i = 0; i < 3; ++i) {
        vyk_image_draw_line(image, static_cast<int>(p[0].x), static_cast<int>(p[0].y),
            static_cast<int>(p[i + 1].x), static_cast<int>(p[i + 1].y), 1, 0xffffffffu, kColours[i],
            0xffffffu);
        vyk_calib_draw_axis_label(&p[0], &p[i + 1], image, kLabels[i], kColours[i]);
    }
    return 1;
}

#include "calibration/pattern_features.h"

#include "calibration/histogram.h"
#include "calibration/pattern_model.h"
#include "calibration/region.h"
#include "calibration/regions.h"
#include "calibration/robust.h"
#include "calibration/susan.h"

#include "libvyk/array.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_ops.h"
#include "libvyk/mem.h"
#include "libvyk/progress.h"
#include "libvyk/rect.h"
#include "libvyk/vec2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kFirstThreshold = 0.3333333333333333;
constexpr double kThresholdFactor = 1.1;
constexpr double kLastThreshold = 0.99;
constexpr int kFinderIterations = 4000;

struct MatrixDeleter {
    void operator()(VykByteMatrix* matrix) const { vyk_bytemat_free(matrix); }
};
struct RegionsDeleter {
    void operator()(VykRegions* set) const { vyk_regions_free(set); }
};
using ImagePtr = VykImagePtr;
using MatrixPtr = std::unique_ptr<VykByteMatrix, MatrixDeleter>;
using RegionsPtr = std::unique_ptr<VykRegions, RegionsDeleter>;

double detection_tolerance(int width, int height)
{
    return std::min(width, height) / 256.0;
}

// A boundary point of a whole disc lies within this distance (pixels) of the ellipse fitted to
// the boundary: the boundary runs through pixel centres, which stray up to about 0.7 pixels from
// the curve, and noise moves the thresholded edge by a little more. Where another shape hides part
// of the disc, or the image border or a dark neighbour cuts it, the cut runs off the ellipse.
constexpr double kOutlineSlack = 1.5;

// 1 when the whole outline lies on the ellipse, so the region is a whole disc.
bool outline_on_ellipse(const VykEllipse& e, int n, const VykVec2* points)
{
    const double slack_sq = kOutlineSlack * kOutlineSlack;
    for (int i = 0; i < n; ++i)
        if (!(vyk_ellipse_distance_sq(&e, &points[i]) <= slack_sq))
            return false;
    return true;
}

// Whether no semi-axis of the ellipse is longer than the diagonal of the outline's bounding box. A
// disc's ellipse, also that of a disc cut a little, stays within that reach; the robust fit can
// also return a flat ellipse of enormous semi-axes along two straight parallel edges, such as the
// border of a region that fills its whole window (bare paper), which is no disc.
bool within_outline(const VykEllipse& e, int n, const VykVec2* points)
{
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, points[i].x);
        x1 = std::max(x1, points[i].x);
        y0 = std::min(y0, points[i].y);
        y1 = std::max(y1, points[i].y);
    }
    const double reach = std::hypot(x1 - x0, y1 - y0);
    return e.axes.x <= reach && e.axes.y <= reach;
}

// vyk_calib_ellipse_from_region that also tells (whole may be null) whether the region is a whole
// disc.
int ellipse_of_region(VykEllipse* out, const VykRegion* region, double tolerance, bool* whole)
{
    if (!out || !region)
        return 0;
    VykVec2 c;
    if (!vyk_region_centroid(region, &c))
        return 0;
    if (!vyk_region_contains(region, static_cast<int>(c.x + 0.5), static_cast<int>(c.y + 0.5)))
        return 0;
    VykContour* contour = vyk_contour_new(region);
    if (!contour)
        return 0;
    VykArray* boundary = vyk_contour_points(contour);
    vyk_contour_free(contour);
    if (!boundary)
        return 0;
    const int n = vyk_array_count(boundary);
    int result = 0;
    if (n >= 6) {
        std::vector<VykVec2> points(static_cast<size_t>(n));
        const int* xy = static_cast<const int*>(boundary->data);
        for (int i = 0; i < n; ++i)
            points[i] = { xy[2 * i] + 0.5, xy[2 * i + 1] + 0.5 };
        VykEllipse e;
        if (vyk_ellipse_fit_robust(&e, n, points.data(), tolerance)
            && vyk_vec2_distance_sq(&c, &e.centre) < 2.0 * tolerance && within_outline(e, n, points.data())) {
            *out = e;
            result = 1;
            if (whole)
                *whole = outline_on_ellipse(e, n, points.data());
        }
    }
    vyk_array_free(boundary);
    return result;
}

// Ellipses of the accepted regions in region order; whole (may be null) receives their flags.
VykArray* ellipses_of_regions(int count, VykRegion* const* regions, double tolerance, std::vector<uint8_t>* whole)
{
    VykArray* out = vyk_array_new(sizeof(VykEllipse), std::max(count, 1));
    if (!out)
        return nullptr;
    if (whole)
        whole->clear();
    for (int i = 0; i < count; ++i) {
        VykEllipse e;
        bool is_whole = false;
        if (ellipse_of_region(&e, regions[i], tolerance, &is_whole) && vyk_array_append(out, &e) && whole)
            whole->push_back(is_whole ? 1 : 0);
    }
    return out;
}

// Labels the binary matrix, keeps the plausible regions and fits their ellipses. Null when the
// labelling fails; with keep_empty 0 also when no region is left.
VykArray* ellipses_of_binary(const VykByteMatrix* binary, int width, int height, double tolerance,
    bool keep_empty, std::vector<uint8_t>* whole)
{
    RegionsPtr set(vyk_regions_new(binary));
    if (!set)
        return nullptr;
    vyk_regions_filter(set.get(), static_cast<unsigned>(std::min(width, height) / 6));
    const int count = vyk_ptrarray_count(set->regions);
    if (count == 0 && !keep_empty)
        return nullptr;
    return ellipses_of_regions(count, reinterpret_cast<VykRegion* const*>(set->regions->items), tolerance, whole);
}

// Margins (pixels) of the ink measure: the window reaches this far beyond the ellipse, the paper
// is sampled in a ring of the second width beyond the window, and the ink inside the ellipse
// shrunk by the third.
constexpr double kInkWindow = 3.0;
constexpr double kPaperRing = 2.0;
constexpr double kInkCore = 2.0;
// The ink's centroid replaces the fitted centre when it lies this close (pixels).
constexpr double kInkCentreReach = 1.0;

// Scales the ellipse to the area of the disc's ink and centres it on the ink. The region of a thresholded disc is smaller
// than the disc: its boundary runs through the centres of its outermost pixels, half a pixel
// inside its edge, and the threshold lies nearer the ink's grey than the paper's, so it meets the
// blurred edge further in. Blur and pixel sampling keep the amount of ink, so the sum over a window
// around the disc of (paper - grey) / (paper - ink) is the disc's area whatever the threshold, and
// the centroid of these weights its centre; the shape and the angle stay. An ellipse without clear
// ink and paper grey stays as it is.
void scale_to_ink(VykEllipse* e, const VykImage* grey)
{
    const double a = e->axes.x, b = e->axes.y;
    if (!(a > kInkCore + 1.0 && b > kInkCore + 1.0))
        return;
    // A mark covers a small part of the photograph and lies inside it; a larger ellipse is none,
    // and measuring it would cost a pass over the whole picture.
    if (!(M_PI * a * b < grey->width * static_cast<double>(grey->height) / 16.0)
        || !(e->centre.x >= 0.0 && e->centre.x <= grey->width && e->centre.y >= 0.0
            && e->centre.y <= grey->height))
        return;
    const double c = std::cos(e->angle), s = std::sin(e->angle);
    const double reach = std::max(a, b) + kInkWindow + kPaperRing + 1.0;
    const int x0 = std::max(0, static_cast<int>(std::floor(e->centre.x - reach)));
    const int x1 = std::min(grey->width, static_cast<int>(std::ceil(e->centre.x + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(e->centre.y - reach)));
    const int y1 = std::min(grey->height, static_cast<int>(std::ceil(e->centre.y + reach)));
    // (u / (a + m))^2 + (v / (b + m))^2 <= 1: inside the ellipse grown by m.
    auto inside = [&](double u, double v, double m) {
        const double p = u / (a + m), q = v / (b + m);
        return p * p + q * q <= 1.0;
    };
    // The columns of row y whose pixel centres can lie inside the ellipse grown by m: those of
    // the ellipse grown by one pixel more, widened by a pixel on either side, so that rounding
    // never leaves out a pixel the test takes. The rest of the row fails the test.
    auto span = [&](int y, double m, int* from, int* to) {
        const double A = a + m + 1.0, B = b + m + 1.0;
        const double dy = y + 0.5 - e->centre.y;
        const double alpha = c * c / (A * A) + s * s / (B * B);
        const double beta = 2.0 * dy * c * s * (1.0 / (A * A) - 1.0 / (B * B));
        const double gamma = dy * dy * (s * s / (A * A) + c * c / (B * B)) - 1.0;
        const double disc = beta * beta - 4.0 * alpha * gamma;
        *from = *to = x0;
        if (!(disc >= 0.0))
            return;
        const double root = std::sqrt(disc);
        const double lo = e->centre.x - 0.5 + (-beta - root) / (2.0 * alpha);
        const double hi = e->centre.x - 0.5 + (-beta + root) / (2.0 * alpha);
        *from = std::clamp(static_cast<int>(std::floor(lo)) - 1, x0, x1);
        *to = std::clamp(static_cast<int>(std::ceil(hi)) + 2, *from, x1);
    };
    double ink = 0.0, paper = 0.0;
    int inks = 0, papers = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = grey->pixels + static_cast<size_t>(y) * grey->width;
        int from, to;
        span(y, kInkWindow + kPaperRing, &from, &to);
        for (int x = from; x < to; ++x) {
            const double dx = x + 0.5 - e->centre.x, dy = y + 0.5 - e->centre.y;
            const double u = c * dx + s * dy, v = c * dy - s * dx;
            if (inside(u, v, -kInkCore)) {
                ink += row[x];
                ++inks;
            } else if (!inside(u, v, kInkWindow) && inside(u, v, kInkWindow + kPaperRing)) {
                paper += row[x];
                ++papers;
            }
        }
    }
    if (inks == 0 || papers == 0)
        return;
    ink /= inks;
    paper /= papers;
    // A mark is dark on light paper; a faint contrast gives no trustworthy measure.
    if (!(paper - ink > 20.0))
        return;
    double area = 0.0, mx = 0.0, my = 0.0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = grey->pixels + static_cast<size_t>(y) * grey->width;
        int from, to;
        span(y, kInkWindow, &from, &to);
        for (int x = from; x < to; ++x) {
            const double dx = x + 0.5 - e->centre.x, dy = y + 0.5 - e->centre.y;
            if (inside(c * dx + s * dy, c * dy - s * dx, kInkWindow)) {
                const double w = (paper - row[x]) / (paper - ink);
                area += w;
                mx += w * dx;
                my += w * dy;
            }
        }
    }
    if (!(area > 0.0))
        return;
    const double scale = std::sqrt(area / (M_PI * a * b));
    // Far from 1 the window met other ink or the region is not a disc: keep the fit.
    if (!(scale > 0.8 && scale < 1.25))
        return;
    e->axes.x *= scale;
    e->axes.y *= scale;
    // The ink's centroid is the centre of the filled ellipse, free of the outline's pixel steps.
    const double sx = mx / area, sy = my / area;
    if (sx * sx + sy * sy < kInkCentreReach * kInkCentreReach) {
        e->centre.x += sx;
        e->centre.y += sy;
    }
}

// The grey picture smoothed once for every threshold of a detection, with the grey range of the
// relative threshold.
struct Smoothed {
    MatrixPtr matrix;
    int lo = 0, hi = 255;
};

bool smooth(Smoothed* out, const VykImage* grey)
{
    out->matrix.reset(vyk_bytemat_from_image(grey, 1));
    if (!out->matrix)
        return false;
    vyk_bytemat_smooth2x2(out->matrix.get());
    return vyk_bytemat_grey_range(out->matrix.get(), &out->lo, &out->hi) != 0;
}

// vyk_calib_ellipses_at on a grey picture and its smoothed copy, with the flags of whole discs.
VykArray* ellipses_at(
    const VykImage* grey, const Smoothed& smoothed, double t, double tolerance, std::vector<uint8_t>* whole)
{
    const int threshold = vyk_threshold_from_range(smoothed.lo, smoothed.hi, t);
    RegionsPtr set(vyk_regions_threshold_filtered(
        smoothed.matrix.get(), threshold, static_cast<unsigned>(std::min(grey->width, grey->height) / 6)));
    if (!set)
        return nullptr;
    const int count = vyk_ptrarray_count(set->regions);
    VykArray* ellipses = ellipses_of_regions(
        count, reinterpret_cast<VykRegion* const*>(set->regions->items), tolerance, whole);
    if (ellipses) {
        // The smoothing writes the mean of pixels x..x + 1, y..y + 1 at (x, y): what it shows at
        // pixel centre (x + 0.5, y + 0.5) lies at (x + 1, y + 1) in the photograph.
        auto* e = static_cast<VykEllipse*>(ellipses->data);
        for (int i = 0; i < ellipses->count; ++i) {
            e[i].centre.x += 0.5;
            e[i].centre.y += 0.5;
            scale_to_ink(&e[i], grey);
        }
    }
    return ellipses;
}

// The rising-threshold detection, with the flags of whole discs (may be null).
VykArray* detect_features(const VykImage* image, VykProgress* progress, std::vector<uint8_t>* whole)
{
    if (!image)
        return nullptr;
    ImagePtr grey(vyk_image_convert(image, VYK_PIXEL_GRAY8));
    if (!grey)
        return nullptr;
    const double tolerance = detection_tolerance(image->width, image->height);
    Smoothed smoothed;
    const bool ready = smooth(&smoothed, grey.get());
    vyk_progress_push(progress, 0.0, 1.0);
    VykArray* ellipses = nullptr;
    double t = kFirstThreshold;
    while (!vyk_progress_is_cancelled(progress)) {
        vyk_array_free(ellipses);
        ellipses = ready ? ellipses_at(grey.get(), smoothed, t, tolerance, whole) : nullptr;
        int code = 0;
        const int m = ellipses ? vyk_array_count(ellipses) : 0;
        if (m > 0) {
            std::vector<VykVec2> centres(static_cast<size_t>(m));
            vyk_ellipse_centres(m, centres.data(), static_cast<const VykEllipse*>(ellipses->data));
            VykMarkFinder finder(tolerance, kFinderIterations);
            code = finder.run(m, centres.data());
        }
        t *= kThresholdFactor;
        vyk_progress_set(progress, t / kLastThreshold);
        if (code != 0 || !(t < kLastThreshold))
            break;
    }
    vyk_progress_pop(progress);
    return ellipses;
}

} // namespace

int vyk_ellipse_fit_with(int n, const VykVec2* points, VykEllipse* out, VykRobustEstimator* estimator)
{
    if (!points || !out || !estimator || n <= 0)
        return 0;
    VykRobustModel* model = vyk_ellipse_model_new(1, n, points);
    if (!model)
        return 0;
    int result = 0;
    VykIntArray* inliers = vyk_robust_run(estimator, model, nullptr);
    if (inliers && vyk_intarray_count(inliers) > 0) {
        auto* gathered = static_cast<VykVec2*>(vyk_intarray_gather(inliers, sizeof(VykVec2), points));
        if (gathered) {
            result = vyk_ellipse_fit(out, vyk_intarray_count(inliers), gathered);
            vyk_mem_free(gathered);
        }
    }
    vyk_robust_model_free(model);
    return result;
}

int vyk_ellipse_fit_ransac(VykEllipse* out, int n, const VykVec2* points, double tolerance)
{
    VykRobustEstimator* estimator = vyk_robust_ransac_new(vyk_robust_trials(5, 0.3, 0.99), tolerance, 0.5);
    if (!estimator)
        return 0;
    const int result = vyk_ellipse_fit_with(n, points, out, estimator);
    vyk_robust_estimator_free(estimator);
    return result;
}

int vyk_ellipse_fit_lmeds(VykEllipse* out, int n, const VykVec2* points)
{
    VykRobustEstimator* estimator = vyk_robust_lmeds_new(std::min(vyk_robust_trials(5, 0.4, 0.99), 400), 0.5);
    if (!estimator)
        return 0;
    const int result = vyk_ellipse_fit_with(n, points, out, estimator);
    vyk_robust_estimator_free(estimator);
    return result;
}

int vyk_ellipse_fit_robust(VykEllipse* out, int n, const VykVec2* points, double tolerance)
{
    return tolerance > 1e-8 ? vyk_ellipse_fit_ransac(out, n, points, tolerance)
                            : vyk_ellipse_fit_lmeds(out, n, points);
}

int vyk_calib_ellipse_from_region(VykEllipse* out, const VykRegion* region, double tolerance)
{
    return ellipse_of_region(out, region, tolerance, nullptr);
}

VykArray* vyk_calib_ellipses_from_regions(int count, VykRegion* const* regions, double tolerance, int flag)
{
    (void)flag;
    return ellipses_of_regions(count, regions, tolerance, nullptr);
}

VykArray* vyk_calib_ellipses_at(const VykImage* image, double t, double tolerance)
{
    if (!image)
        return nullptr;
    ImagePtr grey(vyk_image_convert(image, VYK_PIXEL_GRAY8));
    if (!grey)
        return nullptr;
    Smoothed smoothed;
    if (!smooth(&smoothed, grey.get()))
        return nullptr;
    return ellipses_at(grey.get(), smoothed, t, tolerance, nullptr);
}

VykArray* vyk_calib_detect_features(const VykImage* image, VykProgress* progress)
{
    return detect_features(image, progress, nullptr);
}

VykArray* vyk_calib_detect_features_whole(const VykImage* image, VykProgress* progress, uint8_t** whole)
{
    if (whole)
        *whole = nullptr;
    std::vector<uint8_t> flags;
    VykArray* ellipses = detect_features(image, progress, &flags);
    if (!ellipses || !whole)
        return ellipses;
    const int m = vyk_array_count(ellipses);
    *whole = static_cast<uint8_t*>(vyk_mem_alloc(static_cast<size_t>(std::max(m, 1))));
    if (!*whole) {
        vyk_array_free(ellipses);
        return nullptr;
    }
    std::copy(flags.begin(), flags.end(), *whole);
    return ellipses;
}

VykArray* vyk_calib_detect_ellipses(const VykImage* image)
{
    if (!image)
        return nullptr;
    // Always a copy: binarising must never touch the caller's picture.
    ImagePtr grey(vyk_image_convert(image, VYK_PIXEL_GRAY8));
    if (!grey)
        return nullptr;
    MatrixPtr matrix(vyk_bytemat_from_image(grey.get(), 0));
    if (!matrix)
        return nullptr;
    vyk_bytemat_threshold_relative(matrix.get(), 0.5);
    const double tolerance = std::max(detection_tolerance(image->width, image->height), 0.5);
    return ellipses_of_binary(matrix.get(), image->width, image->height, tolerance, false, nullptr);
}

int vyk_calib_find_ellipse(VykEllipse* out, const VykImage* image, const VykVec2* point, const VykRect* rect)
{
    if (!out || !image || !point || !rect)
        return 0;
    VykRect r;
    vyk_rect_normalize(&r, rect);
    ImagePtr crop(vyk_image_crop(image, &r));
    if (!crop)
        return 0;
    const VykVec2 p { point->x - r.x0, point->y - r.y0 };
    VykArray* found = vyk_calib_detect_ellipses(crop.get());
    int best = -1;
    double best_distance = 0.0;
    if (found) {
        const auto* e = static_cast<const VykEllipse*>(found->data);
        for (int i = 0; i < found->count; ++i) {
            if (!vyk_ellipse_contains(&e[i], &p))
                continue;
            const double d = vyk_vec2_distance_sq(&e[i].centre, &p);
            if (best < 0 || d < best_distance) {
                best = i;
                best_distance = d;
            }
        }
        if (best >= 0) {
            *out = e[best];
            out->centre.x += r.x0;
            out->centre.y += r.y0;
        }
        vyk_array_free(found);
    }
    if (best >= 0)
        return 1;
    if (crop->width <= 32 || crop->height <= 32)
        return 0;
    ImagePtr half(vyk_image_half(crop.get()));
    if (!half)
        return 0;
    const VykVec2 hp { p.x * 0.5, p.y * 0.5 };
    const VykRect whole { 0, 0, half->width, half->height };
    const int result = vyk_calib_find_ellipse(out, half.get(), &hp, &whole);
    if (result) {
        vyk_ellipse_scale(out, 2.0);
        out->centre.x += r.x0;
        out->centre.y += r.y0;
    }
    return result;
}

int vyk_calib_ellipse_from_edges(
    VykEllipse* out, const VykImage* image, const VykVec2* point, const VykRect* rect)
{
    if (!out || !image || !point || !rect)
        return 0;
    VykRect r;
    vyk_rect_normalize(&r, rect);
    ImagePtr crop(vyk_image_crop(image, &r));
    if (!crop)
        return 0;
    ImagePtr grey(vyk_image_convert(crop.get(), VYK_PIXEL_GRAY8));
    if (!grey)
        return 0;
    MatrixPtr matrix(vyk_bytemat_from_image(grey.get(), 0));
    if (!matrix)
        return 0;
    vyk_bytemat_smooth2x2(matrix.get());
    vyk_bytemat_smooth2x2(matrix.get());
    vyk_bytemat_equalize(matrix.get());
    VykArray* edges = vyk_susan_edges(matrix.get(), 20);
    if (!edges)
        return 0;
    const double tolerance = detection_tolerance(crop->width, crop->height);
    const int n = vyk_array_count(edges);
    const auto* points = static_cast<const VykVec2*>(edges->data);
    int result;
    if (tolerance > 1e-8) {
        VykRobustEstimator* estimator
            = vyk_robust_ransac_new(vyk_robust_trials(5, 0.3, 0.99), tolerance, 0.5);
        result = estimator ? vyk_ellipse_fit_with(n, points, out, estimator) : 0;
        vyk_robust_estimator_free(estimator);
    } else {
        result = vyk_ellipse_fit_lmeds(out, n, points);
    }
    vyk_array_free(edges);
    out->centre.x += r.x0;
    out->centre.y += r.y0;
    return vyk_ellipse_contains(out, point) ? result : 0;
}

/*
 * Calibrates a group of cameras by alternating two steps until their error stops improving. One
 * step triangulates marker positions from the current projection matrices; the other refines each
 * camera's pose and focal length from those positions plus the view's pattern points. A
 * VykAlternation owns copies of the matrices and positions and runs the two steps as callbacks. A
 * VykGroupCalib owns per-view copies of the pattern image and model points and one alternation,
 * but only borrows the marker set and the cameras. vyk_groupcalib_run needs the marker set (and
 * cameras) set first: it seeds the alternation from the marker set, then both steps share
 * calib->alternation->matrices, the camera step writing what the triangulation step reads next.
 */
#include "calibration/group_calibration.h"

#include "calibration/camera.h"
#include "calibration/refine.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"
#include "libvyk/vec_array.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct ArrayFree {
    void operator()(VykArray* a) const { vyk_array_free(a); }
};
using ArrayPtr = std::unique_ptr<VykArray, ArrayFree>;

// A copy of the array, or null for a null array or a failed allocation.
VykArray* copy_of(const VykArray* array)
{
    return array ? vyk_array_clone(array) : nullptr;
}

// Frees every per-view array, then the pointer array itself. A null argument is ignored, so this
// also serves a partly built record.
void free_views(VykPtrArray* arrays)
{
    if (!arrays)
        return;
    for (int i = 0; i < vyk_ptrarray_count(arrays); ++i)
        vyk_array_free(static_cast<VykArray*>(vyk_ptrarray_get(arrays, i)));
    vyk_ptrarray_free(arrays);
}

// Null for a view past the end, so a view without pattern points just adds none.
const VykArray* view_array(const VykPtrArray* arrays, int view)
{
    return view < vyk_ptrarray_count(arrays) ? static_cast<const VykArray*>(vyk_ptrarray_get(arrays, view))
                                             : nullptr;
}

} // namespace

VykAlternation* vyk_alternation_new(void)
{
    VykAlternation* alternation = static_cast<VykAlternation*>(vyk_mem_calloc(sizeof(VykAlternation)));
    if (!alternation)
        return nullptr;
    alternation->matrices = vyk_mat4array_new(1);
    alternation->positions = vyk_vec4array_new(1);
    // The default relative tolerance for vyk_alternation_run: 0.001 stops the loop once an error
    // improves by at most 0.1 percent.
    alternation->tolerance = 0.001;
    // Either array failing frees the whole record, so a caller gets either null or a complete
    // alternation.
    if (!alternation->matrices || !alternation->positions) {
        vyk_alternation_free(alternation);
        return nullptr;
    }
    return alternation;
}

void vyk_alternation_free(VykAlternation* alternation)
{
    if (!alternation)
        return;
    vyk_array_free(alternation->matrices);
    vyk_array_free(alternation->positions);
    vyk_mem_free(alternation);
}

VykAlternation* vyk_alternation_set_tolerance(VykAlternation* alternation, double tolerance)
{
    if (alternation)
        alternation->tolerance = tolerance;
    return alternation;
}

VykArray* vyk_alternation_set_matrices(VykAlternation* alternation, const VykArray* matrices)
{
    // Copies before freeing: when the alternation is null or the copy fails, null comes back and
    // the old matrices stay in place. The returned array belongs to the alternation.
    VykArray* copy = alternation ? copy_of(matrices) : nullptr;
    if (!copy)
        return nullptr;
    vyk_array_free(alternation->matrices);
    alternation->matrices = copy;
    return copy;
}

VykArray* vyk_alternation_matrices(const VykAlternation* alternation)
{
    return alternation ? alternation->matrices : nullptr;
}

VykArray* vyk_alternation_set_positions(VykAlternation* alternation, const VykArray* positions)
{
    // As with the matrices, the old positions are freed only once the copy exists.
    VykArray* copy = alternation ? copy_of(positions) : nullptr;
    if (!copy)
        return nullptr;
    vyk_array_free(alternation->positions);
    alternation->positions = copy;
    return copy;
}

VykArray* vyk_alternation_positions(const VykAlternation* alternation)
{
    return alternation ? alternation->positions : nullptr;
}

double vyk_alternation_run(
    VykAlternation* alternation, VykProgress*, VykAlternationStep a, VykAlternationStep b, void* user)
{
    if (!alternation || !a || !b)
        return 0.0;
    // Step a runs once before the loop to give a baseline error e. Each repetition then runs b on
    // the matrices and a on the positions, and keeps the smaller of their two errors.
    double e = a(user, alternation->positions);
    double r = e;
    // Bounded: two steps that keep trading errors back and forth would otherwise never stop.
    for (int repetition = 0; repetition < VYK_ALTERNATION_MAX_REPETITIONS; ++repetition) {
        const double eb = b(user, alternation->matrices);
        const double ea = a(user, alternation->positions);
        r = ea < eb ? ea : eb;
        // Stops on a relative change within tolerance: e 2.0 and r 1.999 give 0.0005, below 0.001.
        // The test is negated so that a NaN ratio also stops the loop, as when e and r are both 0;
        // e 0 with r above 0 gives infinity, and the loop carries on.
        if (!(std::fabs(e - r) / e > alternation->tolerance))
            break;
        e = r;
    }
    // The smaller error of the last repetition, or the baseline when the loop body never runs.
    return r;
}

VykGroupCalib* vyk_groupcalib_new(void)
{
    VykGroupCalib* calib = static_cast<VykGroupCalib*>(vyk_mem_calloc(sizeof(VykGroupCalib)));
    if (!calib)
        return nullptr;
    calib->model_points = vyk_ptrarray_new(2);
    calib->image_points = vyk_ptrarray_new(2);
    calib->alternation = vyk_alternation_new();
    // Any failed part frees the whole record through vyk_groupcalib_free, whose free_views accepts
    // null pointer arrays.
    if (!calib->model_points || !calib->image_points || !calib->alternation) {
        vyk_groupcalib_free(calib);
        return nullptr;
    }
    return calib;
}

void vyk_groupcalib_free(VykGroupCalib* calib)
{
    if (!calib)
        return;
    // The marker set and the cameras are not freed here; their setters below only store the
    // caller's pointers.
    free_views(calib->model_points);
    free_views(calib->image_points);
    vyk_alternation_free(calib->alternation);
    vyk_mem_free(calib);
}

int vyk_groupcalib_set_points(
    VykGroupCalib* calib, int view, const VykArray* image_points, const VykArray* model_points)
{
    if (!calib || view < 0 || !image_points || !model_points)
        return 0;
    // Both copies are made before any array is touched, so a failed copy leaves every view as it
    // was.
    ArrayPtr image(copy_of(image_points)), model(copy_of(model_points));
    if (!image || !model)
        return 0;
    // An existing view has both its arrays replaced and the old copies freed. Otherwise the pair
    // is appended at the end, whatever view number was given.
    if (view < vyk_ptrarray_count(calib->image_points) && view < vyk_ptrarray_count(calib->model_points)) {
        vyk_array_free(static_cast<VykArray*>(vyk_ptrarray_get(calib->image_points, view)));
        vyk_array_free(static_cast<VykArray*>(vyk_ptrarray_get(calib->model_points, view)));
        vyk_ptrarray_set(calib->image_points, view, image.release());
        vyk_ptrarray_set(calib->model_points, view, model.release());
        return 1;
    }
    if (!vyk_ptrarray_append(calib->image_points, image.get()))
        return 0;
    // If the model append fails, the image entry just appended is removed again. image is still
    // owned by its unique_ptr, so it is freed on return and the two pointer arrays stay in step.
    if (!vyk_ptrarray_append(calib->model_points, model.get())) {
        vyk_ptrarray_remove(calib->image_points, vyk_ptrarray_count(calib->image_points) - 1);
        return 0;
    }
    // Ownership passes to the pointer arrays only after both appends have succeeded.
    image.release();
    model.release();
    return 1;
}

void vyk_groupcalib_set_markerset(VykGroupCalib* calib, VykMarkerSet* markers)
{
    if (calib)
        calib->markers = markers;
}

void vyk_groupcalib_set_cameras(VykGroupCalib* calib, VykPtrArray* cameras)
{
    if (calib)
        calib->cameras = cameras;
}

double vyk_groupcalib_triangulation_step(void* user, VykArray* positions)
{
    VykGroupCalib* calib = static_cast<VykGroupCalib*>(user);
    if (!calib || !calib->markers)
        return 0.0;
    VykMarkerSet* markers = calib->markers;
    const VykArray* matrices = calib->alternation->matrices;
    // Pushes the alternation's current matrices into the marker set as view matrices, by index,
    // before triangulating, so the positions come from the latest camera step.
    for (int i = 0; i < vyk_mat4array_count(matrices); ++i) {
        VykMat4 P;
        vyk_mat4array_get(matrices, i, &P);
        vyk_markerset_set_view_matrix(markers, i, &P);
    }
    vyk_markerset_triangulate(markers);
    // The caller's array is refilled from a fresh copy of the marker positions; if that copy
    // fails, the array is left empty.
    if (positions) {
        vyk_array_clear(positions);
        ArrayPtr fresh(vyk_markerset_positions(markers));
        for (int i = 0; fresh && i < vyk_array_count(fresh.get()); ++i)
            vyk_array_append(positions, vyk_array_at(fresh.get(), i));
    }
    const int views = vyk_markerset_view_count(markers);
    if (views == 0)
        return 0.0;
    // The mean of the marker set's per-view errors.
    double sum = 0.0;
    for (int v = 0; v < views; ++v)
        sum += vyk_markerset_view_error(markers, v);
    return sum / views;
}

double vyk_groupcalib_camera_step(void* user, VykArray* matrices)
{
    VykGroupCalib* calib = static_cast<VykGroupCalib*>(user);
    if (!calib || !calib->markers)
        return 0.0;
    VykMarkerSet* markers = calib->markers;
    const int views = vyk_markerset_view_count(markers);
    if (views == 0)
        return 0.0;
    double sum = 0.0;
    std::vector<VykVec3> model;
    std::vector<VykVec2> image;
    for (int v = 0; v < views; ++v) {
        // A view is skipped when it lies beyond the cameras array or has no image points or
        // positions.
        VykCamera* camera = v < vyk_ptrarray_count(calib->cameras)
            ? static_cast<VykCamera*>(vyk_ptrarray_get(calib->cameras, v))
            : nullptr;
        ArrayPtr points(vyk_markerset_view_image_points(markers, v));
        ArrayPtr positions(vyk_markerset_view_positions(markers, v));
        if (!camera || !points || !positions || vyk_array_count(points.get()) == 0
            || vyk_array_count(positions.get()) == 0)
            continue;
        model.clear();
        image.clear();
        // Triangulated positions, made Euclidean, are paired with image points up to the shorter
        // list. The view's pattern model and image points are then added the same way. n is at
        // least 1, because both lists were checked to be non-empty.
        for (int j = 0; j < vyk_array_count(points.get()) && j < vyk_array_count(positions.get()); ++j) {
            VykVec4 X;
            vyk_vec4array_get(positions.get(), j, &X);
            vyk_vec4_dehomogenize(&X);
            model.push_back({ X.x, X.y, X.z });
            image.push_back(*vyk_vec2array_at(points.get(), j));
        }
        const VykArray* pattern_model = view_array(calib->model_points, v);
        const VykArray* pattern_image = view_array(calib->image_points, v);
        if (pattern_model && pattern_image)
            for (int j = 0; j < vyk_array_count(pattern_model) && j < vyk_array_count(pattern_image); ++j) {
                model.push_back(*vyk_vec3array_at(pattern_model, j));
                image.push_back(*vyk_vec2array_at(pattern_image, j));
            }
        VykMat3 K, R;
        VykVec3 t;
        // The refinement starts from the camera's current pose, with K(0, 0) as the focal length,
        // and writes the refined pose and focal back over them.
        vyk_camera_get(camera, &K, &R, &t);
        double f = K.m[0];
        const int n = static_cast<int>(model.size());
        vyk_pose_refine_points(&R, &t, &f, n, model.data(), image.data(), &K, &R, &t, f, 1);
        vyk_camera_set_focal(camera, f);
        vyk_camera_set_pose(camera, &R, &t);
        // The new projection goes into the alternation's matrices, where the next triangulation
        // step reads it; an index past the end is not written.
        if (matrices && v < vyk_mat4array_count(matrices)) {
            VykMat4 P;
            vyk_camera_projection(camera, &P);
            vyk_mat4array_set(matrices, v, &P);
        }
        // The mean pixel distance between the projected model points and their image points for
        // this view, added to the sum.
        double error = 0.0;
        for (int j = 0; j < n; ++j) {
            VykVec2 p;
            vyk_camera_project(camera, &model[j], &p);
            error += std::hypot(p.x - image[j].x, p.y - image[j].y);
        }
        sum += error / n;
    }
    return sum / views;
}

void vyk_groupcalib_run(VykGroupCalib* calib, VykProgress* progress)
{
    if (!calib || !calib->markers)
        return;
    // Seeds the alternation with copies of the marker set's view matrices and positions. The local
    // arrays are freed on return, and any failure returns before a step runs.
    ArrayPtr matrices(vyk_markerset_view_matrices(calib->markers));
    ArrayPtr positions(vyk_markerset_positions(calib->markers));
    if (!matrices || !positions || !vyk_alternation_set_matrices(calib->alternation, matrices.get())
        || !vyk_alternation_set_positions(calib->alternation, positions.get()))
        return;
    // Triangulation is step a, so it runs first, from the seeded matrices; the final error is
    // discarded.
    vyk_alternation_run(
        calib->alternation, progress, vyk_groupcalib_triangulation_step, vyk_groupcalib_camera_step, calib);
}

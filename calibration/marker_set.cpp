/*
 * Collects 2D observations of named markers in views that carry 4x4 projection matrices,
 * triangulates each marker's homogeneous position, reports reprojection errors and aligns two
 * sets. A name is registered on its first observation and gets a 1-based index stored as its hash
 * value; positions and counts hold that marker's entry at index - 1, so the three are grown
 * together. Views are addressed by their place in the views array, not by their id. Positions,
 * errors and alignment are meaningful only after vyk_markerset_triangulate has run on the current
 * observations and matrices; until then each marker holds a placeholder.
 */
#include "calibration/marker_set.h"

#include "calibration/linear_estimation.h"
#include "libvyk/matrix.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"
#include "libvyk/vec_array.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Lets unique_ptr release the matrices on every continue in vyk_markerset_triangulate.
struct MatrixFree {
    void operator()(VykMatrix* m) const { vyk_matrix_free(m); }
};

// An out-of-range view gives null, which the public functions use as their range check.
const VykMarkerView* view_at(const VykMarkerSet* set, int view)
{
    if (view < 0 || view >= vyk_array_count(set->views))
        return nullptr;
    return static_cast<const VykMarkerView*>(vyk_array_at(set->views, view));
}

int marker_count(const VykMarkerSet* set)
{
    return vyk_intarray_count(set->counts);
}

// Precondition: marker is a 1-based index assigned by the set; it is not checked.
int count_of(const VykMarkerSet* set, int marker)
{
    return *static_cast<const int*>(vyk_array_at(set->counts, marker - 1));
}

const VykVec4& position_of(const VykMarkerSet* set, int marker)
{
    return *static_cast<const VykVec4*>(vyk_array_at(set->positions, marker - 1));
}

const VykMarkerObservation& observation_at(const VykMarkerSet* set, int i)
{
    return *static_cast<const VykMarkerObservation*>(vyk_array_at(set->observations, i));
}

// 0 for an unknown name.
int index_of(const VykMarkerSet* set, const char* name)
{
    if (!name)
        return 0;
    // Indices are stored directly as the hash's pointer values, not as pointers to storage.
    return static_cast<int>(reinterpret_cast<intptr_t>(vyk_strhash_lookup(set->names, name)));
}

// Only the x, y, z components of P X are kept and dehomogenised to the image point; the result is
// its Euclidean distance from the observation.
double reprojection_distance(const VykMat4& P, const VykVec4& X, const VykVec2& observed)
{
    VykVec4 h;
    vyk_vec4_transform(&h, &P, &X);
    VykVec3 p { h.x, h.y, h.z };
    vyk_vec3_dehomogenize(&p);
    return std::hypot(p.x - observed.x, p.y - observed.y);
}

int free_key(const void* key, void*, void*)
{
    // The keys are the name copies made by vyk_markerset_add_observation.
    vyk_mem_free(const_cast<void*>(key));
    return 1;
}

} // namespace

VykMarkerSet* vyk_markerset_new(void)
{
    // The zeroed allocation leaves every member null, so the failure path can hand a partly built
    // set to vyk_markerset_free.
    VykMarkerSet* set = static_cast<VykMarkerSet*>(vyk_mem_calloc(sizeof(VykMarkerSet)));
    if (!set)
        return nullptr;
    set->views = vyk_array_new(sizeof(VykMarkerView), 2);
    set->observations = vyk_array_new(sizeof(VykMarkerObservation), 2);
    set->names = vyk_strhash_new(vyk_hash_cstring, vyk_equal_cstring);
    set->positions = vyk_vec4array_new(2);
    set->counts = vyk_intarray_new(2);
    if (!set->views || !set->observations || !set->names || !set->positions || !set->counts) {
        vyk_markerset_free(set);
        return nullptr;
    }
    return set;
}

void vyk_markerset_free(VykMarkerSet* set)
{
    if (!set)
        return;
    vyk_array_free(set->views);
    vyk_array_free(set->observations);
    if (set->names) {
        vyk_strhash_foreach(set->names, free_key, nullptr);
        vyk_strhash_free(set->names);
    }
    vyk_vec4array_free(set->positions);
    vyk_intarray_free(set->counts);
    vyk_mem_free(set);
}

int vyk_markerset_view_count(const VykMarkerSet* set)
{
    return set ? vyk_array_count(set->views) : 0;
}

int vyk_markerset_add_view(VykMarkerSet* set, int id, const VykMat4* matrix)
{
    if (!set || !matrix)
        return 0;
    const VykMarkerView view { id, *matrix };
    // The new view's index is the former view count, and observations refer to it by that index.
    return vyk_array_append(set->views, &view) ? 1 : 0;
}

void vyk_markerset_set_view_matrix(VykMarkerSet* set, int view, const VykMat4* matrix)
{
    if (!set || !matrix || !view_at(set, view))
        return;
    static_cast<VykMarkerView*>(vyk_array_at(set->views, view))->matrix = *matrix;
}

int vyk_markerset_add_observation(VykMarkerSet* set, const char* name, int view, const VykVec2* point)
{
    if (!set || !name || !point || !view_at(set, view))
        return 0;
    int index = index_of(set, name);
    if (!index) {
        // With three names known, a new name gets index 4 and slot 3 of positions and counts.
        index = vyk_strhash_count(set->names) + 1;
        const size_t length = std::strlen(name) + 1;
        char* key = static_cast<char*>(vyk_mem_alloc(length));
        if (!key)
            return 0;
        std::memcpy(key, name, length);
        // This placeholder stays in place until triangulation; vyk_markerset_marker_position
        // reports it with result 0 while the count is below 2.
        const VykVec4 placeholder { double(index), double(index), double(index), double(index) };
        if (!vyk_vec4array_append(set->positions, &placeholder)) {
            vyk_mem_free(key);
            return 0;
        }
        if (!vyk_intarray_append(set->counts, 0)) {
            // Each failure undoes the earlier appends, so names, positions and counts keep one
            // entry per index.
            vyk_vec4array_remove(set->positions, index - 1);
            vyk_mem_free(key);
            return 0;
        }
        if (!vyk_strhash_insert(set->names, key, reinterpret_cast<void*>(static_cast<intptr_t>(index)))) {
            vyk_intarray_take(set->counts, index - 1);
            vyk_vec4array_remove(set->positions, index - 1);
            vyk_mem_free(key);
            return 0;
        }
    }
    const VykMarkerObservation observation { index, view, *point };
    // If this append fails, a newly named marker stays registered with count 0.
    if (!vyk_array_append(set->observations, &observation))
        return 0;
    // The count is raised only after the observation is stored, so it equals the marker's number
    // of observations.
    ++*static_cast<int*>(vyk_array_at(set->counts, index - 1));
    return 1;
}

VykPtrArray* vyk_markerset_marker_observations(const VykMarkerSet* set, int marker)
{
    if (!set)
        return nullptr;
    VykPtrArray* out = vyk_ptrarray_new(2);
    const int n = vyk_array_count(set->observations);
    // The result holds pointers into the set's observation array in insertion order.
    for (int i = 0; out && i < n; ++i)
        if (observation_at(set, i).marker == marker)
            vyk_ptrarray_append(out, vyk_array_at(set->observations, i));
    return out;
}

VykPtrArray* vyk_markerset_view_observations(const VykMarkerSet* set, int view)
{
    if (!set)
        return nullptr;
    VykPtrArray* out = vyk_ptrarray_new(2);
    const int n = vyk_array_count(set->observations);
    for (int i = 0; out && i < n; ++i)
        if (observation_at(set, i).view == view)
            vyk_ptrarray_append(out, vyk_array_at(set->observations, i));
    return out;
}

void vyk_markerset_triangulate(VykMarkerSet* set)
{
    if (!set)
        return;
    const int markers = marker_count(set);
    const int n = vyk_array_count(set->observations);
    std::vector<int> seen;
    // Markers with fewer than two observations are skipped and keep their placeholder.
    for (int marker = 1; marker <= markers; ++marker) {
        const int k = count_of(set, marker);
        if (k < 2)
            continue;
        seen.clear();
        for (int i = 0; i < n; ++i)
            if (observation_at(set, i).marker == marker)
                seen.push_back(i);
        // Linear triangulation: each observation adds two rows, so k observations give a 2k x 4
        // column-major matrix (3 give 6 x 4) whose null vector is the homogeneous point.
        std::unique_ptr<VykMatrix, MatrixFree> A(vyk_matrix_new(2 * static_cast<int>(seen.size()), 4));
        std::unique_ptr<VykMatrix, MatrixFree> sigma(vyk_matrix_new(4, 1));
        std::unique_ptr<VykMatrix, MatrixFree> Vt(vyk_matrix_new(4, 4));
        // A failed allocation or SVD skips only this marker and leaves its earlier position.
        if (!A || !sigma || !Vt)
            continue;
        const int rows = A->rows;
        for (size_t j = 0; j < seen.size(); ++j) {
            const VykMarkerObservation& o = observation_at(set, seen[j]);
            const double* P = view_at(set, o.view)->matrix.m; // P(r, c) = P[4c + r]
            for (int c = 0; c < 4; ++c) {
                // The rows are x P3 - P1 and y P3 - P2, where Pr is row r of the view matrix; both
                // vanish for X when P X projects to (x, y). The fourth row of P is not used.
                A->data[2 * j + c * rows] = o.point.x * P[4 * c + 2] - P[4 * c + 0];
                A->data[2 * j + 1 + c * rows] = o.point.y * P[4 * c + 2] - P[4 * c + 1];
            }
        }
        // The singular vector has unit norm and either sign, so w may be negative; callers
        // dehomogenise before using the position.
        if (!vyk_matrix_svd(A.get(), nullptr, sigma.get(), Vt.get()))
            continue;
        // The right singular vector of the smallest singular value: the last row of V^T.
        VykVec4* position = static_cast<VykVec4*>(vyk_array_at(set->positions, marker - 1));
        *position = { Vt->data[3 + 0 * 4], Vt->data[3 + 1 * 4], Vt->data[3 + 2 * 4], Vt->data[3 + 3 * 4] };
    }
}

int vyk_markerset_marker_position(const VykMarkerSet* set, const char* name, VykVec4* out)
{
    if (!set || !out)
        return 0;
    const int marker = index_of(set, name);
    if (!marker)
        return 0;
    *out = position_of(set, marker);
    // The position is written even for a marker seen once, but the result is then 0.
    return count_of(set, marker) > 1 ? 1 : 0;
}

VykArray* vyk_markerset_positions(const VykMarkerSet* set)
{
    if (!set)
        return nullptr;
    VykArray* out = vyk_vec4array_new(2);
    // Only triangulated markers are appended, in index order, so an entry's place in the result
    // need not match its marker index.
    for (int marker = 1; out && marker <= marker_count(set); ++marker)
        if (count_of(set, marker) > 1)
            vyk_vec4array_append(out, &position_of(set, marker));
    return out;
}

VykArray* vyk_markerset_view_matrices(const VykMarkerSet* set)
{
    if (!set)
        return nullptr;
    const int n = vyk_array_count(set->views);
    VykArray* out = vyk_mat4array_new(n > 0 ? n : 1);
    for (int i = 0; out && i < n; ++i)
        vyk_mat4array_append(out, &view_at(set, i)->matrix);
    return out;
}

double vyk_markerset_marker_error(const VykMarkerSet* set, const char* name)
{
    const int marker = set ? index_of(set, name) : 0;
    // Infinity distinguishes an unknown name from a known marker with zero error.
    if (!marker)
        return std::numeric_limits<double>::infinity();
    double sum = 0.0;
    int used = 0;
    const int n = vyk_array_count(set->observations);
    for (int i = 0; i < n; ++i) {
        const VykMarkerObservation& o = observation_at(set, i);
        if (o.marker != marker)
            continue;
        // The stored position is used whatever the count, so a marker seen once is measured
        // against its placeholder.
        sum += reprojection_distance(view_at(set, o.view)->matrix, position_of(set, marker), o.point);
        ++used;
    }
    return used ? sum / used : 0.0;
}

double vyk_markerset_view_error(const VykMarkerSet* set, int view)
{
    const VykMarkerView* v = set ? view_at(set, view) : nullptr;
    if (!v)
        return 0.0;
    double sum = 0.0;
    int used = 0;
    const int n = vyk_array_count(set->observations);
    for (int i = 0; i < n; ++i) {
        const VykMarkerObservation& o = observation_at(set, i);
        // Unlike vyk_markerset_marker_error, this counts only triangulated markers; the result is
        // also 0 when none qualifies.
        if (o.view != view || count_of(set, o.marker) < 2)
            continue;
        sum += reprojection_distance(v->matrix, position_of(set, o.marker), o.point);
        ++used;
    }
    return used ? sum / used : 0.0;
}

VykArray* vyk_markerset_view_image_points(const VykMarkerSet* set, int view)
{
    if (!set)
        return nullptr;
    VykArray* out = vyk_vec2array_new(2);
    const int n = vyk_array_count(set->observations);
    for (int i = 0; out && i < n; ++i) {
        const VykMarkerObservation& o = observation_at(set, i);
        // This uses the same filter and order as vyk_markerset_view_positions, so the i-th image
        // point pairs with the i-th position.
        if (o.view == view && count_of(set, o.marker) > 1)
            vyk_vec2array_append(out, &o.point);
    }
    return out;
}

VykArray* vyk_markerset_view_positions(const VykMarkerSet* set, int view)
{
    if (!set)
        return nullptr;
    VykArray* out = vyk_vec4array_new(2);
    const int n = vyk_array_count(set->observations);
    for (int i = 0; out && i < n; ++i) {
        const VykMarkerObservation& o = observation_at(set, i);
        if (o.view == view && count_of(set, o.marker) > 1)
            vyk_vec4array_append(out, &position_of(set, o.marker));
    }
    return out;
}

VykPtrArray* vyk_markerset_common_markers(const VykMarkerSet* a, const VykMarkerSet* b)
{
    if (!a || !b)
        return nullptr;
    return vyk_strhash_intersect(a->names, b->names);
}

int vyk_markerset_align(const VykMarkerSet* a, const VykMarkerSet* b, const VykPtrArray* names, VykMat4* out)
{
    if (!out)
        return 0;
    *out = VykMat4 { { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } };
    if (!a || !b || !names || vyk_ptrarray_count(names) == 0)
        return 0;
    std::vector<VykVec3> from, to;
    for (int i = 0; i < vyk_ptrarray_count(names); ++i) {
        const char* name = static_cast<const char*>(vyk_ptrarray_get(names, i));
        VykVec4 pa, pb;
        if (vyk_markerset_marker_position(a, name, &pa) != 1
            || vyk_markerset_marker_position(b, name, &pb) != 1)
            continue;
        // A marker whose position cannot be dehomogenised in either set is left out.
        if (!vyk_vec4_dehomogenize(&pa) || !vyk_vec4_dehomogenize(&pb))
            continue;
        from.push_back({ pa.x, pa.y, pa.z });
        to.push_back({ pb.x, pb.y, pb.z });
    }
    // At least three usable markers are required.
    if (from.size() <= 2)
        return 0;
    VykMat3 R;
    VykVec3 t;
    // a's points are the source and b's the target of the fitted rotation and translation.
    if (!vyk_absolute_orientation(&R, &t, static_cast<int>(from.size()), from.data(), to.data()))
        return 0;
    // R, stored by columns, fills the upper left 3 x 3 of the column-major 4 x 4; t goes into
    // column 3, elements 12 to 14.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out->m[4 * c + r] = R.m[3 * c + r];
    out->m[12] = t.x;
    out->m[13] = t.y;
    out->m[14] = t.z;
    return 1;
}

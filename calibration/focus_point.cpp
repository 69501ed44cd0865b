/*
 * Finds the least-squares point nearest the optical axes of a set of cameras, stored as 4x4
 * matrices in an array by add_camera. compute inverts each camera and turns its frame's x and y
 * axes into two planes through the centre, then solves 3x3 normal equations for the point nearest
 * all planes. The point and valid flag stay in the record for axis_point.
 */
#include "calibration/focus_point.h"

#include "libvyk/array.h"
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"

namespace {

// The camera's frame in world coordinates; false when the matrix cannot be inverted.
bool camera_frame(const VykMat4* camera, VykMat4* frame)
{
    *frame = *camera;
    return vyk_mat4_invert(frame) == 1;
}

// Normal is the unit xyz of column c; offset is minus its dot with the centre column, a dot that
// also adds column c's w times the centre's w.
void plane_of_column(const VykMat4* frame, int c, VykVec4* out)
{
    VykVec4 column, centre;
    vyk_mat4_get_column(frame, c, &column);
    vyk_mat4_get_column(frame, 3, &centre);
    VykVec3 n { column.x, column.y, column.z };
    vyk_vec3_normalize(&n);
    const VykVec4 normal { n.x, n.y, n.z, column.w };
    *out = VykVec4 { n.x, n.y, n.z, -vyk_vec4_dot(&normal, &centre) };
}

const VykMat4* camera_at(const VykFocusPoint* focus, int index)
{
    return static_cast<const VykMat4*>(vyk_array_at(focus->cameras, index));
}

} // namespace

VykFocusPoint* vyk_focuspoint_new(void)
{
    VykFocusPoint* focus = static_cast<VykFocusPoint*>(vyk_mem_calloc(sizeof(VykFocusPoint)));
    if (!focus)
        return nullptr;
    focus->cameras = vyk_array_new(sizeof(VykMat4), 2);
    if (!focus->cameras) {
        vyk_mem_free(focus);
        return nullptr;
    }
    return focus;
}

void vyk_focuspoint_free(VykFocusPoint* focus)
{
    if (!focus)
        return;
    vyk_array_free(focus->cameras);
    vyk_mem_free(focus);
}

int vyk_focuspoint_camera_count(const VykFocusPoint* focus)
{
    return focus ? vyk_array_count(focus->cameras) : 0;
}

int vyk_focuspoint_add_camera(VykFocusPoint* focus, const VykMat4* camera)
{
    // Returns the new camera's index, 0 for the first, or -1 when an argument is null or the
    // append fails.
    if (!focus || !camera || !vyk_array_append(focus->cameras, camera))
        return -1;
    return vyk_array_count(focus->cameras) - 1;
}

int vyk_focuspoint_compute(VykFocusPoint* focus, VykVec3* out)
{
    if (!focus)
        return 0;
    const int count = vyk_array_count(focus->cameras);
    // Counts uninvertible cameras too, which the loop skips, so two cameras can still leave A
    // singular.
    if (count < 2)
        return 0;
    VykMat3 A;
    vyk_mat3_zero(&A);
    // A sums n n^T and b sums d n over planes (n, d); solving A p = -b minimises the sum of (n . p
    // + d)^2.
    VykVec3 b { 0.0, 0.0, 0.0 };
    for (int i = 0; i < count; ++i) {
        VykMat4 frame;
        if (!camera_frame(camera_at(focus, i), &frame))
            continue;
        // The x and y planes of a camera meet in its optical axis.
        for (int c = 0; c < 2; ++c) {
            VykVec4 plane;
            plane_of_column(&frame, c, &plane);
            const VykVec3 n { plane.x, plane.y, plane.z };
            vyk_mat3_add_outer_self(&A, &n);
            vyk_vec3_add_plane(&b, &plane);
        }
    }
    vyk_vec3_negate(&b);
    // Too few usable cameras leave A singular; the point is then zeroed and marked invalid.
    if (vyk_mat3_invert(&A)) {
        vyk_vec3_mul_mat3(&focus->point, &A, &b);
        focus->valid = 1;
    } else {
        vyk_vec3_zero(&focus->point);
        focus->valid = 0;
    }
    if (out)
        *out = focus->point;
    return focus->valid;
}

void vyk_focuspoint_set(VykFocusPoint* focus, const VykVec3* point)
{
    if (!focus || !point)
        return;
    focus->point = *point;
    focus->valid = 1;
}

void vyk_focuspoint_axis_point(const VykFocusPoint* focus, int index, VykVec3* out)
{
    // Leaves out untouched on a rejected argument, an invalid point or an uninvertible camera.
    if (!focus || !out || !focus->valid || index < 0 || index >= vyk_array_count(focus->cameras))
        return;
    VykMat4 frame;
    if (!camera_frame(camera_at(focus, index), &frame))
        return;
    VykVec3 centre, z, d;
    vyk_mat4_get_column_vec3(&frame, 3, &centre);
    vyk_mat4_get_column_vec3(&frame, 2, &z);
    vyk_vec3_sub(&d, &focus->point, &centre);
    // Gives centre + z (d . z), the point's projection onto the line along column 2.
    vyk_vec3_scale(&z, vyk_vec3_dot(&d, &z));
    vyk_vec3_add(out, &centre, &z);
}

void vyk_focuspoint_axis_plane(const VykMat4* camera, int c, VykVec4* out)
{
    if (!camera || !out || c < 0 || c > 2)
        return;
    VykMat4 frame;
    // Here out is zeroed rather than left as it was.
    if (!camera_frame(camera, &frame)) {
        vyk_vec4_zero(out);
        return;
    }
    plane_of_column(&frame, c, out);
}

void vyk_mat3_add_outer_self(VykMat3* M, const VykVec3* v)
{
    if (M && v)
        vyk_mat3_add_outer(M, v, v);
}

void vyk_vec3_add_plane(VykVec3* accumulator, const VykVec4* plane)
{
    if (!accumulator || !plane)
        return;
    accumulator->x += plane->w * plane->x;
    accumulator->y += plane->w * plane->y;
    accumulator->z += plane->w * plane->z;
}

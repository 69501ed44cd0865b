#include "libvyk/view.h"

#include "libvyk/debug.h"
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/quat.h"
#include "libvyk/stream.h"
#include "libvyk/stream_file.h"
#include "libvyk/vec.h"
#include "libvyk/vec2.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double kTiny = 1e-8;
constexpr double kPi = 3.14159265358979323846;

constexpr VykView kDefaultView
    = { { 0.0, 0.0, 0.0, 1.0 }, { 0.0, 0.0, 0.0 }, 0.7853981633974483, 0.0, 20000.0 };

double clamp_unit(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

double focal_factor(const VykView* view)
{
    return 1.0 / std::tan(view->fovy / 2.0);
}

void rotation_matrix(const VykView* view, VykMat3* R)
{
    vyk_mat3_identity(R);
    vyk_mat3_rotate_quat(R, &view->rotation);
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Parses exactly count numbers separated by white space, in the C locale whatever the process
// locale; anything else on the line fails.
bool parse_numbers(const char* line, double* values, int count)
{
    const char* p = line;
    const char* end = line;
    while (*end)
        ++end;
    for (int i = 0; i < count; ++i) {
        while (p < end && is_space(*p))
            ++p;
        if (p < end && *p == '+')
            ++p;
        const auto result = std::from_chars(p, end, values[i]);
        if (result.ec != std::errc())
            return false;
        p = result.ptr;
        if (p < end && !is_space(*p))
            return false;
    }
    while (p < end && is_space(*p))
        ++p;
    return p == end;
}

} // namespace

VykView* vyk_view_new()
{
    auto* view = static_cast<VykView*>(vyk_mem_alloc(sizeof(VykView)));
    if (view)
        *view = kDefaultView;
    return view;
}

VykView* vyk_view_clone(const VykView* view)
{
    if (!view)
        return nullptr;
    auto* copy = static_cast<VykView*>(vyk_mem_alloc(sizeof(VykView)));
    if (copy)
        *copy = *view;
    return copy;
}

void vyk_view_free(VykView* view)
{
    vyk_mem_free(view);
}

void vyk_view_copy(VykView* dst, const VykView* src)
{
    if (dst && src)
        *dst = *src;
}

void vyk_view_set_rotation(VykView* view, const VykQuat* q)
{
    if (view && q)
        view->rotation = *q;
}

void vyk_view_get_rotation(const VykView* view, VykQuat* q)
{
    if (view && q)
        *q = view->rotation;
}

void vyk_view_set_translation(VykView* view, const VykVec3* t)
{
    if (view && t)
        view->translation = *t;
}

void vyk_view_get_translation(const VykView* view, VykVec3* t)
{
    if (view && t)
        *t = view->translation;
}

VykView* vyk_view_set_fovy(VykView* view, double fovy)
{
    if (view)
        view->fovy = fovy;
    return view;
}

VykView* vyk_view_set_fovy_from_intrinsics(VykView* view, const VykMat3* K)
{
    if (view && K)
        view->fovy = 2.0 * std::atan(K->m[7] / K->m[4]);
    return view;
}

void vyk_view_set_clip(VykView* view, double znear, double zfar)
{
    if (!view)
        return;
    view->znear = znear;
    view->zfar = zfar;
}

double vyk_view_get_fovy(const VykView* view)
{
    return view ? view->fovy : 0.0;
}

double vyk_view_get_znear(const VykView* view)
{
    return view ? view->znear : 0.0;
}

double vyk_view_get_zfar(const VykView* view)
{
    return view ? view->zfar : 0.0;
}

void vyk_view_get_rotation_matrix(const VykView* view, VykMat3* out)
{
    if (view)
        rotation_matrix(view, out);
}

void vyk_view_get_modelview(const VykView* view, VykMat4* out)
{
    if (!view)
        return;
    vyk_mat4_identity(out);
    vyk_mat4_translate_vec3(out, &view->translation);
    vyk_mat4_rotate_quat(out, &view->rotation);
}

void vyk_view_get_camera_matrix(const VykView* view, VykMat4* out)
{
    if (!view)
        return;
    VykMat4 mv;
    vyk_view_get_modelview(view, &mv);
    const double f = focal_factor(view);
    // diag(f, f, -1, 1) · MV scales the rows.
    for (int c = 0; c < 4; ++c) {
        mv.m[4 * c] *= f;
        mv.m[4 * c + 1] *= f;
        mv.m[4 * c + 2] = -mv.m[4 * c + 2];
    }
    *out = mv;
}

void vyk_view_get_intrinsic_matrix(const VykView* view, VykMat3* out)
{
    if (!view)
        return;
    const double f = focal_factor(view);
    const VykVec3 d = { f, f, -1.0 };
    vyk_mat3_diagonal(out, &d);
}

void vyk_view_get_pixel_matrix(const VykView* view, int width, int height, VykMat4* out)
{
    vyk_view_get_pixel_matrix_aspect(view, width, height, 1.0, out);
}

void vyk_view_get_pixel_matrix_aspect(
    const VykView* view, int width, int height, double pixel_aspect, VykMat4* out)
{
    if (!view)
        return;
    VykMat4 viewport, projection, mv;
    vyk_mat4_viewport(&viewport, width, height);
    vyk_mat4_perspective(
        &projection, view->fovy, view->znear, view->zfar, double(width) * pixel_aspect / double(height));
    vyk_view_get_modelview(view, &mv);
    vyk_mat4_mul(out, &viewport, &projection);
    vyk_mat4_mul(out, out, &mv);
}

void vyk_view_get_image_matrix(const VykView*, double width, double height, double aspect, VykMat4* out)
{
    vyk_mat4_zero(out);
    out->m[0] = width / 2.0 / aspect;
    out->m[5] = -height / 2.0;
    out->m[8] = width / 2.0;
    out->m[9] = height / 2.0;
    out->m[10] = 1.0;
    out->m[11] = 1.0;
}

void vyk_view_get_position(const VykView* view, VykVec3* out)
{
    if (!view)
        return;
    VykMat3 R;
    rotation_matrix(view, &R);
    vyk_mat3_transpose(&R);
    vyk_vec3_mul_mat3(out, &R, &view->translation);
    vyk_vec3_negate(out);
}

void vyk_view_baseline(const VykView* a, const VykView* b, VykVec3* out)
{
    if (!a || !b)
        return;
    VykVec3 ca, cb;
    vyk_view_get_position(a, &ca);
    vyk_view_get_position(b, &cb);
    vyk_vec3_sub(out, &cb, &ca);
}

void vyk_view_translate(VykView* view, const VykVec3* v)
{
    if (view && v)
        vyk_vec3_add(&view->translation, &view->translation, v);
}

void vyk_view_apply_transform(VykView* view, const VykMat3* M)
{
    if (!view || !M)
        return;
    VykMat4 A, W;
    vyk_mat4_from_mat3(&A, M);
    vyk_view_get_modelview(view, &W);
    // A non-invertible M leaves the view as it was rather than half transformed.
    if (!vyk_mat4_invert(&W))
        return;
    vyk_mat4_mul(&W, &A, &W);
    if (!vyk_mat4_invert(&W))
        return;
    vyk_quat_from_mat4(&view->rotation, &W);
    view->translation = { W.m[12], W.m[13], W.m[14] };
}

void vyk_view_get_fundamental(const VykView* a, const VykView* b, VykMat3* out)
{
    if (!a || !b)
        return;
    VykMat4 Ca, Cb, T;
    vyk_view_get_camera_matrix(a, &Ca);
    vyk_view_get_camera_matrix(b, &Cb);
    vyk_mat3_zero(out);
    if (!vyk_mat4_invert(&Ca))
        return;
    vyk_mat4_mul(&T, &Cb, &Ca);
    const VykVec3 t = { T.m[12], T.m[13], T.m[14] };
    VykMat3 skew, N;
    vyk_mat3_skew(&skew, &t);
    vyk_mat3_from_mat4(&N, &T);
    vyk_mat3_mul(out, &skew, &N);
    const double norm = vyk_mat3_norm(out);
    // Views that share their centre give the zero matrix, not NaN.
    if (norm >= kTiny)
        vyk_mat3_scale(out, 1.0 / norm, out);
    else
        vyk_mat3_zero(out);
}

int vyk_view_epipole(const VykView* a, const VykView* b, VykVec3* out)
{
    if (!a || !b || !out)
        return 0;
    VykMat4 Ca;
    VykVec3 cb, p;
    vyk_view_get_camera_matrix(a, &Ca);
    vyk_view_get_position(b, &cb);
    vyk_vec3_transform(&p, &Ca, &cb);
    if (std::fabs(p.z) >= kTiny) {
        *out = { p.x / p.z, p.y / p.z, 1.0 };
        return 1;
    }
    *out = p;
    VykVec2 xy = { p.x, p.y };
    if (vyk_vec2_length(&xy) < kTiny)
        return 0;
    if (p.z < 0)
        xy = { -xy.x, -xy.y };
    vyk_vec2_normalize(&xy);
    *out = { xy.x, xy.y, 0.0 };
    return 1;
}

double vyk_view_z_alignment(const VykView* a, const VykView* b)
{
    if (!a || !b)
        return 0.0;
    VykMat3 Ra, Rb;
    rotation_matrix(a, &Ra);
    rotation_matrix(b, &Rb);
    return Ra.m[6] * Rb.m[6] + Ra.m[7] * Rb.m[7] + Ra.m[8] * Rb.m[8];
}

int vyk_view_is_parallel(const VykView* a, const VykView* b)
{
    if (!a || !b)
        return 0;
    return std::fabs(1.0 - std::fabs(vyk_view_z_alignment(a, b))) < kTiny;
}

double vyk_view_z_angle(const VykView* a, const VykView* b)
{
    if (!a || !b)
        return 0.0;
    return std::acos(clamp_unit(vyk_view_z_alignment(a, b)));
}

void vyk_view_interpolate(VykView* out, const VykView* a, const VykView* b, double t)
{
    if (!out || !a || !b)
        return;
    const VykView va = *a, vb = *b;
    vyk_vec3_lerp(&out->translation, &va.translation, &vb.translation, t);
    vyk_quat_slerp(&out->rotation, &va.rotation, &vb.rotation, t);
    out->fovy = (1.0 - t) * va.fovy + t * vb.fovy;
    out->znear = (1.0 - t) * va.znear + t * vb.znear;
    out->zfar = (1.0 - t) * va.zfar + t * vb.zfar;
}

int vyk_view_write_text(const VykView* view, VykStream* stream)
{
    if (!view || !stream)
        return 0;
    const VykQuat& q = view->rotation;
    const VykVec3& t = view->translation;
    int ok = vyk_stream_printf(stream, "# rotation\n%f %f %f %f\n", q.x, q.y, q.z, q.w);
    ok &= vyk_stream_printf(stream, "# translation\n%f %f %f\n", t.x, t.y, t.z);
    ok &= vyk_stream_printf(stream, "# fovy\n%f\n", view->fovy);
    ok &= vyk_stream_printf(stream, "# znear zfar\n%f %f\n", view->znear, view->zfar);
    return ok ? 1 : 0;
}

VykView* vyk_view_read_text(VykStream* stream)
{
    if (!stream)
        return nullptr;
    // Value lines in order: rotation, translation, fovy, znear and zfar.
    static constexpr int kCounts[4] = { 4, 3, 1, 2 };
    double values[10];
    int line_index = 0, value_index = 0;
    char line[256];
    while (line_index < 4) {
        if (vyk_stream_read_line(stream, line, sizeof line) <= 0)
            return nullptr;
        if (line[0] == '#')
            continue;
        if (!parse_numbers(line, values + value_index, kCounts[line_index]))
            return nullptr;
        value_index += kCounts[line_index];
        ++line_index;
    }
    VykView* view = vyk_view_new();
    if (!view)
        return nullptr;
    view->rotation = { values[0], values[1], values[2], values[3] };
    view->translation = { values[4], values[5], values[6] };
    view->fovy = values[7];
    view->znear = values[8];
    view->zfar = values[9];
    return view;
}

int vyk_view_save(const VykView* view, const char* path)
{
    if (!view || !path)
        return 0;
    // Written beside the target and renamed over it only when complete.
    VykStream* stream = vyk_filestream_open_replace(path);
    if (!stream)
        return 0;
    if (!vyk_view_write_text(view, stream)) {
        vyk_filestream_close(stream);
        return 0;
    }
    return vyk_filestream_commit(stream);
}

VykView* vyk_view_load(const char* path)
{
    if (!path)
        return nullptr;
    VykStream* stream = vyk_filestream_open(path, 0);
    if (!stream)
        return nullptr;
    VykView* view = vyk_view_read_text(stream);
    vyk_filestream_close(stream);
    return view;
}

void vyk_view_print(const VykView* view)
{
    if (!view)
        return;
    const VykVec4 q = { view->rotation.x, view->rotation.y, view->rotation.z, view->rotation.w };
    vyk_debug_print("View in camera coordinates:\n");
    vyk_debug_print("Rotation as a unit quaternion:\n");
    vyk_vec4_print(&q);
    vyk_debug_print("Translation:\n");
    vyk_vec3_print(&view->translation);
    vyk_debug_print(
        "Vertical field of view: %f (degrees) [%f (radians)]\n", view->fovy * 180.0 / kPi, view->fovy);
    vyk_debug_print("Z depth clipping range:\n");
    vyk_debug_print("near: %f, far: %f\n", view->znear, view->zfar);
}

#include "calibration/calib_record.h"

#include "libvyk/chunk.h"
#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/quat.h"
#include "libvyk/stream.h"
#include "libvyk/vec_array.h"
#include "libvyk/view.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr uint32_t kCameraSize = 8 + 1 + 32 * 8; // 265
constexpr uint32_t kMarksSize = 8 + 4 * (1 + 5 * 8); // 172
constexpr uint32_t kErrorSize = 16;
constexpr int64_t kPairBytes = 5 * 8; // 2 + 3 doubles
constexpr int64_t kEllipsePairBytes = 10 * 8; // 2 ellipses

void free_pairs(VykCalib* calib)
{
    vyk_mem_free(calib->pair_image);
    vyk_mem_free(calib->pair_model);
    calib->pair_image = nullptr;
    calib->pair_model = nullptr;
    calib->pair_count = 0;
}

void free_ellipses(VykCalib* calib)
{
    vyk_mem_free(calib->ellipse_image);
    vyk_mem_free(calib->ellipse_model);
    calib->ellipse_image = nullptr;
    calib->ellipse_model = nullptr;
    calib->ellipse_count = 0;
}

template <typename T> T* copy_block(const T* source, int count)
{
    const size_t bytes = sizeof(T) * static_cast<size_t>(count);
    T* block = static_cast<T*>(vyk_mem_alloc(bytes));
    if (block)
        vyk_mem_copy(block, source, bytes);
    return block;
}

bool finite_all(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Reads n doubles and checks that the stream delivered them and that they are finite numbers.
bool read_doubles(VykStream* s, double* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = vyk_stream_read_double(s);
    return !vyk_stream_error(s) && finite_all(v, n);
}

bool read_ellipse(VykStream* s, VykEllipse* e)
{
    return vyk_ellipse_read(e, s) && finite_all(&e->axes.x, 5);
}

bool read_camera(VykCalib* calib, VykStream* s)
{
    calib->calibrated = vyk_stream_read_u8(s);
    return read_doubles(s, calib->intrinsic.m, 16) && read_doubles(s, calib->pose.m, 16);
}

bool read_marks(VykCalib* calib, VykStream* s)
{
    for (int k = 0; k < 4; ++k) {
        calib->mark_present[k] = vyk_stream_read_u8(s);
        if (!read_doubles(s, &calib->mark_image[k].x, 2) || !read_doubles(s, &calib->mark_model[k].x, 3))
            return false;
    }
    return true;
}

bool read_pairs(VykCalib* calib, VykStream* s, uint32_t size)
{
    free_pairs(calib);
    if (size < 12)
        return false;
    const int32_t n = vyk_stream_read_s32(s);
    if (vyk_stream_error(s) || n < 0 || 12 + kPairBytes * n != static_cast<int64_t>(size))
        return false;
    if (n == 0)
        return true;
    // The size check above ties n to bytes that exist in the stream, so the blocks are bounded.
    auto* image = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * static_cast<size_t>(n)));
    auto* model = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * static_cast<size_t>(n)));
    calib->pair_image = image;
    calib->pair_model = model;
    if (!image || !model)
        return false;
    calib->pair_count = n;
    for (int i = 0; i < n; ++i)
        if (!read_doubles(s, &image[i].x, 2))
            return false;
    for (int i = 0; i < n; ++i)
        if (!read_doubles(s, &model[i].x, 3))
            return false;
    return true;
}

bool read_ellipses(VykCalib* calib, VykStream* s, uint32_t size)
{
    free_ellipses(calib);
    if (size < 12)
        return false;
    const int32_t m = vyk_stream_read_s32(s);
    if (vyk_stream_error(s) || m < 0 || 12 + kEllipsePairBytes * m != static_cast<int64_t>(size))
        return false;
    if (m == 0)
        return true;
    auto* image = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse) * static_cast<size_t>(m)));
    auto* model = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse) * static_cast<size_t>(m)));
    calib->ellipse_image = image;
    calib->ellipse_model = model;
    if (!image || !model)
        return false;
    calib->ellipse_count = m;
    for (int i = 0; i < m; ++i)
        if (!read_ellipse(s, &image[i]))
            return false;
    for (int i = 0; i < m; ++i)
        if (!read_ellipse(s, &model[i]))
            return false;
    return true;
}

bool write_leaf_header(uint32_t tag, int64_t size, VykStream* s)
{
    if (size > UINT32_MAX)
        return false;
    VykChunk leaf { tag, static_cast<uint32_t>(size), 0, 0 };
    return vyk_chunk_write_header(&leaf, s) != 0;
}

bool write_doubles(VykStream* s, const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!vyk_stream_write_double(s, v[i]))
            return false;
    return true;
}

bool write_leaves(const VykCalib* c, VykStream* s)
{
    if (!write_leaf_header(VYK_CHUNK_CALIB_CAMERA, kCameraSize, s)
        || !vyk_stream_write_u8(s, static_cast<uint8_t>(c->calibrated & 0xff)) || !write_doubles(s, c->intrinsic.m, 16)
        || !write_doubles(s, c->pose.m, 16))
        return false;
    if (!write_leaf_header(VYK_CHUNK_CALIB_MARKS, kMarksSize, s))
        return false;
    for (int k = 0; k < 4; ++k)
        if (!vyk_stream_write_u8(s, static_cast<uint8_t>(c->mark_present[k] & 0xff))
            || !write_doubles(s, &c->mark_image[k].x, 2) || !write_doubles(s, &c->mark_model[k].x, 3))
            return false;
    const int n = c->pair_count > 0 ? c->pair_count : 0;
    if (!write_leaf_header(VYK_CHUNK_CALIB_PAIRS, 12 + kPairBytes * n, s) || !vyk_stream_write_s32(s, n))
        return false;
    for (int i = 0; i < n; ++i)
        if (!write_doubles(s, &c->pair_image[i].x, 2))
            return false;
    for (int i = 0; i < n; ++i)
        if (!write_doubles(s, &c->pair_model[i].x, 3))
            return false;
    if (!write_leaf_header(VYK_CHUNK_CALIB_ERROR, kErrorSize, s) || !vyk_stream_write_double(s, c->mean_error))
        return false;
    const int m = c->ellipse_count > 0 ? c->ellipse_count : 0;
    if (!write_leaf_header(VYK_CHUNK_CALIB_ELLIPSES, 12 + kEllipsePairBytes * m, s) || !vyk_stream_write_s32(s, m))
        return false;
    for (int i = 0; i < m; ++i)
        if (!vyk_ellipse_write(&c->ellipse_image[i], s))
            return false;
    for (int i = 0; i < m; ++i)
        if (!vyk_ellipse_write(&c->ellipse_model[i], s))
            return false;
    return true;
}

} // namespace

VykCalib* vyk_calib_new(void)
{
    auto* calib = static_cast<VykCalib*>(vyk_mem_calloc(sizeof(VykCalib)));
    if (!calib)
        return nullptr;
    vyk_mat4_identity(&calib->intrinsic);
    vyk_mat4_identity(&calib->pose);
    calib->mean_error = std::numeric_limits<double>::infinity();
    return calib;
}

int vyk_calib_free(VykCalib* calib)
{
    if (!calib)
        return 0;
    // The arrays are freed whatever the counts say, so a record left by a failed read goes
    // completely.
    free_pairs(calib);
    free_ellipses(calib);
    vyk_mem_free(calib);
    return 1;
}

VykCalib* vyk_calib_duplicate(const VykCalib* calib)
{
    if (!calib)
        return nullptr;
    auto* copy = static_cast<VykCalib*>(vyk_mem_alloc(sizeof(VykCalib)));
    if (!copy)
        return nullptr;
    *copy = *calib;
    copy->pair_image = nullptr;
    copy->pair_model = nullptr;
    copy->ellipse_image = nullptr;
    copy->ellipse_model = nullptr;
    copy->pair_count = 0;
    copy->ellipse_count = 0;
    if (calib->pair_count > 0) {
        copy->pair_image = copy_block(calib->pair_image, calib->pair_count);
        copy->pair_model = copy_block(calib->pair_model, calib->pair_count);
        if (!copy->pair_image || !copy->pair_model) {
            vyk_calib_free(copy);
            return nullptr;
        }
        copy->pair_count = calib->pair_count;
    }
    if (calib->ellipse_count > 0) {
        copy->ellipse_image = copy_block(calib->ellipse_image, calib->ellipse_count);
        copy->ellipse_model = copy_block(calib->ellipse_model, calib->ellipse_count);
        if (!copy->ellipse_image || !copy->ellipse_model) {
            vyk_calib_free(copy);
            return nullptr;
        }
        copy->ellipse_count = calib->ellipse_count;
    }
    return copy;
}

VykArray* vyk_calib_image_points(const VykCalib* calib)
{
    if (!calib)
        return nullptr;
    VykArray* points = vyk_vec2array_new(calib->pair_count);
    if (!points)
        return nullptr;
    for (int i = 0; i < calib->pair_count; ++i)
        vyk_vec2array_append(points, &calib->pair_image[i]);
    return points;
}

VykArray* vyk_calib_model_points(const VykCalib* calib)
{
    if (!calib)
        return nullptr;
    VykArray* points = vyk_vec3array_new(calib->pair_count);
    if (!points)
        return nullptr;
    for (int i = 0; i < calib->pair_count; ++i)
        vyk_vec3array_append(points, &calib->pair_model[i]);
    return points;
}

void vyk_calib_get_camera(const VykCalib* calib, VykMat3* A, VykMat3* R, VykVec3* t)
{
    if (!calib)
        return;
    vyk_mat3_from_mat4(A, &calib->intrinsic);
    vyk_mat3_from_mat4(R, &calib->pose);
    *t = { calib->pose.m[12], calib->pose.m[13], calib->pose.m[14] };
}

void vyk_calib_set_camera(VykCalib* calib, const VykMat3* A, const VykMat3* R, const VykVec3* t)
{
    if (!calib)
        return;
    vyk_mat4_from_mat3(&calib->intrinsic, A);
    vyk_mat4_from_mat3(&calib->pose, R);
    calib->pose.m[12] = t->x;
    calib->pose.m[13] = t->y;
    calib->pose.m[14] = t->z;
}

void vyk_calib_matrix(const VykCalib* calib, VykMat4* out)
{
    if (calib && calib->calibrated)
        vyk_mat4_mul(out, &calib->intrinsic, &calib->pose);
    else
        vyk_mat4_identity(out);
}

void vyk_calib_scale(VykCalib* calib, double f)
{
    if (!calib)
        return;
    // diag(f, f, 1, 1) x intrinsic scales rows 0 and 1.
    for (int c = 0; c < 4; ++c) {
        calib->intrinsic.m[4 * c] *= f;
        calib->intrinsic.m[4 * c + 1] *= f;
    }
    for (int k = 0; k < 4; ++k)
        if (calib->mark_present[k]) {
            calib->mark_image[k].x *= f;
            calib->mark_image[k].y *= f;
        }
    for (int i = 0; i < calib->pair_count; ++i) {
        calib->pair_image[i].x *= f;
        calib->pair_image[i].y *= f;
    }
    for (int i = 0; i < calib->ellipse_count; ++i)
        vyk_ellipse_scale(&calib->ellipse_image[i], f);
}

double vyk_calib_fov(const VykCalib* calib)
{
    if (!calib || !calib->calibrated)
        return 0.0;
    return 2.0 * std::atan(-calib->intrinsic.m[8] / calib->intrinsic.m[0]);
}

int vyk_calib_to_view(const VykCalib* calib, VykView* view)
{
    if (!calib || calib->calibrated != 1 || !view)
        return 0;
    VykQuat q;
    vyk_quat_from_mat4(&q, &calib->pose);
    vyk_view_set_rotation(view, &q);
    const VykVec3 t { calib->pose.m[12], calib->pose.m[13], calib->pose.m[14] };
    vyk_view_set_translation(view, &t);
    VykMat3 K;
    vyk_mat3_from_mat4(&K, &calib->intrinsic);
    vyk_view_set_fovy_from_intrinsics(view, &K);
    return 1;
}

int vyk_calib_read(VykCalib* calib, VykStream* stream)
{
    if (!calib || !stream)
        return 0;
    VykChunk chunk;
    if (!vyk_chunk_open(&chunk, VYK_CHUNK_CALIB, stream))
        return 0;
    calib->mean_error = 0.0;
    unsigned seen = 0;
    while (vyk_chunk_next(&chunk, stream)) {
        if (vyk_stream_progress_cancelled(stream))
            return 0;
        const uint32_t tag = chunk.tag, size = chunk.size;
        unsigned bit = 0;
        bool ok = true;
        switch (tag) {
        case VYK_CHUNK_CALIB_CAMERA:
            bit = 1;
            ok = !(seen & bit) && size == kCameraSize && read_camera(calib, stream);
            break;
        case VYK_CHUNK_CALIB_MARKS:
            bit = 2;
            ok = !(seen & bit) && size == kMarksSize && read_marks(calib, stream);
            break;
        case VYK_CHUNK_CALIB_PAIRS:
            bit = 4;
            ok = !(seen & bit) && read_pairs(calib, stream, size);
            break;
        case VYK_CHUNK_CALIB_ELLIPSES:
            bit = 8;
            ok = !(seen & bit) && read_ellipses(calib, stream, size);
            break;
        case VYK_CHUNK_CALIB_ERROR: {
            bit = 16;
            ok = !(seen & bit) && size == kErrorSize;
            if (ok) {
                // +infinity is the error of a record that was never calibrated.
                calib->mean_error = vyk_stream_read_double(stream);
                ok = !std::isnan(calib->mean_error) && calib->mean_error != -std::numeric_limits<double>::infinity();
            }
            break;
        }
        default:
            break;
        }
        seen |= bit;
        if (!ok || vyk_stream_error(stream))
            return 0;
    }
    // A cursor short of the end marks a child that did not fit its container.
    if (chunk.cursor != chunk.end)
        return 0;
    return vyk_chunk_skip(&chunk, stream);
}

int vyk_calib_write(const VykCalib* calib, VykStream* stream)
{
    if (!calib || !stream)
        return 0;
    if ((calib->pair_count > 0 && (!calib->pair_image || !calib->pair_model))
        || (calib->ellipse_count > 0 && (!calib->ellipse_image || !calib->ellipse_model)))
        return 0;
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, VYK_CHUNK_CALIB, stream) || !write_leaves(calib, stream))
        return 0;
    return vyk_chunk_end(&chunk, stream);
}

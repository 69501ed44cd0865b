#include "calibration/camera.h"

#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/vec.h"

namespace {

void dehomogenized_xy(const VykVec3* p, VykVec2* out)
{
    VykVec3 q = *p;
    vyk_vec3_dehomogenize(&q);
    *out = VykVec2 { q.x, q.y };
}

} // namespace

VykCamera* vyk_camera_new(void)
{
    VykCamera* camera = static_cast<VykCamera*>(vyk_mem_alloc(sizeof(VykCamera)));
    if (!camera)
        return nullptr;
    vyk_mat3_identity(&camera->K);
    vyk_mat3_identity(&camera->R);
    vyk_vec3_zero(&camera->t);
    return camera;
}

void vyk_camera_free(VykCamera* camera)
{
    vyk_mem_free(camera);
}

void vyk_camera_projection(const VykCamera* camera, VykMat4* out)
{
    if (!camera || !out)
        return;
    VykMat4 K, Rt;
    vyk_mat4_from_mat3(&K, &camera->K);
    vyk_mat4_from_mat3(&Rt, &camera->R);
    vyk_mat4_set_column_vec3(&Rt, 3, &camera->t);
    vyk_mat4_mul(out, &K, &Rt);
}

void vyk_camera_get(const VykCamera* camera, VykMat3* K, VykMat3* R, VykVec3* t)
{
    if (!camera)
        return;
    if (K)
        *K = camera->K;
    if (R)
        *R = camera->R;
    if (t)
        *t = camera->t;
}

void vyk_camera_set_pose(VykCamera* camera, const VykMat3* R, const VykVec3* t)
{
    if (!camera || !R || !t)
        return;
    camera->R = *R;
    camera->t = *t;
}

void vyk_camera_copy_mat3(VykMat3* out, const VykMat3* in)
{
    if (out && in)
        *out = *in;
}

VykCamera* vyk_camera_set_focal(VykCamera* camera, double f)
{
    if (camera) {
        camera->K.m[0] = f;
        camera->K.m[4] = -f;
    }
    return camera;
}

double vyk_camera_focal(const VykCamera* camera)
{
    return camera ? camera->K.m[0] : 0.0;
}

void vyk_camera_project(const VykCamera* camera, const VykVec3* X, VykVec2* out)
{
    if (!camera || !X || !out)
        return;
    VykVec3 p;
    vyk_vec3_mul_mat3(&p, &camera->R, X);
    vyk_vec3_add(&p, &p, &camera->t);
    vyk_vec3_mul_mat3(&p, &camera->K, &p);
    dehomogenized_xy(&p, out);
}

void vyk_camera_project_point4(const VykCamera* camera, const VykVec4* X, VykVec2* out)
{
    if (!camera || !X || !out)
        return;
    VykMat4 P;
    vyk_camera_projection(camera, &P);
    VykVec4 h;
    vyk_vec4_transform(&h, &P, X);
    const VykVec3 p { h.x, h.y, h.z };
    dehomogenized_xy(&p, out);
}

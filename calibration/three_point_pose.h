// Three-point perspective pose: from three model points and their images, the positions of the
// three points in camera coordinates (up to four solutions), by Finsterwalder's method.
//
// Nothing is allocated; the solver keeps no state and is safe from any thread.
#pragma once

#include "libvyk/math_types.h"

struct VykP3pSolutions {
    int count; // 0 to 4
    VykVec3 points[4][3]; // per solution the three model points in camera coordinates
};

// model: three points; image: their pixels; k_inverse: the inverse intrinsic matrix (the
// convention of intrinsics.h), which maps a pixel (u, v, 1) to the direction of its ray.
void vyk_p3p_solve(
    const VykVec3 model[3], const VykVec2 image[3], const VykMat3* k_inverse, VykP3pSolutions* solutions);

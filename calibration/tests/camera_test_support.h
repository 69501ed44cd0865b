// Helpers of the camera tests: what a camera of a known homography sees of the pattern's shapes.
#pragma once

#include "calibration/conic.h"

#include "libvyk/mat3.h"

namespace camera_test {

// Image of an ellipse of the plane under the homography H: the conic H^-T C H^-1, written to out.
// Returns what vyk_conic_to_ellipse returns (1 when the image conic is an ellipse).
inline int map_ellipse(const VykMat3& H, const VykEllipse& e, VykEllipse* out)
{
    VykMat3 C, Hi = H, Hit;
    vyk_ellipse_to_mat3(&C, &e);
    vyk_mat3_invert(&Hi);
    Hit = Hi;
    vyk_mat3_transpose(&Hit);
    vyk_mat3_mul(&C, &Hit, &C);
    vyk_mat3_mul(&C, &C, &Hi);
    double conic[6];
    vyk_conic_from_mat3(conic, &C);
    return vyk_conic_to_ellipse(out, conic);
}

} // namespace camera_test

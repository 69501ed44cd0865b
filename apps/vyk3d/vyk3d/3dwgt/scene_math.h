// The arithmetic of the 3-D scene that needs no OpenGL: texture sizes for the driver, the clipping
// planes from a box, and texture-coordinate edges clipped to a picture before they are drawn.
//
// Plain functions of values; reentrant.
#pragma once

#include "libvyk/math_types.h"

#include <functional>

// The smallest power of two that is at least size (1 for a size of 1 or less), at most limit
// (when limit is positive).
int v3d_texture_side(int size, int limit);

struct V3dTextureFit {
    int width = 0; // the copy's size
    int height = 0;
    double sx = 1.0; // texture-coordinate factors
    double sy = 1.0;
    bool scaled = false; // the texture is scaled into the copy instead of copied into its corner
};

// Finds the copy size for a texture of tw x th: starts at the power-of-two sides (each at most
// maxSize) and, while accepts refuses the size, halves the wider side (the height when they are
// equal). False when not even 1 x 1 is accepted or the texture is empty; out then holds the last
// size asked.
bool v3d_texture_fit(
    int tw, int th, int maxSize, const std::function<bool(int, int)>& accepts, V3dTextureFit* out);

// Clipping planes for a box seen through modelView: a = -zmin and b = -zmax of the transformed
// box; near = min(a, b) but at least 10, far = max(a, b) but at least near. A box with a value
// that is not finite gives 10 and 10.
void v3d_near_far(const VykMat4& modelView, const VykVec3& boxMin, const VykVec3& boxMax, double* znear,
    double* zfar);

// Clips the segment to the rectangle [0, w - 1] x [0, h - 1]; false when nothing of it lies inside
// or a coordinate is not finite. The ends are changed only where they lay outside.
bool v3d_clip_segment(double* x0, double* y0, double* x1, double* y1, int w, int h);

// Software rendering of a textured triangle mesh into an image, as a camera sees it.
//
// v3d_mesh_render_image draws the mesh with a depth buffer, optional directional lighting from the
// vertex normals and bilinear texture lookup, one sample per pixel, through the kernel's triangle
// scan converter, which keeps only triangles whose corners appear counter-clockwise to the camera
// (the outward side of a mesh made by marching cubes) unless the whole drawing fits in 5 x 5
// pixels. Only triangles with every corner in front of the camera are drawn; a triangle with a
// corner at or behind it, or with a corner that is not a number, is left out whole. Depth and
// texture coordinates are interpolated linearly in the image between a triangle's corners.
//
// Ownership: the returned image belongs to the caller (vyk_image_free); the arguments are only
// read. Threads: re-entrant.
#pragma once

#include "libvyk/math_types.h"

struct V3dMesh;
struct VykImage;
struct VykProgress;
struct VykView;

// A new RGBA32 image of width x height: the background colour (red, green, blue in 0..1, alpha 0)
// where nothing was drawn, the surface with alpha 255 elsewhere. texture (optional): a 4-byte
// image with blue in the lowest byte, sampled at the mesh's texture coordinates (0..1, scaled by
// the texture's size minus 1); a sample falling on the last texel column or row adds nothing.
// Lighting is used when both light_direction and light_colour (0..1 per channel) are given: the
// direction is turned by -pi/2 about the x axis and compared with the camera-space vertex normals;
// a surface turned away from the light is black. Without texture and lighting the surface is
// white. Projection: the view's pixel matrix; image points divide by its fourth row. progress is
// advanced and asked for cancellation by the scan; a cancel leaves the rest at the background.
// Null for a null mesh, view or background, a size below 1 or when memory runs out.
VykImage* v3d_mesh_render_image(const V3dMesh* mesh, const VykImage* texture, int width, int height,
    const VykView* view, const VykVec3* light_direction, const VykVec3* light_colour,
    const VykVec3* background, VykProgress* progress);

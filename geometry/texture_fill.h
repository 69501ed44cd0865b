// Painting a mesh's texture atlas from calibrated photographs.
//
// For each photograph the caller supplies three matrices: a pixel matrix (VykMat4; rows 0 to 2 map
// a world point to (x, y, z) with the image point (x / z, y / z) and z growing with the distance in
// front of the camera), a view matrix (world to camera coordinates, camera at the origin; rows 0 to
// 2 are used) and that view matrix's 3 x 3 rotation, for normals. Photographs are 4-byte images
// with blue, green, red and the mask byte (bit 0 silhouette, bit 1 texture on, bit 2 texture off)
// in that byte order. A point at or behind a camera (z below 1e-8) or whose image point is not a
// number takes nothing from that camera.
//
// Normals here point into the object: a triangle's normal is normalize((v2 - v0) x (v1 - v0)) for
// the outward winding of marching cubes, and the cosine of camera j at a point p with normal n is
// ((V p) . (R n)) / |V p|, positive when the camera looks at the outside of the surface.
//
// Depth images hold width x height floats per photograph: 1e20 where no triangle is drawn, else the
// smallest z + 1 of the triangles covering the pixel centre, so a point of depth z counts as seen
// when z - stored < 1 (up to 2 units behind the drawn surface).
//
// Ownership: every array and image belongs to the caller; the builder copies what it is given, is
// freed with v3d_texbuilder_free, and the texture it finishes is the caller's (vyk_image_free).
// Threads: re-entrant; a builder is used by one thread at a time. The depth render runs on the
// calling thread alone, so each photograph's depth image may be a parallel job of its own. The
// weight image (pixels), the vertex colours (vertices), the texture fill and the builder (bands of
// texel rows) and the dilation (rows) run on the calling thread's parallel jobs (within a job, in
// the job itself). Photographs, weight and depth images are only read, each pixel keeps the
// nearest depth and each vertex and texel sums its samples in one fixed order, so the results do
// not depend on the number of workers. Nor on the order of the photographs: the vertex colours
// and the texture fill sum the cameras in an order of their own (by their matrices, then their
// pixels), so the same photographs listed in any order give the same bytes.
#pragma once

#include "libvyk/image.h"
#include "libvyk/math_types.h"

struct VykProgress;
struct V3dTexBuilder;

// Fills depth (width x height floats, rows top to bottom) with the front-facing triangles as the
// pixel matrix sees them (see above). A triangle with a corner at or behind the camera is not
// drawn. Returns 1 when done, 0 when cancelled through progress or for bad arguments.
int v3d_mesh_render_depth(int vertex_count, int triangle_count, const VykVec3* vertices, const int* triangles,
    const VykMat4* pixel_matrix, int width, int height, float* depth, VykProgress* progress);

// Weight image (one byte per pixel, the photograph's size) from the photograph's mask bytes.
// mode != 0: 1 everywhere, 0 where texture off is set, 255 where texture on is set (on wins).
// mode 0: 0 where the silhouette bit is clear, other weights kept. Returns the pixel count; 0 for
// a null image, a photograph not of 4 bytes per pixel or a weight image of another size or depth.
int v3d_mask_from_flags(const VykImage* photograph, VykImage* weight_image, int mode);

// Per vertex a fallback colour from the photographs that see it at a cosine above 0.1, weighted by
// the cosine to the fourth power: colours receives (red, green, blue, 1) per coloured vertex and
// (0, 0, 0, 0) per vertex no photograph colours; vertices left uncoloured take, pass by pass, the
// mean of their coloured ring neighbours until a pass colours none. Also fills the inward unit
// triangle normals and vertex normals (normalised sums of the triangle normals; zero for an
// unused vertex). Arrays: colours 4 doubles per vertex, normals one per vertex or triangle.
void v3d_mesh_sample_colours(int vertex_count, int triangle_count, const VykVec3* vertices,
    const int* triangles, double* colours, VykVec3* vertex_normals, VykVec3* triangle_normals,
    int image_count, const VykImage* const* photographs, const VykMat4* pixel_matrices,
    const VykMat4* view_matrices, const VykMat3* rotations);

// Paints the texture (4 bytes per texel, cleared by the caller) through the texture-coordinate
// triangles (texel units; triangle k of texcoord_triangles stands for triangle k of triangles).
// Every sample (supersampling x supersampling per texel) blends the photographs whose camera sees
// the triangle's centroid and the sample point at a cosine above 0.1, bilinearly, weighted by
// cosine^4 x weight image, and only where the depth test passes; a sample no photograph sees
// takes the interpolated vertex colours. A texel with weight becomes (blue, green, red, 1) of the
// mean of all its samples. Photographs not of 4 bytes per pixel, or whose weight image or depth
// image is missing or of another size, are left out. Returns 1 when done, 0 when cancelled
// (texels already painted stay) or for bad arguments.
int v3d_atlas_render_texture(int texcoord_count, int triangle_count, const VykVec2* texcoords,
    const int* texcoord_triangles, const VykVec3* vertices, const int* triangles, const double* colours,
    const VykVec3* vertex_normals, const VykVec3* triangle_normals, int image_count,
    const VykImage* const* photographs, const VykMat4* pixel_matrices, const VykMat4* view_matrices,
    const VykMat3* rotations, const float* const* depth_images, const VykImage* const* weight_images,
    VykImage* texture, int supersampling, VykProgress* progress);

// Grows the painted area (texels whose fourth byte is non-zero) by passes + extra_passes rings:
// each pass gives every unpainted interior texel (every interior texel when all != 0) the mean of
// its painted 8 neighbours as they were before the pass; in the passes after the first
// passes + 1 a texel with fewer than 8 painted neighbours is darkened by dividing by their count
// plus 1. Finally the border columns and rows repeat their inner neighbours. Progress is set after
// each pass and a cancel stops the passes (the border is copied all the same). Returns 1 when all
// passes ran, 0 when cancelled or for a texture not of 4 bytes per pixel.
int v3d_texture_dilate(VykImage* texture, int all, int passes, int extra_passes, VykProgress* progress);

// ---- Incremental texture ----
//
// The texture of v3d_atlas_render_texture built one photograph at a time, so that only one
// photograph, its weight image and its depth image need to be in memory at once. Every texel
// keeps 4 floats (red, green, blue, weight summed over the photographs; while a photograph is
// added, 4 more hold its own sums, so that a cancel can drop them) and every vertex the sums of its
// fallback colour. A texel that some photograph gives weight becomes the mean of the photographs
// alone; only a texel none gives weight takes the interpolated vertex colours. Fed the same
// photographs in the same order, the builder fills the texels the whole-texture fill fills, in the
// same colours or one more: its means are widened by 1e-5 before truncation, so that the float
// sums do not drop a whole-number mean (a plain colour) by one, where the whole-texture fill's
// double means sometimes do. Texels whose samples are seen only in part (supersampling above 1)
// differ more: the whole-texture fill mixes the vertex colours of their unseen samples in.

// A builder for a texture of width x height texels over the mesh (triangle k of
// texcoord_triangles, in texels, stands for triangle k of triangles); computes the normals.
// supersampling: samples per texel along each axis (<= 0 counts as 1). Null for negative counts,
// a size below 1, a missing array or no memory.
V3dTexBuilder* v3d_texbuilder_new(int vertex_count, int triangle_count, const VykVec3* vertices,
    const int* triangles, int texcoord_count, const VykVec2* texcoords, const int* texcoord_triangles,
    int width, int height, int supersampling);

// Renders the photograph's depth image and adds the photograph's vertex-colour sums and texel
// contributions, with the tests and weights of v3d_mesh_sample_colours and
// v3d_atlas_render_texture. Returns 1 when added; 0, with the builder unchanged, when cancelled
// through progress, for a null argument, a photograph not of 4 bytes per pixel, a weight image
// not of one byte per pixel and the photograph's size, or no memory.
int v3d_texbuilder_add_image(V3dTexBuilder* builder, const VykImage* photograph, const VykMat4* pixel_matrix,
    const VykMat4* view_matrix, const VykMat3* rotation, const VykImage* weight_image, VykProgress* progress);

// A new texture in format (one with red, green and blue bytes): each filled texel holds its mean
// colour, each channel clamped to 0..255 and truncated, and alpha 1 where the format has it;
// texels left unfilled are all zero. The builder is not changed, so more photographs may follow.
// Null for a null builder, another format, no memory or when cancelled through progress.
VykImage* v3d_texbuilder_finish(const V3dTexBuilder* builder, VykPixelFormat format, VykProgress* progress);

void v3d_texbuilder_free(V3dTexBuilder* builder);

// Projection of voxels and voxel boxes into images, hierarchical carving, and rays through a
// volume.
//
// Matrices map a world point to homogeneous pixel coordinates as the carving does: rows 0 to 2 of
// a VykMat4 give (x', y', w'), the pixel is (x'/w', y'/w'). A footprint is the convex polygon (at
// most 6 points, pixel coordinates) covered by the projection of a voxel or a box of voxels; a
// footprint with a corner at or behind the camera (w' <= 0) or not a number has no points.
//
// Nothing here keeps state; the caller owns every argument. Functions on different volumes and
// images may run on different threads.
#pragma once

#include "geometry/volume.h"
#include "libvyk/image.h"

struct VykProgress;
struct VykView;

// The 8 corners of voxel (x, y, z), projected and divided by w'; corner k takes the lower
// (upper) face on x, y, z for bits 0, 1, 2 of k clear (set).
void v3d_volume_voxel_corners(const V3dVolume* volume, int x, int y, int z, const VykMat4* matrix,
                              VykVec2* points);
// Convex hull of the projected corners, at most 6 points into points; returns the count.
int v3d_volume_voxel_footprint(const V3dVolume* volume, int x, int y, int z, const VykMat4* matrix,
                               VykVec2* points);
int v3d_volume_box_footprint(const V3dVolume* volume, int x0, int y0, int z0, int sx, int sy, int sz,
                             const VykMat4* matrix, VykVec2* points);
// The mask byte under a convex polygon: the common value of every pixel read, or -1 when they
// differ or no pixel is covered. mask: one byte per pixel.
int v3d_mask_polygon_value(const VykImage* mask, int n, const VykVec2* points);
// Sets the voxels of the box (clipped to the grid) to 0.
void v3d_volume_clear_box(V3dVolume* volume, int x0, int y0, int z0, int sx, int sy, int sz);

// Hierarchical carving: boxes whose footprint lies on background in some image are cleared,
// mixed boxes are split in eight. Returns 1 + the index of the last image that left the volume
// non-empty, count when something survived every image.
int v3d_carve_octree(V3dVolume* volume, int count, const VykImage* const* masks, const VykMat4* matrices,
                     VykProgress* progress);

// Sets to 255 the pixels of an 8-bit image that non-zero voxels project to: method 0 by voxel
// centres, 1 by the footprints of the surface voxels. Returns 1; 0 for missing arguments; other
// methods do nothing and return method - 1.
int v3d_volume_project(const V3dVolume* volume, int method, VykImage* image, const VykMat4* matrix);
// Keeps a voxel when its centre, seen by the view in a w x h image, lands inside the image with
// w' at least the depth stored there (row-major floats); clears it otherwise. Returns whether any
// voxel was kept.
int v3d_volume_carve_depth(V3dVolume* volume, const VykView* view, const float* depth, int w, int h);
// Silhouette of a raw volume by one ray per pixel of an 8-bit image: the pixel becomes 255 when its
// ray meets a non-zero voxel. K intrinsic and R rotation are 3 x 3 by columns, t the translation.
// Other storage clears the image.
void v3d_volume_raycast(const V3dVolume* volume, VykImage* image, const VykMat3* K, const VykMat3* R,
                        const VykVec3* t);
// The same with K the identity and R, t from a 4 x 4 pose.
void v3d_volume_raycast_pose(const V3dVolume* volume, VykImage* image, const VykMat4* pose);
// Intersections of the ray origin + s direction with the box box[0]..box[1]; returns 0, 1 or 2.
// With two, entry is the one nearer the origin.
int v3d_clip_ray(const VykVec3* box, const VykVec3* origin, const VykVec3* direction, VykVec3* entry,
                 VykVec3* exit);

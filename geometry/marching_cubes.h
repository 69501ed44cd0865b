// Marching cubes over a binary voxel volume.
//
// v3d_volume_marching_cubes turns the occupied voxels (any non-zero byte) of a V3dVolume into a
// closed triangle mesh. Every vertex sits on the midpoint between the centres of an occupied and an
// empty voxel, in the volume's world coordinates, and each such edge gives exactly one vertex.
// Triangles are wound so that (v1 - v0) x (v2 - v0) points from the occupied voxels to the empty
// ones. Cubes start at voxel index 0 and reach one layer past the last voxel on every axis, which
// reads as empty: occupied voxels on the high faces are closed, those on the low faces are not, so
// callers clear the volume's border first. Diagonal neighbours (sharing only an edge or a corner)
// are not joined: the surface separates them.
//
// Ownership: the returned mesh belongs to the caller (v3d_mesh_free).
// Threads: re-entrant; the volume is only read.
#pragma once

struct V3dVolume;
struct V3dMesh;

// Null for a null volume or when memory runs out; an empty mesh for a volume without surface.
V3dMesh* v3d_volume_marching_cubes(const V3dVolume* volume);

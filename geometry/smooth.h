// Laplacian smoothing of triangle meshes in two passes per round (Taubin's lambda-mu scheme).
//
// Each round first shrinks: every free vertex moves a fraction lambda of the way to the mean of its
// neighbours; then it inflates with the negative factor mu = 1 / (pass_band - 1 / lambda) applied
// to the shrunk positions, which keeps the volume that plain Laplacian smoothing loses. Neighbours
// are the vertices that the half-edge ring iterator reports, in its order. v3d_mesh_smooth also
// holds creases: a vertex where the normals of two triangles of its one-ring differ by more than
// crease_angle (radians), together with its neighbours, stays fixed from that round on. A vertex
// without neighbours never moves. Only vertex positions change.
//
// Progress is set to (round + 1) / rounds after each round, and a cancelled tracker stops the
// smoothing after the round that was running: the result is 0 and the positions keep the rounds
// done. Working storage is released on every exit.
//
// Threads: re-entrant; the mesh must not be used elsewhere during the call. Large meshes are
// smoothed in ranges on the calling thread's pool (vyk_parallel_submit), which the call waits for,
// along with any job the caller submitted before; the result does not depend on the worker count.
#pragma once

struct V3dMesh;
struct VykProgress;

// 1 when done; 0 for a null mesh, negative rounds, cancellation or exhausted memory (then the
// mesh is unchanged). Zero rounds return 1 at once.
int v3d_mesh_smooth(V3dMesh* mesh, int iterations, double lambda, double pass_band, double crease_angle,
    VykProgress* progress);
// The same without the crease test: every vertex with neighbours moves.
int v3d_mesh_smooth_taubin(
    V3dMesh* mesh, int iterations, double lambda, double pass_band, VykProgress* progress);

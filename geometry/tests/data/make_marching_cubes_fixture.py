#!/usr/bin/python3
"""Writes marching_cubes_reference.txt: small binary volumes and the surface vertices that
scikit-image's marching_cubes(volume, 0.5) finds on them.

Run once with /usr/bin/python3 (numpy, scikit-image); the test suite reads the text file only.

Format, per case:
  case <name> <nx> <ny> <nz> <euler characteristic, or - when not predicted>
  <nz * ny lines of nx characters 0/1: slice z, row y, x along the line>
  vertices <count>
  <count lines "X Y Z": doubled voxel indices of a vertex (the midpoint of two voxel centres)>
The outer faces of every volume are empty. Where a cube's case is ambiguous, scikit-image may add
a vertex at the cube's centre (all doubled coordinates odd); those are not surface crossings of a
voxel edge and are left out, so the list holds the edge midpoints only.
"""
import numpy as np
from skimage.measure import marching_cubes


def ball_volume(shape, balls):
    z, y, x = np.indices(shape)
    v = np.zeros(shape, dtype=np.uint8)
    for cx, cy, cz, r in balls:
        v |= ((x - cx) ** 2 + (y - cy) ** 2 + (z - cz) ** 2 <= r * r).astype(np.uint8)
    return v


def sphere():
    return ball_volume((18, 18, 18), [(8.4, 8.6, 8.3, 6.1)]), 2


def torus():
    shape = (12, 28, 28)
    z, y, x = np.indices(shape)
    ring = np.sqrt((x - 13.6) ** 2 + (y - 13.4) ** 2) - 8.0
    return ((ring ** 2 + (z - 5.6) ** 2) <= 3.2 ** 2).astype(np.uint8), 0


def blobs():
    # Separate random balls: each is a sphere of the surface, so the characteristic is 2 per ball.
    rng = np.random.RandomState(7)
    balls = []
    while len(balls) < 4:
        r = rng.uniform(2.2, 4.0)
        c = rng.uniform(r + 1.5, 24 - r - 2.5, size=3)
        if all(np.linalg.norm(c - np.array(b[:3])) > r + b[3] + 2.5 for b in balls):
            balls.append((c[0], c[1], c[2], r))
    return ball_volume((24, 24, 24), balls), 2 * len(balls)


def noise():
    rng = np.random.RandomState(11)
    v = (rng.uniform(size=(12, 13, 14)) < 0.45).astype(np.uint8)
    return v, None


def main():
    out = []
    for name, make in [("sphere", sphere), ("torus", torus), ("blobs", blobs), ("noise", noise)]:
        volume, euler = make()
        volume[0, :, :] = volume[-1, :, :] = 0
        volume[:, 0, :] = volume[:, -1, :] = 0
        volume[:, :, 0] = volume[:, :, -1] = 0
        nz, ny, nx = volume.shape
        out.append("case %s %d %d %d %s" % (name, nx, ny, nz, "-" if euler is None else euler))
        for z in range(nz):
            for y in range(ny):
                out.append("".join(str(int(b)) for b in volume[z, y]))
        verts, _, _, _ = marching_cubes(volume.astype(np.float64), 0.5)
        doubled = {(int(round(2 * v[2])), int(round(2 * v[1])), int(round(2 * v[0]))) for v in verts}
        assert all(abs(2 * c - round(2 * c)) < 1e-9 for v in verts for c in v)
        doubled = sorted(d for d in doubled if sum(c % 2 for c in d) == 1)
        out.append("vertices %d" % len(doubled))
        out.extend("%d %d %d" % d for d in doubled)
    with open(__file__.replace("make_marching_cubes_fixture.py", "marching_cubes_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

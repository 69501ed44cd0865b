#!/usr/bin/python3
"""Times scikit-image's marching_cubes(volume, 0.5) on the volumes of marching_cubes_bench.cpp
(same formula, border cleared), for comparison with that benchmark. Run with /usr/bin/python3."""
import time

import numpy as np
from skimage.measure import marching_cubes


def carved_volume(n):
    z, y, x = np.indices((n, n, n), dtype=np.float64)
    u, v, w = (x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1, (z + 0.5) / n * 2 - 1
    body = (u / 0.55) ** 2 + (v / 0.45) ** 2 + ((w + 0.2) / 0.6) ** 2 <= 1.0
    head = u ** 2 + (v - 0.1) ** 2 + (w - 0.55) ** 2 <= 0.09
    notch = (u > 0.3) & (w < -0.3)
    volume = ((body | head) & ~notch).astype(np.uint8)
    volume[0, :, :] = volume[-1, :, :] = 0
    volume[:, 0, :] = volume[:, -1, :] = 0
    volume[:, :, 0] = volume[:, :, -1] = 0
    return volume


for n in (128, 256):
    volume = carved_volume(n).astype(np.float32)
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        verts, faces, _, _ = marching_cubes(volume, 0.5)
        best = min(best, time.perf_counter() - start)
    print("skimage marching_cubes %d^3: %.1f ms, %d triangles, %.3gM triangles/s"
          % (n, best * 1e3, len(faces), len(faces) / best / 1e6))

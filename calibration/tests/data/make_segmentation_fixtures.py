#!/usr/bin/python3
"""Writes segmentation.txt, the reference fixture of the graph-based segmentation test.

Run once with Debian's python3 (python3-skimage); the output is committed beside this script, so
the tests need no Python.

Each case is a small gray picture segmented by scikit-image's felzenszwalb (sigma 0, so no
smoothing; min_size 0, so no merging of small segments afterwards). Its labels are renumbered in
the raster order of each segment's first pixel. The scales are whole numbers plus one half, so no
edge weight ever equals a threshold k / size + weight exactly: the reference merges below the
threshold, our segmentation at or below it, and the two agree away from such ties.

Format: case count, then per case "width height k segments", the picture rows, the label rows.
"""
import os

import numpy as np
from skimage.segmentation import felzenszwalb

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261214)


def blocks(h, w, levels, noise):
    """Flat blocks of a few levels with a little noise: segments with clear borders."""
    img = np.zeros((h, w))
    cell = 4
    for y in range(0, h, cell):
        for x in range(0, w, cell):
            img[y:y + cell, x:x + cell] = rng.choice(levels)
    img += rng.integers(-noise, noise + 1, size=(h, w))
    return np.clip(img, 0, 255).astype(np.uint8)


def ramp(h, w):
    """A smooth diagonal ramp with one bright disc: gradual changes against one step."""
    yy, xx = np.mgrid[0:h, 0:w]
    img = 3.0 * xx + 2.0 * yy
    img[(yy - h / 2) ** 2 + (xx - w / 3) ** 2 < (min(h, w) / 4) ** 2] += 120
    img += rng.integers(0, 3, size=(h, w))
    return np.clip(img, 0, 255).astype(np.uint8)


def relabel(labels):
    out = np.empty_like(labels)
    seen = {}
    for i, v in enumerate(labels.ravel()):
        out.flat[i] = seen.setdefault(v, len(seen))
    return out


def main():
    cases = [
        (blocks(12, 16, [20, 90, 200], 3), 100.5),
        (blocks(20, 24, [10, 60, 130, 240], 6), 300.5),
        (rng.integers(0, 256, size=(9, 11)).astype(np.uint8), 250.5),
        (ramp(18, 25), 50.5),
        (ramp(18, 25), 800.5),
        (rng.integers(100, 106, size=(1, 14)).astype(np.uint8), 2.5),
        (rng.integers(0, 40, size=(10, 1)).astype(np.uint8), 20.5),
    ]
    with open(os.path.join(HERE, "segmentation.txt"), "w") as f:
        f.write("%d\n" % len(cases))
        for img, k in cases:
            labels = relabel(felzenszwalb(img, scale=k, sigma=0, min_size=0, channel_axis=None))
            h, w = img.shape
            f.write("%d %d %.1f %d\n" % (w, h, k, labels.max() + 1))
            for row in img:
                f.write(" ".join("%d" % v for v in row) + "\n")
            for row in labels:
                f.write(" ".join("%d" % v for v in row) + "\n")


if __name__ == "__main__":
    main()

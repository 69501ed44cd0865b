#!/usr/bin/python3
"""Writes byte_filters.txt: random byte pictures with their 3 x 3 median, and random 0/1 pictures
with their dilation and erosion by the 4-neighbour cross, all by scipy.ndimage. Only inner pixels
are compared (the border rules differ). Run once; the output is committed beside this script."""
import os

import numpy as np
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(1214)
cross = ndimage.generate_binary_structure(2, 1)


def write_matrix(f, a):
    for row in a:
        f.write(" ".join("%d" % v for v in row) + "\n")


with open(os.path.join(HERE, "byte_filters.txt"), "w") as f:
    cases = [(16, 12), (33, 21), (5, 7)]
    f.write("%d\n" % len(cases))
    for w, h in cases:
        img = rng.integers(0, 256, (h, w), dtype=np.uint8)
        binary = (rng.random((h, w)) < 0.4).astype(np.uint8)
        f.write("%d %d\n" % (w, h))
        write_matrix(f, img)
        write_matrix(f, ndimage.median_filter(img, size=3))
        write_matrix(f, binary)
        write_matrix(f, ndimage.binary_dilation(binary, structure=cross).astype(np.uint8))
        write_matrix(f, ndimage.binary_erosion(binary, structure=cross).astype(np.uint8))

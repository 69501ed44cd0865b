#!/usr/bin/python3
"""Writes the reference fixtures of the region, labelling and blur tests.

Run once with Debian's python3 (python3-skimage, python3-scipy, python3-opencv); the outputs are
committed beside this script, so the tests need no Python.

labelling.txt  random binary pictures labelled by scikit-image (4-connectivity, both values
               labelled) with the centroid of every label from regionprops
gaussian.txt   random float pictures blurred by scipy.ndimage.gaussian_filter (truncate 8,
               nearest edge)
contours.txt   solid shapes with the outer boundary points of OpenCV's findContours
"""
import os

import cv2
import numpy as np
from scipy import ndimage
from skimage import measure

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261214)


def write_matrix(f, a, fmt):
    for row in a:
        f.write(" ".join(fmt % v for v in row) + "\n")


def labelling():
    cases = [(17, 13, 0.5), (40, 31, 0.45), (64, 48, 0.6), (1, 9, 0.5), (12, 1, 0.5)]
    with open(os.path.join(HERE, "labelling.txt"), "w") as f:
        f.write("%d\n" % len(cases))
        for w, h, p in cases:
            img = (rng.random((h, w)) < p).astype(np.uint8)
            labels = measure.label(img, connectivity=1, background=-1)
            props = measure.regionprops(labels)
            f.write("%d %d %d\n" % (w, h, len(props)))
            write_matrix(f, img, "%d")
            write_matrix(f, labels, "%d")
            for r in props:
                cy, cx = r.centroid
                f.write("%d %d %.12f %.12f\n" % (r.label, r.area, cx, cy))


def gaussian():
    cases = [(24, 20, 1.5), (31, 17, 0.8), (9, 12, 3.0), (1, 1, 2.0)]
    with open(os.path.join(HERE, "gaussian.txt"), "w") as f:
        f.write("%d\n" % len(cases))
        for w, h, sigma in cases:
            img = rng.random((h, w)).astype(np.float32)
            out = ndimage.gaussian_filter(img.astype(np.float64), sigma, mode="nearest", truncate=8.0)
            f.write("%d %d %.3f\n" % (w, h, sigma))
            write_matrix(f, img, "%.9g")
            write_matrix(f, out, "%.9g")


def contours():
    shapes = []
    a = np.zeros((20, 24), np.uint8)
    cv2.ellipse(a, (11, 9), (8, 5), 30, 0, 360, 1, -1)
    shapes.append(a)
    b = np.zeros((16, 16), np.uint8)
    b[3:12, 4:13] = 1
    b[6:9, 4:8] = 0  # a notch open to the left
    shapes.append(b)
    c = np.zeros((18, 18), np.uint8)
    cv2.fillPoly(c, [np.array([[2, 15], [8, 2], [15, 14], [9, 10]], np.int32)], 1)
    shapes.append(c)
    d = np.zeros((5, 6), np.uint8)
    d[2, 3] = 1
    shapes.append(d)
    with open(os.path.join(HERE, "contours.txt"), "w") as f:
        f.write("%d\n" % len(shapes))
        for s in shapes:
            found, _ = cv2.findContours(s.copy(), cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
            assert len(found) == 1
            points = sorted({(int(p[0][0]), int(p[0][1])) for p in found[0]})
            h, w = s.shape
            f.write("%d %d %d\n" % (w, h, len(points)))
            write_matrix(f, s, "%d")
            for x, y in points:
                f.write("%d %d\n" % (x, y))


labelling()
gaussian()
contours()

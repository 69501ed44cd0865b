#!/usr/bin/python3
"""Writes triangulation.txt, the reference fixture of the marker-set test.

Run once with Debian's python3 (python3-opencv, python3-numpy); the output is committed beside
this script, so the tests need no Python.

Each case is a pair of synthetic cameras P = K [R | t] looking at a cloud of points; the image
points are the projections with Gaussian noise (so the two rays do not meet), and the reference
positions are OpenCV's triangulatePoints of them, divided by w.

Format: case count, then per case the point count, the 3 x 4 matrices P1 and P2 row by row
(12 numbers each, one line), then one line per point "x1 y1 x2 y2 X Y Z".
"""
import os

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261214)


def rotation(axis, angle):
    axis = np.asarray(axis, float)
    rvec = axis / np.linalg.norm(axis) * angle
    return cv2.Rodrigues(rvec)[0]


def camera(f, cx, cy, axis, angle, t):
    K = np.array([[f, 0, cx], [0, f, cy], [0, 0, 1.0]])
    return K @ np.hstack([rotation(axis, angle), np.asarray(t, float).reshape(3, 1)])


def project(P, X):
    h = P @ np.vstack([X.T, np.ones(len(X))])
    return (h[:2] / h[2]).T


def main():
    cases = [
        (camera(800, 320, 240, [0, 1, 0], 0.0, [0, 0, 500]),
         camera(800, 320, 240, [0, 1, 0], -0.4, [200, 0, 520]), 8, 0.5),
        (camera(1500, 1000, 700, [1, 2, 0.5], 0.3, [-50, 20, 900]),
         camera(1400, 980, 720, [-1, 0.5, 0.2], 0.5, [100, -60, 950]), 10, 1.0),
        (camera(600, 300, 200, [0, 0, 1], 0.2, [10, 10, 300]),
         camera(650, 310, 190, [0.2, 1, 0], 0.8, [-150, 0, 380]), 6, 0.0),
    ]
    with open(os.path.join(HERE, "triangulation.txt"), "w") as f:
        f.write("%d\n" % len(cases))
        for P1, P2, n, noise in cases:
            X = rng.uniform(-100, 100, size=(n, 3))
            x1 = project(P1, X) + rng.normal(0, noise, size=(n, 2))
            x2 = project(P2, X) + rng.normal(0, noise, size=(n, 2))
            H = cv2.triangulatePoints(P1, P2, x1.T.copy(), x2.T.copy())
            Y = (H[:3] / H[3]).T
            f.write("%d\n" % n)
            for P in (P1, P2):
                f.write(" ".join("%.17g" % v for v in P.ravel()) + "\n")
            for i in range(n):
                f.write(" ".join("%.17g" % v for v in (*x1[i], *x2[i], *Y[i])) + "\n")


if __name__ == "__main__":
    main()

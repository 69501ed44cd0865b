#!/usr/bin/env python3
"""Table of the camera calibration of every photograph of the figure24 set, each alone as the
processing worker calibrates it, next to OpenCV's calibration of the same photograph.

Ours: the figure24 test binary (calib_figure24_test) run on a scratch folder that holds all views
and their cameras.txt; it prints one line per view. OpenCV (a reference, not a rival: it is told
which disc is which through the true camera, which an application cannot do): discs found as
contours of the Otsu-thresholded picture, their fitted ellipses' centres matched to the projected
marks, then calibrateCamera on that photograph alone with the principal point fixed at the image
centre, square pixels and no lens distortion.

    python3 figure24_report.py BUILD/calibration/tests/calib_figure24_test [path to figure24]
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

from make_figure24 import write_cameras

# Marks of the pattern (millimetres, y to the top of the page), radius 10.
MARKS = [(95, -85), (125, -85), (125, -55), (95, 85), (125, 85), (125, 55), (125, 25), (-125, 85), (-95, 85),
         (-65, 85), (-125, 55), (-125, 25), (-125, -55), (-125, -85), (-95, -85), (-65, -85)]


def read_truth(path):
    truth = {}
    with open(path) as f:
        for line in f:
            v = line.split()
            fx, fy, cx, cy = map(float, v[1:5])
            M = np.array(list(map(float, v[5:17]))).reshape(3, 4)
            truth[v[0]] = (fx, cx, cy, M, -M[:, :3].T @ M[:, 3])
    return truth


def project(M, fx, cx, cy, X):
    c = M[:, :3] @ np.array([X[0], X[1], 0.0]) + M[:, 3]
    return np.array([cx + fx * c[0] / -c[2], cy - fx * c[1] / -c[2]])


def ours(binary, folder):
    env = dict(os.environ, VYK_FIGURE24_DIR=folder)
    out = subprocess.run([binary, "--gtest_filter=Figure24.EveryViewCalibratesWithinTheLimits"], env=env,
                         capture_output=True, text=True).stdout
    result = {}
    for m in re.finditer(r"figure24 (\S+) calibrated (\d) focal (\S+) centre (\S+) (\S+) (\S+) pairs (\d+) ms (\S+)", out):
        result[m.group(1)] = (int(m.group(2)), float(m.group(3)), np.array([float(m.group(i)) for i in (4, 5, 6)]),
                              int(m.group(7)), float(m.group(8)))
    return result


def opencv(path, fx, cx, cy, M):
    start = time.perf_counter()
    grey = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    _, binary = cv2.threshold(grey, 0, 255, cv2.THRESH_BINARY_INV + cv2.THRESH_OTSU)
    contours, _ = cv2.findContours(binary, cv2.RETR_LIST, cv2.CHAIN_APPROX_NONE)
    centres = [np.array(cv2.fitEllipse(c)[0]) for c in contours if len(c) >= 20]
    model, image = [], []
    for X in MARKS:
        p = project(M, fx, cx, cy, X)
        if not centres:
            break
        d = [np.linalg.norm(c - p) for c in centres]
        k = int(np.argmin(d))
        if d[k] < 3.0:
            model.append([X[0], -X[1], 0.0])  # OpenCV's image y runs down: mirror the pattern
            image.append(centres[k])
    if len(model) < 6:
        return None
    h, w = grey.shape
    K = np.array([[1000.0, 0, w / 2], [0, 1000.0, h / 2], [0, 0, 1]])
    flags = (cv2.CALIB_USE_INTRINSIC_GUESS | cv2.CALIB_FIX_PRINCIPAL_POINT | cv2.CALIB_FIX_ASPECT_RATIO
             | cv2.CALIB_ZERO_TANGENT_DIST | cv2.CALIB_FIX_K1 | cv2.CALIB_FIX_K2 | cv2.CALIB_FIX_K3)
    _, K, _, rvecs, tvecs = cv2.calibrateCamera([np.array(model, np.float32)], [np.array(image, np.float32)],
                                                (w, h), K, np.zeros(5), flags=flags)
    R, _ = cv2.Rodrigues(rvecs[0])
    C = -R.T @ tvecs[0].ravel()
    # Back to the pattern's frame: the mirrored y axis also turned z (x cross y) down.
    C[1], C[2] = -C[1], -C[2]
    return K[0, 0], C, len(model), 1000.0 * (time.perf_counter() - start)


def summary(name, focal, centre):
    f, c = np.abs(focal), np.array(centre)
    print("%-8s focal |error| median %.3f %% worst %.3f %%   camera centre median %.2f mm worst %.2f mm"
          % (name, np.median(f), f.max(), np.median(c), c.max()))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1]
    source = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "../../../../shared/samples/figure24")
    with tempfile.TemporaryDirectory() as folder:
        names = write_cameras(source, folder, None)
        for name in names:
            os.symlink(os.path.abspath(os.path.join(source, name)), os.path.join(folder, name))
        truth = read_truth(os.path.join(folder, "cameras.txt"))
        mine = ours(binary, folder)
    print("%-12s | %-40s | %-36s" % ("", "ours (worker's calibration)", "OpenCV (marks matched by truth)"))
    print("%-12s | %5s %9s %9s %6s %7s | %5s %9s %9s %7s" % ("view", "pairs", "focal %", "centre mm", "ok", "ms",
                                                             "marks", "focal %", "centre mm", "ms"))
    rows = {"ours": ([], []), "OpenCV": ([], [])}
    for name in names:
        fx, cx, cy, M, C = truth[name]
        line = "%-12s |" % name
        if name in mine:
            ok, focal, centre, pairs, ms = mine[name]
            fe, ce = 100.0 * (focal - fx) / fx, float(np.linalg.norm(centre - C))
            rows["ours"][0].append(fe)
            rows["ours"][1].append(ce)
            line += " %5d %+9.3f %9.2f %6s %7.1f |" % (pairs, fe, ce, "yes" if ok else "NO", ms)
        else:
            line += " %-40s |" % "no result"
        r = opencv(os.path.join(source, name), fx, cx, cy, M)
        if r:
            focal, centre, marks, ms = r
            fe, ce = 100.0 * (focal - fx) / fx, float(np.linalg.norm(centre - C))
            rows["OpenCV"][0].append(fe)
            rows["OpenCV"][1].append(ce)
            line += " %5d %+9.3f %9.2f %7.1f" % (marks, fe, ce, ms)
        else:
            line += " too few marks"
        print(line)
    print()
    for name, (focal, centre) in rows.items():
        if focal:
            summary(name, focal, centre)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Fixtures of the calibration tool tests, made once with OpenCV and numpy.

pattern_photo.png: a photograph of the printed pattern (dark discs on light paper) rendered through
  a pinhole camera with 4 x 4 supersampling.
disc_ellipses.txt: one line per disc found in the photograph: the centre, the full axes and the
  angle in degrees that cv2.fitEllipse gives for the disc's outline at the mid-grey threshold. The
  centre is given in the program's image coordinates, where pixel (i, j) covers [i, i + 1) x
  [j, j + 1): OpenCV's pixel centres lie at whole numbers, so 0.5 is added.
projection.txt: a camera (K, R row by row, t) and model points with cv2.projectPoints's image
  positions: line 1 K (9 numbers), line 2 R (9), line 3 t (3), then "X Y Z u v" per point.
"""
import os

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))

W, H = 800, 600
K = np.array([[520.0, 0.0, 396.0], [0.0, 520.0, 303.0], [0.0, 0.0, 1.0]])
RVEC = np.array([0.35, -0.25, 0.08])
TVEC = np.array([-95.0, -60.0, 420.0])
SPACING, RADIUS = 40.0, 12.0
COLS, ROWS = 6, 4
PAPER, INK = 225.0, 35.0


def render():
    R, _ = cv2.Rodrigues(RVEC)
    Hm = K @ np.column_stack([R[:, 0], R[:, 1], TVEC])
    Hinv = np.linalg.inv(Hm)
    s = 4
    ys, xs = np.mgrid[0:H * s, 0:W * s]
    u = (xs + 0.5) / s - 0.5
    v = (ys + 0.5) / s - 0.5
    p = np.stack([u.ravel(), v.ravel(), np.ones(u.size)])
    m = Hinv @ p
    mx, my = m[0] / m[2], m[1] / m[2]
    ix = np.clip(np.round(mx / SPACING), 0, COLS - 1)
    iy = np.clip(np.round(my / SPACING), 0, ROWS - 1)
    inside = (mx - ix * SPACING) ** 2 + (my - iy * SPACING) ** 2 <= RADIUS ** 2
    # The sheet of paper ends a little outside the discs; the table around it is a lighter grey.
    sheet = (mx > -30) & (mx < (COLS - 1) * SPACING + 30) & (my > -30) & (my < (ROWS - 1) * SPACING + 30)
    value = np.where(sheet, np.where(inside, INK, PAPER), 175.0)
    image = value.reshape(H * s, W * s).reshape(H, s, W, s).mean(axis=(1, 3))
    return np.clip(np.round(image), 0, 255).astype(np.uint8)


def main():
    gray = render()
    rgb = cv2.cvtColor(gray, cv2.COLOR_GRAY2BGR)
    cv2.imwrite(os.path.join(HERE, "pattern_photo.png"), rgb)

    _, binary = cv2.threshold(gray, (PAPER + INK) / 2, 255, cv2.THRESH_BINARY_INV)
    contours, _ = cv2.findContours(binary, cv2.RETR_LIST, cv2.CHAIN_APPROX_NONE)
    lines = []
    for c in contours:
        if cv2.contourArea(c) < 100 or len(c) < 5:
            continue
        x, y, w, h = cv2.boundingRect(c)
        if x <= 1 or y <= 1 or x + w >= W - 1 or y + h >= H - 1:
            continue
        (cx, cy), (a, b), angle = cv2.fitEllipse(c)
        # Discs only: the dark table around the sheet is no ellipse of the pattern.
        if max(a, b) > 60:
            continue
        lines.append((cy, cx, a, b, angle))
    lines.sort()
    with open(os.path.join(HERE, "disc_ellipses.txt"), "w") as f:
        for cy, cx, a, b, angle in lines:
            f.write("%.6f %.6f %.6f %.6f %.6f\n" % (cx + 0.5, cy + 0.5, a, b, angle))

    R, _ = cv2.Rodrigues(RVEC)
    rng = np.random.default_rng(37)
    model = np.column_stack([rng.uniform(-20, 220, 12), rng.uniform(-20, 140, 12), rng.uniform(-30, 30, 12)])
    model[:4, 2] = 0.0
    image, _ = cv2.projectPoints(model, RVEC, TVEC, K, None)
    image = image.reshape(-1, 2)
    with open(os.path.join(HERE, "projection.txt"), "w") as f:
        f.write(" ".join("%.12g" % v for v in K.ravel()) + "\n")
        f.write(" ".join("%.12g" % v for v in R.ravel()) + "\n")
        f.write(" ".join("%.12g" % v for v in TVEC) + "\n")
        for (X, Y, Z), (u, v) in zip(model, image):
            f.write("%.9f %.9f %.9f %.9f %.9f\n" % (X, Y, Z, u, v))


if __name__ == "__main__":
    main()

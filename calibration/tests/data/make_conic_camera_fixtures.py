#!/usr/bin/python3
"""Reference results for conic_test.cpp and linear_estimation_test.cpp.

Run once with /usr/bin/python3 (numpy, OpenCV, scikit-image). Writes:

ellipse_fit.txt, one case per line:
  n | n points (x y) | the generating ellipse: centre x, y, semi-axes a >= b, angle of a in
  [0, pi) | the same five from scikit-image's EllipseModel
  The points lie exactly on the ellipse (a full turn or an arc). EllipseModel works on the raw
  coordinates and is only accurate to about 1e-4 of the size here; OpenCV's fitEllipse (single
  precision) cross-checks the full turns.

homography.txt, one case per line:
  n | n pairs (x y u v), the targets noisy | OpenCV findHomography (least squares), 9 values row
  by row, scaled so that h8 = 1

pnp.txt, one case per line:
  f cx cy | n | n model points (x y 0) | n noisy pixels | true R (9, row by row) t (3) |
  OpenCV solvePnP (iterative) R (9) t (3)
  Poses are in the calibration's camera convention (x right, y up, looking along -z), that is
  OpenCV's camera coordinates with y and z negated.
"""
import cv2
import numpy as np
from skimage.measure import EllipseModel

rng = np.random.default_rng(20261214)
FLIP = np.diag([1.0, -1.0, -1.0])


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def ellipse_cases():
    lines = []
    while len(lines) < 12:
        a, b = sorted(rng.uniform(3, 200, 2), reverse=True)
        if a / b < 1.05:
            continue
        theta = rng.uniform(0, np.pi)
        cx, cy = rng.uniform(-500, 500, 2)
        n = int(rng.integers(6, 40))
        span = 2 * np.pi if len(lines) % 2 == 0 else rng.uniform(1.5, 3.0)
        t = rng.uniform(0, 2 * np.pi) + np.sort(rng.uniform(0, span, n))
        c, s = np.cos(theta), np.sin(theta)
        pts = np.stack([cx + a * np.cos(t) * c - b * np.sin(t) * s, cy + a * np.cos(t) * s + b * np.sin(t) * c], 1)
        model = EllipseModel()
        assert model.estimate(pts)
        xc, yc, ra, rb, ang = model.params
        if ra < rb:
            ra, rb, ang = rb, ra, ang + np.pi / 2
        ang = np.mod(ang, np.pi)
        assert abs(ra - a) < 1e-3 * a and abs(rb - b) < 1e-3 * a, (ra, a, rb, b)
        if len(lines) % 2 == 0:
            (ox, oy), (w, h), deg = cv2.fitEllipse(pts.astype(np.float32))
            assert abs(ox - xc) < 1e-2 * a and abs(max(w, h) / 2 - ra) < 1e-2 * a
        lines.append(f"{n} {fmt(pts)} {fmt([cx, cy, a, b, theta])} {fmt([xc, yc, ra, rb, ang])}")
    return lines


def random_rotation(spread):
    # Turned over about x so that the camera centre lies on the positive side of the pattern
    # plane, where the calibration expects it.
    return cv2.Rodrigues(rng.uniform(-spread, spread, 3))[0] @ np.diag([1.0, -1.0, -1.0])


def pattern_points():
    # A 7 x 5 grid of marks 40 units apart on the plane z = 0.
    gx, gy = np.meshgrid(np.arange(-3, 4) * 40.0, np.arange(-2, 3) * 40.0)
    return np.stack([gx.ravel(), gy.ravel(), np.zeros(gx.size)], 1)


def homography_cases():
    lines = []
    model = pattern_points()
    while len(lines) < 8:
        f = rng.uniform(800, 2500)
        K = np.array([[f, 0, 640], [0, f, 480], [0, 0, 1.0]])
        R = random_rotation(0.5)
        t = np.array([rng.uniform(-60, 60), rng.uniform(-60, 60), rng.uniform(500, 1200)])
        pix = (K @ ((R @ model.T).T + t).T).T
        pix = pix[:, :2] / pix[:, 2:]
        noisy = pix + rng.normal(0, 0.4, pix.shape)
        H, _ = cv2.findHomography(model[:, :2], noisy, 0)
        pairs = np.hstack([model[:, :2], noisy])
        lines.append(f"{len(model)} {fmt(pairs)} {fmt(H / H[2, 2])}")
    return lines


def pnp_cases():
    lines = []
    model = pattern_points()
    while len(lines) < 8:
        f = rng.uniform(800, 2500)
        cx, cy = 640.0, 480.0
        K = np.array([[f, 0, cx], [0, f, cy], [0, 0, 1.0]])
        R = random_rotation(0.6)
        t = np.array([rng.uniform(-60, 60), rng.uniform(-60, 60), rng.uniform(500, 1200)])
        pix = (K @ ((R @ model.T).T + t).T).T
        pix = pix[:, :2] / pix[:, 2:]
        noisy = pix + rng.normal(0, 0.5, pix.shape)
        ok, rvec, tvec = cv2.solvePnP(model, noisy, K, None, flags=cv2.SOLVEPNP_ITERATIVE)
        assert ok
        Rcv = cv2.Rodrigues(rvec)[0]
        lines.append(f"{fmt([f, cx, cy])} {len(model)} {fmt(model)} {fmt(noisy)} "
                     f"{fmt(FLIP @ R)} {fmt(FLIP @ t)} {fmt(FLIP @ Rcv)} {fmt(FLIP @ tvec.ravel())}")
    return lines


def main():
    open("ellipse_fit.txt", "w").write("\n".join(ellipse_cases()) + "\n")
    open("homography.txt", "w").write("\n".join(homography_cases()) + "\n")
    open("pnp.txt", "w").write("\n".join(pnp_cases()) + "\n")


if __name__ == "__main__":
    main()

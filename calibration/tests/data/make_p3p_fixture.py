#!/usr/bin/python3
"""Three-point pose cases solved by OpenCV's solveP3P (AP3P method), for three_point_pose_test.cpp.

Run once with /usr/bin/python3 (numpy, OpenCV); writes p3p.txt, one case per line:
  fx fy cx cy | 3 model points | 3 pixels | true camera-space points | count | solutions
Camera-space points are given in the calibration's convention (x right, y up, looking along -z),
that is OpenCV's camera coordinates with y and z negated.
"""
import cv2
import numpy as np

rng = np.random.default_rng(3141)
FLIP = np.diag([1.0, -1.0, -1.0])


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def main():
    lines = []
    while len(lines) < 25:
        f = rng.uniform(800, 3000)
        K = np.array([[f, 0, 640], [0, f, 480], [0, 0, 1]], dtype=np.float64)
        model = rng.uniform(-120, 120, (3, 3))
        model[:, 2] *= 0.3
        rvec = rng.uniform(-0.6, 0.6, 3)
        tvec = np.array([rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(400, 1200)])
        R = cv2.Rodrigues(rvec)[0]
        camera = (R @ model.T).T + tvec
        pixels = (K @ camera.T).T
        pixels = pixels[:, :2] / pixels[:, 2:]
        if np.any(pixels < 0) or np.any(pixels[:, 0] > 1280) or np.any(pixels[:, 1] > 960):
            continue
        # Skip nearly degenerate triangles, where every solver is ill-conditioned.
        sides = [np.linalg.norm(model[i] - model[(i + 1) % 3]) for i in range(3)]
        area = np.linalg.norm(np.cross(model[1] - model[0], model[2] - model[0])) / 2
        if min(sides) < 40 or area < 2000:
            continue
        _, rvecs, tvecs = cv2.solveP3P(model.reshape(3, 1, 3), pixels.reshape(3, 1, 2), K, None,
                                          flags=cv2.SOLVEPNP_AP3P)
        solutions = []
        for rv, tv in zip(rvecs, tvecs):
            # OpenCV's solver is sometimes far off (pixels of reprojection error); keep only the
            # solutions that reproduce the image points.
            reprojected = cv2.projectPoints(model, rv, tv, K, None)[0].reshape(3, 2)
            if np.abs(reprojected - pixels).max() > 1e-2:
                continue
            Rs = cv2.Rodrigues(rv)[0]
            solutions.append((FLIP @ ((Rs @ model.T).T + tv.ravel()).T).T)
        lines.append(f"{fmt([f, f, 640, 480])} {fmt(model)} {fmt(pixels)} {fmt((FLIP @ camera.T).T)} "
                     f"{len(solutions)} {' '.join(fmt(s) for s in solutions)}")
    open("p3p.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

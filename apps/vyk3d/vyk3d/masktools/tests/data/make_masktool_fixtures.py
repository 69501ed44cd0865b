#!/usr/bin/python3
"""Makes the reference masks the mask tool tests compare with, from independent libraries.

Run once from this folder with the system Python (numpy, OpenCV, scikit-image):

    /usr/bin/python3 make_masktool_fixtures.py

Writes:
- tools_input.png: a 96 x 72 RGB picture of noisy coloured regions (the fill's input);
- fill_<case>.png: OpenCV floodFill masks (4-connectivity, fixed range, mask only, lower and upper
  difference = threshold in every channel) for the seeds and tolerances of cases.txt;
- dab_<case>.png: scikit-image draw.disk for pen dabs (centre and radius of the dab's square);
- line_<case>.png: OpenCV thick lines (round caps) of a pen width;
- rect_<case>.png: scikit-image draw.rectangle, both corners included;
- poly_<case>.png: scikit-image draw.polygon;
- cases.txt: one case a line, "kind name numbers...", which the tests read.
Masks are 8-bit gray, 255 inside and 0 outside, of the input's size.
"""
import cv2
import numpy as np
from skimage import draw

W, H = 96, 72


def save_gray(name, mask):
    cv2.imwrite(name, (mask.astype(np.uint8) * 255))


def make_input():
    rng = np.random.RandomState(36)
    rgb = np.zeros((H, W, 3), np.int32)
    # A background ramp, three regions of other colours and noise of a few levels everywhere.
    rgb[:, :, 0] = np.linspace(40, 120, W).astype(np.int32)[None, :]
    rgb[:, :, 1] = 90
    rgb[:, :, 2] = np.linspace(160, 100, H).astype(np.int32)[:, None]
    rr, cc = draw.disk((36, 30), 18, shape=(H, W))
    rgb[rr, cc] = (200, 60, 50)
    rgb[10:30, 55:90] = (30, 180, 70)
    rr, cc = draw.polygon([50, 70, 70], [60, 50, 92], shape=(H, W))
    rgb[rr, cc] = (220, 210, 40)
    rgb += rng.randint(-12, 13, size=rgb.shape)
    return np.clip(rgb, 0, 255).astype(np.uint8)


def fill_threshold(tolerance):
    # The tool multiplies by the single-precision 2.55 and truncates.
    return int(tolerance * float(np.float32(2.55)))


def flood(rgb, seed, threshold):
    mask = np.zeros((H + 2, W + 2), np.uint8)
    flags = 4 | cv2.FLOODFILL_FIXED_RANGE | cv2.FLOODFILL_MASK_ONLY | (255 << 8)
    diff = (threshold, threshold, threshold)
    cv2.floodFill(rgb.copy(), mask, seed, (0, 0, 0), diff, diff, flags)
    return mask[1:-1, 1:-1] > 0


def iou(a, b):
    return (a & b).sum() / max(1, (a | b).sum())


def main():
    rgb = make_input()
    # OpenCV writes BGR: reverse so that the file holds the picture's red, green and blue.
    cv2.imwrite("tools_input.png", rgb[:, :, ::-1])
    lines = []

    fills = [((5, 5), 20), ((5, 5), 5), ((30, 36), 10), ((30, 36), 33), ((70, 20), 15),
             ((70, 60), 25), ((12, 65), 50), ((12, 65), 0), ((95, 71), 100)]
    for i, ((x, y), tolerance) in enumerate(fills):
        name = "fill_%d.png" % i
        save_gray(name, flood(rgb, (x, y), fill_threshold(tolerance)))
        lines.append("fill %s %d %d %d" % (name, x, y, tolerance))

    # Pen dabs: size s at (x, y) covers the square from x - s/2 to x - s/2 + s - 1.
    for i, (x, y, s) in enumerate([(40, 30, 40), (50, 36, 51), (20, 20, 44), (90, 70, 60)]):
        left, top = x - s // 2, y - s // 2
        centre = (top + (s - 1) / 2.0, left + (s - 1) / 2.0)
        mask = np.zeros((H, W), bool)
        rr, cc = draw.disk(centre, s / 2.0, shape=(H, W))
        mask[rr, cc] = True
        name = "dab_%d.png" % i
        save_gray(name, mask)
        lines.append("dab %s %d %d %d" % (name, x, y, s))

    for i, (x0, y0, x1, y1, w) in enumerate([(10, 12, 80, 55, 17), (85, 8, 15, 60, 21),
                                              (12, 36, 84, 36, 19), (40, 5, 44, 66, 23)]):
        mask = np.zeros((H, W), np.uint8)
        cv2.line(mask, (x0, y0), (x1, y1), 1, thickness=w, lineType=cv2.LINE_8)
        name = "line_%d.png" % i
        save_gray(name, mask > 0)
        lines.append("line %s %d %d %d %d %d" % (name, x0, y0, x1, y1, w))

    # Rectangles: the drag's two corners, in any order.
    for i, (x0, y0, x1, y1) in enumerate([(10, 10, 5, 20), (3, 4, 60, 50), (90, 70, 40, 2),
                                          (0, 0, 95, 71)]):
        mask = np.zeros((H, W), bool)
        rr, cc = draw.rectangle((min(y0, y1), min(x0, x1)), (max(y0, y1), max(x0, x1)), shape=(H, W))
        mask[rr, cc] = True
        name = "rect_%d.png" % i
        save_gray(name, mask)
        lines.append("rect %s %d %d %d %d" % (name, x0, y0, x1, y1))

    polys = [[(10, 8), (80, 15), (60, 65), (20, 50)],
             [(48, 4), (60, 30), (90, 34), (66, 50), (74, 70), (48, 56), (22, 70), (30, 50), (6, 34), (36, 30)],
             [(5, 60), (90, 60), (90, 10), (50, 40), (5, 10)]]
    for i, points in enumerate(polys):
        mask = np.zeros((H, W), bool)
        rr, cc = draw.polygon([p[1] for p in points], [p[0] for p in points], shape=(H, W))
        mask[rr, cc] = True
        name = "poly_%d.png" % i
        save_gray(name, mask)
        lines.append("poly %s %s" % (name, " ".join("%d %d" % p for p in points)))

    with open("cases.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes the reference masks the mask tool tests compare with, from independent libraries.

Run once from this folder with the system Python (numpy, OpenCV, scikit-image):

    /usr/bin/python3 make_masktool_fixtures.py

Writes:
- tools_input.png: a 96 x 72 RGB picture of noisy coloured regions (the fill's input);
  the shapes are drawn on an empty 240 x 180 picture, large enough for their edges to weigh little;
- fill_<case>.png: OpenCV floodFill masks (4-connectivity, fixed range, mask only, lower and upper
  difference = threshold in every channel) for the seeds and tolerances of cases.txt;
- dab_<case>.png: scikit-image draw.disk for pen dabs (centre and radius of the dab's square);
- line_<case>.png: OpenCV thick lines (round caps) of a pen width;
- rect_<case>.png: scikit-image draw.rectangle, both corners included;
- poly_<case>.png: scikit-image draw.polygon;
- cases.txt: one case a line, "kind name numbers...", which the tests read.
Masks are 8-bit gray, 255 inside and 0 outside, of their picture's size.
"""
import cv2
import numpy as np
from skimage import draw

W, H = 96, 72
# The picture the shapes are drawn on.
SW, SH = 240, 180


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
    for i, (x, y, s) in enumerate([(100, 75, 40), (120, 90, 51), (30, 30, 44), (230, 170, 60)]):
        left, top = x - s // 2, y - s // 2
        centre = (top + (s - 1) / 2.0, left + (s - 1) / 2.0)
        mask = np.zeros((SH, SW), bool)
        rr, cc = draw.disk(centre, s / 2.0, shape=(SH, SW))
        mask[rr, cc] = True
        name = "dab_%d.png" % i
        save_gray(name, mask)
        lines.append("dab %s %d %d %d" % (name, x, y, s))

    # Lines of odd pen widths w. OpenCV draws a thickness t with a radius of (t + 1) / 2 pixels
    # about the centre line, so the width w is the thickness w - 1. Discs stamped along a digital
    # line reach up to half a pixel further out on slanted lines than OpenCV's polygon, which
    # weighs less the wider the pen: the slanted cases use wide pens.
    for i, (x0, y0, x1, y1, w) in enumerate([(25, 30, 200, 140, 51), (215, 20, 40, 150, 33),
                                              (30, 90, 210, 90, 19), (100, 12, 110, 165, 41)]):
        mask = np.zeros((SH, SW), np.uint8)
        cv2.line(mask, (x0, y0), (x1, y1), 1, thickness=w - 1, lineType=cv2.LINE_8)
        name = "line_%d.png" % i
        save_gray(name, mask > 0)
        lines.append("line %s %d %d %d %d %d" % (name, x0, y0, x1, y1, w))

    # Rectangles: the drag's two corners, in any order.
    for i, (x0, y0, x1, y1) in enumerate([(10, 10, 5, 20), (8, 10, 150, 125), (230, 175, 100, 5),
                                          (0, 0, 239, 179)]):
        mask = np.zeros((SH, SW), bool)
        rr, cc = draw.rectangle((min(y0, y1), min(x0, x1)), (max(y0, y1), max(x0, x1)), shape=(SH, SW))
        mask[rr, cc] = True
        name = "rect_%d.png" % i
        save_gray(name, mask)
        lines.append("rect %s %d %d %d %d" % (name, x0, y0, x1, y1))

    polys = [[(25, 20), (200, 38), (150, 162), (50, 125)],
             [(120, 10), (150, 75), (225, 85), (165, 125), (185, 175), (120, 140), (55, 175), (75, 125),
              (15, 85), (90, 75)],
             [(12, 150), (225, 150), (225, 25), (125, 100), (12, 25)]]
    for i, points in enumerate(polys):
        mask = np.zeros((SH, SW), bool)
        rr, cc = draw.polygon([p[1] for p in points], [p[0] for p in points], shape=(SH, SW))
        mask[rr, cc] = True
        name = "poly_%d.png" % i
        save_gray(name, mask)
        lines.append("poly %s %s" % (name, " ".join("%d %d" % p for p in points)))

    with open("cases.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

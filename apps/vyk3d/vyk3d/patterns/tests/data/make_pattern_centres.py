#!/usr/bin/env python3
"""Finds the sixteen disc centres of printed calibration patterns, independently of the program.

Prints the pattern to PDF through the small test tool (patterns_print_pdf, built with the tests),
renders each page with pdftoppm at 300 dpi in grey, and finds the discs with OpenCV: the outer
contours of the dark regions whose area is near that of a disc at the printed scale and whose
outline is round. Their centroids (image moments of the filled contour) are written in
millimetres from the page's top-left corner to pattern_centres.txt beside this script:

    /usr/bin/python3 make_pattern_centres.py <build>/apps/vyk3d/vyk3d/patterns/tests/patterns_print_pdf

One block per printed pattern: a line "pattern <width cm> <height cm> <page width mm> <page height
mm>", then sixteen lines "x y", sorted by y, then x (in mm rounded to 0.01).
"""
import math
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

DPI = 300
HERE = os.path.dirname(os.path.abspath(__file__))
# The A4 pattern and the half-scale one that the tests compare against.
PATTERNS = ((27.0, 19.0), (13.5, 19.0))


def render(tool, width, height, folder):
    pdf = os.path.join(folder, "pattern.pdf")
    subprocess.run([tool, pdf, str(width), str(height)], check=True)
    prefix = os.path.join(folder, "page")
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-singlefile", pdf, prefix], check=True)
    image = cv2.imread(prefix + ".pgm", cv2.IMREAD_GRAYSCALE)
    if image is None:
        sys.exit("pdftoppm wrote no page")
    return image


def disc_centres(image, scale):
    _, ink = cv2.threshold(image, 128, 255, cv2.THRESH_BINARY_INV)
    contours, _ = cv2.findContours(ink, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
    radius = scale * DPI / 2.54  # a disc is 2 units across, one unit scale cm
    expected = math.pi * radius * radius
    centres = []
    for contour in contours:
        area = cv2.contourArea(contour)
        if not 0.8 * expected < area < 1.2 * expected:
            continue
        perimeter = cv2.arcLength(contour, True)
        if 4 * math.pi * area / (perimeter * perimeter) < 0.8:
            continue
        m = cv2.moments(contour)
        centres.append((m["m10"] / m["m00"], m["m01"] / m["m00"]))
    if len(centres) != 16:
        sys.exit("found %d discs instead of 16" % len(centres))
    mm = 25.4 / DPI
    # Pixel centres: a pixel's centre lies at index + 0.5; contour points are pixel indices.
    return sorted(((x + 0.5) * mm, (y + 0.5) * mm) for x, y in centres)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tool = sys.argv[1]
    lines = []
    with tempfile.TemporaryDirectory() as folder:
        for width, height in PATTERNS:
            image = render(tool, width, height, folder)
            scale = min(width / 27.0, height / 19.0)
            centres = disc_centres(image, scale)
            page_w = image.shape[1] * 25.4 / DPI
            page_h = image.shape[0] * 25.4 / DPI
            lines.append("pattern %g %g %.2f %.2f" % (width, height, page_w, page_h))
            for x, y in sorted(centres, key=lambda p: (round(p[1], 0), p[0])):
                lines.append("%.2f %.2f" % (x, y))
    with open(os.path.join(HERE, "pattern_centres.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

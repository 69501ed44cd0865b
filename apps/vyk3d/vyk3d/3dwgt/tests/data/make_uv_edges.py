#!/usr/bin/env python3
"""The red texture-coordinate edges of the texture step, drawn by Pillow's ImageDraw.

A 512 x 512 texture area at zoom 1: texture coordinate (u, v) lies at pixel (int(512 u), int(512 v)).
Writes uv_triangles.txt (one triangle a line: u0 v0 u1 v1 u2 v2) and uv_edges.png (8-bit gray,
255 on every edge pixel, 0 elsewhere). The last triangle reaches past the texture's edges, where
Pillow clips the lines.

    /usr/bin/python3 apps/vyk3d/vyk3d/3dwgt/tests/data/make_uv_edges.py
"""
import os
import random

from PIL import Image, ImageDraw

SIZE = 512


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(39)
    triangles = []
    for _ in range(12):
        triangles.append([round(rng.uniform(0.02, 0.98), 4) for _ in range(6)])
    triangles.append([-0.25, 0.5, 0.5, -0.5, 1.5, 1.25])
    image = Image.new("L", (SIZE, SIZE), 0)
    draw = ImageDraw.Draw(image)
    for t in triangles:
        points = [(int(SIZE * t[2 * k]), int(SIZE * t[2 * k + 1])) for k in range(3)]
        for k in range(3):
            draw.line([points[k], points[(k + 1) % 3]], fill=255, width=1)
    image.save(os.path.join(here, "uv_edges.png"))
    with open(os.path.join(here, "uv_triangles.txt"), "w") as fh:
        for t in triangles:
            fh.write(" ".join("%.4f" % value for value in t) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Window positions of points on the checker-textured test square, computed by the system's GLU.

The square spans x, y in [-100, 100] at z = 0 with texture coordinates u = (x + 100) / 200 and
v = (y + 100) / 200. The camera looks down the negative z axis from z = 400 (model-view: a
translation by (0, 0, -400)) with a vertical field of view of 45 degrees, planes 10 and 1000, into
a viewport of 320 x 240 pixels. gluProject (libGLU through ctypes) maps the centre of chosen
checker cells (8 x 8 cells) to window coordinates, y counted from the bottom.

Writes glu_positions.txt: one line per point "i j x y z winx winy" (cell column and row).

    /usr/bin/python3 apps/vyk3d/vyk3d/3dwgt/tests/data/make_glu_positions.py
"""
import ctypes
import ctypes.util
import math
import os

W, H = 320, 240
FOVY = math.radians(45.0)
NEAR, FAR = 10.0, 1000.0
CELLS = 8


def column_major(rows):
    return [rows[r][c] for c in range(4) for r in range(4)]


def main():
    glu = ctypes.CDLL(ctypes.util.find_library("GLU"))
    glu.gluProject.restype = ctypes.c_int
    Mat = ctypes.c_double * 16
    f = 1.0 / math.tan(FOVY / 2.0)
    aspect = W / H
    projection = column_major([
        [f / aspect, 0, 0, 0],
        [0, f, 0, 0],
        [0, 0, (FAR + NEAR) / (NEAR - FAR), 2 * FAR * NEAR / (NEAR - FAR)],
        [0, 0, -1, 0],
    ])
    model_view = column_major([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, -400], [0, 0, 0, 1]])
    viewport = (ctypes.c_int * 4)(0, 0, W, H)
    lines = []
    for j in (0, 2, 5, 7):
        for i in (0, 3, 4, 6):
            u, v = (i + 0.5) / CELLS, (j + 0.5) / CELLS
            x, y, z = -100 + 200 * u, -100 + 200 * v, 0.0
            wx, wy, wz = ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
            ok = glu.gluProject(ctypes.c_double(x), ctypes.c_double(y), ctypes.c_double(z),
                                Mat(*model_view), Mat(*projection), viewport,
                                ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(wz))
            assert ok
            lines.append("%d %d %.6f %.6f %.6f %.6f %.6f" % (i, j, x, y, z, wx.value, wy.value))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "glu_positions.txt")
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

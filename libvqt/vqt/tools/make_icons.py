#!/usr/bin/env python3
"""Draws the widget library's fourteen 32 x 32 pictures and writes them as XPM files into
pictures/ and as compiled-in tables into library_pictures.cpp (two characters per pixel).

Run from anywhere: python3 libvqt/vqt/tools/make_icons.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SIZE = 32

# Colour name -> (XPM key of two characters, value).
PALETTE = {
    None: ("  ", "None"),
    "black": ("bk", "#000000"),
    "dark": ("dk", "#404040"),
    "grey": ("gy", "#808080"),
    "light": ("lt", "#C0C0C0"),
    "white": ("wh", "#FFFFFF"),
    "red": ("rd", "#D02020"),
    "darkred": ("dr", "#801010"),
    "blue": ("bl", "#2050C0"),
    "darkblue": ("db", "#103070"),
    "green": ("gn", "#20A040"),
    "yellow": ("ye", "#F0D040"),
    "orange": ("or", "#E08020"),
    "glass": ("gl", "#C8E0F8"),
    "wood": ("wd", "#C09050"),
}


class Canvas:
    def __init__(self):
        self.px = [[None] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def ring(self, cx, cy, r, width, c):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width / 2 <= d <= r + width / 2:
                    self.px[y][x] = c

    def line(self, x0, y0, x1, y1, width, c):
        # Pixels whose centre lies within width / 2 of the segment.
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / ll))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                    self.px[y][x] = c

    def polygon(self, points, c):
        n = len(points)
        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                inside = False
                for i in range(n):
                    (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.px[y][x] = c

    def outline(self, points, width, c):
        for i in range(len(points)):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % len(points)]
            self.line(ax, ay, bx, by, width, c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)


def trimap(on):
    c = Canvas()
    c.rect(3, 3, 29, 29, "black" if on else "dark")
    c.disc(16, 16, 11, "grey" if on else "light")
    c.disc(16, 16, 7, "white")
    if not on:
        c.line(4, 28, 28, 4, 2.5, "red")
    return c


def arrow(mirror):
    c = Canvas()
    pts = []
    for i in range(0, 181, 6):
        a = math.radians(i)
        pts.append((16 + 10 * math.cos(a), 19 - 10 * math.sin(a)))
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        c.line(ax, ay, bx, by, 4, "blue")
    c.polygon([(26 - 6, 18), (26 + 6, 18), (26, 27)], "blue")
    if mirror:
        c.px = [row[::-1] for row in c.px]
    return c


def remove():
    c = Canvas()
    c.line(7, 7, 25, 25, 5, "red")
    c.line(25, 7, 7, 25, 5, "red")
    c.line(7, 7, 25, 25, 2, "darkred")
    c.line(25, 7, 7, 25, 2, "darkred")
    return c


def calib():
    c = Canvas()
    c.rect(2, 2, 30, 30, "white")
    c.outline([(2, 2), (29.5, 2), (29.5, 29.5), (2, 29.5)], 1, "black")
    for x, y in ((8, 8), (24, 8), (8, 24), (24, 24)):
        c.disc(x, y, 3.5, "black")
    c.ring(16, 16, 6, 2, "black")
    c.line(16, 5, 16, 27, 1, "red")
    c.line(5, 16, 27, 16, 1, "red")
    return c


def pen(sign=None):
    c = Canvas()
    c.line(8, 24, 24, 8, 6, "yellow")
    c.line(22, 6, 26, 10, 6, "darkred")
    c.polygon([(4, 28), (6, 21), (11, 26)], "wood")
    c.polygon([(4, 28), (5, 25), (7, 27)], "black")
    if sign:
        c.rect(17, 21, 29, 24, "green" if sign == "+" else "red")
        if sign == "+":
            c.rect(21, 17, 24, 28, "green")
    return c


def poly():
    c = Canvas()
    pts = [(5, 24), (11, 5), (27, 9), (22, 19), (27, 27)]
    c.polygon(pts, "glass")
    c.outline(pts, 2, "blue")
    for x, y in pts:
        c.rect(int(x) - 2, int(y) - 2, int(x) + 2, int(y) + 2, "darkblue")
    return c


def rect():
    c = Canvas()
    c.rect(5, 8, 27, 24, "glass")
    c.outline([(5, 8), (27, 8), (27, 24), (5, 24)], 2, "blue")
    for x, y in ((5, 8), (27, 8), (27, 24), (5, 24)):
        c.rect(x - 2, y - 2, x + 2, y + 2, "darkblue")
    return c


def zoom(kind):
    c = Canvas()
    c.line(19, 19, 28, 28, 5, "dark")
    c.disc(13, 13, 10, "dark")
    c.disc(13, 13, 8, "glass")
    if kind in "+-":
        c.rect(8, 12, 18, 15, "black")
    if kind == "+":
        c.rect(12, 8, 15, 18, "black")
    if kind == "fit":
        c.outline([(8.5, 9.5), (17.5, 9.5), (17.5, 16.5), (8.5, 16.5)], 1.5, "black")
    return c


PICTURES = [
    ("action_alphatrimap_off", trimap(False)),
    ("action_alphatrimap_on", trimap(True)),
    ("action_undo", arrow(True)),
    ("action_redo", arrow(False)),
    ("action_remove", remove()),
    ("action_calib_calib", calib()),
    ("action_paint_pen", pen()),
    ("action_paint_pen_inc", pen("+")),
    ("action_paint_pen_dec", pen("-")),
    ("action_paint_poly", poly()),
    ("action_paint_rect", rect()),
    ("action_zoom_in", zoom("+")),
    ("action_zoom_out", zoom("-")),
    ("action_zoom_fit", zoom("fit")),
]


def xpm_lines(canvas):
    used = sorted({p for row in canvas.px for p in row}, key=lambda k: PALETTE[k][0])
    lines = ["%d %d %d 2" % (SIZE, SIZE, len(used))]
    lines += ["%s c %s" % PALETTE[k] for k in used]
    lines += ["".join(PALETTE[p][0] for p in row) for row in canvas.px]
    return lines


def main():
    out_dir = os.path.join(ROOT, "pictures")
    os.makedirs(out_dir, exist_ok=True)
    tables = []
    for name, canvas in PICTURES:
        lines = xpm_lines(canvas)
        body = ",\n".join('    "%s"' % line for line in lines)
        with open(os.path.join(out_dir, name + ".xpm"), "w") as f:
            f.write("/* XPM */\nstatic const char* %s[] = {\n%s\n};\n" % (name, body))
        tables.append("const char* const %s[] = {\n%s,\n};\n" % (name, body))
    entries = "\n".join('    { "libvqt", "%s", %s },' % (n, n) for n, _ in PICTURES)
    with open(os.path.join(ROOT, "library_pictures.cpp"), "w") as f:
        f.write("// Generated by tools/make_icons.py; edit the script, not this file.\n")
        f.write('#include "libvqt/vqt/library_pictures.h"\n\nnamespace {\n\n')
        f.write("\n".join(tables))
        f.write("\n} // namespace\n\nconst VqtImageEntry kLibraryPictures[] = {\n%s\n};\n" % entries)
        f.write("const int kLibraryPictureCount = %d;\n" % len(PICTURES))


if __name__ == "__main__":
    main()

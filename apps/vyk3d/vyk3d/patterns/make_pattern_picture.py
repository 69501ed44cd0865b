#!/usr/bin/env python3
"""Draws the picture in the middle of the printed calibration pattern.

The picture shows where the object goes: a turntable seen at an angle with a vase standing on it,
and an arrow around it for the turns between photographs. It is a 600 x 307 black-and-white image
meant for 300 dpi, written as a BMP of 23,396 bytes (1 bit per pixel, palette entry 0 white and 1
black, 11808 pixels per metre) and as the C++ source that holds those bytes:

    /usr/bin/python3 apps/vyk3d/vyk3d/patterns/make_pattern_picture.py

writes pattern_picture.bmp and pattern_picture_data.cpp beside this script.
"""
import math
import os
import struct

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 600, 307
PIXELS_PER_METRE = 11808
FILE_SIZE = 23396
HERE = os.path.dirname(os.path.abspath(__file__))


def draw():
    # 1 is ink, 0 paper.
    image = Image.new("1", (WIDTH, HEIGHT), 0)
    d = ImageDraw.Draw(image)
    cx = WIDTH // 2
    # The turntable: a flat disc seen from above at an angle, with its rim.
    top, rim = 214, 16
    d.ellipse((cx - 210, top - 52, cx + 210, top + 52), outline=1, width=5)
    d.arc((cx - 210, top - 52 + rim, cx + 210, top + 52 + rim), 0, 180, fill=1, width=5)
    d.line((cx - 210, top, cx - 210, top + rim), fill=1, width=5)
    d.line((cx + 208, top, cx + 208, top + rim), fill=1, width=5)
    # The arrow of the turns: most of an ellipse behind the vase, ending in a head.
    d.arc((cx - 270, 40, cx + 270, 292), 200, 340, fill=1, width=6)
    a = math.radians(340)
    hx, hy = cx + 270 * math.cos(a), 166 + 126 * math.sin(a)
    d.polygon([(hx + 24, hy - 6), (hx - 20, hy - 24), (hx - 6, hy + 22)], fill=1)
    # The vase: a profile mirrored about the centre line, foot on the table.
    profile = []
    for i in range(0, 101):
        t = i / 100.0
        y = top - 8 - t * 170
        r = 38 + 30 * math.sin(math.pi * (0.15 + 0.85 * t)) - 26 * t * t
        if t > 0.85:
            r += (t - 0.85) * 120
        profile.append((r, y))
    outline = [(cx - r, y) for r, y in profile] + [(cx + r, y) for r, y in reversed(profile)]
    d.polygon(outline, outline=1, fill=0)
    d.line(outline + [outline[0]], fill=1, width=5)
    # Stripes on the vase so that it reads as a solid.
    for y in range(int(top - 150), int(top - 20), 26):
        r = next(r for r, py in profile if py <= y)
        d.line((cx - r + 8, y, cx + r - 8, y), fill=1, width=3)
    return image


def bmp_bytes(image):
    stride = ((WIDTH + 31) // 32) * 4
    pixels = image.load()
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom row first
        row = bytearray(stride)
        for x in range(WIDTH):
            if pixels[x, y]:
                row[x >> 3] |= 0x80 >> (x & 7)
        rows.append(bytes(row))
    data = b"".join(rows)
    offset = 14 + 40 + 8
    # Two bytes of padding after the pixel rows make the file its stated size.
    padding = FILE_SIZE - offset - len(data)
    assert padding >= 0
    header = struct.pack("<2sIHHI", b"BM", FILE_SIZE, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 1, 0, len(data) + padding,
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 2, 2)
    palette = bytes((255, 255, 255, 0, 0, 0, 0, 0))
    out = header + info + palette + data + bytes(padding)
    assert len(out) == FILE_SIZE
    return out


def cpp_source(data):
    lines = [
        "// Written by make_pattern_picture.py: the calibration pattern's centre picture as a BMP file.",
        '#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"',
        "",
        "extern const unsigned char kPatternPictureBmp[] = {",
    ]
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
    lines.append("};")
    lines.append("extern const int kPatternPictureBmpSize = sizeof(kPatternPictureBmp);")
    return "\n".join(lines) + "\n"


def main():
    data = bmp_bytes(draw())
    with open(os.path.join(HERE, "pattern_picture.bmp"), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, "pattern_picture_data.cpp"), "w") as f:
        f.write(cpp_source(data))


if __name__ == "__main__":
    main()

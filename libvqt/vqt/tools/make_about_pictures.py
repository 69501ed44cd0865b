#!/usr/bin/env python3
"""Draws the about box's three pictures into about/<language>/ (the same pictures for every
language; nothing in them is text):

about_left.png    200 x 93: a wire cube on a turntable on deep blue; its top-left pixel is the
                  colour the about box takes for its background.
about_middle.png   20 x 93: the blue running out, stretched between the other two.
about_right.png   388 x 93: a triangle mesh fading from the blue into the box's light grey.

    /usr/bin/python3 libvqt/vqt/tools/make_about_pictures.py   (needs Pillow)
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LANGUAGES = ("1033", "1031")
HEIGHT = 93
BLUE = (36, 62, 96)
LIGHT = (232, 237, 240)
LINE = (190, 214, 236)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def left():
    img = Image.new("RGB", (200, HEIGHT), BLUE)
    d = ImageDraw.Draw(img)
    cx, cy = 100, 70
    d.ellipse((cx - 70, cy - 14, cx + 70, cy + 14), outline=LINE, width=2)
    # A cube seen from above at an angle: two squares and their joining edges.
    s = 26
    front = [(cx - s, cy - 8), (cx + s, cy - 8), (cx + s, cy - 8 - 2 * s + 8), (cx - s, cy - 8 - 2 * s + 8)]
    back = [(x + 16, y - 12) for x, y in front]
    d.polygon(front, outline=LINE)
    d.polygon(back, outline=LINE)
    for a, b in zip(front, back):
        d.line((a, b), fill=LINE, width=1)
    for i in range(12):
        angle = 2 * math.pi * i / 12
        x = cx + 70 * math.cos(angle)
        y = cy + 14 * math.sin(angle)
        d.ellipse((x - 2, y - 2, x + 2, y + 2), fill=(255, 255, 255))
    return img


def middle():
    img = Image.new("RGB", (20, HEIGHT), BLUE)
    px = img.load()
    for x in range(20):
        for y in range(HEIGHT):
            px[x, y] = mix(BLUE, mix(BLUE, LIGHT, 0.15), x / 19)
    return img


def right():
    w = 388
    img = Image.new("RGB", (w, HEIGHT))
    px = img.load()
    start = mix(BLUE, LIGHT, 0.15)
    for x in range(w):
        colour = mix(start, LIGHT, x / (w - 1))
        for y in range(HEIGHT):
            px[x, y] = colour
    d = ImageDraw.Draw(img)
    step = 24
    points = {}
    for j in range(-1, HEIGHT // step + 2):
        for i in range(-1, w // step + 2):
            dx = 7 * math.sin(i * 1.7 + j * 0.9)
            dy = 6 * math.cos(i * 0.8 + j * 1.3)
            points[i, j] = (i * step + dx, j * step + dy)
    for (i, j), p in points.items():
        for q in ((i + 1, j), (i, j + 1), (i + 1, j + 1)):
            if q in points:
                t = min(1.0, max(0.0, p[0] / w))
                d.line((p, points[q]), fill=mix(LINE, LIGHT, t), width=1)
    return img


def main():
    for language in LANGUAGES:
        folder = os.path.join(ROOT, "about", language)
        os.makedirs(folder, exist_ok=True)
        left().save(os.path.join(folder, "about_left.png"))
        middle().save(os.path.join(folder, "about_middle.png"))
        right().save(os.path.join(folder, "about_right.png"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the fixtures of the open-image dialog's tests into this folder.

photo.jpg      1600 x 1200 photograph: a smooth colour gradient with a patch of one-pixel
               checkerboard, which a 1/8 decode averages to grey and a full decode does not.
photo_1_8.ppm  what djpeg -scale 1/8 makes of it (200 x 150), the independent reference.
small.png      a 40 x 30 PNG.
damaged.jpg    the first 600 bytes of photo.jpg.

    /usr/bin/python3 make_open_image_fixtures.py   (needs Pillow and djpeg)
"""
import os
import subprocess

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def photo():
    w, h = 1600, 1200
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = (x * 255 // (w - 1), y * 255 // (h - 1), 128)
    for y in range(320, 480):
        for x in range(320, 480):
            v = 255 if (x + y) % 2 else 0
            px[x, y] = (v, v, v)
    return img


def main():
    jpeg = os.path.join(HERE, "photo.jpg")
    photo().save(jpeg, quality=90)
    with open(os.path.join(HERE, "photo_1_8.ppm"), "wb") as out:
        subprocess.run(["djpeg", "-scale", "1/8", "-ppm", jpeg], stdout=out, check=True)
    small = Image.new("RGB", (40, 30), (200, 40, 20))
    small.save(os.path.join(HERE, "small.png"))
    with open(jpeg, "rb") as f:
        head = f.read(600)
    with open(os.path.join(HERE, "damaged.jpg"), "wb") as f:
        f.write(head)


if __name__ == "__main__":
    main()

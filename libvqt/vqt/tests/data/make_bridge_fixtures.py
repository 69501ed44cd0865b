#!/usr/bin/python3
"""Fixtures of the bridge tests: PNG files of every colour type and bit depth the PNG
format allows (in the manner of the public PNG test suite, written here by a small encoder), one
Adam7-interlaced PNG (ImageMagick) and an XPM picture, each with the BGRA bytes Pillow decodes
from it (<name>.bgra: width and height as 32-bit little-endian numbers, then the pixels).

Run once with /usr/bin/python3 from this folder's parent; the results are committed.
"""
import os
import struct
import subprocess
import zlib

import numpy as np
from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bridge")
W, H = 13, 9  # odd sizes, so packed rows end inside a byte


def chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_rows(samples, depth):
    """samples: H x (W * channels) integers; returns the filtered raw stream (filter 0)."""
    raw = b""
    for row in samples:
        raw += b"\0"
        if depth == 16:
            raw += b"".join(struct.pack(">H", int(v)) for v in row)
        elif depth == 8:
            raw += bytes(int(v) for v in row)
        else:
            bits = "".join(format(int(v), "0%db" % depth) for v in row)
            bits += "0" * (-len(bits) % 8)
            raw += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return raw


def write_png(name, color_type, depth, samples, plte=None, trns=None):
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, color_type, 0, 0, 0))
    if plte is not None:
        data += chunk(b"PLTE", bytes(v for rgb in plte for v in rgb))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(pack_rows(samples, depth), 9))
    data += chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def pattern(channels, maximum, seed):
    rng = np.random.default_rng(seed)
    return rng.integers(0, maximum + 1, size=(H, W * channels))


def expected(name, convert16=False, gray_drops_alpha=False):
    im = Image.open(os.path.join(OUT, name))
    if gray_drops_alpha:
        # The foundation's PNG reader keeps colour transparency only: gray files come out opaque.
        im = Image.fromarray(np.array(im.convert("L")), "L")
    if convert16:
        # Pillow keeps 16-bit gray as 32-bit integers; the decoder reduces to the high byte.
        gray = (np.array(im, dtype=np.uint32) >> 8).astype(np.uint8)
        im = Image.fromarray(gray, "L")
    rgba = np.array(im.convert("RGBA"), dtype=np.uint8)
    bgra = rgba[:, :, [2, 1, 0, 3]]
    with open(os.path.join(OUT, os.path.splitext(name)[0] + ".bgra"), "wb") as f:
        f.write(struct.pack("<II", im.width, im.height) + bgra.tobytes())


def main():
    os.makedirs(OUT, exist_ok=True)
    cases = []
    for depth in (1, 2, 4, 8):
        name = "gray%d.png" % depth
        write_png(name, 0, depth, pattern(1, (1 << depth) - 1, depth))
        cases.append((name, False))
    write_png("gray16.png", 0, 16, pattern(1, 65535, 16))
    cases.append(("gray16.png", True))
    write_png("gray8_trns.png", 0, 8, pattern(1, 3, 80) * 60, trns=struct.pack(">H", 120))
    cases.append(("gray8_trns.png", "gray"))
    write_png("rgb8.png", 2, 8, pattern(3, 255, 24))
    cases.append(("rgb8.png", False))
    write_png("rgb16.png", 2, 16, pattern(3, 65535, 48))
    cases.append(("rgb16.png", False))
    write_png("rgb8_trns.png", 2, 8, pattern(3, 1, 25) * 255, trns=struct.pack(">HHH", 255, 0, 255))
    cases.append(("rgb8_trns.png", False))
    for depth in (1, 2, 4, 8):
        n = 1 << depth
        plte = [((i * 53) % 256, (i * 101) % 256, (255 - i * 7) % 256) for i in range(n)]
        name = "palette%d.png" % depth
        write_png(name, 3, depth, pattern(1, n - 1, 100 + depth), plte=plte)
        cases.append((name, False))
    plte = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    write_png("palette2_trns.png", 3, 2, pattern(1, 3, 7), plte=plte, trns=bytes([0, 128]))
    cases.append(("palette2_trns.png", False))
    write_png("gray_alpha8.png", 4, 8, pattern(2, 255, 33))
    cases.append(("gray_alpha8.png", "gray"))
    write_png("rgba8.png", 6, 8, pattern(4, 255, 66))
    cases.append(("rgba8.png", False))
    subprocess.run(["convert", os.path.join(OUT, "rgba8.png"), "-interlace", "PNG",
                    "PNG32:" + os.path.join(OUT, "rgba8_interlaced.png")], check=True)
    cases.append(("rgba8_interlaced.png", False))
    for name, how in cases:
        expected(name, convert16=how is True, gray_drops_alpha=how == "gray")

    # An XPM of one character per pixel with a transparent colour.
    colours = {".": "None", "r": "#FF0000", "g": "#00C000", "b": "#2040FF", "w": "#FFFFFF", "k": "#000000"}
    keys = "".join(colours)
    rng = np.random.default_rng(9)
    rows = ["".join(keys[int(v)] for v in rng.integers(0, len(keys), size=W)) for _ in range(H)]
    lines = ["%d %d %d 1" % (W, H, len(colours))] + ["%s c %s" % kv for kv in colours.items()] + rows
    with open(os.path.join(OUT, "picture.xpm"), "w") as f:
        f.write("/* XPM */\nstatic char *picture[] = {\n")
        f.write(",\n".join('"%s"' % line for line in lines))
        f.write("\n};\n")
    expected("picture.xpm")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes project_small.v3d straight from the project file's layout, with the PNG leaves by Pillow.

One group "bench" with its floor plane, two images of 4 x 3 pixels whose masks set bit 0 in the
left column, current image 1, voxel resolution 80 and 12 smoothing iterations, and a leaf of an
unknown tag. Run once from this folder; the test reads the committed file.
"""
import io
import struct

import numpy as np
from PIL import Image


def chunk(tag, payload):
    return struct.pack("<II", tag, len(payload) + 8) + payload


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def png_bytes(array):
    out = io.BytesIO()
    Image.fromarray(array, "RGBA").save(out, "PNG")
    return out.getvalue()


def image_record(name, seed):
    rgba = np.zeros((3, 4, 4), np.uint8)
    rgba[:, :, 0] = 40 * seed + np.arange(4)[None, :] * 50
    rgba[:, :, 1] = np.arange(3)[:, None] * 70
    rgba[:, :, 2] = 200 - 30 * seed
    rgba[:, 0, 3] = 1  # mask byte: bit 0 in the left column
    return chunk(0x80002000, chunk(0x200A, utf16(name)) + chunk(0x2009, png_bytes(rgba))
                 + chunk(0x200D, utf16("bench")))


def main():
    settings = chunk(0x80001100, chunk(0x1113, struct.pack("<i", 80)) + chunk(0x1102, struct.pack("<i", 12)))
    identity = struct.pack("<16d", *[1.0 if i % 5 == 0 else 0.0 for i in range(16)])
    floor = chunk(0x80001480, chunk(0x2, utf16("floor")) + chunk(0x4, struct.pack("<4d", 0, 0, 0, 0))
                  + chunk(0x6, struct.pack("<3d", 0, 0, -1)))
    group = chunk(0x80001400, chunk(0x1410, utf16("bench")) + chunk(0x1430, struct.pack("<3d", 0.2, 0.4, 0.6))
                  + chunk(0x1440, identity) + chunk(0x1450, b"") + floor)
    children = (chunk(0x1002, struct.pack("<i", 2)) + chunk(0x1003, struct.pack("<f", 1.5)) + settings
                + group + chunk(0x1004, struct.pack("<i", 1)) + chunk(0x1999, b"old")
                + image_record("left", 0) + image_record("right", 1))
    with open("project_small.v3d", "wb") as f:
        f.write(chunk(0x80443356, children))


if __name__ == "__main__":
    main()

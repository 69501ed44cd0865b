#!/usr/bin/python3
"""Writes the fixtures of the document tests from independent references.

Mask morphology comes from scipy.ndimage (binary dilation and erosion with the 4-neighbour
cross, erosion counting the outside as set), flood fills from OpenCV's floodFill (4-connected,
fixed range, per-channel tolerance), image records from Pillow's PNG writer. Run once from this
folder; the tests read the files it writes and need no Python.
"""
import io
import struct

import cv2
import numpy as np
from PIL import Image
from scipy import ndimage

CROSS = ndimage.generate_binary_structure(2, 1)


def save_gray(name, plane):
    Image.fromarray(plane.astype(np.uint8), "L").save(name)


def save_rgb(name, rgb):
    Image.fromarray(rgb.astype(np.uint8), "RGB").save(name)


def morphology_fixtures(rng):
    # A plane of scattered pixels and blobs touching the border.
    plane = rng.random((20, 24)) < 0.35
    plane[0:4, 0:5] = True
    plane[15:20, 20:24] = True
    save_gray("morph_input.png", plane * 255)
    save_gray("morph_grow.png", ndimage.binary_dilation(plane, CROSS) * 255)
    save_gray("morph_shrink.png", ndimage.binary_erosion(plane, CROSS, border_value=1) * 255)


def flood(rgb, blocked, seed, tolerance):
    """Pixels OpenCV's floodFill takes from the seed, with blocked pixels excluded."""
    h, w = blocked.shape
    mask = np.zeros((h + 2, w + 2), np.uint8)
    mask[1:-1, 1:-1] = blocked.astype(np.uint8)
    x, y = seed
    if blocked[y, x]:
        return np.zeros_like(blocked), 0
    flags = 4 | cv2.FLOODFILL_FIXED_RANGE | cv2.FLOODFILL_MASK_ONLY | (2 << 8)
    diff = (tolerance, tolerance, tolerance)
    count, _, _, _ = cv2.floodFill(np.ascontiguousarray(rgb), mask, (x, y), 0, diff, diff, flags)
    return mask[1:-1, 1:-1] == 2, count


def fill_fixtures(rng):
    # Colour patches with noise, and a mask bit set on a band.
    rgb = np.zeros((18, 22, 3), np.int32)
    rgb[:, :] = (200, 180, 160)
    rgb[4:14, 6:16] = (60, 90, 120)
    rgb[8:10, :] = (205, 175, 165)
    rgb += rng.integers(-6, 7, size=rgb.shape)
    rgb = np.clip(rgb, 0, 255).astype(np.uint8)
    bit = np.zeros((18, 22), bool)
    bit[:, 18:20] = True
    bit[2:5, 2:5] = True
    save_rgb("fill_input.png", rgb)
    save_gray("fill_bit.png", bit * 255)
    # Painting spreads over pixels without the bit; erasing over pixels with it.
    filled, _ = flood(rgb, bit, (1, 1), 12)
    save_gray("fill_paint_t12.png", (bit | filled) * 255)
    erase_bit = ~bit
    erase_bit[4:14, 6:16] = False
    save_gray("fill_erase_bit.png", erase_bit * 255)
    cleared, _ = flood(rgb, ~erase_bit, (0, 17), 20)
    save_gray("fill_erase_t20.png", (erase_bit & ~cleared) * 255)


def remove_background(rgb):
    """The passes of the automatic background removal, each fill done by OpenCV."""
    h, w, _ = rgb.shape
    threshold = (w * h * 5) // 8
    seeds = [(0, h // 2), (w // 2, 0), (w - 1, h // 2), (w // 2, h - 1)]
    offset = 2550
    while True:
        offset += 1275
        t = offset // 100
        background = np.zeros((h, w), bool)
        total = 0
        for seed in seeds:
            filled, count = flood(rgb, background, seed, t)
            background |= filled
            total += count
        if total >= threshold or offset >= 22950:
            return ~background


def background_fixtures(rng):
    # A dark object on a light background: one pass.
    a = np.full((30, 40, 3), 220, np.int32)
    a[8:22, 12:28] = (30, 40, 50)
    a += rng.integers(-10, 11, size=a.shape)
    # A background ramp that needs a wide tolerance.
    b = np.zeros((30, 40, 3), np.int32)
    ramp = np.linspace(0, 150, 40).astype(np.int32)
    b[:, :, 0] = ramp[None, :]
    b[:, :, 1] = 100
    b[:, :, 2] = 255 - ramp[None, :]
    b[10:20, 14:26] = (250, 10, 250)
    # Noise everywhere: the passes run out.
    c = rng.integers(0, 256, size=(24, 32, 3))
    for name, image in (("bg_object", a), ("bg_ramp", b), ("bg_noise", c)):
        rgb = np.clip(image, 0, 255).astype(np.uint8)
        save_rgb(name + ".png", rgb)
        save_gray(name + "_mask.png", remove_background(rgb) * 255)


def chunk(tag, payload):
    return struct.pack("<II", tag, len(payload) + 8) + payload


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def png_bytes(array, mode):
    out = io.BytesIO()
    Image.fromarray(array, mode).save(out, "PNG")
    return out.getvalue()


def record_fixtures(rng):
    # RGBA whose alpha is a mask byte (bits 0 to 3) in the current record, an opacity in the old.
    rgba = rng.integers(0, 256, size=(6, 8, 4)).astype(np.uint8)
    rgba[:, :, 3] = rng.integers(0, 16, size=(6, 8))
    rgba[0, 0, 3] = 13
    with open("record_png_mask.bin", "wb") as f:
        f.write(chunk(0x80002000, chunk(0x200A, utf16("masked"))
                      + chunk(0x2009, png_bytes(rgba, "RGBA"))
                      + chunk(0x2004, b"\1\2\3\4")
                      + chunk(0x200C, utf16("cam"))
                      + chunk(0x200D, utf16("group A"))))
    # What Pillow reads back from that PNG: the expected pixels in red, green, blue, alpha order.
    with open("record_png_mask_rgba.bin", "wb") as f:
        f.write(np.asarray(Image.open(io.BytesIO(png_bytes(rgba, "RGBA"))).convert("RGBA")).tobytes())

    opacity = rgba.copy()
    opacity[:, :, 3] = np.where(rng.random((6, 8)) < 0.5, 40, 200)
    opacity[0, 0, 3] = 126
    opacity[0, 1, 3] = 127
    with open("record_png_alpha.bin", "wb") as f:
        f.write(chunk(0x80002000, chunk(0x2001, b"legacy\0")
                      + chunk(0x2007, png_bytes(opacity, "RGBA"))
                      + chunk(0x2008, b"") + chunk(0x2005, b"") + chunk(0x2006, b"")
                      + chunk(0x200B, b"")))
    save_gray("record_png_alpha_mask.png", (opacity[:, :, 3] > 126) * 255)

    raw = rgba.copy()
    raw[:, :, 3] = 255
    with open("record_raw.bin", "wb") as f:
        f.write(chunk(0x80002000, chunk(0x2001, b"raw\0")
                      + chunk(0x2002, struct.pack("<ii", 8, 6))
                      + chunk(0x2003, raw.tobytes())))
    with open("record_raw_rgba.bin", "wb") as f:
        f.write(raw.tobytes())


def group_seed():
    """A group record with a named and an unnamed plane: the fuzz target's seed."""
    identity = struct.pack("<16d", *[1.0 if i % 5 == 0 else 0.0 for i in range(16)])
    plane_named = chunk(0x80001480, chunk(0x2, utf16("floor")) + chunk(0x4, struct.pack("<4d", 0, 0, 0, 0))
                        + chunk(0x6, struct.pack("<3d", 0, 0, -1)))
    plane = chunk(0x80001480, chunk(0x4, struct.pack("<4d", 1, 2, 3, 1)) + chunk(0x6, struct.pack("<3d", 1, 0, 0)))
    record = chunk(0x80001400, chunk(0x1410, utf16("turntable")) + chunk(0x1440, identity) + chunk(0x1450, b"")
                   + chunk(0x1430, struct.pack("<3d", 1.0, 0.5, 0.0)) + plane_named + plane)
    with open("../fuzz/corpus_group/group.bin", "wb") as f:
        f.write(record)


def main():
    rng = np.random.default_rng(20261214)
    morphology_fixtures(rng)
    fill_fixtures(rng)
    background_fixtures(rng)
    record_fixtures(rng)
    group_seed()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes stream_golden_le.bin and stream_golden_be.bin with Python's struct module: the typed
values the stream tests write, in little- and big-endian order. Run once; the tests compare the
bytes our writers produce with the committed files.

Content, in order: u8 0xAB; s8 -2; u16 0x1234; s16 -2; u32 0x11223344; s32 -123456; float 1.5;
double pi; rect (-1, 2, 300, -40000); vec3 (0.5, -2.25, 1e300); view (0, 0, 0.6, 0.8, 1, 2, 3,
pi/4, 0.1, 20000); UTF-16 string "A\\u00e9\\u20ac\\U0001f600" and its 0 unit; bytes "hi" and 0.
"""
import math
import os
import struct


def content(order):
    parts = [
        struct.pack(order + "B", 0xAB),
        struct.pack(order + "b", -2),
        struct.pack(order + "H", 0x1234),
        struct.pack(order + "h", -2),
        struct.pack(order + "I", 0x11223344),
        struct.pack(order + "i", -123456),
        struct.pack(order + "f", 1.5),
        struct.pack(order + "d", math.pi),
        struct.pack(order + "4i", -1, 2, 300, -40000),
        struct.pack(order + "3d", 0.5, -2.25, 1e300),
        struct.pack(order + "10d", 0, 0, 0.6, 0.8, 1, 2, 3, math.pi / 4, 0.1, 20000),
        "A\u00e9\u20ac\U0001f600\0".encode("utf-16-le" if order == "<" else "utf-16-be"),
        b"hi\0",
    ]
    return b"".join(parts)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for order, name in (("<", "stream_golden_le.bin"), (">", "stream_golden_be.bin")):
        with open(os.path.join(here, name), "wb") as out:
            out.write(content(order))


if __name__ == "__main__":
    main()

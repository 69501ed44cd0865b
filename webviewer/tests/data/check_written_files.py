#!/usr/bin/python3
"""Independent checks of files written by the library (written_*.vyk, produced once by the scene
file test with VFK_WRITE_FIXTURES=1): Python's zlib must inflate each block from byte 12 to
exactly the raw size R of the header, and the JPEG update of written_jpeg.vyk must decode in
Pillow. Writes written_checks.txt (per file C and R; the JPEG's size and mean colour), which the
test compares with the library's own reading.
"""
import io
import struct
import zlib

import numpy as np
from PIL import Image


def chunks(data, begin, end):
    at = begin
    while at + 8 <= end:
        tag, size = struct.unpack(">II", data[at:at + 8])
        assert size >= 8 and at + size <= end
        yield tag, data[at + 8:at + size]
        at += size


def main():
    lines = []
    for name in ("scene", "cube", "jpeg"):
        data = open("written_%s.vyk" % name, "rb").read()
        magic, c, r = struct.unpack(">III", data[:12])
        assert magic == 0x8056594B
        assert len(data) == 12 + c
        raw = zlib.decompress(data[12:12 + c])
        assert len(raw) == r, (name, len(raw), r)
        tag, size = struct.unpack(">II", raw[:8])
        assert tag == 0x8056594B and size == r
        lines.append("%s %d %d" % (name, c, r))
        if name == "jpeg":
            for tag, payload in chunks(raw, 8, len(raw)):
                if tag == 0x00202031:
                    n = struct.unpack(">I", payload[4:8])[0]
                    image = Image.open(io.BytesIO(payload[8:8 + n]))
                    image.load()
                    rgb = np.asarray(image.convert("RGB"), np.float64)
                    lines.append("jpeg_pixels %d %d %.4f %.4f %.4f" % (
                        image.width, image.height, *rgb.reshape(-1, 3).mean(axis=0)))
    with open("written_checks.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

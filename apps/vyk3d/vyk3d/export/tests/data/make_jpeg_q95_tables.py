#!/usr/bin/python3
"""Writes jpeg_q95_tables.txt: the quantisation tables (DQT bytes in file order, table 0 then 1)
of a JPEG that Pillow writes at quality 95, after checking that ImageMagick's identify estimates
that file's quality as 95. The JPEG series test compares the tables of its files with these."""
import os
import subprocess
import tempfile

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))


def dqt_tables(data):
    tables = {}
    i = 2
    while i + 4 <= len(data) and data[i] == 0xFF:
        marker = data[i + 1]
        length = (data[i + 2] << 8) | data[i + 3]
        if marker == 0xDB:
            j = i + 4
            while j < i + 2 + length:
                pq_tq = data[j]
                assert pq_tq >> 4 == 0, "8-bit tables only"
                tables[pq_tq & 15] = list(data[j + 1:j + 65])
                j += 65
        if marker == 0xDA:
            break
        i += 2 + length
    return tables


with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "q95.jpg")
    img = Image.new("RGB", (32, 16))
    img.putdata([((x * 8) % 256, (y * 16) % 256, 128) for y in range(16) for x in range(32)])
    img.save(path, quality=95, subsampling=2)
    q = subprocess.run(["identify", "-format", "%Q", path], capture_output=True, text=True, check=True).stdout
    assert q.strip() == "95", q
    with open(path, "rb") as f:
        tables = dqt_tables(f.read())

with open(os.path.join(here, "jpeg_q95_tables.txt"), "w") as out:
    for index in (0, 1):
        out.write(" ".join(str(v) for v in tables[index]) + "\n")

#!/usr/bin/python3
"""Makes the reference images of the colour conversion spot check (run once; outputs committed).

The source is a 128 x 128 crop of scikit-image's astronaut photograph (a NASA picture in the public
domain), halved to 64 x 64 with Pillow's box filter. Pillow converts it to gray ("L", weights
0.299/0.587/0.114 rounded) and to full-range YCbCr ("YCbCr", the JPEG coding), and the YCbCr image
back to RGB. Each is written as a binary PNM file: P6 for three channels, P5 for one.

    /usr/bin/python3 libvyk/tests/data/convert_reference/make_reference.py
"""
import os

import numpy as np
from PIL import Image
from skimage import data

here = os.path.dirname(os.path.abspath(__file__))

photo = Image.fromarray(data.astronaut()[160:288, 180:308]).reduce(2)
assert photo.size == (64, 64) and photo.mode == "RGB"


def write_pnm(name, image):
    array = np.asarray(image, dtype=np.uint8)
    kind = b"P5" if array.ndim == 2 else b"P6"
    with open(os.path.join(here, name), "wb") as f:
        f.write(kind + b"\n%d %d\n255\n" % (array.shape[1], array.shape[0]))
        f.write(array.tobytes())


ycbcr = photo.convert("YCbCr")
write_pnm("photo_rgb.ppm", photo)
write_pnm("photo_gray.pgm", photo.convert("L"))
write_pnm("photo_ycbcr.ppm", ycbcr)
write_pnm("photo_ycbcr_to_rgb.ppm", ycbcr.convert("RGB"))

#!/usr/bin/python3
"""Reference fixtures for the PDCT texture codec, made once with libjpeg (through Pillow), scipy
and scikit-image; the tests read the text files and need no Python.

  zigzag.txt          the zig-zag sequence, built by walking the anti-diagonals
  jpeg_tables.txt     per quality: libjpeg's luma and chroma tables (jpeg_set_quality, baseline),
                      in zig-zag order
  dct_forward.txt     random 8 x 8 sample blocks and scipy dctn(norm='ortho') of each
  dct_inverse.txt     coefficient blocks and scipy idctn(norm='ortho') of each
  photo_*.png         crops of scikit-image's sample photographs
  photo_psnr.txt      PSNR (RGB, peak 255) of libjpeg's 4:2:0 coding of each crop per quality
"""
import io

import numpy as np
import skimage.data
from PIL import Image
from scipy.fft import dctn, idctn


def zigzag():
    order = []
    for s in range(15):
        cells = [(r, s - r) for r in range(8) if 0 <= s - r < 8]
        if s % 2 == 0:
            cells.reverse()  # even diagonals run from bottom-left to top-right
        order += [r * 8 + c for r, c in cells]
    return order


def main():
    zz = zigzag()
    with open("zigzag.txt", "w") as f:
        f.write(" ".join(map(str, zz)) + "\n")

    gray = Image.fromarray(np.full((16, 16, 3), 128, np.uint8))
    with open("jpeg_tables.txt", "w") as f:
        for q in (5, 10, 25, 33, 50, 75, 90, 95, 100):
            b = io.BytesIO()
            gray.save(b, "JPEG", quality=q)
            tables = Image.open(io.BytesIO(b.getvalue())).quantization
            for t in (0, 1):
                natural = tables[t]
                f.write("%d %d %s\n" % (q, t, " ".join(str(natural[z]) for z in zz)))

    rng = np.random.default_rng(20261214)
    with open("dct_forward.txt", "w") as f:
        blocks = [rng.integers(0, 256, (8, 8)) for _ in range(40)]
        blocks.append(np.full((8, 8), 100))
        blocks.append(np.tile(np.arange(8) * 30, (8, 1)))
        for block in blocks:
            coeffs = dctn(block.astype(np.float64), norm="ortho")
            f.write(" ".join(str(v) for v in block.ravel()) + "\n")
            f.write(" ".join("%.6f" % v for v in coeffs.ravel()) + "\n")
    with open("dct_inverse.txt", "w") as f:
        for i in range(40):
            smooth = rng.integers(0, 256, (8, 8)).astype(np.float64)
            coeffs = np.round(dctn(smooth, norm="ortho"))
            coeffs[rng.random((8, 8)) < 0.5] = 0  # quantisation-like loss
            if i % 5 == 0:
                coeffs[0, 0] = 2000  # clamping at 255
            samples = idctn(coeffs, norm="ortho")
            f.write(" ".join(str(int(v)) for v in coeffs.ravel()) + "\n")
            f.write(" ".join("%.6f" % v for v in samples.ravel()) + "\n")

    photos = {
        "astronaut": skimage.data.astronaut()[40:200, 160:320],
        "coffee": skimage.data.coffee()[100:220, 200:360],
        "chelsea": skimage.data.chelsea()[60:160, 100:250],  # 150 x 100, not a multiple of 16
    }
    with open("photo_psnr.txt", "w") as f:
        for name, rgb in photos.items():
            Image.fromarray(rgb).save("photo_%s.png" % name)
            for q in (30, 50, 75, 90):
                b = io.BytesIO()
                Image.fromarray(rgb).save(b, "JPEG", quality=q, subsampling=2)
                back = np.asarray(Image.open(io.BytesIO(b.getvalue())).convert("RGB"), np.float64)
                mse = np.mean((back - rgb.astype(np.float64)) ** 2)
                f.write("%s %d %.4f\n" % (name, q, 10 * np.log10(255.0 ** 2 / mse)))


if __name__ == "__main__":
    main()

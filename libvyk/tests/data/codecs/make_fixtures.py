#!/usr/bin/python3
"""Makes the image codec fixtures and checks our own encodings with independent decoders.

Run once by hand, from anywhere:

    /usr/bin/python3 make_fixtures.py [path/to/vyk_image_file_test]

1. Pillow (and ImageMagick for PSD, which Pillow cannot write) writes the test pattern in every
   format and layout the readers must accept: the pil_* and im_* files.
   It also fills the fuzz targets' seed corpora (tests/fuzz/corpus) with such files.
2. With the test binary given, it asks the binary to write our encodings of the pattern (the
   ours_* files; the test suite later checks that our writers still produce these very bytes) and
   decodes each with Pillow, pngcheck, tiffinfo, tiff2rgba and djpeg, comparing the pixels.

The pattern is the function pattern() below; image_file_test.cpp computes the same values.
"""
import os
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 13, 7


def pattern(x, y):
    return ((x * 37 + y * 11) & 255, (x * 5 + y * 53 + 20) & 255, (x * y * 7 + 90) & 255,
            (x * 29 + y * 17 + 60) & 255)


def image(mode):
    rgba = Image.new("RGBA", (W, H))
    rgba.putdata([pattern(x, y) for y in range(H) for x in range(W)])
    if mode == "RGBA":
        return rgba
    if mode == "RGB":
        return rgba.convert("RGB")
    if mode == "L":
        gray = Image.new("L", (W, H))
        gray.putdata([pattern(x, y)[0] for y in range(H) for x in range(W)])
        return gray
    if mode == "P":
        # 16 colours of the pattern's own formula, index (x + 3y) mod 16.
        p = Image.new("P", (W, H))
        p.putpalette([c for i in range(16) for c in pattern(i, 1)[:3]])
        p.putdata([(x + 3 * y) % 16 for y in range(H) for x in range(W)])
        return p
    if mode == "1":
        bw = Image.new("1", (W, H))
        bw.putdata([255 if (x + y) % 3 == 0 else 0 for y in range(H) for x in range(W)])
        return bw
    raise ValueError(mode)


def out(name):
    return os.path.join(HERE, name)


def write_pillow_fixtures():
    for mode in ("RGB", "RGBA", "L", "P", "1"):
        image(mode).save(out(f"pil_{mode.lower()}.bmp"))
    image("RGB").save(out("pil_rgb.tga"))
    image("RGB").save(out("pil_rgb_rle.tga"), compression="tga_rle")
    image("RGBA").save(out("pil_rgba_rle.tga"), compression="tga_rle")
    image("P").save(out("pil_p.tga"))
    image("L").save(out("pil_l.tga"))  # gray-scale type 3: refused
    for mode in ("RGB", "RGBA", "L", "P"):
        image(mode).save(out(f"pil_{mode.lower()}.png"))
    Image.merge("LA", (image("L"), image("RGBA").getchannel("A"))).save(out("pil_la.png"))
    trns = image("P")
    trns.info["transparency"] = 3
    trns.save(out("pil_p_trns.png"), transparency=3)
    image("1").save(out("pil_1.png"))
    gray16 = Image.new("I;16", (W, H))
    gray16.putdata([pattern(x, y)[0] * 257 for y in range(H) for x in range(W)])
    gray16.save(out("pil_i16.png"))
    for mode in ("RGB", "RGBA", "L", "P"):
        image(mode).save(out(f"pil_{mode.lower()}.tif"))
    image("RGB").save(out("pil_rgb_lzw.tif"), compression="tiff_lzw")
    image("RGB").save(out("pil_rgb.jpg"), quality=95)
    image("L").save(out("pil_l.jpg"), quality=95)
    image("RGB").save(out("pil_rgb_progressive.jpg"), quality=95, progressive=True)
    image("RGB").convert("CMYK").save(out("pil_cmyk.jpg"), quality=95)
    # JPEG is lossy: Pillow's own decoding is what ours must match.
    for name in ("pil_rgb.jpg", "pil_rgb_progressive.jpg", "pil_l.jpg"):
        with open(out(name + ".raw"), "wb") as f:
            f.write(Image.open(out(name)).tobytes())
    # Pillow reads PSD but cannot write it; ImageMagick writes the PackBits (RLE) variant.
    for mode, name in (("RGB", "rgb"), ("RGBA", "rgba"), ("L", "gray")):
        src = out(f"tmp_{name}.png")
        image(mode).save(src)
        subprocess.run(["convert", src, "-compress", "RLE", out(f"im_{name}.psd")], check=True)
        os.remove(src)
    # Interlaced and 16-bit colour PNG, which Pillow does not write.
    src = out("tmp_rgb.png")
    image("RGB").save(src)
    subprocess.run(["convert", src, "-interlace", "PNG", "PNG24:" + out("im_interlaced.png")], check=True)
    subprocess.run(["convert", src, "PNG48:" + out("im_rgb16.png")], check=True)
    os.remove(src)
    for name in ("im_interlaced.png", "im_rgb16.png"):
        got = Image.open(out(name))
        assert list(got.convert("RGB").getdata()) == list(image("RGB").getdata()), name
    assert Image.open(out("im_rgb16.png")).mode == "RGB" and open(out("im_rgb16.png"), "rb").read()[24] == 16
    assert Image.open(out("im_interlaced.png")).info.get("interlace", 0) == 1
    # The PSD reader reads the flattened image: check it holds the pattern.
    for name, mode in (("rgb", "RGB"), ("rgba", "RGBA"), ("gray", "L")):
        got = Image.open(out(f"im_{name}.psd")).convert(mode)
        assert list(got.getdata()) == list(image(mode).getdata()), name


def write_fuzz_corpora():
    """Seed corpora of the fuzz targets: small valid files of each reader."""
    corpus = os.path.join(HERE, "..", "..", "fuzz", "corpus")
    seeds = {
        "bmp": ["pil_rgb.bmp", "pil_rgba.bmp", "pil_p.bmp", "pil_1.bmp"],
        "tga": ["pil_rgb.tga", "pil_rgb_rle.tga", "pil_rgba_rle.tga", "pil_p.tga"],
        "psd": ["im_rgb.psd", "im_rgba.psd", "im_gray.psd"],
    }
    for target, names in seeds.items():
        os.makedirs(os.path.join(corpus, target), exist_ok=True)
        for name in names:
            with open(out(name), "rb") as src, open(os.path.join(corpus, target, name), "wb") as dst:
                dst.write(src.read())
    # An image pack up to its signature; the target pads it with zeros to the image data's end.
    os.makedirs(os.path.join(corpus, "pcd"), exist_ok=True)
    pack = bytearray(2048) + b"PCD_IPI"
    pack[72] = 1
    with open(os.path.join(corpus, "pcd", "signature_only.pcd"), "wb") as f:
        f.write(pack)
    # The dispatch target takes the file type as its first byte.
    os.makedirs(os.path.join(corpus, "image_file"), exist_ok=True)
    types = {"bmp": 1, "jpg": 2, "png": 4, "psd": 5, "tif": 6, "tga": 7}
    for name in ("pil_rgb.bmp", "pil_rgb.jpg", "pil_rgb_progressive.jpg", "pil_l.jpg", "pil_rgb.png",
                 "pil_p_trns.png", "pil_i16.png", "pil_1.png", "im_rgba.psd", "pil_rgb_lzw.tif",
                 "pil_p.tif", "pil_rgba.tif", "pil_rgba_rle.tga"):
        with open(out(name), "rb") as src, open(os.path.join(corpus, "image_file", name), "wb") as dst:
            dst.write(bytes([types[name.rsplit(".", 1)[1]]]) + src.read())


def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for pa, pb in zip(a, b) for p, q in zip(pa, pb))


def check_ours(binary):
    env = dict(os.environ, VYK_WRITE_FIXTURES=HERE)
    subprocess.run([binary, "--gtest_filter=*OurEncodings*"], check=True, env=env)
    rgb = list(image("RGB").getdata())
    rgba = list(image("RGBA").getdata())
    gray = list(image("L").getdata())
    exact = {
        # Readers take the fourth byte of the RGBA file's pixels as padding.
        "ours_rgb.bmp": ("RGB", rgb), "ours_rgba.bmp": ("RGB", rgb), "ours_gray.bmp": ("L", gray),
        "ours_rgb.tga": ("RGB", rgb), "ours_rgba.tga": ("RGBA", rgba), "ours_gray.tga": ("L", gray),
        "ours_rgb.psd": ("RGB", rgb), "ours_rgba.psd": ("RGBA", rgba), "ours_gray.psd": ("L", gray),
        "ours_rgb.png": ("RGB", rgb), "ours_bgra.png": ("RGBA", rgba), "ours_gray.png": ("L", gray),
        "ours_rgb.tif": ("RGB", rgb), "ours_rgba.tif": ("RGBA", rgba), "ours_gray.tif": ("L", gray),
    }
    for name, (mode, want) in exact.items():
        got = list(Image.open(out(name)).convert(mode).getdata())
        assert got == want, name
    # JPEG: the pattern jumps in colour from pixel to pixel, so compare with Pillow's own coding of
    # it at the same quality rather than with the pattern itself.
    pillow_coded = list(Image.open(out("pil_rgb.jpg")).convert("RGB").getdata())
    got = list(Image.open(out("ours_rgb.jpg")).convert("RGB").getdata())
    assert close(got, pillow_coded, 4), "ours_rgb.jpg"
    # The XPM codes map through the palette; transparent pixels (alpha 0) do not occur here.
    # Pillow reads only one character per pixel; ImageMagick reads any.
    png = out("tmp_xpm.png")
    subprocess.run(["convert", out("ours_rgb.xpm"), png], check=True)
    got = list(Image.open(png).convert("RGB").getdata())
    os.remove(png)
    assert close(got, rgb, 24), "ours_rgb.xpm"
    for name in ("ours_rgb.png", "ours_bgra.png", "ours_gray.png"):
        subprocess.run(["pngcheck", "-q", out(name)], check=True)
    for name in ("ours_rgb.tif", "ours_rgba.tif", "ours_gray.tif", "ours_ycbcr.tif"):
        subprocess.run(["tiffinfo", out(name)], check=True, capture_output=True)
    # libtiff's own converter applies the YCbCr reference range and coefficients.
    converted = out("tmp_ycbcr_rgba.tif")
    subprocess.run(["tiff2rgba", out("ours_ycbcr.tif"), converted], check=True)
    got = list(Image.open(converted).convert("RGB").getdata())
    os.remove(converted)
    assert close(got, rgb, 6), "ours_ycbcr.tif"
    ppm = subprocess.run(["djpeg", "-pnm", out("ours_rgb.jpg")], check=True, capture_output=True).stdout
    decoded = out("tmp_djpeg.ppm")
    with open(decoded, "wb") as f:
        f.write(ppm)
    got = list(Image.open(decoded).convert("RGB").getdata())
    os.remove(decoded)
    assert close(got, pillow_coded, 4), "djpeg ours_rgb.jpg"
    store_independent_decodings()
    print("our encodings decode as expected")


def store_independent_decodings():
    """Stores what Pillow made of our PNG files and djpeg of our JPEG file, as RGBA rows
    (<file>.pillow.rgba, <file>.djpeg.rgba): the suite checks its own decoding of the checked files
    against them, as the bytes of these files follow the library release."""
    for name in ("ours_rgb.png", "ours_bgra.png", "ours_gray.png"):
        with open(out(name + ".pillow.rgba"), "wb") as f:
            f.write(Image.open(out(name)).convert("RGBA").tobytes())
    ppm = subprocess.run(["djpeg", "-pnm", out("ours_rgb.jpg")], check=True, capture_output=True).stdout
    decoded = out("tmp_djpeg.ppm")
    with open(decoded, "wb") as f:
        f.write(ppm)
    with open(out("ours_rgb.jpg.djpeg.rgba"), "wb") as f:
        f.write(Image.open(decoded).convert("RGBA").tobytes())
    os.remove(decoded)


if __name__ == "__main__":
    write_pillow_fixtures()
    write_fuzz_corpora()
    if len(sys.argv) > 1:
        check_ours(sys.argv[1])

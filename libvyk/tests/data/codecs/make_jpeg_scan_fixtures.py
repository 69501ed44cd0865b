#!/usr/bin/python3
"""Makes the JPEG fixtures coded in several scans, with libjpeg's own tools (cjpeg, djpeg).

Run once by hand, from anywhere:

    /usr/bin/python3 make_jpeg_scan_fixtures.py

cj_rgb_progressive.jpg is progressive (cjpeg's standard script of ten scans); cj_rgb_scans.jpg is
sequential with one scan per component (not interleaved). Both are 48 x 40 with 2 x 2 subsampled
chroma: three rows of 16-line blocks, so a scan can be cut before its last row.

The script also checks what the JPEG tests rely on: djpeg decodes each file without its end
marker to the very pixels of the whole file, and warns about the same file cut inside its last
scan. Both files go to the JPEG fuzz target's seed corpus as well.
"""
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 48, 40


def out(name):
    return os.path.join(HERE, name)


def pattern_ppm():
    """Smooth gradients with a few edges, so that every scan carries data."""
    pixels = bytearray()
    for y in range(H):
        for x in range(W):
            edge = 80 if (x // 12 + y // 10) % 2 else 0
            pixels += bytes(((x * 5 + edge) & 255, (y * 6 + 30) & 255, ((x + y) * 3 + edge // 2) & 255))
    return b"P6\n%d %d\n255\n" % (W, H) + bytes(pixels)


def djpeg(data):
    """Pixels and warnings of djpeg's decoding of the bytes."""
    run = subprocess.run(["djpeg", "-pnm"], input=data, capture_output=True)
    assert run.returncode in (0, 2), run.stderr  # 2: decoded with warnings
    header_end = run.stdout.index(b"255\n") + 4
    return run.stdout[header_end:], run.stderr


def scan_starts(data):
    return [i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] == 0xDA]


def make(name, options):
    ppm = out("tmp_pattern.ppm")
    with open(ppm, "wb") as f:
        f.write(pattern_ppm())
    subprocess.run(["cjpeg", "-quality", "90", "-outfile", out(name)] + options + [ppm], check=True)
    os.remove(ppm)
    with open(out(name), "rb") as f:
        whole = f.read()
    assert whole[-2:] == b"\xff\xd9", name
    pixels, warnings = djpeg(whole)
    assert not warnings, (name, warnings)
    no_end, warnings = djpeg(whole[:-2])
    assert no_end == pixels, name + " without its end marker"
    last = scan_starts(whole)[-1]
    _, warnings = djpeg(whole[: (last + len(whole)) // 2])
    assert warnings, name + " cut inside its last scan"
    return len(scan_starts(whole))


def main():
    assert make("cj_rgb_progressive.jpg", ["-progressive"]) == 10
    script = out("tmp_scans.txt")
    with open(script, "w") as f:
        f.write("0;\n1;\n2;\n")  # one scan per component, each the whole spectrum
    assert make("cj_rgb_scans.jpg", ["-scans", script]) == 3
    os.remove(script)
    with open(out("cj_rgb_scans.jpg"), "rb") as f:
        assert b"\xff\xc0" in f.read(), "cj_rgb_scans.jpg is not baseline sequential"
    corpus = os.path.join(HERE, "..", "..", "fuzz", "corpus", "jpeg")
    for name in ("cj_rgb_progressive.jpg", "cj_rgb_scans.jpg"):
        shutil.copyfile(out(name), os.path.join(corpus, name))


if __name__ == "__main__":
    main()

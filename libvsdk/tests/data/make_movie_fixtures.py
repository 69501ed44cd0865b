#!/usr/bin/python3
"""Makes the movie writer fixtures and checks our movies with FFmpeg's independent readers.

Run once by hand, from anywhere, after building the test binary:

    /usr/bin/python3 make_movie_fixtures.py path/to/vsdk_movie_fixture_test

1. numpy and Pillow draw the fixture frames: frames/frame_NN.png, a shaded ball with a turning
   band on a graded background, as a turntable would show it.
2. The test binary, with VYK_WRITE_FIXTURES pointing here, writes our SWF and QuickTime VR
   movies of those frames (fixture.swf, fixture.mov); the test suite later requires that the
   writers still produce these very bytes.
3. ffprobe must find in the SWF an MJPEG stream of the frame size at 12 frames per second and in
   the MOV a 'jpeg' stream at 10 frames per second, each with one frame per fixture frame; ffmpeg
   decodes every frame, and each must reach 30 dB PSNR against its source.
4. What was found goes to movie_fixtures.txt, which the test reads back.
"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H, N = 96, 72, 8


def frame(k):
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    img = np.empty((H, W, 3))
    img[..., 0] = 200 - 60 * y / H
    img[..., 1] = 210 - 40 * y / H
    img[..., 2] = 230 - 20 * x / W
    cx, cy, r = W / 2, H / 2 + 4, 26.0
    d2 = ((x - cx) ** 2 + (y - cy) ** 2) / r ** 2
    # Coverage of the ball's rim, antialiased over about a pixel as a photograph's would be.
    cover = np.clip((1.0 - np.sqrt(d2)) * r + 0.5, 0.0, 1.0)[..., None]
    z = np.sqrt(np.clip(1.0 - d2, 0.0, 1.0))
    shade = 0.35 + 0.65 * np.clip((-(x - cx) / r * 0.4 - (y - cy) / r * 0.5 + z * 0.77), 0, 1)
    # Soft bands on the ball that move with the turn.
    angle = np.arctan2(x - cx, z * r + 1e-9) + 2 * np.pi * k / N
    band = np.clip((np.cos(3 * angle) - 0.1) / 0.5, 0.0, 1.0)[..., None]
    warm = np.array([200.0, 110.0, 80.0])
    cool = np.array([90.0, 130.0, 190.0])
    ball = ((1 - band) * warm + band * cool) * shade[..., None]
    img = cover * ball + (1 - cover) * img
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def probe(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames", "-of", "json",
         path], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["streams"][0]


def decoded_frames(path):
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
         "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    assert len(raw) % (W * H * 3) == 0, path
    return np.frombuffer(raw, np.uint8).reshape(-1, H, W, 3)


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    frames_dir = os.path.join(HERE, "frames")
    os.makedirs(frames_dir, exist_ok=True)
    sources = [frame(k) for k in range(N)]
    for k, f in enumerate(sources):
        Image.fromarray(f, "RGB").save(os.path.join(frames_dir, "frame_%02d.png" % k))
    if len(sys.argv) < 2:
        print("frames written; pass the test binary to write and check the movies")
        return
    env = dict(os.environ, VYK_WRITE_FIXTURES=HERE)
    subprocess.run([sys.argv[1], "--gtest_filter=*Fixture*"], check=True, env=env)

    lines = []
    for name, rate, tag in (("fixture.swf", "12/1", None), ("fixture.mov", "10/1", "jpeg")):
        path = os.path.join(HERE, name)
        s = probe(path)
        assert s["codec_name"] == "mjpeg", (name, s)
        if tag:
            assert s["codec_tag_string"] == tag, (name, s)
        assert (s["width"], s["height"]) == (W, H), (name, s)
        assert s["r_frame_rate"] == rate, (name, s)
        assert int(s["nb_read_frames"]) == N, (name, s)
        got = decoded_frames(path)
        assert len(got) == N, (name, len(got))
        worst = min(psnr(g, f) for g, f in zip(got, sources))
        assert worst >= 30.0, (name, worst)
        lines.append("%s frames %d size %dx%d rate %s min_psnr %.2f" % (name, N, W, H, rate, worst))
        print(lines[-1])
    with open(os.path.join(HERE, "movie_fixtures.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

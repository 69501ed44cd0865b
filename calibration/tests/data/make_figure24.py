#!/usr/bin/env python3
"""Copies a few photographs of the figure24 set (an object on the printed pattern, path-traced at
1280 x 960, with the true cameras) into figure24/ and writes their cameras as cameras.txt, one
line per photograph:

    file fx fy cx cy  m00 m01 m02 m03  m10 m11 m12 m13  m20 m21 m22 m23

m is the world-to-camera matrix (rows; the camera looks along -z with y up, the world is the
pattern's frame in millimetres). The object hides marks in every view; in view 1 it cuts a disc,
view 9 was the hardest before the cut discs were left out, views 13 and 21 keep 12 or 13 whole
marks. Run once from this folder:  python3 make_figure24.py [path to figure24]

It also copies the photograph of the occluded_disc sample beside figure24 (one path-traced view of
the same scene in which the object hides part of a disc of the upper row) into occluded_disc/
with its camera in the same cameras.txt form.
"""
import json
import os
import shutil
import sys

VIEWS = ["view_01.jpg", "view_09.jpg", "view_13.jpg", "view_21.jpg"]


def write_cameras(source, target, views):
    with open(os.path.join(source, "cameras.json")) as f:
        data = json.load(f)
    lines = []
    for view in data["views"]:
        if views is not None and view["file"] not in views:
            continue
        m = view["world_to_camera"]
        numbers = [data["fx"], data["fy"], data["cx"], data["cy"]] + [m[r][c] for r in range(3) for c in range(4)]
        lines.append(view["file"] + " " + " ".join(repr(float(x)) for x in numbers))
    with open(os.path.join(target, "cameras.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return [line.split()[0] for line in lines]


def copy_occluded_disc(source, target):
    with open(os.path.join(source, "camera.json")) as f:
        data = json.load(f)
    m = data["world_to_camera"]
    numbers = [data["fx"], data["fy"], data["cx"], data["cy"]] + [m[r][c] for r in range(3) for c in range(4)]
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(target, "cameras.txt"), "w") as f:
        f.write(data["file"] + " " + " ".join(repr(float(x)) for x in numbers) + "\n")
    shutil.copyfile(os.path.join(source, data["file"]), os.path.join(target, data["file"]))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../../../shared/samples/figure24")
    target = os.path.join(here, "figure24")
    os.makedirs(target, exist_ok=True)
    for name in write_cameras(source, target, VIEWS):
        shutil.copyfile(os.path.join(source, name), os.path.join(target, name))
    copy_occluded_disc(os.path.join(source, "../occluded_disc"), os.path.join(here, "occluded_disc"))


if __name__ == "__main__":
    main()

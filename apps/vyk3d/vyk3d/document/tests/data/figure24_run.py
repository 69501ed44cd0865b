#!/usr/bin/python3
"""Runs the figure24 photographs through every pipeline step and reports how the result measures up.

Usage: figure24_run.py [build folder] [figure24 folder]
  build folder     default: build/release beside this checkout's root (needs doc_worker_figure24_test)
  figure24 folder  default: ../shared/samples/figure24 beside the checkout

Drives doc_worker_figure24_test (which loads the photographs, masks them automatically and runs the
pipeline at the default settings), then prints each step's time, each camera against the true one
(camera centre in mm, focal length in %) and the model's surface against object.ply.gz: the
distances from points spread evenly over the model to the true surface and back (mean and 95th
percentile, mm).
"""
import gzip
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.spatial import cKDTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", "..", "..", ".."))


def read_ply(path):
    with gzip.open(path, "rt") as f:
        lines = f.read().split("\n")
    nv = nf = 0
    i = 0
    while lines[i].strip() != "end_header":
        parts = lines[i].split()
        if parts[:2] == ["element", "vertex"]:
            nv = int(parts[2])
        if parts[:2] == ["element", "face"]:
            nf = int(parts[2])
        i += 1
    i += 1
    vertices = np.array([[float(x) for x in lines[i + k].split()[:3]] for k in range(nv)])
    triangles = []
    for k in range(nf):
        idx = [int(x) for x in lines[i + nv + k].split()]
        poly = idx[1:1 + idx[0]]
        for j in range(1, len(poly) - 1):
            triangles.append([poly[0], poly[j], poly[j + 1]])
    return vertices, np.array(triangles)


def sample_surface(vertices, triangles, spacing=0.25, seed=1):
    """Points spread over the triangles, about one per spacing^2 mm^2."""
    a, b, c = (vertices[triangles[:, k]] for k in range(3))
    area = 0.5 * np.linalg.norm(np.cross(b - a, c - a), axis=1)
    counts = np.maximum(1, np.round(area / spacing**2)).astype(int)
    rng = np.random.default_rng(seed)
    tri = np.repeat(np.arange(len(triangles)), counts)
    u, v = rng.random(len(tri)), rng.random(len(tri))
    flip = u + v > 1
    u[flip], v[flip] = 1 - u[flip], 1 - v[flip]
    return a[tri] + u[:, None] * (b - a)[tri] + v[:, None] * (c - a)[tri]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "..", "shared", "samples", "figure24")
    binary = os.path.join(build, "apps", "vyk3d", "vyk3d", "document", "tests", "doc_worker_figure24_test")
    out = os.path.join(tempfile.mkdtemp(), "figure24_result.txt")
    env = dict(os.environ, VYK_FIGURE24_DIR=folder, VYK_FIGURE24_OUT=out, QT_QPA_PLATFORM="offscreen")
    subprocess.run([binary], env=env, check=True, stdout=subprocess.DEVNULL)

    steps, cameras, verts, faces = [], {}, [], []
    for line in open(out):
        parts = line.split()
        if line.startswith("step "):
            name, seconds = line[5:].rsplit("\t", 1)
            steps.append((name, float(seconds)))
        elif parts[0] == "camera":
            m = np.array([float(x) for x in parts[5:17]]).reshape(3, 4)
            cameras[parts[1]] = (int(parts[2]), float(parts[3]), int(parts[4]), m)
        elif parts[0] == "v":
            verts.append([float(x) for x in parts[1:4]])
        elif parts[0] == "f":
            faces.append([int(x) for x in parts[1:4]])

    print("Step times (s):")
    for name, seconds in steps:
        print(f"  {name:28s} {seconds:7.3f}")

    truth = json.load(open(os.path.join(folder, "cameras.json")))
    print("Cameras (centre error mm, focal error %):")
    errors = []
    for view in truth["views"]:
        name = view["file"]
        if name not in cameras:
            print(f"  {name}: not loaded")
            continue
        ok, focal, width, m = cameras[name]
        # Large photographs may be reduced on loading: the focal length scales with the width.
        focal *= truth["width"] / width
        w2c = np.array(view["world_to_camera"])
        true_centre = -w2c[:3, :3].T @ w2c[:3, 3]
        centre = -m[:, :3].T @ m[:, 3]
        d = np.linalg.norm(centre - true_centre)
        fe = 100.0 * (abs(focal) - truth["fx"]) / truth["fx"]
        errors.append(d if ok else np.inf)
        print(f"  {name}: {'calibrated' if ok else 'NOT calibrated'}  centre {d:8.2f} mm  focal {fe:+6.2f} %")
    finite = [e for e in errors if np.isfinite(e)]
    if finite:
        print(f"  calibrated {len(finite)} of {len(errors)}; centre error median {np.median(finite):.2f} mm, "
              f"worst {max(finite):.2f} mm")

    tv, tt = read_ply(os.path.join(folder, "object.ply.gz"))
    model = sample_surface(np.array(verts), np.array(faces))
    true_points = sample_surface(tv, tt)
    to_truth = cKDTree(true_points).query(model)[0]
    to_model = cKDTree(model).query(true_points)[0]
    print("Surface (mm):")
    print(f"  model to truth: mean {to_truth.mean():.2f}, 95th percentile {np.percentile(to_truth, 95):.2f}")
    print(f"  truth to model: mean {to_model.mean():.2f}, 95th percentile {np.percentile(to_model, 95):.2f}")


if __name__ == "__main__":
    main()

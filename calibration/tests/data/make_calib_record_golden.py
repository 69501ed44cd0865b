#!/usr/bin/python3
"""Golden bytes of one calibration record chunk, for calib_record_test.cpp.

Run once with /usr/bin/python3; writes calib_record_le.bin (little endian) and calib_record_be.bin
(big endian), packed field by field from the layout of the record's chunk 0x80002100, independently
of the C++ writer. The record below is rebuilt by the test with the same values. Also writes the
seed corpus of the record reader's fuzz target (../fuzz/corpus/calib_record): the golden record,
a new record as the program writes it, and a container holding only the camera leaf.
"""
import struct

INTRINSIC = [1000.0, 0.0, 0.0, 0.0, 0.5, -1000.0, 0.0, 0.0, -320.0, -240.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0]
POSE = [0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 12.5, -7.25, -600.0, 1.0]
MARKS = [(1, (100.5, 200.25), (-125.0, -85.0, 0.0)), (0, (0.0, 0.0), (125.0, -85.0, 0.0)),
         (1, (540.0, 410.75), (125.0, 85.0, 0.0)), (1, (90.0, 400.0), (-125.0, 85.0, 0.0))]
PAIRS_IMAGE = [(10.0, 20.0), (30.5, -40.25)]
PAIRS_MODEL = [(1.0, 2.0, 0.0), (-3.0, 4.5, 0.0)]
ELLIPSES_IMAGE = [(12.0, 8.5, 100.0, 50.0, 0.25)]
ELLIPSES_MODEL = [(10.0, 10.0, 1.0, 2.0, 0.0)]
MEAN_ERROR = 0.375


def chunk(order, tag, payload):
    return struct.pack(order + "II", tag, 8 + len(payload)) + payload


def fresh_record(order):
    d = lambda *v: struct.pack(order + "%dd" % len(v), *v)
    identity = [1.0 if i % 5 == 0 else 0.0 for i in range(16)]
    camera = struct.pack("B", 0) + d(*identity) + d(*identity)
    marks = b"".join(struct.pack("B", 0) + d(0, 0) + d(0, 0, 0) for _ in range(4))
    leaves = (chunk(order, 0x2110, camera) + chunk(order, 0x2120, marks)
              + chunk(order, 0x2130, struct.pack(order + "i", 0)) + chunk(order, 0x2150, d(float("inf")))
              + chunk(order, 0x2140, struct.pack(order + "i", 0)))
    return chunk(order, 0x80002100, leaves), chunk(order, 0x80002100, chunk(order, 0x2110, camera))


def record(order):
    d = lambda *v: struct.pack(order + "%dd" % len(v), *v)
    camera = struct.pack("B", 1) + d(*INTRINSIC) + d(*POSE)
    marks = b"".join(struct.pack("B", p) + d(*img) + d(*mdl) for p, img, mdl in MARKS)
    pairs = struct.pack(order + "i", len(PAIRS_IMAGE)) + b"".join(d(*p) for p in PAIRS_IMAGE) + b"".join(
        d(*p) for p in PAIRS_MODEL)
    ellipses = struct.pack(order + "i", len(ELLIPSES_IMAGE)) + b"".join(d(*e) for e in ELLIPSES_IMAGE) + b"".join(
        d(*e) for e in ELLIPSES_MODEL)
    leaves = (chunk(order, 0x2110, camera) + chunk(order, 0x2120, marks) + chunk(order, 0x2130, pairs)
              + chunk(order, 0x2150, d(MEAN_ERROR)) + chunk(order, 0x2140, ellipses))
    assert len(chunk(order, 0x2110, camera)) == 265 and len(chunk(order, 0x2120, marks)) == 172
    return chunk(order, 0x80002100, leaves)


def main():
    open("calib_record_le.bin", "wb").write(record("<"))
    open("calib_record_be.bin", "wb").write(record(">"))
    corpus = "../fuzz/corpus/calib_record/"
    open(corpus + "golden_le.bin", "wb").write(record("<"))
    open(corpus + "golden_be.bin", "wb").write(record(">"))
    fresh, camera_only = fresh_record("<")
    open(corpus + "new_record.bin", "wb").write(fresh)
    open(corpus + "camera_only.bin", "wb").write(camera_only)


if __name__ == "__main__":
    main()

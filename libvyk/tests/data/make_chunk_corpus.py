#!/usr/bin/python3
"""Writes the seed corpus of the chunk reader's fuzz target (../fuzz/corpus/chunk/): small valid
chunk trees in both byte orders. Run once; the files are committed."""
import os
import struct


def chunk(order, tag, payload):
    return struct.pack(order + "II", tag, 8 + len(payload)) + payload


def tree(order):
    text = "name\u00e9\0".encode("utf-16-le" if order == "<" else "utf-16-be")
    inner = b"".join([
        chunk(order, 0x11, struct.pack(order + "I", 7)),
        chunk(order, 0x13, text),
        chunk(order, 0x20, b"abc\0"),
        chunk(order, 0x22, struct.pack(order + "d", 2.5)),
        chunk(order, 0x24, b""),
    ])
    return chunk(order, 0x40000001, b"".join([
        chunk(order, 0x10, b"\x05"),
        chunk(order, 0x40000002, inner),
        chunk(order, 0x40000003, b""),
        chunk(order, 0x26, struct.pack(order + "9d", *range(9))),
        chunk(order, 0x99, b"unknown payload"),
    ]))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "fuzz", "corpus", "chunk")
    os.makedirs(out, exist_ok=True)
    files = {
        "tree_le.bin": tree("<"),
        "tree_be.bin": tree(">"),
        "empty_container.bin": chunk("<", 0x40000001, b""),
        "two_roots.bin": tree("<") + chunk("<", 0x40000005, chunk("<", 0x11, b"\1\2\3\4")),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Scene files built straight from the format's tables with struct and zlib (level 9), made once;
the tests build the same documents through the library and compare.

  stream_<name>.bin   the inflated chunk stream (big-endian chunks, one top container)
  stream_<name>.vyk   the whole file: magic, compressed size, raw size, zlib data
"""
import math
import struct
import zlib

MAGIC = 0x8056594B
T = dict(
    VERSION=0x1010, NAME=0x1020, ID=0x1030, PIDDATA=0x10010, INFO=0x10020, ANIMATION=0x10030,
    MATERIAL=0x80201000, MATERIAL_SHADING=0x201010, MATERIAL_AMBIENT=0x201020,
    MATERIAL_SPEC_PARAM=0x201050, MATERIAL_TRANSPARENCY=0x201060, MATERIAL_TEX_MAP=0x201070,
    TEXTURE=0x80202000, TEXTURE_FILE_DATA=0x202010, TEXTURE_RGBA_DATA=0x202020,
    TEXTURE_RGBA_UPD_DATA=0x202021, SHADER=0x80202800, SHADER_NAME=0x202810, SHADER_DATA=0x202820,
    MESH=0x80203000, MESH_HEADER=0x203010, MESH_VERTICES=0x203030, MESH_VERTICES_QUANT=0x203031,
    MESH_TRIANGLES=0x203040, MESH_TEXCOORDS=0x203050, CAMERA=0x80204000, CAMERA_FOV=0x204010,
    CAMERA_NEAR_FAR=0x204020, LIGHT=0x80205000, LIGHT_COLOR=0x205010, LIGHT_SPOT_LIGHT=0x205020,
    LIGHT_OFF=0x205030, LIGHT_MULTIPLIER=0x205040, LIGHT_FALLOFF=0x205050, LIGHT_ANGLES=0x205060,
    LIGHT_RANGES=0x205070, NODE=0x80206000, NODE_HEADER=0x206010, NODE_PIVOT=0x206020,
    NODE_BOUNDING_BOX=0x206030, NODE_KINEMATIC=0x206040, NODE_TARGET=0x206050, TRACK=0x80207000,
    TRACK_HEADER=0x207010, TRACK_KEY_1D=0x207020, TRACK_KEY_3D=0x207040,
)


def chunk(tag, *parts):
    body = b"".join(parts)
    return struct.pack(">II", T[tag] if isinstance(tag, str) else tag, 8 + len(body)) + body


def word(*v):
    return struct.pack(">%dI" % len(v), *[x & 0xFFFFFFFF for x in v])


def real(*v):
    return struct.pack(">%df" % len(v), *v)


def text(s):
    units = s.encode("utf-16-be")
    return units + b"\0\0"


def record(id_, name):
    return chunk("ID", word(id_)) + (chunk("NAME", text(name)) if name else b"")


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        self.bits += [(value >> i) & 1 for i in range(n - 1, -1, -1)]

    def data(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def bit_length(n):
    return n.bit_length()


def triangles(vertices, tris, texcoords):
    """One leaf per material group, groups in order of first appearance."""
    order, groups = [], {}
    for t in tris:
        if t["material"] not in groups:
            order.append(t["material"])
            groups[t["material"]] = []
        groups[t["material"]].append(t)
    bv, bt = bit_length(len(vertices)), bit_length(len(texcoords))
    out, first = b"", 0
    for m in order:
        bits = Bits()
        for t in groups[m]:
            for v in t["v"]:
                bits.put(v, bv)
            for v in t["t"]:
                bits.put(v, bt)
        out += chunk("MESH_TRIANGLES", bytes([bv, bt]), word(first, len(groups[m]), m), bits.data())
        first += len(groups[m])
    return out


def quantised(vertices, b):
    scale = [max(abs(v[a]) for v in vertices) for a in range(3)]
    bits = Bits()
    half = 2 ** (b - 1)
    for v in vertices:
        for a in range(3):
            q = 0 if scale[a] == 0 else math.trunc(v[a] / scale[a] * (half - 1) + half)
            bits.put(q, b)
    return chunk("MESH_VERTICES_QUANT", word(len(vertices)), real(*scale), bytes([b]), bits.data())


def mesh(id_, name, vertices, tris, texcoords, quant_bits):
    body = record(id_, name) + chunk("MESH_HEADER", word(len(vertices), len(tris), len(texcoords)))
    if vertices:
        if quant_bits:
            body += quantised(vertices, quant_bits)
        else:
            body += chunk("MESH_VERTICES", word(len(vertices)), real(*[c for v in vertices for c in v]))
    if tris:
        body += triangles(vertices, tris, texcoords)
    if texcoords:
        body += chunk("MESH_TEXCOORDS", word(len(texcoords)), real(*[c for t in texcoords for c in t]))
    return chunk("MESH", body)


def document(*parts, version=0x10400):
    body = (chunk("VERSION", word(version)) if version else b"") + b"".join(parts)
    return chunk(MAGIC, body)


def scene():
    info = chunk("INFO", text("Scene \u00e9\u4e2d"))
    pid = chunk("PIDDATA", word(2), struct.pack("<2I", 1, 0x12345678))
    animation = chunk("ANIMATION", word(3), real(0.5, 1.0, 2.0, 4.0))
    key1 = chunk("TRACK_KEY_1D", real(0.0), real(1, 2, 3, 4, 5))
    key3 = chunk("TRACK_KEY_3D", real(1.0), real(*[0.5 * i for i in range(15)]))
    track = chunk("TRACK", chunk("NAME", text("rot")), chunk("TRACK_HEADER", word(1, 5, 0, 2)), key1, key3)
    zero_pivot = chunk("NODE_PIVOT", real(0, 0, 0)) + chunk("NODE_BOUNDING_BOX", real(0, 0, 0, 0, 0, 0))
    # Node a aims at node b, so its rotation is written as axis (0, 0, -1), angle 0.
    node_a = chunk("NODE", chunk("NAME", text("a")),
                   chunk("NODE_HEADER", word(2, 0, 3, 0, 0), real(0, 0, 0, 1, 1, 1, 0, 0, -1, 0)),
                   zero_pivot, chunk("NODE_TARGET", word(3)))
    node_b = chunk("NODE", chunk("NAME", text("b")),
                   chunk("NODE_HEADER", word(3, 0, 1, 4, 0), real(0, 0, 5, 1, 1, 1, 0, 0, 0, 0)),
                   zero_pivot, track)
    root = chunk("NODE", chunk("NAME", text("root")),
                 chunk("NODE_HEADER", word(1, 7, 2, 1, 9), real(1, 2, 3, 1, 1, 1, 0, 1, 0, 0.5)),
                 node_a, node_b,
                 chunk("NODE_PIVOT", real(0.5, 0, 0)),
                 chunk("NODE_BOUNDING_BOX", real(-1, -1, -1, 1, 1, 1)),
                 chunk("NODE_KINEMATIC", bytes([1]), real(1, 2, 3, 4, 5, 6, 7)))
    camera = chunk("CAMERA", record(4, "cam"), chunk("CAMERA_FOV", real(60)),
                   chunk("CAMERA_NEAR_FAR", real(0.5, 100)))
    plain_camera = chunk("CAMERA", record(8, ""))
    light = chunk("LIGHT", record(6, "sun"), chunk("LIGHT_COLOR", real(1, 0.5, 0.25)),
                  chunk("LIGHT_SPOT_LIGHT"), chunk("LIGHT_OFF"), chunk("LIGHT_MULTIPLIER", real(2)),
                  chunk("LIGHT_FALLOFF", bytes([1])), chunk("LIGHT_RANGES", real(1, 50)),
                  chunk("LIGHT_ANGLES", real(0.1, 0.5)))
    material = chunk("MATERIAL", record(1, "mat"), chunk("MATERIAL_SHADING", bytes([4])),
                     chunk("MATERIAL_AMBIENT", real(0.1, 0.2, 0.3)),
                     chunk("MATERIAL_SPEC_PARAM", real(40, 0.3)),
                     chunk("MATERIAL_TRANSPARENCY", real(0.25)),
                     chunk("MATERIAL_TEX_MAP", word(1), real(1), bytes([0]), real(0, 0, 1, 1)))
    quad = mesh(1, "quad", [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)],
                [dict(v=(0, 1, 2), t=(0, 1, 2), material=1), dict(v=(0, 2, 3), t=(0, 2, 3), material=1)],
                [(0, 0), (1, 0), (1, 1), (0, 1)], 0)
    pixels = bytes(range(16))
    raw = chunk("TEXTURE", record(1, "skin"), chunk("TEXTURE_RGBA_DATA", word(2, 2)))
    file_texture = chunk("TEXTURE", record(2, ""), chunk("TEXTURE_FILE_DATA", text("tex0.jpg")))
    shader_data = real(0.02, 0.02, 0.02, 1.0) + word(0, 0x202030) + real(9.0, 6.5, 10.7)
    shader = chunk("SHADER", record(3, ""), chunk("SHADER_NAME", text("Metal")),
                   chunk("SHADER_DATA", word(len(shader_data)), shader_data))
    update = chunk("TEXTURE_RGBA_UPD_DATA", word(1), pixels)
    return document(info, pid, animation, root, camera, plain_camera, light, material, quad, raw,
                    file_texture, shader, update)


def cube():
    # Every z is 0, so the z scale is 0 and every z value 0.
    vertices = [(-1, -2, 0), (1, -2, 0), (1, 2, 0), (-1, 2, 0),
                (-0.5, -1, 0), (0.5, -1, 0), (0.5, 1, 0), (-0.5, 1, 0)]
    tris = [dict(v=((i * 3) % 8, (i * 3 + 1) % 8, (i * 3 + 2) % 8), t=(0, 0, 0), material=0) for i in range(12)]
    return document(mesh(1, "cube", vertices, tris, [], 16))


def groups():
    vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    tris = [dict(v=(0, 1, 2), t=(0, 0, 0), material=5), dict(v=(0, 2, 3), t=(0, 0, 0), material=2),
            dict(v=(1, 2, 3), t=(0, 0, 0), material=5), dict(v=(3, 2, 1), t=(0, 0, 0), material=2)]
    return document(mesh(7, "", vertices, tris, [], 0))


def main():
    for name, stream in (("empty", document()), ("version0", document(version=0)), ("scene", scene()),
                         ("cube", cube()), ("groups", groups())):
        with open("stream_%s.bin" % name, "wb") as f:
            f.write(stream)
        packed = zlib.compress(stream, 9)
        with open("stream_%s.vyk" % name, "wb") as f:
            f.write(struct.pack(">III", MAGIC, len(packed), len(stream)) + packed)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a soft round particle texture: a white disc whose alpha falls off
smoothly from the centre to the rim, as an RGBA PNG.

    tools/particle-texture.py OUT.png [SIZE]      (SIZE defaults to 64)
"""
import math
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def soft_disc(size):
    rows = []
    centre = (size - 1) / 2.0
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            d = math.hypot(x - centre, y - centre) / (size / 2.0)
            # Smooth falloff: 1 at the centre, 0 at the rim and beyond.
            t = max(0.0, 1.0 - d)
            alpha = int(round(255 * t * t * (3 - 2 * t)))
            row += bytes([255, 255, 255, alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    data = zlib.compress(soft_disc(size), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", data))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    write_png(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 64)

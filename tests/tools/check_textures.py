#!/usr/bin/env python3
"""The shipped ground textures (tools/textures/make_textures.py) tile without a seam: across each
picture's wrap-around edge the colour changes no more than it does between neighbouring columns
and rows inside it, and every one is a square power of two (so that it has a full mip chain)."""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "textures"))
from make_textures import GROUND  # noqa: E402

TEXTURES = os.path.join(HERE, "..", "..", "assets", "textures")
ACROSS_ONLY = {"Kerb"}  # laid along the kerbs by their own mesh: it repeats along u alone


def read_png(path):
    """RGBA rows of a PNG written without row filters, as the texture tool writes them."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    rows, stride = [], w * 4 + 1
    for y in range(h):
        line = raw[y * stride:(y + 1) * stride]
        if line[0] != 0:
            raise ValueError(f"{path}: row {y} is filtered; this check reads unfiltered rows only")
        rows.append(line[1:])
    return w, h, rows


def column_step(rows, a, b):
    return sum(abs(r[a * 4 + c] - r[b * 4 + c]) for r in rows for c in range(3)) / (len(rows) * 3)


def main():
    failures = 0
    for name, (size, _) in GROUND.items():
        w, h, rows = read_png(os.path.join(TEXTURES, name + ".png"))
        if (w, h) != (size, size) or w & (w - 1):
            print(f"FAIL {name}: {w}x{h}, expected {size}x{size} (a power of two)")
            failures += 1
            continue
        inside = sum(column_step(rows, x, x + 1) for x in range(0, w - 1, max(1, w // 16))) / len(range(0, w - 1, max(1, w // 16)))
        seam = column_step(rows, w - 1, 0)
        transposed = [bytes(v for r in rows for v in r[x * 4:x * 4 + 4]) for x in range(w)]
        inside_v = sum(column_step(transposed, y, y + 1) for y in range(0, h - 1, max(1, h // 16))) / len(range(0, h - 1, max(1, h // 16)))
        seam_v = column_step(transposed, h - 1, 0)
        # A seam shows as a step well above the usual one between neighbours (joints between
        # slabs fall on some inner lines too, hence the margin).
        if name in ACROSS_ONLY:
            seam_v = inside_v = 0  # its rows are the stone's top and face: they do not wrap
        if seam > 2.5 * inside + 4 or seam_v > 2.5 * inside_v + 4:
            print(f"FAIL {name}: the edge steps by {seam:.1f} / {seam_v:.1f}, inside by {inside:.1f} / {inside_v:.1f}")
            failures += 1
    print(f"{len(GROUND) - failures} of {len(GROUND)} textures tile")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

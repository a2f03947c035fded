#!/usr/bin/env python3
"""The pictures of the fight's feedback and of the objectives on the level's screen, written to
assets/textures as TGA files. They are white (with a dark edge where it helps them read over the
city) so that the screen tints each one: a hit marker white, a kill red, an objective in its
marker's colour.

    python3 tools/hud_sprites.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "city"))
from citymap import write_tga  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures")
EDGE = (28, 22, 14)
WHITE = (255, 255, 255)


def picture(w, h, f):
    """w x h pixels from f(x, y) -> (colour, coverage), x and y in pixels from the bottom-left;
    four samples a pixel. Transparent pixels keep the nearest colour, so filtering leaves no fringe."""
    rows = []
    for r in range(h):
        row = bytearray()
        for c in range(w):
            acc, col = 0.0, None
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    color, a = f(c + sx, h - (r + sy))
                    acc += a
                    if a > 0 or col is None:
                        col = color
            row += bytes(col) + bytes((int(round(min(1.0, acc / 4) * 255)),))
        rows.append(row)
    return rows


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def hit_marker(size=64):
    """Four short strokes on the diagonals round an open middle, each with a dark edge."""
    c = size / 2

    def f(x, y):
        u, v = (x - c) / c, (y - c) / c
        d = min(segment_distance(u, v, sx * 0.34, sy * 0.34, sx * 0.86, sy * 0.86)
                for sx in (-0.707, 0.707) for sy in (-0.707, 0.707))
        if d <= 0.075:
            return WHITE, 1.0
        if d <= 0.13:
            return EDGE, 0.85
        return EDGE, 0.0
    return picture(size, size, f)


def damage_arc(w=256, h=64):
    """A bow of a wide circle, brightest in its middle and at its outer edge, fading to its ends."""
    cx, cy, radius, thick = w / 2, -250.0, 300.0, 16.0

    def f(x, y):
        d = math.hypot(x - cx, y - cy) - radius
        along = abs(x - cx) / (w / 2)
        ends = max(0.0, 1.0 - along * along)
        if abs(d) > thick / 2:
            return WHITE, 0.0
        edge = 0.55 + 0.45 * (d + thick / 2) / thick
        return WHITE, ends * edge
    return picture(w, h, f)


def star(u, v, outer=0.58, inner=0.25):
    """Whether (u, v) lies inside a five-pointed star, point up."""
    a = math.atan2(u, v)
    r = math.hypot(u, v)
    sector = math.pi / 5
    k = (a % (2 * sector)) - sector  # -sector..sector round a point
    t = abs(k) / sector
    # The star's edge between a point (outer) and a notch (inner), straight in polar terms' rough shape.
    edge = outer * inner / (inner * (1 - t) + outer * t) if t < 1 else inner
    return r <= edge


def objective(size=64):
    """An objective: a star in a ring, white over a dark edge."""
    c = size / 2

    def f(x, y):
        u, v = (x - c) / c, (y - c) / c
        r = math.hypot(u, v)
        if star(u, v):
            return WHITE, 1.0
        if star(u, v, 0.70, 0.34):
            return EDGE, 1.0
        if 0.78 <= r <= 0.90:
            return WHITE, 1.0
        if 0.72 <= r <= 0.97:
            return EDGE, 1.0
        return EDGE, 0.0
    return picture(size, size, f)


SPRITES = {
    "HudHitMarker": (64, 64, hit_marker),
    "HudDamageArc": (256, 64, damage_arc),
    "HudObjective": (64, 64, objective),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (w, h, make) in SPRITES.items():
        write_tga(os.path.join(OUT, name + ".tga"), w, h, rows_rgba=make())
    return 0


if __name__ == "__main__":
    sys.exit(main())

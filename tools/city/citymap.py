#!/usr/bin/env python3
"""Draws the city's map from the plan of city.py: assets/textures/CityMap.tga, the picture the
radar and the big map show, and the map's few icons (assets/textures/MapIcon*.tga, the hero's
arrow MapArrowHero.tga and the radar's rim MapRim.tga).

The picture is the city seen from straight above, drawn as a street map rather than a photograph:
light streets with a darker edge on a pale ground, pavements, building footprints with a soft shadow
(taller ones a shade darker), parks with their trees, plazas, the promenade and the water. It is
built from the same object tree city.py writes, so a change of the plan redraws the map.

World +x is the picture's right and world +z its top, one pixel per `PIXELS_PER_METRE` metres,
covering MAP_MIN to MAP_MAX (x, z). The scene writer takes these bounds from here, so the map
components place the hero and the icons on the same ground the picture shows.

    python3 tools/city/citymap.py         # writes the picture and the icons into assets/textures
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import city as citylib  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# The ground the picture covers (x, z), a little beyond the street grid on every side.
MAP_MIN = (-1540.0, -620.0)
MAP_MAX = (-320.0, 600.0)
PIXELS_PER_METRE = 1.0

# The map's palette (RGB 0..255).
LAND = (206, 220, 190)
ROAD = (250, 250, 246)
ROAD_EDGE = (178, 180, 186)
CENTRE_LINE = (236, 196, 92)
PAVEMENT = (220, 215, 206)
PLAZA = (238, 228, 206)
PARK = (170, 212, 150)
TREE = (96, 156, 84)
BUILDING_LOW = (214, 206, 196)
BUILDING_HIGH = (176, 168, 160)
BUILDING_EDGE = (150, 142, 134)
SHADOW = (0, 0, 0)
WATER = (150, 196, 230)
QUAY = (150, 150, 146)
PROMENADE = (236, 226, 200)


class Canvas:
    """An RGB picture in world coordinates: rows from the top (largest z) down."""

    def __init__(self):
        self.w = int(round((MAP_MAX[0] - MAP_MIN[0]) * PIXELS_PER_METRE))
        self.h = int(round((MAP_MAX[1] - MAP_MIN[1]) * PIXELS_PER_METRE))
        self.rows = [bytearray(LAND * self.w) for _ in range(self.h)]

    def px(self, x):
        return (x - MAP_MIN[0]) * PIXELS_PER_METRE

    def py(self, z):
        return (MAP_MAX[1] - z) * PIXELS_PER_METRE

    def span(self, x0, x1, z0, z1):
        """The pixel columns and rows a world rectangle covers, clipped to the picture."""
        c0, c1 = max(0, int(round(self.px(x0)))), min(self.w, int(round(self.px(x1))))
        r0, r1 = max(0, int(round(self.py(z1)))), min(self.h, int(round(self.py(z0))))
        return c0, c1, r0, r1

    def rect(self, x0, x1, z0, z1, color):
        c0, c1, r0, r1 = self.span(x0, x1, z0, z1)
        if c1 <= c0:
            return
        run = bytes(color) * (c1 - c0)
        for r in range(r0, r1):
            self.rows[r][c0 * 3:c1 * 3] = run

    def shade(self, x0, x1, z0, z1, color, alpha):
        """Blends a colour over a rectangle (the buildings' shadows)."""
        c0, c1, r0, r1 = self.span(x0, x1, z0, z1)
        for r in range(r0, r1):
            row = self.rows[r]
            for i in range(c0 * 3, c1 * 3):
                row[i] = int(row[i] * (1 - alpha) + color[i % 3] * alpha)

    def outline(self, x0, x1, z0, z1, color):
        c0, c1, r0, r1 = self.span(x0, x1, z0, z1)
        if c1 - c0 < 2 or r1 - r0 < 2:
            return
        run = bytes(color) * (c1 - c0)
        self.rows[r0][c0 * 3:c1 * 3] = run
        self.rows[r1 - 1][c0 * 3:c1 * 3] = run
        for r in range(r0, r1):
            self.rows[r][c0 * 3:c0 * 3 + 3] = bytes(color)
            self.rows[r][(c1 - 1) * 3:c1 * 3] = bytes(color)

    def disc(self, x, z, radius, color):
        cx, cy, rr = self.px(x), self.py(z), radius * PIXELS_PER_METRE
        for r in range(max(0, int(cy - rr)), min(self.h, int(cy + rr) + 1)):
            for c in range(max(0, int(cx - rr)), min(self.w, int(cx + rr) + 1)):
                d = math.hypot(c + 0.5 - cx, r + 0.5 - cy)
                a = max(0.0, min(1.0, rr - d + 0.5))
                if a > 0:
                    row = self.rows[r]
                    for k in range(3):
                        row[c * 3 + k] = int(row[c * 3 + k] * (1 - a) + color[k] * a)


def bounds(o):
    """A box object's x and z extent: its position and scale (city.py's boxes are unrotated)."""
    (x, _, z), (sx, _, sz) = o["position"], o["scale"]
    return x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2


def child(o, name):
    return next(c for c in o.get("children", []) if c["name"] == name)


def mix(a, b, t):
    return tuple(int(round(a[k] + (b[k] - a[k]) * t)) for k in range(3))


def draw_city():
    c = citylib.City(citylib.PLAN)
    root = c.build()
    plan = citylib.PLAN
    pic = Canvas()

    ground = child(root, "Ground")
    water = child(child(root, "Waterfront"), "Water")
    wx0, wx1, wz0, wz1 = bounds(water)
    pic.rect(wx0, MAP_MAX[0] + 10, MAP_MIN[1] - 10, MAP_MAX[1] + 10, WATER)
    qx0, qx1, _, _ = bounds(child(ground, "QuayWall"))
    pic.rect(qx0 - 0.5, qx1 + 0.5, MAP_MIN[1] - 10, MAP_MAX[1] + 10, QUAY)

    # The street grid: asphalt with an edge, then the blocks over it leave the streets showing.
    # (each district lays its own asphalt; together they cover the grid)
    parts = [bounds(c) for c in ground["children"] if c["name"].startswith("Asphalt")]
    ax0, ax1 = min(p[0] for p in parts), max(p[1] for p in parts)
    az0, az1 = min(p[2] for p in parts), max(p[3] for p in parts)
    pic.rect(ax0 - 1.5, ax1 + 1.5, az0 - 1.5, az1 + 1.5, ROAD_EDGE)
    pic.rect(ax0, ax1, az0, az1, ROAD)
    # Two-way streets get their centre line; one-way streets are left plain.
    for i, x in enumerate(c.xs):
        if i not in plan["one_way_cols"]:
            pic.rect(x - 0.6, x + 0.6, az0, az1, CENTRE_LINE)
    for j, z in enumerate(c.zs):
        if j not in plan["one_way_rows"]:
            pic.rect(ax0, ax1, z - 0.6, z + 0.6, CENTRE_LINE)

    blocks = child(root, "Blocks")["children"]
    for b in blocks:
        x0, x1, z0, z1 = bounds(b)
        name = b["name"]
        if name == "Promenade":
            pic.rect(x0, x1, z0, z1, PROMENADE)
            continue
        if name.endswith("_Grass"):
            pic.rect(x0, x1, z0, z1, PARK)
            continue
        i, j = (int(v) for v in name.split("_")[1:3])
        pic.rect(x0 - 1.2, x1 + 1.2, z0 - 1.2, z1 + 1.2, ROAD_EDGE)
        pic.rect(x0, x1, z0, z1, PLAZA if c.block_kind(i, j) == "plaza" else PAVEMENT)

    for t in child(root, "Trees")["children"]:
        x, _, z = t["position"]
        crown = child(t, "Crown")["scale"][0] * t["scale"][0]
        pic.disc(x, z, max(2.4, crown * 0.5), TREE)

    buildings = child(root, "Buildings")["children"]
    # Shadows first, cast towards the lower right as the sun stands in the picture's upper left.
    for b in buildings:
        x0, x1, z0, z1 = bounds(b)
        h = b["scale"][1]
        off = min(6.0, 1.5 + h * 0.05)
        pic.shade(x0 + off, x1 + off, z0 - off, z1 - off, SHADOW, 0.16)
    for b in buildings:
        x0, x1, z0, z1 = bounds(b)
        h = b["scale"][1]
        pic.rect(x0, x1, z0, z1, mix(BUILDING_LOW, BUILDING_HIGH, min(1.0, h / 80.0)))
        pic.outline(x0, x1, z0, z1, BUILDING_EDGE)
    return pic


def write_tga(path, w, h, rows_rgb=None, rows_rgba=None):
    """A run-length TGA, top row first: true colour (24 bits) or with alpha (32 bits)."""
    alpha = rows_rgba is not None
    rows = rows_rgba if alpha else rows_rgb
    bpp = 4 if alpha else 3
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, w, h, bpp * 8,
                                0x20 | (8 if alpha else 0)))
    for row in rows:
        # TGA keeps blue, green, red (and alpha).
        px = [bytes((row[i + 2], row[i + 1], row[i]) + ((row[i + 3],) if alpha else ()))
              for i in range(0, w * bpp, bpp)]
        i = 0
        while i < w:
            j = i + 1
            while j < w and j - i < 128 and px[j] == px[i]:
                j += 1
            if j - i > 1:
                out.append(0x80 | (j - i - 1))
                out += px[i]
                i = j
                continue
            # A raw packet up to the next run of two.
            j = i + 1
            while j < w and j - i < 128 and not (j + 1 < w and px[j] == px[j + 1]):
                j += 1
            out.append(j - i - 1)
            for k in range(i, j):
                out += px[k]
            i = j
    with open(path, "wb") as f:
        f.write(bytes(out))


def icon(size, coverage_and_color):
    """An icon of size x size pixels from a function of the pixel centre (in -1..1, y up) giving
    (colour, coverage); four samples per pixel smooth the edges. Transparent pixels keep the
    nearest colour, so the picture's filtering draws no dark fringe."""
    rows = []
    for r in range(size):
        row = bytearray()
        for c in range(size):
            acc, col = 0.0, None
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    u = (c + sx) / size * 2 - 1
                    v = 1 - (r + sy) / size * 2
                    color, a = coverage_and_color(u, v)
                    acc += a
                    if a > 0 or col is None:
                        col = color
            row += bytes(col) + bytes((int(round(acc / 4 * 255)),))
        rows.append(row)
    return rows


def dot(fill, ring=(255, 255, 255), inner=0.62, outer=0.92):
    def f(u, v):
        d = math.hypot(u, v)
        if d <= inner:
            return fill, 1.0
        if d <= outer:
            return ring, 1.0
        return ring, 0.0
    return f


def square(fill, ring=(255, 255, 255)):
    def f(u, v):
        d = max(abs(u), abs(v))
        if d <= 0.58:
            return fill, 1.0
        if d <= 0.86:
            return ring, 1.0
        return ring, 0.0
    return f


def diamond(fill, ring=(40, 30, 10)):
    def f(u, v):
        d = abs(u) + abs(v)
        if d <= 0.70:
            return fill, 1.0
        if d <= 0.98:
            return ring, 1.0
        return ring, 0.0
    return f


def arrow(fill, ring=(255, 255, 255)):
    """The hero's arrow: pointing up, a notch at its tail."""
    tip, left, right, notch = (0.0, 0.95), (-0.78, -0.82), (0.78, -0.82), (0.0, -0.52)

    def inside(p, shrink):
        # Two triangles: tip-left-notch and tip-notch-right, each shrunk by `shrink` for the fill.
        def tri(a, b, cc):
            def edge(p0, p1):
                ex, ey = p1[0] - p0[0], p1[1] - p0[1]
                n = math.hypot(ex, ey)
                return ((p[0] - p0[0]) * ey - (p[1] - p0[1]) * ex) / n
            return min(-edge(a, b), -edge(b, cc), -edge(cc, a))
        return max(tri(tip, left, notch), tri(tip, notch, right)) - shrink

    def f(u, v):
        if inside((u, v), 0.13) >= 0:
            return fill, 1.0
        if inside((u, v), 0.0) >= 0:
            return ring, 1.0
        return ring, 0.0
    return f


def ring(fill, edge=(40, 30, 10)):
    """An objective: a hollow ring, so the enemies round it show through."""
    def f(u, v):
        d = math.hypot(u, v)
        if 0.62 <= d <= 0.84:
            return fill, 1.0
        if 0.52 <= d <= 0.96:
            return edge, 1.0
        return edge, 0.0
    return f


def rim(width=0.06):
    """The radar's rim: a thin ring at the picture's edge."""
    def f(u, v):
        d = math.hypot(u, v)
        return (255, 255, 255), 1.0 if 1 - width <= d <= 0.995 else 0.0
    return f


ICONS = {
    "MapIconEnemy": dot((220, 40, 36)),
    "MapIconCar": square((40, 110, 220)),
    "MapIconItem": diamond((255, 206, 40)),
    "MapIconObjective": ring((255, 200, 30)),
    "MapArrowHero": arrow((255, 140, 26)),
}


def main():
    out = os.path.join(ASSETS, "textures")
    os.makedirs(out, exist_ok=True)
    pic = draw_city()
    write_tga(os.path.join(out, "CityMap.tga"), pic.w, pic.h, rows_rgb=pic.rows)
    for name, f in ICONS.items():
        write_tga(os.path.join(out, name + ".tga"), 64, 64, rows_rgba=icon(64, f))
    write_tga(os.path.join(out, "MapRim.tga"), 256, 256, rows_rgba=icon(256, rim()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

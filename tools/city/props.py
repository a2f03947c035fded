"""Street props and the levels' cover.

Every prop is one mesh (assets/meshes/Prop*.json) built here from boxes, prisms and extruded
profiles, mapped onto the regions of one texture atlas (tools/textures/make_textures.py's ATLAS)
with its parts' colours in the vertices, so that all props draw with one shared material and the
instances of a kind batch into one draw. Each prop object carries one box collider round its
shape (its centre and size are what the checks below read).

- `write_meshes(folder)` writes the meshes (city.py calls it).
- `street_prop(kind, name, x, z, yaw, tint)` is a prop object for the city's pavements.
- `cover(m, start, spot)` is the cover of a level between the hero's start and marker m's spot:
  two props and a "CoverPoint" (tag "Cover") behind each, where a hurt gangster crouches. A prop
  that would stand on a road or against the city's scenery slides aside to the nearest free place.
- `check(where, objects, obstacles)` fails the generation, naming both, when a prop stands inside
  another prop, a tree, a building, a lamp, a parked car's place or a road, or a cover point or a
  gangster stands inside a prop. `city_obstacles()` reads the city's obstacles back from its
  template; city.py builds them as it lays the city out.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "textures"))
from make_textures import ATLAS, ATLAS_SIZE  # noqa: E402

ASSETS = os.path.join(HERE, "..", "..", "assets")
GROUND_Y = 47.0
CURB = 0.06
CLEARANCE = 0.1  # the least gap between two props, or a prop and the scenery


def r3(v):
    return round(v, 3)


# ---------------------------------------------------------------- meshes
class MeshBuilder:
    """Flat-shaded triangles with atlas coordinates and vertex colours. Faces are given with
    their outward normal; the winding is made clockwise seen from outside, as the game draws."""

    def __init__(self):
        self.v, self.n, self.uv, self.c, self.t = [], [], [], [], []

    @staticmethod
    def region_uv(region, s, t):
        """(s, t) in 0..1 across a region (t from its top) to texture coordinates (v from the bottom)."""
        x, y, w, h = ATLAS[region]
        inset = 1.5  # keeps the filter inside the region
        u = (x + inset + s * (w - 2 * inset)) / ATLAS_SIZE
        v = 1.0 - (y + inset + t * (h - 2 * inset)) / ATLAS_SIZE
        return u, v

    def poly(self, pts, normal, region, st, colour):
        """A convex polygon: points (x, y, z), their (s, t) in the region, one normal."""
        base = len(self.v) // 3
        for p, (s, t) in zip(pts, st):
            self.v += [r3(p[0]), r3(p[1]), r3(p[2])]
            self.n += [r3(normal[0]), r3(normal[1]), r3(normal[2])]
            u, v = self.region_uv(region, s, t)
            self.uv += [round(u, 4), round(v, 4)]
            self.c += [r3(colour[0]), r3(colour[1]), r3(colour[2]), 1]
        for k in range(1, len(pts) - 1):
            a, b, c = pts[0], pts[k], pts[k + 1]
            e1 = [b[i] - a[i] for i in range(3)]
            e2 = [c[i] - a[i] for i in range(3)]
            cr = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
            if sum(cr[i] * normal[i] for i in range(3)) >= 0:
                self.t += [base, base + k, base + k + 1]
            else:
                self.t += [base, base + k + 1, base + k]

    def box(self, x0, x1, y0, y1, z0, z1, region, colour, faces="xXyYzZ", yaw=0.0, at=(0, 0), top=None):
        """An axis-aligned box (turned by `yaw` degrees about its own centre and moved by `at`);
        `faces` picks which of -x +x -y +y -z +z to draw; `top` another region for the top."""
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        a = math.radians(yaw)
        ca, sa = math.cos(a), math.sin(a)

        def place(x, y, z):
            dx, dz = x - cx, z - cz
            return (cx + dx * ca + dz * sa + at[0], y, cz - dx * sa + dz * ca + at[1])

        def turn(n):
            return (n[0] * ca + n[2] * sa, n[1], -n[0] * sa + n[2] * ca)

        st = [(0, 1), (0, 0), (1, 0), (1, 1)]
        quads = {
            "x": ([(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)], (-1, 0, 0)),
            "X": ([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0)),
            "y": ([(x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)], (0, -1, 0)),
            "Y": ([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], (0, 1, 0)),
            "z": ([(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)], (0, 0, -1)),
            "Z": ([(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)], (0, 0, 1)),
        }
        for f in faces:
            pts, n = quads[f]
            self.poly([place(*p) for p in pts], turn(n), top if (f == "Y" and top) else region, st, colour)

    def prism(self, cx, cz, r, y0, y1, sides, region, colour, cap=None, cap_colour=None, bottom=False):
        """An upright prism of `sides` faces round (cx, cz), radius r (to the corners)."""
        for k in range(sides):
            a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
            am = (a0 + a1) / 2
            p0 = (cx + r * math.sin(a0), cz + r * math.cos(a0))
            p1 = (cx + r * math.sin(a1), cz + r * math.cos(a1))
            self.poly([(p0[0], y0, p0[1]), (p0[0], y1, p0[1]), (p1[0], y1, p1[1]), (p1[0], y0, p1[1])],
                      (math.sin(am), 0, math.cos(am)), region,
                      [(k / sides, 1), (k / sides, 0), ((k + 1) / sides, 0), ((k + 1) / sides, 1)], colour)
        ring = [(cx + r * math.sin(2 * math.pi * k / sides), cz + r * math.cos(2 * math.pi * k / sides))
                for k in range(sides)]
        st = [(0.5 + 0.5 * math.sin(2 * math.pi * k / sides), 0.5 + 0.5 * math.cos(2 * math.pi * k / sides))
              for k in range(sides)]
        self.poly([(x, y1, z) for x, z in ring], (0, 1, 0), cap or region, st, cap_colour or colour)
        if bottom:
            self.poly([(x, y0, z) for x, z in ring], (0, -1, 0), cap or region, st, cap_colour or colour)

    def wheel(self, cx, cy, cz, r, w, sides=8):
        """A small wheel turning about x."""
        for k in range(sides):
            a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
            am = (a0 + a1) / 2
            q = [(cx - w / 2, cy + r * math.cos(a0), cz + r * math.sin(a0)),
                 (cx + w / 2, cy + r * math.cos(a0), cz + r * math.sin(a0)),
                 (cx + w / 2, cy + r * math.cos(a1), cz + r * math.sin(a1)),
                 (cx - w / 2, cy + r * math.cos(a1), cz + r * math.sin(a1))]
            self.poly(q, (0, math.cos(am), math.sin(am)), "dark", [(0, 0), (1, 0), (1, 1), (0, 1)], (1, 1, 1))
        for side in (-1, 1):
            ring = [(cx + side * w / 2, cy + r * math.cos(2 * math.pi * k / sides), cz + r * math.sin(2 * math.pi * k / sides))
                    for k in range(sides)]
            self.poly(ring, (side, 0, 0), "dark", [(0.5, 0.5)] * sides, (0.7, 0.7, 0.7))

    def extrude_x(self, profile, x0, x1, region, colour, end_region=None):
        """A convex profile of (z, y) points, extruded from x0 to x1. The profile runs up its +z
        side and back down the -z side, so that each edge's outward normal is (dy, -dz)."""
        n = len(profile)
        total = sum(math.dist(profile[k], profile[(k + 1) % n]) for k in range(n))
        run = 0.0
        for k in range(n):
            (za, ya), (zb, yb) = profile[k], profile[(k + 1) % n]
            d = math.dist((za, ya), (zb, yb))
            nz, ny = yb - ya, -(zb - za)
            ln = math.hypot(nz, ny) or 1.0
            s0, s1 = run / total, (run + d) / total
            self.poly([(x0, ya, za), (x1, ya, za), (x1, yb, zb), (x0, yb, zb)], (0, ny / ln, nz / ln), region,
                      [(0, s0), (1, s0), (1, s1), (0, s1)], colour)
            run += d
        zs = [p[0] for p in profile]
        ys = [p[1] for p in profile]
        st = [((z - min(zs)) / (max(zs) - min(zs)), 1 - (y - min(ys)) / (max(ys) - min(ys))) for z, y in profile]
        self.poly([(x1, y, z) for z, y in profile], (1, 0, 0), end_region or region, st, colour)
        self.poly([(x0, y, z) for z, y in profile], (-1, 0, 0), end_region or region, st, colour)

    def json(self):
        return {"vertices": self.v, "normals": self.n, "uv": self.uv, "colors": self.c, "triangles": self.t}


CONCRETE = (0.92, 0.91, 0.88)
WHITE = (1, 1, 1)


def barrier():
    """A cast concrete road barrier, 2.4 m long, with a red and white band along its top."""
    m = MeshBuilder()
    half = [(0.32, 0.0), (0.32, 0.1), (0.2, 0.32), (0.11, 0.82), (0.11, 1.0)]  # (z, y) up the +z side
    m.extrude_x(half + [(-z, y) for z, y in reversed(half)], -1.2, 1.2, "concrete", CONCRETE)
    for side in (-1, 1):  # the warning bands on both faces, a hair proud of the concrete
        z = side * 0.112
        m.poly([(-1.1, 0.84, z), (1.1, 0.84, z), (1.1, 0.96, z), (-1.1, 0.96, z)], (0, 0, side), "stripes",
               [(0, 0.7), (1, 0.7), (1, 0.3), (0, 0.3)], WHITE)
    return m, (2.4, 1.0, 0.64)


def dumpster():
    """A wheeled skip with ribbed sides, a lid a little open at the front and a handle bar."""
    m = MeshBuilder()
    body = (0.9, 0.9, 0.9)
    m.box(-0.95, 0.95, 0.18, 1.15, -0.55, 0.55, "ribbed", body, faces="xXzZy", top="dark")
    m.box(-0.93, 0.93, 1.1, 1.12, -0.53, 0.53, "soil", (0.6, 0.6, 0.6), faces="Y")  # rubbish inside
    # The lid: hinged at the back, lifted 10 degrees.
    lift = math.radians(10)
    y0, depth = 1.15, 1.16
    back = -0.58
    front_y = y0 + math.sin(lift) * depth
    front_z = back + math.cos(lift) * depth
    ny, nz = math.cos(lift), -math.sin(lift)
    for dy, n, reg in ((0.04, (0, ny, nz), "metal"), (0.0, (0, -ny, -nz), "dark")):
        m.poly([(-0.98, y0 + dy, back), (-0.98, front_y + dy, front_z), (0.98, front_y + dy, front_z),
                (0.98, y0 + dy, back)], n, reg, [(0, 0), (0, 1), (1, 1), (1, 0)], (0.8, 0.8, 0.8))
    m.poly([(-0.98, front_y, front_z), (-0.98, front_y + 0.04, front_z), (0.98, front_y + 0.04, front_z),
            (0.98, front_y, front_z)], (0, 0, 1), "metal", [(0, 0), (0, 1), (1, 1), (1, 0)], (0.8, 0.8, 0.8))
    m.box(-0.98, 0.98, 0.95, 1.0, 0.55, 0.62, "steel", (0.6, 0.6, 0.6), faces="YzZy")  # the front rail
    for x in (-0.95, 0.95):  # pockets for the lifting arms
        m.box(x - 0.04 if x > 0 else x - 0.06, x + 0.06 if x > 0 else x + 0.04, 0.55, 0.8, -0.3, 0.3, "dark", WHITE)
    for x, z in ((-0.72, -0.38), (0.72, -0.38), (-0.72, 0.38), (0.72, 0.38)):
        m.box(x - 0.05, x + 0.05, 0.12, 0.18, z - 0.05, z + 0.05, "dark", WHITE, faces="xXzZ")
        m.wheel(x, 0.08, z, 0.08, 0.06)
    return m, (2.0, 1.3, 1.26)


def crate_box(m, x0, x1, y0, y1, z0, z1, yaw=0.0, at=(0, 0)):
    m.box(x0, x1, y0, y1, z0, z1, "crate", WHITE, faces="xXzZY", yaw=yaw, at=at, top="planks")


def crates():
    """A big wooden crate and a smaller one beside it, a little askew."""
    m = MeshBuilder()
    crate_box(m, -1.0, 0.2, 0.0, 1.2, -0.6, 0.6)
    crate_box(m, 0.3, 1.1, 0.0, 0.8, -0.45, 0.35, yaw=12)
    return m, (2.2, 1.2, 1.3)


def crate():
    m = MeshBuilder()
    crate_box(m, -0.5, 0.5, 0.0, 1.0, -0.5, 0.5)
    return m, (1.0, 1.0, 1.0)


def bin_():
    """A street bin: a slotted steel drum on a short post, with a dark lid."""
    m = MeshBuilder()
    m.prism(0, 0, 0.08, 0.0, 0.2, 6, "dark", WHITE)
    m.prism(0, 0, 0.3, 0.2, 0.95, 10, "bin", (0.85, 0.85, 0.85), cap="dark", cap_colour=WHITE, bottom=True)
    m.prism(0, 0, 0.32, 0.95, 1.0, 10, "dark", WHITE)
    return m, (0.64, 1.0, 0.64)


def bench():
    """A park bench: wooden slats on two cast-iron frames, facing +z."""
    m = MeshBuilder()
    wood = (1, 1, 1)
    for k in range(4):  # seat slats
        z0 = -0.22 + k * 0.115
        m.box(-0.9, 0.9, 0.42, 0.46, z0, z0 + 0.09, "planks", wood, faces="xXzZYy")
    tilt = math.radians(12)
    for k in range(2):  # back slats, leaning back
        ya, yb = 0.56 + k * 0.16, 0.68 + k * 0.16
        za, zb = -0.27 - math.tan(tilt) * (ya - 0.46), -0.27 - math.tan(tilt) * (yb - 0.46)
        n = (0, math.sin(tilt), math.cos(tilt))
        for dz, nn in ((0.0, n), (-0.035, (0, -n[1], -n[2]))):
            m.poly([(-0.9, ya, za + dz), (-0.9, yb, zb + dz), (0.9, yb, zb + dz), (0.9, ya, za + dz)], nn, "planks",
                   [(0, 1), (0, 0), (1, 0), (1, 1)], wood)
        m.poly([(-0.9, yb, zb), (-0.9, yb, zb - 0.035), (0.9, yb, zb - 0.035), (0.9, yb, zb)], (0, 1, 0), "planks",
               [(0, 0), (0, 0.1), (1, 0.1), (1, 0)], wood)
    for x in (-0.78, 0.78):  # the frames: legs, seat rail, back post and armrest
        m.box(x - 0.03, x + 0.03, 0.0, 0.42, 0.16, 0.22, "dark", WHITE)
        m.box(x - 0.03, x + 0.03, 0.0, 0.42, -0.26, -0.2, "dark", WHITE)
        m.box(x - 0.03, x + 0.03, 0.38, 0.42, -0.26, 0.24, "dark", WHITE)
        m.box(x - 0.03, x + 0.03, 0.42, 0.86, -0.33, -0.27, "dark", WHITE)
        m.box(x - 0.035, x + 0.035, 0.62, 0.66, -0.28, 0.2, "dark", WHITE)
    return m, (1.8, 0.86, 0.6)


def kiosk():
    """A news kiosk: a painted steel booth on a concrete plinth, its window and counter under a
    striped awning at the front (+z), a sign board on the roof."""
    m = MeshBuilder()
    body = (0.95, 0.95, 0.95)
    m.box(-1.2, 1.2, 0.0, 0.25, -0.9, 0.9, "concrete", CONCRETE, faces="xXzZY")
    m.box(-1.15, 1.15, 0.25, 2.45, -0.85, 0.85, "metal", body, faces="xXz")
    # The front: a panel under the counter, the window, a strip above it.
    m.box(-1.15, 1.15, 0.25, 1.0, 0.85, 0.85, "metal", body, faces="Z")
    m.box(-1.15, 1.15, 2.15, 2.45, 0.85, 0.85, "metal", body, faces="Z")
    m.box(-1.15, -1.0, 1.0, 2.15, 0.85, 0.85, "metal", body, faces="Z")
    m.box(1.0, 1.15, 1.0, 2.15, 0.85, 0.85, "metal", body, faces="Z")
    m.box(-1.0, 1.0, 1.0, 2.15, 0.84, 0.84, "window", WHITE, faces="Z")
    m.box(-1.1, 1.1, 0.98, 1.04, 0.85, 1.05, "steel", WHITE, faces="xXzZY")  # the counter
    m.box(-1.3, 1.3, 2.45, 2.55, -1.0, 1.0, "dark", (0.8, 0.8, 0.8))  # the roof
    # The awning, sloping down to the front.
    m.poly([(-1.2, 2.42, 0.9), (-1.2, 2.12, 1.6), (1.2, 2.12, 1.6), (1.2, 2.42, 0.9)], (0, 0.92, 0.39), "awning",
           [(0, 0), (0, 1), (1, 1), (1, 0)], WHITE)
    m.poly([(-1.2, 2.42, 0.9), (-1.2, 2.12, 1.6), (1.2, 2.12, 1.6), (1.2, 2.42, 0.9)], (0, -0.92, -0.39), "awning",
           [(0, 0), (0, 1), (1, 1), (1, 0)], (0.7, 0.7, 0.7))
    m.poly([(1.2, 2.12, 1.6), (1.2, 1.98, 1.6), (-1.2, 1.98, 1.6), (-1.2, 2.12, 1.6)], (0, 0, 1), "awning",
           [(1, 0), (1, 0.2), (0, 0.2), (0, 0)], WHITE)
    m.box(-1.0, 1.0, 2.55, 2.95, 0.55, 0.62, "sign", WHITE, faces="Z")
    m.box(-1.0, 1.0, 2.55, 2.95, 0.5, 0.55, "dark", WHITE, faces="xXzY")
    return m, (2.6, 2.95, 2.6)


def planter():
    """A concrete planter with a clipped shrub."""
    m = MeshBuilder()
    m.box(-0.6, 0.6, 0.0, 0.55, -0.6, 0.6, "concrete", CONCRETE, faces="xXzZ")
    m.box(-0.6, 0.6, 0.55, 0.6, -0.6, 0.6, "concrete", CONCRETE, faces="xXzZY")
    m.box(-0.5, 0.5, 0.5, 0.58, -0.5, 0.5, "soil", WHITE, faces="Y")
    m.prism(0, 0, 0.5, 0.58, 0.95, 8, "leaves", WHITE)
    m.prism(0, 0, 0.38, 0.95, 1.25, 8, "leaves", (0.9, 1.0, 0.9))
    return m, (1.2, 1.25, 1.2)


def lamp_post():
    """A street lamp's pole and arm (the head is drawn apart, glowing)."""
    m = MeshBuilder()
    grey = (0.45, 0.46, 0.48)
    m.prism(0, 0, 0.16, 0.0, 0.5, 8, "steel", grey)
    m.prism(0, 0, 0.1, 0.5, 7.2, 8, "steel", grey)
    m.box(-0.05, 0.05, 7.05, 7.15, -0.05, 1.55, "steel", grey, faces="xXyYz")
    return m, (0.32, 7.2, 0.32)


KINDS = {
    "Barrier": barrier,
    "Dumpster": dumpster,
    "Crates": crates,
    "Crate": crate,
    "Bin": bin_,
    "Bench": bench,
    "Kiosk": kiosk,
    "Planter": planter,
    "LampPost": lamp_post,
}
SIZES = {}


def size_of(kind):
    """The box round a prop kind: (length along x, height, depth along z)."""
    if kind not in SIZES:
        SIZES[kind] = KINDS[kind]()[1]
    return SIZES[kind]


def write_meshes(folder):
    for kind, make in KINDS.items():
        mesh, size = make()
        SIZES[kind] = size
        with open(os.path.join(folder, f"Prop{kind}.json"), "w", encoding="utf-8") as f:
            json.dump(mesh.json(), f, separators=(",", ":"))
            f.write("\n")


def material(tint=(1, 1, 1)):
    return {"color": [r3(tint[0]), r3(tint[1]), r3(tint[2]), 1], "smoothness": 0.15, "mainTexture": "PropAtlas",
            "vertexColors": True}


def prop(kind, name, x, y, z, yaw, tint=(1, 1, 1), collider=True):
    """A prop object standing at (x, y, z), turned by yaw degrees, with its collider."""
    w, h, d = size_of(kind)
    comps = [{"type": "MeshFilter", "mesh": f"Prop{kind}"}, {"type": "MeshRenderer", "material": material(tint)}]
    if collider:
        comps.append({"type": "BoxCollider", "size": [r3(w), r3(h), r3(d)], "center": [0, r3(h / 2), 0]})
    return {"name": name, "position": [r3(x), r3(y), r3(z)], "rotation": [0, r3(yaw), 0], "components": comps}


def street_prop(kind, name, x, z, yaw, tint=(1, 1, 1)):
    return prop(kind, name, x, GROUND_Y + CURB, z, yaw, tint)


# ---------------------------------------------------------------- footprints and the check
class Box:
    """A footprint turned by yaw (degrees) round its centre, with the heights it spans."""

    def __init__(self, what, cx, cz, hx, hz, yaw, y0, y1):
        self.what, self.cx, self.cz, self.hx, self.hz, self.y0, self.y1 = what, cx, cz, hx, hz, y0, y1
        a = math.radians(yaw)
        self.ux = (math.cos(a), -math.sin(a))  # the local x axis on the ground
        self.uz = (math.sin(a), math.cos(a))

    def corners(self):
        return [(self.cx + self.ux[0] * sx * self.hx + self.uz[0] * sz * self.hz,
                 self.cz + self.ux[1] * sx * self.hx + self.uz[1] * sz * self.hz)
                for sx, sz in ((-1, -1), (1, -1), (1, 1), (-1, 1))]

    def overlaps(self, other, gap=0.0):
        if self.y1 <= other.y0 or other.y1 <= self.y0:
            return False
        a, b = self.corners(), other.corners()
        for axis in (self.ux, self.uz, other.ux, other.uz):
            pa = [p[0] * axis[0] + p[1] * axis[1] for p in a]
            pb = [p[0] * axis[0] + p[1] * axis[1] for p in b]
            if max(pa) + gap <= min(pb) or max(pb) + gap <= min(pa):
                return False
        return True

    def contains(self, x, z, r=0.0):
        dx, dz = x - self.cx, z - self.cz
        return (abs(dx * self.ux[0] + dz * self.ux[1]) < self.hx + r and
                abs(dx * self.uz[0] + dz * self.uz[1]) < self.hz + r)

    def bounds(self):
        c = self.corners()
        return min(p[0] for p in c), min(p[1] for p in c), max(p[0] for p in c), max(p[1] for p in c)


def footprint(o, what=None):
    """The box an object's box collider fills, from its position, turn, scale and collider."""
    col = next((c for c in o.get("components", []) if c["type"] == "BoxCollider" and not c.get("isTrigger")), None)
    if col is None:
        return None
    x, y, z = o.get("position", [0, 0, 0])
    yaw = o.get("rotation", [0, 0, 0])[1]
    sx, sy, sz = o.get("scale", [1, 1, 1])
    w, h, d = col.get("size", [1, 1, 1])
    cx, cy, cz = col.get("center", [0, 0, 0])
    a = math.radians(yaw)
    wx, wz = cx * sx * math.cos(a) + cz * sz * math.sin(a), -cx * sx * math.sin(a) + cz * sz * math.cos(a)
    return Box(what or o["name"], x + wx, z + wz, abs(w * sx) / 2, abs(d * sz) / 2, yaw,
               y + cy * sy - abs(h * sy) / 2, y + cy * sy + abs(h * sy) / 2)


class Obstacles:
    """What a prop must keep out of, in a coarse grid of cells so that a check stays quick."""

    CELL = 25.0

    def __init__(self):
        self.grid = {}

    def add(self, box):
        x0, z0, x1, z1 = box.bounds()
        for i in range(int(math.floor(x0 / self.CELL)), int(math.floor(x1 / self.CELL)) + 1):
            for j in range(int(math.floor(z0 / self.CELL)), int(math.floor(z1 / self.CELL)) + 1):
                self.grid.setdefault((i, j), []).append(box)

    def near(self, box):
        x0, z0, x1, z1 = box.bounds()
        seen = set()
        for i in range(int(math.floor(x0 / self.CELL)), int(math.floor(x1 / self.CELL)) + 1):
            for j in range(int(math.floor(z0 / self.CELL)), int(math.floor(z1 / self.CELL)) + 1):
                for b in self.grid.get((i, j), []):
                    if id(b) not in seen:
                        seen.add(id(b))
                        yield b

    def hit(self, box, gap=CLEARANCE):
        for b in self.near(box):
            if b is not box and box.overlaps(b, gap):
                return b
        return None


PARKED_CAR = (5.0, 2.2)  # the ground a parked car's place keeps: length, width


def tree_boxes(t):
    """A tree's trunk (and a margin for its roots) and the crown above head height."""
    x, y, z = t["position"]
    s = t["scale"][0] / 0.35
    crown_r = 1.6 * s * s
    return [Box(t["name"] + " (trunk)", x, z, 0.45, 0.45, 0, GROUND_Y - 1, GROUND_Y + 20),
            Box(t["name"] + " (crown)", x, z, crown_r, crown_r, 0, GROUND_Y + 2.0 * s, GROUND_Y + 20)]


def post_box(name, x, z, r=0.25):
    return Box(name, x, z, r, r, 0, GROUND_Y - 1, GROUND_Y + 8)


def city_obstacles_from(city_root, roads):
    """Obstacles from the city's object tree (as written to City.json) and its road strips, each
    (name, x0, z0, x1, z1)."""
    obs = Obstacles()
    groups = {c["name"]: c for c in city_root.get("children", [])}
    for b in groups.get("Buildings", {}).get("children", []):
        obs.add(footprint(b, "building " + b["name"]))
    for t in groups.get("Trees", {}).get("children", []):
        for box in tree_boxes(t):
            obs.add(box)
    for lamp in groups.get("StreetLamps", {}).get("children", []):
        obs.add(post_box("lamp " + lamp["name"], lamp["position"][0], lamp["position"][2]))
    for post in groups.get("TrafficLights", {}).get("children", []):
        obs.add(post_box("traffic light " + post["name"], post["position"][0], post["position"][2]))
    for p in groups.get("ParkedCarPlaces", {}).get("children", []):
        x, _, z = p["position"]
        obs.add(Box("parked car place " + p["name"], x, z, PARKED_CAR[1] / 2, PARKED_CAR[0] / 2,
                    p.get("rotation", [0, 0, 0])[1], GROUND_Y - 1, GROUND_Y + 3))
    for name, x0, z0, x1, z1 in roads:
        obs.add(Box("road " + name, (x0 + x1) / 2, (z0 + z1) / 2, (x1 - x0) / 2, (z1 - z0) / 2, 0, GROUND_Y - 5,
                    GROUND_Y + 50))
    for p in groups.get("StreetProps", {}).get("children", []):
        obs.add(footprint(p, "street prop " + p["name"]))
    for q in groups.get("Ground", {}).get("children", []):
        if q["name"] == "QuayWall":
            obs.add(footprint(q, "the quay wall"))
    return obs


_CITY = None


def city_obstacles():
    """The obstacles of the city as city.py last wrote it (read once)."""
    global _CITY
    if _CITY is None:
        import city  # noqa: E402  (city imports this module; by now both are loaded)
        with open(os.path.join(ASSETS, "templates", "City.json"), encoding="utf-8") as f:
            root = json.load(f)
        _CITY = city_obstacles_from(root, city.City(city.PLAN).road_strips())
    return _CITY


class PropError(Exception):
    pass


def check(where, objects, obstacles):
    """Every prop among `objects` (the ones with a solid box collider) clear of the obstacles and
    of each other, and every cover point and character clear of the props. Raises PropError
    naming the two things that meet."""
    props_here = []
    for o in objects:
        box = footprint(o)
        if box is None:
            continue
        hit = obstacles.hit(box)
        if hit is not None:
            raise PropError(f"{where}: prop {o['name']} at ({o['position'][0]}, {o['position'][2]}) stands in {hit.what}")
        for other in props_here:
            if box.overlaps(other, CLEARANCE):
                raise PropError(f"{where}: prop {o['name']} stands in prop {other.what}")
        props_here.append(box)
    for o in objects:
        if footprint(o) is not None or "position" not in o:
            continue
        is_cover = o.get("tag") == "Cover"
        is_character = "template" in o and o["template"].startswith("Gangster")
        if not (is_cover or is_character):
            continue
        x, _, z = o["position"]
        for box in props_here + list(obstacles.near(Box("", x, z, 0.5, 0.5, 0, -1e9, 1e9))):
            if box.what.startswith("road ") and is_character:
                continue  # gangsters may stand on a street
            if box.contains(x, z, 0.35):
                raise PropError(f"{where}: {o['name']} at ({x}, {z}) stands inside {box.what}")


def check_level(where, objects):
    """The check for a level's content group, against the city as written."""
    try:
        check(where, objects, city_obstacles())
    except PropError as e:
        raise SystemExit(f"props: {e}")


# ---------------------------------------------------------------- cover
COVER_KINDS = [("Barrier", "Crates"), ("Dumpster", "Barrier"), ("Crates", "Dumpster"), ("Barrier", "Barrier")]
DUMPSTER_TINTS = [(0.32, 0.5, 0.3), (0.25, 0.38, 0.62), (0.7, 0.45, 0.15)]


def cover(m, start, spot, avoid=(), others=(), obstacles=None):
    """Two props between the hero's start and marker m's spot, and a cover point behind each,
    where a hurt gangster crouches. Each prop keeps out of the city's roads and scenery, and out
    of the discs (x, z, radius) in `avoid` (where the level's guards stand): from its place it
    moves aside, then nearer or further, to the first free one, clear of the props among
    `others` (the cover made already for the level's other markers). `obstacles` are the
    city's (city_obstacles()) unless given."""
    sx, _, sz = start
    mx, mz = spot
    dx, dz = sx - mx, sz - mz
    d = math.hypot(dx, dz) or 1.0
    dx, dz = dx / d, dz / d
    yaw = math.degrees(math.atan2(dx, dz))
    obstacles = city_obstacles() if obstacles is None else obstacles
    out = []
    placed = [b for b in (footprint(o) for o in others) if b is not None]
    for k, side in enumerate((-3.5, 3.5)):
        kind = COVER_KINDS[m % len(COVER_KINDS)][k]
        w, h, depth = size_of(kind)
        spot_here = None
        for ahead in [0.0] + [v * sign for v in (1.5, 3.0, 4.5, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0) for sign in (1, -1)]:
            for slide in (0.0, 1.0, -1.0, 2.0, -2.0, 3.0, -3.0, 4.0, -4.0):
                s = side + slide * (1 if side > 0 else -1)
                cx, cz = mx + dx * (7 + ahead) - dz * s, mz + dz * (7 + ahead) + dx * s
                if 7 + ahead < depth / 2 + 0.5:
                    continue  # never beyond the marker
                box = Box(kind, cx, cz, w / 2, depth / 2, yaw, GROUND_Y, GROUND_Y + h)
                behind = (cx - dx * (depth / 2 + 0.7), cz - dz * (depth / 2 + 0.7))
                guards = any(box.overlaps(Box("", ax, az, ar, ar, 0, -1e9, 1e9)) for ax, az, ar in avoid)
                if not guards and obstacles.hit(box) is None and not any(box.overlaps(p, CLEARANCE) for p in placed) and \
                        not any(b.contains(*behind, 0.35) for b in obstacles.near(Box("", *behind, 0.5, 0.5, 0, -1e9, 1e9))):
                    spot_here = (cx, cz, behind)
                    placed.append(box)
                    break
            if spot_here:
                break
        if spot_here is None:
            raise SystemExit(f"props: no free place for the cover of marker {m} near ({mx:.1f}, {mz:.1f})")
        cx, cz, (bx, bz) = spot_here
        tint = DUMPSTER_TINTS[m % len(DUMPSTER_TINTS)] if kind == "Dumpster" else (1, 1, 1)
        out.append(prop(kind, f"Prop{kind}{m}_{k}", cx, GROUND_Y + CURB, cz, yaw + (180 if k else 0) if kind == "Crates" else yaw, tint))
        out.append({"name": f"CoverPoint{m}_{k}", "tag": "Cover", "position": [r3(bx), 47.0, r3(bz)]})
    return out

#!/usr/bin/env python3
"""Makes the city's cars from primitives: a hatchback, a saloon, a taxi and a van, each a template
in assets/templates (CarHatchback, CarSaloon, CarTaxi, CarVan) with its materials in
assets/materials and its body meshes in assets/meshes (Car<Kind>Body, Car<Kind>Cabin and the
window plates Car<Kind>Windscreen, Car<Kind>RearScreen, Car<Kind>SideFront, Car<Kind>SideBack).

The bodies are prisms: each kind's side profile (nose, bonnet, windscreen, roof, rear window,
boot, with the wheel arches cut out of the bottom edge) drawn across the car's width, the cabin
narrowing towards the roof; the windows are thin plates of the same shape set just proud of the
cabin, so the paint left round them reads as the pillars. Everything else (bumpers, lamps,
wheels, mirrors, handles) is boxes and cylinders.

Every car is built the same way, in the car's own frame (y up, +z forward, origin at the middle of
the body, `origin` above the road):

    CarX ─┬─ Collision (1)        the body's box collider (the damage collider), tag "Vehicle"
          ├─ Cabin                the cabin's box collider
          ├─ Body                 paint, cabin, glass, bumpers, grille, plates, mirrors, arches
          ├─ DoorL / DoorR        the door's seams and its handle (a "HandleTrigger" trigger) and
          │                       the seat point the driver sits at
          ├─ WheelFR … WheelBL    tyre, rim, spokes and hub; the driving model spins, steers and
          │                       lifts them
          ├─ HeadLights           two lamps and the indicators
          ├─ BrakeLights          two lamps, each with a light the model fades in and out; the
          │                       light's "Lit" child is the glowing lamp, shown while it is on
          ├─ ReverseLights        the same for reversing
          ├─ Exhaust              the pipe and its two boost flames
          ├─ Sounds               engine, boost, crash, horn, doors
          ├─ WheelFX0 … 3         per wheel: the surface sound and the tyre smoke
          └─ DriverSeat           where a driver figure sits

The root carries the Rigidbody, AIVehicle and VehicleControl; the kinds differ in shape, colours
and tuning (mass, power, top speed, grip), so each looks and drives differently.

    python3 tools/vehicles/cars.py            writes the files
    python3 tools/vehicles/cars.py --check    fails if the files differ from what it makes
"""

import json
import math
import os
import sys

import wrecks  # each car's health and its burnt-out wreck

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

MATERIALS = {
    # Tyre marks: black whose strength is each section's slide, carried in the vertex alpha.
    "SkidMark": {"color": [0.05, 0.05, 0.05, 0.75], "blend": "Transparent", "lit": False, "vertexColors": True},
    "CarGlass": {"color": [0.07, 0.1, 0.14, 1], "smoothness": 0.95},
    "CarTrim": {"color": [0.08, 0.08, 0.09, 1], "smoothness": 0.35},
    "CarPlastic": {"color": [0.17, 0.17, 0.18, 1], "smoothness": 0.25},
    "CarChrome": {"color": [0.8, 0.82, 0.85, 1], "smoothness": 0.92},
    "CarTyre": {"color": [0.05, 0.05, 0.055, 1], "smoothness": 0.08},
    "CarRim": {"color": [0.7, 0.72, 0.75, 1], "smoothness": 0.85},
    "CarHub": {"color": [0.26, 0.27, 0.29, 1], "smoothness": 0.6},
    "CarPlate": {"color": [0.95, 0.94, 0.86, 1], "smoothness": 0.3},
    "CarHeadLamp": {"color": [0.96, 0.97, 1.0, 1], "smoothness": 0.95, "emission": [0.75, 0.75, 0.7, 1]},
    # The tail lamps are dark red glass until the lamp behind them lights ("...Lit").
    "CarBrakeLamp": {"color": [0.42, 0.03, 0.03, 1], "smoothness": 0.9, "emission": [0.12, 0.0, 0.0, 1]},
    "CarBrakeLit": {"color": [1.0, 0.12, 0.08, 1], "lit": False},
    "CarReverseLamp": {"color": [0.78, 0.78, 0.8, 1], "smoothness": 0.9, "emission": [0.08, 0.08, 0.08, 1]},
    "CarReverseLit": {"color": [1.0, 1.0, 0.96, 1], "lit": False},
    "CarIndicator": {"color": [1.0, 0.55, 0.1, 1], "smoothness": 0.8, "emission": [0.3, 0.15, 0.02, 1]},
    "CarSeat": {"color": [0.16, 0.15, 0.15, 1], "smoothness": 0.2},
    "CarExhaust": {"color": [0.55, 0.56, 0.58, 1], "smoothness": 0.8},
    "CarExhaustHole": {"color": [0.02, 0.02, 0.02, 1], "lit": False},
    "TaxiSign": {"color": [1.0, 0.93, 0.55, 1], "smoothness": 0.5, "emission": [0.7, 0.6, 0.2, 1]},
    "TaxiChecker": {"color": [0.05, 0.05, 0.05, 1], "smoothness": 0.3},
    "TaxiWhite": {"color": [0.95, 0.95, 0.93, 1], "smoothness": 0.5},
    # Particle looks: soft round sprites tinted by each particle's colour.
    "BoostFlame": {"color": [1, 1, 1, 1], "blend": "Additive", "lit": False, "vertexColors": True,
                   "mainTexture": "SoftCircle"},
    "TyreSmoke": {"color": [1, 1, 1, 1], "blend": "Transparent", "lit": False, "vertexColors": True,
                  "mainTexture": "SoftCircle"},
}

# Paint per kind.
PAINTS = {
    "PaintHatchback": {"color": [0.8, 0.1, 0.08, 1], "smoothness": 0.8},
    "PaintSaloon": {"color": [0.12, 0.24, 0.5, 1], "smoothness": 0.85},
    "PaintTaxi": {"color": [1.0, 0.76, 0.05, 1], "smoothness": 0.75},
    "PaintVan": {"color": [0.93, 0.93, 0.91, 1], "smoothness": 0.6},
}

# The kinds, in road heights (y = 0 on the road) and lengths from the middle of the car (+z is
# the front): `nose` and `tail` are the body's upper outline from the front bumper round to the
# rear one (the bottom edge, with its arches, is made from the wheels); `cabin` the cabin's
# outline: the windscreen's foot, the roof's front and back, the rear window's foot; `tuck` how
# far the cabin narrows from its foot to the roof each side. `origin` is the height of the car's
# own origin above the road (the driving model's centre of mass is set from it), `boxes` the two
# colliders (body, cabin) as (bottom, top, back, front) in road heights.
KINDS = {
    "CarHatchback": {
        "paint": "PaintHatchback", "width": 1.72, "origin": 0.72, "sill": 0.27,
        "outline": [(1.92, 0.3), (1.96, 0.5), (1.95, 0.66), (1.78, 0.8), (1.2, 0.87), (0.66, 0.92),
                    (-1.74, 0.98), (-1.9, 0.96), (-1.95, 0.72), (-1.93, 0.3)],
        "cabin": [(0.68, 0.92), (-0.08, 1.45), (-1.42, 1.46), (-1.86, 0.98)], "tuck": 0.15, "pillar": 0.09,
        "bPillar": -0.42, "lamps": {"head": 0.58, "tail": 0.8}, "bumper": "CarPlastic",
        "wheel": {"radius": 0.33, "width": 0.22, "x": 0.74, "z": 1.25, "zBack": -1.28},
        "boxes": ((0.3, 0.98, -1.95, 1.96), (0.98, 1.44, -1.5, 0.4)),
        "mass": 1100, "tuning": {"carPower": 130, "shiftPower": 165, "LimitForwardSpeed": 200,
                                 "stiffness": 2.1, "maxSteerAngle": 28}},
    "CarSaloon": {
        "paint": "PaintSaloon", "width": 1.8, "origin": 0.73, "sill": 0.28,
        "outline": [(2.27, 0.3), (2.31, 0.52), (2.3, 0.66), (2.1, 0.8), (1.35, 0.9), (0.92, 0.94),
                    (-1.4, 0.99), (-2.16, 0.98), (-2.3, 0.92), (-2.32, 0.6), (-2.28, 0.3)],
        "cabin": [(0.94, 0.94), (0.12, 1.43), (-0.86, 1.43), (-1.52, 0.99)], "tuck": 0.16, "pillar": 0.08,
        "bPillar": -0.2, "lamps": {"head": 0.6, "tail": 0.84}, "bumper": "paint", "chrome": True,
        "wheel": {"radius": 0.35, "width": 0.23, "x": 0.78, "z": 1.5, "zBack": -1.5},
        "boxes": ((0.3, 0.99, -2.3, 2.3), (0.99, 1.42, -1.2, 0.6)),
        "mass": 1400, "tuning": {"carPower": 150, "shiftPower": 190, "LimitForwardSpeed": 230,
                                 "stiffness": 2.0, "maxSteerAngle": 25}},
    "CarTaxi": {
        "paint": "PaintTaxi", "width": 1.8, "origin": 0.74, "sill": 0.29,
        "outline": [(2.22, 0.31), (2.26, 0.53), (2.25, 0.67), (2.06, 0.81), (1.32, 0.91), (0.9, 0.95),
                    (-1.36, 1.0), (-2.1, 0.99), (-2.24, 0.93), (-2.27, 0.6), (-2.23, 0.31)],
        "cabin": [(0.92, 0.95), (0.1, 1.45), (-0.86, 1.45), (-1.5, 1.0)], "tuck": 0.16, "pillar": 0.08,
        "bPillar": -0.2, "lamps": {"head": 0.61, "tail": 0.85}, "bumper": "CarChrome", "chrome": True,
        "wheel": {"radius": 0.35, "width": 0.23, "x": 0.78, "z": 1.45, "zBack": -1.45},
        "boxes": ((0.31, 1.0, -2.25, 2.25), (1.0, 1.44, -1.2, 0.6)),
        "mass": 1450, "tuning": {"carPower": 135, "shiftPower": 170, "LimitForwardSpeed": 210,
                                 "stiffness": 1.9, "maxSteerAngle": 26}},
    "CarVan": {
        "paint": "PaintVan", "width": 1.95, "origin": 0.93, "sill": 0.36,
        "outline": [(2.4, 0.38), (2.46, 0.6), (2.45, 0.84), (2.24, 1.02), (1.6, 1.13), (1.36, 1.17),
                    (-2.4, 1.2), (-2.45, 1.18), (-2.47, 0.6), (-2.44, 0.38)],
        "cabin": [(1.38, 1.17), (0.82, 2.08), (-2.38, 2.1), (-2.45, 1.2)], "tuck": 0.06, "pillar": 0.09,
        "bPillar": 0.42, "lamps": {"head": 0.8, "tail": 1.0}, "bumper": "CarPlastic", "van": True,
        "wheel": {"radius": 0.38, "width": 0.26, "x": 0.84, "z": 1.65, "zBack": -1.6},
        "boxes": ((0.38, 1.2, -2.46, 2.46), (1.2, 2.06, -2.4, 0.9)),
        "mass": 2100, "tuning": {"carPower": 140, "shiftPower": 160, "LimitForwardSpeed": 170,
                                 "stiffness": 1.7, "maxSteerAngle": 24, "shiftCentre": [0, -0.6, 0]}},
}

# The driving model brings a lit lamp's light to intensity 8: these colours keep its glow on the
# road behind the car a soft one.
BRAKE_GLOW = [0.16, 0.012, 0.008, 1]
REVERSE_GLOW = [0.12, 0.12, 0.11, 1]
SUSPENSION = 0.2  # the wheel setting's travel; models sit at full compression
ARCH_GAP = 0.06  # between a tyre and its arch


def r3(v):
    return [round(x, 4) for x in v]


def rn(x):
    return round(x, 4)


# ---- Meshes ----

def polygon_area(points):
    return 0.5 * sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1]))


def triangulate(points):
    """Ear clipping of a simple polygon given anticlockwise in (z, y): triangles of indices."""
    idx = list(range(len(points)))
    out = []

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    def inside(p, a, b, c):
        return cross(a, b, p) >= -1e-12 and cross(b, c, p) >= -1e-12 and cross(c, a, p) >= -1e-12

    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        n = len(idx)
        for k in range(n):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % n]
            a, b, c = points[i0], points[i1], points[i2]
            if cross(a, b, c) <= 1e-12:
                continue
            if any(inside(points[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            out.append((i0, i1, i2))
            idx.pop(k)
            break
        else:
            raise ValueError("the outline cannot be cut into triangles")
    out.append(tuple(idx))
    return out


class MeshOut:
    def __init__(self):
        self.v, self.n, self.uv, self.t = [], [], [], []

    def face(self, pts, normal):
        """A flat convex face; its triangles are wound to face `normal` as the primitives are."""
        base = len(self.v)
        for p in pts:
            self.v.append(p)
            self.n.append(normal)
            self.uv.append((p[2], p[1]))
        for k in range(1, len(pts) - 1):
            self.tri(base, base + k, base + k + 1, normal)

    def tri(self, a, b, c, normal):
        pa, pb, pc = self.v[a], self.v[b], self.v[c]
        e1 = [pb[i] - pa[i] for i in range(3)]
        e2 = [pc[i] - pa[i] for i in range(3)]
        cr = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
        if sum(cr[i] * normal[i] for i in range(3)) < 0:
            b, c = c, b
        self.t += [a, b, c]

    def json(self):
        flat = lambda rows: [rn(x) for row in rows for x in row]  # noqa: E731
        return {"vertices": flat(self.v), "normals": flat(self.n), "uv": flat(self.uv), "triangles": self.t}


def normalized(v):
    m = math.sqrt(sum(x * x for x in v)) or 1.0
    return tuple(x / m for x in v)


def prism(outline, half_width, tuck=0.0, y_foot=None, y_top=None):
    """The outline (z, y points) drawn across the car: its sides at ±half_width at the foot,
    narrowing by `tuck` towards the top (both sides stay flat)."""
    pts = list(outline)
    if polygon_area(pts) < 0:
        pts.reverse()
    ys = [p[1] for p in pts]
    y0 = min(ys) if y_foot is None else y_foot
    y1 = max(ys) if y_top is None else y_top
    k = tuck / (y1 - y0) if y1 > y0 else 0.0

    def hw(y):
        return half_width - k * (y - y0)

    m = MeshOut()
    tris = triangulate(pts)
    for side in (1, -1):
        normal = normalized((side, k, 0))
        base = len(m.v)
        for z, y in pts:
            m.v.append((side * hw(y), y, z))
            m.n.append(normal)
            m.uv.append((z, y))
        for a, b, c in tris:
            m.tri(base + a, base + b, base + c, normal)
    for (z0, y0_), (z1, y1_) in zip(pts, pts[1:] + pts[:1]):
        # Anticlockwise in (z, y): the outside of an edge is to its right.
        dz, dy = z1 - z0, y1_ - y0_
        out = normalized((0, -dz, dy))
        quad = [(hw(y0_), y0_, z0), (hw(y1_), y1_, z1), (-hw(y1_), y1_, z1), (-hw(y0_), y0_, z0)]
        m.face(quad, out)
    return m.json()


def arch_points(zc, yc, radius, segments=9):
    """The arch over a wheel, from its back to its front (anticlockwise round the car's outline
    means front to back along the bottom edge, so these are reversed by the caller)."""
    return [(zc - radius * math.cos(math.pi * i / segments), yc + radius * math.sin(math.pi * i / segments))
            for i in range(segments + 1)]


def body_outline(kind):
    """The side outline: the upper outline from the front bumper round to the back, then the
    bottom edge from back to front with the two arches cut out of it."""
    wk = kind["wheel"]
    top = kind["outline"]
    sill = kind["sill"]
    ra = wk["radius"] + ARCH_GAP
    bottom = []
    for zc in (wk["zBack"], wk["z"]):
        yc = wk["radius"]
        bottom.append((zc - ra, sill))
        bottom += arch_points(zc, max(yc, sill), ra)
        bottom.append((zc + ra, sill))
    # The top runs front to back; the bottom back to front.
    return top + [(z, y) for z, y in bottom]


def inset_quad(quad, d):
    """The cabin's outline (foot front, roof front, roof back, foot back) moved in by d on every
    edge: where the glass sits inside the pillars."""
    pts = list(quad)
    if polygon_area(pts) < 0:
        pts.reverse()
    lines = []
    n = len(pts)
    for i in range(n):
        (z0, y0), (z1, y1) = pts[i], pts[(i + 1) % n]
        dz, dy = z1 - z0, y1 - y0
        length = math.hypot(dz, dy)
        nz, ny = -dy / length, dz / length  # inwards for an anticlockwise outline
        lines.append(((z0 + nz * d, y0 + ny * d), (dz, dy)))
    out = []
    for i in range(n):
        (p, u), (q, v) = lines[i - 1], lines[i]
        det = u[0] * -v[1] - u[1] * -v[0]
        t = ((q[0] - p[0]) * -v[1] - (q[1] - p[1]) * -v[0]) / det
        out.append((p[0] + u[0] * t, p[1] + u[1] * t))
    return out


def clip(points, z, keep_front):
    """The part of a convex outline in front of (or behind) the line z."""
    out = []
    n = len(points)
    inside = (lambda p: p[0] >= z) if keep_front else (lambda p: p[0] <= z)  # noqa: E731
    for i in range(n):
        a, b = points[i], points[(i + 1) % n]
        if inside(a):
            out.append(a)
        if inside(a) != inside(b):
            t = (z - a[0]) / (b[0] - a[0])
            out.append((z, a[1] + (b[1] - a[1]) * t))
    return out


def band(p0, p1, out, depth, trim):
    """A plate along the edge p0 → p1 (anticlockwise outline), `out` proud of it and `depth`
    below, shortened by `trim` at both ends."""
    dz, dy = p1[0] - p0[0], p1[1] - p0[1]
    length = math.hypot(dz, dy)
    uz, uy = dz / length, dy / length
    nz, ny = uy, -uz  # outwards
    a = (p0[0] + uz * trim, p0[1] + uy * trim)
    b = (p1[0] - uz * trim, p1[1] - uy * trim)
    return [(a[0] + nz * out, a[1] + ny * out), (b[0] + nz * out, b[1] + ny * out),
            (b[0] - nz * depth, b[1] - ny * depth), (a[0] - nz * depth, a[1] - ny * depth)]


def car_meshes(name, kind):
    w = kind["width"] / 2
    cab = kind["cabin"]
    foot_y, roof_y = min(p[1] for p in cab), max(p[1] for p in cab)
    cab_hw = w - 0.05
    tuck = kind["tuck"]
    pillar = kind["pillar"]
    ccw = list(cab) if polygon_area(list(cab)) > 0 else list(reversed(cab))
    meshes = {
        name + "Body": prism(body_outline(kind), w),
        name + "Cabin": prism(cab, cab_hw, tuck, foot_y, roof_y),
    }
    # Windscreen and rear window: plates along the cabin's sloping edges, inside the pillars.
    foot_front, roof_front, roof_back, foot_back = cab

    def edge_plate(a, b):
        # The outline's anticlockwise order decides which way is out.
        i, j = ccw.index(a), ccw.index(b)
        p0, p1 = (a, b) if (i + 1) % len(ccw) == j else (b, a)
        return prism(band(p0, p1, 0.012, 0.05, 0.05), cab_hw - pillar, tuck, foot_y, roof_y)

    meshes[name + "Windscreen"] = edge_plate(foot_front, roof_front)
    if not kind.get("van"):
        meshes[name + "RearScreen"] = edge_plate(roof_back, foot_back)
    glass = inset_quad(cab, pillar * 0.8)
    b = kind["bPillar"]
    side_hw = cab_hw + 0.008
    meshes[name + "SideFront"] = prism(clip(glass, b + 0.05, True), side_hw, tuck, foot_y, roof_y)
    if not kind.get("van"):
        meshes[name + "SideBack"] = prism(clip(glass, b - 0.05, False), side_hw, tuck, foot_y, roof_y)
    return meshes


# ---- Pieces ----

def part(name, mesh, material, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, shadows=True):
    renderer = {"type": "MeshRenderer", "material": material}
    if not shadows:
        renderer["castShadows"] = False
    o = {"name": name, "position": r3(pos), "scale": r3(scale),
         "components": [{"type": "MeshFilter", "mesh": mesh}, renderer]}
    if rot:
        o["rotation"] = r3(rot)
    return o


def cube(name, pos, scale, material, rot=None, shadows=True):
    return part(name, "Cube", material, pos, scale, rot, shadows)


def cylinder_x(name, pos, diameter, width, material):
    """A cylinder whose axis runs along x (a wheel's axle)."""
    return part(name, "Cylinder", material, pos, [diameter, width / 2, diameter], [0, 0, 90])


def cylinder_z(name, pos, diameter, length, material):
    return part(name, "Cylinder", material, pos, [diameter, length / 2, diameter], [90, 0, 0])


def wheel(name, x, y, z, radius, width):
    side = 1 if x > 0 else -1
    d = 2 * radius
    face = side * (width / 2)
    parts = [
        cylinder_x("Tyre", [0, 0, 0], d, width, "CarTyre"),
        # The sidewall's inner ring, then the rim, its spokes and the hub cap.
        cylinder_x("Rim", [side * 0.004, 0, 0], d * 0.68, width * 1.02, "CarHub"),
        cylinder_x("RimFace", [face + side * 0.004, 0, 0], d * 0.62, 0.012, "CarRim"),
    ]
    for k in range(3):
        # Bars across the rim through the hub: six spokes, so the spin reads.
        parts.append(cube(f"Spoke{k}", [face + side * 0.012, 0, 0], [0.016, d * 0.6, 0.055], "CarHub",
                          rot=[60 * k, 0, 0]))
    parts.append(cylinder_x("Hub", [face + side * 0.016, 0, 0], d * 0.2, 0.02, "CarChrome"))
    return {"name": name, "position": r3([x, y, z]), "children": parts}


def light(name, pos, color, rng, lit_children):
    return {"name": name, "position": r3(pos),
            "components": [{"type": "Light", "lightType": "Point", "color": color, "intensity": 0,
                            "range": rng, "shadows": False}],
            "children": [{"name": "Lit", "children": lit_children}]}


def sound(name, clip, loop=False, play=False, volume=1.0):
    return {"name": name, "components": [{"type": "AudioSource", "clip": clip, "loop": loop, "playOnAwake": play,
                                          "volume": volume, "spatial": True, "minDistance": 4,
                                          "maxDistance": 120}]}


def flame(name, pos):
    return {"name": name, "position": r3(pos), "rotation": [0, 180, 0], "components": [
        {"type": "ParticleSystem", "emissionRate": 0, "startColor": [0.45, 0.65, 1.0, 1], "endColor": [1.0, 0.5, 0.1, 0],
         "startSize": 0.45, "endSize": 1.0, "startSpeed": 6, "startLifetime": 0.3, "coneAngle": 7, "radius": 0.04,
         "maxParticles": 80, "material": "BoostFlame"}]}


def wheel_fx(index, pos):
    return {"name": f"WheelFX{index}", "position": r3(pos), "components": [
        {"type": "AudioSource", "clip": "road_loop", "loop": True, "playOnAwake": False, "volume": 0.2,
         "spatial": True, "minDistance": 3, "maxDistance": 60},
        {"type": "ParticleSystem", "emissionRate": 0, "startColor": [0.75, 0.75, 0.75, 0.6],
         "endColor": [0.8, 0.8, 0.8, 0], "startSize": 0.5, "endSize": 3, "startSpeed": 0.6, "startLifetime": 1.4,
         "coneAngle": 60, "radius": 0.2, "maxParticles": 60, "material": "TyreSmoke"}]}


def outline_y(outline, z, top=True):
    """The height of the body's upper outline at z (its highest crossing)."""
    best = None
    for (z0, y0), (z1, y1) in zip(outline, outline[1:]):
        lo, hi = min(z0, z1), max(z0, z1)
        if lo <= z <= hi and hi > lo:
            y = y0 + (y1 - y0) * (z - z0) / (z1 - z0)
            best = y if best is None else (max(best, y) if top else min(best, y))
    return best


def make_car(name, kind):
    oy = kind["origin"]
    L = lambda p: [p[0], rn(p[1] - oy), p[2]]  # noqa: E731  road heights to the car's own frame
    w = kind["width"]
    hw = w / 2
    wk = kind["wheel"]
    radius = wk["radius"]
    paint = kind["paint"]
    outline = kind["outline"]
    nose_z = max(p[0] for p in outline)
    tail_z = min(p[0] for p in outline)
    belt = outline_y(outline, 0.0)
    cab = kind["cabin"]
    foot_front, roof_front, roof_back, foot_back = cab
    roof_y = max(p[1] for p in cab)
    is_van = bool(kind.get("van"))
    bumper = paint if kind["bumper"] == "paint" else kind["bumper"]
    sill = kind["sill"]

    mesh_at = (0, -oy, 0)
    body = [
        part("Shell", name + "Body", paint, mesh_at),
        part("CabinShell", name + "Cabin", paint, mesh_at),
        part("Windscreen", name + "Windscreen", "CarGlass", mesh_at),
        part("SideGlassFront", name + "SideFront", "CarGlass", mesh_at),
    ]
    if not is_van:
        body.append(part("RearScreen", name + "RearScreen", "CarGlass", mesh_at))
        body.append(part("SideGlassBack", name + "SideBack", "CarGlass", mesh_at))
    # Bumpers, a dark skirt under the doors, the grille and the plates.
    by0, by1 = sill + 0.02, sill + 0.24
    body += [
        cube("BumperFront", L([0, (by0 + by1) / 2, nose_z - 0.02]), [w + 0.03, by1 - by0, 0.18], bumper),
        cube("BumperBack", L([0, (by0 + by1) / 2, tail_z + 0.02]), [w + 0.03, by1 - by0, 0.18], bumper),
        cube("LipFront", L([0, by0 + 0.02, nose_z - 0.03]), [w * 0.8, 0.05, 0.18], "CarTrim"),
        cube("SkirtL", L([-hw - 0.004, sill + 0.04, (wk["z"] + wk["zBack"]) / 2]),
             [0.02, 0.08, wk["z"] - wk["zBack"] - 2 * (radius + ARCH_GAP) - 0.04], "CarTrim"),
        cube("SkirtR", L([hw + 0.004, sill + 0.04, (wk["z"] + wk["zBack"]) / 2]),
             [0.02, 0.08, wk["z"] - wk["zBack"] - 2 * (radius + ARCH_GAP) - 0.04], "CarTrim"),
        cube("PlateFront", L([0, by0 + 0.12, nose_z + 0.075]), [0.5, 0.11, 0.01], "CarPlate"),
        cube("PlateBack", L([0, by1 + 0.1, tail_z - 0.004]), [0.5, 0.11, 0.02], "CarPlate"),
    ]
    head_y = kind["lamps"]["head"]
    front_face = nose_z
    grille_y = head_y - 0.02
    body += [cube("Grille", L([0, grille_y, front_face + 0.005]), [w * 0.36, 0.13, 0.02], "CarTrim")]
    if kind.get("chrome"):
        body += [
            cube("GrilleFrame", L([0, grille_y, front_face + 0.002]), [w * 0.39, 0.16, 0.02], "CarChrome"),
            cube("BeltTrimL", L([-hw - 0.003, belt - 0.03, (foot_front[0] + foot_back[0]) / 2]),
                 [0.01, 0.02, foot_front[0] - foot_back[0] + 0.1], "CarChrome"),
            cube("BeltTrimR", L([hw + 0.003, belt - 0.03, (foot_front[0] + foot_back[0]) / 2]),
                 [0.01, 0.02, foot_front[0] - foot_back[0] + 0.1], "CarChrome"),
        ]
    # Arch liners: the dark inside of each wheel arch, so nothing shows through over the tyres.
    for z in (wk["z"], wk["zBack"]):
        body.append(cube("ArchF" if z > 0 else "ArchB", L([0, radius + 0.12, z]),
                         [w - 0.56, 2 * radius * 0.75, 2 * (radius + ARCH_GAP)], "CarTrim", shadows=False))
    # Mirrors at the foot of the windscreen.
    mz = foot_front[0] - 0.18
    my = foot_front[1] + 0.1
    for side in (-1, 1):
        lbl = "L" if side < 0 else "R"
        body += [
            cube(f"Mirror{lbl}", L([side * (hw + 0.09), my, mz]), [0.16, 0.11, 0.09], paint),
            cube(f"MirrorGlass{lbl}", L([side * (hw + 0.1), my, mz - 0.046]), [0.13, 0.085, 0.01], "CarGlass"),
            cube(f"MirrorArm{lbl}", L([side * (hw + 0.025), my - 0.03, mz + 0.01]), [0.06, 0.03, 0.05], "CarTrim"),
        ]
    if name == "CarTaxi":
        sign_y = roof_y + 0.02
        sign_z = (roof_front[0] + roof_back[0]) / 2
        body += [
            cube("TaxiSignBase", L([0, sign_y + 0.02, sign_z]), [0.7, 0.04, 0.3], "CarTrim"),
            cube("TaxiSign", L([0, sign_y + 0.13, sign_z]), [0.62, 0.18, 0.24], "TaxiSign"),
            cube("TaxiSignBandF", L([0, sign_y + 0.13, sign_z + 0.121]), [0.5, 0.07, 0.01], "TaxiChecker"),
            cube("TaxiSignBandB", L([0, sign_y + 0.13, sign_z - 0.121]), [0.5, 0.07, 0.01], "TaxiChecker"),
        ]
        # A chequered band along each side under the windows.
        band_y = belt - 0.1
        n = 12
        z0, z1 = wk["zBack"] + radius + 0.1, wk["z"] - radius - 0.1
        for side in (-1, 1):
            lbl = "L" if side < 0 else "R"
            body.append(cube(f"CheckBand{lbl}", L([side * (hw + 0.004), band_y, (z0 + z1) / 2]),
                             [0.008, 0.1, z1 - z0], "TaxiWhite"))
            for i in range(n):
                zz = z0 + (i + 0.5) * (z1 - z0) / n
                yy = band_y + (0.025 if i % 2 else -0.025)
                body.append(cube(f"Check{lbl}{i}", L([side * (hw + 0.008), yy, zz]),
                                 [0.008, 0.05, (z1 - z0) / n], "TaxiChecker"))
    if is_van:
        rack_z = (roof_front[0] + roof_back[0]) / 2 - 0.2
        rack_l = (roof_front[0] - roof_back[0]) * 0.75
        body += [cube("RoofRailL", L([-hw * 0.8, roof_y + 0.05, rack_z]), [0.05, 0.05, rack_l], "CarPlastic"),
                 cube("RoofRailR", L([hw * 0.8, roof_y + 0.05, rack_z]), [0.05, 0.05, rack_l], "CarPlastic")]
        for i in range(4):
            body.append(cube(f"RoofBar{i}", L([0, roof_y + 0.08, rack_z - rack_l / 2 + 0.2 + i * (rack_l - 0.4) / 3]),
                             [hw * 1.6 + 0.05, 0.03, 0.05], "CarPlastic"))
        # The sliding door's runner, the rear doors' seam and their small windows.
        wy = roof_y - 0.42
        wz = foot_back[0] + (roof_back[0] - foot_back[0]) * (wy - foot_back[1]) / (roof_back[1] - foot_back[1])
        body += [
            cube("SlideRailL", L([-hw - 0.006, belt + 0.25, -0.9]), [0.012, 0.03, 1.6], "CarTrim"),
            cube("SlideRailR", L([hw + 0.006, belt + 0.25, -0.9]), [0.012, 0.03, 1.6], "CarTrim"),
            cube("RearDoorSeam", L([0, (sill + roof_y) / 2, tail_z - 0.006]), [0.012, roof_y - sill - 0.2, 0.012],
                 "CarTrim"),
            cube("RearWindowL", L([-0.42, wy, wz - 0.01]), [0.62, 0.42, 0.04], "CarGlass"),
            cube("RearWindowR", L([0.42, wy, wz - 0.01]), [0.62, 0.42, 0.04], "CarGlass"),
            cube("SideStripeL", L([-hw - 0.004, belt - 0.22, 0]), [0.008, 0.08, 4.8], "PaintSaloon"),
            cube("SideStripeR", L([hw + 0.004, belt - 0.22, 0]), [0.008, 0.08, 4.8], "PaintSaloon"),
        ]

    def door(side):
        """The front door on one side: its seams, its handle and the seat point beside it."""
        lbl = "L" if side < 0 else "R"
        x = side * (hw + 0.005)
        # The front door's leading edge clears the front wheel's arch.
        front = min(foot_front[0] - 0.05, wk["z"] - radius - ARCH_GAP - 0.02)
        back = kind["bPillar"]
        zc = (front + back) / 2
        top = belt
        y0 = sill + 0.08
        yc = (top + y0) / 2
        height = top - y0
        seams = [
            cube("SeamFront", [0, 0, front - zc], [0.012, height, 0.014], "CarTrim"),
            cube("SeamBack", [0, 0, back - zc], [0.012, height, 0.014], "CarTrim"),
            cube("SeamBottom", [0, -height / 2, 0], [0.012, 0.014, front - back], "CarTrim"),
        ]
        if not is_van:
            # The back door behind it: its rear seam, handle and bottom.
            rear = max(foot_back[0] + 0.12, wk["zBack"] + 0.6 * (radius + ARCH_GAP))
            seams += [cube("SeamRear", [0, 0, rear - zc], [0.012, height, 0.014], "CarTrim"),
                      cube("SeamBottomRear", [0, -height / 2, (back + rear) / 2 - zc], [0.012, 0.014, back - rear],
                           "CarTrim"),
                      cube("HandleRear", [side * 0.006, height * 0.3, back - 0.25 - zc], [0.02, 0.035, 0.14],
                           "CarChrome")]
        return {"name": f"Door{lbl}", "position": r3(L([x, yc, zc])), "children": seams + [
            {"name": "Handle", "position": r3([side * 0.006, height * 0.3, back + 0.2 - zc]), "tag": "HandleTrigger",
             "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "material": "CarChrome"},
                            {"type": "BoxCollider", "isTrigger": True, "size": [20, 12, 6]}],
             "scale": [0.03, 0.035, 0.15]},
            {"name": "SeatPoint", "position": r3([side * 0.9, -0.4, 0])},
        ]}

    # Lamps: round the nose and the tail.
    lamp_x = hw - 0.24
    head = {"name": "HeadLights", "children": [
        cube("LampL", L([-lamp_x, head_y, front_face + 0.004]), [0.36, 0.11, 0.03], "CarHeadLamp"),
        cube("LampR", L([lamp_x, head_y, front_face + 0.004]), [0.36, 0.11, 0.03], "CarHeadLamp"),
        cube("BezelL", L([-lamp_x, head_y, front_face + 0.001]), [0.4, 0.14, 0.03], "CarTrim"),
        cube("BezelR", L([lamp_x, head_y, front_face + 0.001]), [0.4, 0.14, 0.03], "CarTrim"),
        cube("IndicatorL", L([-hw + 0.03, head_y, front_face - 0.04]), [0.06, 0.08, 0.1], "CarIndicator"),
        cube("IndicatorR", L([hw - 0.03, head_y, front_face - 0.04]), [0.06, 0.08, 0.1], "CarIndicator"),
    ]}
    tail_y = kind["lamps"]["tail"]
    tail_face = tail_z
    tx = hw - 0.17
    tail_size = [0.3, 0.15, 0.06]
    glow_back = 0.35  # the light sits behind the lamp, lighting the road behind the car

    def lit(lbl, x, y, size, material):
        return cube(lbl, [x, y, glow_back - 0.012], [size[0] + 0.004, size[1] + 0.004, size[2] + 0.006], material,
                    shadows=False)

    brake = {"name": "BrakeLights", "children": [
        cube("LampL", L([-tx, tail_y, tail_face - 0.006]), tail_size, "CarBrakeLamp"),
        cube("LampR", L([tx, tail_y, tail_face - 0.006]), tail_size, "CarBrakeLamp"),
        cube("SideL", L([-hw + 0.005, tail_y, tail_face + 0.06]), [0.02, 0.12, 0.12], "CarBrakeLamp"),
        cube("SideR", L([hw - 0.005, tail_y, tail_face + 0.06]), [0.02, 0.12, 0.12], "CarBrakeLamp"),
        light("GlowL", L([-tx, tail_y, tail_face - glow_back]), BRAKE_GLOW, 1.6,
              [lit("Lamp", 0, 0, tail_size, "CarBrakeLit")]),
        light("GlowR", L([tx, tail_y, tail_face - glow_back]), BRAKE_GLOW, 1.6,
              [lit("Lamp", 0, 0, tail_size, "CarBrakeLit")]),
    ]}
    rev_y = tail_y - 0.11
    rev_x = tx - 0.06
    rev_size = [0.14, 0.06, 0.06]
    reverse = {"name": "ReverseLights", "children": [
        cube("LampL", L([-rev_x, rev_y, tail_face - 0.006]), rev_size, "CarReverseLamp"),
        cube("LampR", L([rev_x, rev_y, tail_face - 0.006]), rev_size, "CarReverseLamp"),
        light("Glow", L([0, rev_y, tail_face - glow_back]), REVERSE_GLOW, 2.0,
              [lit("LampL", -rev_x, 0, rev_size, "CarReverseLit"), lit("LampR", rev_x, 0, rev_size, "CarReverseLit")]),
    ]}
    # Under the rear bumper, its tip just past it.
    # A dark surround round each tail and reverse lamp, so they read on any paint.
    bz0, bz1 = rev_y - 0.05, tail_y + 0.095
    for side in (-1, 1):
        body.append(cube("TailBezel" + ("L" if side < 0 else "R"), L([side * tx, (bz0 + bz1) / 2, tail_face - 0.002]),
                         [0.34, bz1 - bz0, 0.05], "CarTrim"))
    exhaust_y = sill - 0.04
    exhaust = {"name": "Exhaust", "position": r3(L([hw * 0.45, exhaust_y, tail_z - 0.06])), "children": [
        cylinder_z("Pipe", [0, 0, 0.12], 0.08, 0.3, "CarExhaust"),
        cylinder_z("Tip", [0, 0, -0.02], 0.1, 0.06, "CarExhaust"),
        cylinder_z("Hole", [0, 0, -0.045], 0.075, 0.02, "CarExhaustHole"),
        flame("Flame1", [0, 0, -0.08]),
        flame("Flame2", [-0.02, 0.01, -0.1]),
    ]}
    sounds = {"name": "Sounds", "children": [
        sound("Engine", "engine_idle_loop", loop=True, play=True, volume=0.5),
        sound("Nitro", "boost_loop", loop=True, volume=0.0),
        sound("Crash", "crash"),
        sound("Horn", "horn"),
        sound("DoorOpen", "door_open"),
        sound("DoorClose", "door_close"),
    ]}
    # Wheels at rest have their centre `radius` above the road, half the travel below the model.
    wheel_y = -oy + radius + SUSPENSION * 0.5
    places = [(wk["x"], wk["z"]), (-wk["x"], wk["z"]), (wk["x"], wk["zBack"]), (-wk["x"], wk["zBack"])]
    wheel_names = ["WheelFR", "WheelFL", "WheelBR", "WheelBL"]
    wheels = [wheel(n, x, wheel_y, z, radius, wk["width"]) for n, (x, z) in zip(wheel_names, places)]
    fx = [wheel_fx(i, [x, -oy + 0.05, z]) for i, (x, z) in enumerate(places)]

    p = name + "/"
    tuning = {"carPower": 120, "shiftPower": 150, "hitGround": [
        {"tag": "street", "grounded": True, "brakeSound": "skid_loop", "groundSound": "road_loop",
         "brakeColor": [0.72, 0.72, 0.72, 0.7]},
        {"tag": "", "grounded": True, "brakeSound": "skid_loop", "groundSound": "road_loop",
         "brakeColor": [0.72, 0.72, 0.72, 0.7]},
    ]}
    tuning.update(kind["tuning"])
    tuning["carSteer"] = None
    control = {
        "type": "VehicleControl",
        "carWheels": {"wheels": {"frontRight": p + "WheelFR", "frontLeft": p + "WheelFL",
                                 "backRight": p + "WheelBR", "backLeft": p + "WheelBL",
                                 "frontWheelDrive": name != "CarVan", "backWheelDrive": True},
                      "setting": {"Radius": radius, "Weight": 1000, "Distance": SUSPENSION}},
        "carLights": {"brakeLights": [p + "BrakeLights/GlowL", p + "BrakeLights/GlowR"],
                      "reverseLights": [p + "ReverseLights/Glow"]},
        "carSounds": {"IdleEngine": p + "Sounds/Engine", "nitro": p + "Sounds/Nitro", "crash": p + "Sounds/Crash",
                      "horn": p + "Sounds/Horn", "openDoor": p + "Sounds/DoorOpen", "closeDoor": p + "Sounds/DoorClose"},
        "carParticles": {"brakeParticlePerfab": p + "WheelFX0", "shiftParticle1": p + "Exhaust/Flame1",
                         "shiftParticle2": p + "Exhaust/Flame2"},
        "carSetting": tuning,
        "Particle": [p + f"WheelFX{i}" for i in range(4)],
    }
    (b0, b1, bz0, bz1), (c0, c1, cz0, cz1) = kind["boxes"]
    cabin_w = w - 0.1 - kind["tuck"]
    return {
        "name": name, "tag": "Vehicle",
        "components": [
            {"type": "Rigidbody", "mass": kind["mass"], "drag": 0.05, "angularDrag": 0.5, "interpolation": "Interpolate"},
            {"type": "AIVehicle", "vehicleStatus": "EmptyOff"},
            control,
            {"type": "MapMarker", "markerSprite": "MapIconCar", "markerSize": 12, "drawOrder": 1},  # its icon on the radar
        ],
        "children": [
            {"name": "Collision (1)", "tag": "Vehicle",
             "components": [{"type": "BoxCollider", "size": r3([w, b1 - b0, bz1 - bz0]),
                             "center": r3([0, (b0 + b1) / 2 - oy, (bz0 + bz1) / 2])}]},
            {"name": "Cabin", "tag": "Vehicle",
             "components": [{"type": "BoxCollider", "size": r3([cabin_w, c1 - c0, cz1 - cz0]),
                             "center": r3([0, (c0 + c1) / 2 - oy, (cz0 + cz1) / 2])}]},
            {"name": "Body", "children": body},
            door(-1), door(1),
            *wheels, head, brake, reverse, exhaust, sounds, *fx,
            {"name": "DriverSeat", "position": r3(L([-0.38, belt - 0.25, kind["bPillar"] + 0.35]))},
        ],
    }


# Vehicles have a layer of their own, so the chase camera's line of sight can look past its own
# car and the cars round it and pull in only for the city.
VEHICLE_LAYER = 20


def on_layer(o, layer):
    o["layer"] = layer
    for c in o.get("children", []):
        on_layer(c, layer)
    return o


def find_child(o, name):
    return next(c for c in o.get("children", []) if c["name"] == name)


def with_boarding(car):
    """What the hero needs to take the car over: the place by the driver's door where he stands to
    get in (its trigger volume tagged "HandleTrigger" reaches a stride out from the door), the seat
    his feet rest at while he drives, the door he swings, and the chase camera's views of it."""
    door = find_child(car, "DoorL")
    seat = find_child(car, "DriverSeat")
    wheel = find_child(car, "WheelFL")
    control = next(c for c in car["components"] if c["type"] == "VehicleControl")
    ground = wheel["position"][1] - control["carWheels"]["setting"]["Radius"]
    # Only the driver's side opens: the door handles are decoration.
    for side in ("DoorL", "DoorR"):
        handle = find_child(find_child(car, side), "Handle")
        handle.pop("tag", None)
        handle["components"] = [c for c in handle["components"] if c["type"] != "BoxCollider"]
    # The driver's door is a panel of the body's paint just proud of the shell, between its seams,
    # and swings on a hinge at its front edge, not round its middle.
    seam = find_child(door, "SeamFront")
    bottom = find_child(door, "SeamBottom")
    shell = find_child(find_child(car, "Body"), "Shell")
    paint = next(c["material"] for c in shell["components"] if c["type"] == "MeshRenderer")
    length, height = bottom["scale"][2], seam["scale"][1]
    door["children"].insert(0, {
        "name": "Panel", "position": [-0.008, 0, 0], "scale": r3([0.012, height, length]),
        "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "material": paint}]})
    hinge = seam["position"][2]
    door["position"][2] = round(door["position"][2] + hinge, 4)
    for part in door["children"]:
        part["position"][2] = round(part["position"][2] - hinge, 4)
    dx, dz = door["position"][0], door["position"][2] - hinge
    car["children"] += [
        {"name": "DriverHandle", "tag": "HandleTrigger", "position": r3([dx - 0.7, ground, dz]),
         "rotation": [0, 90, 0],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.6, 2.0, 1.8], "center": [0, 1.0, 0]}]},
        # His feet, so that he sits low enough for his head to clear the roof.
        {"name": "SitPoint", "position": r3([seat["position"][0], seat["position"][1] - 0.8, seat["position"][2]])},
        {"name": "CameraViews", "children": [
            {"name": "Bonnet", "position": r3([0, seat["position"][1] + 0.35, seat["position"][2] + 1.2])},
            {"name": "Wheel", "position": r3([dx - 0.35, seat["position"][1] + 0.1, seat["position"][2] + 0.9]),
             "rotation": [4, 8, 0]},
        ]},
    ]
    name = car["name"]
    car["components"].append({
        "type": "CarComponents", "handleTrigger": f"{name}/DriverHandle", "door": f"{name}/DoorL",
        "sitPoint": f"{name}/SitPoint",
        "cameraViewSetting": {"cameraViews": [f"{name}/CameraViews/Bonnet", f"{name}/CameraViews/Wheel"],
                              "distance": 7.0, "height": 1.4, "Angle": 12}})
    return car


def dump(data):
    if "vertices" in data:  # a mesh: one line per array keeps the file small and diffable
        return "{\n" + ",\n".join('"%s": %s' % (k, json.dumps(v, separators=(",", ":")))
                                  for k, v in data.items()) + "\n}\n"
    return json.dumps(data, indent=1) + "\n"


def outputs():
    files = {}
    for name, mat in {**MATERIALS, **PAINTS}.items():
        files[os.path.join(ASSETS, "materials", name + ".json")] = mat
    for name, kind in KINDS.items():
        files[os.path.join(ASSETS, "templates", name + ".json")] = on_layer(with_boarding(make_car(name, kind)),
                                                                             VEHICLE_LAYER)
        for mesh_name, mesh in car_meshes(name, kind).items():
            files[os.path.join(ASSETS, "meshes", mesh_name + ".json")] = mesh
    wrecks.make_destructible(files)
    return files


def write_outputs(files):
    """Writes a generator's files, or with --check fails naming those that differ from what it makes.
    The vehicle generators share it."""
    check = "--check" in sys.argv
    stale = []
    for path, data in files.items():
        text = dump(data)
        if check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(path)
        else:
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("out of date:", *stale, sep="\n  ")
        sys.exit(1)


def main():
    write_outputs(outputs())


if __name__ == "__main__":
    main()

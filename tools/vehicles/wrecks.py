"""The destructible side of the city's cars and motorbikes, applied by cars.py, traffic.py and
bikes.py to the templates they make: each vehicle's damage collider ("Collision (1)") gets its health
(Blast), and each vehicle kind its burnt-out wreck (Wreck<Kind>), which Blast leaves where the
vehicle stood.

A wreck is made from the car's own parts, so it keeps the car's shape whatever the car looks like:
every painted, glass or metal part charred, lamps dark, no lights, sounds, drivers or handles; the
body's colliders kept (without the "Vehicle" tag: nobody pulls or boards a wreck); two doors and two
wheels flung off as bodies of their own; a bigger burst (tools/blasts.py's VehicleBurst), fire that
burns down in a quarter of a minute, smoke for longer, and the whole wreck gone after a minute.

A bike's wreck is its charred frame fallen on its left side, its front wheel and seat flung off,
with a smaller fire; its rider is thrown clear by the bike itself (BikeComponents).
"""

import copy
import math
import os

ASSETS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets"))

MATERIALS = {
    "WreckPaint": {"color": [0.1, 0.085, 0.075, 1], "smoothness": 0.08},
    "WreckRust": {"color": [0.24, 0.12, 0.06, 1], "smoothness": 0.05},
    "WreckMetal": {"color": [0.2, 0.19, 0.18, 1], "smoothness": 0.25},
    "WreckGlass": {"color": [0.02, 0.02, 0.02, 1], "smoothness": 0.5},
    "WreckTyre": {"color": [0.03, 0.03, 0.03, 1], "smoothness": 0.02},
}

LAYER = 20  # the cars' layer, so the chase camera treats a wreck as it treats cars
DEBRIS_SPEED = {"DoorL": ([-4.5, 5.5, 1], [2, 4, 6]), "DoorR": ([4.5, 5, -1], [-3, 2, -5]),
                "WheelFL": ([-3.5, 8, 2], [8, 1, 2]), "WheelBR": ([4, 7.5, -2], [-6, 2, 3])}
DROPPED = ("Light", "AudioSource", "ParticleSystem", "Rigidbody", "AIVehicle", "VehicleControl", "BikeControl",
           "BikeComponents")
# What stays with a living vehicle: its sounds, seats, boarding points, views, driver and helpers.
KEPT_BY_VEHICLE = ("Sounds", "DriverSeat", "Despawner", "SensorPoint", "DriverHandle", "SitPoint", "CameraViews",
                   "Driver")
BIKE_FLUNG = {"WheelFront": ([-1.5, 7, 3.5], [9, 2, 1]), "Seat": ([2.5, 6, -1.5], [-4, 3, 6])}
BIKE_FALL = 78.0  # degrees about its length: a burnt bike lies on its left side


def charred(material, index):
    if not isinstance(material, str):
        return "WreckMetal"
    if material.startswith(("Paint", "BikePaint")) or material in ("TaxiSign",):
        return "WreckRust" if index % 5 == 3 else "WreckPaint"
    if "Glass" in material or "Lamp" in material or material in ("CarIndicator", "CarPlate"):
        return "WreckGlass"
    if material in ("CarTyre", "BikeSeat"):
        return "WreckTyre"
    return "WreckMetal"


def burn(node, counter):
    """The node and its children as charred parts: renderers recoloured, colliders kept if solid,
    everything that drives, lights, sounds or is touched dropped."""
    out = {k: v for k, v in node.items() if k not in ("components", "children", "tag", "template")}
    comps = []
    for c in node.get("components", []):
        if c["type"] in DROPPED or c.get("isTrigger"):
            continue
        if c["type"] == "MeshRenderer":
            counter[0] += 1
            c = dict(c, material=charred(c.get("material"), counter[0]))
        comps.append(c)
    if comps:
        out["components"] = comps
    kids = [burn(ch, counter) for ch in node.get("children", [])
            if ch.get("name") not in ("Handle", "SeatPoint") and not ch.get("template")]
    kids = [k for k in kids if k.get("components") or k.get("children")]
    if kids:
        out["children"] = kids
    out["layer"] = LAYER
    return out


def size_of(node):
    """A box round a door panel's or a wheel tyre's first mesh child, for the flung part's collider."""
    for ch in node.get("children", []):
        if ch.get("name") in ("Panel", "Tyre"):
            sx, sy, sz = ch.get("scale", [1, 1, 1])
            if ch.get("name") == "Tyre":  # a cylinder laid along x: diameter, half its width
                return [max(sy * 2, 0.1), sx, sz]
            return [max(sx, 0.08), sy, sz]
    return [0.3, 0.3, 0.3]


def flung(part, name, speeds=DEBRIS_SPEED, size=None, mass=25):
    velocity, spin = speeds[name]
    part.setdefault("components", [])
    part["components"] += [{"type": "Rigidbody", "mass": mass, "drag": 0.05, "angularDrag": 0.3},
                           {"type": "BoxCollider", "size": size or size_of(part)},
                           {"type": "BlastDebris", "velocity": velocity, "spin": spin}]
    return part


def euler_matrix(e):
    """The rotation of Euler angles in degrees, applied z first, then x, then y (the engine's order)."""
    def axis(deg, i):
        c, s_ = math.cos(math.radians(deg)), math.sin(math.radians(deg))
        j, k = (i + 1) % 3, (i + 2) % 3
        m = [[0.0] * 3 for _ in range(3)]
        m[i][i] = 1.0
        m[j][j], m[j][k], m[k][j], m[k][k] = c, -s_, s_, c
        return m

    def mul(a, b):
        return [[sum(a[r][t] * b[t][col] for t in range(3)) for col in range(3)] for r in range(3)]
    return mul(mul(axis(e[1], 1), axis(e[0], 0)), axis(e[2], 2))


def apply(m, v):
    return [sum(m[r][t] * v[t] for t in range(3)) for r in range(3)]


def take_out(node, path):
    """Removes the child at `path` (names) below `node` and gives it back with its position in
    `node`'s frame."""
    at, turn, parent = [0.0, 0.0, 0.0], euler_matrix([0, 0, 0]), node
    for name in path[:-1]:
        parent = next(c for c in parent.get("children", []) if c.get("name") == name)
        at = [a + b for a, b in zip(at, apply(turn, parent.get("position", [0, 0, 0])))]
        turn = [[sum(turn[r][t] * euler_matrix(parent.get("rotation", [0, 0, 0]))[t][c] for t in range(3))
                 for c in range(3)] for r in range(3)]
    child = next(c for c in parent["children"] if c.get("name") == path[-1])
    parent["children"].remove(child)
    child = dict(child)
    child["position"] = [round(a + b, 4) for a, b in zip(at, apply(turn, child.get("position", [0, 0, 0])))]
    return child


def num(x):
    """A scaled value as the files write it: whole numbers without a fraction."""
    r = round(x, 3)
    return int(r) if r == int(r) else r


def fire_and_smoke(name, at, scale):
    """The burning of a wreck round `at` (its middle on the ground), `scale` 1 for a car."""
    x, y, z = at
    fire = {"name": "Fire", "position": [x, num(y + 0.6 * scale), z], "rotation": [-90, 0, 0], "layer": LAYER,
            "components": [
                {"type": "ParticleSystem", "looping": False, "duration": 16, "emissionRate": num(70 * scale),
                 "startSpeed": 1.8, "startLifetime": 1.0, "startSize": num(1.3 * scale),
                 "endSize": num(0.35 * scale), "coneAngle": 20, "radius": num(0.9 * scale),
                 "gravityModifier": -0.35, "startColor": [1, 0.6, 0.18, 0.95], "endColor": [0.85, 0.15, 0.02, 0],
                 "maxParticles": 120, "material": "BlastFire"}]}
    smoke = {"name": "Smoke", "position": [x, num(y + 1.2 * scale), num(z - 0.2 * scale)],
             "rotation": [-90, 0, 0], "layer": LAYER, "components": [
                 {"type": "ParticleSystem", "looping": False, "duration": 45, "emissionRate": 10, "startSpeed": 1.6,
                  "startLifetime": 6, "startSize": num(1.4 * scale), "endSize": num(5 * scale),
                  "coneAngle": 12, "radius": num(0.7 * scale), "gravityModifier": -0.06,
                  "startColor": [0.1, 0.095, 0.09, 0.8], "endColor": [0.35, 0.35, 0.35, 0], "maxParticles": 90,
                  "material": "BlastSmoke"}]}
    glow = {"name": "FireGlow", "position": [x, num(y + 1.4 * scale), num(z - 0.1 * scale)],
            "layer": LAYER, "components": [
                {"type": "Light", "lightType": "Point", "color": [1, 0.5, 0.16, 1], "intensity": num(2.6 * scale),
                 "range": num(10 * scale), "shadows": False}]}
    return [fire, smoke, glow, {"name": "Burst", "template": "VehicleBurst", "layer": LAYER}]


def bike_wreck(bike):
    """The bike's charred frame fallen on its side, its front wheel and seat flung off."""
    name = "Wreck" + bike["name"]
    counter = [0]
    kids = {ch.get("name"): ch for ch in bike.get("children", [])}
    frame = kids["MainBody"]
    ground = frame.get("position", [0, 0, 0])[1]  # the frame's origin is on the road
    pieces = []
    for path in (["Steer", "AxleFront", "WheelFront"], ["Seat"]):
        piece = take_out(frame, path)
        piece["position"] = [round(a + b, 4) for a, b in zip(piece["position"], frame.get("position", [0, 0, 0]))]
        size = None if path[-1] == "WheelFront" else [1, 1, 1]
        pieces.append(flung(burn(piece, counter), path[-1], BIKE_FLUNG, size, mass=12))
    lying = burn(frame, counter)
    fx, fy, fz = frame.get("position", [0, 0, 0])
    lying["position"] = [fx, round(fy + 0.08, 4), fz]
    lying["rotation"] = [0, 0, BIKE_FALL]
    box = next(c for c in kids["Collision (1)"]["components"] if c["type"] == "BoxCollider")
    height, length, mid = box["size"][1], box["size"][2], box.get("center", [0, 0, 0])[2]
    hull = {"name": "Hull", "layer": LAYER, "components": [
        {"type": "BoxCollider", "size": [round(height, 3), 0.4, round(length, 3)],
         "center": [round(-height / 2, 3), round(ground + 0.2, 3), mid]}]}
    return {
        "name": name, "layer": LAYER,
        "components": [{"type": "BlastEffect", "glow": name + "/FireGlow", "glowTime": 15, "lifetime": 60}],
        "children": [hull, lying] + pieces + fire_and_smoke(name, [round(-height / 2, 3), ground, mid], 0.6),
    }


def wreck(car):
    name = "Wreck" + car["name"]
    counter = [0]
    children = []
    for ch in car.get("children", []):
        # Sounds, seats and the living car's helpers (its despawner, sensor, boarding points and views)
        # stay with the car; the wreck is only what burns.
        if ch.get("name") in KEPT_BY_VEHICLE or ch.get("name", "").startswith("WheelFX"):
            continue
        part = burn(ch, counter)
        if ch.get("name") == "Collision (1)":
            part["name"] = "Hull"
        if ch.get("name") in DEBRIS_SPEED:
            part = flung(part, ch["name"])
        if part.get("components") or part.get("children"):
            children.append(part)
    return {
        "name": name, "layer": LAYER,
        "components": [{"type": "BlastEffect", "glow": name + "/FireGlow", "glowTime": 20, "lifetime": 60}],
        "children": children + fire_and_smoke(name, [0, 0, 0.4], 1.0),
    }


def make_destructible(files):
    """Gives every car and bike template in `files` (path -> data) its health and adds its wreck and
    the wrecks' materials to `files`."""
    for path, data in list(files.items()):
        if os.path.basename(os.path.dirname(path)) != "templates":
            continue
        hull = next((c for c in data.get("children", []) if c.get("name") == "Collision (1)"), None)
        if hull is None:
            continue
        bike = any(c.get("type") == "BikeControl" for c in data.get("components", []))
        w = (bike_wreck if bike else wreck)(copy.deepcopy(data))
        hull.setdefault("components", []).append({"type": "Blast", "explosion": w["name"], "health": 100})
        files[os.path.join(ASSETS, "templates", w["name"] + ".json")] = w
    for name, mat in MATERIALS.items():
        files[os.path.join(ASSETS, "materials", name + ".json")] = mat
    return files

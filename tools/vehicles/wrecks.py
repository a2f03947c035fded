"""The destructible side of the city's cars, applied by cars.py to the car templates it makes: each
car's damage collider ("Collision (1)") gets its health (Blast), and each car kind its burnt-out
wreck (Wreck<Kind>), which Blast leaves where the car stood.

A wreck is made from the car's own parts, so it keeps the car's shape whatever the car looks like:
every painted, glass or metal part charred, lamps dark, no lights, sounds, drivers or handles; the
body's colliders kept (without the "Vehicle" tag: nobody pulls or boards a wreck); two doors and two
wheels flung off as bodies of their own; a bigger burst (tools/blasts.py's VehicleBurst), fire that
burns down in a quarter of a minute, smoke for longer, and the whole wreck gone after a minute.
"""

import copy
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
DROPPED = ("Light", "AudioSource", "ParticleSystem", "Rigidbody", "AIVehicle", "VehicleControl")


def charred(material, index):
    if not isinstance(material, str):
        return "WreckMetal"
    if material.startswith("Paint") or material in ("TaxiSign",):
        return "WreckRust" if index % 5 == 3 else "WreckPaint"
    if "Glass" in material or "Lamp" in material or material in ("CarIndicator", "CarPlate"):
        return "WreckGlass"
    if material == "CarTyre":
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


def flung(part, name):
    velocity, spin = DEBRIS_SPEED[name]
    part.setdefault("components", [])
    part["components"] += [{"type": "Rigidbody", "mass": 25, "drag": 0.05, "angularDrag": 0.3},
                           {"type": "BoxCollider", "size": size_of(part)},
                           {"type": "BlastDebris", "velocity": velocity, "spin": spin}]
    return part


def wreck(car):
    name = "Wreck" + car["name"]
    counter = [0]
    children = []
    for ch in car.get("children", []):
        # Sounds, seats and the living car's helpers (its despawner, sensor, boarding points and views)
        # stay with the car; the wreck is only what burns.
        if ch.get("name") in ("Sounds", "DriverSeat", "Despawner", "SensorPoint", "DriverHandle", "SitPoint",
                              "CameraViews", "Driver") or ch.get("name", "").startswith("WheelFX"):
            continue
        part = burn(ch, counter)
        if ch.get("name") == "Collision (1)":
            part["name"] = "Hull"
        if ch.get("name") in DEBRIS_SPEED:
            part = flung(part, ch["name"])
        if part.get("components") or part.get("children"):
            children.append(part)
    fire = {"name": "Fire", "position": [0, 0.6, 0.4], "rotation": [-90, 0, 0], "layer": LAYER, "components": [
        {"type": "ParticleSystem", "looping": False, "duration": 16, "emissionRate": 70, "startSpeed": 1.8,
         "startLifetime": 1.0, "startSize": 1.3, "endSize": 0.35, "coneAngle": 20, "radius": 0.9,
         "gravityModifier": -0.35, "startColor": [1, 0.6, 0.18, 0.95], "endColor": [0.85, 0.15, 0.02, 0],
         "maxParticles": 120, "material": "BlastFire"}]}
    smoke = {"name": "Smoke", "position": [0, 1.2, 0.2], "rotation": [-90, 0, 0], "layer": LAYER, "components": [
        {"type": "ParticleSystem", "looping": False, "duration": 45, "emissionRate": 10, "startSpeed": 1.6,
         "startLifetime": 6, "startSize": 1.4, "endSize": 5, "coneAngle": 12, "radius": 0.7,
         "gravityModifier": -0.06, "startColor": [0.1, 0.095, 0.09, 0.8], "endColor": [0.35, 0.35, 0.35, 0],
         "maxParticles": 90, "material": "BlastSmoke"}]}
    glow = {"name": "FireGlow", "position": [0, 1.4, 0.3], "layer": LAYER, "components": [
        {"type": "Light", "lightType": "Point", "color": [1, 0.5, 0.16, 1], "intensity": 2.6, "range": 10,
         "shadows": False}]}
    burst = {"name": "Burst", "template": "VehicleBurst", "layer": LAYER}
    return {
        "name": name, "layer": LAYER,
        "components": [{"type": "BlastEffect", "glow": name + "/FireGlow", "glowTime": 20, "lifetime": 60}],
        "children": children + [fire, smoke, glow, burst],
    }


def make_destructible(files):
    """Gives every car template in `files` (path -> data) its health and adds its wreck and the
    wrecks' materials to `files`."""
    for path, data in list(files.items()):
        if os.path.basename(os.path.dirname(path)) != "templates":
            continue
        hull = next((c for c in data.get("children", []) if c.get("name") == "Collision (1)"), None)
        if hull is None:
            continue
        w = wreck(copy.deepcopy(data))
        hull.setdefault("components", []).append({"type": "Blast", "explosion": w["name"], "health": 100})
        files[os.path.join(ASSETS, "templates", w["name"] + ".json")] = w
    for name, mat in MATERIALS.items():
        files[os.path.join(ASSETS, "materials", name + ".json")] = mat
    return files

#!/usr/bin/env python3
"""Makes the city's cars from primitives: a hatchback, a saloon, a taxi and a van, each a template
in assets/templates (CarHatchback, CarSaloon, CarTaxi, CarVan) with its materials in
assets/materials.

Every car is built the same way, in the car's own frame (y up, +z forward, origin at the middle of
the body, about 0.9 above the road):

    CarX ─┬─ Collision (1)        the body's box collider (the damage collider), tag "Vehicle"
          ├─ Cabin                the cabin's box collider
          ├─ Body                 paint, glass, bumpers, grille, plates, mirrors
          ├─ DoorL / DoorR        a door panel with its handle (a "HandleTrigger" trigger) and the
          │                       seat point the driver sits at
          ├─ WheelFR … WheelBL    tyre, rim and hub; the driving model spins and lifts them
          ├─ HeadLights           two lamps and a light
          ├─ BrakeLights          two lamps, each with a light the model fades in and out
          ├─ ReverseLights        the same for reversing
          ├─ Exhaust              the pipe and its two boost flames
          ├─ Sounds               engine, boost, crash, horn, doors
          ├─ WheelFX0 … 3         per wheel: the surface sound and the tyre smoke
          └─ DriverSeat           where a driver figure sits

The root carries the Rigidbody, AIVehicle and VehicleControl; the kinds differ in size, colours
and tuning (mass, power, top speed, grip), so each drives differently.

    python3 tools/vehicles/cars.py            writes the files
    python3 tools/vehicles/cars.py --check    fails if the files differ from what it makes
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

MATERIALS = {
    # Tyre marks: black whose strength is each section's slide, carried in the vertex alpha.
    "SkidMark": {"color": [0.05, 0.05, 0.05, 0.75], "blend": "Transparent", "lit": False, "vertexColors": True},
    "CarGlass": {"color": [0.08, 0.11, 0.15, 1], "smoothness": 0.95},
    "CarTrim": {"color": [0.09, 0.09, 0.1, 1], "smoothness": 0.35},
    "CarChrome": {"color": [0.78, 0.8, 0.83, 1], "smoothness": 0.9},
    "CarTyre": {"color": [0.06, 0.06, 0.07, 1], "smoothness": 0.1},
    "CarRim": {"color": [0.62, 0.64, 0.68, 1], "smoothness": 0.8},
    "CarHub": {"color": [0.3, 0.31, 0.33, 1], "smoothness": 0.6},
    "CarPlate": {"color": [0.95, 0.93, 0.82, 1], "smoothness": 0.3},
    "CarHeadLamp": {"color": [1.0, 0.98, 0.9, 1], "smoothness": 0.9, "emission": [0.9, 0.88, 0.75, 1]},
    "CarBrakeLamp": {"color": [0.75, 0.05, 0.04, 1], "smoothness": 0.8, "emission": [0.45, 0.02, 0.02, 1]},
    "CarReverseLamp": {"color": [0.92, 0.92, 0.9, 1], "smoothness": 0.8, "emission": [0.15, 0.15, 0.15, 1]},
    "CarIndicator": {"color": [1.0, 0.55, 0.1, 1], "smoothness": 0.8, "emission": [0.3, 0.15, 0.02, 1]},
    "CarSeat": {"color": [0.16, 0.15, 0.15, 1], "smoothness": 0.2},
    "CarExhaust": {"color": [0.35, 0.35, 0.37, 1], "smoothness": 0.7},
    "TaxiSign": {"color": [1.0, 0.85, 0.2, 1], "smoothness": 0.5, "emission": [0.5, 0.4, 0.05, 1]},
    "TaxiChecker": {"color": [0.05, 0.05, 0.05, 1], "smoothness": 0.3},
    # Particle looks: soft round sprites tinted by each particle's colour.
    "BoostFlame": {"color": [1, 1, 1, 1], "blend": "Additive", "lit": False, "vertexColors": True,
                   "mainTexture": "SoftCircle"},
    "TyreSmoke": {"color": [1, 1, 1, 1], "blend": "Transparent", "lit": False, "vertexColors": True,
                  "mainTexture": "SoftCircle"},
}

# Paint per kind.
PAINTS = {
    "PaintHatchback": {"color": [0.86, 0.2, 0.16, 1], "smoothness": 0.75},
    "PaintSaloon": {"color": [0.16, 0.3, 0.55, 1], "smoothness": 0.8},
    "PaintTaxi": {"color": [0.98, 0.78, 0.1, 1], "smoothness": 0.75},
    "PaintVan": {"color": [0.92, 0.92, 0.9, 1], "smoothness": 0.6},
}

# The kinds: body size (width, height of the lower body, length), cabin (width, height, length,
# z offset), wheel radius and placement, and the driving model's tuning.
KINDS = {
    "CarHatchback": {
        "paint": "PaintHatchback", "body": (1.72, 0.58, 3.9), "cabin": (1.52, 0.56, 2.2, -0.35),
        "wheel": {"radius": 0.33, "width": 0.24, "x": 0.74, "z": 1.25, "zBack": -1.28},
        "mass": 1100, "tuning": {"carPower": 130, "shiftPower": 165, "LimitForwardSpeed": 200,
                                 "stiffness": 2.1, "maxSteerAngle": 28}},
    "CarSaloon": {
        "paint": "PaintSaloon", "body": (1.8, 0.56, 4.6), "cabin": (1.58, 0.52, 2.3, -0.15),
        "wheel": {"radius": 0.35, "width": 0.25, "x": 0.78, "z": 1.5, "zBack": -1.5},
        "mass": 1400, "tuning": {"carPower": 150, "shiftPower": 190, "LimitForwardSpeed": 230,
                                 "stiffness": 2.0, "maxSteerAngle": 25}},
    "CarTaxi": {
        "paint": "PaintTaxi", "body": (1.8, 0.58, 4.5), "cabin": (1.58, 0.54, 2.3, -0.15),
        "wheel": {"radius": 0.35, "width": 0.25, "x": 0.78, "z": 1.45, "zBack": -1.45},
        "mass": 1450, "tuning": {"carPower": 135, "shiftPower": 170, "LimitForwardSpeed": 210,
                                 "stiffness": 1.9, "maxSteerAngle": 26}},
    "CarVan": {
        "paint": "PaintVan", "body": (1.95, 0.9, 4.9), "cabin": (1.9, 0.95, 3.7, -0.55),
        "wheel": {"radius": 0.38, "width": 0.28, "x": 0.84, "z": 1.65, "zBack": -1.6},
        "mass": 2100, "tuning": {"carPower": 140, "shiftPower": 160, "LimitForwardSpeed": 170,
                                 "stiffness": 1.7, "maxSteerAngle": 24, "shiftCentre": [0, -0.6, 0]}},
}

SUSPENSION = 0.2  # the wheel setting's travel; models sit at full compression


def cube(name, pos, scale, material, rot=None):
    o = {"name": name, "position": list(pos), "scale": list(scale),
         "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "material": material}]}
    if rot:
        o["rotation"] = list(rot)
    return o


def cylinder_x(name, pos, diameter, width, material):
    """A cylinder whose axis runs along x (a wheel's axle)."""
    return {"name": name, "position": list(pos), "rotation": [0, 0, 90], "scale": [diameter, width / 2, diameter],
            "components": [{"type": "MeshFilter", "mesh": "Cylinder"}, {"type": "MeshRenderer", "material": material}]}


def cylinder_z(name, pos, diameter, length, material):
    return {"name": name, "position": list(pos), "rotation": [90, 0, 0], "scale": [diameter, length / 2, diameter],
            "components": [{"type": "MeshFilter", "mesh": "Cylinder"}, {"type": "MeshRenderer", "material": material}]}


def r3(v):
    return [round(x, 4) for x in v]


def wheel(name, x, y, z, radius, width):
    side = 1 if x > 0 else -1
    d = 2 * radius
    return {"name": name, "position": r3([x, y, z]), "children": [
        cylinder_x("Tyre", [0, 0, 0], d, width, "CarTyre"),
        cylinder_x("Rim", [side * 0.012, 0, 0], d * 0.66, width * 1.02, "CarRim"),
        cylinder_x("Hub", [side * (width / 2 + 0.005), 0, 0], d * 0.22, 0.03, "CarHub"),
        # Two spokes across the rim, so the spin reads.
        cube("SpokeA", [side * (width / 2 - 0.01), 0, 0], [0.02, d * 0.6, 0.05], "CarHub"),
        cube("SpokeB", [side * (width / 2 - 0.01), 0, 0], [0.02, 0.05, d * 0.6], "CarHub"),
    ]}


def light(name, pos, color, intensity, rng):
    return {"name": name, "position": r3(pos),
            "components": [{"type": "Light", "lightType": "Point", "color": color, "intensity": intensity,
                            "range": rng, "shadows": False}]}


def sound(name, clip, loop=False, play=False, volume=1.0):
    return {"name": name, "components": [{"type": "AudioSource", "clip": clip, "loop": loop, "playOnAwake": play,
                                          "volume": volume, "spatial": True, "minDistance": 4,
                                          "maxDistance": 120}]}


def flame(name, pos):
    return {"name": name, "position": r3(pos), "rotation": [0, 180, 0], "components": [
        {"type": "ParticleSystem", "emissionRate": 0, "startColor": [0.35, 0.55, 1.0, 1], "endColor": [1.0, 0.45, 0.1, 0],
         "startSize": 0.4, "endSize": 0.7, "startSpeed": 7, "startLifetime": 0.28, "coneAngle": 8, "radius": 0.05,
         "maxParticles": 80, "material": "BoostFlame"}]}


def wheel_fx(index, pos):
    return {"name": f"WheelFX{index}", "position": r3(pos), "components": [
        {"type": "AudioSource", "clip": "road_loop", "loop": True, "playOnAwake": False, "volume": 0.2,
         "spatial": True, "minDistance": 3, "maxDistance": 60},
        {"type": "ParticleSystem", "emissionRate": 0, "startColor": [0.75, 0.75, 0.75, 0.6],
         "endColor": [0.8, 0.8, 0.8, 0], "startSize": 0.5, "endSize": 3, "startSpeed": 0.6, "startLifetime": 1.4,
         "coneAngle": 60, "radius": 0.2, "maxParticles": 60, "material": "TyreSmoke"}]}


def make_car(name, kind):
    bw, bh, bl = kind["body"]
    cw, ch, cl, cz = kind["cabin"]
    wk = kind["wheel"]
    radius = wk["radius"]
    # The body's middle sits at y = 0; its underside clears the road by about the wheel radius.
    body_bottom = -bh / 2
    ride = radius + 0.1  # road to underside at rest
    road = body_bottom - ride
    # Wheels at rest have their centre `radius` above the road, half the travel below the model.
    wheel_y = road + radius + SUSPENSION * 0.5
    cabin_y = bh / 2 + ch / 2
    paint = kind["paint"]
    is_van = name == "CarVan"

    body_parts = [
        cube("Lower", [0, 0, 0], [bw, bh, bl], paint),
        cube("Sill", [0, body_bottom + 0.05, 0], [bw + 0.02, 0.1, bl * 0.62], "CarTrim"),
        cube("BumperFront", [0, body_bottom + 0.12, bl / 2 + 0.04], [bw * 0.98, 0.2, 0.12], "CarTrim"),
        cube("BumperBack", [0, body_bottom + 0.12, -bl / 2 - 0.04], [bw * 0.98, 0.2, 0.12], "CarTrim"),
        cube("Grille", [0, 0.02, bl / 2 + 0.005], [bw * 0.42, bh * 0.3, 0.02], "CarTrim"),
        cube("PlateFront", [0, body_bottom + 0.14, bl / 2 + 0.105], [0.42, 0.11, 0.01], "CarPlate"),
        cube("PlateBack", [0, body_bottom + 0.3, -bl / 2 - 0.005], [0.42, 0.11, 0.01], "CarPlate"),
        # The cabin: paint pillars around a glass band, and a roof.
        cube("CabinFrame", [0, cabin_y, cz], [cw, ch, cl], paint),
        cube("SideGlass", [0, cabin_y + 0.02, cz], [cw + 0.02, ch * 0.62, cl * 0.86], "CarGlass"),
        cube("Windscreen", [0, cabin_y + 0.01, cz + cl / 2 + 0.005], [cw * 0.88, ch * 0.7, 0.02], "CarGlass"),
        cube("RearScreen", [0, cabin_y + 0.02, cz - cl / 2 - 0.005], [cw * 0.84, ch * 0.6, 0.02], "CarGlass"),
        cube("Roof", [0, cabin_y + ch / 2 + 0.02, cz], [cw * 0.97, 0.04, cl * 0.96], paint),
        cube("MirrorL", [-cw / 2 - 0.1, cabin_y - ch * 0.2, cz + cl / 2 - 0.15], [0.16, 0.1, 0.08], paint),
        cube("MirrorR", [cw / 2 + 0.1, cabin_y - ch * 0.2, cz + cl / 2 - 0.15], [0.16, 0.1, 0.08], paint),
        # Wheel arches read as dark bands over the wheels.
    ]
    for side in (-1, 1):
        for z in (wk["z"], wk["zBack"]):
            body_parts.append(cube(f"Arch{'L' if side < 0 else 'R'}{'F' if z > 0 else 'B'}",
                                   [side * (bw / 2 + 0.005), body_bottom + radius * 0.55, z],
                                   [0.02, radius * 0.9, radius * 2.3], "CarTrim"))
    if name == "CarTaxi":
        body_parts.append(cube("TaxiSign", [0, cabin_y + ch / 2 + 0.12, cz], [0.6, 0.18, 0.24], "TaxiSign"))
        for i in range(6):
            body_parts.append(cube(f"Checker{i}", [bw / 2 + 0.006 if i % 2 else -bw / 2 - 0.006, 0.08,
                                                   -bl * 0.3 + (i // 2) * bl * 0.3], [0.01, 0.1, bl * 0.14],
                                   "TaxiChecker"))
    if is_van:
        body_parts.append(cube("RoofRack", [0, cabin_y + ch / 2 + 0.08, cz], [cw * 0.8, 0.06, cl * 0.7], "CarTrim"))

    def door(side):
        label = "L" if side < 0 else "R"
        x = side * (bw / 2 + 0.012)
        dz = cz + cl * 0.18
        return {"name": f"Door{label}", "position": r3([x, 0.05, dz]), "children": [
            cube("Panel", [0, 0, 0], [0.02, bh * 0.8, cl * 0.4], paint),
            cube("Seam", [0, 0, -cl * 0.2], [0.025, bh * 0.82, 0.015], "CarTrim"),
            {"name": "Handle", "position": r3([side * 0.02, bh * 0.22, -cl * 0.12]), "tag": "HandleTrigger",
             "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "material": "CarChrome"},
                            {"type": "BoxCollider", "isTrigger": True, "size": [20, 12, 6]}],
             "scale": [0.03, 0.04, 0.16]},
            {"name": "SeatPoint", "position": r3([side * 0.9, -0.4, 0])},
        ]}

    lamp_y = bh * 0.15
    head = {"name": "HeadLights", "children": [
        cube("LampL", [-bw * 0.35, lamp_y, bl / 2 + 0.01], [bw * 0.2, 0.12, 0.03], "CarHeadLamp"),
        cube("LampR", [bw * 0.35, lamp_y, bl / 2 + 0.01], [bw * 0.2, 0.12, 0.03], "CarHeadLamp"),
        cube("IndicatorL", [-bw * 0.47, lamp_y, bl / 2 + 0.005], [0.06, 0.08, 0.02], "CarIndicator"),
        cube("IndicatorR", [bw * 0.47, lamp_y, bl / 2 + 0.005], [0.06, 0.08, 0.02], "CarIndicator"),
        light("Beam", [0, lamp_y, bl / 2 + 1.2], [1, 0.95, 0.8, 1], 1.2, 9),
    ]}
    back_y = bh * 0.22
    brake = {"name": "BrakeLights", "children": [
        cube("LampL", [-bw * 0.38, back_y, -bl / 2 - 0.01], [bw * 0.18, 0.1, 0.03], "CarBrakeLamp"),
        cube("LampR", [bw * 0.38, back_y, -bl / 2 - 0.01], [bw * 0.18, 0.1, 0.03], "CarBrakeLamp"),
        light("GlowL", [-bw * 0.38, back_y, -bl / 2 - 0.35], [1, 0.08, 0.05, 1], 0, 3),
        light("GlowR", [bw * 0.38, back_y, -bl / 2 - 0.35], [1, 0.08, 0.05, 1], 0, 3),
    ]}
    reverse = {"name": "ReverseLights", "children": [
        cube("LampL", [-bw * 0.22, back_y - 0.1, -bl / 2 - 0.01], [0.12, 0.06, 0.03], "CarReverseLamp"),
        light("Glow", [0, back_y - 0.1, -bl / 2 - 0.4], [1, 1, 0.95, 1], 0, 3),
    ]}
    exhaust_y = body_bottom + 0.02
    exhaust = {"name": "Exhaust", "position": r3([bw * 0.3, exhaust_y, -bl / 2 - 0.02]), "children": [
        cylinder_z("Pipe", [0, 0, 0.05], 0.08, 0.22, "CarExhaust"),
        flame("Flame1", [0, 0, -0.08]),
        flame("Flame2", [-0.12, 0, -0.08]),
    ]}
    sounds = {"name": "Sounds", "children": [
        sound("Engine", "engine_idle_loop", loop=True, play=True, volume=0.5),
        sound("Nitro", "boost_loop", loop=True, volume=0.0),
        sound("Crash", "crash"),
        sound("Horn", "horn"),
        sound("DoorOpen", "door_open"),
        sound("DoorClose", "door_close"),
    ]}
    places = [(wk["x"], wk["z"]), (-wk["x"], wk["z"]), (wk["x"], wk["zBack"]), (-wk["x"], wk["zBack"])]
    wheel_names = ["WheelFR", "WheelFL", "WheelBR", "WheelBL"]
    wheels = [wheel(n, x, wheel_y, z, radius, wk["width"]) for n, (x, z) in zip(wheel_names, places)]
    fx = [wheel_fx(i, [x, road + 0.05, z]) for i, (x, z) in enumerate(places)]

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
             "components": [{"type": "BoxCollider", "size": r3([bw, bh, bl + 0.2]), "center": [0, 0, 0]}]},
            {"name": "Cabin", "tag": "Vehicle",
             "components": [{"type": "BoxCollider", "size": r3([cw, ch, cl]), "center": r3([0, cabin_y, cz])}]},
            {"name": "Body", "children": body_parts},
            door(-1), door(1),
            *wheels, head, brake, reverse, exhaust, sounds, *fx,
            {"name": "DriverSeat", "position": r3([-0.38, bh / 2 - 0.25, cz + cl * 0.18])},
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
    # The driver's door swings on a hinge at its front edge, not round its middle.
    hinge = find_child(door, "Panel")["scale"][2] / 2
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


def outputs():
    files = {}
    for name, mat in {**MATERIALS, **PAINTS}.items():
        files[os.path.join(ASSETS, "materials", name + ".json")] = mat
    for name, kind in KINDS.items():
        files[os.path.join(ASSETS, "templates", name + ".json")] = on_layer(with_boarding(make_car(name, kind)),
                                                                             VEHICLE_LAYER)
    return files


def main():
    check = "--check" in sys.argv
    stale = []
    for path, data in outputs().items():
        text = json.dumps(data, indent=1) + "\n"
        if check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(path)
        else:
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("out of date:", *stale, sep="\n  ")
        sys.exit(1)


if __name__ == "__main__":
    main()

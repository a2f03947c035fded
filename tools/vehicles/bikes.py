#!/usr/bin/env python3
"""Makes the city's motorbikes from primitives: a sport bike and a scooter, each parked
(SportBike, Scooter) and in traffic with a rider (TrafficSportBike, TrafficScooter), with their
materials in assets/materials.

Every bike is built the same way, in the bike's own frame (y up, +z forward, origin `origin` above
the road over the middle of the wheelbase):

    Bike ─┬─ Collision (1)        the body's box collider (the damage collider), tag "Vehicle"
          ├─ MainBody             what leans into turns and rears up in a wheelie: its origin is
          │  │                    where the back tyre meets the road, so it pivots there
          │  ├─ frame, tank, seat, fairing or apron, engine, exhaust, lamps, plate, pegs
          │  ├─ Steer             the head stock on the fork's raked axis: bars, grips, mirrors
          │  │  └─ AxleFront      the fork's sliders, the mudguard, the caliper
          │  │     └─ WheelFront  tyre, rim, spokes or disc, brake disc: the model spins it
          │  ├─ AxleBack          the swing arm, the chain guard
          │  │  └─ WheelBack
          │  ├─ BrakeLight        the light the model fades in and out, its "Lit" glowing lamp
          │  └─ SitPoint          where the rider's feet go
          ├─ DriverHandle         the hero stands here, by the bike's left side, to get on
          ├─ CameraViews          the chase camera's fixed views
          ├─ Sounds               engine, boost, crash, horn
          └─ WheelFX0, WheelFX1   per wheel: the surface sound and the tyre smoke

The axles hang from their fork and swing arm: the driving model moves them up and down with the
suspension, which sits at half its travel at rest. The root carries the Rigidbody, AIVehicle,
BikeControl and BikeComponents. A traffic bike's rider is a pedestrian's look astride, posed by
the "bike_rider" controller; he falls off limp when the hero takes the bike.

    python3 tools/vehicles/bikes.py            writes the files
    python3 tools/vehicles/bikes.py --check    fails if the files differ from what it makes
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cars  # noqa: E402
import traffic  # noqa: E402

ASSETS = cars.ASSETS
VEHICLE_LAYER = cars.VEHICLE_LAYER
SUSPENSION = 0.2
r3, rn, cube, part = cars.r3, cars.rn, cars.cube, cars.part

MATERIALS = {
    "BikePaintSport": {"color": [0.78, 0.06, 0.05, 1], "smoothness": 0.85},
    "BikePaintSportWhite": {"color": [0.94, 0.94, 0.92, 1], "smoothness": 0.8},
    "BikePaintScooter": {"color": [0.52, 0.8, 0.72, 1], "smoothness": 0.8},
    "BikePaintCream": {"color": [0.94, 0.9, 0.78, 1], "smoothness": 0.6},
    "BikeFrame": {"color": [0.55, 0.57, 0.6, 1], "smoothness": 0.7},
    "BikeEngine": {"color": [0.3, 0.31, 0.33, 1], "smoothness": 0.55},
    "BikeSeat": {"color": [0.07, 0.07, 0.075, 1], "smoothness": 0.3},
    "BikeFork": {"color": [0.82, 0.66, 0.22, 1], "smoothness": 0.85},
    "BikeDisc": {"color": [0.62, 0.63, 0.66, 1], "smoothness": 0.75},
}

# Per kind, in road heights (y = 0 on the road) and lengths from the middle of the wheelbase:
# wheel radii and widths, the wheels' places, the head stock (where the fork's axis meets the
# frame), the seat's top, mass and tuning. The driving model's springs, brakes and the push down
# in the air are sized for a body of about a tonne, which the bikes' masses follow.
KINDS = {
    "SportBike": {
        "origin": 0.55, "radius": 0.31, "front": 0.72, "back": -0.7, "tyre": (0.13, 0.18),
        "head": (0.5, 0.98), "seat": (-0.2, 0.875), "mass": 1000, "paint": "BikePaintSport",
        "box": (0.34, 1.02, -0.85, 0.85, 0.46),
        "tuning": {"bikePower": 125, "shiftPower": 165, "LimitForwardSpeed": 230, "maxSteerAngle": 30,
                   "stiffness": 4.5}},
    "Scooter": {
        "origin": 0.45, "radius": 0.24, "front": 0.62, "back": -0.62, "tyre": (0.12, 0.13),
        "head": (0.45, 0.88), "seat": (-0.25, 0.845), "mass": 800, "paint": "BikePaintScooter",
        "box": (0.26, 0.9, -0.82, 0.68, 0.46),
        "tuning": {"bikePower": 95, "shiftPower": 130, "LimitForwardSpeed": 170, "maxSteerAngle": 32,
                   "shiftUpRPM": 3600, "stiffness": 4.0}},
}

# Traffic tuning (as tools/vehicles/traffic.py's cars): cruising throttle, steering smoothing and
# the speed the rules of the road hold it to.
TRAFFIC = {
    "SportBike": {"forwardSpeed": 24, "steerSpeed": 0.65, "cruiseSpeed": 46},
    "Scooter": {"forwardSpeed": 20, "steerSpeed": 0.65, "cruiseSpeed": 36},
}
RIDER_LOOKS = {"SportBike": "PedestrianLook1", "Scooter": "PedestrianLook4"}


# ---- Pieces ----

def beam(name, a, b, thick, material, x=0.0, round_bar=True, zoff=0.0):
    """A bar in the bike's side plane from a = (z, y) to b = (z, y), at sideways place x (its
    middle moved by zoff along z: road lengths into the frame of the part that holds it)."""
    dz, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dz, dy)
    angle = math.degrees(math.atan2(dz, dy))  # turns the bar's own y axis onto a → b
    mid = [x, (a[1] + b[1]) / 2, (a[0] + b[0]) / 2 + zoff]
    if round_bar:
        return part(name, "Cylinder", material, mid, [thick, length / 2, thick], [angle, 0, 0])
    return cube(name, mid, [thick, length, thick], material, rot=[angle, 0, 0])


def cyl_x(name, pos, diameter, width, material):
    return cars.cylinder_x(name, pos, diameter, width, material)


def cyl_z(name, pos, diameter, length, material, pitch=0.0):
    return part(name, "Cylinder", material, pos, [diameter, length / 2, diameter], [90 + pitch, 0, 0])


def sphere(name, pos, scale, material, rot=None):
    return part(name, "Sphere", material, pos, scale, rot)


def bike_wheel(name, kind_name, radius, width, front):
    """The spinning model: tyre, rim and either five spokes (the sport bike) or a pressed disc
    with holes (the scooter), the brake disc on the front one. A sphere the size of the tyre,
    switched off, carries the bike only when it is crashed."""
    d = 2 * radius
    parts = [cyl_x("Tyre", [0, 0, 0], d, width, "CarTyre"),
             cyl_x("TyreWall", [0, 0, 0], d * 0.86, width * 1.04, "CarTrim"),
             cyl_x("Rim", [0, 0, 0], d * 0.74, width * 1.06, "CarHub")]
    if kind_name == "SportBike":
        for k in range(5):
            a = math.radians(72 * k)
            rr = radius * 0.36
            parts.append(cube(f"Spoke{k}", [0, rr * math.cos(a), rr * math.sin(a)], [width * 0.5, radius * 0.72, 0.035],
                              "BikeFork", rot=[72 * k, 0, 0]))
        parts.append(cyl_x("Hub", [0, 0, 0], d * 0.18, width * 0.9, "BikeFork"))
    else:
        for side in (-1, 1):
            parts.append(cyl_x("DiscL" if side < 0 else "DiscR", [side * width * 0.5, 0, 0], d * 0.7, 0.012, "CarRim"))
        for k in range(6):
            a = math.radians(60 * k + 30)
            rr = radius * 0.42
            parts.append(cyl_x(f"Hole{k}", [-width * 0.52, rr * math.cos(a), rr * math.sin(a)], radius * 0.2, 0.012,
                               "CarTrim"))
        parts.append(cyl_x("Hub", [-width * 0.53, 0, 0], d * 0.2, 0.014, "CarChrome"))
    if front:
        parts.append(cyl_x("BrakeDisc", [-width * 0.5 - 0.012, 0, 0], d * 0.62, 0.008, "BikeDisc"))
    return {"name": name, "children": parts}


def lamp_light(name, pos, size, rng=1.4):
    """The brake light: a point light the model fades in and out, its dark lamp and lit face."""
    return {"name": name, "position": r3(pos), "children": [
        cube("Lamp", [0, 0, 0], size, "CarBrakeLamp"),
        {"name": "Glow", "position": [0, 0, -0.25],
         "components": [{"type": "Light", "lightType": "Point", "color": cars.BRAKE_GLOW, "intensity": 0,
                         "range": rng, "shadows": False}],
         "children": [{"name": "Lit", "children": [
             cube("Lamp", [0, 0, 0.25], [size[0] + 0.006, size[1] + 0.006, size[2] + 0.006], "CarBrakeLit",
                  shadows=False)]}]}]}


def rotate_x(p, degrees):
    """(y, z) of p turned about x."""
    a = math.radians(degrees)
    y, z = p
    return (y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a))


# ---- The bikes ----

def make_bike(name, kind):
    oy = kind["origin"]
    radius = kind["radius"]
    zf, zb = kind["front"], kind["back"]
    tyre_f, tyre_b = kind["tyre"]
    paint = kind["paint"]
    sport = name == "SportBike"
    axle_y = radius + SUSPENSION * 0.5  # the axles at full compression; at rest half the travel lower

    # MainBody's own frame: road level under the back wheel.
    def M(x, y, z):
        return r3([x, y, z - zb])

    # The fork: from the head stock down its raked axis to the front axle.
    hz, hy = kind["head"]
    dz, dy = zf - hz, axle_y - hy
    fork_len = math.hypot(dz, dy)
    rake = -math.degrees(math.atan2(dz, -dy))
    steer_children = []
    if sport:
        steer_children += [
            cube("TopClamp", [0, 0.02, 0], [0.26, 0.04, 0.1], "BikeFrame"),
            cyl_x("BarL", [-0.2, 0.05, -0.06], 0.032, 0.22, "CarTrim"),
            cyl_x("BarR", [0.2, 0.05, -0.06], 0.032, 0.22, "CarTrim"),
            cyl_x("GripL", [-0.3, 0.05, -0.06], 0.045, 0.1, "BikeSeat"),
            cyl_x("GripR", [0.3, 0.05, -0.06], 0.045, 0.1, "BikeSeat"),
            cube("LeverL", [-0.27, 0.05, 0.0], [0.12, 0.012, 0.02], "CarChrome", rot=[0, -14, 0]),
            cube("LeverR", [0.27, 0.05, 0.0], [0.12, 0.012, 0.02], "CarChrome", rot=[0, 14, 0]),
        ]
        for side in (-1, 1):
            lbl = "L" if side < 0 else "R"
            steer_children.append(part(f"Tube{lbl}", "Cylinder", "CarChrome", [side * 0.1, -0.2, 0], [0.05, 0.2, 0.05]))
    else:
        steer_children += [
            cube("Shroud", [0, 0.14, 0.0], [0.5, 0.12, 0.16], paint),
            cube("ShroudTop", [0, 0.205, -0.01], [0.3, 0.02, 0.12], "CarTrim"),
            cyl_z("HeadLamp", [0, 0.14, 0.085], 0.13, 0.03, "CarHeadLamp"),
            cyl_z("HeadRing", [0, 0.14, 0.078], 0.15, 0.03, "CarChrome"),
            cyl_x("GripL", [-0.31, 0.15, -0.03], 0.045, 0.11, "BikeSeat"),
            cyl_x("GripR", [0.31, 0.15, -0.03], 0.045, 0.11, "BikeSeat"),
            part("Column", "Cylinder", paint, [0, -0.12, 0], [0.09, 0.2, 0.09]),
        ]
        for side in (-1, 1):
            lbl = "L" if side < 0 else "R"
            steer_children += [part(f"Stalk{lbl}", "Cylinder", "CarChrome", [side * 0.2, 0.28, -0.02],
                                    [0.012, 0.08, 0.012], [0, 0, side * -15]),
                               sphere(f"Mirror{lbl}", [side * 0.23, 0.37, -0.02], [0.11, 0.07, 0.03], "CarChrome")]
    # The fork's sliders and the mudguard go up and down with the axle.
    axle_children = [bike_wheel("WheelFront", name, radius, tyre_f, True)]
    if sport:
        for side in (-1, 1):
            lbl = "L" if side < 0 else "R"
            axle_children.append(part(f"Slider{lbl}", "Cylinder", "BikeFork", [side * 0.1, 0.17, 0], [0.065, 0.17, 0.065]))
        axle_children.append(cube("Caliper", [-0.1, 0.06, -0.1], [0.04, 0.1, 0.07], "BikeFork"))
    else:
        axle_children.append(part("Slider", "Cylinder", paint, [-0.09, 0.16, 0], [0.06, 0.17, 0.06]))
        axle_children.append(cube("Caliper", [-0.09, 0.04, -0.09], [0.04, 0.08, 0.06], "CarTrim"))
    guard_y, guard_z = rotate_x((radius + 0.05, 0.0), -rake)
    axle_children.append(cube("Mudguard", r3([0, guard_y, guard_z - 0.02]), [tyre_f + 0.05, 0.03, radius * 1.2],
                              paint, rot=[-rake - 6, 0, 0]))
    steer = {"name": "Steer", "position": M(0, hy, hz), "rotation": r3([rake, 0, 0]),
             "children": steer_children + [{"name": "AxleFront", "position": r3([0, -fork_len, 0]),
                                            "children": axle_children}]}

    # The swing arm: from its pivot in the frame to the back axle (drawn at rest).
    pivot = (zb + 0.5, axle_y + (0.1 if sport else -0.04))
    rest = (0.0, -SUSPENSION * 0.5)
    arm_to = (pivot[0] - zb - rest[0], pivot[1] - axle_y - rest[1])
    back_children = [bike_wheel("WheelBack", name, radius, tyre_b, False)]
    if sport:
        for side in (-1, 1):
            lbl = "L" if side < 0 else "R"
            back_children.append(beam(f"Arm{lbl}", (0, 0), (arm_to[0], arm_to[1]), 0.05, "BikeFrame", side * 0.12,
                                      round_bar=False))
        back_children += [cube("ChainGuard", [0.12, 0.04, 0.22], [0.02, 0.05, 0.36], "CarTrim"),
                          cyl_x("Sprocket", [0.1, 0, 0], radius * 0.9, 0.01, "BikeDisc"),
                          cube("Hugger", [0, radius + 0.04, -0.05], [tyre_b + 0.04, 0.03, radius * 1.1], "CarTrim",
                               rot=[12, 0, 0])]
    else:
        # The scooter's engine swings with its back wheel: a drive casing on the left side.
        back_children += [beam("Casing", (0.03, 0.02), (arm_to[0] + 0.05, arm_to[1] + 0.02), 0.14, "BikeEngine", -0.12,
                               round_bar=False),
                          cyl_x("Cover", [-0.13, 0.02, 0.05], radius * 1.2, 0.04, "BikeEngine")]
    axle_back = {"name": "AxleBack", "position": M(0, axle_y, zb), "children": back_children}

    body = []
    sz, sy = kind["seat"]
    if sport:
        body += [
            # Twin spars from the head stock to the swing-arm pivot, the engine hung beneath.
            beam("SparL", (hz - 0.05, hy - 0.04), (pivot[0] + 0.05, pivot[1] + 0.1), 0.07, "BikeFrame", -0.13, False, -zb),
            beam("SparR", (hz - 0.05, hy - 0.04), (pivot[0] + 0.05, pivot[1] + 0.1), 0.07, "BikeFrame", 0.13, False, -zb),
            cube("Engine", M(0, 0.47, 0.08), [0.3, 0.3, 0.42], "BikeEngine"),
            cube("Head", M(0, 0.66, 0.2), [0.28, 0.14, 0.22], "BikeEngine", rot=[-20, 0, 0]),
            cube("Sump", M(0, 0.3, 0.04), [0.22, 0.08, 0.3], "CarTrim"),
            cyl_x("Cover", M(-0.16, 0.45, 0.02), 0.18, 0.03, "BikeFrame"),
            # The tank, the seat and the tail.
            sphere("Tank", M(0, 0.87, 0.22), [0.38, 0.28, 0.6], paint),
            cube("TankBase", M(0, 0.8, 0.2), [0.34, 0.1, 0.5], paint),
            cyl_z("TankCap", M(0, 1.01, 0.26), 0.07, 0.02, "CarChrome", pitch=-90),
            cube("Seat", M(0, sy - 0.04, sz), [0.28, 0.08, 0.46], "BikeSeat", rot=[-4, 0, 0]),
            cube("Tail", M(0, sy + 0.01, sz - 0.42), [0.22, 0.12, 0.46], paint, rot=[-10, 0, 0]),
            cube("TailStripe", M(0, sy + 0.075, sz - 0.42), [0.1, 0.01, 0.44], "BikePaintSportWhite", rot=[-10, 0, 0]),
            cube("TailUnder", M(0, sy - 0.1, sz - 0.38), [0.16, 0.1, 0.4], "CarTrim", rot=[-10, 0, 0]),
            # The fairing: nose, lamps, screen, side panels and the belly pan.
            cube("Nose", M(0, 0.88, 0.64), [0.4, 0.3, 0.26], paint, rot=[24, 0, 0]),
            cube("NoseStripe", M(0, 0.8, 0.7), [0.41, 0.05, 0.2], "BikePaintSportWhite", rot=[24, 0, 0]),
            cube("LampL", M(-0.07, 0.88, 0.77), [0.1, 0.07, 0.03], "CarHeadLamp", rot=[24, 0, 0]),
            cube("LampR", M(0.07, 0.88, 0.77), [0.1, 0.07, 0.03], "CarHeadLamp", rot=[24, 0, 0]),
            cube("Screen", M(0, 1.07, 0.56), [0.3, 0.2, 0.015], "CarGlass", rot=[-40, 0, 0]),
            cube("PanelL", M(-0.2, 0.62, 0.4), [0.03, 0.34, 0.5], paint, rot=[-8, 0, 0]),
            cube("PanelR", M(0.2, 0.62, 0.4), [0.03, 0.34, 0.5], paint, rot=[-8, 0, 0]),
            cube("PanelStripeL", M(-0.216, 0.66, 0.4), [0.005, 0.05, 0.44], "BikePaintSportWhite", rot=[-8, 0, 0]),
            cube("PanelStripeR", M(0.216, 0.66, 0.4), [0.005, 0.05, 0.44], "BikePaintSportWhite", rot=[-8, 0, 0]),
            cube("Belly", M(0, 0.3, 0.2), [0.3, 0.08, 0.5], paint),
            # Pegs, the exhaust up under the tail, the plate and the indicators.
            cyl_x("PegL", M(-0.2, 0.36, -0.12), 0.03, 0.1, "CarChrome"),
            cyl_x("PegR", M(0.2, 0.36, -0.12), 0.03, 0.1, "CarChrome"),
            beam("Header", (0.3, 0.38), (-0.3, 0.34), 0.05, "CarExhaust", 0.1, zoff=-zb),
            cyl_z("Muffler", M(0.17, 0.52, -0.5), 0.12, 0.42, "CarExhaust", pitch=14),
            cyl_z("MufflerTip", M(0.17, 0.57, -0.72), 0.1, 0.02, "CarExhaustHole", pitch=14),
            cube("Plate", M(0, sy - 0.15, sz - 0.62), [0.17, 0.11, 0.01], "CarPlate", rot=[24, 0, 0]),
            cube("IndicatorL", M(-0.12, sy - 0.08, sz - 0.58), [0.06, 0.03, 0.04], "CarIndicator"),
            cube("IndicatorR", M(0.12, sy - 0.08, sz - 0.58), [0.06, 0.03, 0.04], "CarIndicator"),
            cube("IndicatorFL", M(-0.2, 0.88, 0.6), [0.05, 0.03, 0.05], "CarIndicator"),
            cube("IndicatorFR", M(0.2, 0.88, 0.6), [0.05, 0.03, 0.05], "CarIndicator"),
            cube("MirrorL", M(-0.24, 1.0, 0.56), [0.1, 0.06, 0.04], paint),
            cube("MirrorR", M(0.24, 1.0, 0.56), [0.1, 0.06, 0.04], paint),
        ]
        tail = lamp_light("BrakeLight", M(0, sy + 0.02, sz - 0.66), [0.14, 0.05, 0.03])
    else:
        body += [
            # The step-through: floorboard, apron, the nose and its cream trim.
            cube("Floor", M(0, 0.3, 0.02), [0.36, 0.06, 0.62], paint),
            cube("FloorMat", M(0, 0.335, 0.02), [0.3, 0.01, 0.56], "CarTrim"),
            cube("Tunnel", M(0, 0.38, -0.02), [0.14, 0.12, 0.5], paint),
            cube("Apron", M(0, 0.62, 0.36), [0.46, 0.6, 0.07], paint, rot=[-14, 0, 0]),
            sphere("Nose", M(0, 0.6, 0.42), [0.44, 0.62, 0.16], paint, rot=[-14, 0, 0]),
            cube("Badge", M(0, 0.72, 0.5), [0.1, 0.03, 0.01], "CarChrome", rot=[-14, 0, 0]),
            cube("Horn", M(0, 0.48, 0.5), [0.16, 0.08, 0.02], "BikePaintCream", rot=[-14, 0, 0]),
            # The body over the engine, the seat on it, the rack behind.
            sphere("Cowl", M(0, 0.56, -0.33), [0.44, 0.4, 0.96], paint),
            cube("CowlBase", M(0, 0.46, -0.3), [0.42, 0.22, 0.8], paint),
            cube("Trim", M(0, 0.4, -0.3), [0.43, 0.03, 0.78], "BikePaintCream"),
            cube("Seat", M(0, sy - 0.05, sz), [0.3, 0.1, 0.6], "BikeSeat"),
            sphere("SeatBack", M(0, sy - 0.02, sz - 0.26), [0.3, 0.14, 0.2], "BikeSeat"),
            cube("RackL", M(-0.12, sy - 0.04, sz - 0.46), [0.02, 0.02, 0.28], "CarChrome"),
            cube("RackR", M(0.12, sy - 0.04, sz - 0.46), [0.02, 0.02, 0.28], "CarChrome"),
            cube("RackBack", M(0, sy - 0.04, sz - 0.6), [0.26, 0.02, 0.02], "CarChrome"),
            cube("Plate", M(0, 0.5, -0.82), [0.16, 0.1, 0.01], "CarPlate", rot=[12, 0, 0]),
            cube("IndicatorL", M(-0.16, 0.62, -0.78), [0.05, 0.04, 0.04], "CarIndicator"),
            cube("IndicatorR", M(0.16, 0.62, -0.78), [0.05, 0.04, 0.04], "CarIndicator"),
            cyl_z("Muffler", M(0.18, 0.28, -0.5), 0.1, 0.34, "CarExhaust", pitch=8),
            cyl_z("MufflerTip", M(0.18, 0.3, -0.67), 0.08, 0.02, "CarExhaustHole", pitch=8),
            cube("Stand", M(0, 0.12, -0.05), [0.3, 0.03, 0.04], "CarTrim"),
        ]
        tail = lamp_light("BrakeLight", M(0, 0.64, -0.79), [0.16, 0.06, 0.03])
    body += [steer, axle_back, tail,
             # His feet, so that astride (hips 0.72 above them) he sits on the seat.
             {"name": "SitPoint", "position": M(0, sy - 0.72, sz + 0.02)}]
    main_body = {"name": "MainBody", "position": r3([0, -oy, zb]), "children": body}

    sounds = {"name": "Sounds", "children": [
        cars.sound("Engine", "bike_engine_loop", loop=True, play=True, volume=0.5),
        cars.sound("Nitro", "boost_loop", loop=True, volume=0.0),
        cars.sound("Crash", "crash"),
        cars.sound("Horn", "bike_horn"),
    ]}
    fx = [cars.wheel_fx(i, [0, -oy + 0.05, z]) for i, z in enumerate((zf, zb))]
    p = name + "/"
    tuning = {"hitGround": [
        {"tag": "street", "grounded": True, "brakeSound": "skid_loop", "groundSound": "road_loop",
         "brakeColor": [0.72, 0.72, 0.72, 0.7]},
        {"tag": "", "grounded": True, "brakeSound": "skid_loop", "groundSound": "road_loop",
         "brakeColor": [0.72, 0.72, 0.72, 0.7]},
    ], "MainBody": p + "MainBody", "bikeSteer": p + "MainBody/Steer"}
    tuning.update(kind["tuning"])
    control = {
        "type": "BikeControl",
        "bikeWheels": {"wheels": {"wheelFront": p + "MainBody/Steer/AxleFront/WheelFront",
                                  "wheelBack": p + "MainBody/AxleBack/WheelBack",
                                  "AxleFront": p + "MainBody/Steer/AxleFront", "AxleBack": p + "MainBody/AxleBack"},
                       "setting": {"Radius": radius, "Weight": 1000, "Distance": SUSPENSION}},
        "bikeLights": {"brakeLights": [p + "MainBody/BrakeLight/Glow"]},
        "bikeSounds": {"IdleEngine": p + "Sounds/Engine", "nitro": p + "Sounds/Nitro", "crash": p + "Sounds/Crash",
                       "horn": p + "Sounds/Horn"},
        "bikeParticles": {"brakeParticleTemplate": p + "WheelFX0"},
        "Particle": [p + "WheelFX0", p + "WheelFX1", None, None],
        "bikeSetting": tuning,
    }
    b0, b1, bz0, bz1, bw = kind["box"]
    ground = -oy
    return {
        "name": name, "tag": "Vehicle",
        "components": [
            {"type": "Rigidbody", "mass": kind["mass"], "drag": 0.05, "angularDrag": 0.5, "interpolation": "Interpolate"},
            {"type": "AIVehicle", "vehicleStatus": "EmptyOff"},
            control,
            {"type": "BikeComponents", "handleTrigger": p + "DriverHandle", "sitPoint": p + "MainBody/SitPoint",
             "cameraViewSetting": {"cameraViews": [p + "CameraViews/Bars", p + "CameraViews/Side"],
                                   "distance": 5.0, "height": 1.3, "Angle": 12}},
            {"type": "MapMarker", "markerSprite": "MapIconCar", "markerSize": 10, "drawOrder": 1},
        ],
        "children": [
            {"name": "Collision (1)", "tag": "Vehicle",
             "components": [{"type": "BoxCollider", "size": r3([bw, b1 - b0, bz1 - bz0]),
                             "center": r3([0, (b0 + b1) / 2 - oy, (bz0 + bz1) / 2])}]},
            main_body,
            {"name": "DriverHandle", "tag": "HandleTrigger", "position": r3([-0.8, ground, -0.1]), "rotation": [0, 90, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.4, 2.0, 1.8], "center": [0, 1.0, 0]}]},
            {"name": "CameraViews", "children": [
                {"name": "Bars", "position": r3([0, 1.35 - oy, sz + 0.15]), "rotation": [8, 0, 0]},
                {"name": "Side", "position": r3([-2.2, 1.0 - oy, 1.2]), "rotation": [6, 125, 0]},
            ]},
            sounds, *fx,
        ],
    }


def rider(look):
    """A pedestrian's look astride the bike, posed by the rider's controller; the boarding parts
    pin him to the seat until the hero takes the bike, and then he falls off limp and cries."""
    return {"name": "Driver", "components": [
        {"type": "Animator", "controller": "bike_rider"},
        {"type": "AudioSource", "playOnAwake": False, "volume": 0.9, "spatial": True, "minDistance": 3,
         "maxDistance": 60}],
        "children": [{"name": "Look", "template": look}]}


def traffic_bike(kind_name):
    name = "Traffic" + kind_name
    t = traffic.renamed(cars.on_layer(make_bike(kind_name, KINDS[kind_name]), VEHICLE_LAYER), kind_name, name)
    t["name"] = name
    tune = TRAFFIC[kind_name]
    for c in t["components"]:
        if c["type"] == "AIVehicle":
            c.update({"vehicleStatus": "AI", "forwardSpeed": tune["forwardSpeed"], "steerSpeed": tune["steerSpeed"],
                      "nextNodeDistance": 10, "rayCastLentgh": 0.55, "rayCastBackLentgh": 1, "rayCastAngle": 1,
                      "raycastPoint": name + "/SensorPoint", "layerMask": traffic.SENSOR_MASK,
                      "drawGozmos": False, "streetSense": True, "followMask": traffic.FOLLOW_MASK,
                      "cruiseSpeed": tune["cruiseSpeed"]})
        if c["type"] == "BikeComponents":
            c.update({"driver": name + "/Driver", "deathSoundClips": ["cry_1", "cry_2", "cry_3"]})
    nose = KINDS[kind_name]["front"] + KINDS[kind_name]["radius"]
    body = "Tank" if kind_name == "SportBike" else "Cowl"
    t["children"] += [
        {"name": "SensorPoint", "position": r3([0, 0.05, nose + 0.3]), "layer": VEHICLE_LAYER},
        rider(RIDER_LOOKS[kind_name]),
        {"name": "Despawner", "layer": VEHICLE_LAYER, "components": [
            traffic.vehicle_despawner(name, name + "/MainBody/" + body)]},
    ]
    return name, t


def outputs():
    files = {}
    for n, m in MATERIALS.items():
        files[os.path.join(ASSETS, "materials", n + ".json")] = m
    for name, kind in KINDS.items():
        files[os.path.join(ASSETS, "templates", name + ".json")] = cars.on_layer(make_bike(name, kind), VEHICLE_LAYER)
        tname, t = traffic_bike(name)
        files[os.path.join(ASSETS, "templates", tname + ".json")] = t
    # Bikes burn out like the cars: their health and wrecks, from wrecks.py.
    cars.wrecks.make_destructible(files)
    # The rider's pose: astride, swaying a little over the bars.
    files[os.path.join(ASSETS, "controllers", "bike_rider.json")] = {
        "parameters": [], "defaultState": "Ride",
        "states": [{"name": "Ride", "clip": "bike_sit", "loop": True}], "transitions": []}
    return files


def main():
    cars.write_outputs(outputs())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The world part of the game scene "GamePlay": the sky and sun, the city (the template written by
city.py), the twelve level content groups "lv1" .. "lv12" and the population registry. The scene
writer (tools/flow_scenes.py) puts `world()` into the scene and shows `LANDING[n - 1]` as the
mission briefing of level n.

Each level group holds its LevelStats (the cash reward), four objective markers (a beacon column
with a "MinimapIcon" child for the minimap) and the mission of MISSIONS: armed gangsters of a gang
of gangsters.py's GANGS round the markers that are on at the start, and what else the mission
holds: arms caches to blow up, a race against the clock to a place reached by car (DropZone and
Countdown on marker 0 of level 3), the briefcase driven to a drop zone (level 8's marker 1), a wave
spawner at a point to hold (level 10), an armoured boss with his escort (level 12). What counts
toward the level's goal is the content's choice: kills (a guard may be left out of the count),
caches, items and arrivals; each level holds more than its goal. DIFFICULTY makes each level's
fighters harder than the last. Run as a program, it writes the gangster templates (gangsters.py).
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from city import FACING, START  # noqa: E402,F401  (the scene writer takes the start poses from here)
import gangsters as gangster_kinds  # noqa: E402
from gangsters import GANGS  # noqa: E402
import markers  # noqa: E402
import props  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# The hero reference point the city measures its distances from: the third-person camera.
PLAYER_POINT = "Main Camera"

# What the level controller counts to win each level, and which markers it switches on at the start.
GOALS = [4, 6, 6, 6, 4, 8, 6, 4, 10, 8, 6, 8]
MARKERS_ON = [[0, 1]] * 7 + [[0, 2, 3]] + [[0, 1]] * 4
CASH = [500, 700, 900, 1100, 1300, 1500, 1800, 2000, 2300, 2500, 2800, 3000]

LANDING = [
    "Gangsters have taken the square on Harbour Street. Take out 4 of them at the yellow and blue beacons.",
    "A crew is raiding the shops on Tower Avenue. Take out 5 raiders and pick up the pink crystal they "
    "dropped by the blue beacon.",
    "The depot gang is loading stolen guns up the street. Take the car at the blue beacon, reach the yellow "
    "beacon before the clock runs out, then take out 5 of the gang.",
    "Bikers hold the crossing south of the market. Take out 6 of them at the yellow and blue beacons.",
    "The smugglers keep their arms in 4 caches on the square. Blow up all 4: rockets, grenades or a lot "
    "of bullets. Their guards do not count.",
    "The Red Hand gang holds Tower Avenue. Take out 8 of its fighters; a bat lies by the blue beacon.",
    "Smugglers guard their cargo in the west end. Blow up their 3 arms caches and take out 3 of the men.",
    "A stolen briefcase lies by the yellow beacon, under guard. Pick it up, take the car at the red beacon "
    "and drive the case to the blue drop zone up the street.",
    "Two gangs meet at the depot plaza. Take out 10 of them; after the fifth more come at the red beacon.",
    "Hold the yellow beacon on Tower Avenue: the Red Hand comes from the blue beacon in 3 waves. Take out "
    "8 attackers and you have held it.",
    "An armoured gang holds the west end. Only the gatling gun works today: take out 6 of them.",
    "The gang's boss waits at the blue beacon with his escort and 3 arms caches. Bazooka only: take out "
    "8, boss, men or caches. The boss wears armour: keep firing.",
]

BEACON = [[1, 0.8, 0.2], [0.3, 0.8, 1], [1, 0.35, 0.3], [0.5, 1, 0.4]]

# How hard each level's fighters are: (added aim error in degrees, reaction time, view range,
# firing distance, health). The first levels forgive a new player; the last ones see further,
# open fire from further, shoot straighter and take more to bring down.
DIFFICULTY = [(8.0, 1.2, 16, 12, 80), (7.5, 1.1, 18, 13, 90), (7.0, 1.0, 20, 14, 100), (6.5, 0.95, 24, 16, 110),
              (6.0, 0.9, 26, 18, 110), (5.5, 0.9, 28, 20, 120), (5.0, 0.85, 30, 22, 130), (5.0, 0.8, 32, 22, 130),
              (4.5, 0.8, 34, 24, 140), (4.0, 0.75, 40, 24, 150), (3.5, 0.7, 40, 28, 170), (3.0, 0.6, 45, 30, 180)]

# The mission of each level: its gang (tools/city/gangsters.py's GANGS key), how many fighters
# stand at the markers that are on (the goal's count, or guards that do not count), and what else
# it holds. Kinds: "fight", "race" (reach a place in time, then fight), "targets" (arms caches),
# "delivery" (the briefcase driven to a drop zone), "waves" (hold a point) and "boss".
MISSIONS = {
    1: {"kind": "fight", "gang": "street", "fighters": 7},
    2: {"kind": "fight", "gang": "street", "fighters": 6},
    3: {"kind": "race", "gang": "smugglers", "fighters": 6, "seconds": 40},
    4: {"kind": "fight", "gang": "bikers", "fighters": 7},
    5: {"kind": "targets", "gang": "smugglers", "fighters": 3, "counted": False, "caches": 4},
    6: {"kind": "fight", "gang": "redhand", "fighters": 9},
    7: {"kind": "targets", "gang": "smugglers", "fighters": 4, "caches": 3},
    8: {"kind": "delivery", "gang": "street", "fighters": 4, "counted": False},
    9: {"kind": "fight", "gang": "street", "fighters": 7, "second": ("redhand", 5, 2)},
    10: {"kind": "waves", "gang": "redhand", "waves": [2, 3, 4]},
    11: {"kind": "fight", "gang": "redhand", "fighters": 8},
    12: {"kind": "boss", "gang": "smugglers", "fighters": 5, "caches": 3},
}

# The boss of the last level: his health and the share of each hit his armour stops.
BOSS = {"health": 600, "armour": 0.5}

# Level 3's race: the car by the road and the place it must reach, up the street northwards
# (the road along x = -795). 300 m: too far to run in the time, a short drive.
RACE_ZONE = (-791.0, 400.0)
RACE_GANG = (-795.0, 414.0)
RACE_CAR = (-789.3, 99.6)  # the parking place of the car to take (for its marker)
# Level 8's errand: the drop zone up the street east of the west-end square (x = -1095).
DROP_ZONE = (-1091.0, 262.0)
DROP_CAR = (-1089.3, 64.4)  # the parking place the getaway car stands at (for its marker)


def r3(v):
    return round(v, 3)


def forward(n):
    a = math.radians(FACING[n - 1])
    return math.sin(a), math.cos(a)


def marker_spot(n, m):
    """Marker m of level n: ahead of the start, spread left and right of the line of sight; a few
    levels put a marker where their errand is."""
    if n == 3 and m == 0:
        return RACE_ZONE
    if n == 3 and m == 1:
        return RACE_CAR[0] - 3.0, RACE_CAR[1]
    if n == 10 and m == 1:
        # Where the waves come from: beyond the held point.
        x, z = marker_spot(10, 0)
        fx, fz = forward(10)
        return x + fx * 20, z + fz * 20
    if n == 8 and m == 1:
        return DROP_ZONE
    if n == 8 and m == 2:
        return DROP_CAR[0] - 3.0, DROP_CAR[1]
    x, _, z = START[n - 1]
    fx, fz = forward(n)
    d = 22 + 7 * m
    side = (m - 1.5) * 4
    return x + fx * d + fz * side, z + fz * d - fx * side


def marker(n, m):
    x, z = marker_spot(n, m)
    o = markers.objective_marker(f"Marker{m}", (r3(x), 47.0, r3(z)), BEACON[m])
    mission = MISSIONS[n]
    if mission["kind"] == "race" and m == 0:
        o.setdefault("components", []).extend([
            {"type": "DropZone", "radius": 10.0, "worth": 1},
            {"type": "Countdown", "seconds": mission["seconds"], "label": "Canvas/HUD/MissionTimer/Time",
             "panel": "Canvas/HUD/MissionTimer"}])
    if mission["kind"] == "delivery" and m == 1:
        # Marker 1 comes on with the briefcase in hand; the case is delivered by car.
        o.setdefault("components", []).append(
            {"type": "DropZone", "radius": 9.0, "needsVehicle": True, "worth": GOALS[n - 1]})
    return o


def fighter(n, name, template, x, z, yaw, counted=True, health=None):
    """One gangster of level n, as hard as the level asks."""
    accuracy, reaction, view, fire, hp = DIFFICULTY[n - 1]
    hp = health or hp
    comps = [{"type": "GameHealth", "health": hp, "maxHealth": hp},
             {"type": "EnemyBrain", "accuracy": accuracy, "reactionTime": reaction, "viewRange": view,
              "fireDistance": fire}]
    if not counted:
        comps[0]["countsForLevel"] = False
    return {"name": name, "template": template, "position": [r3(x), 47.05, r3(z)], "rotation": [0, r3(yaw), 0],
            "components": comps}


def ring(n, count, spots, gang, first=1, counted=True, face=None, radius=4.0, prefix="Gangster"):
    """`count` fighters of `gang` shared out over the marker spots, in rings facing `face` (the
    start unless given)."""
    looks = GANGS[gang]
    fx_, _, fz_ = START[n - 1] if face is None else (face[0], 0, face[1])
    out = []
    for k in range(count):
        mx, mz = spots[k % len(spots)]
        slot = k // len(spots)
        per = (count + len(spots) - 1 - (k % len(spots))) // len(spots)
        a = 2 * math.pi * slot / max(per, 1) + 0.7 * (k % len(spots))
        x, z = mx + radius * math.sin(a), mz + radius * math.cos(a)
        yaw = math.degrees(math.atan2(fx_ - x, fz_ - z))
        out.append(fighter(n, f"{prefix}{first + k}", looks[(n + k) % len(looks)], x, z, yaw, counted))
    return out


def gangsters(n):
    """The level's fighters at its markers."""
    mission = MISSIONS[n]
    kind = mission["kind"]
    on = MARKERS_ON[n - 1]
    counted = mission.get("counted", True)
    if kind == "waves":
        return []
    if kind == "race":
        # They wait where the race ends, facing the way the car comes.
        return ring(n, mission["fighters"], [RACE_GANG], mission["gang"], face=RACE_ZONE, radius=3.5)
    if kind == "delivery":
        return ring(n, mission["fighters"], [marker_spot(n, 0), marker_spot(n, 3)], mission["gang"],
                    counted=False)
    spots = [marker_spot(n, m) for m in on]
    out = ring(n, mission["fighters"], spots, mission["gang"], counted=counted)
    if "second" in mission:
        gang, count, m = mission["second"]
        out += ring(n, count, [marker_spot(n, m)], gang, first=len(out) + 1)
    if kind == "boss":
        x, z = marker_spot(n, 1)
        sx, _, sz = START[n - 1]
        boss = fighter(n, "Boss", GANGS["boss"][0], x, z + 0.0, math.degrees(math.atan2(sx - x, sz - z)),
                       health=BOSS["health"])
        boss["components"].append({"type": "BossArmour", "armour": BOSS["armour"]})
        boss["scale"] = [1.12, 1.12, 1.12]
        out.append(boss)
    return out


def bikers_bikes(n):
    """The bikers' bikes beside them, when the game has bikes to park (the bike templates)."""
    if MISSIONS[n]["gang"] != "bikers":
        return []
    out = []
    for k, kind in enumerate(["SportBike", "Scooter"]):
        if not os.path.exists(os.path.join(ASSETS, "templates", kind + ".json")):
            continue
        mx, mz = marker_spot(n, MARKERS_ON[n - 1][k % 2])
        fx, fz = forward(n)
        out.append({"name": f"Bike{k + 1}", "template": kind,
                    "position": [r3(mx + fz * 6.5), 47.3, r3(mz - fx * 6.5)], "rotation": [0, r3(FACING[n - 1] + 90), 0]})
    return out


def waves(n):
    """The point the hero holds and the spawner that sends the waves at it from the far side."""
    mission = MISSIONS[n]
    if mission["kind"] != "waves":
        return []
    x, z = marker_spot(n, 0)
    fx, fz = forward(n)
    points = []
    for k, side in enumerate((-9.0, 0.0, 9.0)):
        # Beyond the point, seen from the start; children sit relative to the spawner.
        px, pz = fx * 20 + fz * side, fz * 20 - fx * side
        points.append({"name": f"Spawn{k + 1}", "position": [r3(px), 0.05, r3(pz)]})
    return [{"name": "Waves", "position": [r3(x), 47.0, r3(z)],
             "components": [{"type": "WaveSpawner", "templates": GANGS[mission["gang"]],
                             "points": [f"Levels/lv{n}/Waves/Spawn{k + 1}" for k in range(len(points))],
                             "waves": mission["waves"], "firstDelay": 4.0, "pause": 5.0,
                             "health": DIFFICULTY[n - 1][4]}],
             "children": points}]


def cover(n):
    """Cover between the hero and each marker that is on, where the fight is at the markers."""
    if MISSIONS[n]["kind"] in ("race", "delivery"):
        return []
    out = []
    for m in MARKERS_ON[n - 1]:
        out += props.cover(m, START[n - 1], marker_spot(n, m),
                           avoid=[marker_spot(n, k) + (5.0,) for k in MARKERS_ON[n - 1]], others=out)
    return out


def targets(n):
    """The level's arms caches (tools/blasts.py's ArmsCache, whose destruction counts toward the
    goal): one at each marker that is on, in the ring of its guards, facing the start; more go
    nearer the start, clear of the first."""
    count = MISSIONS[n].get("caches", 0)
    on = MARKERS_ON[n - 1]
    sx, _, sz = START[n - 1]
    out = []
    for k in range(count):
        mx, mz = marker_spot(n, on[k % len(on)])
        dx, dz = sx - mx, sz - mz
        d = math.hypot(dx, dz)
        step = 2.2 * (k // len(on))
        side = 3.0 * (k // len(on))
        x, z = mx + dx / d * step + dz / d * side, mz + dz / d * step - dx / d * side
        yaw = math.degrees(math.atan2(dx, dz))
        out.append({"name": f"Target{k + 1}", "template": "ArmsCache", "position": [r3(x), 47.0, r3(z)],
                    "rotation": [0, r3(yaw), 0]})
    return out


# Items sit on a layer of their own: the body that touches one takes it, while the hero's wide
# pedestrian detector (layer 2) passes them by. (Layer 11 is the limp bodies'.)
ITEM_LAYER = 12
# The items of each level that count towards its goal, as the gangsters do: (flag, marker, offset
# to the side of the marker, look).
ITEMS = {
    2: [("isPower", 1, 6.0)],
    6: [("isBat", 1, 6.0)],
    9: [("isPullPower", 0, -6.0)],
}
ITEM_COLOUR = {"isGrenade": [0.4, 1.0, 0.35], "isPistol": [1.0, 0.55, 0.2], "isPullPower": [0.3, 0.8, 1.0],
               "isBat": [1.0, 0.85, 0.3], "isPower": [1.0, 0.35, 0.8]}


def mesh(name, shape, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None):
    o = {"name": name, "position": [r3(v) for v in position], "scale": [r3(v) for v in scale],
         "components": [{"type": "MeshFilter", "mesh": shape},
                        {"type": "MeshRenderer", "material": material, "castShadows": False}]}
    if rotation:
        o["rotation"] = list(rotation)
    return o


def glowing(model, c):
    """An item's visible part: the model spinning at chest height in a soft halo, a thin light
    column and a ring on the ground that show it from afar, and a small light."""
    glow = {"color": c + [0.3], "blend": "Transparent", "lit": False, "emission": c + [1]}
    column = {"color": c + [0.45], "blend": "Transparent", "lit": False, "emission": c + [1]}
    ring = {"color": c + [0.9], "smoothness": 0.2, "emission": [v * 0.8 for v in c] + [1]}
    return [{"name": "Model", "children": [
        {"name": "Spin", "position": [0, 1.1, 0], "children": model},
        mesh("Halo", "Sphere", glow, (0, 1.1, 0), (1.4, 1.4, 1.4)),
        mesh("Column", "Cylinder", column, (0, 9, 0), (0.4, 8, 0.4)),
        mesh("Ring", "Cylinder", ring, (0, 0.05, 0), (2.0, 0.02, 2.0)),
        {"name": "Light", "position": [0, 1.4, 0],
         "components": [{"type": "Light", "lightType": "Point", "color": c + [1], "intensity": 2.5, "range": 8}]},
    ]}]


def item_model(flag):
    if flag == "isPistol":
        return [{"name": "Gun", "template": "WeaponPistol", "scale": [2.5, 2.5, 2.5], "rotation": [0, 90, 0]}]
    if flag == "isBat":
        return [{"name": "Bat", "template": "WeaponStick", "position": [0, -0.4, 0], "rotation": [-70, 0, 0],
                 "scale": [1.2, 1.2, 1.2]}]
    if flag == "isGrenade":
        green = {"color": [0.25, 0.4, 0.18, 1], "smoothness": 0.4}
        return [mesh("Body", "Sphere", green, scale=(0.32, 0.38, 0.32)),
                mesh("Cap", "Cylinder", {"color": [0.6, 0.62, 0.66, 1], "smoothness": 0.7}, (0, 0.22, 0),
                     (0.12, 0.05, 0.12))]
    c = ITEM_COLOUR[flag]
    core = {"color": c + [1], "smoothness": 0.6, "emission": [v * 0.6 for v in c] + [1]}
    if flag == "isPullPower":  # a coil of rope round a glowing core
        return [mesh("Core", "Sphere", core, scale=(0.3, 0.3, 0.3)),
                mesh("Coil", "Cylinder", {"color": [0.85, 0.72, 0.45, 1]}, scale=(0.5, 0.08, 0.5))]
    return [mesh("Crystal", "Cube", core, scale=(0.32, 0.32, 0.32), rotation=(45, 0, 45))]


def pickups(n):
    out = []
    for k, (flag, m, side) in enumerate(ITEMS.get(n, [])):
        mx, mz = marker_spot(n, m)
        fx, fz = forward(n)
        x, z = mx + fz * side, mz - fx * side
        name = f"PickUp{k + 1}"
        out.append({"name": name, "layer": ITEM_LAYER, "position": [r3(x), 47.0, r3(z)],
                    "components": [{"type": "PickUpItems", flag: True},
                                   {"type": "SphereCollider", "radius": 1.0, "center": [0, 1, 0], "isTrigger": True},
                                   {"type": "AudioSource", "enabled": False, "clip": "pickup", "playOnAwake": True},
                                   {"type": "ObjectRotation", "Object": f"Levels/lv{n}/{name}/Model/Spin"}],
                    "children": glowing(item_model(flag), ITEM_COLOUR[flag])})
    return out


# Pedestrians round each level's start: on the pavement waypoints nearest to it (beyond the first
# few metres, where the hero lands), walkers and wanderers in turn, each look in turn.
PEDESTRIANS_PER_LEVEL = 10


def pedestrians(n):
    with open(os.path.join(ASSETS, "templates", "City.json"), encoding="utf-8") as f:
        city = json.load(f)
    waypoints = next(c for c in city["children"] if c["name"] == "Waypoints")["children"]
    sx, _, sz = START[n - 1]
    near = sorted((w for w in waypoints if math.hypot(w["position"][0] - sx, w["position"][2] - sz) > 8),
                  key=lambda w: math.hypot(w["position"][0] - sx, w["position"][2] - sz))
    out = []
    for k, w in enumerate(near[:PEDESTRIANS_PER_LEVEL]):
        x, y, z = w["position"]
        kind = "Walker" if k % 2 == 0 else "Wanderer"
        out.append({"name": f"Pedestrian{k + 1}", "template": f"{kind}{(k + n) % 6}",
                    "position": [r3(x + 0.8), 47.0, r3(z + 0.8)], "rotation": [0, (k * 137) % 360, 0]})
    return out


def level_group(n):
    children = ([marker(n, m) for m in range(4)] + gangsters(n) + cover(n) + targets(n) + waves(n) +
                bikers_bikes(n))
    if n == 8:
        # The level-8 item: a briefcase by the first marker, taken by the body that touches it.
        x, z = marker_spot(8, 0)
        case = [
            {"name": "Case", "scale": [0.6, 0.45, 0.18],
             "components": [{"type": "MeshFilter", "mesh": "Cube"},
                            {"type": "MeshRenderer", "material": {"color": [0.35, 0.22, 0.12, 1], "smoothness": 0.5,
                                                                  "emission": [0.2, 0.12, 0.02, 1]}}]},
            {"name": "Handle", "position": [0, 0.27, 0], "scale": [0.2, 0.06, 0.04],
             "components": [{"type": "MeshFilter", "mesh": "Cube"},
                            {"type": "MeshRenderer", "material": {"color": [0.1, 0.08, 0.06, 1]}}]},
        ]
        children.append({"name": "Briefcase", "tag": "Level8Pick", "layer": ITEM_LAYER,
                         "position": [r3(x + 2.5), 47.0, r3(z)],
                         "components": [{"type": "BoxCollider", "size": [1.2, 1.8, 1.2], "center": [0, 0.9, 0],
                                         "isTrigger": True},
                                        {"type": "ObjectRotation", "Object": "Levels/lv8/Briefcase/Model/Spin"},
                                        {"type": "MapMarker", "markerSprite": "MapIconItem", "markerSize": 13,
                                         "drawOrder": 2}],
                         "children": glowing(case, [1.0, 1.0, 1.0])})
    children += pickups(n) + pedestrians(n)
    props.check_level(f"lv{n}", children)  # no prop inside another, the scenery or a gangster
    return {"name": f"lv{n}", "active": False,
            "components": [{"type": "LevelStats", "cashReward": CASH[n - 1],
                            "mainObjectives": [f"Levels/lv{n}/Marker{m}" for m in range(4)]}],
            "children": children}


CAR_KINDS = ["CarHatchback", "CarSaloon", "CarTaxi", "CarVan"]
# The traffic the spawner draws from (tools/vehicles/traffic.py), and its pedestrians: a stand-in
# walker until the city's own pedestrians exist.
TRAFFIC_KINDS = ["TrafficHatchback", "TrafficSaloon", "TrafficTaxi", "TrafficVan"]
# The traffic's motorbikes (tools/vehicles/bikes.py), drawn by the spawner like the cars.
TRAFFIC_BIKE_KINDS = ["TrafficSportBike", "TrafficScooter"]
BIKE_KINDS = ["SportBike", "Scooter"]
BIKE_KERB_STEP = 2.6  # from a parking place's middle up onto the pavement beside it
# The spawner's pedestrians: the wanderers of tools/population/pedestrians.py, each look.
PEDESTRIAN_KINDS = [f"Wanderer{i}" for i in range(6)]
ROAD_NODE_LAYER = 20
PARKED_PER_LEVEL = 2


def parked_cars():
    """Cars left at the city's parking places, engine off: the two nearest each level's start (a
    place near two starts is used once), for the hero to take."""
    with open(os.path.join(ASSETS, "templates", "City.json"), encoding="utf-8") as f:
        city = json.load(f)
    places = next(c for c in city["children"] if c["name"] == "ParkedCarPlaces")["children"]
    chosen = []
    for n in range(1, 13):
        sx, _, sz = START[n - 1]
        near = sorted(places, key=lambda p: math.hypot(p["position"][0] - sx, p["position"][2] - sz))
        for place in [p for p in near if p not in chosen][:PARKED_PER_LEVEL]:
            chosen.append(place)
    cars = []
    for k, place in enumerate(chosen):
        x, y, z = place["position"]
        cars.append({"name": f"Parked{k + 1}", "template": CAR_KINDS[k % len(CAR_KINDS)],
                     "position": [x, r3(y + 0.6), z], "rotation": place["rotation"]})
    return cars


def parked_bikes():
    """A motorbike at the nearest parking place each level's start leaves free of cars, stood a
    little off the place's middle so that the rider's side is clear."""
    with open(os.path.join(ASSETS, "templates", "City.json"), encoding="utf-8") as f:
        city = json.load(f)
    places = next(c for c in city["children"] if c["name"] == "ParkedCarPlaces")["children"]
    taken = [[c["position"][0], c["position"][2]] for c in parked_cars()]
    road_nodes = []

    def gather(o, at):
        p = [a + b for a, b in zip(at, o.get("position", [0, 0, 0]))]
        if any(c["type"] == "Node" for c in o.get("components", [])):
            road_nodes.append(p)
        for ch in o.get("children", []):
            gather(ch, p)
    gather(next(c for c in city["children"] if c["name"] == "Roads"), [0, 0, 0])
    bikes = []
    for n in range(1, 13):
        sx, _, sz = START[n - 1]
        free = [p for p in places if [p["position"][0], p["position"][2]] not in taken]
        if not free:
            break
        place = min(free, key=lambda p: math.hypot(p["position"][0] - sx, p["position"][2] - sz))
        taken.append([place["position"][0], place["position"][2]])
        x, y, z = place["position"]
        # Up on the pavement beside the place, on the side away from the road's middle, so that
        # the parking lane stays clear for the cars parked along it.
        along_x = abs(math.sin(math.radians(place["rotation"][1]))) > 0.5
        node = min(road_nodes, key=lambda q: math.hypot(q[0] - x, q[2] - z))
        if along_x:
            z += BIKE_KERB_STEP if z > node[2] else -BIKE_KERB_STEP
        else:
            x += BIKE_KERB_STEP if x > node[0] else -BIKE_KERB_STEP
        bikes.append({"name": f"ParkedBike{n}", "template": BIKE_KINDS[n % len(BIKE_KINDS)],
                      "position": [r3(x), r3(y + 0.7), r3(z)], "rotation": place["rotation"]})
    return bikes


def world():
    """Every object of the game scene's world, in scene order."""
    return [
        {"name": "Sky", "components": [{"type": "RenderSettings", "skyTop": [0.26, 0.48, 0.82, 1],
                                        "skyHorizon": [0.78, 0.86, 0.94, 1], "fogColor": [0.76, 0.84, 0.92, 1],
                                        "fogStart": 220, "fogEnd": 1400}]},
        {"name": "Sun", "rotation": [52, -38, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1.1, "shadowStrength": 0.7,
                         "shadowDistance": 200}]},
        {"name": "City", "template": "City"},
        {"name": "Levels", "children": [level_group(n) for n in range(1, 13)]},
        {"name": "ParkedCars", "children": parked_cars()},
        {"name": "ParkedBikes", "children": parked_bikes()},
        # The pedestrians' speech, and the factory a developer makes walkers with from the console.
        {"name": "ExternalSoundManager", "components": [
            {"type": "AudioSource", "playOnAwake": False, "volume": 0.8},
            {"type": "ExternalSoundManager", "CivillianMaleClips": [f"murmur_{k}" for k in range(1, 6)]}]},
        {"name": "npcFactory", "components": [
            {"type": "npcFactory", "NPCModels": [f"Walker{k}" for k in range(6)], "center": "City/SpawnerPos",
             "envRange": 200}]},
        # R is the gun's reload: the registry's debug scene reload stays off in the shipped scene.
        {"name": "AIContoller", "components": [{"type": "AIContoller", "playerCamera": PLAYER_POINT,
                                                "showStatus": False, "debugReload": False,
                                                "maxVehicles": 8, "maxHumans": 8,
                                                "vehicleTemplates": TRAFFIC_BIKE_KINDS + TRAFFIC_KINDS,
                                                "humanTemplates": PEDESTRIAN_KINDS}]},
        # The spawner fills the streets round the hero wherever he goes, out of the camera's sight.
        {"name": "CreateAI", "position": [-945.0, 47.5, 23.0],
         "components": [{"type": "CreateAI", "nodeMask": 1 << ROAD_NODE_LAYER, "InstantiateTime": 2,
                         "followPlayer": True, "hiddenSpawn": True}]},
    ]


def main():
    return gangster_kinds.main()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The world part of the game scene "GamePlay": the sky and sun, the city (the template written by
city.py), the twelve level content groups "lv1" .. "lv12" and the population registry. The scene
writer (tools/flow_scenes.py) puts `world()` into the scene and shows `LANDING[n - 1]` as the
mission briefing of level n.

Each level group holds its LevelStats (the cash reward), four objective markers (a beacon column
with a "MinimapIcon" child for the minimap) round the level's start, and armed gangsters placed
round the markers that are on at the start: at least the level's goal and a margin, so the level
can always be won by fighting. Run as a program, it writes the gangster templates
(gangsters.py).
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from city import FACING, START  # noqa: E402,F401  (the scene writer takes the start poses from here)
import gangsters as gangster_kinds  # noqa: E402
from gangsters import LOOKS  # noqa: E402
import markers  # noqa: E402
import props  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# The hero reference point the city measures its distances from: the third-person camera.
PLAYER_POINT = "Main Camera"

# What the level controller counts to win each level, and which markers it switches on at the start.
GOALS = [4, 6, 6, 6, 4, 8, 6, 4, 10, 8, 6, 8]
MARKERS_ON = [[0, 1]] * 7 + [[0, 2, 3]] + [[0, 1]] * 4
CASH = [500, 700, 900, 1100, 1300, 1500, 1800, 2000, 2300, 2500, 2800, 3000]
MARGIN = 2  # gangsters beyond the goal

LANDING = [
    "Gangsters have taken the square on Harbour Street. Take out 4 of them.",
    "A crew is raiding the shops on Tower Avenue. Stop 6 of the raiders.",
    "Armed men hold the plaza by the old depot. Take out 6 of them.",
    "Gunmen are robbing the bank on 5th Street. Stop 6 of them.",
    "A gang patrols the crossing south of the market. Take out 4 of them.",
    "The Red Hand gang holds Tower Avenue. Take out 8 of its fighters.",
    "Smugglers guard their cargo in the west end. Take out 6, men or cargo stacks blown up.",
    "A stolen briefcase lies near the west-end square. Pick it up and take out 4 of its guards.",
    "Two gangs meet at the depot plaza. Take out 10 of them; watch the far beacon after the fifth.",
    "The mayor's convoy is ambushed on Tower Avenue. Take out 8 attackers.",
    "An armoured gang holds the west end. Only the gatling gun works today: take out 6 of them.",
    "The gang's bosses hide in the west end with their arms. Bazooka only: take out 8, bosses or arms caches.",
]

BEACON = [[1, 0.8, 0.2], [0.3, 0.8, 1], [1, 0.35, 0.3], [0.5, 1, 0.4]]


def r3(v):
    return round(v, 3)


def forward(n):
    a = math.radians(FACING[n - 1])
    return math.sin(a), math.cos(a)


def marker_spot(n, m):
    """Marker m of level n: ahead of the start, spread left and right of the line of sight."""
    x, _, z = START[n - 1]
    fx, fz = forward(n)
    d = 22 + 7 * m
    side = (m - 1.5) * 4
    return x + fx * d + fz * side, z + fz * d - fx * side


def marker(n, m):
    x, z = marker_spot(n, m)
    return markers.objective_marker(f"Marker{m}", (r3(x), 47.0, r3(z)), BEACON[m])


def gangsters(n):
    """The level's gangsters, shared out over the markers that are on, in rings facing the start."""
    on = MARKERS_ON[n - 1]
    total = GOALS[n - 1] + MARGIN
    sx, _, sz = START[n - 1]
    out = []
    for k in range(total):
        m = on[k % len(on)]
        slot = k // len(on)
        per = (total + len(on) - 1 - (k % len(on))) // len(on)
        mx, mz = marker_spot(n, m)
        a = 2 * math.pi * slot / per + 0.7 * m
        x, z = mx + 4.0 * math.sin(a), mz + 4.0 * math.cos(a)
        yaw = math.degrees(math.atan2(sx - x, sz - z))
        out.append({"name": f"Gangster{k + 1}", "template": LOOKS[(n + k) % len(LOOKS)],
                    "position": [r3(x), 47.05, r3(z)], "rotation": [0, r3(yaw), 0]})
    return out


def cover(n):
    """Cover between the hero and each marker that is on."""
    out = []
    for m in MARKERS_ON[n - 1]:
        out += props.cover(m, START[n - 1], marker_spot(n, m))
    return out


# Levels whose count also takes targets blown up (tools/blasts.py's ArmsCache, whose destruction
# counts as a kill): the smugglers' cargo in level 7, the bosses' arms in level 12 (the bazooka's).
TARGETS = {7: 2, 12: 3}


def targets(n):
    """The level's targets: one at each marker that is on, in the ring of its guards, facing the
    start; more go nearer the start, clear of the first."""
    on = MARKERS_ON[n - 1]
    sx, _, sz = START[n - 1]
    out = []
    for k in range(TARGETS.get(n, 0)):
        mx, mz = marker_spot(n, on[k % len(on)])
        dx, dz = sx - mx, sz - mz
        d = math.hypot(dx, dz)
        step = 1.8 * (k // len(on))
        x, z = mx + dx / d * step, mz + dz / d * step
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
    4: [("isPistol", 0, -6.0)],
    6: [("isBat", 1, 6.0)],
    9: [("isPullPower", 0, -6.0)],
    10: [("isGrenade", 1, 6.0)],
    12: [("isPower", 0, -6.0)],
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
    children = [marker(n, m) for m in range(4)] + gangsters(n) + cover(n) + targets(n)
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

#!/usr/bin/env python3
"""Makes the city's traffic: a traffic car of each kind of tools/vehicles/cars.py with its driver,
and the stand-in pedestrian the spawner walks until the city's real pedestrians arrive.

Each traffic car is the parked car of its kind (built by cars.py's own builder, so the two never
drift apart) made a traffic car:

- its AIVehicle drives (status AI) with the traffic tuning below: cruising throttle, steering
  smoothing, arrival radius, the sensor rays' length and spread, what the rays see, and the rules
  of the road (stop at lights, keep the gap, wait at busy junctions);
- a sensor point just ahead of the front bumper, where the rays start;
- a driver figure in the driver's seat, seen through see-through glass (the cabin's solid frame
  becomes four pillars so that he can be seen);
- a DistanceDespawner that takes it away once it is far from the hero and unseen.

Templates: TrafficHatchback, TrafficSaloon, TrafficTaxi, TrafficVan and StandInPedestrian, with
the materials TrafficGlass, DriverShirt*, DriverSkin, DriverHair and StandInShirt*.

    python3 tools/vehicles/traffic.py            writes the files
    python3 tools/vehicles/traffic.py --check    fails if the files differ from what it makes
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cars  # noqa: E402

ASSETS = cars.ASSETS

CHARACTER_LAYER = 10
PEDESTRIAN_LAYER = 19
VEHICLE_LAYER = cars.VEHICLE_LAYER
ROAD_NODE_LAYER = 20  # the road nodes' triggers share the vehicles' layer; the sensors skip triggers

# What the sensor rays see: everything solid but the ignore-raycast layer. What the following gap
# looks for: the moving things of the street (cars, the hero and gangsters, pedestrians).
SENSOR_MASK = -1 & ~(1 << 2)
FOLLOW_MASK = (1 << VEHICLE_LAYER) | (1 << CHARACTER_LAYER) | (1 << PEDESTRIAN_LAYER)


def vehicle_despawner(root, body):
    """What takes a traffic vehicle away: far from the hero and unseen, or knotted in one place for
    15 s once unseen or far down the street. Cars and bikes share it."""
    return {"type": "DistanceDespawner", "clearDistance": 150, "unseenBeyond": 320, "myRoot": root, "myBody": body,
            "vehicle": True, "stuckAfter": 15}

# Per kind: cruising throttle (forwardSpeed / 50), steering smoothing, and the cruising speed the
# rules of the road hold it to (display unit).
TRAFFIC = {
    "CarHatchback": {"forwardSpeed": 22, "steerSpeed": 0.6, "cruiseSpeed": 42},
    "CarSaloon": {"forwardSpeed": 22, "steerSpeed": 0.55, "cruiseSpeed": 44},
    "CarTaxi": {"forwardSpeed": 24, "steerSpeed": 0.6, "cruiseSpeed": 46},
    "CarVan": {"forwardSpeed": 25, "steerSpeed": 0.5, "cruiseSpeed": 38},
}
SHIRTS = [[0.2, 0.35, 0.6, 1], [0.55, 0.2, 0.2, 1], [0.25, 0.45, 0.3, 1], [0.85, 0.85, 0.82, 1]]

MATERIALS = {
    "TrafficGlass": {"color": [0.1, 0.14, 0.18, 0.45], "smoothness": 0.95, "blend": "Transparent"},
    "DriverSkin": {"color": [0.86, 0.66, 0.52, 1], "smoothness": 0.3},
    "DriverHair": {"color": [0.16, 0.11, 0.08, 1], "smoothness": 0.2},
}
for i, c in enumerate(SHIRTS):
    MATERIALS[f"DriverShirt{i}"] = {"color": c, "smoothness": 0.2}
    MATERIALS[f"StandInShirt{i}"] = {"color": c, "smoothness": 0.2}
MATERIALS["StandInTrousers"] = {"color": [0.18, 0.2, 0.26, 1], "smoothness": 0.2}


def renamed(value, old, new):
    """Every object path inside the template starts at its root's name."""
    if isinstance(value, str):
        return new + value[len(old):] if value == old or value.startswith(old + "/") else value
    if isinstance(value, list):
        return [renamed(v, old, new) for v in value]
    if isinstance(value, dict):
        return {k: renamed(v, old, new) for k, v in value.items()}
    return value


def find(o, name):
    for c in o.get("children", []):
        if c["name"] == name:
            return c
    return None


def driver(seat, shirt):
    """A seated figure of primitives, hands on the wheel, from the seat point up."""
    x, y, z = seat
    body = lambda name, pos, scale, material, mesh="Cube": {  # noqa: E731
        "name": name, "position": cars.r3(pos), "scale": cars.r3(scale),
        "components": [{"type": "MeshFilter", "mesh": mesh}, {"type": "MeshRenderer", "material": material,
                                                               "castShadows": False}]}
    return {"name": "Driver", "position": cars.r3([x, y, z]), "children": [
        body("Torso", [0, 0.24, -0.05], [0.36, 0.42, 0.22], shirt),
        body("Head", [0, 0.55, -0.02], [0.19, 0.22, 0.21], "DriverSkin", "Sphere"),
        body("Hair", [0, 0.62, -0.05], [0.2, 0.1, 0.2], "DriverHair", "Sphere"),
        body("ArmL", [-0.17, 0.26, 0.16], [0.08, 0.08, 0.36], shirt),
        body("ArmR", [0.17, 0.26, 0.16], [0.08, 0.08, 0.36], shirt),
    ]}


def open_cabin(t, kind):
    """The solid cabin frame becomes four pillars and the glass see-through, so the driver shows.
    Nothing happens when the car's body is made differently."""
    body = find(t, "Body")
    if not body:
        return
    frame = next((c for c in body["children"] if c["name"] == "CabinFrame"), None)
    if not frame:
        return
    cw, ch, cl, cz = kind["cabin"]
    paint = frame["components"][1]["material"]
    y = frame["position"][1]
    body["children"].remove(frame)
    for n, (px, pz) in enumerate([(-1, 1), (1, 1), (-1, -1), (1, -1)]):
        body["children"].append({"name": f"Pillar{n}", "position": cars.r3([px * (cw / 2 - 0.05), y, cz + pz * (cl / 2 - 0.06)]),
                                 "scale": cars.r3([0.1, ch, 0.12]),
                                 "components": [{"type": "MeshFilter", "mesh": "Cube"},
                                                {"type": "MeshRenderer", "material": paint}]})
    for c in body["children"]:
        if c["name"] in ("SideGlass", "Windscreen", "RearScreen"):
            for comp in c["components"]:
                if comp["type"] == "MeshRenderer":
                    comp["material"] = "TrafficGlass"
                    comp["castShadows"] = False


def traffic_car(kind_name, index):
    kind = cars.KINDS[kind_name]
    name = "Traffic" + kind_name[len("Car"):]
    t = renamed(cars.on_layer(cars.with_boarding(cars.make_car(kind_name, kind)), VEHICLE_LAYER), kind_name, name)
    t["name"] = name
    # The car's nose: the front face of the body's foremost part.
    parts = find(t, "Body")["children"]
    nose = max(c.get("position", [0, 0, 0])[2] + c.get("scale", [0, 0, 0])[2] / 2 for c in parts)
    tune = TRAFFIC[kind_name]
    for c in t["components"]:
        if c["type"] == "AIVehicle":
            c.update({"vehicleStatus": "AI", "forwardSpeed": tune["forwardSpeed"], "steerSpeed": tune["steerSpeed"],
                      "nextNodeDistance": 10, "rayCastLentgh": 0.55, "rayCastBackLentgh": 1, "rayCastAngle": 1,
                      "raycastPoint": name + "/SensorPoint", "layerMask": SENSOR_MASK,
                      "drawGozmos": False, "streetSense": True, "followMask": FOLLOW_MASK,
                      "cruiseSpeed": tune["cruiseSpeed"]})
    open_cabin(t, kind)
    seat = find(t, "DriverSeat")
    children = t["children"]
    children.append({"name": "SensorPoint", "position": cars.r3([0, 0.05, nose + 0.35]), "layer": VEHICLE_LAYER})
    if seat:
        figure = driver(seat["position"], f"DriverShirt{index % len(SHIRTS)}")
        # Boarding holds the figure at the seat point where the hero's feet go; the body sits on
        # the cushion above it.
        sit = find(t, "SitPoint")
        if sit:
            lift = [a - b for a, b in zip(seat["position"], sit["position"])]
            figure = {"name": "Driver", "position": sit["position"],
                      "children": [{"name": "Seated", "position": cars.r3(lift), "children": figure["children"]}]}
        children.append(cars.on_layer(figure, VEHICLE_LAYER))
        # He sits at the wheel until the hero takes the car, then leaves it by the driver's door.
        for c in t["components"]:
            if c["type"] == "CarComponents":
                c.update({"driver": name + "/Driver", "deathSoundClips": ["cry_1", "cry_2", "cry_3"]})
    children.append({"name": "Despawner", "layer": VEHICLE_LAYER, "components": [
        vehicle_despawner(name, name + "/Body/Shell")]})
    return name, t


def stand_in_pedestrian():
    """A plain walker on the walkable mesh: the spawner's pedestrian until the city's own arrive.
    Tagged "Human" on the pedestrians' layer, so the spawner keeps others clear of it."""
    name = "StandInPedestrian"
    part = lambda n, pos, scale, material, mesh="Capsule": {  # noqa: E731
        "name": n, "layer": PEDESTRIAN_LAYER, "position": pos, "scale": scale,
        "components": [{"type": "MeshFilter", "mesh": mesh}, {"type": "MeshRenderer", "material": material}]}
    return name, {
        "name": name, "tag": "Human", "layer": PEDESTRIAN_LAYER,
        "components": [
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.75, "center": [0, 0.88, 0]},
            {"type": "Rigidbody", "mass": 70, "isKinematic": True},
            {"type": "NavMeshAgent", "speed": 1.4, "angularSpeed": 240, "acceleration": 4, "radius": 0.35,
             "height": 1.75, "stoppingDistance": 0.5},
            {"type": "StandInWalker", "range": 30},
        ],
        "children": [
            part("Legs", [0, 0.45, 0], [0.3, 0.45, 0.22], "StandInTrousers"),
            part("Body", [0, 1.15, 0], [0.42, 0.36, 0.26], "StandInShirt1"),
            part("Head", [0, 1.6, 0], [0.22, 0.13, 0.22], "DriverSkin", "Sphere"),
            {"name": "Despawner", "layer": PEDESTRIAN_LAYER, "components": [
                {"type": "DistanceDespawner", "clearDistance": 150, "unseenBeyond": 320, "myRoot": name, "myBody": name + "/Body",
                 "human": True}]},
        ],
    }


def outputs():
    files = {}
    for n, m in MATERIALS.items():
        files[os.path.join(ASSETS, "materials", n + ".json")] = m
    for i, kind_name in enumerate(cars.KINDS):
        name, t = traffic_car(kind_name, i)
        files[os.path.join(ASSETS, "templates", name + ".json")] = t
    # Traffic cars burn out like the parked ones (their health and wrecks, from wrecks.py).
    cars.wrecks.make_destructible(files)
    name, t = stand_in_pedestrian()
    files[os.path.join(ASSETS, "templates", name + ".json")] = t
    return files


def main():
    cars.write_outputs(outputs())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a road-network fragment of the city as scene data: a grid of junctions joined by
road chains, lamp posts at the exits of the junctions whose lights run, and the registry whose
player point the lights measure from.

Every chain is laid out the way the game expects it: the nodes are the path's children named
"1" .. "N" in child order, node k links to the siblings k-1 and k+1, node "1" leads back to the
junction the road leaves and node "N" on to the junction it reaches. Each junction lists as its
exits the end nodes of the chains that touch it.

The output depends only on the plan given on the command line, so the same plan always writes
the same file.

    python3 tools/city/roadnet.py --cols 3 --rows 2 --out tests/data/population/scenes/RoadNetwork.json
"""

import argparse
import json
import math
import sys

GROUND_Y = 47.0
ROAD_NODE_LAYER = 20  # the layer of every road node's trigger collider (see game/population/Node.h)
NODE_RADIUS = 1.0
PATH_COLOR = [1.0, 0.5, 0.0, 1.0]


def vec(x, z, y=GROUND_Y):
    return [round(x, 3), round(y, 3), round(z, 3)]


class Plan:
    def __init__(self, cols, rows, spacing, node_gap, origin_x, origin_z, one_way_rows, green_time):
        if cols < 1 or rows < 1 or (cols == 1 and rows == 1):
            raise ValueError("a network needs at least two junctions")
        if node_gap <= 0 or spacing <= 2 * node_gap:
            raise ValueError("spacing must leave room for at least two nodes between junctions")
        self.cols, self.rows = cols, rows
        self.spacing, self.node_gap = spacing, node_gap
        self.origin_x, self.origin_z = origin_x, origin_z
        self.one_way_rows = set(one_way_rows)
        self.green_time = green_time

    def junction_name(self, c, r):
        return f"Junction_{c}_{r}"

    def junction_pos(self, c, r):
        return (self.origin_x + c * self.spacing, self.origin_z + r * self.spacing)


def build(plan):
    roads = []  # (name, from junction, to junction, two_way, axis)
    for r in range(plan.rows):
        for c in range(plan.cols - 1):
            # Streets along x: the rows listed as one-way run in +x only.
            roads.append((f"Road_x{c}_{r}", (c, r), (c + 1, r), r not in plan.one_way_rows, "x"))
    for c in range(plan.cols):
        for r in range(plan.rows - 1):
            roads.append((f"Road_z{c}_{r}", (c, r), (c, r + 1), True, "z"))

    exits = {}  # junction -> list of (node path, mode, axis)
    paths = []
    for name, a, b, two_way, axis in roads:
        ax, az = plan.junction_pos(*a)
        bx, bz = plan.junction_pos(*b)
        length = math.hypot(bx - ax, bz - az)
        count = max(2, int(round((length - 2 * plan.node_gap) / plan.node_gap)) + 1)
        children = []
        for k in range(1, count + 1):
            t = (plan.node_gap + (k - 1) * (length - 2 * plan.node_gap) / (count - 1)) / length
            prev = f"Roads/{name}/{k - 1}" if k > 1 else f"Junctions/{plan.junction_name(*a)}"
            nxt = f"Roads/{name}/{k + 1}" if k < count else f"Junctions/{plan.junction_name(*b)}"
            children.append({
                "name": str(k),
                "layer": ROAD_NODE_LAYER,
                "position": vec(ax + (bx - ax) * t, az + (bz - az) * t),
                "components": [
                    {"type": "SphereCollider", "isTrigger": True, "radius": NODE_RADIUS},
                    {"type": "Node", "previousNode": prev, "nextNode": nxt, "widthDistance": 5.0,
                     "nodeColor": PATH_COLOR, "parentPath": name,
                     "firistNode": k == 1, "lastNode": k == count},
                ],
            })
        paths.append({"name": name, "components": [{"type": "VehiclePath", "pathColor": PATH_COLOR}],
                      "children": children})
        mode = 1 if two_way else 0
        exits.setdefault(a, []).append((f"Roads/{name}/1", mode, axis))
        exits.setdefault(b, []).append((f"Roads/{name}/{count}", mode, axis))

    junctions, lamps = [], []
    for r in range(plan.rows):
        for c in range(plan.cols):
            ways = exits.get((c, r), [])
            if len(ways) > 4:
                raise ValueError(f"junction {c},{r} has more than four exits")
            jx, jz = plan.junction_pos(c, r)
            # Only crossings of both directions run lights: the x streets form group 1, the
            # z streets group 2.
            axes = {axis for _, _, axis in ways}
            lit = axes == {"x", "z"}
            groups = [0, 0, 0]
            fields = {"type": "WaysControl", "ways": len(ways), "TCActive": lit,
                      "TrafficTime": plan.green_time, "TrafficWays": 2}
            for i, (node, mode, axis) in enumerate(ways, start=1):
                fields[f"way{i}"] = node
                fields[f"way{i}Mode"] = mode
                groups[0 if axis == "x" else 1] |= 1 << (i - 1)
            fields["trafficNumbers"] = groups
            name = plan.junction_name(c, r)
            junctions.append({"name": name, "position": vec(jx, jz), "components": [fields]})
            if lit:
                for i, (node, _, _) in enumerate(ways, start=1):
                    post = f"Light_{c}_{r}_{i}"
                    lamps.append({
                        "name": post,
                        "position": vec(jx + (i % 2 * 2 - 1) * 6.0, jz + (i // 2 % 2 * 2 - 1) * 6.0),
                        "components": [{"type": "TrafficLight", "currentNode": node,
                                        "redLight": f"TrafficLights/{post}/Red",
                                        "yellowLight": f"TrafficLights/{post}/Yellow",
                                        "greenLight": f"TrafficLights/{post}/Green"}],
                        "children": [{"name": lamp, "position": vec(0, 0, 4.0 - j * 0.5)}
                                     for j, lamp in enumerate(["Red", "Yellow", "Green"])],
                    })

    hx, hz = plan.junction_pos(0, 0)
    return {
        "name": "RoadNetwork",
        "objects": [
            {"name": "Hero", "position": vec(hx, hz, GROUND_Y + 2.0)},
            {"name": "Registry", "components": [{"type": "AIContoller", "player": "Hero"}]},
            {"name": "Roads", "components": [{"type": "SortPaths"}], "children": paths},
            {"name": "Junctions", "components": [{"type": "SortWays"}], "children": junctions},
            {"name": "TrafficLights", "children": lamps},
        ],
    }


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--cols", type=int, default=3, help="junctions along x")
    p.add_argument("--rows", type=int, default=2, help="junctions along z")
    p.add_argument("--spacing", type=float, default=80.0, help="distance between junctions")
    p.add_argument("--node-gap", type=float, default=15.0, help="distance between road nodes")
    p.add_argument("--origin", type=float, nargs=2, default=[-1000.0, 0.0], metavar=("X", "Z"))
    p.add_argument("--one-way-rows", type=int, nargs="*", default=[1], help="x streets that run one way")
    p.add_argument("--green-time", type=float, default=10.0, help="length of a green phase, seconds")
    p.add_argument("--out", required=True, help="scene file to write")
    a = p.parse_args(argv)
    try:
        plan = Plan(a.cols, a.rows, a.spacing, a.node_gap, a.origin[0], a.origin[1], a.one_way_rows, a.green_time)
        scene = build(plan)
    except ValueError as e:
        print(f"roadnet: {e}", file=sys.stderr)
        return 1
    with open(a.out, "w", encoding="utf-8") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes the road network of a city as scene data: a grid of junctions joined by road chains,
lamp posts at the exits of the junctions whose lights run, and (for a stand-alone scene) the
registry whose player point the lights measure from.

Every chain is laid out the way the game expects it: the nodes are the path's children named
"1" .. "N" in child order, node k links to the siblings k-1 and k+1, node "1" leads back to the
junction the road leaves and node "N" on to the junction it reaches. Each junction lists as its
exits the end nodes of the chains that touch it; a one-way street is listed only at the junction
it leaves, so no car ever turns into it against the traffic.

The module is used two ways: `network(plan, root)` gives the city generator the three groups
(roads, junctions, lamp posts) with every reference written from the root object the groups are
placed under, and the command line writes a small stand-alone scene for the tests. The output
depends only on the plan, so the same plan always writes the same file.

    python3 tools/city/roadnet.py --cols 3 --rows 3 --out tests/data/population/scenes/RoadNetwork.json
"""

import argparse
import json
import math
import sys

GROUND_Y = 47.0
ROAD_NODE_LAYER = 20  # the layer of every road node's trigger collider (see game/population/Node.h)
NODE_RADIUS = 1.0
# Nodes float a little above the road, so the spawner's ray down from a node meets the road.
NODE_LIFT = 0.5
PATH_COLOR = [1.0, 0.5, 0.0, 1.0]


def vec(x, z, y=GROUND_Y):
    return [round(x, 3), round(y, 3), round(z, 3)]


class Plan:
    """A grid of junctions. Junction (c, r) stands at x_lines[c], z_lines[r]; the streets along x
    on the rows listed in one_way_rows run towards +x only, the streets along z on the columns in
    one_way_cols towards +z only."""

    def __init__(self, x_lines, z_lines, node_gap, one_way_rows=(), one_way_cols=(), green_time=10.0,
                 lit=None, road_width=lambda two_way: 5.0, lamp_offset=6.0):
        if len(x_lines) < 1 or len(z_lines) < 1 or len(x_lines) * len(z_lines) < 2:
            raise ValueError("a network needs at least two junctions")
        gaps = [b - a for a, b in zip(x_lines, x_lines[1:])] + [b - a for a, b in zip(z_lines, z_lines[1:])]
        if node_gap <= 0 or any(g <= 2 * node_gap for g in gaps):
            raise ValueError("every street must leave room for at least two nodes between its junctions")
        self.x_lines, self.z_lines = list(x_lines), list(z_lines)
        self.cols, self.rows = len(x_lines), len(z_lines)
        self.node_gap = node_gap
        self.one_way_rows, self.one_way_cols = set(one_way_rows), set(one_way_cols)
        self.green_time = green_time
        # Which crossings run lights (by default every crossing of both directions).
        self.lit = lit or (lambda c, r: True)
        # Half-width of the road band its nodes carry, by kind of street.
        self.road_width = road_width
        self.lamp_offset = lamp_offset

    @staticmethod
    def uniform(cols, rows, spacing, node_gap, origin_x, origin_z, one_way_rows, green_time):
        return Plan([origin_x + c * spacing for c in range(cols)], [origin_z + r * spacing for r in range(rows)],
                    node_gap, one_way_rows, (), green_time)

    def junction_name(self, c, r):
        return f"Junction_{c}_{r}"

    def junction_pos(self, c, r):
        return (self.x_lines[c], self.z_lines[r])

    def streets(self):
        """Every street: (name, from junction, to junction, two_way, axis)."""
        out = []
        for r in range(self.rows):
            for c in range(self.cols - 1):
                out.append((f"Road_x{c}_{r}", (c, r), (c + 1, r), r not in self.one_way_rows, "x"))
        for c in range(self.cols):
            for r in range(self.rows - 1):
                out.append((f"Road_z{c}_{r}", (c, r), (c, r + 1), c not in self.one_way_cols, "z"))
        return out


def network(plan, root="", dress_post=None):
    """The roads, junctions and lamp posts as three group objects. References are object paths
    that start with `root` (the object the groups sit under; empty for the scene's top level).
    `dress_post(post, direction)` may add the look of a lamp post: `direction` is the unit (x, z)
    the post's road leaves its junction by."""
    at = (root + "/") if root else ""
    exits = {}  # junction -> list of (node path, mode, axis, direction)
    arrivals = {}  # junction -> chain ends that lead into it
    paths = []
    for name, a, b, two_way, axis in plan.streets():
        ax, az = plan.junction_pos(*a)
        bx, bz = plan.junction_pos(*b)
        length = math.hypot(bx - ax, bz - az)
        count = max(2, int(round((length - 2 * plan.node_gap) / plan.node_gap)) + 1)
        width = plan.road_width(two_way)
        children = []
        for k in range(1, count + 1):
            t = (plan.node_gap + (k - 1) * (length - 2 * plan.node_gap) / (count - 1)) / length
            prev = f"{at}Roads/{name}/{k - 1}" if k > 1 else f"{at}Junctions/{plan.junction_name(*a)}"
            nxt = f"{at}Roads/{name}/{k + 1}" if k < count else f"{at}Junctions/{plan.junction_name(*b)}"
            children.append({
                "name": str(k),
                "layer": ROAD_NODE_LAYER,
                "position": vec(ax + (bx - ax) * t, az + (bz - az) * t, GROUND_Y + NODE_LIFT),
                "components": [
                    {"type": "SphereCollider", "isTrigger": True, "radius": NODE_RADIUS},
                    {"type": "Node", "previousNode": prev, "nextNode": nxt, "widthDistance": width,
                     "nodeColor": PATH_COLOR, "parentPath": name,
                     "firistNode": k == 1, "lastNode": k == count},
                ],
            })
        paths.append({"name": name, "components": [{"type": "VehiclePath", "pathColor": PATH_COLOR}],
                      "children": children})
        mode = 1 if two_way else 0
        d = ((bx - ax) / length, (bz - az) / length)
        exits.setdefault(a, []).append((f"{at}Roads/{name}/1", mode, axis, d))
        arrivals.setdefault(a, []).append(f"{at}Roads/{name}/1")
        arrivals.setdefault(b, []).append(f"{at}Roads/{name}/{count}")
        if two_way:
            exits.setdefault(b, []).append((f"{at}Roads/{name}/{count}", mode, axis, (-d[0], -d[1])))

    junctions, lamps = [], []
    for r in range(plan.rows):
        for c in range(plan.cols):
            ways = exits.get((c, r), [])
            if len(ways) > 4:
                raise ValueError(f"junction {c},{r} has more than four exits")
            # A car that arrives must find a way out other than the road it came by.
            for node in arrivals.get((c, r), []):
                if not any(w[0] != node for w in ways):
                    raise ValueError(f"junction {c},{r} is a dead end for the car arriving from {node}")
            jx, jz = plan.junction_pos(c, r)
            # Only crossings of both directions run lights: the x streets form group 1, the
            # z streets group 2.
            axes = {axis for _, _, axis, _ in ways}
            lit = axes == {"x", "z"} and plan.lit(c, r)
            groups = [0, 0, 0]
            fields = {"type": "WaysControl", "ways": len(ways), "TCActive": lit,
                      "TrafficTime": plan.green_time, "TrafficWays": 2}
            for i, (node, mode, axis, _) in enumerate(ways, start=1):
                fields[f"way{i}"] = node
                fields[f"way{i}Mode"] = mode
                groups[0 if axis == "x" else 1] |= 1 << (i - 1)
            fields["trafficNumbers"] = groups
            name = plan.junction_name(c, r)
            junctions.append({"name": name, "position": vec(jx, jz), "components": [fields]})
            if not lit:
                continue
            for i, (node, _, _, d) in enumerate(ways, start=1):
                post = f"Light_{c}_{r}_{i}"
                # On the corner to the right of the cars that come in along this road.
                side = (-d[1], d[0])
                off = plan.lamp_offset
                lamp = {
                    "name": post,
                    "position": vec(jx + (d[0] + side[0]) * off, jz + (d[1] + side[1]) * off),
                    "components": [{"type": "TrafficLight", "currentNode": node,
                                    "redLight": f"{at}TrafficLights/{post}/Red",
                                    "yellowLight": f"{at}TrafficLights/{post}/Yellow",
                                    "greenLight": f"{at}TrafficLights/{post}/Green"}],
                    "children": [{"name": l, "position": vec(0, 0, 4.0 - j * 0.5)}
                                 for j, l in enumerate(["Red", "Yellow", "Green"])],
                }
                if dress_post:
                    dress_post(lamp, d)
                lamps.append(lamp)

    return [
        {"name": "Roads", "components": [{"type": "SortPaths"}], "children": paths},
        {"name": "Junctions", "components": [{"type": "SortWays"}], "children": junctions},
        {"name": "TrafficLights", "children": lamps},
    ]


def build(plan):
    """A stand-alone scene of the network with a hero point at the first junction."""
    hx, hz = plan.junction_pos(0, 0)
    return {
        "name": "RoadNetwork",
        "objects": [
            {"name": "Hero", "position": vec(hx, hz, GROUND_Y + 2.0)},
            {"name": "Registry", "components": [{"type": "AIContoller", "player": "Hero"}]},
        ] + network(plan),
    }


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--cols", type=int, default=3, help="junctions along x")
    p.add_argument("--rows", type=int, default=3, help="junctions along z")
    p.add_argument("--spacing", type=float, default=80.0, help="distance between junctions")
    p.add_argument("--node-gap", type=float, default=15.0, help="distance between road nodes")
    p.add_argument("--origin", type=float, nargs=2, default=[-1000.0, 0.0], metavar=("X", "Z"))
    p.add_argument("--one-way-rows", type=int, nargs="*", default=[1], help="x streets that run one way")
    p.add_argument("--green-time", type=float, default=10.0, help="length of a green phase, seconds")
    p.add_argument("--out", required=True, help="scene file to write")
    a = p.parse_args(argv)
    try:
        plan = Plan.uniform(a.cols, a.rows, a.spacing, a.node_gap, a.origin[0], a.origin[1], a.one_way_rows,
                            a.green_time)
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

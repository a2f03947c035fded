#!/usr/bin/env python3
"""Writes the city the twelve levels are played in: the template assets/templates/City.json (one
root object "City" that the game scene places) and the few meshes it draws with
(assets/meshes/City*.json).

The city is a street grid round the levels' start points. The plan below says where the streets
run, which of them are one-way, which blocks are parks, and the seed of everything else; the same
plan always writes the same files. What the city holds:

- Ground: asphalt under the street grid (its top at y = 47.0, the height the levels start at),
  grass round it, and one flat collider under all of it, so nothing trips on a seam.
- Blocks between the streets: pavements drawn a few centimetres above the road, with buildings of
  varied heights and colours (ribbon windows, one box collider each: walls for the rope, low roofs
  to land on), plazas wherever a level starts (nothing stands within the first stretch ahead of a
  start), a few parks with trees, and a promenade along the waterfront.
- Water east of the promenade, tagged "Water", with a trigger that vehicles touch.
- The road network (roadnet.py): chains of nodes, junctions with their modes and lights, lamp posts.
- Street lamps, parked cars' places, the pull destination "ShouldMovePos", the spawner's place
  "SpawnerPos", and pedestrian waypoints along the pavements under "Waypoints".
- The walkable ground for the navigation mesh: hidden slabs under the pavements, plazas, parks and
  crossings (not the roads), cut by the buildings and tree trunks; the mesh is kept in
  GamePlay.navmesh beside the scene and rebuilt whenever this geometry changes.

    python3 tools/city/city.py            # writes the template and meshes into assets/,
                                          # then refreshes GamePlay.navmesh with the built game
    python3 tools/city/city.py --no-navmesh   # leaves the navigation mesh file alone

To look at the city, move the scene's camera from the console of the window program, e.g. from
high above (250 m, looking down at 50 degrees):

    printf 'set UIManager.landingInstrutionPanel.active false\n
            set GameManager.CamersScript.position (-800, 297, -330)\n
            set GameManager.CamersScript.eulerAngles (50, 30, 0)\n' |
        build/src/app/tobbin --scene GamePlay --console --screenshot above.png --frames 40

and from street level with the camera at (-898, 48.7, -125), angles (0, 8, 0).

A stale GamePlay.navmesh is never used: the game compares it with the geometry it was built from
and builds the mesh afresh when they differ (and writes the file again), so forgetting the refresh
only costs the first load a second or so.
"""

import json
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roadnet  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
ROOT = "City"
GROUND_Y = 47.0
CURB = 0.06  # how far the pavements stand above the road (solid there); the navigation mesh stays at the road

# Start points and facings of the twelve levels, in level order.
START = [(-854.5, 47.18, -46.4), (-851.2917, 47.17, 160.93), (-813, 47.17, 92), (-876, 47.17, -130),
         (-876, 47.17, -130), (-851.2917, 47.17, 160.93), (-1123.4, 47.17, 83.1), (-1123.4, 47.17, 83.1),
         (-813, 47.17, 92), (-851.2917, 47.17, 160.93), (-1123.4, 47.17, 83.1), (-1123.4, 47.17, 83.1)]
FACING = [0, -90, 90, 0, 0, -90, 180, 180, 90, -90, 180, 180]
FIGHT_REACH = 48.0  # the stretch ahead of each start that stays open for the fight (markers and gangsters)
FIGHT_MARGIN = 14.0  # and this much to either side of it

PLAN = {
    "seed": 9,
    # Street axes: the x of every street along z, the z of every street along x. Every start point
    # keeps at least 18 from a street axis, so the levels begin on pavement.
    "x_lines": [-1395 + 100 * i for i in range(10)],
    "z_lines": [-477 + 100 * j for j in range(10)],
    "one_way_rows": [3, 6],  # x streets at z = -177 and 123 run towards +x
    "one_way_cols": [4],  # the z street at x = -995 runs towards +z
    "two_way_width": 14.0,
    "one_way_width": 10.0,
    "node_gap": 15.0,
    "green_time": 12.0,
    "parks": [(1, 6), (6, 1), (3, 2), (8, 7)],
    "waterfront_x": -455.0,  # the quay edge; water beyond it
}

PAVEMENT = [0.52, 0.51, 0.49, 1]
PLAZA = [0.60, 0.57, 0.52, 1]
GRASS = [0.30, 0.50, 0.24, 1]
PARK_GRASS = [0.33, 0.56, 0.27, 1]
ASPHALT = [0.17, 0.17, 0.19, 1]
WATER = [0.12, 0.32, 0.45, 1]
FACADES = [[0.78, 0.74, 0.66, 1], [0.62, 0.36, 0.28, 1], [0.55, 0.57, 0.60, 1], [0.84, 0.80, 0.70, 1],
           [0.46, 0.50, 0.56, 1], [0.70, 0.52, 0.38, 1], [0.90, 0.87, 0.80, 1], [0.40, 0.42, 0.45, 1],
           [0.66, 0.62, 0.50, 1], [0.75, 0.45, 0.35, 1]]
GLASS = [[0.14, 0.20, 0.30, 1], [0.18, 0.26, 0.34, 1], [0.10, 0.15, 0.22, 1], [0.22, 0.30, 0.36, 1]]


def r3(v):
    return round(v, 3)


def obj(name, components=(), children=(), position=None, rotation=None, scale=None, tag=None, layer=None,
        active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = [r3(v) for v in position]
    if rotation is not None:
        o["rotation"] = [r3(v) for v in rotation]
    if scale is not None:
        o["scale"] = [r3(v) for v in scale]
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def mat(color, smooth=0.2, emission=None, texture=None, tex_scale=None, vertex_colors=False):
    m = {"color": [r3(c) for c in color], "smoothness": smooth}
    if emission:
        m["emission"] = [r3(c) for c in emission]
    if texture:
        m["mainTexture"] = texture
        m["mainTextureScale"] = [r3(v) for v in tex_scale]
    if vertex_colors:
        m["vertexColors"] = True
    return m


def draw(shape, material, shadows=True):
    r = {"type": "MeshRenderer", "material": material}
    if not shadows:
        r["castShadows"] = False
    return [{"type": "MeshFilter", "mesh": shape}, r]


def box(name, x0, x1, y0, y1, z0, z1, material=None, collider=False, shadows=True, children=(), tag=None,
        trigger=False):
    """An axis-aligned box from its bounds: drawn when it has a material, solid when `collider`."""
    comps = []
    if material:
        comps += draw("Cube", material, shadows)
    if collider or trigger:
        c = {"type": "BoxCollider", "size": [1, 1, 1]}
        if trigger:
            c["isTrigger"] = True
        comps.append(c)
    return obj(name, comps, children, ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), None,
               (x1 - x0, y1 - y0, z1 - z0), tag)


class City:
    def __init__(self, plan):
        self.p = plan
        self.xs, self.zs = plan["x_lines"], plan["z_lines"]
        self.markings = MeshBuilder()
        self.floors_used = set()
        self.fights = []  # (x0, z0, x1, z1) boxes that stay open
        for (x, _, z), f in zip(START, FACING):
            a = math.radians(f)
            dx, dz = math.sin(a), math.cos(a)
            ex, ez = x + dx * FIGHT_REACH, z + dz * FIGHT_REACH
            self.fights.append((min(x, ex) - FIGHT_MARGIN, min(z, ez) - FIGHT_MARGIN,
                                max(x, ex) + FIGHT_MARGIN, max(z, ez) + FIGHT_MARGIN))

    # ---------------------------------------------------------------- layout
    def half_width_col(self, c):
        return (self.p["one_way_width"] if c in self.p["one_way_cols"] else self.p["two_way_width"]) / 2

    def half_width_row(self, r):
        return (self.p["one_way_width"] if r in self.p["one_way_rows"] else self.p["two_way_width"]) / 2

    def block_bounds(self, i, j):
        return (self.xs[i] + self.half_width_col(i), self.zs[j] + self.half_width_row(j),
                self.xs[i + 1] - self.half_width_col(i + 1), self.zs[j + 1] - self.half_width_row(j + 1))

    def in_fight(self, x0, z0, x1, z1):
        return any(x0 < fx1 and x1 > fx0 and z0 < fz1 and z1 > fz0 for fx0, fz0, fx1, fz1 in self.fights)

    def block_kind(self, i, j):
        if (i, j) in self.p["parks"]:
            return "park"
        if self.in_fight(*self.block_bounds(i, j)):
            return "plaza"
        return "buildings"

    def rng(self, *key):
        return random.Random(":".join(str(k) for k in (self.p["seed"],) + key))

    # ---------------------------------------------------------------- pieces
    def building(self, name, x0, z0, x1, z1, rng):
        roll = rng.random()
        if roll < 0.22:
            h = rng.uniform(6.0, 12.0)  # low roofs the hero can land on
        elif roll < 0.75:
            h = rng.uniform(16.0, 38.0)
        else:
            h = rng.uniform(42.0, 85.0)
        floors = max(2, min(24, int(round(h / 3.6))))
        self.floors_used.add(floors)
        base = GROUND_Y + CURB
        facade = rng.choice(FACADES)
        tint = rng.uniform(0.92, 1.06)
        facade = [min(1.0, c * tint) for c in facade[:3]] + [1]
        glass = rng.choice(GLASS)
        children = [obj("Windows", draw(f"CityFacade{floors}", mat(glass, 0.85, [0.03, 0.04, 0.06, 1])),
                        scale=(1.004, 1.0, 1.004))]
        if h > 14:
            children.append(obj("Roof", draw("Cube", mat([c * 0.55 for c in facade[:3]] + [1], 0.1), False),
                                position=(0, 0.5 + 0.4 / h, 0), scale=(0.96, 0.8 / h, 0.96)))
        return box(name, x0, x1, base, base + h, z0, z1, mat(facade, 0.15), collider=True, children=children)

    def tree(self, name, x, z, rng):
        s = rng.uniform(0.85, 1.25)
        crown = [0.20 + rng.uniform(-0.04, 0.04), 0.42 + rng.uniform(-0.06, 0.06), 0.16, 1]
        return obj(name, [{"type": "BoxCollider", "size": [1, 2, 1]}] + draw("Cylinder", mat([0.36, 0.25, 0.16, 1], 0.05)),
                   [obj("Crown", draw("Sphere", mat(crown, 0.05)), position=(0, 1.9, 0), scale=(9 * s, 3.2 * s, 9 * s))],
                   (x, GROUND_Y + 1.6 * s, z), None, (0.35 * s, 1.6 * s, 0.35 * s))

    def lamp(self, name, x, z, yaw):
        metal = mat([0.22, 0.23, 0.25, 1], 0.5)
        return obj(name, children=[
            obj("Pole", draw("Cylinder", metal), position=(0, 3.6, 0), scale=(0.18, 3.6, 0.18)),
            obj("Arm", draw("Cube", metal), position=(0, 7.1, 0.75), scale=(0.1, 0.1, 1.6)),
            obj("Head", draw("Cube", mat([1, 0.95, 0.8, 1], 0.3, [0.9, 0.85, 0.6, 1])), position=(0, 7.0, 1.5),
                scale=(0.35, 0.14, 0.7)),
        ], position=(x, GROUND_Y + CURB, z), rotation=(0, yaw, 0))

    def dress_post(self, post, d):
        """The look of a traffic-light post: pole, housing and the three lamps, facing the cars that
        come in along its road."""
        post["rotation"] = [0, r3(math.degrees(math.atan2(d[0], d[1]))), 0]
        post["position"][1] = r3(GROUND_Y + CURB)
        post["children"] = [
            obj("Pole", draw("Cylinder", mat([0.2, 0.21, 0.2, 1], 0.4)), position=(0, 2.1, 0), scale=(0.2, 2.1, 0.2)),
            obj("Housing", draw("Cube", mat([0.12, 0.12, 0.1, 1], 0.3)), position=(0, 3.6, 0.12), scale=(0.5, 1.6, 0.35)),
        ]
        for k, (lamp, color) in enumerate([("Red", [1, 0.1, 0.08]), ("Yellow", [1, 0.75, 0.1]),
                                           ("Green", [0.15, 1, 0.3])]):
            post["children"].append(obj(lamp, draw("Sphere", mat(color + [1], 0.6, color + [1]), False),
                                        position=(0, 4.1 - 0.5 * k, 0.32), scale=(0.36, 0.36, 0.2)))

    # ---------------------------------------------------------------- the whole
    def build(self):
        p = self.p
        xs, zs = self.xs, self.zs
        gx0, gx1 = xs[0] - self.half_width_col(0), xs[-1] + self.half_width_col(len(xs) - 1)
        gz0, gz1 = zs[0] - self.half_width_row(0), zs[-1] + self.half_width_row(len(zs) - 1)
        quay = p["waterfront_x"]
        ground = obj("Ground", children=[
            box("Collider", -1700, quay, GROUND_Y - 2, GROUND_Y, -750, 750, collider=True),
            box("Asphalt", gx0, gx1, GROUND_Y - 0.5, GROUND_Y, gz0, gz1, mat(ASPHALT, 0.12), shadows=False),
            box("GrassWest", -1700, gx0, GROUND_Y - 0.5, GROUND_Y + 0.03, -750, 750, mat(GRASS, 0.05), collider=True, shadows=False),
            box("GrassSouth", gx0, quay, GROUND_Y - 0.5, GROUND_Y + 0.03, -750, gz0, mat(GRASS, 0.05), collider=True, shadows=False),
            box("GrassNorth", gx0, quay, GROUND_Y - 0.5, GROUND_Y + 0.03, gz1, 750, mat(GRASS, 0.05), collider=True, shadows=False),
            box("QuayWall", quay - 1.0, quay, GROUND_Y - 4, GROUND_Y + CURB + 0.5, -750, 750,
                mat([0.5, 0.48, 0.44, 1], 0.1), collider=True),
            obj("Markings", draw("CityMarkings", mat([1, 1, 1, 1], 0.2, vertex_colors=True), False)),
        ])
        water = obj("Waterfront", children=[
            box("Water", quay, -100, GROUND_Y - 3.5, GROUND_Y - 1.4, -750, 750, mat(WATER, 0.9), shadows=False,
                tag="Water", trigger=True),
        ])

        blocks, buildings, trees, lamps, waypoints, parked, walk = [], [], [], [], [], [], []
        for i in range(len(xs) - 1):
            for j in range(len(zs) - 1):
                x0, z0, x1, z1 = self.block_bounds(i, j)
                kind = self.block_kind(i, j)
                rng = self.rng("block", i, j)
                name = f"Block_{i}_{j}"
                look = {"buildings": mat(PAVEMENT, 0.1),
                        "plaza": mat(PLAZA, 0.15, texture="Checker", tex_scale=((x1 - x0) / 3, (z1 - z0) / 3)),
                        "park": mat(PAVEMENT, 0.1)}[kind]
                # Solid at its drawn top: wheels and feet stand on the pavement, not 6 cm inside it.
                blocks.append(box(name, x0, x1, GROUND_Y - 0.1, GROUND_Y + CURB, z0, z1, look, collider=True,
                                  shadows=False))
                walk.append(box(name, x0, x1, GROUND_Y - 0.5, GROUND_Y - 0.01, z0, z1, collider=True))
                if kind == "park":
                    blocks.append(box(name + "_Grass", x0 + 4, x1 - 4, GROUND_Y, GROUND_Y + CURB + 0.02, z0 + 4, z1 - 4,
                                      mat(PARK_GRASS, 0.05), collider=True, shadows=False))
                if kind in ("park", "plaza"):
                    count = 26 if kind == "park" else 10
                    k = 0
                    for _ in range(count * 4):
                        if k >= count:
                            break
                        if kind == "park":
                            tx, tz = rng.uniform(x0 + 8, x1 - 8), rng.uniform(z0 + 8, z1 - 8)
                        else:  # plazas keep their trees along the edges
                            edge = rng.randrange(4)
                            t = rng.uniform(0.1, 0.9)
                            tx = [x0 + 3, x1 - 3, x0 + (x1 - x0) * t, x0 + (x1 - x0) * t][edge]
                            tz = [z0 + (z1 - z0) * t, z0 + (z1 - z0) * t, z0 + 3, z1 - 3][edge]
                        if self.in_fight(tx - 3, tz - 3, tx + 3, tz + 3):
                            continue
                        trees.append(self.tree(f"Tree_{i}_{j}_{k}", tx, tz, rng))
                        k += 1
                if kind == "buildings":
                    bx0, bz0, bx1, bz1 = x0 + 4, z0 + 4, x1 - 4, z1 - 4
                    nx, nz = rng.choice([2, 2, 3]), rng.choice([2, 3, 3])
                    gap = 4.0
                    lw, ld = (bx1 - bx0 - gap * (nx - 1)) / nx, (bz1 - bz0 - gap * (nz - 1)) / nz
                    for a in range(nx):
                        for b in range(nz):
                            lx0 = bx0 + a * (lw + gap)
                            lz0 = bz0 + b * (ld + gap)
                            # Inner lots set back a little, so the blocks do not read as slabs.
                            inset = [rng.uniform(0, 2.5) for _ in range(4)]
                            buildings.append(self.building(f"Building_{i}_{j}_{a}_{b}", lx0 + inset[0], lz0 + inset[1],
                                                           lx0 + lw - inset[2], lz0 + ld - inset[3], rng))
                # Waypoints round the pavement, two metres in from the curb.
                wx0, wz0, wx1, wz1 = x0 + 2, z0 + 2, x1 - 2, z1 - 2
                for k, (wx, wz) in enumerate([(wx0, wz0), ((wx0 + wx1) / 2, wz0), (wx1, wz0), (wx1, (wz0 + wz1) / 2),
                                               (wx1, wz1), ((wx0 + wx1) / 2, wz1), (wx0, wz1), (wx0, (wz0 + wz1) / 2)]):
                    waypoints.append(obj(f"Waypoint_{i}_{j}_{k}", position=(wx, GROUND_Y + CURB, wz)))

        # Street lamps on one side of every street, parked cars' places on the other side of the
        # two-way ones, markings on the asphalt, and the crossings pedestrians walk over.
        cross_w = 4.0
        for c in range(len(xs)):
            for r in range(len(zs)):
                for axis in ("x", "z"):
                    if axis == "x" and c + 1 >= len(xs) or axis == "z" and r + 1 >= len(zs):
                        continue
                    if axis == "x":
                        ax, az, bx, bz = xs[c], zs[r], xs[c + 1], zs[r]
                        hw = self.half_width_row(r)
                        two_way = r not in p["one_way_rows"]
                        m0, m1 = self.half_width_col(c), self.half_width_col(c + 1)
                    else:
                        ax, az, bx, bz = xs[c], zs[r], xs[c], zs[r + 1]
                        hw = self.half_width_col(c)
                        two_way = c not in p["one_way_cols"]
                        m0, m1 = self.half_width_row(r), self.half_width_row(r + 1)
                    length = math.hypot(bx - ax, bz - az)
                    ux, uz = (bx - ax) / length, (bz - az) / length
                    nx_, nz_ = -uz, ux  # left of the street's direction
                    name = f"{axis}{c}_{r}"
                    yaw = math.degrees(math.atan2(-nx_, -nz_))
                    for k, t in enumerate((0.3, 0.7)):
                        d = m0 + (length - m0 - m1) * t
                        lx, lz = ax + ux * d + nx_ * (hw + 0.9), az + uz * d + nz_ * (hw + 0.9)
                        lamps.append(self.lamp(f"Lamp_{name}_{k}", lx, lz, yaw))
                        if two_way:
                            px, pz = ax + ux * (d + 8) - nx_ * (hw - 1.3), az + uz * (d + 8) - nz_ * (hw - 1.3)
                            parked.append(obj(f"Place_{name}_{k}", position=(px, GROUND_Y + 0.5, pz),
                                              rotation=(0, math.degrees(math.atan2(ux, uz)), 0)))
                    self.street_markings(ax, az, ux, uz, nx_, nz_, length, m0, m1, hw, two_way)
                    # Crossings at both ends: walkable strips joining the blocks on either side.
                    for d in (m0 + 0.5 + cross_w / 2, length - m1 - 0.5 - cross_w / 2):
                        cx, cz = ax + ux * d, az + uz * d
                        ex = cross_w / 2 if axis == "x" else hw + 1
                        ez = hw + 1 if axis == "x" else cross_w / 2
                        walk.append(box(f"Crossing_{name}_{int(d)}", cx - ex, cx + ex, GROUND_Y - 0.5, GROUND_Y - 0.01,
                                        cz - ez, cz + ez, collider=True))

        # The promenade along the water: pavement, lamps and waypoints.
        px0, px1 = gx1, quay - 1.0
        blocks.append(box("Promenade", px0, px1, GROUND_Y - 0.1, GROUND_Y + CURB, gz0 - 40, gz1 + 40,
                          mat(PLAZA, 0.15, texture="Checker", tex_scale=(4, 120)), collider=True, shadows=False))
        walk.append(box("Promenade", px0, px1, GROUND_Y - 0.5, GROUND_Y - 0.01, gz0 - 40, gz1 + 40, collider=True))
        for k, z in enumerate(range(int(gz0) - 30, int(gz1) + 40, 30)):
            lamps.append(self.lamp(f"Lamp_Promenade_{k}", px1 - 1.0, z, -90))
            waypoints.append(obj(f"Waypoint_Promenade_{k}", position=((px0 + px1) / 2, GROUND_Y + CURB, z)))

        plan = roadnet.Plan(xs, zs, p["node_gap"], p["one_way_rows"], p["one_way_cols"], p["green_time"],
                            lit=lambda c, r: (c + r) % 2 == 0,
                            road_width=lambda two_way: 3.4 if two_way else 3.0, lamp_offset=8.5)
        network = roadnet.network(plan, ROOT, self.dress_post)

        # The pull destination: on the street west of level 1's start until the hero is about,
        # then on the street beside him wherever he goes. The spawner stands at the middle of the
        # start points, on the street at z = 23.
        markers = [
            obj("ShouldMovePos", [{"type": "PullDestination"}], position=(-895.0, GROUND_Y + 0.5, -40.0)),
            obj("SpawnerPos", position=(-945.0, GROUND_Y + 0.5, 23.0)),
        ]
        settings = {"agentRadius": 0.4, "agentHeight": 1.8, "agentClimb": 0.4, "agentSlope": 40, "cellSize": 0.4,
                    "cellHeight": 0.2, "tileSize": 128, "cacheToFile": True}
        return obj(ROOT, children=[
            ground, water,
            obj("Blocks", children=blocks),
            obj("Walkable", [{"type": "NavMeshSurface", "settings": settings}], walk),
            obj("Buildings", [{"type": "NavMeshObstacle"}], buildings),
            obj("Trees", [{"type": "NavMeshObstacle"}], trees),
            obj("StreetLamps", children=lamps),
            obj("ParkedCarPlaces", children=parked),
            obj("Waypoints", children=waypoints),
        ] + network + markers)

    def street_markings(self, ax, az, ux, uz, nx, nz, length, m0, m1, hw, two_way):
        mb = self.markings
        y = GROUND_Y + 0.015
        white, yellow = (0.92, 0.92, 0.88, 1), (0.95, 0.78, 0.15, 1)
        start, end = m0 + 6.0, length - m1 - 6.0
        if two_way:
            for side in (-0.18, 0.18):
                mid = (start + end) / 2
                mb.quad(ax + ux * mid + nx * side, az + uz * mid + nz * side, ux, uz, end - start, 0.12, y, yellow)
        else:
            d = start
            while d + 3 <= end:
                mb.quad(ax + ux * (d + 1.5), az + uz * (d + 1.5), ux, uz, 3.0, 0.15, y, white)
                d += 8
        # Zebra crossings at both mouths, and the stop line before each.
        for mouth, sign in ((m0 + 0.5, 1), (length - m1 - 0.5, -1)):
            mid = mouth + sign * 2.0
            s = -hw + 0.8
            while s + 0.5 <= hw - 0.8:
                mb.quad(ax + ux * mid + nx * (s + 0.25), az + uz * mid + nz * (s + 0.25), ux, uz, 3.2, 0.5, y, white)
                s += 1.1
        for mouth, sign in ((m0 + 5.0, 1), (length - m1 - 5.0, -1)):
            half = hw * 0.5 if two_way else hw
            off = sign * hw * 0.5 if two_way else 0.0
            # Traffic keeps right: the stop line spans the lane that comes into this mouth.
            mb.quad(ax + ux * mouth + nx * off, az + uz * mouth + nz * off, ux, uz, 0.4, 2 * half - 0.6, y, white)


class MeshBuilder:
    def __init__(self):
        self.v, self.c, self.t = [], [], []

    def quad(self, cx, cz, ux, uz, length, width, y, color):
        """A flat quad centred on (cx, cz): `length` along (ux, uz), `width` across it."""
        nx, nz = -uz, ux
        hl, hw = length / 2, width / 2
        base = len(self.v) // 3
        for a, b in ((-hl, -hw), (-hl, hw), (hl, hw), (hl, -hw)):
            self.v += [round(cx + ux * a + nx * b, 2), round(y, 3), round(cz + uz * a + nz * b, 2)]
            self.c += list(color)
        # Wound so that the face looks up.
        if ux * nz - uz * nx > 0:
            self.t += [base, base + 1, base + 2, base, base + 2, base + 3]
        else:
            self.t += [base, base + 2, base + 1, base, base + 3, base + 2]

    def json(self):
        n = len(self.v) // 3
        return {"vertices": self.v, "colors": self.c, "normals": [0, 1, 0] * n, "triangles": self.t}


def facade_mesh(floors):
    """Ribbon windows round a unit cube, one band per floor: drawn on a building box scaled to
    its size, so the bands stretch with the building's height."""
    v, n, t = [], [], []
    for axis, sign in (("x", 1), ("x", -1), ("z", 1), ("z", -1)):
        for f in range(floors):
            y0 = -0.5 + (f + 0.32) / floors
            y1 = -0.5 + (f + 0.78) / floors
            if f == 0:
                y0 = -0.5 + 0.18 / floors  # shop fronts on the ground floor
            base = len(v) // 3
            for a, y in ((-0.46, y0), (-0.46, y1), (0.46, y1), (0.46, y0)):
                if axis == "x":
                    v += [0.5 * sign, y, a * sign]
                    n += [sign, 0, 0]
                else:
                    v += [-a * sign, y, 0.5 * sign]
                    n += [0, 0, sign]
            t += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"vertices": [round(x, 4) for x in v], "normals": n, "triangles": t}


def write_json(path, data, indent=None):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=indent, separators=None if indent else (",", ":"))
        f.write("\n")


def main():
    city = City(PLAN)
    root = city.build()
    os.makedirs(os.path.join(ASSETS, "meshes"), exist_ok=True)
    write_json(os.path.join(ASSETS, "templates", "City.json"), root, indent=None)
    write_json(os.path.join(ASSETS, "meshes", "CityMarkings.json"), city.markings.json())
    for floors in sorted(city.floors_used):
        write_json(os.path.join(ASSETS, "meshes", f"CityFacade{floors}.json"), facade_mesh(floors))
    if "--no-navmesh" not in sys.argv:
        refresh_navmesh()
    return 0


def refresh_navmesh():
    """Loads the game scene once in the headless game, which rebuilds GamePlay.navmesh when the
    city's walkable geometry has changed."""
    program = os.path.join(ASSETS, "..", "build", "src", "app", "tobbin")
    if not os.path.exists(program):
        print("city: the game is not built; GamePlay.navmesh is refreshed on the first load of GamePlay")
        return
    # A throw-away progress folder: the refresh must not touch the developer's saved game.
    env = dict(os.environ, TOBBIN_ASSETS=os.path.abspath(ASSETS), TOBBIN_DATA_DIR=tempfile.mkdtemp(prefix="tobbin-city-"))
    out = subprocess.run([program, "--headless"], input="load GamePlay\nquit\n", capture_output=True, text=True,
                         env=env, timeout=300)
    if not out.stdout.startswith("ok"):
        print("city: loading GamePlay failed: " + out.stdout.strip() + out.stderr.strip(), file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())

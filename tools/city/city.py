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
import props  # noqa: E402
import roadnet  # noqa: E402
from make_textures import GROUND as TEXTURE_METRES  # noqa: E402  (props put tools/textures on the path)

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

# The city's districts, each with its own ground: west of OLD_TOWN_X the old town (brick
# pavements, worn roads, warm), south of DEPOT_Z the depot (concrete, gravel yards, worn roads),
# east of HARBOUR_X the harbour (concrete slabs), and downtown between them (grey slabs, fresh
# asphalt). The lines run through blocks, where the pavement hides the seam in the asphalt.
OLD_TOWN_X = -1125.0
HARBOUR_X = -865.0
DEPOT_Z = -250.0
DISTRICTS = {
    "OldTown": {"pavement": ("Brick", [0.92, 0.88, 0.86, 1]), "asphalt": ("AsphaltWorn", [0.95, 0.93, 0.9, 1]),
                "plaza": ("PlazaStone", [1.0, 0.95, 0.88, 1])},
    "Downtown": {"pavement": ("Paving", [1, 1, 1, 1]), "asphalt": ("Asphalt", [1, 1, 1, 1]),
                 "plaza": ("PlazaStone", [1, 1, 1, 1])},
    "Harbour": {"pavement": ("ConcreteSlab", [1.0, 0.99, 0.96, 1]), "asphalt": ("AsphaltWorn", [0.9, 0.9, 0.92, 1]),
                "plaza": ("PlazaStone", [0.92, 0.92, 0.9, 1])},
    "Depot": {"pavement": ("ConcreteSlab", [0.95, 0.9, 0.82, 1]), "asphalt": ("AsphaltWorn", [1.0, 0.97, 0.92, 1]),
              "plaza": ("ConcreteSlab", [0.98, 0.95, 0.9, 1])},
}
GRASS = ("Grass", [0.82, 0.86, 0.78, 1])
PARK_GRASS = ("Grass", [0.9, 0.94, 0.86, 1])
GRAVEL = ("Gravel", [1, 1, 1, 1])
WATER = ("Water", [0.2, 0.42, 0.55, 1])
QUAY = ("Concrete", [0.85, 0.83, 0.8, 1])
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


def ground(surface, smooth=0.1):
    """A ground material: a tiling texture laid in world metres, with its tint."""
    texture, tint = surface
    per = 1.0 / TEXTURE_METRES[texture][1]
    m = mat(tint, smooth, texture=texture, tex_scale=(per, per))
    m["worldUv"] = True
    return m


def district(x, z):
    if z < DEPOT_Z:
        return "Depot"
    if x < OLD_TOWN_X:
        return "OldTown"
    if x > HARBOUR_X:
        return "Harbour"
    return "Downtown"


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
        self.kerbs = KerbBuilder()
        self.surfaces = []  # gravel paths and yards, drawn over the pavements and lawns
        self.pavements = []  # (name, x0, z0, x1, z1, kind) of every block
        self.parks = []
        self.yards = []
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
        return obj(name, children=[
            obj("Post", draw("PropLampPost", props.material((0.5, 0.52, 0.55)))),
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
        # The asphalt of each district: the lines between them run under pavements.
        asphalt = []
        for name, (ax0, ax1, az0, az1) in {
                "Depot": (gx0, gx1, gz0, DEPOT_Z), "OldTown": (gx0, OLD_TOWN_X, DEPOT_Z, gz1),
                "Downtown": (OLD_TOWN_X, HARBOUR_X, DEPOT_Z, gz1), "Harbour": (HARBOUR_X, gx1, DEPOT_Z, gz1)}.items():
            asphalt.append(box(f"Asphalt{name}", ax0, ax1, GROUND_Y - 0.5, GROUND_Y, az0, az1,
                               ground(DISTRICTS[name]["asphalt"], 0.12), shadows=False))
        markings = mat([1, 1, 1, 1], 0.2, vertex_colors=True, texture="Paint",
                       tex_scale=(1 / TEXTURE_METRES["Paint"][1],) * 2)
        markings["worldUv"] = True
        ground_group = obj("Ground", children=[
            box("Collider", -1700, quay, GROUND_Y - 2, GROUND_Y, -750, 750, collider=True)] + asphalt + [
            box("GrassWest", -1700, gx0, GROUND_Y - 0.5, GROUND_Y + 0.03, -750, 750, ground(GRASS, 0.05), collider=True, shadows=False),
            box("GrassSouth", gx0, quay, GROUND_Y - 0.5, GROUND_Y + 0.03, -750, gz0, ground(GRASS, 0.05), collider=True, shadows=False),
            box("GrassNorth", gx0, quay, GROUND_Y - 0.5, GROUND_Y + 0.03, gz1, 750, ground(GRASS, 0.05), collider=True, shadows=False),
            box("QuayWall", quay - 1.0, quay, GROUND_Y - 4, GROUND_Y + CURB + 0.5, -750, 750,
                ground(QUAY), collider=True),
            obj("Markings", draw("CityMarkings", markings, False)),
            obj("Kerbs", draw("CityKerbs", mat([1, 1, 1, 1], 0.1, texture="Kerb", tex_scale=(1, 1)), False)),
        ])
        # The water moves: its ripples drift slowly along the quay.
        water_box = box("Water", quay, -100, GROUND_Y - 3.5, GROUND_Y - 1.4, -750, 750, ground(WATER, 0.9),
                        shadows=False, tag="Water", trigger=True)
        water_box["components"].append({"type": "UvScroll", "scrollSpeed_u": 0.012, "scrollSpeed_v": 0.02})
        water = obj("Waterfront", children=[water_box])

        blocks, buildings, trees, lamps, waypoints, parked, walk = [], [], [], [], [], [], []
        for i in range(len(xs) - 1):
            for j in range(len(zs) - 1):
                x0, z0, x1, z1 = self.block_bounds(i, j)
                kind = self.block_kind(i, j)
                rng = self.rng("block", i, j)
                name = f"Block_{i}_{j}"
                where = DISTRICTS[district((x0 + x1) / 2, (z0 + z1) / 2)]
                look = ground(where["plaza" if kind == "plaza" else "pavement"], 0.12)
                self.kerb(x0, z0, x1, z1)
                self.pavements.append((name, x0, z0, x1, z1, kind))
                # Solid at its drawn top: wheels and feet stand on the pavement, not 6 cm inside it.
                blocks.append(box(name, x0, x1, GROUND_Y - 0.1, GROUND_Y + CURB, z0, z1, look, collider=True,
                                  shadows=False))
                walk.append(box(name, x0, x1, GROUND_Y - 0.5, GROUND_Y - 0.01, z0, z1, collider=True))
                paths = []
                if kind == "park":
                    blocks.append(box(name + "_Grass", x0 + 4, x1 - 4, GROUND_Y, GROUND_Y + CURB + 0.02, z0 + 4, z1 - 4,
                                      ground(PARK_GRASS, 0.05), collider=True, shadows=False))
                    # Gravel paths across the lawn, meeting in its middle.
                    mx, mz = (x0 + x1) / 2, (z0 + z1) / 2
                    top = GROUND_Y + CURB + 0.035
                    self.surfaces.append(box(name + "_PathX", x0 + 4, x1 - 4, GROUND_Y, top, mz - 1.5, mz + 1.5,
                                             ground(GRAVEL, 0.05), collider=True, shadows=False))
                    self.surfaces.append(box(name + "_PathZ", mx - 1.5, mx + 1.5, GROUND_Y, top, z0 + 4, z1 - 4,
                                             ground(GRAVEL, 0.05), collider=True, shadows=False))
                    paths = [(mx, None), (None, mz)]
                    self.parks.append((i, j, x0, z0, x1, z1))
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
                        if any(px is not None and abs(tx - px) < 4 or pz is not None and abs(tz - pz) < 4
                               for px, pz in paths):
                            continue  # clear of the park's paths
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
                            if district(x0, z0) == "Depot" and (a, b) == (0, 0):
                                # A gravel yard where a building would stand, with its skips and crates.
                                self.yards.append((f"Yard_{i}_{j}", lx0, lz0, lx0 + lw, lz0 + ld))
                                self.surfaces.append(box(f"Yard_{i}_{j}", lx0, lx0 + lw, GROUND_Y, GROUND_Y + CURB + 0.02,
                                                         lz0, lz0 + ld, ground(GRAVEL, 0.05), collider=True,
                                                         shadows=False))
                                continue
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
                          ground(DISTRICTS["Harbour"]["plaza"], 0.12), collider=True, shadows=False))
        self.kerb(px0, gz0 - 40, px1, gz1 + 40)
        self.promenade = (px0, px1, gz0 - 40, gz1 + 40)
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
        street_props = self.street_props(buildings, trees, lamps, parked, network, waypoints)
        return obj(ROOT, children=[
            ground_group, water,
            obj("Blocks", children=blocks),
            obj("Walkable", [{"type": "NavMeshSurface", "settings": settings}], walk),
            obj("Buildings", [{"type": "NavMeshObstacle"}], buildings),
            obj("Trees", [{"type": "NavMeshObstacle"}], trees),
            obj("Surfaces", children=self.surfaces),
            obj("StreetProps", [{"type": "NavMeshObstacle"}], street_props),
            obj("StreetLamps", children=lamps),
            obj("ParkedCarPlaces", children=parked),
            obj("Waypoints", children=waypoints),
        ] + network + markers)

    def road_strips(self):
        """The road surface as strips (name, x0, z0, x1, z1): one along each street axis, the
        junctions where they cross."""
        gx0, gx1 = self.xs[0] - self.half_width_col(0), self.xs[-1] + self.half_width_col(len(self.xs) - 1)
        gz0, gz1 = self.zs[0] - self.half_width_row(0), self.zs[-1] + self.half_width_row(len(self.zs) - 1)
        out = []
        for c, x in enumerate(self.xs):
            hw = self.half_width_col(c)
            out.append((f"x = {x}", x - hw, gz0, x + hw, gz1))
        for r, z in enumerate(self.zs):
            hw = self.half_width_row(r)
            out.append((f"z = {z}", gx0, z - hw, gx1, z + hw))
        return out

    def kerb(self, x0, z0, x1, z1):
        kb = self.kerbs
        top = GROUND_Y + CURB
        kb.edge(x0, z0, x1, z0, (0, -1), top)
        kb.edge(x1, z1, x0, z1, (0, 1), top)
        kb.edge(x0, z1 - 0.25, x0, z0 + 0.25, (-1, 0), top)
        kb.edge(x1, z0 + 0.25, x1, z1 - 0.25, (1, 0), top)

    def street_props(self, buildings, trees, lamps, parked, network, waypoints):
        """Benches, bins, planters, kiosks, skips and crates along the pavements, each on a free
        place: clear of the roads, the buildings, the trees, the lamps and lights, the parked
        cars' places, the fights' open ground and the other props."""
        obstacles = props.city_obstacles_from(
            {"children": [obj("Buildings", children=buildings), obj("Trees", children=trees),
                          obj("StreetLamps", children=lamps), obj("ParkedCarPlaces", children=parked)] + network},
            self.road_strips())
        for w in waypoints:  # the pedestrians' waypoints stay free, with room to walk round them
            obstacles.add(props.Box("waypoint " + w["name"], w["position"][0], w["position"][2], 1.0, 1.0, 0,
                                    GROUND_Y - 1, GROUND_Y + 3))
        out = []

        def put(kind, x, z, yaw, tint=(1, 1, 1), name=None):
            w, h, d = props.size_of(kind)
            if self.in_fight(x - w, z - w, x + w, z + w):
                return False
            box = props.Box(kind, x, z, w / 2, d / 2, yaw, GROUND_Y, GROUND_Y + h)
            if obstacles.hit(box) is not None:
                return False
            obstacles.add(box)
            box.what = "street prop " + (name or f"{kind}_{len(out)}")
            out.append(props.street_prop(kind, name or f"{kind}_{len(out)}", x, z, yaw, tint))
            return True

        skip_tints = [(0.3, 0.48, 0.3), (0.25, 0.36, 0.6), (0.62, 0.42, 0.16), (0.5, 0.5, 0.52)]
        kiosk_tints = [(0.5, 0.72, 0.55), (0.82, 0.4, 0.34), (0.48, 0.62, 0.85)]
        for name, x0, z0, x1, z1, kind in self.pavements:
            rng = self.rng("props", name)
            d = district((x0 + x1) / 2, (z0 + z1) / 2)
            # Each side: (start corner, direction along the kerb, inward normal, length).
            sides = [((x0, z0), (1, 0), (0, 1), x1 - x0), ((x1, z1), (-1, 0), (0, -1), x1 - x0),
                     ((x0, z1), (0, -1), (1, 0), z1 - z0), ((x1, z0), (0, 1), (-1, 0), z1 - z0)]
            for (ax, az), (ux, uz), (nx, nz), length in sides:
                face_in = math.degrees(math.atan2(nx, nz))
                at = lambda t, off: (ax + ux * length * t + nx * off, az + uz * length * t + nz * off)  # noqa: E731
                t = rng.uniform(0.42, 0.58)
                if kind == "park" and rng.random() < 0.5:
                    bx, bz = at(rng.choice((0.28, 0.72)), 2.0)
                    # A kiosk on the park's ring, its window to the street.
                    put("Kiosk", bx, bz, face_in + 180, rng.choice(kiosk_tints))
                    continue
                bx, bz = at(t, 0.8)
                if rng.random() < 0.5 and put("Bench", bx, bz, face_in):
                    cx, cz = at(t + 1.6 / length, 0.6)
                    put("Bin", cx, cz, rng.uniform(0, 360))
                roll = rng.random()
                if d == "Downtown" and kind != "park" and roll < 0.5:
                    px, pz = at(rng.choice((0.22, 0.78)) + rng.uniform(-0.03, 0.03), 0.9)
                    put("Planter", px, pz, 0)
                elif d in ("Harbour", "Depot") and roll < 0.3:
                    px, pz = at(rng.choice((0.2, 0.8)), 0.6)
                    put("Barrier", px, pz, face_in + 90)
                elif roll < 0.6:
                    px, pz = at(rng.choice((0.25, 0.75)), 0.6)
                    put("Bin", px, pz, rng.uniform(0, 360))
            if kind != "buildings":
                continue
            # Skips at the mouths of the alleys between the buildings.
            for k in range(2):
                horizontal = rng.random() < 0.5
                if horizontal:
                    ax_ = rng.uniform(x0 + 20, x1 - 20)
                    sx = self.alley_near(buildings, ax_, (z0 + 4 + z1 - 4) / 2, "x")
                    if sx is None:
                        continue
                    zz = z0 + 5.4 if rng.random() < 0.5 else z1 - 5.4
                    if put("Dumpster", sx + rng.choice((-0.75, 0.75)), zz, 90, rng.choice(skip_tints)) and \
                            d in ("Harbour", "Depot"):
                        put("Crate", sx, zz + (1.6 if zz < (z0 + z1) / 2 else -1.6), rng.uniform(0, 40))
                else:
                    az_ = rng.uniform(z0 + 20, z1 - 20)
                    sz = self.alley_near(buildings, (x0 + 4 + x1 - 4) / 2, az_, "z")
                    if sz is None:
                        continue
                    xx = x0 + 5.4 if rng.random() < 0.5 else x1 - 5.4
                    if put("Dumpster", xx, sz + rng.choice((-0.75, 0.75)), 0, rng.choice(skip_tints)) and \
                            d in ("Harbour", "Depot"):
                        put("Crate", xx + (1.6 if xx < (x0 + x1) / 2 else -1.6), sz, rng.uniform(0, 40))
        for name, x0, z0, x1, z1 in self.yards:
            rng = self.rng("yard", name)
            put("Crates", x0 + 3, z0 + 3, rng.uniform(-10, 10))
            put("Dumpster", x1 - 3, z0 + 2.5, 0, rng.choice(skip_tints))
            put("Crate", x0 + 2.5, z1 - 2.5, rng.uniform(0, 90))
            for k in range(3):
                put("Barrier", x0 + 4 + k * 2.6, z1 - 1.2, 0)
        # The promenade: benches looking out over the water between the lamps, kiosks and planters.
        px0, px1, pz0, pz1 = self.promenade
        z = pz0 + 15
        k = 0
        while z < pz1 - 15:
            put("Bench", px1 - 2.2, z, 90)
            put("Bin", px1 - 2.2, z + 1.8, 0)
            if k % 4 == 1:
                put("Kiosk", px0 + 6, z, -90, kiosk_tints[k % len(kiosk_tints)])
            elif k % 2 == 0:
                put("Planter", px0 + 4, z, 0)
            z += 30
            k += 1
        props.check("the city", out, props.city_obstacles_from(
            {"children": [obj("Buildings", children=buildings), obj("Trees", children=trees),
                          obj("StreetLamps", children=lamps), obj("ParkedCarPlaces", children=parked)] + network},
            self.road_strips()))
        return out

    @staticmethod
    def alley_near(buildings, x, z, axis):
        """The middle of the gap between the two buildings either side of (x, z) along `axis`, or
        None where there is no gap of at least 3 m."""
        lots = []
        for b in buildings:
            bx, _, bz = b["position"]
            sx, _, sz = b["scale"]
            if axis == "x" and abs(bz - z) < sz / 2:
                lots.append((bx - sx / 2, bx + sx / 2))
            if axis == "z" and abs(bx - x) < sx / 2:
                lots.append((bz - sz / 2, bz + sz / 2))
        v = x if axis == "x" else z
        left = max((hi for lo, hi in lots if hi <= v + 6), default=None)
        right = min((lo for lo, hi in lots if lo >= v - 6 and (left is None or lo > left)), default=None)
        if left is None or right is None or right - left < 3.0:
            return None
        return (left + right) / 2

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


class KerbBuilder:
    """The kerb stones round every pavement: a band along the top of each edge and the face
    towards the road, laid with the kerb texture (two stones per copy, 1 m each)."""

    WIDTH = 0.22

    def __init__(self):
        self.v, self.n, self.uv, self.t = [], [], [], []

    def quad(self, pts, normal, uvs):
        base = len(self.v) // 3
        for p, uv in zip(pts, uvs):
            self.v += [round(p[0], 3), round(p[1], 3), round(p[2], 3)]
            self.n += list(normal)
            self.uv += [round(uv[0], 3), round(uv[1], 3)]
        a, b, c = pts[0], pts[1], pts[2]
        e1 = [b[i] - a[i] for i in range(3)]
        e2 = [c[i] - a[i] for i in range(3)]
        cr = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        if sum(cr[i] * normal[i] for i in range(3)) >= 0:
            self.t += [base, base + 1, base + 2, base, base + 2, base + 3]
        else:
            self.t += [base, base + 2, base + 1, base, base + 3, base + 2]

    def edge(self, ax, az, bx, bz, out, top):
        """The kerb from (ax, az) to (bx, bz) on a pavement edge whose outside is `out`."""
        length = math.hypot(bx - ax, bz - az)
        ox, oz = out
        w = self.WIDTH
        u1 = length / 2.0
        y = top + 0.004
        # The top band, from the edge inwards; its texture rows are the picture's upper quarter.
        self.quad([(ax, y, az), (bx, y, bz), (bx - ox * w, y, bz - oz * w), (ax - ox * w, y, az - oz * w)], (0, 1, 0),
                  [(0, 1.0), (u1, 1.0), (u1, 0.76), (0, 0.76)])
        e = 0.004
        self.quad([(ax + ox * e, top, az + oz * e), (bx + ox * e, top, bz + oz * e),
                   (bx + ox * e, GROUND_Y, bz + oz * e), (ax + ox * e, GROUND_Y, az + oz * e)], (ox, 0, oz),
                  [(0, 0.74), (u1, 0.74), (u1, 0.55), (0, 0.55)])

    def json(self):
        return {"vertices": self.v, "normals": self.n, "uv": self.uv, "triangles": self.t}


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
    try:
        root = city.build()
    except props.PropError as e:
        print(f"city: {e}", file=sys.stderr)
        return 1
    os.makedirs(os.path.join(ASSETS, "meshes"), exist_ok=True)
    write_json(os.path.join(ASSETS, "templates", "City.json"), root, indent=None)
    write_json(os.path.join(ASSETS, "meshes", "CityMarkings.json"), city.markings.json())
    write_json(os.path.join(ASSETS, "meshes", "CityKerbs.json"), city.kerbs.json())
    props.write_meshes(os.path.join(ASSETS, "meshes"))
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

#!/usr/bin/env python3
"""Writes what blows up and what it leaves: the explosion burst that rockets and grenades show
(RocketExplosion), the bigger one inside a car's wreck (VehicleBurst, see tools/vehicles/wrecks.py),
the level targets (ArmsCache: a stack of ammunition crates and a fuel drum on a damage collider
named "Collider" with Blast2) and what a destroyed target leaves (TargetExplosion: the burst, boards
flung off and scorched remains that smoke a while), with their particle materials.

Every burst is the same build: a flash of light that dies within a fraction of a second, a fireball,
sparks, a column of smoke, the explosion sound and an alert that brings the enemies in reach.

    python3 tools/blasts.py            writes the files
    python3 tools/blasts.py --check    fails if the files differ from what it makes
"""

import json
import os
import sys

ASSETS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))

MATERIALS = {
    # Fire adds light; smoke covers what is behind it.
    "BlastFire": {"color": [1, 1, 1, 1], "blend": "Additive", "lit": False, "vertexColors": True,
                  "mainTexture": "SoftCircle"},
    "BlastSmoke": {"color": [1, 1, 1, 1], "blend": "Transparent", "lit": False, "vertexColors": True,
                   "mainTexture": "SoftCircle"},
    "Scorch": {"color": [0.04, 0.035, 0.03, 0.85], "blend": "Transparent", "lit": False,
               "mainTexture": "SoftCircle"},
    "AmmoCrate": {"color": [0.25, 0.32, 0.16, 1], "smoothness": 0.2},
    "AmmoCrateEdge": {"color": [0.16, 0.2, 0.1, 1], "smoothness": 0.2},
    "Stencil": {"color": [0.85, 0.8, 0.45, 1], "smoothness": 0.1},
    "FuelDrum": {"color": [0.7, 0.1, 0.06, 1], "smoothness": 0.55},
    "Charred": {"color": [0.07, 0.06, 0.055, 1], "smoothness": 0.05},
    "CharredWood": {"color": [0.14, 0.09, 0.06, 1], "smoothness": 0.05},
}

UP = [-90, 0, 0]  # a particle cone's forward pointing up


def mesh(name, shape, pos, scale, material, rot=None, shadows=True):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": shape},
                        {"type": "MeshRenderer", "material": material, "castShadows": shadows}]}
    if rot:
        o["rotation"] = rot
    return o


def particles(name, pos, **fields):
    system = {"type": "ParticleSystem", "looping": False, "playOnAwake": True}
    system.update(fields)
    return {"name": name, "position": pos, "rotation": UP, "components": [system]}


def burst_parts(size):
    """The flash, fireball, sparks and smoke of one burst; `size` 1 is a rocket's."""
    s = size
    return [
        {"name": "Flash", "position": [0, 0.5, 0],
         "components": [{"type": "Light", "lightType": "Point", "color": [1, 0.7, 0.35, 1], "intensity": 9 * s,
                         "range": 22 * s, "shadows": False}]},
        # A fireball that holds for most of a second, bright enough to read against a sunlit
        # street, with a white-hot core inside it and dark soot rolling up behind the fire.
        particles("Fireball", [0, 0, 0], emissionRate=2000, duration=0.14, startSpeed=6.0 * s, startLifetime=0.85,
                  startSize=2.0 * s, endSize=3.4 * s, coneAngle=85, radius=0.5 * s, gravityModifier=-0.2,
                  startColor=[1, 0.5, 0.12, 0.8], endColor=[0.75, 0.16, 0.02, 0], maxParticles=300,
                  material="BlastFire"),
        particles("Core", [0, 0.2, 0], emissionRate=500, duration=0.16, startSpeed=2.2 * s, startLifetime=0.5,
                  startSize=2.4 * s, endSize=1.8 * s, coneAngle=80, radius=0.3, startColor=[1, 0.7, 0.3, 0.7],
                  endColor=[0.9, 0.35, 0.05, 0], maxParticles=90, material="BlastFire"),
        particles("Sparks", [0, 0.1, 0], emissionRate=2000, duration=0.08, startSpeed=15 * s, startLifetime=0.9,
                  startSize=0.18, endSize=0.45, coneAngle=88, radius=0.2, gravityModifier=1.2,
                  startColor=[1, 0.9, 0.5, 1], endColor=[1, 0.45, 0.1, 0], maxParticles=180, material="BlastFire"),
        particles("Soot", [0, 0.6, 0], emissionRate=160, duration=0.2, startSpeed=3.2 * s, startLifetime=1.6,
                  startSize=1.4 * s, endSize=3.0 * s, coneAngle=55, radius=0.5 * s, gravityModifier=-0.25,
                  startColor=[0.12, 0.1, 0.09, 0.7], endColor=[0.2, 0.19, 0.18, 0], maxParticles=40,
                  material="BlastSmoke"),
        particles("Smoke", [0, 0.4, 0], emissionRate=240, duration=0.25, startSpeed=2.6 * s, startLifetime=2.8,
                  startSize=1.1 * s, endSize=3.0, coneAngle=70, radius=0.5 * s, gravityModifier=-0.08,
                  startColor=[0.3, 0.28, 0.25, 0.6], endColor=[0.42, 0.41, 0.4, 0], maxParticles=80,
                  material="BlastSmoke"),
    ]


def burst(name, size, lifetime, extra_children=(), extra_components=()):
    return {
        "name": name,
        "components": [
            {"type": "BlastEffect", "flash": name + "/Flash", "flashTime": 0.6, "lifetime": lifetime},
            {"type": "AudioSource", "clip": "explosion", "playOnAwake": True, "spatial": True, "volume": 1.0,
             "minDistance": 10, "maxDistance": 260},
            {"type": "AlertEmitter", "range": 60, "emitOnEnable": True},
            *extra_components,
        ],
        "children": burst_parts(size) + list(extra_children),
    }


def crate(name, pos, size, yaw):
    w, h, d = size
    return {"name": name, "position": pos, "rotation": [0, yaw, 0], "children": [
        mesh("Box", "Cube", [0, 0, 0], [w, h, d], "AmmoCrate"),
        mesh("BandL", "Cube", [-w * 0.38, 0, 0], [0.04, h + 0.01, d + 0.01], "AmmoCrateEdge"),
        mesh("BandR", "Cube", [w * 0.38, 0, 0], [0.04, h + 0.01, d + 0.01], "AmmoCrateEdge"),
        mesh("Stencil", "Cube", [0, 0, d / 2 + 0.004], [w * 0.4, h * 0.28, 0.01], "Stencil"),
    ]}


def arms_cache():
    """A target: the damage collider "Collider" carries Blast2 and the whole model, so the target
    goes with it and leaves the empty placing object behind."""
    model = [
        crate("Crate1", [-0.45, 0.3, 0], [1.0, 0.6, 0.6], 0),
        crate("Crate2", [0.6, 0.3, 0.1], [1.0, 0.6, 0.6], 8),
        crate("Crate3", [0.05, 0.9, 0.05], [1.0, 0.6, 0.6], -6),
        mesh("Drum", "Cylinder", [1.45, 0.45, -0.35], [0.6, 0.45, 0.6], "FuelDrum"),
        mesh("DrumTop", "Cylinder", [1.45, 0.905, -0.35], [0.5, 0.01, 0.5], "Charred"),
    ]
    return {"name": "ArmsCache", "children": [
        {"name": "Collider", "children": model, "components": [
            {"type": "BoxCollider", "size": [2.6, 1.25, 1.2], "center": [0.45, 0.62, 0]},
            {"type": "Blast2", "explosion": "TargetExplosion", "health": 100},
        ]},
    ]}


def board(name, pos, velocity, spin):
    o = mesh(name, "Cube", pos, [0.7, 0.05, 0.18], "CharredWood")
    o["components"] += [{"type": "Rigidbody", "mass": 3, "drag": 0.1, "angularDrag": 0.2},
                        {"type": "BoxCollider", "size": [1, 1, 1]},
                        {"type": "BlastDebris", "velocity": velocity, "spin": spin}]
    return o


def target_explosion():
    remains = [
        mesh("Scorch", "Cylinder", [0.4, 0.02, 0], [4.2, 0.005, 3.4], "Scorch", shadows=False),
        mesh("Charred1", "Cube", [-0.3, 0.15, 0.1], [0.9, 0.3, 0.55], "Charred", rot=[0, 20, 4]),
        mesh("Charred2", "Cube", [0.8, 0.1, -0.2], [0.7, 0.2, 0.5], "Charred", rot=[6, -35, 0]),
        mesh("DrumWreck", "Cylinder", [1.5, 0.25, -0.5], [0.6, 0.3, 0.6], "Charred", rot=[80, 30, 0]),
        {"name": "Flames", "position": [0.3, 0.3, 0], "rotation": UP, "components": [
            {"type": "ParticleSystem", "looping": False, "duration": 9, "emissionRate": 45, "startSpeed": 1.4,
             "startLifetime": 0.9, "startSize": 0.9, "endSize": 0.3, "coneAngle": 25, "radius": 0.8,
             "gravityModifier": -0.3, "startColor": [1, 0.62, 0.2, 0.9], "endColor": [0.8, 0.15, 0.02, 0],
             "maxParticles": 80, "material": "BlastFire"}]},
        {"name": "Smolder", "position": [0.3, 0.5, 0], "rotation": UP, "components": [
            {"type": "ParticleSystem", "looping": False, "duration": 24, "emissionRate": 9, "startSpeed": 1.1,
             "startLifetime": 4.5, "startSize": 1.0, "endSize": 4.5, "coneAngle": 15, "radius": 0.6,
             "gravityModifier": -0.08, "startColor": [0.16, 0.15, 0.14, 0.7], "endColor": [0.4, 0.4, 0.4, 0],
             "maxParticles": 60, "material": "BlastSmoke"}]},
        {"name": "Embers", "position": [0.3, 0.4, 0],
         "components": [{"type": "Light", "lightType": "Point", "color": [1, 0.45, 0.15, 1], "intensity": 2.2,
                         "range": 7, "shadows": False}]},
        board("Board1", [-0.2, 0.8, 0.2], [-4, 7, 2], [3, 1, 5]),
        board("Board2", [0.6, 0.8, -0.2], [5, 8, -1.5], [-2, 4, 1]),
        board("Board3", [0.1, 1.0, 0], [0.5, 10, -4], [6, -2, 0]),
    ]
    o = burst("TargetExplosion", 1.2, 30, remains)
    o["components"][0].update({"glow": "TargetExplosion/Embers", "glowTime": 14})
    return o


def outputs():
    files = {}
    for name, mat in MATERIALS.items():
        files[os.path.join(ASSETS, "materials", name + ".json")] = mat
    for template in (burst("RocketExplosion", 1.0, 5), burst("VehicleBurst", 1.5, 5), arms_cache(),
                     target_explosion()):
        files[os.path.join(ASSETS, "templates", template["name"] + ".json")] = template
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

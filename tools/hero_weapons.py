#!/usr/bin/env python3
"""Writes the hero's seven weapons as templates, in the order of his inventory (slot n is the n-th):
pistol, rifle, second rifle, rocket launcher, bat, bare-hands melee and gatling gun. Each one is
the game's gun (GameFirearm, so shells that carry a projectile also damage wrecks and targets)
wearing one of the weapon models of tools/models, with a muzzle point and a tracer line.

    python3 tools/hero_weapons.py
"""

import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "templates")

TRACER = {"type": "LineRenderer", "startWidth": 0.04, "endWidth": 0.02,
          "startColor": [1, 0.9, 0.4, 1], "endColor": [1, 0.7, 0.2, 0.6]}

# name, model template (None: bare hands), muzzle z, gun fields
WEAPONS = [
    ("TobbinPistol", "WeaponPistol", 0.17,
     {"damage": 25, "fireRate": 4, "magazine": 12, "ammo": 12, "reloadTime": 1.2, "range": 80, "spread": 0.4,
      "shotSound": "shot_pistol"}),
    ("TobbinRifle", "WeaponRifle1", 0.5,
     {"damage": 20, "fireRate": 8, "magazine": 30, "ammo": 30, "reloadTime": 1.8, "range": 120, "spread": 1.2,
      "automatic": True, "shotSound": "shot_rifle"}),
    ("TobbinRifle2", "WeaponRifle2", 0.6,
     {"damage": 60, "fireRate": 1.5, "magazine": 6, "ammo": 6, "reloadTime": 2.0, "range": 200, "spread": 0.1,
      "shotSound": "shot_rifle2"}),
    ("TobbinBazooka", "WeaponBazooka", 0.72,
     {"damage": 150, "fireRate": 0.8, "magazine": 1, "ammo": 1, "reloadTime": 1.6, "range": 150, "spread": 0.2,
      "shotSound": "shot_rocket", "projectile": "TobbinRocket"}),
    ("TobbinBat", "WeaponStick", 0.6,
     {"damage": 45, "fireRate": 2, "magazine": 0, "range": 2.2, "isMelee": True, "meleeRange": 2.2,
      "shotSound": "swing_bat"}),
    ("TobbinFists", None, 0.0,
     {"damage": 30, "fireRate": 2.5, "magazine": 0, "range": 1.6, "isMelee": True, "meleeRange": 1.6,
      "shotSound": "swing_melee"}),
    ("TobbinGatling", "WeaponGatling", 0.9,
     {"damage": 12, "fireRate": 16, "magazine": 150, "ammo": 150, "reloadTime": 3.0, "range": 110, "spread": 2.5,
      "automatic": True, "shotSound": "shot_minigun"}),
]

ROCKET = {
    "name": "TobbinRocket", "scale": [0.12, 0.12, 0.45],
    "components": [
        {"type": "MeshFilter", "mesh": "Capsule"},
        {"type": "MeshRenderer", "material": {"color": [0.35, 0.4, 0.3, 1], "emission": [0.2, 0.1, 0.0, 1]}},
        {"type": "Projectile", "speed": 45, "lifetime": 5, "explosionRadius": 5, "explosionDamage": 150},
        {"type": "AlertEmitter", "range": 60},
    ],
    "children": [
        {"name": "Flame", "position": [0, 0, -0.6], "scale": [0.6, 0.6, 0.5],
         "components": [{"type": "MeshFilter", "mesh": "Sphere"},
                        {"type": "MeshRenderer", "material": {"color": [1, 0.6, 0.2, 1],
                                                               "emission": [1, 0.5, 0.1, 1]}}]},
    ],
}


def weapon(name, model, muzzle_z, fields):
    gun = {"type": "GameFirearm", **fields}
    children = []
    if model:
        children.append({"name": "Model", "template": model})
        gun["muzzle"] = f"{name}/Muzzle"
        children.append({"name": "Muzzle", "position": [0, 0.03, muzzle_z]})
    if not fields.get("isMelee") and "projectile" not in fields:  # the shot shows as a line
        children.append({"name": "Tracer", "components": [TRACER]})
    return {"name": name, "components": [gun], "children": children}


def write(template):
    with open(os.path.join(OUT, template["name"] + ".json"), "w") as f:
        json.dump(template, f, indent=1)
        f.write("\n")


def main():
    for w in WEAPONS:
        write(weapon(*w))
    write(ROCKET)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the hero's seven weapons as templates, in the order of his inventory (slot n is the n-th):
pistol, rifle, second rifle, rocket launcher, bat, bare-hands melee and gatling gun. Each one is
the game's gun (GameFirearm, so shells that carry a projectile also damage wrecks and targets)
wearing one of the weapon models of tools/models, with a muzzle point and a tracer line. It also
writes the bazooka's rocket and the hand grenade (their burst is tools/blasts.py's RocketExplosion).

    python3 tools/hero_weapons.py
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "models"))
import make_models  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "templates")

TRACER = {"type": "LineRenderer", "startWidth": 0.04, "endWidth": 0.02,
          "startColor": [1, 0.9, 0.4, 1], "endColor": [1, 0.7, 0.2, 0.6]}

# name, model template (None: bare hands), muzzle z, gun fields. Each has its fight: the pistol for
# the first levels (four hits a gangster), the rifle for the street fight at any range, the second
# rifle for picking men off from afar (two hits, slow), the gatling for a crowd close in (a
# gangster in under a second of hits, wide at range), the rocket for groups, caches and the boss,
# the bat and fists for a man at arm's length.
WEAPONS = [
    ("TobbinPistol", "WeaponPistol", 0.17,
     {"damage": 26, "fireRate": 4, "magazine": 12, "ammo": 12, "reloadTime": 1.2, "range": 70, "spread": 0.5,
      "shotSound": "shot_pistol"}),
    ("TobbinRifle", "WeaponRifle1", 0.5,
     {"damage": 22, "fireRate": 9, "magazine": 30, "ammo": 30, "reloadTime": 1.8, "range": 120, "spread": 0.9,
      "automatic": True, "shotSound": "shot_rifle"}),
    ("TobbinRifle2", "WeaponRifle2", 0.6,
     {"damage": 75, "fireRate": 1.2, "magazine": 6, "ammo": 6, "reloadTime": 2.2, "range": 220, "spread": 0.05,
      "shotSound": "shot_rifle2"}),
    ("TobbinBazooka", "WeaponBazooka", 0.72,
     {"damage": 150, "fireRate": 0.6, "magazine": 1, "ammo": 1, "reloadTime": 2.0, "range": 150, "spread": 0.3,
      "shotSound": "shot_rocket", "projectile": "TobbinRocket"}),
    ("TobbinBat", "WeaponStick", 0.6,
     {"damage": 55, "fireRate": 2, "magazine": 0, "range": 2.2, "isMelee": True, "meleeRange": 2.2,
      "shotSound": "swing_bat"}),
    ("TobbinFists", None, 0.0,
     {"damage": 30, "fireRate": 2.5, "magazine": 0, "range": 1.6, "isMelee": True, "meleeRange": 1.6,
      "shotSound": "swing_melee"}),
    ("TobbinGatling", "WeaponGatling", 0.9,
     {"damage": 16, "fireRate": 15, "magazine": 200, "ammo": 200, "reloadTime": 3.0, "range": 90, "spread": 1.3,
      "automatic": True, "shotSound": "shot_minigun"}),
]

# The rocket: the gun launches it with its Projectile (flying on past the aimed distance) and
# RPGbullet bursts it at the first solid thing it touches. On the layer rays pass through, so no
# other shot stops on it; its smoke trail is left in the world behind it.
ROCKET = {
    "name": "TobbinRocket", "layer": 2,
    "components": [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "SphereCollider", "radius": 0.12},
        {"type": "Projectile", "speed": 45, "lifetime": 6, "isGrenade": True},
        {"type": "RPGbullet", "Explosion": "RocketExplosion", "ExplosionRadius": 4.5, "CenterDamage": 150,
         "ShakeIntensity": 100, "ShakeDuration": 0.5, "lifetime": 5,
         # A rocket that bursts by a cache or a car (on the man guarding it) still wrecks it.
         "blastHitsDestructibles": True},
    ],
    "children": [
        {"name": "Body", "scale": [0.12, 0.45, 0.12], "rotation": [90, 0, 0], "layer": 2,
         "components": [{"type": "MeshFilter", "mesh": "Capsule"},
                        {"type": "MeshRenderer", "material": {"color": [0.33, 0.38, 0.26, 1], "smoothness": 0.4}}]},
        {"name": "Warhead", "position": [0, 0, 0.2], "scale": [0.1, 0.1, 0.14], "layer": 2,
         "components": [{"type": "MeshFilter", "mesh": "Sphere"},
                        {"type": "MeshRenderer", "material": {"color": [0.55, 0.12, 0.08, 1], "smoothness": 0.5}}]},
        {"name": "Flame", "position": [0, 0, -0.26], "scale": [0.09, 0.09, 0.14], "layer": 2,
         "components": [{"type": "MeshFilter", "mesh": "Sphere"},
                        {"type": "MeshRenderer", "castShadows": False,
                         "material": {"color": [1, 0.7, 0.25, 1], "emission": [1, 0.6, 0.15, 1], "lit": False}}]},
        {"name": "Glow", "position": [0, 0, -0.4], "layer": 2,
         "components": [{"type": "Light", "lightType": "Point", "color": [1, 0.6, 0.25, 1], "intensity": 1.6,
                         "range": 5, "shadows": False}]},
        # Backwards out of the nozzle: flame first, then a grey trail that hangs and spreads.
        {"name": "Exhaust", "position": [0, 0, -0.3], "rotation": [0, 180, 0], "layer": 2,
         "components": [{"type": "ParticleSystem", "emissionRate": 220, "startColor": [1, 0.75, 0.35, 1],
                         "endColor": [1, 0.3, 0.05, 0], "startSize": 0.35, "endSize": 0.5, "startSpeed": 3,
                         "startLifetime": 0.12, "coneAngle": 6, "radius": 0.02, "maxParticles": 60,
                         "material": "BlastFire"}]},
        {"name": "Trail", "position": [0, 0, -0.35], "rotation": [0, 180, 0], "layer": 2,
         "components": [{"type": "ParticleSystem", "emissionRate": 120, "startColor": [0.42, 0.4, 0.38, 0.75],
                         "endColor": [0.55, 0.55, 0.55, 0], "startSize": 0.35, "endSize": 5, "startSpeed": 0.6,
                         "startLifetime": 1.6, "coneAngle": 12, "radius": 0.03, "gravityModifier": -0.02,
                         "maxParticles": 220, "material": "BlastSmoke"}]},
    ],
}

# The hand grenade: thrown as a body of its own (it flies, bounces and rolls), it bursts on a
# short fuse with the rocket's blast, wider and harder, and its blast also breaks the cars and
# targets it reaches.
GRENADE = {
    "name": "HeroGrenade",
    "components": [
        {"type": "Rigidbody", "mass": 0.4, "drag": 0.05, "angularDrag": 1.2},
        {"type": "SphereCollider", "radius": 0.1},
        {"type": "Projectile", "lifetime": 10},
        {"type": "RPGbullet", "Explosion": "RocketExplosion", "ExplosionRadius": 5.5, "CenterDamage": 220,
         "ShakeIntensity": 110, "ShakeDuration": 0.55, "fuse": 2.2, "lifetime": 8,
         "blastHitsDestructibles": True},
    ],
    "children": [
        {"name": "Shell", "scale": [0.2, 0.2, 0.2],
         "components": [{"type": "MeshFilter", "mesh": "Sphere"},
                        {"type": "MeshRenderer", "material": {"color": [0.2, 0.35, 0.15, 1], "smoothness": 0.3}}]},
        {"name": "Lever", "position": [0, 0.1, 0], "scale": [0.05, 0.06, 0.05],
         "components": [{"type": "MeshFilter", "mesh": "Cube"},
                        {"type": "MeshRenderer", "material": {"color": [0.6, 0.6, 0.55, 1], "smoothness": 0.7}}]},
        # The burning fuse: a small spark that shows where it lies.
        {"name": "Fuse", "position": [0, 0.13, 0], "rotation": [-90, 0, 0],
         "components": [{"type": "ParticleSystem", "emissionRate": 40, "startColor": [1, 0.85, 0.4, 1],
                         "endColor": [1, 0.4, 0.1, 0], "startSize": 0.06, "endSize": 0.3, "startSpeed": 1.2,
                         "startLifetime": 0.25, "coneAngle": 40, "radius": 0.01, "gravityModifier": 0.6,
                         "maxParticles": 30, "material": "BlastFire"}]},
    ],
}


# How each model is held (the clips of tools/clips/make_clips.py for each hold).
HOLDS = {"WeaponPistol": "Pistol", "WeaponRifle1": "Rifle", "WeaponRifle2": "Rifle", "WeaponBazooka": "Launcher",
         "WeaponGatling": "Gatling"}

# The show of a shot by model: the flash's size (m) and light, spent cases, a smoke puff, and
# whether the smoke blows out of the back (a launcher's back blast) rather than the muzzle.
SHOT_SHOW = {
    "WeaponPistol": dict(flash=0.16, light=1.6, shells=True, puff=1),
    "WeaponRifle1": dict(flash=0.26, light=2.0, shells=True, puff=1),
    "WeaponRifle2": dict(flash=0.36, light=2.6, shells=False, puff=5),
    "WeaponGatling": dict(flash=0.3, light=2.2, shells=True, puff=1, spin=1440),
    "WeaponBazooka": dict(flash=0.5, light=3.5, shells=False, puff=24, backblast=True),
}

FLASH_MATERIAL = {"color": [1, 0.82, 0.4, 1], "emission": [1, 0.72, 0.3, 1], "lit": False}
FLASH_CORE = {"color": [1, 0.97, 0.85, 1], "emission": [1, 0.95, 0.8, 1], "lit": False}


def flash(size, light):
    """The muzzle's fire for one frame or three: a hot core, a plume along the barrel, four
    petals round it (the gun turns the whole about the barrel at each shot) and a short light."""
    def part(name, mesh, material, position, scale, rotation=None):
        o = {"name": name, "position": position, "scale": scale,
             "components": [{"type": "MeshFilter", "mesh": mesh},
                            {"type": "MeshRenderer", "castShadows": False, "material": material}]}
        if rotation:
            o["rotation"] = rotation
        return o
    k = size
    children = [
        part("Core", "Sphere", FLASH_CORE, [0, 0, 0.2 * k], [0.35 * k, 0.35 * k, 0.5 * k]),
        part("Plume", "Capsule", FLASH_MATERIAL, [0, 0, 0.55 * k], [0.3 * k, 0.5 * k, 0.3 * k], [90, 0, 0]),
    ]
    for i in range(4):
        children.append(part(f"Petal{i}", "Cube", FLASH_MATERIAL, [0, 0, 0.3 * k], [0.9 * k, 0.07 * k, 0.5 * k],
                             [0, 0, 45 * i]))
    children.append({"name": "Light", "position": [0, 0, 0.3 * k],
                     "components": [{"type": "Light", "lightType": "Point", "color": [1, 0.75, 0.4, 1],
                                     "intensity": light, "range": 3 + 5 * k, "shadows": False}]})
    return {"name": "Flash", "children": children}


def shells(at):
    """Spent brass thrown up and out to the right, falling to the street."""
    return {"name": "Shells", "position": list(at), "rotation": [-50, 90, 0],
            "components": [{"type": "ParticleSystem", "playOnAwake": False, "emissionRate": 0,
                            "startColor": [0.95, 0.75, 0.3, 1], "endColor": [0.8, 0.6, 0.25, 0.8],
                            "startSize": 0.03, "endSize": 1, "startSpeed": 2.6, "startLifetime": 0.6,
                            "coneAngle": 18, "radius": 0.005, "gravityModifier": 1, "maxParticles": 24}]}


def smoke(at, backwards, puff):
    big = puff > 10
    return {"name": "Smoke", "position": list(at), "rotation": [0, 180, 0] if backwards else [0, 0, 0],
            "components": [{"type": "ParticleSystem", "playOnAwake": False, "emissionRate": 0,
                            "startColor": [0.78, 0.76, 0.72, 0.4 if big else 0.3], "endColor": [0.8, 0.8, 0.8, 0],
                            "startSize": 0.5 if big else 0.1, "endSize": 5 if big else 3,
                            "startSpeed": 5 if big else 0.6, "startLifetime": 1.4 if big else 0.5,
                            "coneAngle": 25 if big else 15, "radius": 0.04, "gravityModifier": -0.03,
                            "maxParticles": 80, "material": "BlastSmoke"}]}


def shot_show(model):
    """The children that show a shot of this model: its flash, cases and smoke (the gun finds
    them by name)."""
    show = SHOT_SHOW.get(model)
    if not show:
        return [], {}
    muzzle = make_models.MUZZLES[model]
    flash_at = {"name": "FlashPoint", "position": list(muzzle), "children": [flash(show["flash"], show["light"])]}
    out = [flash_at]
    if show["shells"] and model in make_models.EJECTION:
        out.append(shells(make_models.EJECTION[model]))
    if show.get("backblast"):
        out.append(smoke((0.0, 0.11, -0.66), True, show["puff"]))
    else:
        out.append(smoke(muzzle, False, show["puff"]))
    extra = {"smokePuff": show["puff"]}
    if show.get("spin"):  # the barrels turn while it fires
        extra["spinSpeed"] = show["spin"]
    return out, extra


def weapon(name, model, muzzle_z, fields):
    """A hero's gun: the model, the muzzle point (at the model's own muzzle, which wins over
    the table's muzzle_z when the model has one), the tracer and the shot's show."""
    gun = {"type": "GameFirearm", **fields}
    children = []
    if model:
        children.append({"name": "Model", "template": model})
        gun["muzzle"] = f"{name}/Muzzle"
        at = list(make_models.MUZZLES.get(model, (0.0, 0.03, muzzle_z)))
        children.append({"name": "Muzzle", "position": at})
        gun["hold"] = HOLDS.get(model, "Pistol")
        show, extra = shot_show(model)
        children += show
        gun.update(extra)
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
    write(GRENADE)


if __name__ == "__main__":
    main()

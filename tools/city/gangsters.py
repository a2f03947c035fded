#!/usr/bin/env python3
"""The gangsters of the twelve levels: their templates (assets/templates/Gangster*.json), made from
the framework's enemy, and the gangs the levels draw them from. Each gang has looks of its own
(the figures of tools/models/make_models.py, run it first); it also writes the gangs' list,
assets/data/gangs.json, for the game and its tests.

    python3 tools/city/gangsters.py
"""

import copy
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
sys.path.insert(0, os.path.join(HERE, ".."))
import hero_weapons  # noqa: E402

# Each gang's templates: (template, look of tools/models, holds his pistol in one hand).
GANG_LOOKS = {
    "street": [("Gangster", "GangsterLookStreet1", False), ("Gangster2", "GangsterLookStreet2", True),
               ("Gangster3", "GangsterLookStreet3", True)],
    "redhand": [("Gangster4", "GangsterLookRedhand1", False), ("GangsterRedhand2", "GangsterLookRedhand2", True),
                ("GangsterRedhand3", "GangsterLookRedhand3", False)],
    "smugglers": [("GangsterSmuggler1", "GangsterLookSmuggler1", False),
                  ("GangsterSmuggler2", "GangsterLookSmuggler2", False),
                  ("GangsterSmuggler3", "GangsterLookSmuggler3", True)],
    "bikers": [("GangsterBiker1", "GangsterLookBiker1", True), ("GangsterBiker2", "GangsterLookBiker2", False),
               ("GangsterBiker3", "GangsterLookBiker3", True)],
    "boss": [("GangsterBoss", "GangsterLookBoss", False)],
}
# The gangs a level may draw its fighters from, by the templates that make each gang.
GANGS = {gang: [t for t, _, _ in looks] for gang, looks in GANG_LOOKS.items()}
# The templates the levels drew from before the gangs had looks of their own.
LOOKS = ["Gangster", "Gangster2", "Gangster3", "Gangster4"]


# The gangsters' defaults; each level sets how hard its own are (tools/city/levels.py DIFFICULTY).
GANGSTER_BRAIN = {"viewRange": 24, "viewAngle": 120, "fireDistance": 16, "reactionTime": 0.9, "accuracy": 5}
GANGSTER_PISTOL = {
    "name": "GangsterPistol",
    "components": [
        {"type": "Firearm", "damage": 12, "fireRate": 1.2, "magazine": 12, "ammo": 12, "reloadTime": 1.6,
         "range": 50, "spread": 1.5, "shotSound": "shot_pistol", "muzzle": "GangsterPistol/Muzzle"},
    ],
    "children": [
        {"name": "Model", "template": "WeaponPistol"},
        {"name": "Muzzle", "position": [0, 0.03, 0.17]},
        {"name": "Tracer",
         "components": [{"type": "LineRenderer", "startWidth": 0.03, "endWidth": 0.015,
                         "startColor": [1, 0.85, 0.4, 0.9], "endColor": [1, 0.6, 0.2, 0.4]}]},
    ],
}


def gangster_pistol():
    """The gangsters' pistol with its shot's show (the flash, the cases, the smoke)."""
    gun = copy.deepcopy(GANGSTER_PISTOL)
    show, extra = hero_weapons.shot_show("WeaponPistol")
    gun["components"][0].update(extra)
    gun["children"] += show
    return gun


def gangster_templates():
    """The framework enemy made a gangster of the game: his health reports his death to the level."""
    with open(os.path.join(ASSETS, "templates", "Enemy.json"), encoding="utf-8") as f:
        enemy = json.load(f)
    out = {"GangsterPistol": gangster_pistol()}
    for name, look, one_handed in (entry for looks in GANG_LOOKS.values() for entry in looks):
        t = copy.deepcopy(enemy)
        t["name"] = name
        # A red dot on the radar while he lives.
        t["components"].append({"type": "MapMarker", "markerSprite": "MapIconEnemy", "markerSize": 11, "drawOrder": 3,
                                "hideWhenDead": True})
        for c in t["components"]:
            if c["type"] == "Health":
                c["type"] = "GameHealth"
            if c["type"] == "Loadout":
                c["weaponKinds"] = ["GangsterPistol"]
            if c["type"] == "EnemyBrain":
                # Street gangsters, not soldiers: they notice the hero close by (or his gunfire, which
                # carries further), take a moment to react and miss a fair share of their shots, so
                # a new player can read the briefing, learn the controls and still win a fight.
                c.update(GANGSTER_BRAIN)
            if c["type"] == "Animator":
                # Their own controller: on foot, the clips of each hold.
                c["controller"] = "enemy"
            if c["type"] == "BodyMotor" and one_handed:
                c["oneHanded"] = True
        # The body lies where he fell for 5 s, then goes.
        t["components"].append({"type": "EnemyWrapper"})
        for child in t["children"]:
            if child["name"] == "Look":
                child["template"] = look
            for c in child.get("components", []):
                # Paths inside the template start at its root.
                for key, value in list(c.items()):
                    if isinstance(value, str) and value.startswith("Enemy/"):
                        c[key] = name + value[len("Enemy"):]
        for c in t["components"]:
            for key, value in list(c.items()):
                if isinstance(value, str) and value.startswith("Enemy/"):
                    c[key] = name + value[len("Enemy"):]
        out[name] = t
    return out


def main():
    for name, t in gangster_templates().items():
        with open(os.path.join(ASSETS, "templates", name + ".json"), "w", encoding="utf-8") as f:
            json.dump(t, f, indent=1)
            f.write("\n")
    with open(os.path.join(ASSETS, "data", "gangs.json"), "w", encoding="utf-8") as f:
        json.dump(GANGS, f, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

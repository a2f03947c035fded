#!/usr/bin/env python3
"""Makes the city's pedestrians on the humanoid rig of tools/models/make_models.py: six looks
(body size and build, skin, clothes colours, hair) and, for each look, a waypoint walker and a
wanderer template.

Writes assets/templates/PedestrianLook0..5.json (the dressed rig with its ragdoll, no animator of
its own),
assets/templates/Walker0..5.json and Wanderer0..5.json (the behaviour objects that carry a look as
their child "Look") and assets/materials/Ped*.json.

A pedestrian's root is its body: on layer 19 and tagged "Human", with a capsule, a rigid body
(kinematic for walkers, which follow their navigation agent; dynamic for wanderers, which the
character motor drives), a navigation agent, the animator (which poses the look's bones and hands
the root motion to the walking component), the reaction `CivillianAI` and a footstep source.
Its child "ReactionZone" is the trigger the hero walks into to make it react; it lies on layer 2
so rays and the hero's detector pass it by.

    python3 tools/population/pedestrians.py            writes the files
    python3 tools/population/pedestrians.py --check    fails if the files differ from what it makes
"""

import copy
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "models"))
import make_models as mm  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

PEDESTRIAN_LAYER = 19
ZONE_LAYER = 2  # rays and the hero's detector volume pass it by
REACTION_RADIUS = 2.2

MATERIALS = {
    # Skin tones.
    "PedSkinLight": {"color": [0.96, 0.78, 0.65, 1], "smoothness": 0.3},
    "PedSkinTan": {"color": [0.8, 0.58, 0.42, 1], "smoothness": 0.3},
    "PedSkinBrown": {"color": [0.55, 0.36, 0.24, 1], "smoothness": 0.3},
    "PedSkinDark": {"color": [0.33, 0.21, 0.15, 1], "smoothness": 0.3},
    # Hair.
    "PedHairBlack": {"color": [0.06, 0.05, 0.05, 1], "smoothness": 0.4},
    "PedHairBlond": {"color": [0.86, 0.7, 0.38, 1], "smoothness": 0.35},
    "PedHairRed": {"color": [0.62, 0.24, 0.1, 1], "smoothness": 0.35},
    "PedHairGrey": {"color": [0.7, 0.7, 0.72, 1], "smoothness": 0.3},
    "PedHairBrown": {"color": [0.33, 0.2, 0.11, 1], "smoothness": 0.35},
    # Tops.
    "PedShirtTeal": {"color": [0.1, 0.55, 0.58, 1], "smoothness": 0.25},
    "PedShirtMustard": {"color": [0.85, 0.66, 0.16, 1], "smoothness": 0.25},
    "PedShirtWhite": {"color": [0.92, 0.92, 0.9, 1], "smoothness": 0.2},
    "PedShirtCoral": {"color": [0.93, 0.42, 0.38, 1], "smoothness": 0.25},
    "PedShirtNavy": {"color": [0.13, 0.18, 0.36, 1], "smoothness": 0.25},
    "PedShirtGreen": {"color": [0.3, 0.5, 0.22, 1], "smoothness": 0.25},
    # Bottoms and shoes.
    "PedJeans": {"color": [0.2, 0.3, 0.5, 1], "smoothness": 0.15},
    "PedKhaki": {"color": [0.64, 0.56, 0.4, 1], "smoothness": 0.15},
    "PedCharcoal": {"color": [0.2, 0.2, 0.22, 1], "smoothness": 0.15},
    "PedSkirtPlum": {"color": [0.45, 0.16, 0.36, 1], "smoothness": 0.2},
    "PedShoeBrown": {"color": [0.35, 0.2, 0.1, 1], "smoothness": 0.4},
    "PedShoeWhite": {"color": [0.9, 0.9, 0.88, 1], "smoothness": 0.3},
}

# name: height factor, build (girth of torso, hips and thighs), skin, top, bottom, shoes, hair
# colour, hair style ("short", "long", "bun", "bald", "cap").
LOOKS = [
    (1.0, 1.0, "PedSkinLight", "PedShirtTeal", "PedJeans", "Shoe", "PedHairBrown", "short"),
    (0.94, 0.92, "PedSkinTan", "PedShirtCoral", "skirt", "PedShoeWhite", "PedHairBlack", "long"),
    (1.05, 1.18, "PedSkinDark", "PedShirtMustard", "PedCharcoal", "PedShoeBrown", "PedHairBlack", "bald"),
    (0.9, 0.95, "PedSkinLight", "PedShirtWhite", "PedKhaki", "PedShoeBrown", "PedHairRed", "bun"),
    (1.03, 1.08, "PedSkinBrown", "PedShirtNavy", "PedJeans", "PedShoeWhite", "PedHairGrey", "short"),
    (0.97, 1.0, "PedSkinTan", "PedShirtGreen", "PedKhaki", "Shoe", "PedHairBlond", "cap"),
]


def walk(o):
    yield o
    for c in o.get("children", []):
        yield from walk(c)


def recolour(o, table):
    for n in walk(o):
        for c in n.get("components", []):
            if c.get("type") == "MeshRenderer" and c.get("material") in table:
                c["material"] = table[c["material"]]


def widen(o, name, factor):
    n = mm.find(o, name)
    s = n.get("scale", [1, 1, 1])
    n["scale"] = mm.vec([s[0] * factor, s[1], s[2] * factor])


def look(index):
    height, build, skin, top, bottom, shoes, hair, style = LOOKS[index]
    name = f"PedestrianLook{index}"
    gadgets = [mm.gadget(0)] if style == "cap" else []
    o = mm.humanoid(name, top, gadgets)
    # The pedestrian's root carries the animator; the look is the dressed rig with its limp body.
    o["components"] = [c for c in o["components"] if c["type"] != "Animator"]
    skirt = bottom == "skirt"
    recolour(o, {"Skin": skin, "Hair": hair, "Sleeve": top, "Shoe": shoes,
                 "Trousers": skin if skirt else bottom})
    if skirt:
        # Bare legs under a skirt that flares from the hips; the pelvis takes the skirt's colour.
        recolour(mm.find(o, "pelvisMesh"), {skin: "PedSkirtPlum"})
        hips = mm.find(o, "hips")
        hips["children"].insert(1, mm.shape("skirtMesh", "Cylinder", "PedSkirtPlum", (0, -0.12, 0),
                                            (0.4, 0.14, 0.3)))
    for part in ("torsoMesh", "pelvisMesh", "thighMesh"):
        for n in walk(o):
            if n["name"] == part:
                s = n.get("scale", [1, 1, 1])
                n["scale"] = mm.vec([s[0] * build, s[1], s[2] * build])
    head = mm.find(o, "head")
    hair_parts = [c for c in head["children"] if c["name"] in ("hairMesh", "hairBackMesh")]
    if style in ("bald", "cap"):
        for c in hair_parts:
            head["children"].remove(c)
        if style == "cap":  # short hair showing under the cap at the back
            head["children"].insert(2, mm.shape("hairBackMesh", "Sphere", hair, (0, 0.13, -0.045), (0.23, 0.18, 0.19)))
    elif style == "long":
        head["children"].insert(2, mm.shape("hairLongMesh", "Capsule", hair, (0, 0.05, -0.07), (0.25, 0.2, 0.14)))
    elif style == "bun":
        head["children"].insert(2, mm.shape("bunMesh", "Sphere", hair, (0, 0.29, -0.09), (0.11, 0.1, 0.11)))
    if height != 1.0:
        o["scale"] = mm.vec([height] * 3)
    return o


def body(name, index, kinematic):
    """The parts every pedestrian has, whichever way it walks."""
    return {
        "name": name, "tag": "Human", "layer": PEDESTRIAN_LAYER,
        "components": [
            {"type": "Rigidbody", "mass": 65, "isKinematic": kinematic},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "NavMeshAgent", "speed": 1.1, "acceleration": 6, "angularSpeed": 240, "radius": 0.35,
             "height": 1.8, "stoppingDistance": 0.6, "obstacleAvoidanceType": 2},
            {"type": "AudioSource", "playOnAwake": False, "spatial": True, "minDistance": 2, "maxDistance": 30,
             "volume": 0.6},
        ],
        "children": [
            {"name": "Look", "template": f"PedestrianLook{index}"},
            {"name": "ReactionZone", "layer": ZONE_LAYER, "position": [0, 0.9, 0],
             "components": [{"type": "SphereCollider", "radius": REACTION_RADIUS, "isTrigger": True}]},
        ],
    }


def walker(index):
    o = body(f"Walker{index}", index, kinematic=True)
    o["components"] += [
        {"type": "Animator", "controller": "pedestrian"},
        # Walkers keep to the blocks round them: waypoints within 80 m come first.
        {"type": "npcIndividual", "usualSpeed": 1.0 - 0.04 * index, "limitRange": True, "range": 80},
        {"type": "CivillianAI"},
    ]
    return o


def wanderer(index):
    o = body(f"Wanderer{index}", index, kinematic=False)
    o["components"] += [
        {"type": "Animator", "controller": "grounded"},
        {"type": "ThirdPersonCharacter", "m_GroundCheckDistance": 0.3, "m_MoveSpeedMultiplier": 0.75,
         "m_StepInterval": 0.35, "footsSoundActive": True,
         "m_FootstepSounds": [f"footstep_{k}" for k in range(1, 5)]},
        {"type": "AICharacterControl", "playerRoot": f"Wanderer{index}/Look",
         "deathSoundClips": [f"cry_{k}" for k in range(1, 4)]},
        {"type": "CivillianAI"},
    ]
    # The spawner sends wanderers into the city: far from the hero and unseen, one goes again.
    o["children"].append({"name": "Despawner", "layer": 19, "components": [
        {"type": "DistanceDespawner", "clearDistance": 150, "unseenBeyond": 320, "myRoot": f"Wanderer{index}",
         "myBody": f"Wanderer{index}/Look/hips/spine/torsoMesh", "human": True}]})
    return o


def files():
    out = {}
    for name, m in MATERIALS.items():
        out[os.path.join("materials", name + ".json")] = m
    for i in range(len(LOOKS)):
        out[os.path.join("templates", f"PedestrianLook{i}.json")] = look(i)
        out[os.path.join("templates", f"Walker{i}.json")] = walker(i)
        out[os.path.join("templates", f"Wanderer{i}.json")] = wanderer(i)
    return out


WALKERS = [f"Walker{i}" for i in range(len(LOOKS))]
WANDERERS = [f"Wanderer{i}" for i in range(len(LOOKS))]


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, data in sorted(files().items()):
        path = os.path.join(ASSETS, rel)
        text = json.dumps(data, indent=1) + "\n"
        if check:
            try:
                with open(path) as f:
                    if f.read() != text:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
            continue
        with open(path, "w") as f:
            f.write(text)
    if check and stale:
        print("out of date (run tools/population/pedestrians.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

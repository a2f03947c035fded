#!/usr/bin/env python3
"""Makes the character and weapon models of the game from primitives: the humanoid rig, the five
playable characters, the hero's look, the six weapons, their materials and the torso mesh.

Writes assets/templates/{Humanoid,Character0..4,HeroLook,Weapon*}.json, assets/materials/*.json
and assets/meshes/HumanoidTorso.json.

The rig is a tree of plain objects named after its bones (the names and joints the clips of
tools/clips/make_clips.py are made for):

    Humanoid ─ hips ─┬─ spine ─┬─ head ─ headPoint
                     │         ├─ upperArmL ─ lowerArmL ─ handL ─ weaponPointL
                     │         └─ upperArmR ─ lowerArmR ─ handR ─ weaponPointR
                     ├─ upperLegL ─ lowerLegL ─ footL
                     └─ upperLegR ─ lowerLegR ─ footR

Each bone's origin sits on its joint; at rest the figure stands facing +z, 1.9 m to the top of its
hair, with its feet on y = 0 and its limbs hanging along -y. The animator writes the bones' local
position, rotation and scale, so every shape sits on a child of its bone (named "...Mesh"), offset
and scaled there, and bones keep scale 1.

The torso, hips/spine/torsoMesh, is the one renderer that shows the body material: a character is
its body material and its accessory. The accessories GadgetN sit on head/headPoint, the point at
the middle of the head. Weapons put their grip at the origin with the barrel along +z; the hands'
weapon points turn that +z along the arm, so a gun points where the arm points.

Every figure carries its ragdoll (add_ragdoll): on each main bone (hips, spine, head, the upper
and lower arms and legs) a switched-off kinematic Rigidbody, a switched-off capsule and a
switched-off joint to the part above (cone-twist at the neck, shoulders, hips and waist, hinges at
the elbows and knees), with the joint's zero at the rig's rest pose, and a Ragdoll component on
the root that lets them go at a death. Another generator that builds a figure on this rig imports
this file and passes its tree through add_ragdoll (humanoid() already does).

The playable characters and the hero's look are written out in full rather than as overrides of
Humanoid, because a template placed in another file can change only the components of its root:
the body material and the accessory live deeper down.

    python3 tools/models/make_models.py            writes the files
    python3 tools/models/make_models.py --check    fails if the files differ from what it makes
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

# ---- Materials ----

MATERIALS = {
    # The figure.
    "Skin": {"color": [0.94, 0.73, 0.58, 1], "smoothness": 0.3},
    "Hair": {"color": [0.24, 0.15, 0.09, 1], "smoothness": 0.35},
    "EyeWhite": {"color": [0.97, 0.97, 0.96, 1], "smoothness": 0.7},
    "Pupil": {"color": [0.07, 0.08, 0.11, 1], "smoothness": 0.9},
    "Mouth": {"color": [0.55, 0.22, 0.2, 1], "smoothness": 0.2},
    "Sleeve": {"color": [0.93, 0.93, 0.9, 1], "smoothness": 0.2},
    "Trousers": {"color": [0.19, 0.25, 0.37, 1], "smoothness": 0.15},
    "Shoe": {"color": [0.13, 0.13, 0.15, 1], "smoothness": 0.4},
    "Sole": {"color": [0.92, 0.91, 0.88, 1], "smoothness": 0.2},
    # The body materials, one per playable character, and a plain one for the bare rig.
    "BodyPlain": {"color": [0.62, 0.64, 0.68, 1], "smoothness": 0.25},
    "Body0": {"color": [0.12, 0.42, 0.88, 1], "smoothness": 0.3},
    "Body1": {"color": [0.86, 0.16, 0.16, 1], "smoothness": 0.3},
    "Body2": {"color": [0.13, 0.64, 0.38, 1], "smoothness": 0.3},
    "Body3": {"color": [0.97, 0.6, 0.1, 1], "smoothness": 0.3},
    "Body4": {"color": [0.54, 0.26, 0.8, 1], "smoothness": 0.3},
    # The accessories.
    "CapFabric": {"color": [0.95, 0.95, 0.93, 1], "smoothness": 0.2},
    "CapBrim": {"color": [0.1, 0.2, 0.45, 1], "smoothness": 0.25},
    "HeadphoneShell": {"color": [0.1, 0.1, 0.12, 1], "smoothness": 0.7},
    "HeadphoneAccent": {"color": [0.2, 0.9, 0.85, 1], "smoothness": 0.5,
                        "emission": [0.05, 0.25, 0.24, 1]},
    "Bandana": {"color": [0.98, 0.84, 0.16, 1], "smoothness": 0.15},
    "Lens": {"color": [0.04, 0.05, 0.07, 1], "smoothness": 0.95},
    "GoldFrame": {"color": [0.86, 0.68, 0.25, 1], "smoothness": 0.8},
    "HardHat": {"color": [0.99, 0.8, 0.12, 1], "smoothness": 0.55},
    # The weapons.
    "GunMetal": {"color": [0.17, 0.18, 0.2, 1], "smoothness": 0.65},
    "Steel": {"color": [0.6, 0.62, 0.66, 1], "smoothness": 0.75},
    "Polymer": {"color": [0.08, 0.08, 0.09, 1], "smoothness": 0.3},
    "Wood": {"color": [0.58, 0.35, 0.17, 1], "smoothness": 0.35},
    "LightWood": {"color": [0.82, 0.62, 0.38, 1], "smoothness": 0.3},
    "GripTape": {"color": [0.12, 0.1, 0.1, 1], "smoothness": 0.1},
    "Olive": {"color": [0.34, 0.39, 0.2, 1], "smoothness": 0.3},
    "Brass": {"color": [0.85, 0.66, 0.27, 1], "smoothness": 0.8},
    "WarningRed": {"color": [0.82, 0.16, 0.1, 1], "smoothness": 0.4},
    "ScopeGlass": {"color": [0.25, 0.55, 0.75, 1], "smoothness": 0.95,
                   "emission": [0.05, 0.12, 0.18, 1]},
}

# ---- Objects ----


def num(v):
    v = round(float(v), 4)
    return 0.0 if v == 0 else v


def vec(v):
    return [num(x) for x in v]


def node(name, position=None, rotation=None, scale=None, components=None, children=None, active=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if position is not None and any(position):
        o["position"] = vec(position)
    if rotation is not None and any(rotation):
        o["rotation"] = vec(rotation)
    if scale is not None:
        o["scale"] = vec(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def shape(name, mesh, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None, shadows=True):
    renderer = {"type": "MeshRenderer", "material": material}
    if not shadows:
        renderer["castShadows"] = False
    return node(name, position, rotation, scale,
                [{"type": "MeshFilter", "mesh": mesh}, renderer])


def limb(prefix, length, diameter, material, joint=None):
    """A round limb segment from the bone's joint down to the next: a cylinder and a ball at the
    joint, so the bend stays closed whichever way it turns."""
    parts = [shape(prefix + "Mesh", "Cylinder", material, (0, -length / 2, 0),
                   (diameter, length / 2, diameter))]
    if joint:
        parts.append(shape(prefix + "JointMesh", "Sphere", material, (0, 0, 0), (joint, joint, joint)))
    return parts


# ---- The torso mesh ----

# Rings from the waist up to the neck in the spine's space: height, half width, half depth.
TORSO_RINGS = [
    (-0.09, 0.138, 0.094),
    (0.00, 0.136, 0.094),
    (0.10, 0.141, 0.099),
    (0.22, 0.152, 0.107),
    (0.32, 0.161, 0.111),
    (0.40, 0.169, 0.107),
    (0.45, 0.166, 0.097),
    (0.49, 0.142, 0.084),
    (0.515, 0.098, 0.066),
    (0.527, 0.052, 0.046),
]
TORSO_SEGMENTS = 32
TORSO_ROUNDNESS = 2.7  # superellipse exponent: 2 is an ellipse, higher is squarer


def torso_mesh():
    vertices, triangles = [], []
    n = TORSO_SEGMENTS
    e = 2.0 / TORSO_ROUNDNESS

    def curve(c):
        return math.copysign(abs(c) ** e, c)

    for y, a, b in TORSO_RINGS:
        for s in range(n):
            t = 2 * math.pi * s / n
            # The chest fills out a little towards the front, the back stays flatter.
            depth = b * (1.06 if math.cos(t) > 0 else 0.94)
            vertices.append((a * curve(math.sin(t)), y, depth * curve(math.cos(t))))
    for r in range(len(TORSO_RINGS) - 1):
        for s in range(n):
            p, p1 = r * n + s, r * n + (s + 1) % n
            q, q1 = p + n, p1 + n
            # Around, then up: clockwise seen from outside, like the generated primitives.
            triangles += [p, p1, q1, p, q1, q]
    bottom = len(vertices)
    vertices.append((0, TORSO_RINGS[0][0], 0))
    top = len(vertices)
    vertices.append((0, TORSO_RINGS[-1][0] + 0.006, 0))
    last = (len(TORSO_RINGS) - 1) * n
    for s in range(n):
        triangles += [bottom, (s + 1) % n, s]
        triangles += [top, last + s, last + (s + 1) % n]
    return {"vertices": [num(c) for v in vertices for c in v], "triangles": triangles}


# ---- The rig ----

BONE_NAMES = ["hips", "spine", "head", "upperArmL", "lowerArmL", "handL", "upperArmR", "lowerArmR",
              "handR", "upperLegL", "lowerLegL", "footL", "upperLegR", "lowerLegR", "footR"]


def arm(side, sx):
    hand = node("hand" + side, (0, -0.26, 0), children=[
        shape("palmMesh", "Sphere", "Skin", (0, -0.055, 0.004), (0.07, 0.115, 0.092)),
        shape("thumbMesh", "Sphere", "Skin", (-sx * 0.012, -0.035, 0.04), (0.03, 0.06, 0.03), (-25, 0, 0)),
        # A gun's +z turned along the arm: it points where the arm points, upright when the arm
        # is raised forward.
        node("weaponPoint" + side, (0, -0.065, 0.0), (90, 0, 0)),
    ])
    lower = node("lowerArm" + side, (0, -0.28, 0),
                 children=limb("forearm", 0.24, 0.086, "Skin", joint=0.094) + [hand])
    upper = node("upperArm" + side, (sx * 0.2, 0.45, 0), children=[
        shape("shoulderMesh", "Sphere", "Sleeve", (0, -0.01, 0), (0.126, 0.126, 0.126)),
        shape("sleeveMesh", "Cylinder", "Sleeve", (0, -0.075, 0), (0.12, 0.075, 0.12)),
        shape("upperArmMesh", "Cylinder", "Skin", (0, -0.14, 0), (0.1, 0.14, 0.1)),
        lower,
    ])
    return upper


def leg(side, sx):
    foot = node("foot" + side, (0, -0.45, 0), children=[
        shape("shoeMesh", "Capsule", "Shoe", (0, 0.0, 0.045), (0.124, 0.14, 0.1), (90, 0, 0)),
        shape("soleMesh", "Capsule", "Sole", (0, -0.036, 0.045), (0.126, 0.142, 0.03), (90, 0, 0)),
        shape("collarMesh", "Cylinder", "Shoe", (0, 0.03, -0.005), (0.13, 0.035, 0.13)),
    ])
    lower = node("lowerLeg" + side, (0, -0.45, 0),
                 children=limb("shin", 0.43, 0.138, "Trousers", joint=0.15) + [foot])
    return node("upperLeg" + side, (sx * 0.1, -0.05, 0),
                children=limb("thigh", 0.45, 0.168, "Trousers", joint=0.168) + [lower])


def head():
    face = [
        shape("neckMesh", "Cylinder", "Skin", (0, 0.02, 0), (0.09, 0.05, 0.09)),
        shape("headMesh", "Sphere", "Skin", (0, 0.16, 0), (0.23, 0.26, 0.24)),
        shape("hairMesh", "Sphere", "Hair", (0, 0.215, -0.014), (0.246, 0.2, 0.25)),
        shape("hairBackMesh", "Sphere", "Hair", (0, 0.15, -0.04), (0.232, 0.22, 0.2)),
        shape("noseMesh", "Sphere", "Skin", (0, 0.14, 0.116), (0.034, 0.046, 0.04)),
        shape("mouthMesh", "Cube", "Mouth", (0, 0.088, 0.1), (0.05, 0.01, 0.012), shadows=False),
        shape("earLMesh", "Sphere", "Skin", (-0.115, 0.15, -0.005), (0.035, 0.06, 0.045)),
        shape("earRMesh", "Sphere", "Skin", (0.115, 0.15, -0.005), (0.035, 0.06, 0.045)),
    ]
    for side, sx in (("L", -1), ("R", 1)):
        face.append(shape("eye" + side + "Mesh", "Sphere", "EyeWhite", (sx * 0.047, 0.175, 0.098),
                          (0.048, 0.052, 0.04), shadows=False))
        face.append(shape("pupil" + side + "Mesh", "Sphere", "Pupil", (sx * 0.047, 0.173, 0.114),
                          (0.026, 0.03, 0.016), shadows=False))
    return node("head", (0, 0.5, 0), children=face + [node("headPoint", (0, 0.16, 0))])


def humanoid(name="Humanoid", body="BodyPlain", gadgets=(), controller="hero"):
    spine = node("spine", (0, 0.1, 0), children=[
        shape("torsoMesh", "HumanoidTorso", body),
        head(),
        arm("L", -1),
        arm("R", 1),
    ])
    hips = node("hips", (0, 1.0, 0), children=[
        shape("pelvisMesh", "Capsule", "Trousers", (0, -0.03, 0), (0.35, 0.1, 0.21)),
        spine,
        leg("L", -1),
        leg("R", 1),
    ])
    root = node(name, components=[{"type": "Animator", "controller": controller}], children=[hips])
    head_point = find(root, "headPoint")
    if gadgets:
        head_point["children"] = list(gadgets)
    return add_ragdoll(root)


# ---- The ragdoll: a body, a capsule and a joint on each main bone ----

# The layer of the limp parts (the Ragdoll component's default), apart from the standing characters'
# capsules (10) and the pedestrians (19).
RAGDOLL_LAYER = 11

# bone: mass (kg), capsule (radius, height end to end, direction 0/1/2 = x/y/z, centre in the bone),
# joint to the part above. The capsules meet at the joints and keep clear of the parts they are not
# jointed to in the rest pose (the hands hang above the thighs, the arms beside the chest), so a
# body that goes limp starts with no part inside another. The hand and the foot ride on the forearm
# and the shin, whose capsules reach over them.
#
# Cone-twist joints: `axis` along the limb, the swing limits about `swing` (forward and back) and
# across (sideways), the twist about the limb; `centre` turns the middle of the cone away from the
# rest pose (the arms' cone leans forward and out, where arms reach; the legs' forward), Euler
# degrees like the clips'. Hinges: elbows bend with a negative turn about x, knees with a positive.
RAGDOLL_PARTS = [
    ("hips", 11.0, (0.1, 0.3, 0, (0, -0.03, 0)), None),
    ("spine", 20.0, (0.14, 0.56, 1, (0, 0.24, 0)),
     {"type": "ConeTwistJoint", "axis": (0, 1, 0), "swing": (1, 0, 0), "limits": (35, 22, 25)}),
    ("head", 5.0, (0.11, 0.26, 1, (0, 0.17, 0)),
     {"type": "ConeTwistJoint", "axis": (0, 1, 0), "swing": (1, 0, 0), "limits": (40, 30, 45)}),
    ("upperArmL", 2.5, (0.055, 0.3, 1, (0, -0.14, 0)),
     {"type": "ConeTwistJoint", "axis": (0, -1, 0), "swing": (1, 0, 0), "limits": (75, 75, 40),
      "centre": (-40, 0, -30)}),
    ("lowerArmL", 2.0, (0.045, 0.3, 1, (0, -0.15, 0)),
     {"type": "HingeJoint", "axis": (1, 0, 0), "limits": (-140, 2)}),
    ("upperArmR", 2.5, (0.055, 0.3, 1, (0, -0.14, 0)),
     {"type": "ConeTwistJoint", "axis": (0, -1, 0), "swing": (1, 0, 0), "limits": (75, 75, 40),
      "centre": (-40, 0, 30)}),
    ("lowerArmR", 2.0, (0.045, 0.3, 1, (0, -0.15, 0)),
     {"type": "HingeJoint", "axis": (1, 0, 0), "limits": (-140, 2)}),
    ("upperLegL", 8.0, (0.08, 0.45, 1, (0, -0.225, 0)),
     {"type": "ConeTwistJoint", "axis": (0, -1, 0), "swing": (1, 0, 0), "limits": (65, 35, 30),
      "centre": (-25, 0, -8)}),
    ("lowerLegL", 5.0, (0.065, 0.5, 1, (0, -0.25, 0)),
     {"type": "HingeJoint", "axis": (1, 0, 0), "limits": (-2, 140)}),
    ("upperLegR", 8.0, (0.08, 0.45, 1, (0, -0.225, 0)),
     {"type": "ConeTwistJoint", "axis": (0, -1, 0), "swing": (1, 0, 0), "limits": (65, 35, 30),
      "centre": (-25, 0, 8)}),
    ("lowerLegR", 5.0, (0.065, 0.5, 1, (0, -0.25, 0)),
     {"type": "HingeJoint", "axis": (1, 0, 0), "limits": (-2, 140)}),
]
# Some air resistance and a good deal of damping in the joints, so a body falls as a body and
# stops instead of rocking.
RAGDOLL_DRAG = 0.05
RAGDOLL_ANGULAR_DRAG = 2.0
# Round capsules would roll on along the ground for ever: they resist rolling a little.
RAGDOLL_ROLLING_FRICTION = 0.05


def _path_to(o, name, path=()):
    path = path + (o["name"],)
    if o["name"] == name:
        return path
    for c in o.get("children", []):
        f = _path_to(c, name, path)
        if f:
            return f
    return None


def add_ragdoll(figure):
    """Gives a figure on the humanoid rig (the tree humanoid() makes, under any root name) its
    ragdoll: a switched-off kinematic Rigidbody, a switched-off CapsuleCollider and a switched-off
    joint to the part above on each main bone, and the Ragdoll component on the root that switches them. Any
    template on the rig gets the same limp body by passing its tree through this; the tree must
    still hold the rig's bones at their rest places. humanoid() already calls it; a figure that has
    its ragdoll is returned unchanged. Returns the figure."""
    if any(c.get("type") == "Ragdoll" for c in figure.get("components", [])):
        return figure
    names = [p[0] for p in RAGDOLL_PARTS]
    for bone, mass, (radius, height, direction, centre), joint in RAGDOLL_PARTS:
        o = find(figure, bone)
        if o is None:
            raise ValueError("%s has no bone %s" % (figure["name"], bone))
        comps = o.setdefault("components", [])
        comps.append({"type": "Rigidbody", "enabled": False, "mass": mass, "isKinematic": True,
                      "drag": RAGDOLL_DRAG, "angularDrag": RAGDOLL_ANGULAR_DRAG,
                      "rollingFriction": RAGDOLL_ROLLING_FRICTION})
        comps.append({"type": "CapsuleCollider", "enabled": False, "radius": radius, "height": height,
                      "direction": direction, "center": vec(centre)})
        if joint is None:
            continue
        # The part above: the nearest bone up the chain that has a body.
        chain = _path_to(figure, bone)
        above = next(b for b in reversed(chain[:-1]) if b in names)
        above_at = chain.index(above)
        # The bone's rest place in the part above (the rig's bones carry no rotation at rest).
        rest = [0.0, 0.0, 0.0]
        node_at = figure
        for depth, name in enumerate(chain[1:], start=1):
            node_at = next(c for c in node_at["children"] if c["name"] == name)
            if depth > above_at:
                rest = [r + p for r, p in zip(rest, node_at.get("position", (0, 0, 0)))]
        j = {"type": joint["type"], "enabled": False, "connectedBody": "/".join(chain[:above_at + 1]),
             "axis": vec(joint["axis"]), "useZeroPose": True, "zeroPosition": vec(rest)}
        if "centre" in joint:
            j["zeroRotation"] = vec(joint["centre"])
        if joint["type"] == "ConeTwistJoint":
            s1, s2, tw = joint["limits"]
            j.update({"swingAxis": vec(joint["swing"]), "swingLimit1": s1, "swingLimit2": s2, "twistLimit": tw})
        else:
            j.update({"useLimits": True, "limits": {"min": joint["limits"][0], "max": joint["limits"][1]}})
        comps.append(j)
    figure.setdefault("components", []).append({"type": "Ragdoll", "layer": RAGDOLL_LAYER})
    return figure


def find(o, name):
    if o["name"] == name:
        return o
    for c in o.get("children", []):
        f = find(c, name)
        if f:
            return f
    return None


# ---- Accessories, around the middle of the head ----

def gadget(index, active=True):
    g = "Gadget%d" % index
    if index == 0:  # a baseball cap
        parts = [
            shape("crownMesh", "Sphere", "CapFabric", (0, 0.05, -0.01), (0.262, 0.232, 0.278)),
            shape("brimMesh", "Cylinder", "CapBrim", (0, 0.05, 0.12), (0.2, 0.008, 0.15), (-8, 0, 0)),
            shape("buttonMesh", "Sphere", "CapBrim", (0, 0.166, -0.01), (0.03, 0.02, 0.03)),
        ]
    elif index == 1:  # headphones
        parts = [shape("bandMesh", "Cube", "HeadphoneShell", (0, 0.166, -0.005), (0.135, 0.018, 0.032))]
        for side, sx in (("L", -1), ("R", 1)):
            parts += [
                shape("slope%sMesh" % side, "Cube", "HeadphoneShell", (sx * 0.099, 0.128, -0.005),
                      (0.018, 0.1, 0.032), (0, 0, sx * 41.8)),
                shape("arm%sMesh" % side, "Cube", "HeadphoneShell", (sx * 0.132, 0.05, -0.005),
                      (0.018, 0.09, 0.032)),
                shape("cup%sMesh" % side, "Cylinder", "HeadphoneShell", (sx * 0.128, -0.005, -0.005),
                      (0.09, 0.022, 0.09), (0, 0, 90)),
                shape("ring%sMesh" % side, "Cylinder", "HeadphoneAccent", (sx * 0.149, -0.005, -0.005),
                      (0.06, 0.004, 0.06), (0, 0, 90)),
            ]
    elif index == 2:  # a bandana tied at the back
        parts = [
            shape("bandMesh", "Cylinder", "Bandana", (0, 0.055, -0.004), (0.24, 0.028, 0.252), (-6, 0, 0)),
            shape("knotMesh", "Sphere", "Bandana", (0, 0.05, -0.128), (0.04, 0.035, 0.03)),
            shape("tailLMesh", "Cube", "Bandana", (-0.02, 0.0, -0.135), (0.03, 0.09, 0.008), (12, 0, -14)),
            shape("tailRMesh", "Cube", "Bandana", (0.02, 0.0, -0.135), (0.03, 0.09, 0.008), (12, 0, 14)),
        ]
    elif index == 3:  # sunglasses
        parts = [
            shape("lensLMesh", "Cube", "Lens", (-0.047, 0.017, 0.122), (0.07, 0.042, 0.012), (0, -8, 0)),
            shape("lensRMesh", "Cube", "Lens", (0.047, 0.017, 0.122), (0.07, 0.042, 0.012), (0, 8, 0)),
            shape("bridgeMesh", "Cube", "GoldFrame", (0, 0.03, 0.126), (0.03, 0.008, 0.008)),
            shape("browMesh", "Cube", "GoldFrame", (0, 0.04, 0.121), (0.17, 0.007, 0.01)),
            shape("templeLMesh", "Cube", "GoldFrame", (-0.103, 0.03, 0.05), (0.007, 0.008, 0.13)),
            shape("templeRMesh", "Cube", "GoldFrame", (0.103, 0.03, 0.05), (0.007, 0.008, 0.13)),
        ]
    else:  # a hard hat
        parts = [
            shape("shellMesh", "Sphere", "HardHat", (0, 0.055, -0.004), (0.258, 0.23, 0.272)),
            shape("ridgeMesh", "Cube", "HardHat", (0, 0.163, -0.004), (0.03, 0.03, 0.2)),
            shape("brimMesh", "Cylinder", "HardHat", (0, 0.055, 0.01), (0.3, 0.007, 0.32)),
        ]
    return node(g, children=parts, active=None if active else False)


# ---- The gangsters: their own clothes, builds and heads on the rig ----
#
# Each gang dresses its own way in its own colours (tools/city/gangsters.py puts the looks into
# the gangs): the street crew in hoodies, tracksuits and caps, the Red Hand in black leather and
# red, the smugglers in khaki work vests, beanies and sunglasses, the bikers in leather vests over
# denim with bandanas and beards, and their boss in a dark suit under armour plates. A look changes
# meshes and materials only, never a bone's place, so the clips' holds fit every figure; a taller
# or shorter man is the whole figure scaled.

GANG_MATERIALS = {
    # Skin and hair.
    "GSkinPale": {"color": [0.95, 0.77, 0.64, 1], "smoothness": 0.3},
    "GSkinOlive": {"color": [0.78, 0.58, 0.42, 1], "smoothness": 0.3},
    "GSkinBrown": {"color": [0.52, 0.34, 0.22, 1], "smoothness": 0.3},
    "GSkinDark": {"color": [0.3, 0.19, 0.13, 1], "smoothness": 0.3},
    "GHairBlack": {"color": [0.05, 0.04, 0.04, 1], "smoothness": 0.45},
    "GHairBrown": {"color": [0.3, 0.18, 0.1, 1], "smoothness": 0.35},
    "GHairGinger": {"color": [0.66, 0.3, 0.12, 1], "smoothness": 0.35},
    "GHairGrey": {"color": [0.62, 0.62, 0.64, 1], "smoothness": 0.3},
    "GHairBleach": {"color": [0.93, 0.85, 0.6, 1], "smoothness": 0.35},
    # The street crew: green and grey.
    "GStreetGreen": {"color": [0.16, 0.42, 0.2, 1], "smoothness": 0.15},
    "GStreetLime": {"color": [0.55, 0.82, 0.18, 1], "smoothness": 0.2},
    "GStreetGrey": {"color": [0.38, 0.4, 0.42, 1], "smoothness": 0.15},
    "GStreetWhite": {"color": [0.9, 0.9, 0.88, 1], "smoothness": 0.2},
    "GStreetBlack": {"color": [0.1, 0.11, 0.12, 1], "smoothness": 0.2},
    # The Red Hand: black leather and red.
    "GRedLeather": {"color": [0.07, 0.07, 0.08, 1], "smoothness": 0.65},
    "GRed": {"color": [0.72, 0.06, 0.07, 1], "smoothness": 0.25},
    "GRedDark": {"color": [0.36, 0.05, 0.06, 1], "smoothness": 0.3},
    "GRedShirt": {"color": [0.85, 0.82, 0.78, 1], "smoothness": 0.2},
    "GRedSlacks": {"color": [0.13, 0.12, 0.14, 1], "smoothness": 0.2},
    # The smugglers: khaki, sand and navy.
    "GSmugKhaki": {"color": [0.52, 0.46, 0.3, 1], "smoothness": 0.15},
    "GSmugSand": {"color": [0.76, 0.67, 0.5, 1], "smoothness": 0.15},
    "GSmugNavy": {"color": [0.12, 0.16, 0.28, 1], "smoothness": 0.2},
    "GSmugOrange": {"color": [0.9, 0.45, 0.1, 1], "smoothness": 0.25},
    "GSmugBrown": {"color": [0.32, 0.22, 0.14, 1], "smoothness": 0.3},
    # The bikers: brown and black leather, denim, chrome.
    "GBikerLeather": {"color": [0.2, 0.12, 0.07, 1], "smoothness": 0.55},
    "GBikerBlack": {"color": [0.06, 0.06, 0.06, 1], "smoothness": 0.6},
    "GBikerDenim": {"color": [0.18, 0.27, 0.42, 1], "smoothness": 0.15},
    "GBikerShirt": {"color": [0.55, 0.56, 0.55, 1], "smoothness": 0.15},
    "GBikerOrange": {"color": [0.95, 0.5, 0.08, 1], "smoothness": 0.3},
    "GChrome": {"color": [0.8, 0.82, 0.85, 1], "smoothness": 0.9},
    # The boss.
    "GBossSuit": {"color": [0.12, 0.12, 0.16, 1], "smoothness": 0.35},
    "GBossShirt": {"color": [0.95, 0.95, 0.95, 1], "smoothness": 0.3},
    "GArmour": {"color": [0.28, 0.3, 0.3, 1], "smoothness": 0.6},
    "GArmourEdge": {"color": [0.55, 0.5, 0.3, 1], "smoothness": 0.7},
    "GGold": {"color": [0.93, 0.72, 0.2, 1], "smoothness": 0.85},
    "GBoot": {"color": [0.16, 0.1, 0.06, 1], "smoothness": 0.4},
    "GSneakerWhite": {"color": [0.92, 0.92, 0.9, 1], "smoothness": 0.3},
}

# name: height (the figure scaled), build (girth of the body and thighs), skin, hair (style,
# colour), face hair, top (style, colour, second colour), trousers, shoes, headwear, extras.
# Tops: "hoodie", "tracksuit", "tank", "jacket", "vest" (a work vest over a shirt), "leather vest"
# (over bare arms and a T-shirt), "suit". Headwear: "cap", "cap back" (turned round), "beanie",
# "bandana", "mask" (a bandana over the mouth). Extras: "shades", "chain", "armour".
GANGSTER_LOOKS = {
    # The street crew.
    "GangsterLookStreet1": dict(height=1.0, build=1.0, skin="GSkinBrown", hair=("buzz", "GHairBlack"), beard=None,
                                top=("hoodie", "GStreetGreen", "GStreetLime"), trousers="GStreetGrey",
                                shoes="GSneakerWhite", headwear=None, extras=()),
    "GangsterLookStreet2": dict(height=0.95, build=0.92, skin="GSkinPale", hair=("short", "GHairGinger"), beard=None,
                                top=("tracksuit", "GStreetGrey", "GStreetLime"), trousers="GStreetGrey",
                                shoes="GStreetBlack", headwear=("cap back", "GStreetGreen", "GStreetLime"),
                                extras=()),
    "GangsterLookStreet3": dict(height=1.04, build=1.1, skin="GSkinDark", hair=("bald", "GHairBlack"),
                                beard="goatee", top=("tank", "GStreetWhite", None), trousers="GStreetGreen",
                                shoes="GSneakerWhite", headwear=("cap", "GStreetBlack", "GStreetLime"),
                                extras=("chain",)),
    # The Red Hand.
    "GangsterLookRedhand1": dict(height=1.02, build=1.0, skin="GSkinOlive", hair=("slick", "GHairBlack"),
                                 beard=None, top=("jacket", "GRedLeather", "GRed"), trousers="GRedSlacks",
                                 shoes="GRedLeather", headwear=None, extras=("shades",)),
    "GangsterLookRedhand2": dict(height=0.97, build=1.06, skin="GSkinPale", hair=("buzz", "GHairBrown"),
                                 beard="stubble", top=("hoodie", "GRed", "GRedDark"), trousers="GRedSlacks",
                                 shoes="GSneakerWhite", headwear=("mask", "GRedLeather", None), extras=()),
    "GangsterLookRedhand3": dict(height=1.05, build=0.96, skin="GSkinBrown", hair=("short", "GHairBlack"),
                                 beard="moustache", top=("jacket", "GRedDark", "GRedShirt"), trousers="GRedLeather",
                                 shoes="GRedLeather", headwear=("bandana", "GRed", None), extras=("shades",)),
    # The smugglers.
    "GangsterLookSmuggler1": dict(height=1.0, build=1.04, skin="GSkinOlive", hair=("short", "GHairBrown"),
                                  beard="beard", top=("vest", "GSmugKhaki", "GSmugNavy"), trousers="GSmugSand",
                                  shoes="GBoot", headwear=("beanie", "GSmugNavy", None), extras=()),
    "GangsterLookSmuggler2": dict(height=0.96, build=0.94, skin="GSkinPale", hair=("short", "GHairBleach"),
                                  beard=None, top=("vest", "GSmugNavy", "GSmugSand"), trousers="GSmugKhaki",
                                  shoes="GBoot", headwear=("beanie", "GSmugOrange", None), extras=("shades",)),
    "GangsterLookSmuggler3": dict(height=1.04, build=1.12, skin="GSkinDark", hair=("buzz", "GHairBlack"),
                                  beard="beard", top=("jacket", "GSmugBrown", "GSmugSand"), trousers="GSmugNavy",
                                  shoes="GBoot", headwear=("cap", "GSmugKhaki", "GSmugBrown"), extras=("shades",)),
    # The bikers.
    "GangsterLookBiker1": dict(height=1.05, build=1.16, skin="GSkinPale", hair=("bald", "GHairGrey"),
                               beard="beard", top=("leather vest", "GBikerLeather", "GBikerShirt"),
                               trousers="GBikerDenim", shoes="GBoot", headwear=None, extras=("shades", "chain")),
    "GangsterLookBiker2": dict(height=1.0, build=1.06, skin="GSkinOlive", hair=("ponytail", "GHairBlack"),
                               beard="moustache", top=("leather vest", "GBikerBlack", "GBikerOrange"),
                               trousers="GBikerDenim", shoes="GBoot", headwear=("bandana", "GBikerOrange", None),
                               extras=()),
    "GangsterLookBiker3": dict(height=1.03, build=1.1, skin="GSkinBrown", hair=("mohawk", "GHairBlack"),
                               beard="goatee", top=("jacket", "GBikerBlack", "GBikerOrange"),
                               trousers="GBikerBlack", shoes="GBoot", headwear=None, extras=("shades",)),
    # The boss: a big man in a dark suit under steel plates, gold on his face.
    "GangsterLookBoss": dict(height=1.05, build=1.2, skin="GSkinOlive", hair=("slick", "GHairGrey"), beard="beard",
                             top=("suit", "GBossSuit", "GBossShirt"), trousers="GBossSuit", shoes="GRedLeather",
                             headwear=None, extras=("shades", "armour", "chain")),
}


def _walk(o):
    yield o
    for c in o.get("children", []):
        yield from _walk(c)


def _recolour(o, names, material):
    for n in _walk(o):
        if n["name"] in names:
            for c in n.get("components", []):
                if c.get("type") == "MeshRenderer":
                    c["material"] = material


def _drop(o, names):
    for n in _walk(o):
        if "children" in n:
            n["children"] = [c for c in n["children"] if c["name"] not in names]


def _girth(o, names, fx, fz=None):
    fz = fx if fz is None else fz
    for n in _walk(o):
        if n["name"] in names:
            sc = n.get("scale", [1, 1, 1])
            n["scale"] = vec([sc[0] * fx, sc[1], sc[2] * fz])


def _add(o, bone, *parts):
    find(o, bone).setdefault("children", []).extend(parts)


def gangster_look(name, dress):
    o = humanoid(name, dress["top"][1])
    skin, (hair_style, hair), top = dress["skin"], dress["hair"], dress["top"]
    style, main, second = top
    second = second or main
    build = dress["build"]
    _recolour(o, {"neckMesh", "headMesh", "noseMesh", "earLMesh", "earRMesh", "upperArmMesh", "forearmMesh",
                  "forearmJointMesh", "palmMesh", "thumbMesh"}, skin)
    _recolour(o, {"hairMesh", "hairBackMesh"}, hair)
    _recolour(o, {"pelvisMesh", "thighMesh", "thighJointMesh", "shinMesh", "shinJointMesh"}, dress["trousers"])
    _recolour(o, {"shoeMesh", "collarMesh"}, dress["shoes"])
    # The body's build: a heavier man is thicker through the body and the legs, deeper still.
    _girth(o, {"torsoMesh", "pelvisMesh"}, build, 1 + (build - 1) * 1.4)
    _girth(o, {"thighMesh", "thighJointMesh"}, 1 + (build - 1) * 0.8)
    _girth(o, {"upperArmMesh", "sleeveMesh", "shoulderMesh"}, 1 + (build - 1) * 0.7)
    long_sleeves = style in ("hoodie", "tracksuit", "jacket", "suit")
    bare_shoulders = style in ("tank", "leather vest")
    if long_sleeves:
        _recolour(o, {"shoulderMesh", "sleeveMesh", "upperArmMesh", "forearmMesh", "forearmJointMesh"}, main)
        for side in "LR":
            _add(o, "lowerArm" + side, shape("cuffMesh", "Cylinder", second if style != "suit" else "GBossShirt",
                                             (0, -0.235, 0), (0.094, 0.022, 0.094)))
    elif bare_shoulders:
        _recolour(o, {"shoulderMesh", "sleeveMesh"}, skin)
    else:  # a T-shirt or shirt under a vest
        _recolour(o, {"shoulderMesh", "sleeveMesh"}, second)
    d = 1 + (build - 1) * 1.4  # the front of the chest moves out with the build
    front = 0.104 * d
    if style == "hoodie":
        _add(o, "spine",
             shape("hoodMesh", "Sphere", main, (0, 0.49, -0.085 * d), (0.25, 0.13, 0.15)),
             shape("pocketMesh", "Cube", second, (0, 0.06, front + 0.004), (0.2 * build, 0.1, 0.02)),
             shape("stringLMesh", "Cube", "GStreetWhite", (-0.035, 0.37, front + 0.008), (0.008, 0.11, 0.008)),
             shape("stringRMesh", "Cube", "GStreetWhite", (0.035, 0.37, front + 0.008), (0.008, 0.11, 0.008)),
             shape("hemMesh", "Cylinder", second, (0, -0.07, 0), (0.285 * build, 0.03, 0.2 * d)))
    elif style == "tracksuit":
        _add(o, "spine",
             shape("zipMesh", "Cube", "GStreetWhite", (0, 0.22, front + 0.003), (0.012, 0.5, 0.008)),
             shape("collarUpMesh", "Cylinder", main, (0, 0.5, 0), (0.15, 0.035, 0.13)))
        for side, sx in (("L", -1), ("R", 1)):
            _add(o, "upperArm" + side, shape("stripeMesh", "Cube", second, (sx * 0.05, -0.14, 0), (0.012, 0.27, 0.03)))
            _add(o, "lowerArm" + side, shape("stripeMesh", "Cube", second, (sx * 0.043, -0.12, 0), (0.012, 0.24, 0.03)))
            _add(o, "upperLeg" + side, shape("stripeMesh", "Cube", second, (sx * 0.085 * build, -0.22, 0),
                                             (0.012, 0.42, 0.03)))
    elif style == "tank":
        _add(o, "spine", shape("neckLineMesh", "Cylinder", skin, (0, 0.47, 0.035), (0.16, 0.04, 0.12)))
    elif style in ("jacket", "suit", "vest", "leather vest"):
        # Open at the front over the shirt; a collar on the shoulders.
        shirt = "GBossShirt" if style == "suit" else second
        # The shirt shows in a V between the fronts, which are edged by their lapels.
        _add(o, "spine",
             shape("shirtMesh", "Cube", shirt, (0, 0.37, front - 0.004), (0.12, 0.2, 0.02)),
             shape("frontLMesh", "Cube", main, (-0.058, 0.34, front + 0.002), (0.07, 0.3, 0.02), (0, 0, -14)),
             shape("frontRMesh", "Cube", main, (0.058, 0.34, front + 0.002), (0.07, 0.3, 0.02), (0, 0, 14)),
             shape("hemMesh", "Cylinder", main, (0, -0.08, 0), (0.29 * build, 0.045, 0.205 * d)))
        if style == "suit":
            _add(o, "spine", shape("tieMesh", "Cube", "GRed", (0, 0.3, front + 0.012), (0.035, 0.3, 0.008)))
        if style == "vest":  # pockets down the front of a work vest
            for sx in (-1, 1):
                _add(o, "spine", shape("pocket%dMesh" % (sx + 1), "Cube", second, (sx * 0.085, 0.12, front + 0.006),
                                       (0.07, 0.08, 0.02)))
        if style == "leather vest":  # the club's patch on the back
            _add(o, "spine", shape("patchMesh", "Cube", second, (0, 0.3, -0.098 * d), (0.2, 0.16, 0.01)),
                 shape("patchRimMesh", "Cube", "GChrome", (0, 0.3, -0.1 * d), (0.22, 0.18, 0.006)))
    # Hair.
    head = find(o, "head")
    if hair_style in ("bald", "mohawk"):
        _drop(o, {"hairMesh", "hairBackMesh"})
    if hair_style == "buzz":
        for c in head["children"]:
            if c["name"] == "hairMesh":
                c["position"], c["scale"] = vec((0, 0.2, -0.01)), vec((0.236, 0.2, 0.247))
        _drop(o, {"hairBackMesh"})
    if hair_style == "slick":
        head["children"].append(shape("quiffMesh", "Sphere", hair, (0, 0.3, 0.03), (0.2, 0.07, 0.16)))
    if hair_style == "mohawk":
        head["children"].append(shape("mohawkMesh", "Cube", hair, (0, 0.3, -0.02), (0.035, 0.08, 0.24)))
    if hair_style == "ponytail":
        head["children"].append(shape("tailMesh", "Capsule", hair, (0, 0.14, -0.14), (0.06, 0.09, 0.06), (20, 0, 0)))
    # Face hair.
    beard = dress["beard"]
    if beard == "beard":
        head["children"].append(shape("beardMesh", "Sphere", hair, (0, 0.075, 0.055), (0.2, 0.13, 0.15)))
    elif beard == "goatee":
        head["children"].append(shape("goateeMesh", "Sphere", hair, (0, 0.062, 0.098), (0.06, 0.07, 0.05)))
    elif beard == "moustache":
        head["children"].append(shape("moustacheMesh", "Cube", hair, (0, 0.106, 0.113), (0.075, 0.016, 0.016)))
    elif beard == "stubble":
        head["children"].append(shape("stubbleMesh", "Sphere", hair, (0, 0.085, 0.05), (0.205, 0.1, 0.15)))
    # Headwear and extras on the middle of the head.
    gear = []
    wear = dress["headwear"]
    if wear:
        kind, colour, trim = wear
        trim = trim or colour
        if kind in ("cap", "cap back"):
            cap = gadget(0)
            for c in cap["children"]:
                c["components"][1]["material"] = colour if c["name"] == "crownMesh" else trim
            if kind == "cap back":  # turned round, and up off the brow that the peak no longer shades
                cap["rotation"] = [0, 180, 0]
                cap["position"] = [0, 0.025, -0.01]
            gear.append(cap)
        elif kind == "beanie":
            gear.append(node("Beanie", children=[
                shape("crownMesh", "Sphere", colour, (0, 0.1, -0.012), (0.258, 0.2, 0.27)),
                shape("rimMesh", "Cylinder", trim, (0, 0.078, -0.008), (0.262, 0.028, 0.275), (-6, 0, 0)),
            ]))
        elif kind == "bandana":
            # Tied high on the brow, clear of the eyes.
            band = gadget(2)
            band["position"] = [0, 0.03, -0.004]
            for c in band["children"]:
                c["components"][1]["material"] = colour
            gear.append(band)
        elif kind == "mask":
            gear.append(node("Mask", children=[
                shape("maskMesh", "Sphere", colour, (0, -0.075, 0.035), (0.225, 0.13, 0.215)),
                shape("knotMesh", "Sphere", colour, (0, -0.05, -0.11), (0.05, 0.04, 0.03)),
            ]))
    if "shades" in dress["extras"]:
        gear.append(gadget(3))
    find(o, "headPoint")["children"] = gear
    if "chain" in dress["extras"]:
        _add(o, "spine", shape("chainMesh", "Cylinder", "GGold", (0, 0.44, 0.035 * d), (0.17, 0.006, 0.17), (-30, 0, 0)),
             shape("pendantMesh", "Sphere", "GGold", (0, 0.36, front + 0.01), (0.035, 0.045, 0.015)))
    if "armour" in dress["extras"]:
        # Steel plates over the suit: chest, belly, back and shoulders, with brass edges.
        _add(o, "spine",
             shape("chestPlateMesh", "Cube", "GArmour", (0, 0.3, front + 0.03), (0.3 * build, 0.26, 0.04)),
             shape("chestEdgeMesh", "Cube", "GArmourEdge", (0, 0.43, front + 0.03), (0.3 * build, 0.015, 0.045)),
             shape("bellyPlateMesh", "Cube", "GArmour", (0, 0.08, front + 0.01), (0.26 * build, 0.15, 0.04)),
             shape("backPlateMesh", "Cube", "GArmour", (0, 0.28, -0.1 * d - 0.004), (0.27 * build, 0.3, 0.03)),
             shape("strapLMesh", "Cube", "GRedLeather", (-0.11, 0.44, 0), (0.04, 0.02, 0.24 * d)),
             shape("strapRMesh", "Cube", "GRedLeather", (0.11, 0.44, 0), (0.04, 0.02, 0.24 * d)))
        for side in "LR":
            _add(o, "upperArm" + side,
                 shape("padMesh", "Sphere", "GArmour", (0, 0.0, 0), (0.17, 0.1, 0.17)),
                 shape("padEdgeMesh", "Cylinder", "GArmourEdge", (0, -0.035, 0), (0.165, 0.01, 0.165)))
            _add(o, "lowerArm" + side, shape("bracerMesh", "Cylinder", "GArmour", (0, -0.14, 0), (0.1, 0.07, 0.1)))
    if dress["shoes"] == "GBoot":
        for side in "LR":
            _add(o, "foot" + side, shape("bootMesh", "Cylinder", "GBoot", (0, 0.08, -0.005), (0.145, 0.07, 0.145)))
    if dress["height"] != 1.0:
        o["scale"] = vec([dress["height"]] * 3)
    return o


# ---- Weapons: grip at the origin, barrel along +z ----

def along_z(name, mesh, material, z0, z1, diameter, x=0.0, y=0.0):
    """A cylinder or capsule from z0 to z1 on the line (x, y)."""
    return shape(name, mesh, material, (x, y, (z0 + z1) / 2), (diameter, (z1 - z0) / 2, diameter), (90, 0, 0))


def box(name, material, centre, size, rotation=None):
    return shape(name, "Cube", material, centre, size, rotation)


# Where each gun's shots leave it (its muzzle), in the gun's space: tools/hero_weapons.py puts the
# muzzle point, the flash and the smoke there. The holds of tools/clips/make_clips.py put the left
# palm on the rifles' fore end at (0, -0.035, 0.25), on the launcher's front grip at
# (0, -0.05, 0.22) and on the gatling's top handle at (0, 0.15, 0.1); the models are built round
# those points.
MUZZLES = {
    "WeaponPistol": (0.0, 0.033, 0.175),
    "WeaponRifle1": (0.0, 0.035, 0.66),
    "WeaponRifle2": (0.0, 0.04, 0.98),
    "WeaponBazooka": (0.0, 0.11, 0.64),
    "WeaponGatling": (0.0, 0.03, 0.84),
    "WeaponStick": (0.0, 0.0, 0.6),
}
# Where spent cases leave a gun: the ejection port on its right side.
EJECTION = {
    "WeaponPistol": (0.02, 0.04, 0.06),
    "WeaponRifle1": (0.03, 0.05, 0.07),
    "WeaponRifle2": (0.03, 0.05, 0.02),
    "WeaponGatling": (0.08, 0.0, 0.05),
}


def weapons():
    out = {}
    # A baseball bat: taped handle, knob, a long taper to a thick barrel.
    out["WeaponStick"] = [
        along_z("knobMesh", "Cylinder", "GripTape", -0.075, -0.06, 0.05),
        along_z("handleMesh", "Cylinder", "GripTape", -0.06, 0.13, 0.034),
        along_z("taperMesh", "Cylinder", "LightWood", 0.13, 0.3, 0.042),
        along_z("neckMesh", "Cylinder", "LightWood", 0.28, 0.42, 0.055),
        along_z("barrelMesh", "Capsule", "LightWood", 0.38, 0.8, 0.07),
    ]
    # A pistol: slide with serrations and sights over a polymer frame, the grip raked back, the
    # trigger in its guard.
    out["WeaponPistol"] = [
        box("gripMesh", "Polymer", (0, -0.048, -0.018), (0.03, 0.1, 0.045), (-16, 0, 0)),
        box("magBaseMesh", "GunMetal", (0, -0.1, -0.032), (0.032, 0.012, 0.048), (-16, 0, 0)),
        box("frameMesh", "Polymer", (0, 0.006, 0.055), (0.028, 0.022, 0.15)),
        box("slideMesh", "GunMetal", (0, 0.033, 0.06), (0.03, 0.032, 0.2)),
        box("serrationsMesh", "Steel", (0, 0.034, -0.02), (0.031, 0.024, 0.028)),
        box("guardMesh", "Polymer", (0, -0.026, 0.05), (0.012, 0.006, 0.06)),
        box("guardFrontMesh", "Polymer", (0, -0.014, 0.078), (0.012, 0.028, 0.006)),
        box("triggerMesh", "Steel", (0, -0.012, 0.035), (0.006, 0.022, 0.008), (10, 0, 0)),
        along_z("muzzleMesh", "Cylinder", "Steel", 0.158, 0.166, 0.014, y=0.033),
        box("frontSightMesh", "Steel", (0, 0.053, 0.148), (0.006, 0.01, 0.01)),
        box("rearSightMesh", "Steel", (0, 0.053, -0.03), (0.026, 0.01, 0.01)),
    ]
    # An assault rifle: pistol grip, receiver with a top rail and a red-dot sight, a curved
    # magazine, a slotted handguard under the barrel, a flash hider; a skeleton stock to the
    # shoulder.
    mag = [box("mag%dMesh" % k, "GunMetal", (0, -0.04 - 0.05 * k, 0.13 + 0.018 * k), (0.03, 0.056, 0.06), (18 + 10 * k, 0, 0))
           for k in range(3)]
    out["WeaponRifle1"] = mag + [
        box("gripMesh", "Polymer", (0, -0.05, -0.012), (0.032, 0.1, 0.042), (-18, 0, 0)),
        box("receiverMesh", "GunMetal", (0, 0.028, 0.06), (0.05, 0.066, 0.28)),
        box("railMesh", "Steel", (0, 0.066, 0.08), (0.024, 0.012, 0.24)),
        box("dotSightMesh", "Polymer", (0, 0.09, 0.05), (0.036, 0.036, 0.06)),
        along_z("dotLensMesh", "Cylinder", "ScopeGlass", 0.078, 0.082, 0.026, y=0.09),
        box("guardMesh", "Polymer", (0, -0.02, 0.03), (0.01, 0.006, 0.06)),
        box("stockTubeMesh", "GunMetal", (0, 0.035, -0.14), (0.026, 0.026, 0.18)),
        box("stockMesh", "Polymer", (0, 0.01, -0.26), (0.036, 0.085, 0.1), (-6, 0, 0)),
        box("buttMesh", "GripTape", (0, 0.0, -0.315), (0.04, 0.12, 0.02)),
        box("handguardMesh", "Olive", (0, 0.028, 0.31), (0.052, 0.058, 0.24)),
        box("ventsMesh", "Polymer", (0, 0.028, 0.31), (0.054, 0.012, 0.2)),
        along_z("barrelMesh", "Cylinder", "Steel", 0.43, 0.62, 0.02, y=0.035),
        along_z("hiderMesh", "Cylinder", "GunMetal", 0.6, 0.66, 0.03, y=0.035),
        box("frontSightMesh", "GunMetal", (0, 0.075, 0.44), (0.01, 0.05, 0.014)),
        box("chargeMesh", "Steel", (0.03, 0.04, 0.02), (0.012, 0.012, 0.02)),
    ]
    # A hunting rifle: a long wooden stock with a cheek rest, bolt handle, telescopic sight on
    # rings, a long barrel with a muzzle brake.
    out["WeaponRifle2"] = [
        box("gripMesh", "Wood", (0, -0.045, -0.02), (0.034, 0.09, 0.046), (-22, 0, 0)),
        box("wristMesh", "Wood", (0, -0.005, -0.09), (0.04, 0.06, 0.12), (-8, 0, 0)),
        box("stockMesh", "Wood", (0, -0.02, -0.26), (0.044, 0.11, 0.26), (4, 0, 0)),
        box("cheekMesh", "Wood", (0, 0.045, -0.22), (0.038, 0.03, 0.16)),
        box("padMesh", "GripTape", (0, -0.025, -0.4), (0.046, 0.12, 0.025), (4, 0, 0)),
        box("receiverMesh", "GunMetal", (0, 0.035, 0.07), (0.044, 0.05, 0.22)),
        box("foreMesh", "Wood", (0, 0.008, 0.3), (0.046, 0.05, 0.34)),
        box("guardMesh", "GunMetal", (0, -0.025, 0.03), (0.01, 0.006, 0.06)),
        box("magMesh", "GunMetal", (0, -0.03, 0.1), (0.03, 0.04, 0.07)),
        along_z("barrelMesh", "Cylinder", "GunMetal", 0.18, 0.92, 0.022, y=0.04),
        along_z("brakeMesh", "Cylinder", "Steel", 0.9, 0.98, 0.034, y=0.04),
        along_z("scopeMesh", "Cylinder", "Polymer", -0.04, 0.24, 0.034, y=0.11),
        along_z("scopeBellMesh", "Cylinder", "Polymer", 0.2, 0.3, 0.05, y=0.11),
        along_z("scopeEyeMesh", "Cylinder", "Polymer", -0.1, -0.03, 0.042, y=0.11),
        along_z("scopeLensMesh", "Cylinder", "ScopeGlass", 0.3, 0.302, 0.044, y=0.11),
        along_z("ring1Mesh", "Cylinder", "Steel", 0.0, 0.02, 0.04, y=0.11),
        along_z("ring2Mesh", "Cylinder", "Steel", 0.16, 0.18, 0.04, y=0.11),
        box("mountMesh", "GunMetal", (0, 0.075, 0.09), (0.016, 0.04, 0.18)),
        shape("boltArmMesh", "Cylinder", "Steel", (0.045, 0.04, 0.01), (0.012, 0.03, 0.012), (0, 0, 90)),
        shape("boltKnobMesh", "Sphere", "Steel", (0.078, 0.035, 0.01), (0.024, 0.024, 0.024)),
    ]
    # A gatling: six barrels round a spindle held by two clamps, the housing with its motor, a
    # rear pistol grip, a carry handle on top for the other hand and an ammunition box with its
    # belt on the left.
    # The barrels turn together round the spindle: the gun spins its "Rotor" while it fires.
    rotor = [
        along_z("spindleMesh", "Cylinder", "GunMetal", 0.26, 0.86, 0.03),
        along_z("clampBackMesh", "Cylinder", "GunMetal", 0.34, 0.37, 0.12),
        along_z("clampFrontMesh", "Cylinder", "GunMetal", 0.76, 0.79, 0.12),
    ]
    for i in range(6):
        a = 2 * math.pi * i / 6
        rotor.append(along_z("barrel%dMesh" % i, "Cylinder", "Steel", 0.26, 0.84, 0.024,
                             x=0.036 * math.cos(a), y=0.036 * math.sin(a)))
    out["WeaponGatling"] = [
        box("gripMesh", "Polymer", (0, -0.05, -0.01), (0.036, 0.11, 0.05), (-12, 0, 0)),
        box("guardMesh", "GunMetal", (0, -0.02, 0.04), (0.012, 0.008, 0.06)),
        along_z("bodyMesh", "Cylinder", "GunMetal", -0.16, 0.27, 0.13, y=0.03),
        along_z("backMesh", "Capsule", "GunMetal", -0.24, -0.1, 0.12, y=0.03),
        box("motorMesh", "Polymer", (0.075, 0.02, 0.1), (0.05, 0.07, 0.16)),
        node("Rotor", (0, 0.03, 0), children=rotor),
        box("handleMesh", "Polymer", (0, 0.15, 0.1), (0.03, 0.03, 0.18)),
        box("handleBackMesh", "Polymer", (0, 0.115, 0.02), (0.03, 0.06, 0.03)),
        box("handleFrontMesh", "Polymer", (0, 0.115, 0.18), (0.03, 0.06, 0.03)),
        box("ammoBoxMesh", "Olive", (-0.12, -0.04, 0.08), (0.1, 0.14, 0.18)),
        box("ammoLidMesh", "GunMetal", (-0.12, 0.035, 0.08), (0.105, 0.01, 0.185)),
        box("beltMesh", "Brass", (-0.065, 0.02, 0.12), (0.05, 0.028, 0.04), (0, 0, 30)),
    ]
    # A rocket launcher: a long olive tube with a flared back end that rests on the shoulder, two
    # grips under it, an optical sight on its left and the rocket's warhead showing at the front.
    out["WeaponBazooka"] = [
        box("gripMesh", "Polymer", (0, -0.035, 0.0), (0.035, 0.11, 0.045), (-10, 0, 0)),
        box("triggerMesh", "Steel", (0, -0.02, 0.04), (0.006, 0.03, 0.01)),
        box("frontGripMesh", "Polymer", (0, -0.02, 0.22), (0.035, 0.1, 0.04), (-6, 0, 0)),
        along_z("tubeMesh", "Cylinder", "Olive", -0.55, 0.6, 0.13, y=0.11),
        along_z("rearBellMesh", "Cylinder", "Olive", -0.64, -0.52, 0.17, y=0.11),
        along_z("rearRimMesh", "Cylinder", "GunMetal", -0.65, -0.64, 0.15, y=0.11),
        along_z("padMesh", "Cylinder", "GripTape", -0.36, -0.18, 0.14, y=0.11),
        along_z("frontRingMesh", "Cylinder", "GunMetal", 0.56, 0.62, 0.145, y=0.11),
        along_z("bandMesh", "Cylinder", "WarningRed", 0.44, 0.48, 0.134, y=0.11),
        box("sightMesh", "GunMetal", (-0.085, 0.15, 0.08), (0.04, 0.06, 0.12)),
        box("sightArmMesh", "GunMetal", (-0.055, 0.13, 0.08), (0.03, 0.02, 0.04)),
        box("sightGlassMesh", "ScopeGlass", (-0.085, 0.155, 0.142), (0.032, 0.04, 0.004)),
        box("sightEyeMesh", "GripTape", (-0.085, 0.155, 0.01), (0.036, 0.044, 0.03)),
        along_z("warheadMesh", "Capsule", "Olive", 0.6, 0.84, 0.11, y=0.11),
        along_z("tipMesh", "Capsule", "WarningRed", 0.8, 0.9, 0.04, y=0.11),
    ]
    return {name: node(name, children=parts) for name, parts in out.items()}


# ---- Output ----

def files():
    out = {}
    for name, m in MATERIALS.items():
        out[os.path.join("materials", name + ".json")] = m
    out[os.path.join("meshes", "HumanoidTorso.json")] = torso_mesh()
    out[os.path.join("templates", "Humanoid.json")] = humanoid()
    for i in range(5):
        out[os.path.join("templates", "Character%d.json" % i)] = humanoid(
            "Character%d" % i, "Body%d" % i, [gadget(i)])
    out[os.path.join("templates", "HeroLook.json")] = humanoid(
        "HeroLook", "Body0", [gadget(i, active=False) for i in range(5)])
    for name, w in weapons().items():
        out[os.path.join("templates", name + ".json")] = w
    for name, m in GANG_MATERIALS.items():
        out[os.path.join("materials", name + ".json")] = m
    for name, dress in GANGSTER_LOOKS.items():
        out[os.path.join("templates", name + ".json")] = gangster_look(name, dress)
    return out


def dump(data):
    if "vertices" in data:  # the mesh: one line per array keeps the file small and diffable
        return "{\n" + ",\n".join('"%s": %s' % (k, json.dumps(v, separators=(",", ":")))
                                  for k, v in data.items()) + "\n}\n"
    return json.dumps(data, indent=1) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, data in sorted(files().items()):
        path = os.path.join(ASSETS, rel)
        text = dump(data)
        if check:
            try:
                with open(path) as f:
                    if f.read() != text:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    if check and stale:
        print("out of date (run tools/models/make_models.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

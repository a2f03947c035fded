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


# ---- Weapons: grip at the origin, barrel along +z ----

def along_z(name, mesh, material, z0, z1, diameter, x=0.0, y=0.0):
    """A cylinder or capsule from z0 to z1 on the line (x, y)."""
    return shape(name, mesh, material, (x, y, (z0 + z1) / 2), (diameter, (z1 - z0) / 2, diameter), (90, 0, 0))


def weapons():
    out = {}
    out["WeaponStick"] = [
        along_z("knobMesh", "Cylinder", "GripTape", -0.075, -0.06, 0.05),
        along_z("handleMesh", "Cylinder", "GripTape", -0.06, 0.13, 0.036),
        along_z("neckMesh", "Cylinder", "LightWood", 0.13, 0.34, 0.045),
        along_z("barrelMesh", "Capsule", "LightWood", 0.3, 0.78, 0.068),
    ]
    out["WeaponPistol"] = [
        shape("gripMesh", "Cube", "Polymer", (0, -0.04, -0.012), (0.03, 0.105, 0.045), (-14, 0, 0)),
        shape("slideMesh", "Cube", "GunMetal", (0, 0.032, 0.055), (0.032, 0.036, 0.19)),
        shape("frameMesh", "Cube", "Polymer", (0, 0.006, 0.05), (0.028, 0.02, 0.15)),
        shape("guardMesh", "Cube", "Polymer", (0, -0.022, 0.045), (0.012, 0.006, 0.06)),
        shape("triggerMesh", "Cube", "Steel", (0, -0.01, 0.03), (0.006, 0.022, 0.008)),
        along_z("muzzleMesh", "Cylinder", "Steel", 0.15, 0.158, 0.014, y=0.032),
        shape("sightMesh", "Cube", "Steel", (0, 0.054, 0.135), (0.006, 0.008, 0.01)),
    ]
    out["WeaponRifle1"] = [
        shape("gripMesh", "Cube", "Polymer", (0, -0.05, -0.01), (0.032, 0.1, 0.042), (-16, 0, 0)),
        shape("receiverMesh", "Cube", "GunMetal", (0, 0.03, 0.06), (0.05, 0.07, 0.3)),
        shape("stockMesh", "Cube", "Polymer", (0, 0.015, -0.22), (0.042, 0.09, 0.26)),
        shape("buttMesh", "Cube", "Polymer", (0, 0.0, -0.345), (0.046, 0.13, 0.03)),
        shape("magazineMesh", "Cube", "GunMetal", (0, -0.07, 0.13), (0.03, 0.14, 0.055), (12, 0, 0)),
        shape("handguardMesh", "Cube", "Olive", (0, 0.03, 0.32), (0.056, 0.06, 0.22)),
        along_z("barrelMesh", "Cylinder", "Steel", 0.43, 0.62, 0.02, y=0.035),
        shape("carryMesh", "Cube", "GunMetal", (0, 0.08, 0.05), (0.02, 0.03, 0.14)),
        shape("frontSightMesh", "Cube", "GunMetal", (0, 0.08, 0.41), (0.01, 0.045, 0.012)),
    ]
    out["WeaponRifle2"] = [
        shape("gripMesh", "Cube", "Wood", (0, -0.045, -0.015), (0.032, 0.09, 0.045), (-20, 0, 0)),
        shape("stockMesh", "Cube", "Wood", (0, 0.0, -0.24), (0.045, 0.11, 0.34)),
        shape("cheekMesh", "Cube", "Wood", (0, 0.055, -0.2), (0.04, 0.03, 0.18)),
        shape("receiverMesh", "Cube", "GunMetal", (0, 0.035, 0.08), (0.045, 0.055, 0.26)),
        shape("foreMesh", "Cube", "Wood", (0, 0.005, 0.33), (0.048, 0.05, 0.3)),
        along_z("barrelMesh", "Cylinder", "GunMetal", 0.2, 0.9, 0.022, y=0.04),
        along_z("muzzleMesh", "Cylinder", "Steel", 0.88, 0.95, 0.032, y=0.04),
        along_z("scopeMesh", "Cylinder", "Polymer", 0.0, 0.26, 0.04, y=0.11),
        along_z("scopeFrontMesh", "Cylinder", "Polymer", 0.22, 0.3, 0.056, y=0.11),
        along_z("scopeLensMesh", "Cylinder", "ScopeGlass", 0.3, 0.302, 0.048, y=0.11),
        shape("mountMesh", "Cube", "GunMetal", (0, 0.075, 0.13), (0.02, 0.04, 0.12)),
        shape("boltMesh", "Sphere", "Steel", (0.04, 0.045, 0.0), (0.025, 0.025, 0.025)),
    ]
    barrels = []
    for i in range(6):
        a = 2 * math.pi * i / 6
        barrels.append(along_z("barrel%dMesh" % i, "Cylinder", "Steel", 0.3, 0.82, 0.028,
                               x=0.04 * math.cos(a), y=0.02 + 0.04 * math.sin(a)))
    out["WeaponGatling"] = [
        shape("gripMesh", "Cube", "Polymer", (0, -0.05, -0.01), (0.036, 0.11, 0.05), (-10, 0, 0)),
        along_z("bodyMesh", "Cylinder", "GunMetal", -0.2, 0.3, 0.13, y=0.02),
        along_z("backMesh", "Capsule", "GunMetal", -0.26, -0.1, 0.12, y=0.02),
        along_z("clampBackMesh", "Cylinder", "GunMetal", 0.38, 0.41, 0.12, y=0.02),
        along_z("clampFrontMesh", "Cylinder", "GunMetal", 0.74, 0.77, 0.12, y=0.02),
    ] + barrels + [
        shape("handleMesh", "Cube", "Polymer", (0, 0.125, 0.08), (0.03, 0.03, 0.2)),
        shape("handlePostMesh", "Cube", "Polymer", (0, 0.1, 0.0), (0.03, 0.06, 0.03)),
        shape("ammoBoxMesh", "Cube", "Olive", (-0.11, -0.03, 0.06), (0.1, 0.13, 0.16)),
        shape("beltMesh", "Cube", "Brass", (-0.06, 0.02, 0.14), (0.05, 0.03, 0.03), (0, 0, 25)),
    ]
    out["WeaponBazooka"] = [
        shape("gripMesh", "Cube", "Polymer", (0, -0.06, 0.0), (0.035, 0.11, 0.045), (-8, 0, 0)),
        shape("frontGripMesh", "Cube", "Polymer", (0, -0.06, 0.32), (0.035, 0.09, 0.04), (-8, 0, 0)),
        along_z("tubeMesh", "Cylinder", "Olive", -0.45, 0.7, 0.12, y=0.07),
        along_z("rearBellMesh", "Cylinder", "Olive", -0.52, -0.42, 0.15, y=0.07),
        along_z("rearRimMesh", "Cylinder", "GunMetal", -0.53, -0.52, 0.135, y=0.07),
        along_z("frontRingMesh", "Cylinder", "GunMetal", 0.66, 0.72, 0.14, y=0.07),
        along_z("bandMesh", "Cylinder", "WarningRed", 0.5, 0.54, 0.125, y=0.07),
        shape("sightMesh", "Cube", "GunMetal", (-0.08, 0.12, 0.18), (0.04, 0.06, 0.09)),
        shape("sightGlassMesh", "Cube", "ScopeGlass", (-0.08, 0.13, 0.226), (0.032, 0.04, 0.004)),
        along_z("warheadMesh", "Capsule", "Olive", 0.68, 0.92, 0.1, y=0.07),
        along_z("tipMesh", "Capsule", "WarningRed", 0.88, 0.96, 0.04, y=0.07),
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

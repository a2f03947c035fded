#!/usr/bin/env python3
"""Makes the animation clips of the humanoid rig and of the UI banners: assets/clips/*.json.

The rig is a tree of plain objects named after its bones:

    hips ─┬─ spine ─┬─ head
          │         ├─ upperArmL ─ lowerArmL ─ handL
          │         └─ upperArmR ─ lowerArmR ─ handR
          ├─ upperLegL ─ lowerLegL ─ footL
          └─ upperLegR ─ lowerLegR ─ footR

Each bone's origin sits on its joint and, at rest, the figure stands upright facing +z with its
arms and legs hanging straight down (-y) and its feet pointing forward. Every value in a clip is an
offset from that rest pose, so the clips suit any proportions. Rotations are Euler angles in
degrees (x pitch, y yaw, z roll, applied z, x, y; left-handed, y up, +z forward). For a limb that
hangs down, a negative x swings it forward and a positive x backward; a positive z swings it
towards +x (outwards for the right arm and leg, inwards for the left). Knees bend with positive x,
elbows with negative x; the spine and head lean forward with positive x. The hips' position track
moves the whole body (crouching, sitting, lying), in metres for a figure of about 1.8 m whose hip
joint is 1 m above the ground.

Loops repeat their first key as their last, so they join without a step. Clips that end a step of a
sequence hold their final pose from normalized time 1 on.

    python3 tools/clips/make_clips.py            writes assets/clips/
    python3 tools/clips/make_clips.py --check    fails if assets/clips/ differs from what it makes
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "clips"))

BONES = ["hips", "spine", "head", "upperArmL", "lowerArmL", "handL", "upperArmR", "lowerArmR", "handR",
         "upperLegL", "lowerLegL", "footL", "upperLegR", "lowerLegR", "footR"]
KEYS_PER_SECOND = 15
TAU = 2 * math.pi


# ---- Poses ----
# A pose maps "bone" to a rotation (x, y, z) and "bone@p" to a position offset.

def pose(**channels):
    out = {}
    for name, value in channels.items():
        out[name.replace("_p", "@p")] = tuple(float(v) for v in value)
    return out


def merge(*poses):
    """Later poses add to earlier ones channel by channel."""
    out = {}
    for p in poses:
        for k, v in p.items():
            base = out.get(k, (0.0, 0.0, 0.0))
            out[k] = tuple(a + b for a, b in zip(base, v))
    return out


def scale(p, s):
    return {k: tuple(c * s for c in v) for k, v in p.items()}


def mirror(p):
    """The same pose with left and right swapped (yaw and roll change sign)."""
    out = {}
    for k, v in p.items():
        bone, sep, kind = k.partition("@")
        if bone.endswith("L"):
            bone = bone[:-1] + "R"
        elif bone.endswith("R"):
            bone = bone[:-1] + "L"
        out[bone + sep + kind] = (-v[0], v[1], v[2]) if kind == "p" else (v[0], -v[1], -v[2])
    return out


def smooth(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


def sequence(keyposes):
    """A pose function that eases from one key pose to the next: [(seconds, pose), ...], the last
    at the clip's length. It is called with the phase of the clip (0 … 1)."""
    end = keyposes[-1][0]

    def at(u):
        t = u * end
        if t <= keyposes[0][0]:
            return keyposes[0][1]
        for (t0, p0), (t1, p1) in zip(keyposes, keyposes[1:]):
            if t <= t1:
                f = smooth((t - t0) / (t1 - t0))
                channels = set(p0) | set(p1)
                zero = (0.0, 0.0, 0.0)
                return {k: tuple(a + (b - a) * f for a, b in zip(p0.get(k, zero), p1.get(k, zero))) for k in channels}
        return keyposes[-1][1]
    return at


# Standing at ease: arms hanging loose just clear of the body, elbows and wrists soft.
STAND = pose(spine=(1, 0, 0),
             upperArmL=(4, 6, -7), upperArmR=(2, -6, 7), lowerArmL=(-16, 0, 0), lowerArmR=(-12, 0, 0),
             handL=(-6, 10, 0), handR=(-4, -10, 0))


# Seated in a car: thighs level, shins down, back a little reclined.
SIT = pose(hips_p=(0, -0.45, 0), spine=(-8, 0, 0),
           upperLegL=(-86, 0, -4), upperLegR=(-86, 0, 4), lowerLegL=(84, 0, 0), lowerLegR=(84, 0, 0),
           upperArmL=(-10, 0, -6), upperArmR=(-10, 0, 6), lowerArmL=(-30, 0, 0), lowerArmR=(-30, 0, 0))
DRIVE = merge(SIT, pose(upperArmL=(-42, 0, 14), upperArmR=(-42, 0, -14), lowerArmL=(-28, 0, 0),
                        lowerArmR=(-28, 0, 0), handL=(0, 0, 10), handR=(0, 0, -10)))

# Astride a bike: knees out, leaning over the bars.
ASTRIDE = pose(hips_p=(0, -0.28, 0), spine=(22, 0, 0), head=(-16, 0, 0),
               upperLegL=(-52, 0, -16), upperLegR=(-52, 0, 16), lowerLegL=(78, 0, 0), lowerLegR=(78, 0, 0),
               footL=(-20, 0, 0), footR=(-20, 0, 0),
               upperArmL=(-62, 0, -10), upperArmR=(-62, 0, 10), lowerArmL=(-24, 0, 0), lowerArmR=(-24, 0, 0))

CROUCH = pose(hips_p=(0, -0.33, 0), spine=(20, 0, 0), head=(-12, 0, 0),
              upperLegL=(-60, 0, -4), upperLegR=(-60, 0, 4), lowerLegL=(100, 0, 0), lowerLegR=(100, 0, 0),
              footL=(-40, 0, 0), footR=(-40, 0, 0),
              upperArmL=(-20, 0, -10), upperArmR=(-20, 0, 10), lowerArmL=(-40, 0, 0), lowerArmR=(-40, 0, 0))


# ---- Holding a weapon: the arms solved onto the gun ----
#
# The rig's rest places (tools/models/make_models.py): hips 1 m up, the spine 0.1 m above them,
# the shoulders 0.45 m up the spine and 0.2 m out, the upper arm 0.28 m, the forearm 0.26 m to the
# wrist, the weapon point 0.065 m on, turned (90, 0, 0): a gun's grip sits there, its barrel along
# the hand's fingers. Every figure shares these lengths (a taller one is scaled as a whole), so a
# hold solved here fits them all.

UPPER_ARM, FOREARM, WEAPON_POINT, PALM = 0.28, 0.26, 0.065, 0.055


def qmul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)


def qaxis(deg, axis):
    h = math.radians(deg) / 2
    return (math.cos(h), axis[0] * math.sin(h), axis[1] * math.sin(h), axis[2] * math.sin(h))


def qeuler(e):
    """The engine's Euler order: roll (z), then pitch (x), then yaw (y)."""
    return qmul(qmul(qaxis(e[1], (0, 1, 0)), qaxis(e[0], (1, 0, 0))), qaxis(e[2], (0, 0, 1)))


def qinv(q):
    return (q[0], -q[1], -q[2], -q[3])


def qrot(q, v):
    p = qmul(qmul(q, (0.0,) + tuple(v)), qinv(q))
    return p[1:]


def vadd(a, b):
    return tuple(x + y for x, y in zip(a, b))


def vsub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def vmul(a, k):
    return tuple(x * k for x in a)


def vdot(a, b):
    return sum(x * y for x, y in zip(a, b))


def vcross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def vnorm(a):
    n = math.sqrt(vdot(a, a))
    return vmul(a, 1 / n) if n > 1e-9 else (0.0, 0.0, 0.0)


def qframe(x, y, z):
    """The rotation whose columns are the axes x, y, z (orthonormal, right-handed)."""
    m = [[x[0], y[0], z[0]], [x[1], y[1], z[1]], [x[2], y[2], z[2]]]
    t = m[0][0] + m[1][1] + m[2][2]
    if t > 0:
        s = math.sqrt(t + 1) * 2
        return (s / 4, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s)
    if m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2
        return ((m[2][1] - m[1][2]) / s, s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s)
    if m[1][1] > m[2][2]:
        s = math.sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2
        return ((m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s)
    s = math.sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2
    return ((m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4)


def to_euler(q):
    """Euler angles (x, y, z) in degrees for the engine's order, each in (-180, 180]."""
    f = qrot(q, (0, 0, 1))
    r = qrot(q, (1, 0, 0))
    u = qrot(q, (0, 1, 0))
    pitch = math.degrees(math.asin(max(-1.0, min(1.0, -f[1]))))
    if abs(f[1]) < 0.9999:
        yaw = math.degrees(math.atan2(f[0], f[2]))
        roll = math.degrees(math.atan2(r[1], u[1]))
    else:  # looking straight up or down: the roll folds into the yaw
        yaw = math.degrees(math.atan2(-r[2], r[0]))
        roll = 0.0
    return (pitch, yaw, roll)


def spine_frame(p):
    """Where the pose puts the spine: its rotation and its origin, in the figure's space."""
    rest = p.get("hips@p", (0.0, 0.0, 0.0))
    hips_q = qeuler(p.get("hips", (0, 0, 0)))
    hips_at = vadd((0.0, 1.0, 0.0), rest)
    spine_q = qmul(hips_q, qeuler(p.get("spine", (0, 0, 0))))
    spine_at = vadd(hips_at, qrot(hips_q, (0.0, 0.1, 0.0)))
    return spine_q, spine_at


def solve_arm(p, side, hand_q, hand_at, pole):
    """The arm channels that put the hand bone at hand_at turned hand_q (both in the figure's
    space), the elbow bent towards `pole`. Returns the channels and how far the wrist stays from
    its target (0 when the arm reaches)."""
    sx = 1 if side == "R" else -1
    spine_q, spine_at = spine_frame(p)
    shoulder = vadd(spine_at, qrot(spine_q, (0.2 * sx, 0.45, 0.0)))
    to = vsub(hand_at, shoulder)
    d = math.sqrt(vdot(to, to))
    reach = UPPER_ARM + FOREARM - 1e-3
    short = max(0.0, d - reach)
    d = min(max(d, 0.05), reach)
    u = vnorm(to)
    cos_in = (UPPER_ARM ** 2 + FOREARM ** 2 - d * d) / (2 * UPPER_ARM * FOREARM)
    bend = math.pi - math.acos(max(-1.0, min(1.0, cos_in)))
    cos_a = (UPPER_ARM ** 2 + d * d - FOREARM ** 2) / (2 * UPPER_ARM * d)
    alpha = math.acos(max(-1.0, min(1.0, cos_a)))
    n = vnorm(vsub(pole, vmul(u, vdot(pole, u))))
    elbow = vadd(shoulder, vmul(vadd(vmul(u, math.cos(alpha)), vmul(n, math.sin(alpha))), UPPER_ARM))
    wrist = vadd(shoulder, vmul(u, d))
    down = vnorm(vsub(elbow, shoulder))
    y = vmul(down, -1)
    fore = vsub(wrist, elbow)
    z = vnorm(vsub(fore, vmul(down, vdot(fore, down))))
    if z == (0.0, 0.0, 0.0):
        z = vnorm(vmul(n, -1))
    x = vcross(y, z)
    upper_q = qframe(x, y, z)
    lower_q = qmul(upper_q, qaxis(-math.degrees(bend), (1, 0, 0)))
    out = {
        "upperArm" + side: to_euler(qmul(qinv(spine_q), upper_q)),
        "lowerArm" + side: (-math.degrees(bend), 0.0, 0.0),
        "hand" + side: to_euler(qmul(qinv(lower_q), hand_q)),
    }
    return out, short


def gun_frame(position, pitch=0.0, yaw=0.0, roll=0.0):
    return position, qeuler((pitch, yaw, roll))


WEAPON_POINT_TURN = qeuler((90, 0, 0))


def hold_arms(p, gun_at, gun_q, support, pole_r, pole_l, support_turn=(0, 0, 0)):
    """Pose p with the right hand on a gun's grip (the gun's origin at gun_at turned gun_q) and,
    when `support` is a point in the gun's space, the left palm on it. The left hand's fingers
    run along the barrel, turned by support_turn."""
    out = dict(p)
    hand_q = qmul(gun_q, qinv(WEAPON_POINT_TURN))
    hand_at = vsub(gun_at, qrot(hand_q, (0.0, -WEAPON_POINT, 0.0)))
    right, short_r = solve_arm(p, "R", hand_q, hand_at, pole_r)
    out.update(right)
    short_l = 0.0
    if support is not None:
        left_q = qmul(qmul(gun_q, qeuler(support_turn)), qinv(WEAPON_POINT_TURN))
        palm = vadd(gun_at, qrot(gun_q, support))
        left_at = vsub(palm, qrot(left_q, (0.0, -PALM, 0.004)))
        left, short_l = solve_arm(p, "L", left_q, left_at, pole_l)
        out.update(left)
    return out, max(short_r, short_l)



# ---- The holds ----
# How each kind of weapon is held, standing: where its grip is (in the figure's space, facing +z)
# and how it is turned, where the left palm goes on it (in the gun's space), which way the elbows
# point, and the body that goes with it. "aim" points it at the target, "carry" at rest.
# The guns' grips and support points are those of tools/models/make_models.py's models.

ARM_DOWN_L = {k: v for k, v in STAND.items() if k in ("upperArmL", "lowerArmL", "handL")}

HOLDS = {
    # Both hands on a pistol, arms out in front at eye line.
    "": {
        "aim": dict(body=pose(spine=(2, 14, 0), head=(2, -12, 0), upperLegL=(-4, 0, -5), upperLegR=(4, 0, 6)),
                    gun=(0.03, 1.45, 0.5), turn=(0, 0, 0), support=(-0.035, -0.05, -0.005),
                    support_turn=(0, 0, -35), pole_r=(0.4, -1, 0), pole_l=(-0.6, -1, 0)),
        "carry": None,  # arms hang loose, the pistol in the right hand
    },
    # A pistol in the right hand alone, the body turned side on.
    "_pistol1": {
        "aim": dict(body=pose(spine=(0, 34, 0), head=(0, -30, 0), upperLegL=(-6, 0, -6), upperLegR=(6, 0, 8)),
                    gun=(0.12, 1.47, 0.45), turn=(0, 0, -8), support=None, pole_r=(0.3, -1, 0), pole_l=None),
        "carry": None,
    },
    # A rifle to the right shoulder, the left hand on its fore end, the cheek down on the stock.
    "_rifle": {
        "aim": dict(body=pose(spine=(4, 34, 0), head=(10, -30, 4), upperLegL=(-8, 0, -6), upperLegR=(6, 0, 8),
                              lowerLegL=(8, 0, 0)),
                    gun=(0.1, 1.5, 0.33), turn=(0, 0, 0), support=(0.0, -0.035, 0.25), support_turn=(0, 0, 0),
                    pole_r=(1, -0.7, -0.3), pole_l=(-0.2, -1, 0)),
        # Low ready: across the body, muzzle down to the front left.
        "carry": dict(body=pose(spine=(3, 12, 0), head=(0, -10, 0)),
                      gun=(0.12, 1.28, 0.22), turn=(25, -30, 0), support=(0.0, -0.035, 0.25), support_turn=(0, 0, 0),
                      pole_r=(1, -1, -0.4), pole_l=(-0.4, -1, 0)),
    },
    # A launcher's tube on the right shoulder, both hands on its grips, the eye at its sight.
    "_launcher": {
        "aim": dict(body=pose(spine=(4, 22, 0), head=(12, -20, -6), upperLegL=(-8, 0, -6), upperLegR=(8, 0, 8)),
                    gun=(0.19, 1.57, 0.24), turn=(0, 0, 0), support=(0.0, -0.05, 0.22), support_turn=(0, 0, 0),
                    pole_r=(0.5, -1, 0), pole_l=(-0.3, -1, 0.2)),
        # Carried on the shoulder, muzzle up a little, the left arm free.
        "carry": dict(body=pose(spine=(1, 6, 0), head=(0, -4, 0)),
                      gun=(0.2, 1.55, 0.18), turn=(-14, 0, 0), support=None, pole_r=(0.6, -1, 0), pole_l=None),
    },
    # A gatling at the hip, leaning back into it, the left hand on its top handle.
    "_gatling": {
        "aim": dict(body=pose(spine=(-7, 18, 0), head=(8, -16, 0), upperLegL=(-10, 0, -6), upperLegR=(8, 0, 8),
                              lowerLegL=(10, 0, 0)),
                    gun=(0.1, 1.14, 0.28), turn=(-2, -4, 0), support=(0.0, 0.15, 0.1), support_turn=(0, 0, 90),
                    pole_r=(0.6, -1, -0.6), pole_l=(-0.8, -0.5, 0)),
        "carry": dict(body=pose(spine=(-3, 10, 0), head=(0, -8, 0)),
                      gun=(0.1, 1.1, 0.26), turn=(14, -6, 0), support=(0.0, 0.15, 0.1), support_turn=(0, 0, 90),
                      pole_r=(0.6, -1, -0.6), pole_l=(-0.8, -0.5, 0)),
    },
}

def weapon_point_of(p, side="R"):
    """Where pose p puts the right (or left) weapon point: its place and rotation."""
    sx = 1 if side == "R" else -1
    q, at = spine_frame(p)
    at = vadd(at, qrot(q, (0.2 * sx, 0.45, 0.0)))
    for bone, offset in (("upperArm", (0.0, -UPPER_ARM, 0.0)), ("lowerArm", (0.0, -FOREARM, 0.0)),
                         ("hand", (0.0, -WEAPON_POINT, 0.0))):
        q = qmul(q, qeuler(p.get(bone + side, (0, 0, 0))))
        at = vadd(at, qrot(q, offset))
    return at, qmul(q, WEAPON_POINT_TURN)


def held(h, kick=0.0, where=""):
    """The body of hold `h` with the arms on its gun; `kick` (0 … 1) throws the gun back and up
    as a shot does."""
    p = dict(h["body"])
    gun_at = h["gun"]
    turn = h["turn"]
    if kick:
        gun_at = vadd(gun_at, (0.0, 0.015 * kick, -0.045 * kick))
        turn = (turn[0] - 6 * kick, turn[1], turn[2])
        p["spine"] = vadd(p.get("spine", (0, 0, 0)), (-3 * kick, 0, 0))
    out, short = hold_arms(p, gun_at, qeuler(turn), h["support"], h["pole_r"], h["pole_l"] or (-1, -1, 0),
                           h.get("support_turn", (0, 0, 0)))
    if short > 0.02:
        raise SystemExit(f"a hold {where}: the arms are {short:.3f} m short of the gun")
    # The solved arm puts the grip where the hold wants it.
    at, _ = weapon_point_of(out)
    miss = math.sqrt(vdot(vsub(at, gun_at), vsub(at, gun_at)))
    if short == 0 and miss > 0.003:
        raise SystemExit(f"a hold {where}: the grip lands {miss:.3f} m off")
    if h["support"] is None:
        out.update(ARM_DOWN_L)
    return out


AIM = held(HOLDS[""]["aim"], where="aim")
RECOIL = held(HOLDS[""]["aim"], kick=1.0, where="shoot")

# ---- Gaits ----

def gait(stride, knee, arm, elbow, bob, lean, twist=4.0, foot=12.0):
    """One stride cycle: the left leg is forward at a quarter of the cycle, the right at three quarters."""
    def at(u):
        s, c = math.sin(TAU * u), math.cos(TAU * u)
        swing_l = max(0.0, c) ** 1.5  # the left leg travels forward while cos > 0
        swing_r = max(0.0, -c) ** 1.5
        return pose(
            hips_p=(0, bob * math.cos(2 * TAU * u) - bob, 0), hips=(0, -twist * s, 0),
            spine=(lean, twist * s * 1.5, 0), head=(-lean * 0.6, -twist * s * 0.8, 0),
            upperLegL=(-stride * s, 0, 0), upperLegR=(stride * s, 0, 0),
            lowerLegL=(5 + knee * swing_l, 0, 0), lowerLegR=(5 + knee * swing_r, 0, 0),
            footL=(foot * max(0.0, s) * 0.5 - foot * swing_l * 0.6, 0, 0),
            footR=(foot * max(0.0, -s) * 0.5 - foot * swing_r * 0.6, 0, 0),
            upperArmL=(arm * s + 2, 0, -7), upperArmR=(-arm * s + 2, 0, 7),
            lowerArmL=(elbow - 6 * max(0.0, -s), 0, 0), lowerArmR=(elbow - 6 * max(0.0, s), 0, 0))
    return at


def upper(p, g):
    """The upper body of pose p over the legs of gait g."""
    legs = ("hips@p", "upperLegL", "upperLegR", "lowerLegL", "lowerLegR", "footL", "footR")

    def at(u):
        moving = g(u)
        out = {k: v for k, v in moving.items() if k in legs}
        out.update({k: v for k, v in p.items() if k not in legs})
        return out
    return at


def crouched(p):
    """Pose p's upper body over the crouch's bent legs (aiming and shooting from a crouch)."""
    legs = ("hips@p", "upperLegL", "upperLegR", "lowerLegL", "lowerLegR", "footL", "footR")
    out = {k: v for k, v in CROUCH.items() if k in legs}
    out.update({k: v for k, v in p.items() if k not in legs})
    return out


def periodic(base, wobble):
    """A still pose plus a motion that repeats once per clip."""
    return lambda u: merge(base, wobble(u))


# ---- Writing ----

def r3(v, digits):
    return [round(x, digits) + 0.0 for x in v]


def make(length, at, loop, root=None, events=None, bones=None):
    """Samples a pose function at evenly spaced keys; `root` gives (position, yaw) at a phase."""
    n = max(6, round(length * KEYS_PER_SECOND))
    tracks = {}
    roots = []
    samples = [at(0.0 if (loop and i == n) else i / n) for i in range(n + 1)]
    channels = set().union(*samples)  # a channel missing from a pose is at rest there
    for i, p in enumerate(samples):
        u = i / n
        t = round(length * u, 4)
        for k in sorted(channels):
            v = p.get(k, (0.0, 0.0, 0.0))
            bone, _, kind = k.partition("@")
            kind = "position" if kind == "p" else "rotation"
            digits = 4 if kind == "position" else 2
            tracks.setdefault(bone, {}).setdefault(kind, []).append([t] + r3(v, digits))
        if root:
            roots.append((t, root(u)))
    clip = {"length": length, "bones": {}}
    for bone in sorted(tracks, key=lambda b: BONES.index(b) if b in BONES else -1):
        for kind, keys in sorted(tracks[bone].items()):
            values = {tuple(k[1:]) for k in keys}
            if values == {(0.0, 0.0, 0.0)}:
                continue
            if len(values) == 1:
                keys = [keys[0]]  # a steady value needs one key
            clip["bones"].setdefault(bone, {})[kind] = keys
    if roots:
        clip["root"] = {"position": [[t] + r3(p, 4) for t, (p, yaw) in roots]}
        if any(yaw for _, (p, yaw) in roots):
            clip["root"]["rotation"] = [[t, 0.0, round(yaw, 2) + 0.0, 0.0] for t, (p, yaw) in roots]
    if events:
        clip["events"] = events
    return clip


def forward(speed, length):
    return lambda u: ((0.0, 0.0, speed * length * u), 0.0)


def dump(clip):
    """One track per line: readable, and small diffs when a clip changes."""
    lines = ["{", f'  "length": {clip["length"]},', '  "bones": {']
    bone_lines = []
    for bone, tracks in clip["bones"].items():
        parts = [f'"{kind}": {json.dumps(keys, separators=(",", ":"))}' for kind, keys in tracks.items()]
        bone_lines.append(f'    "{bone}": {{' + ", ".join(parts) + "}")
    lines.append(",\n".join(bone_lines))
    lines.append("  }" + ("," if "root" in clip or "events" in clip else ""))
    if "root" in clip:
        parts = [f'"{kind}": {json.dumps(keys, separators=(",", ":"))}' for kind, keys in clip["root"].items()]
        lines.append('  "root": {' + ", ".join(parts) + "}" + ("," if "events" in clip else ""))
    if "events" in clip:
        lines.append('  "events": ' + json.dumps(clip["events"]))
    lines.append("}")
    return "\n".join(lines) + "\n"


# ---- The clips ----

def clips():
    c = {}
    breathe = lambda u: pose(spine=(1.5 * math.sin(TAU * u), 0, 0), head=(-1 * math.sin(TAU * u), 0, 0),
                             hips_p=(0, 0.006 * math.sin(TAU * u), 0),
                             upperArmL=(1.5 * math.sin(TAU * u), 0, -1 * math.sin(TAU * u)),
                             upperArmR=(1.5 * math.sin(TAU * u), 0, 1 * math.sin(TAU * u)))

    # Standing and moving about.
    c["idle"] = make(2.4, periodic(STAND, breathe), True)
    walk = gait(stride=26, knee=38, arm=18, elbow=-14, bob=0.025, lean=3)
    run = gait(stride=44, knee=95, arm=42, elbow=-80, bob=0.05, lean=12, twist=7, foot=20)
    slow = gait(stride=16, knee=24, arm=9, elbow=-12, bob=0.012, lean=2, twist=2)
    c["walk"] = make(1.0, walk, True, root=forward(1.4, 1.0))
    c["walk_slow"] = make(1.3, slow, True, root=forward(0.6, 1.3))
    c["run"] = make(0.7, run, True, root=forward(4.0, 0.7))
    # Turning on the spot: small steps with the body twisted into the turn; the body itself is
    # turned by the character's motor.
    step = gait(stride=8, knee=30, arm=4, elbow=-12, bob=0.01, lean=2, twist=0)
    c["turn_right"] = make(1.0, lambda u: merge(step(u), pose(spine=(0, 10, 0), head=(0, 14, 0))), True)
    c["turn_left"] = make(1.0, lambda u: merge(step(u), pose(spine=(0, -10, 0), head=(0, -14, 0))), True)
    # Pedestrians also walk in gentle curves.
    c["walk_turn_right"] = make(1.0, lambda u: merge(walk(u), pose(hips=(0, 0, -3), spine=(0, 8, 4), head=(0, 12, 0))),
                                True, root=forward(1.3, 1.0))
    c["walk_turn_left"] = make(1.0, lambda u: merge(walk(u), pose(hips=(0, 0, 3), spine=(0, -8, -4), head=(0, -12, 0))),
                               True, root=forward(1.3, 1.0))

    # Guns.
    c["aim"] = make(1.6, periodic(AIM, lambda u: pose(spine=(0.8 * math.sin(TAU * u), 0, 0))), True)
    c["aim_walk"] = make(1.0, upper(AIM, walk), True, root=forward(1.2, 1.0))
    c["shoot"] = make(0.25, sequence([(0, AIM), (0.05, RECOIL), (0.25, AIM)]), False)
    # A bat or blade swung across from high on the right.
    windup = merge(STAND, pose(spine=(-4, -35, 0), head=(0, 30, 0), upperArmR=(-130, 0, 50), lowerArmR=(-60, 0, 0),
                               upperArmL=(-60, 0, 30), lowerArmL=(-70, 0, 0), upperLegR=(10, 0, 4), upperLegL=(-12, 0, -4)))
    strike = merge(STAND, pose(spine=(14, 40, 0), head=(4, -30, 0), upperArmR=(-70, 0, -30), lowerArmR=(-10, 0, 0),
                               upperArmL=(-30, 0, -10), lowerArmL=(-40, 0, 0), upperLegR=(14, 0, 4), upperLegL=(-20, 0, -4),
                               lowerLegL=(16, 0, 0)))
    c["melee"] = make(0.7, sequence([(0, STAND), (0.22, windup), (0.36, strike), (0.7, STAND)]), False)

    # Death: knees give, the body falls backwards and lies on its back.
    slump = merge(STAND, pose(hips_p=(0, -0.3, -0.1), hips=(-20, 0, 0), spine=(22, 0, 0), head=(20, 0, 0),
                              upperLegL=(-40, 0, -6), upperLegR=(-30, 0, 6), lowerLegL=(60, 0, 0), lowerLegR=(50, 0, 0),
                              upperArmL=(-20, 0, -30), upperArmR=(-10, 0, 30)))
    lying = pose(hips_p=(0, -0.86, -0.55), hips=(-88, 0, 0), spine=(-4, 0, 0), head=(-10, 20, 0),
                 upperLegL=(-10, 0, -12), upperLegR=(-22, 0, 10), lowerLegL=(14, 0, 0), lowerLegR=(30, 0, 0),
                 upperArmL=(-20, 0, -70), upperArmR=(-10, 0, 80), lowerArmL=(-20, 0, 0), lowerArmR=(-35, 0, 0))
    bounce = merge(lying, pose(hips_p=(0, 0.05, 0), head=(-6, 0, 0)))
    c["die"] = make(1.3, sequence([(0, STAND), (0.35, slump), (0.85, lying), (1.0, bounce), (1.3, lying)]), False)

    # Falling through the air, arms thrown up and legs paddling.
    c["fall"] = make(0.8, lambda u: pose(spine=(-6, 0, 0), head=(-10, 0, 0),
                                         upperArmL=(-30 + 12 * math.sin(TAU * u), 0, -105),
                                         upperArmR=(-30 - 12 * math.sin(TAU * u), 0, 105),
                                         lowerArmL=(-20, 0, 0), lowerArmR=(-20, 0, 0),
                                         upperLegL=(-30 - 18 * math.sin(TAU * u), 0, -6),
                                         upperLegR=(-30 + 18 * math.sin(TAU * u), 0, 6),
                                         lowerLegL=(50 + 15 * math.cos(TAU * u), 0, 0),
                                         lowerLegR=(50 - 15 * math.cos(TAU * u), 0, 0)), True)

    # Airborne for the walkers' controller, by leading leg: rising tucked, falling stretched.
    def airborne(rising):
        lead = pose(upperLegL=(-45 if rising else -25, 0, -4), lowerLegL=(70 if rising else 25, 0, 0),
                    upperLegR=(20 if rising else 15, 0, 4), lowerLegR=(60 if rising else 35, 0, 0),
                    upperArmL=(30, 0, -35), upperArmR=(-40, 0, 35), lowerArmL=(-30, 0, 0), lowerArmR=(-40, 0, 0),
                    spine=(8 if rising else -4, 0, 0))
        return lambda u: merge(lead, pose(spine=(1.5 * math.sin(TAU * u), 0, 0)))
    for rising, name in ((True, "jump"), (False, "drop")):
        left = airborne(rising)
        c[name + "_left"] = make(0.6, left, True)
        c[name + "_right"] = make(0.6, lambda u, left=left: mirror(left(u)), True)

    # The rope swing: the right hand high on the rope, legs together swinging under the body.
    c["swinging"] = make(1.2, lambda u: pose(
        hips=(-10 * math.sin(TAU * u), 0, 0), spine=(-6 + 3 * math.sin(TAU * u), 0, 0), head=(-14, 0, 0),
        upperArmR=(-168 + 4 * math.sin(TAU * u), 0, 8), lowerArmR=(-8, 0, 0), handR=(-10, 0, 0),
        upperArmL=(-30, 0, -55 + 8 * math.sin(TAU * u)), lowerArmL=(-30, 0, 0),
        upperLegL=(-38 + 12 * math.sin(TAU * u), 0, -3), upperLegR=(-30 + 12 * math.sin(TAU * u), 0, 3),
        lowerLegL=(55 - 10 * math.sin(TAU * u), 0, 0), lowerLegR=(40 - 10 * math.sin(TAU * u), 0, 0),
        footL=(20, 0, 0), footR=(20, 0, 0)), True)
    landed = merge(CROUCH, pose(upperArmL=(-30, 0, -30), upperArmR=(-30, 0, 30)))
    # Half way up the feet stay planted: the hips are only as low as the bent legs need.
    rising = merge(STAND, pose(hips_p=(0, -0.11, 0), spine=(10, 0, 0), upperLegL=(-35, 0, -3), upperLegR=(-35, 0, 3),
                               lowerLegL=(55, 0, 0), lowerLegR=(55, 0, 0), footL=(-20, 0, 0), footR=(-20, 0, 0),
                               upperArmL=(-15, 0, -15), upperArmR=(-15, 0, 15)))
    c["swing_land"] = make(0.7, sequence([(0, pose(upperLegL=(-22, 0, -3), upperLegR=(-16, 0, 3), lowerLegL=(20, 0, 0),
                                                   lowerLegR=(18, 0, 0), upperArmL=(-60, 0, -40), upperArmR=(-80, 0, 40))),
                                          (0.16, landed), (0.43, rising), (0.7, STAND)]), False)

    # The car pull: wind up, throw the rope (the event fires at the throw), then haul it in.
    wind = merge(STAND, pose(spine=(-6, -25, 0), head=(0, 20, 0), upperArmR=(40, 0, 40), lowerArmR=(-70, 0, 0),
                             upperLegL=(-18, 0, -4), upperLegR=(12, 0, 4), lowerLegL=(10, 0, 0)))
    throw = merge(STAND, pose(spine=(16, 20, 0), head=(-6, -15, 0), upperArmR=(-110, 0, -10), lowerArmR=(-5, 0, 0),
                              upperArmL=(-20, 0, -20), upperLegL=(-24, 0, -4), upperLegR=(16, 0, 4), lowerLegL=(14, 0, 0)))
    brace = pose(hips_p=(0, -0.08, 0), spine=(-14, 0, 0), head=(6, 0, 0), upperArmR=(-55, 0, -8), upperArmL=(-55, 0, 8),
                 lowerArmR=(-70, 0, 0), lowerArmL=(-70, 0, 0), upperLegL=(-30, 0, -6), upperLegR=(18, 0, 6),
                 lowerLegL=(30, 0, 0), lowerLegR=(10, 0, 0))
    haul = merge(brace, pose(upperArmR=(35, 0, 0), upperArmL=(35, 0, 0), lowerArmR=(-30, 0, 0), lowerArmL=(-30, 0, 0),
                             spine=(-6, 0, 0)))
    c["pull"] = make(1.3, sequence([(0, STAND), (0.25, wind), (0.45, throw), (0.62, brace), (0.95, haul), (1.3, STAND)]),
                     False, events=[{"time": round(0.45 / 1.3, 4), "function": "PullCar"}])

    # Pedestrians reacting to the hero.
    c["waving"] = make(1.2, periodic(STAND, lambda u: pose(
        upperArmR=(-12, 0, 148), lowerArmR=(0, 0, 28 * math.sin(2 * TAU * u)), handR=(0, 0, 10 * math.sin(2 * TAU * u)),
        head=(-4, 10, 6), spine=(0, 6, 0))), True)
    c["yelling"] = make(1.2, periodic(STAND, lambda u: pose(
        spine=(10 + 4 * math.sin(3 * TAU * u), 0, 0), head=(8 + 8 * math.sin(3 * TAU * u), 0, 0),
        upperArmL=(-52 + 10 * math.sin(3 * TAU * u), 0, 10), upperArmR=(-52 - 10 * math.sin(3 * TAU * u), 0, -10),
        lowerArmL=(-50, 0, 0), lowerArmR=(-50, 0, 0))), True)
    c["angry"] = make(1.2, periodic(STAND, lambda u: pose(
        hips_p=(0, -0.03 * abs(math.sin(2 * TAU * u)), 0), spine=(8, 0, 0), head=(6, 0, 0),
        upperArmL=(-40 + 12 * math.sin(4 * TAU * u), 0, 18), upperArmR=(-40 - 12 * math.sin(4 * TAU * u), 0, -18),
        lowerArmL=(-110, 0, 0), lowerArmR=(-110, 0, 0), handL=(-20, 0, 0), handR=(-20, 0, 0),
        upperLegR=(-10 * max(0.0, math.sin(2 * TAU * u)), 0, 0))), True)
    c["crying"] = make(2.0, periodic(STAND, lambda u: pose(
        spine=(16 + 3 * abs(math.sin(3 * TAU * u)), 0, 0), head=(26 + 5 * abs(math.sin(3 * TAU * u)), 0, 0),
        upperArmL=(-42, 0, 22), upperArmR=(-42, 0, -22), lowerArmL=(-128, 0, 0), lowerArmR=(-128, 0, 0),
        handL=(-10, 0, 0), handR=(-10, 0, 0))), True)

    # Crouching.
    c["crouch_idle"] = make(2.4, periodic(CROUCH, breathe), True)
    crouch_walk = gait(stride=24, knee=30, arm=10, elbow=-30, bob=0.02, lean=0, twist=3)
    c["crouch_walk"] = make(1.1, lambda u: merge(CROUCH, scale(crouch_walk(u), 1.0)), True, root=forward(0.8, 1.1))
    # Aiming and firing from a crouch: the standing aim over the crouch's legs.
    c["crouch_aim"] = make(1.6, lambda u: crouched(merge(AIM, pose(spine=(0.8 * math.sin(TAU * u), 0, 0)))), True)
    c["crouch_shoot"] = make(0.25, sequence([(0, crouched(AIM)), (0.05, crouched(RECOIL)), (0.25, crouched(AIM))]),
                             False)

    # Getting into a car, one clip per step of the sequence; each holds its last pose.
    reach = merge(STAND, pose(spine=(10, -10, 0), upperArmL=(-60, 0, -10), lowerArmL=(-20, 0, 0)))
    pulled = merge(STAND, pose(spine=(4, -20, 0), upperArmL=(-40, 0, -40), lowerArmL=(-30, 0, 0),
                               upperLegL=(10, 0, -4), upperLegR=(-6, 0, 4)))
    c["car_open_door"] = make(1.0, sequence([(0, STAND), (0.35, reach), (0.75, pulled), (1.0, STAND)]), False)
    leg_in = merge(STAND, pose(hips_p=(0, -0.12, 0), spine=(22, 0, 0), head=(-10, 0, 0), upperLegR=(-70, 0, 4),
                               lowerLegR=(75, 0, 0), lowerLegL=(20, 0, 0), upperLegL=(-10, 0, 0)))
    lowering = merge(SIT, pose(hips_p=(0, 0.12, 0), spine=(24, 0, 0), upperLegL=(30, 0, 0), lowerLegL=(-20, 0, 0)))
    c["car_get_in"] = make(1.2, sequence([(0, STAND), (0.35, leg_in), (0.8, lowering), (1.2, SIT)]), False)
    door_reach = merge(SIT, pose(spine=(0, -20, 0), upperArmL=(-60, 0, -40), lowerArmL=(-20, 0, 0)))
    door_pull = merge(SIT, pose(spine=(0, -8, 0), upperArmL=(-40, 0, -10), lowerArmL=(-70, 0, 0)))
    c["car_close_door"] = make(0.9, sequence([(0, SIT), (0.35, door_reach), (0.65, door_pull), (0.9, DRIVE)]), False)
    c["car_sit"] = make(1.0, sequence([(0, DRIVE), (0.5, merge(DRIVE, pose(head=(0, -8, 0)))), (1.0, DRIVE)]), False)
    leg_out = merge(SIT, pose(spine=(12, -10, 0), upperLegL=(30, 0, -20), lowerLegL=(-30, 0, 0), upperArmR=(-30, 0, 20)))
    c["car_get_out"] = make(1.2, sequence([(0, DRIVE), (0.3, SIT), (0.6, leg_out), (0.9, leg_in), (1.2, STAND)]), False)
    push = merge(STAND, pose(spine=(6, -20, 0), upperArmL=(-70, 0, -30), lowerArmL=(-15, 0, 0), upperLegL=(-10, 0, 0)))
    c["car_close_out"] = make(0.9, sequence([(0, STAND), (0.35, push), (0.6, merge(push, pose(upperArmL=(10, 0, 0)))),
                                             (0.9, STAND)]), False)

    # Getting onto a bike: the right leg goes over the seat.
    over = merge(STAND, pose(hips_p=(0, -0.05, 0), spine=(15, 0, 0), upperLegR=(-60, 0, 50), lowerLegR=(80, 0, 0),
                             upperArmL=(-50, 0, -10), upperArmR=(-50, 0, 10)))
    c["bike_get_on"] = make(1.1, sequence([(0, STAND), (0.5, over), (1.1, ASTRIDE)]), False)
    c["bike_sit"] = make(1.0, sequence([(0, ASTRIDE), (0.5, merge(ASTRIDE, pose(spine=(3, 0, 0)))), (1.0, ASTRIDE)]),
                         False)
    c["bike_get_off"] = make(1.0, sequence([(0, ASTRIDE), (0.5, over), (1.0, STAND)]), False)

    # Every way of holding a weapon but the first (whose clips are the ones above) standing,
    # walking, running, turning, aiming and firing, upright and crouched: the controllers pick
    # the set by the weapon's hold.
    breathe_body = lambda u: pose(spine=(1.2 * math.sin(TAU * u), 0, 0), head=(-1 * math.sin(TAU * u), 0, 0),
                                  hips_p=(0, 0.006 * math.sin(TAU * u), 0))
    sway = lambda u: pose(spine=(0.8 * math.sin(TAU * u), 0, 0))
    for suffix, h in HOLDS.items():
        if not suffix:
            continue
        aim = held(h["aim"], where=suffix + " aim")
        recoil = held(h["aim"], kick=1.0, where=suffix + " shoot")
        c["aim" + suffix] = make(1.6, periodic(aim, sway), True)
        c["aim_walk" + suffix] = make(1.0, upper(aim, walk), True, root=forward(1.2, 1.0))
        c["shoot" + suffix] = make(0.25, sequence([(0, aim), (0.05, recoil), (0.25, aim)]), False)
        c["crouch_aim" + suffix] = make(1.6, lambda u, aim=aim: crouched(merge(aim, sway(u))), True)
        c["crouch_shoot" + suffix] = make(0.25, sequence([(0, crouched(aim)), (0.05, crouched(recoil)),
                                                           (0.25, crouched(aim))]), False)
        if h["carry"] is None:  # the arms hang free: the first set's clips
            for name in ("idle", "walk", "run", "turn_left", "turn_right", "crouch_idle", "crouch_walk"):
                c[name + suffix] = c[name]
            continue
        carry = held(h["carry"], where=suffix + " carry")
        c["idle" + suffix] = make(2.4, periodic(carry, breathe_body), True)
        c["walk" + suffix] = make(1.0, upper(carry, walk), True, root=forward(1.4, 1.0))
        c["run" + suffix] = make(0.7, upper(merge(carry, pose(spine=(8, 0, 0))), run), True, root=forward(4.0, 0.7))
        c["turn_right" + suffix] = make(1.0, upper(merge(carry, pose(spine=(0, 10, 0), head=(0, 4, 0))), step), True)
        c["turn_left" + suffix] = make(1.0, upper(merge(carry, pose(spine=(0, -10, 0), head=(0, -4, 0))), step), True)
        c["crouch_idle" + suffix] = make(2.4, lambda u, carry=carry: crouched(merge(carry, breathe_body(u))), True)
        legs = ("hips@p", "upperLegL", "upperLegR", "lowerLegL", "lowerLegR", "footL", "footR")

        def crouch_carry(u, carry=carry):
            moving = merge(CROUCH, crouch_walk(u))
            out = {k: v for k, v in moving.items() if k in legs}
            out.update({k: v for k, v in carry.items() if k not in legs})
            return out
        c["crouch_walk" + suffix] = make(1.1, crouch_carry, True, root=forward(0.8, 1.1))
    return c


def banner_clips():
    """UI banners slide on their own object ("."): in from the right, out to the right."""
    away = 1200.0  # canvas units: a full screen to the right of where the banner rests

    def slide(start, end, length, overshoot):
        def at(u):
            f = smooth(u)
            if overshoot:  # ease out with a small overshoot, as UI panels land
                f = 1 - (1 - u) ** 3 + 0.08 * math.sin(math.pi * u) * (1 - u)
            return {".@p": (start + (end - start) * f, 0.0, 0.0)}
        return at
    return {
        "banner_hidden": make(0.1, lambda u: {".@p": (away, 0.0, 0.0)}, False),
        "banner_in": make(0.35, slide(away, 0.0, 0.35, True), False),
        "banner_out": make(0.3, slide(0.0, away, 0.3, False), False),
    }


def check_clip(name, clip):
    for bone in clip["bones"]:
        if bone not in BONES and bone != ".":
            raise SystemExit(f"{name}: '{bone}' is not a bone of the rig")
    for bone, tracks in clip["bones"].items():
        for kind, keys in tracks.items():
            times = [k[0] for k in keys]
            if times != sorted(set(times)):
                raise SystemExit(f"{name}: {bone}.{kind}: key times must rise")


def main():
    everything = dict(clips())
    everything.update(banner_clips())
    texts = {}
    for name, clip in sorted(everything.items()):
        check_clip(name, clip)
        texts[name + ".json"] = dump(clip)
        json.loads(texts[name + ".json"])
    if "--check" in sys.argv:
        stale = [n for n, t in texts.items()
                 if not os.path.exists(os.path.join(OUT, n)) or open(os.path.join(OUT, n)).read() != t]
        extra = [n for n in os.listdir(OUT) if n.endswith(".json") and n not in texts] if os.path.isdir(OUT) else []
        if stale or extra:
            raise SystemExit("assets/clips is out of date: " + ", ".join(stale + extra))
        print(f"{len(texts)} clips up to date")
        return
    os.makedirs(OUT, exist_ok=True)
    for n in os.listdir(OUT):
        if n.endswith(".json") and n not in texts:
            os.remove(os.path.join(OUT, n))
    for n, t in texts.items():
        with open(os.path.join(OUT, n), "w") as f:
            f.write(t)
    print(f"wrote {len(texts)} clips to {OUT}")


if __name__ == "__main__":
    main()

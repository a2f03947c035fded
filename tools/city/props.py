"""Street props and cover of the levels."""

import math


def r3(v):
    return round(v, 3)


def cover(m, start, spot):
    """Two crates between the hero's start and marker m's spot, and a cover point behind each,
    where a hurt gangster crouches."""
    sx, _, sz = start
    mx, mz = spot
    dx, dz = sx - mx, sz - mz
    d = math.hypot(dx, dz) or 1.0
    dx, dz = dx / d, dz / d
    out = []
    for k, side in enumerate((-3.5, 3.5)):
        cx, cz = mx + dx * 7 - dz * side, mz + dz * 7 + dx * side
        yaw = math.degrees(math.atan2(dx, dz))
        out.append({"name": f"Crate{m}_{k}", "position": [r3(cx), 47.6, r3(cz)], "rotation": [0, r3(yaw), 0],
                    "scale": [1.8, 1.2, 1.1],
                    "components": [{"type": "MeshFilter", "mesh": "Cube"},
                                   {"type": "MeshRenderer", "material": {"color": [0.55, 0.40, 0.24, 1],
                                                                         "smoothness": 0.1}},
                                   {"type": "BoxCollider", "size": [1, 1, 1]}]})
        out.append({"name": f"CoverPoint{m}_{k}", "tag": "Cover",
                    "position": [r3(cx - dx * 1.2), 47.0, r3(cz - dz * 1.2)]})
    return out

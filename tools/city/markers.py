"""The objective markers of the levels: what the player sees where a level wants him."""


def objective_marker(name, position, c, icon_height=5.0):
    """An objective where the level wants the player, switched on by the level while it is live:
    a soft column of light that shows from afar, a bright ring on the ground with a wider ring
    breathing round it, and its minimap icon. The level's screen reads the ObjectiveMarker and
    shows the objective's icon and distance over it (`icon_height` metres above the ground), or
    at the screen's edge with an arrow when it is out of view."""
    core = {"color": c + [0.22], "blend": "Transparent", "lit": False, "emission": c + [1]}
    haze = {"color": c + [0.08], "blend": "Transparent", "lit": False, "emission": c + [1]}
    ring = {"color": c + [0.95], "smoothness": 0.2, "emission": [v * 0.9 for v in c] + [1]}
    pulse = {"color": c + [0.35], "blend": "Transparent", "lit": False, "emission": c + [1]}
    disc = {"color": c + [0.12], "blend": "Transparent", "lit": False, "emission": c + [1]}

    def part(part_name, pos, scale, material, extra=(), mesh="Cylinder"):
        return {"name": part_name, "position": pos, "scale": scale,
                "components": [{"type": "MeshFilter", "mesh": mesh},
                               {"type": "MeshRenderer", "material": material, "castShadows": False},
                               *extra]}

    return {"name": name, "active": False, "position": list(position),
            "components": [{"type": "ObjectiveMarker", "iconHeight": icon_height, "color": c + [1]}],
            "children": [
                part("Beacon", [0, 14, 0], [0.5, 14, 0.5], core),
                part("Haze", [0, 10, 0], [1.6, 10, 1.6], haze),
                part("Ring", [0, 0.08, 0], [3.2, 1, 3.2], ring, mesh="MarkerRing"),
                part("Disc", [0, 0.05, 0], [3.0, 0.02, 3.0], disc),
                part("Pulse", [0, 0.1, 0], [3.6, 1, 3.6], pulse,
                     [{"type": "MarkerPulse", "period": 1.6, "amount": 0.35}], mesh="MarkerRing"),
                {"name": "MinimapIcon", "position": [0, 0, 0],
                 "components": [{"type": "MapMarker", "markerSprite": "MapIconObjective", "markerSize": 20}]},
            ]}


def ring_mesh(inner=0.40, outer=0.5, segments=48):
    """A flat ring facing up, as wide as the unit cylinder (1 m across at scale 1): the ground
    rings of the markers, through which the street shows."""
    import math
    v, n, t = [], [], []
    for i in range(segments):
        a = 2 * math.pi * i / segments
        for r in (inner, outer):
            v += [round(r * math.cos(a), 4), 0.0, round(r * math.sin(a), 4)]
            n += [0, 1, 0]
    for i in range(segments):
        a0, b0 = 2 * i, 2 * i + 1
        a1, b1 = 2 * ((i + 1) % segments), 2 * ((i + 1) % segments) + 1
        # Wound so that each triangle's face points up.
        t += [a0, a1, b0, b0, a1, b1]
    return {"vertices": v, "normals": n, "triangles": t}


def main():
    import json
    import os
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "meshes")
    with open(os.path.join(out, "MarkerRing.json"), "w", encoding="utf-8") as f:
        json.dump(ring_mesh(), f)
        f.write("\n")


if __name__ == "__main__":
    main()

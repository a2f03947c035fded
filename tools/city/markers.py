"""The objective markers of the levels: what the player sees where a level wants him."""


def objective_marker(name, position, c):
    """A beacon column and a ring on the ground in the marker's colour, and its minimap icon;
    switched on by the level when the objective is live."""
    glow = {"color": c + [0.35], "blend": "Transparent", "lit": False, "emission": c + [1]}
    ring = {"color": c + [0.9], "smoothness": 0.2, "emission": [v * 0.8 for v in c] + [1]}
    return {"name": name, "active": False, "position": list(position), "children": [
        {"name": "Beacon", "position": [0, 20, 0], "scale": [1.4, 20, 1.4],
         "components": [{"type": "MeshFilter", "mesh": "Cylinder"},
                        {"type": "MeshRenderer", "material": glow, "castShadows": False}]},
        {"name": "Ring", "position": [0, 0.1, 0], "scale": [3.2, 0.04, 3.2],
         "components": [{"type": "MeshFilter", "mesh": "Cylinder"},
                        {"type": "MeshRenderer", "material": ring, "castShadows": False}]},
        {"name": "MinimapIcon", "position": [0, 0, 0],
         "components": [{"type": "MapMarker", "markerSprite": "MapIconObjective", "markerSize": 20}]},
    ]}

#!/usr/bin/env python3
"""The props check of the city generator (tools/city/props.py) against a small street: a prop
clear of everything passes, and each way of standing in something is refused with a message
that names both things."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "city"))
import props  # noqa: E402

Y = props.GROUND_Y + props.CURB


def street():
    """A street along z at x = 0 (7 m either side), a building, a tree and a parked car's place."""
    root = {"children": [
        {"name": "Buildings", "children": [
            {"name": "Tower", "position": [20, 60, 0], "scale": [10, 26, 10],
             "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]},
        {"name": "Trees", "children": [
            {"name": "Oak", "position": [10, 48.6, 10], "scale": [0.35, 1.6, 0.35],
             "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]}]},
        {"name": "ParkedCarPlaces", "children": [{"name": "Place", "position": [-5.7, 47.5, 20], "rotation": [0, 0, 0]}]},
    ]}
    return props.city_obstacles_from(root, [("x = 0", -7, -100, 7, 100)])


CASES = [
    # (what, objects, the words the refusal must name; None when the layout is clear)
    ("a bench on the pavement", [props.prop("Bench", "Bench", 10, Y, 0, 0)], None),
    ("a bench turned towards the road but clear of it", [props.prop("Bench", "Bench", 7.5, Y, -5, 90)], None),
    ("a bin in the road", [props.prop("Bin", "Bin", 3, Y, 0, 0)], ["Bin", "road x = 0"]),
    ("a barrier reaching over the kerb", [props.prop("Barrier", "Barrier", 8, Y, 0, 90)], None),
    ("a barrier turned into the road", [props.prop("Barrier", "Barrier", 7.5, Y, 0, 0)], ["Barrier", "road"]),
    ("crates in the building", [props.prop("Crates", "Crates", 15.5, Y, 0, 0)], ["Crates", "building Tower"]),
    ("a skip round the tree", [props.prop("Dumpster", "Skip", 10.3, Y, 10, 0)], ["Skip", "Oak"]),
    ("a kiosk under the tree's crown", [props.prop("Kiosk", "Kiosk", 12.3, Y, 12.3, 0)], ["Kiosk", "Oak (crown)"]),
    ("a bench under the tree's crown", [props.prop("Bench", "Bench", 11.0, Y, 11.8, 0)], None),
    ("a planter on the parked car's place", [props.prop("Planter", "Planter", -5.7, Y, 21, 0)], ["Planter", "Place"]),
    ("two props in one another", [props.prop("Crate", "A", 10, Y, -20, 0), props.prop("Crate", "B", 10.5, Y, -20.5, 45)],
     ["B", "A"]),
    ("a cover point inside its prop", [props.prop("Barrier", "Wall", 10, Y, -30, 0),
                                       {"name": "CoverPoint", "tag": "Cover", "position": [10, 47, -30]}],
     ["CoverPoint", "Wall"]),
    ("a gangster inside a prop", [props.prop("Dumpster", "Skip", 10, Y, -40, 0),
                                  {"name": "Gangster1", "template": "Gangster", "position": [10.4, 47, -40]}],
     ["Gangster1", "Skip"]),
    ("a gangster in the road", [{"name": "Gangster1", "template": "Gangster", "position": [0, 47, -40]}], None),
]


def main():
    failures = 0
    for what, objects, named in CASES:
        try:
            props.check("test", objects, street())
            error = None
        except props.PropError as e:
            error = str(e)
        if named is None and error is not None:
            print(f"FAIL {what}: refused: {error}")
            failures += 1
        elif named is not None and (error is None or not all(w in error for w in named)):
            print(f"FAIL {what}: expected a refusal naming {named}, got {error!r}")
            failures += 1
    # The cover of a marker whose place lies on the road moves off it, and its cover point with it.
    out = props.cover(0, (-30, 47, 0), (2, 0), obstacles=street())
    try:
        props.check("cover", out, street())
    except props.PropError as e:
        print(f"FAIL cover on the road: {e}")
        failures += 1
    print(f"{len(CASES) + 1 - failures} of {len(CASES) + 1} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

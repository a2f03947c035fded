#!/usr/bin/env python3
"""Checks every #include under src/ against the layers the game is built from.

Each library folder may include its own headers, those of the libraries it declares (and what
those declare publicly), the standard library, and the third-party headers named for it below.
Anything else is a new edge between layers: it is printed and the check fails. The table must
also agree with what the CMakeLists.txt files declare, so that the build and this check never
drift apart; a header under an `internal/` folder is for its own library only.

    check_includes.py SRC_ROOT                  # fails on any edge the table does not allow
    check_includes.py SRC_ROOT --expect FILE    # passes only if exactly FILE's lines are reported
"""

import argparse
import os
import re
import sys

# folder: (public library deps, private library deps, third-party groups)
LAYERS = {
    "platform/math": ([], [], ["glm"]),
    "platform/core": (["platform/math"], [], ["nlohmann", "cxxabi", "sdl"]),
    "platform/store": (["platform/core"], [], ["sqlite", "posix"]),
    "platform/services": (["platform/core", "platform/store"], [], ["posix"]),
    "platform/input": (["platform/core"], [], []),
    "platform/anim": (["platform/core"], [], []),
    "platform/audio": (["platform/core"], [], ["openal"]),
    "platform/render": (["platform/core"], [], ["epoxy", "gles", "sdl", "zlib"]),
    "platform/ui": (["platform/core", "platform/input", "platform/render"], [], []),
    "platform/physics": (["platform/core"], [], ["bullet"]),
    "platform/nav": (["platform/core"], ["platform/physics"], ["recast"]),
    "platform/shooter": (["platform/core", "platform/physics", "platform/anim", "platform/audio",
                          "platform/render", "platform/ui", "platform/input", "platform/services"],
                         [], []),
    "game/flow": (["platform/core", "platform/store", "platform/services", "platform/render",
                   "platform/ui", "platform/audio", "platform/anim", "platform/shooter"], [], []),
    "game/vehicles/camera": (["platform/core", "platform/physics", "platform/input"], [], []),
    "game/population": (["platform/core", "platform/physics", "platform/shooter", "platform/input",
                         "platform/audio", "platform/ui", "platform/render", "platform/nav",
                         "game/vehicles/camera"], [], []),
    "game/vehicles": (["platform/core", "platform/physics", "platform/audio", "platform/render",
                       "platform/input", "platform/anim", "platform/ui", "platform/shooter", "game/flow",
                       "game/population", "game/vehicles/camera"], [], []),
    "game/population/pedestrians": (["platform/core", "platform/physics", "platform/nav", "platform/anim",
                                     "platform/audio"], [], []),
    "game/combat": (["platform/core", "platform/render", "platform/ui", "platform/physics", "platform/shooter",
                     "game/flow"], [], []),
    "game/minimap": (["platform/core", "platform/render", "platform/ui", "platform/shooter"], [], []),
    "game/hero": (["platform/core", "platform/render", "platform/physics", "platform/anim",
                   "platform/input", "platform/shooter", "game/flow", "game/combat", "game/population",
                   "game/population/pedestrians"], [], []),
    "app": (["platform/core", "platform/input", "platform/store", "platform/services",
             "platform/render", "platform/audio"], [], ["sdl", "posix"]),
}

# Third-party groups that a library hands on to whoever declares it (they appear in its headers).
PUBLIC_THIRD_PARTY = {"platform/math": ["glm"], "platform/core": ["nlohmann"]}

THIRD_PARTY = {
    "glm": [r"glm/"],
    "nlohmann": [r"nlohmann/"],
    "cxxabi": [r"cxxabi\.h$"],
    "sqlite": [r"sqlite3\.h$"],
    "openal": [r"AL/"],
    "epoxy": [r"epoxy/"],
    "gles": [r"GLES3/"],
    "sdl": [r"SDL2/"],
    "zlib": [r"zlib\.h$"],
    "bullet": [r"bt[A-Za-z]+\.h$", r"LinearMath/", r"BulletCollision/", r"BulletDynamics/"],
    "recast": [r"Recast[A-Za-z]*\.h$", r"Detour[A-Za-z]*\.h$"],
    "posix": [r"unistd\.h$", r"poll\.h$", r"pwd\.h$", r"spawn\.h$", r"sys/", r"TargetConditionals\.h$"],
}

# C headers any folder may use, beside the C++ standard headers (names without a dot).
C_STANDARD = {"assert.h", "stddef.h", "stdint.h", "string.h", "math.h", "stdio.h", "stdlib.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def library_of(folder):
    """The library folder a source folder belongs to: internal/ folders belong to their parent."""
    parts = folder.split("/")
    while parts and parts[-1] == "internal":
        parts.pop()
    return "/".join(parts)


def visible(layers):
    """For each library: the libraries and third-party groups it may include."""
    def public_closure(lib, seen):
        for dep in layers.get(lib, ([], [], []))[0]:
            if dep not in seen:
                seen.add(dep)
                public_closure(dep, seen)
        return seen

    result = {}
    for lib, (public, private, third) in layers.items():
        libs = {lib}
        for dep in public + private:
            libs.add(dep)
            public_closure(dep, libs)
        groups = set(third)
        for dep in libs:
            groups.update(PUBLIC_THIRD_PARTY.get(dep, []))
        result[lib] = (libs, groups)
    return result


def third_party_group(header):
    for group, patterns in THIRD_PARTY.items():
        if any(re.search(p, header) for p in patterns):
            return group
    return None


def check_sources(root, layers):
    allowed = visible(layers)
    problems = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            lib = library_of(os.path.dirname(rel))
            if lib not in allowed:
                problems.append(f"{rel}: folder {lib or '.'} is not in the layer table")
                continue
            libs, groups = allowed[lib]
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(2)
                    where = f"{rel}:{number}: {header}"
                    if m.group(1) == '"':
                        target = os.path.dirname(header)
                        if library_of(target) not in layers:
                            problems.append(f"{where}: not a path under src/")
                        elif library_of(target) not in libs:
                            problems.append(f"{where}: {lib} may not include {library_of(target)}")
                        elif target != library_of(target) and library_of(target) != lib:
                            problems.append(f"{where}: internal headers of {library_of(target)} are its own")
                        continue
                    if "." not in header and "/" not in header:
                        continue  # C++ standard library
                    if header in C_STANDARD:
                        continue
                    group = third_party_group(header)
                    if group is None:
                        problems.append(f"{where}: unknown third-party header")
                    elif group not in groups:
                        problems.append(f"{where}: {lib} may not include {group}")
    return problems


def declared_in_cmake(root):
    """Library folder -> (public deps, private deps) as folders, read from each CMakeLists.txt."""
    targets, folders = {}, {}
    for dirpath, _, filenames in os.walk(root):
        if "CMakeLists.txt" not in filenames:
            continue
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for m in re.finditer(r"tobbin_library\(\s*(\w+)(.*?)\)", text, re.S):
            name, args = m.group(1), m.group(2).split()
            deps, key = {"PUBLIC_DEPS": [], "PRIVATE_DEPS": []}, None
            for a in args:
                if a in ("SOURCES", "PUBLIC_DEPS", "PRIVATE_DEPS"):
                    key = a
                elif key in deps and a.startswith("tobbin_"):
                    deps[key].append(a)
            folder = os.path.relpath(dirpath, root).replace(os.sep, "/")
            targets[name] = (deps["PUBLIC_DEPS"], deps["PRIVATE_DEPS"])
            folders[name] = folder
    declared = {}
    for name, (public, private) in targets.items():
        to_folder = lambda deps: sorted(folders.get(d, d) for d in deps if d in folders)
        declared[folders[name]] = (to_folder(public), to_folder(private))
    return declared


def check_cmake(root, layers):
    problems = []
    declared = declared_in_cmake(root)
    for folder in sorted(set(declared) | set(layers)):
        if folder not in declared:
            problems.append(f"{folder}: in the layer table but no library is declared there")
            continue
        if folder not in layers:
            problems.append(f"{folder}: library not in the layer table")
            continue
        want = (sorted(layers[folder][0]), sorted(layers[folder][1]))
        if declared[folder] != want:
            problems.append(f"{folder}: CMake declares public {declared[folder][0]} private "
                            f"{declared[folder][1]}, the layer table public {want[0]} private {want[1]}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the src/ folder")
    parser.add_argument("--expect", help="a file listing exactly the problems to be found")
    parser.add_argument("--no-cmake", action="store_true", help="skip comparing with CMakeLists.txt")
    args = parser.parse_args()

    problems = check_sources(args.root, LAYERS)
    if not args.no_cmake:
        problems += check_cmake(args.root, LAYERS)

    if args.expect:
        with open(args.expect, encoding="utf-8") as f:
            expected = [l.strip() for l in f if l.strip() and not l.startswith("#")]
        if sorted(problems) == sorted(expected):
            print(f"found the {len(expected)} expected problems")
            return 0
        print("expected:\n  " + "\n  ".join(sorted(expected)))
        print("found:\n  " + "\n  ".join(sorted(problems)))
        return 1

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) outside the layer table (tests/layering/check_includes.py)")
        return 1
    print("every include of src/ is within its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())

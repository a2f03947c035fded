#!/usr/bin/env python3
"""Checks that a program reaches no desktop GL: it links no desktop-GL library (libGL, libOpenGL,
libGLX, libepoxy, which finds desktop GL at run time), and every GL function it imports is one of
GLES 3.0's, as declared by GLES3/gl3.h. Uses readelf, which reads any processor's programs.

    check_gles_only.py PROGRAM GLES3_HEADER            # 0 when the program is GLES-only
    check_gles_only.py PROGRAM GLES3_HEADER --refuse   # 0 when the check finds desktop GL in it
"""
import argparse
import re
import subprocess
import sys

DESKTOP_LIBRARIES = re.compile(r"^lib(GL|OpenGL|GLX|epoxy)\.so")


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True, text=True).stdout


def problems_of(program, header):
    with open(header, encoding="utf-8") as f:
        gles = set(re.findall(r"GL_APIENTRY\s+(gl\w+)\s*\(", f.read()))
    if len(gles) < 200:
        return [f"{header} declares only {len(gles)} functions: not the GLES 3.0 header"]
    problems = []
    for lib in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", program)):
        if DESKTOP_LIBRARIES.match(lib):
            problems.append(f"links {lib}")
    imported = set()
    for line in readelf("--dyn-syms", program).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[6] == "UND":
            imported.add(fields[7].split("@")[0])
    gl = sorted(s for s in imported if re.match(r"(gl[A-Z]|glX|egl|epoxy_)", s))
    for name in gl:
        if name not in gles:
            problems.append(f"imports {name}, which GLES 3.0 does not have")
    if not any(name in gles for name in gl):
        problems.append("imports no GLES function at all: is this the renderer's program?")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("header")
    parser.add_argument("--refuse", action="store_true", help="expect desktop GL to be found")
    args = parser.parse_args()
    problems = problems_of(args.program, args.header)
    if args.refuse:
        if problems and not problems[0].startswith(args.header):
            print(f"desktop GL found, as expected: {problems[0]} (and {len(problems) - 1} more)")
            return 0
        print(f"{args.program}: the check found no desktop GL in a program that has it")
        return 1
    for p in problems:
        print(f"{args.program}: {p}")
    if not problems:
        print(f"{args.program}: GLES 3.0 only")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

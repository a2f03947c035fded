#!/usr/bin/env python3
"""Paints the city's surface textures and the street props' atlas into assets/textures as PNG
files (8-bit RGBA, the kind the game's reader takes). Everything is drawn from seeded value noise
and cellular noise whose lattices wrap at the picture's edge, so every ground texture tiles
without a seam; the same seed always paints the same pixels.

The ground textures are laid in world metres by the city's materials (see tools/city/city.py):
the metres each one covers are in GROUND below, next to what it shows. The props' atlas is one
picture of regions (ATLAS: name -> pixel rectangle) that tools/city/props.py maps its meshes onto,
so every prop draws with one shared material.

    python3 tools/textures/make_textures.py          # writes every texture
    python3 tools/textures/make_textures.py Grass    # only the ones named
"""

import math
import os
import random
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "textures")

# Ground textures: name -> (size in pixels, metres one copy covers). city.py reads the metres.
GROUND = {
    "Asphalt": (512, 6.0),
    "AsphaltWorn": (512, 6.0),
    "Paving": (512, 4.0),
    "Brick": (512, 2.0),
    "PlazaStone": (512, 6.0),
    "ConcreteSlab": (512, 6.0),
    "Grass": (512, 5.0),
    "Gravel": (256, 2.0),
    "Water": (256, 12.0),
    "Concrete": (256, 3.0),
    "Paint": (256, 2.0),
    "Kerb": (256, 2.0),
}

# The props' atlas: 512 x 512, regions as (x, y, width, height) in pixels from the top left.
ATLAS_SIZE = 512
ATLAS = {
    "crate": (0, 0, 128, 128),         # a crate's side: planks inside a frame, a diagonal brace
    "planks": (128, 0, 128, 128),      # bare planks across (bench slats, pallets)
    "concrete": (256, 0, 128, 128),    # cast concrete (barriers, planters, kiosk base)
    "stripes": (384, 0, 128, 128),     # red and white warning bands
    "metal": (0, 128, 128, 128),       # painted sheet metal, scratched (tinted by vertex colour)
    "ribbed": (128, 128, 128, 128),    # ribbed sheet metal (dumpster sides)
    "dark": (256, 128, 128, 128),      # black rubber and cast iron (wheels, legs, lids)
    "awning": (384, 128, 128, 128),    # striped canvas (kiosk awning)
    "window": (0, 256, 128, 128),      # a kiosk's shop window: shelves behind glass
    "sign": (128, 256, 256, 64),       # a kiosk's sign board
    "leaves": (384, 256, 128, 128),    # a planter's shrub
    "soil": (384, 384, 128, 128),      # earth in a planter
    "white": (0, 384, 64, 64),         # plain white: colour from the vertices
    "glass": (64, 384, 64, 64),        # a lamp's glass
    "bin": (128, 320, 128, 128),       # a street bin's slotted side
    "steel": (256, 320, 128, 128),     # brushed steel (bench arms, kiosk frame)
}


# ---------------------------------------------------------------- noise
class Noise:
    """Value noise on a lattice of `cells` x `cells` that wraps, sampled over a size x size picture."""

    def __init__(self, size, seed):
        self.size = size
        self.rng = random.Random(seed)

    def octave(self, cells):
        n = self.size
        g = [[self.rng.random() for _ in range(cells)] for _ in range(cells)]
        step = cells / n
        xi, xf = [], []
        for x in range(n):
            p = (x + 0.5) * step
            i = int(p)
            f = p - i
            xi.append((i % cells, (i + 1) % cells))
            xf.append(f * f * (3 - 2 * f))
        out = []
        for y in range(n):
            j0, j1 = xi[y]
            fy = xf[y]
            r0, r1 = g[j0], g[j1]
            row = [0.0] * n
            for x in range(n):
                i0, i1 = xi[x]
                fx = xf[x]
                a = r0[i0] + (r0[i1] - r0[i0]) * fx
                b = r1[i0] + (r1[i1] - r1[i0]) * fx
                row[x] = a + (b - a) * fy
            out.append(row)
        return out

    def fbm(self, cells, octaves, gain=0.5):
        """Octaves from `cells` up, each twice as fine and `gain` as strong: values about 0..1."""
        total = None
        amp, norm = 1.0, 0.0
        for k in range(octaves):
            o = self.octave(cells * (2 ** k))
            if total is None:
                total = [[v * amp for v in row] for row in o]
            else:
                for y, row in enumerate(o):
                    t = total[y]
                    for x, v in enumerate(row):
                        t[x] += v * amp
            norm += amp
            amp *= gain
        return [[v / norm for v in row] for row in total]

    def white(self):
        r = self.rng.random
        return [[r() for _ in range(self.size)] for _ in range(self.size)]


def cells(size, count, seed, jitter=0.9):
    """Cellular noise that wraps: for each pixel the distance to the nearest and second-nearest
    feature point (in cells), and the nearest point's index. `count` cells along each side."""
    rng = random.Random(seed)
    pts = [[(rng.uniform(0.5 - jitter / 2, 0.5 + jitter / 2), rng.uniform(0.5 - jitter / 2, 0.5 + jitter / 2))
            for _ in range(count)] for _ in range(count)]
    f1 = [[0.0] * size for _ in range(size)]
    f2 = [[0.0] * size for _ in range(size)]
    idx = [[0] * size for _ in range(size)]
    scale = count / size
    for y in range(size):
        py = (y + 0.5) * scale
        cy = int(py)
        for x in range(size):
            px = (x + 0.5) * scale
            cx = int(px)
            d1 = d2 = 9.0
            best = 0
            for oy in (-1, 0, 1):
                gy = cy + oy
                row = pts[gy % count]
                for ox in (-1, 0, 1):
                    gx = cx + ox
                    fx, fy = row[gx % count]
                    dx = gx + fx - px
                    dy = gy + fy - py
                    d = dx * dx + dy * dy
                    if d < d1:
                        d2, d1 = d1, d
                        best = (gy % count) * count + gx % count
                    elif d < d2:
                        d2 = d
            f1[y][x] = math.sqrt(d1)
            f2[y][x] = math.sqrt(d2)
            idx[y][x] = best
    return f1, f2, idx


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


class Picture:
    def __init__(self, w, h=None):
        self.w, self.h = w, h or w
        self.px = [[(0.0, 0.0, 0.0)] * self.w for _ in range(self.h)]

    def set(self, x, y, c):
        self.px[y % self.h][x % self.w] = c

    def get(self, x, y):
        return self.px[y % self.h][x % self.w]

    def blend(self, x, y, c, a):
        o = self.get(x, y)
        self.set(x, y, tuple(o[i] + (c[i] - o[i]) * a for i in range(3)))

    def scale(self, x, y, k):
        o = self.get(x, y)
        self.set(x, y, (o[0] * k, o[1] * k, o[2] * k))

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b in row:
                raw += bytes((int(clamp(r) * 255 + 0.5), int(clamp(g) * 255 + 0.5), int(clamp(b) * 255 + 0.5), 255))

        def chunk(kind, body):
            c = struct.pack(">I", len(body)) + kind + body
            return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def mul(c, k):
    return (c[0] * k, c[1] * k, c[2] * k)


def crack(pic, rng, x, y, length, dark, width=1):
    """A thin dark crack that wanders from (x, y), wrapping at the edges."""
    a = rng.uniform(0, 2 * math.pi)
    fx, fy = float(x), float(y)
    for _ in range(length):
        a += rng.uniform(-0.22, 0.22)
        fx += math.cos(a)
        fy += math.sin(a)
        for w in range(width):
            pic.scale(int(fx) + w, int(fy), dark)
        if rng.random() < 0.03:  # a branch
            crack(pic, rng, int(fx), int(fy), length // 4, dark + (1 - dark) * 0.3)
            length //= 2


# ---------------------------------------------------------------- ground
def asphalt(n, worn):
    rng = random.Random("asphalt" + str(worn))
    noise = Noise(n, "asphalt-noise" + str(worn))
    low = noise.fbm(3, 3)
    mid = noise.fbm(16, 3)
    grain = noise.white()
    stones = noise.white()
    base = (0.27, 0.27, 0.28) if not worn else (0.36, 0.35, 0.34)
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            k = 0.78 + 0.35 * low[y][x] + 0.22 * (mid[y][x] - 0.5) + 0.18 * (grain[y][x] - 0.5)
            c = mul(base, k)
            s = stones[y][x]
            if s > 0.985:
                c = mix(c, (0.62, 0.6, 0.57), 0.6)  # a light chip of aggregate
            elif s < 0.02:
                c = mul(c, 0.6)
            pic.set(x, y, c)
    # Worn roads: repair patches of fresher, darker asphalt, oil stains and cracks.
    for _ in range(1 if worn else 0):  # one faint repair patch: a bold one would repeat visibly
        px, py = rng.randrange(n), rng.randrange(n)
        pw, ph = rng.randrange(n // 10, n // 4), rng.randrange(n // 12, n // 6)
        for y in range(ph):
            for x in range(pw):
                edge = min(x, y, pw - 1 - x, ph - 1 - y)
                pic.scale(px + x, py + y, 0.93 if edge > 1 else 0.85)
    for _ in range(6 if worn else 3):
        cx, cy, r = rng.randrange(n), rng.randrange(n), rng.uniform(n / 40, n / 14)
        for y in range(int(-r), int(r) + 1):
            for x in range(int(-r), int(r) + 1):
                d = math.hypot(x, y * 1.4) / r
                if d < 1:
                    pic.scale(cx + x, cy + y, 1 - 0.18 * (1 - d) * (0.6 + 0.4 * mid[(cy + y) % n][(cx + x) % n]))
    for _ in range(9 if worn else 3):
        crack(pic, rng, rng.randrange(n), rng.randrange(n), rng.randrange(n // 6, n // 3), 0.62)
    return pic


def slabs(n, rows, cols, seed, colour, grout, vary, stagger=0.0, chamfer=2):
    """Rectangular slabs in rows, each its own shade, with dark joints and a soft edge."""
    rng = random.Random(seed)
    noise = Noise(n, seed + "-noise")
    low = noise.fbm(4, 2)
    fine = noise.fbm(32, 3)
    grain = noise.white()
    shade = {}
    pic = Picture(n)
    rh = n / rows
    cw = n / cols
    for y in range(n):
        r = int(y / rh)
        yin = y - r * rh
        off = (r % 2) * stagger * cw
        for x in range(n):
            xx = (x + off) % n
            c = int(xx / cw)
            xin = xx - c * cw
            key = (r, c)
            if key not in shade:
                shade[key] = (1 + rng.uniform(-vary, vary), rng.uniform(-0.03, 0.03))
            k, hue = shade[key]
            edge = min(xin, yin, cw - xin, rh - yin)
            col = (colour[0] * (k + hue), colour[1] * k, colour[2] * (k - hue))
            t = 0.85 + 0.2 * low[y][x] + 0.22 * (fine[y][x] - 0.5) + 0.1 * (grain[y][x] - 0.5)
            col = mul(col, t)
            if edge < 1.2:
                col = grout
            elif edge < 1.2 + chamfer:
                col = mul(col, 0.86)
            pic.set(x, y, col)
    return pic


def paving(n):
    return slabs(n, 8, 8, "paving", (0.66, 0.65, 0.62), (0.26, 0.25, 0.24), 0.07)


def brick(n):
    return slabs(n, 20, 10, "brick", (0.56, 0.36, 0.29), (0.44, 0.40, 0.36), 0.08, stagger=0.5, chamfer=1)


def plaza_stone(n):
    pic = slabs(n, 8, 6, "plaza", (0.76, 0.70, 0.60), (0.40, 0.37, 0.33), 0.08, stagger=0.5)
    return pic


def concrete_slab(n):
    pic = slabs(n, 2, 2, "concrete-slab", (0.60, 0.60, 0.58), (0.30, 0.30, 0.30), 0.04, chamfer=1)
    rng = random.Random("concrete-slab-stains")
    for _ in range(5):
        crack(pic, rng, rng.randrange(n), rng.randrange(n), rng.randrange(n // 6, n // 3), 0.6)
    noise = Noise(n, "concrete-slab-stain")
    stain = noise.fbm(5, 3)
    for y in range(n):
        for x in range(n):
            s = stain[y][x]
            if s > 0.62:
                pic.scale(x, y, 1 - (s - 0.62) * 1.2)
    return pic


def concrete(n):
    noise = Noise(n, "concrete")
    low = noise.fbm(4, 4)
    grain = noise.white()
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            k = 0.85 + 0.25 * low[y][x] + 0.1 * (grain[y][x] - 0.5)
            if grain[y][x] > 0.992:
                k *= 0.6  # air holes
            pic.set(x, y, mul((0.62, 0.61, 0.58), k))
    return pic


def grass(n):
    noise = Noise(n, "grass")
    low = noise.fbm(3, 3)
    mid = noise.fbm(12, 3)
    blades = Noise(n, "grass-blades").octave(n // 2)
    grain = noise.white()
    rng = random.Random("grass-flowers")
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            dry = clamp((low[y][x] - 0.52) * 3)
            c = mix((0.22, 0.42, 0.14), (0.45, 0.48, 0.22), dry)
            k = 0.75 + 0.35 * mid[y][x] + 0.35 * (blades[y][x] - 0.5) + 0.15 * (grain[y][x] - 0.5)
            pic.set(x, y, mul(c, k))
    # Streaks of lit blade tips, and a few daisies and clover.
    for _ in range(n * 6):
        x, y = rng.randrange(n), rng.randrange(n)
        for k in range(rng.randrange(2, 5)):
            pic.blend(x, y - k, (0.55, 0.7, 0.3), 0.35)
    for _ in range(n // 6):
        x, y = rng.randrange(n), rng.randrange(n)
        pic.set(x, y, (0.95, 0.95, 0.9))
        pic.set(x + 1, y, (0.95, 0.95, 0.9))
        pic.set(x, y + 1, (0.9, 0.85, 0.3))
    return pic


def gravel(n):
    count = 34
    f1, f2, idx = cells(n, count, "gravel", jitter=0.8)
    rng = random.Random("gravel-colours")
    tones = [mix((0.50, 0.47, 0.42), (0.78, 0.75, 0.69), rng.random()) for _ in range(count * count)]
    tones = [mul(t, rng.uniform(0.7, 1.1)) for t in tones]
    grain = Noise(n, "gravel-grain").white()
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            gap = f2[y][x] - f1[y][x]
            c = tones[idx[y][x]]
            # Rounded pebbles: brightest in the middle, dark grit in the gaps between them.
            dome = clamp(1.0 - f1[y][x] * 1.1)
            edge = clamp(gap * 5.0)
            c = mul(c, (0.45 + 0.55 * dome) * (0.25 + 0.75 * edge))
            c = mul(c, 0.9 + 0.2 * grain[y][x])
            pic.set(x, y, c)
    return pic


def water(n):
    noise = Noise(n, "water")
    a = noise.fbm(4, 4)
    b = noise.fbm(8, 3)
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            w = math.sin((a[y][x] * 6 + b[y][x] * 4) * math.pi)
            k = 0.82 + 0.14 * w + 0.1 * (b[y][x] - 0.5)
            c = mul((0.55, 0.78, 0.86), k)
            if w > 0.93:
                c = mix(c, (0.95, 0.98, 1.0), (w - 0.93) * 8)  # glints on the crests
            pic.set(x, y, c)
    return pic


def paint(n):
    """The markings' wear: white paint with worn spots that let the road show through."""
    noise = Noise(n, "paint")
    low = noise.fbm(8, 3)
    grain = noise.white()
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            worn = clamp((low[y][x] - 0.55) * 4) * 0.6 + (0.35 if grain[y][x] > 0.96 else 0.0)
            k = 1 - worn * 0.7
            pic.set(x, y, (k, k, k * 0.98))
    return pic


def kerb(n):
    """Granite kerb stones 1 m long (two across the picture along u), the top face in the upper
    quarter and the face towards the road below it."""
    noise = Noise(n, "kerb")
    fine = noise.fbm(32, 2)
    grain = noise.white()
    pic = Picture(n)
    for y in range(n):
        for x in range(n):
            g = grain[y][x]
            k = 0.8 + 0.2 * fine[y][x]
            c = (0.62 * k, 0.62 * k, 0.63 * k)
            if g > 0.9:
                c = mul(c, 1.25)
            elif g < 0.08:
                c = mul(c, 0.55)
            if abs(x % (n // 2) - n // 4) < 1.5:
                c = mul(c, 0.4)  # the joint between stones (inside the picture, so its edge wraps)
            if abs(y - n // 4) < 2:
                c = mul(c, 0.7)  # the arris between top and face
            if y > n // 4:
                c = mul(c, 0.85 - 0.25 * (y - n / 4) / n)  # the face, dirtier towards the road
            pic.set(x, y, c)
    return pic


# ---------------------------------------------------------------- props atlas
def atlas():
    n = ATLAS_SIZE
    pic = Picture(n)
    noise = Noise(n, "atlas")
    fine = noise.fbm(64, 2)
    low = noise.fbm(8, 3)
    grain = noise.white()
    rng = random.Random("atlas")

    def region(name, f):
        x0, y0, w, h = ATLAS[name]
        for y in range(h):
            for x in range(w):
                gx, gy = x0 + x, y0 + y
                pic.set(gx, gy, f(x, y, w, h, fine[gy][gx], low[gy][gx], grain[gy][gx]))

    def wood(x, y, w, h, f, lo, g, planks=5, vertical=False):
        u, v = (y, x) if vertical else (x, y)
        size = h if not vertical else w
        p = int(v / (size / planks))
        vin = v - p * size / planks
        tone = 0.85 + 0.3 * ((p * 7919) % 13) / 13
        grainline = 0.5 + 0.5 * math.sin((u * 0.08 + lo * 10 + p * 3.1) * 1.7)
        c = mul((0.62, 0.45, 0.28), tone * (0.85 + 0.15 * grainline) * (0.9 + 0.2 * f))
        if vin < 1.5 or vin > size / planks - 1.5:
            c = mul(c, 0.45)
        return c

    def crate(x, y, w, h, f, lo, g):
        frame = 12
        c = wood(x, y, w, h, f, lo, g, planks=4)
        on_frame = x < frame or x >= w - frame or y < frame or y >= h - frame
        brace = abs((x - frame) - (y - frame)) < 7 and not on_frame
        if on_frame or brace:
            c = mul(wood(x, y, w, h, f, lo, g, planks=1, vertical=(x < frame or x >= w - frame)), 1.1)
            edge = min(abs(x - frame), abs(x - (w - frame)), abs(y - frame), abs(y - (h - frame)))
            if on_frame and edge < 1.5 or brace and abs(abs((x - frame) - (y - frame)) - 7) < 1.2:
                c = mul(c, 0.5)
        for nx, ny in ((6, 6), (w - 7, 6), (6, h - 7), (w - 7, h - 7)):
            if abs(x - nx) < 1.5 and abs(y - ny) < 1.5:
                c = (0.2, 0.2, 0.2)  # nail heads
        return c

    def concrete_c(x, y, w, h, f, lo, g):
        k = 0.82 + 0.25 * lo + 0.12 * (f - 0.5)
        if g > 0.99:
            k *= 0.6
        return mul((0.66, 0.65, 0.62), k)

    def stripes(x, y, w, h, f, lo, g):
        red = ((x + y) // 24) % 2 == 0
        c = (0.78, 0.12, 0.1) if red else (0.92, 0.92, 0.88)
        return mul(c, 0.85 + 0.15 * f + (0.0 if g > 0.03 else -0.3))

    def metal(x, y, w, h, f, lo, g):
        k = 0.85 + 0.15 * lo + 0.05 * (f - 0.5)
        c = (k, k, k)
        if g > 0.995:
            c = (0.55, 0.5, 0.45)  # a chip in the paint
        if lo > 0.7:
            c = mix(c, (0.45, 0.33, 0.22), (lo - 0.7) * 1.5)  # rust
        return c

    def ribbed(x, y, w, h, f, lo, g):
        c = metal(x, y, w, h, f, lo, g)
        r = (x % 16)
        return mul(c, 0.75 if r < 2 else 1.05 if r < 4 else 0.95)

    def dark(x, y, w, h, f, lo, g):
        k = 0.16 + 0.05 * f + 0.03 * lo
        return (k, k, k * 1.05)

    def awning(x, y, w, h, f, lo, g):
        c = (0.15, 0.45, 0.3) if (x // 16) % 2 == 0 else (0.92, 0.9, 0.82)
        return mul(c, 0.88 + 0.12 * f)

    def window(x, y, w, h, f, lo, g):
        frame = 6
        if x < frame or x >= w - frame or y < frame or y >= h - frame:
            return (0.3, 0.3, 0.32)
        shelf = (y - frame) % 28
        if shelf < 3:
            return (0.55, 0.5, 0.42)
        # Magazines and bottles on the shelves: blocks of colour behind the glass.
        slot = (x // 9) * 31 + ((y - frame) // 28) * 17
        palette = [(0.8, 0.2, 0.2), (0.2, 0.4, 0.8), (0.9, 0.8, 0.2), (0.3, 0.7, 0.3), (0.9, 0.9, 0.9)]
        c = palette[slot % len(palette)]
        if x % 9 < 1:
            c = (0.1, 0.1, 0.12)
        c = mix(c, (0.25, 0.32, 0.4), 0.55)  # seen through tinted glass
        if (x + y) % 70 < 8:
            c = mix(c, (0.85, 0.9, 0.95), 0.4)  # a reflection
        return c

    # A sign board: white letters on blue, drawn from a tiny bitmap font.
    font = {"N": ["10001", "11001", "10101", "10011", "10001"], "E": ["11111", "10000", "11110", "10000", "11111"],
            "W": ["10001", "10001", "10101", "11011", "10001"], "S": ["01111", "10000", "01110", "00001", "11110"]}
    text = "NEWS"

    def sign(x, y, w, h, f, lo, g):
        c = mul((0.12, 0.28, 0.62), 0.9 + 0.1 * f)
        cell = 7
        tx0 = (w - (len(text) * 6 - 1) * cell) // 2
        ty0 = (h - 5 * cell) // 2
        cx, cy = (x - tx0) // cell, (y - ty0) // cell
        if 0 <= cy < 5 and 0 <= cx < len(text) * 6 - 1 and x >= tx0 and y >= ty0:
            k, col = divmod(cx, 6)
            if col < 5 and font[text[k]][cy][col] == "1":
                c = (0.95, 0.95, 0.92)
        if y < 3 or y >= h - 3:
            c = (0.85, 0.85, 0.85)
        return c

    def leaves(x, y, w, h, f, lo, g):
        k = 0.55 + 0.6 * f * lo + 0.2 * (g - 0.5)
        return mul((0.22, 0.45, 0.16), k)

    def soil(x, y, w, h, f, lo, g):
        k = 0.6 + 0.4 * f
        return mul((0.32, 0.24, 0.16), k)

    def white(x, y, w, h, f, lo, g):
        return (1.0, 1.0, 1.0)

    def glass(x, y, w, h, f, lo, g):
        return (0.95, 0.93, 0.85)

    def bin_side(x, y, w, h, f, lo, g):
        c = metal(x, y, w, h, f, lo, g)
        if 16 < y < h - 16 and x % 16 < 6:
            c = mul(c, 0.35)  # the slots
        if y < 8:
            c = mul(c, 0.8)
        return c

    def steel(x, y, w, h, f, lo, g):
        k = 0.7 + 0.12 * math.sin(y * 0.9 + f * 3) * 0.5 + 0.1 * f
        return (k, k, k * 1.02)

    region("crate", crate)
    region("planks", lambda *a: wood(*a, planks=6))
    region("concrete", concrete_c)
    region("stripes", stripes)
    region("metal", metal)
    region("ribbed", ribbed)
    region("dark", dark)
    region("awning", awning)
    region("window", window)
    region("sign", sign)
    region("leaves", leaves)
    region("soil", soil)
    region("white", white)
    region("glass", glass)
    region("bin", bin_side)
    region("steel", steel)
    del rng
    return pic


PAINTERS = {
    "Asphalt": lambda n: asphalt(n, False),
    "AsphaltWorn": lambda n: asphalt(n, True),
    "Paving": paving,
    "Brick": brick,
    "PlazaStone": plaza_stone,
    "ConcreteSlab": concrete_slab,
    "Grass": grass,
    "Gravel": gravel,
    "Water": water,
    "Concrete": concrete,
    "Paint": paint,
    "Kerb": kerb,
}


def main(argv):
    names = argv or list(PAINTERS) + ["PropAtlas"]
    os.makedirs(OUT, exist_ok=True)
    for name in names:
        if name == "PropAtlas":
            pic = atlas()
        elif name in PAINTERS:
            pic = PAINTERS[name](GROUND[name][0])
        else:
            print(f"make_textures: no texture named {name}; known: {', '.join(list(PAINTERS) + ['PropAtlas'])}",
                  file=sys.stderr)
            return 1
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(pic.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

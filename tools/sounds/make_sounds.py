#!/usr/bin/env python3
"""Synthesizes every sound of the game into assets/audio/*.wav (mono, 22050 Hz, 16-bit PCM).

Nothing here is recorded: each sound is built from oscillators, filtered noise and envelopes, with
fixed random seeds, so the same bytes come out on every run.

    python3 tools/sounds/make_sounds.py            writes assets/audio/
    python3 tools/sounds/make_sounds.py --check    fails if assets/audio/ differs from what it makes

Every sound is checked before it is written: its peak stays below full scale, it carries no DC
offset, a one-shot starts and ends in silence (no click), and a loop (a name ending in "_loop")
joins its end to its start without a step. Loops are rendered around a circle: a note or a filter
tail that runs past the end carries on at the start, so the seam is like any other point.
"""

import io
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "audio"))


def n_of(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * n_of(seconds)


def add_into(dst, src, at=0.0, gain=1.0, wrap=False):
    """Adds src into dst starting at `at` seconds; with wrap, what runs past the end starts over."""
    start = n_of(at)
    size = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if j >= size:
            if not wrap:
                break
            j %= size
        dst[j] += v * gain
    return dst


def mix(*parts):
    size = max(len(p) for p in parts)
    out = [0.0] * size
    for p in parts:
        for i, v in enumerate(p):
            out[i] += v
    return out


def gain(x, g):
    return [v * g for v in x]


def multiply(x, env):
    return [a * b for a, b in zip(x, env)]


# ---- Sources ----

def sine(freq, seconds, phase=0.0):
    w = TAU * freq / RATE
    return [math.sin(phase + w * i) for i in range(n_of(seconds))]


def sweep(f0, f1, seconds, curve=1.0):
    """A sine gliding from f0 to f1 (exponentially when curve is 1)."""
    n = n_of(seconds)
    out, phase = [], 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        f = f0 * (f1 / f0) ** (t ** curve)
        phase += TAU * f / RATE
        out.append(math.sin(phase))
    return out


def saw(freq_at, seconds):
    """A band-limited sawtooth (polyBLEP) whose frequency follows freq_at(t in seconds)."""
    out, phase = [], 0.0
    for i in range(n_of(seconds)):
        dt = freq_at(i / RATE) / RATE
        phase += dt
        if phase >= 1.0:
            phase -= 1.0
        v = 2.0 * phase - 1.0
        if phase < dt:
            p = phase / dt
            v -= p + p - p * p - 1.0
        elif phase > 1.0 - dt:
            p = (phase - 1.0) / dt
            v -= p * p + p + p + 1.0
        out.append(v)
    return out


def noise(seconds, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(n_of(seconds))]


def tone(freq, seconds, harmonics=(1.0,), decay=None, vibrato=0.0, vibrato_rate=5.5):
    """Additive tone: harmonic amplitudes, an optional exponential decay (seconds to -60 dB)."""
    n = n_of(seconds)
    out = []
    k = math.log(1000.0) / decay if decay else 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(TAU * vibrato_rate * t))
        ph = TAU * f * t
        v = sum(a * math.sin(ph * (h + 1)) for h, a in enumerate(harmonics) if a and f * (h + 1) < RATE * 0.45)
        if decay:
            v *= math.exp(-k * t)
        out.append(v)
    return out


def bell(freq, seconds, decay):
    """A bell-like strike: a few inharmonic partials, the high ones dying first."""
    parts = [(1.0, 1.0, 1.0), (2.0, 0.45, 0.6), (2.76, 0.25, 0.4), (5.4, 0.12, 0.25)]
    n = n_of(seconds)
    out = [0.0] * n
    for ratio, amp, life in parts:
        if freq * ratio > RATE * 0.45:
            continue  # above what the sample rate can hold: it would fold back as a false tone
        k = math.log(1000.0) / (decay * life)
        w = TAU * freq * ratio / RATE
        for i in range(n):
            out[i] += amp * math.sin(w * i) * math.exp(-k * i / RATE)
    return out


# ---- Filters ----

class Biquad:
    """Second-order filter from the audio-EQ cookbook formulas."""

    def __init__(self, kind, freq, q=0.707, gain_db=0.0):
        w = TAU * min(freq, RATE * 0.45) / RATE
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2 * q)
        if kind == "low":
            b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "high":
            b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "band":  # peak gain 1 at the centre
            b = [alpha, 0.0, -alpha]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "peak":
            g = 10 ** (gain_db / 40)
            b = [1 + alpha * g, -2 * cw, 1 - alpha * g]
            a = [1 + alpha / g, -2 * cw, 1 - alpha / g]
        else:
            raise ValueError(kind)
        self.b = [x / a[0] for x in b]
        self.a = [x / a[0] for x in a]
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def step(self, x):
        b0, b1, b2 = self.b
        _, a1, a2 = self.a
        y = b0 * x + b1 * self.x1 + b2 * self.x2 - a1 * self.y1 - a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def filt(x, kind, freq, q=0.707, gain_db=0.0, loop=False):
    """Filters a signal; a loop is run through twice so the filter is settled at the seam."""
    f = Biquad(kind, freq, q, gain_db)
    if loop:
        for v in x:
            f.step(v)
    return [f.step(v) for v in x]


def filt_moving(x, kind, freq_at, q=0.707):
    """A filter whose centre follows freq_at(t in seconds), recomputed every 32 samples."""
    out = []
    f = None
    for i, v in enumerate(x):
        if i % 32 == 0:
            nf = Biquad(kind, freq_at(i / RATE), q)
            if f:
                nf.x1, nf.x2, nf.y1, nf.y2 = f.x1, f.x2, f.y1, f.y2
            f = nf
        out.append(f.step(v))
    return out


def highpass_dc(x, loop=False):
    """Takes the DC out: a gentle 25 Hz high-pass, then (for loops) the remaining mean."""
    y = filt(x, "high", 25.0, 0.6, loop=loop)
    if loop:
        m = sum(y) / len(y)
        y = [v - m for v in y]
    return y


# ---- Envelopes ----

def envelope(seconds, points):
    """Piecewise-linear envelope through (time, level) points."""
    n = n_of(seconds)
    out = []
    k = 0
    for i in range(n):
        t = i / RATE
        while k + 1 < len(points) - 1 and t > points[k + 1][0]:
            k += 1
        (t0, a), (t1, b) = points[k], points[min(k + 1, len(points) - 1)]
        f = 0.0 if t1 <= t0 else min(1.0, max(0.0, (t - t0) / (t1 - t0)))
        out.append(a + (b - a) * f)
    return out


def decay_env(seconds, attack, life, shape=1.0):
    """Fast attack, then an exponential fall reaching -60 dB after `life` seconds."""
    n = n_of(seconds)
    k = math.log(1000.0) / life
    out = []
    for i in range(n):
        t = i / RATE
        a = min(1.0, t / attack) if attack > 0 else 1.0
        out.append(a * math.exp(-k * (t - attack) ** shape if t > attack else 0.0))
    return out


def fade_edges(x, fade_in=0.002, fade_out=0.012):
    """Raised-cosine ramps at both ends, so a one-shot starts and stops without a click."""
    x = list(x)
    a, b = n_of(fade_in), n_of(fade_out)
    for i in range(min(a, len(x))):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(min(b, len(x))):
        x[-1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    x[0] = 0.0
    x[-1] = 0.0
    return x


def normalize(x, peak_db):
    peak = max(abs(v) for v in x) or 1.0
    target = 10 ** (peak_db / 20)
    return [v * target / peak for v in x]


def soft_clip(x, drive=1.0):
    return [math.tanh(v * drive) for v in x]


def finish(x, peak_db, loop=False):
    x = highpass_dc(x, loop=loop)
    x = normalize(x, peak_db)
    return x if loop else fade_edges(x)


# ---- Music ----

def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def pluck(freq, seconds, brightness=3000.0, seed=0):
    """A soft plucked string: a saw through a closing low-pass, fading."""
    s = saw(lambda t: freq, seconds)
    env = decay_env(seconds, 0.004, seconds * 0.9)
    cutoff = lambda t: 300 + brightness * math.exp(-t * 6)
    return multiply(filt_moving(s, "low", cutoff, 0.9), env)


def pad(freqs, seconds):
    """A slow chord of detuned saws, darkened, swelling in and out."""
    out = [0.0] * n_of(seconds)
    for f in freqs:
        for detune in (-0.004, 0.004):
            add_into(out, saw(lambda t, f=f, d=detune: f * (1 + d), seconds), gain=0.25)
    out = filt(out, "low", 1400, 0.7)
    env = envelope(seconds, [(0, 0), (0.35, 1), (seconds - 0.45, 0.85), (seconds, 0)])
    return multiply(out, env)


def kick(seconds=0.35):
    body = sweep(120, 42, seconds, 0.4)
    return multiply(body, decay_env(seconds, 0.002, 0.32))


def snare(seed, seconds=0.22):
    n = filt(noise(seconds, seed), "band", 1900, 0.8)
    t = tone(190, seconds, (1.0,), decay=0.12)
    return mix(multiply(n, decay_env(seconds, 0.001, 0.18)), gain(t, 0.4))


def hat(seed, seconds=0.06):
    n = filt(noise(seconds, seed), "high", 7000, 0.7)
    return multiply(n, decay_env(seconds, 0.001, 0.05))


def background_loop():
    """Four bars at 100 beats a minute, C - Am - F - G: pads, a plucked bass line, a light kit."""
    beat = 0.6
    bars = [(48, [60, 64, 67, 72]), (45, [57, 60, 64, 69]), (41, [57, 60, 65, 69]), (43, [55, 59, 62, 67])]
    length = beat * 4 * len(bars)
    out = [0.0] * n_of(length)
    for b, (root, chord) in enumerate(bars):
        start = b * 4 * beat
        add_into(out, pad([midi(n) for n in chord], 4 * beat + 0.3), at=start, gain=0.3, wrap=True)
        for step in range(8):  # eighth-note bass, octave on the off-beats
            note = root + (12 if step % 2 else 0)
            add_into(out, pluck(midi(note), 0.28, 1200), at=start + step * beat / 2, gain=0.3, wrap=True)
        for step, note in enumerate([0, 2, 1, 3, 2, 1, 3, 0]):  # an arpeggio on the chord, quietly
            add_into(out, pluck(midi(chord[note] + 12), 0.35, 2500), at=start + step * beat / 2 + beat / 4,
                     gain=0.12, wrap=True)
        for k in range(4):
            t = start + k * beat
            if k in (0, 2):
                add_into(out, kick(), at=t, gain=0.4, wrap=True)
            else:
                add_into(out, snare(100 + b * 4 + k), at=t, gain=0.22, wrap=True)
            add_into(out, hat(200 + b * 8 + 2 * k), at=t, gain=0.12, wrap=True)
            add_into(out, hat(201 + b * 8 + 2 * k), at=t + beat / 2, gain=0.08, wrap=True)
    return finish(out, -6.0, loop=True)


def jingle_win():
    """A bright rising C major arpeggio landing on the chord."""
    out = [0.0] * n_of(1.9)
    for i, note in enumerate([72, 76, 79, 84]):
        add_into(out, bell(midi(note), 0.9, 0.8), at=0.11 * i, gain=0.5)
    for note in [72, 76, 79, 84, 88]:
        add_into(out, bell(midi(note), 1.45, 1.3), at=0.5, gain=0.3)
        add_into(out, tone(midi(note - 12), 1.4, (1.0, 0.3, 0.1), decay=1.4), at=0.5, gain=0.12)
    for i in range(6):  # a sparkle on top
        add_into(out, bell(midi(96 + (i * 5) % 12), 0.3, 0.25), at=0.55 + 0.07 * i, gain=0.08)
    return finish(out, -2.0)


def jingle_lose():
    """A falling minor line, slow and muted, settling on a low C minor chord."""
    out = [0.0] * n_of(2.6)
    muted = (1.0, 0.5, 0.33, 0.2, 0.12)
    for i, note in enumerate([67, 63, 62, 60]):
        length = 0.34 if i < 3 else 1.2
        t = tone(midi(note - 12), length, muted, vibrato=0.006 if i == 3 else 0.0)
        env = envelope(length, [(0, 0), (0.04, 1), (length * 0.7, 0.7), (length, 0)])
        add_into(out, filt(multiply(t, env), "low", 1200), at=0.36 * i, gain=0.5)
    for note in [48, 51, 55]:
        t = tone(midi(note), 1.1, (1.0, 0.3, 0.1), decay=1.6)
        add_into(out, multiply(t, envelope(1.1, [(0, 0), (0.15, 1), (1.1, 0.6)])), at=1.08, gain=0.25)
    return finish(out, -3.0)


# ---- Interface ----

def click():
    s = tone(2400, 0.05, (1.0, 0.3), decay=0.03)
    n = multiply(filt(noise(0.05, 1), "high", 3000), decay_env(0.05, 0.0005, 0.012))
    return finish(mix(gain(s, 0.6), gain(n, 0.4)), -6.0)


def pickup():
    out = [0.0] * n_of(0.5)
    add_into(out, bell(midi(88), 0.35, 0.3), at=0.0, gain=0.6)
    add_into(out, bell(midi(95), 0.42, 0.4), at=0.08, gain=0.6)
    add_into(out, multiply(sweep(1500, 4000, 0.2), decay_env(0.2, 0.01, 0.18)), at=0.02, gain=0.12)
    return finish(out, -3.0)


# ---- Vehicles ----

def engine_idle_loop():
    """A four-stroke burble: firing pulses 40 times a second (so a one-second loop holds whole
    cycles), rich in harmonics, with a little combustion noise riding on each pulse."""
    length, f0 = 1.0, 40.0
    n = n_of(length)
    out = []
    rng = random.Random(7)
    jitter = [rng.uniform(0.85, 1.15) for _ in range(int(f0 * length))]
    for i in range(n):
        t = i / RATE
        cycle = t * f0
        k = int(cycle) % len(jitter)
        ph = TAU * cycle
        v = sum(math.sin(ph * h + 0.3 * h) / (h ** 0.9) for h in range(1, 14))
        v += 0.5 * math.sin(ph * 0.5)  # the half-order rock of a four-stroke
        pulse = math.exp(-((cycle % 1.0) * 6.0)) * jitter[k]
        out.append(v * (0.55 + 0.6 * pulse))
    grit = filt(noise(length, 8), "band", 450, 1.2, loop=True)
    grit = [g * (0.4 + math.exp(-((i / RATE * f0) % 1.0) * 5.0)) for i, g in enumerate(grit)]
    out = mix(filt(out, "low", 900, 0.7, loop=True), gain(grit, 0.8))
    return finish(out, -3.0, loop=True)


def twin_pulse(cycle):
    """Two firings a cycle, the second weaker, each a smooth swell (no step where a cycle ends)."""
    a = (0.5 + 0.5 * math.cos(TAU * cycle)) ** 6
    b = (0.5 + 0.5 * math.cos(TAU * (cycle - 0.38))) ** 6
    return a + 0.7 * b


def bike_engine_loop():
    """A motorbike's twin: lighter and busier than the car's burble, firing 60 times a second
    with an uneven pair of pulses, a rasp from the short exhaust on top."""
    length, f0 = 1.0, 60.0
    n = n_of(length)
    out = []
    for i in range(n):
        t = i / RATE
        cycle = t * f0
        ph = TAU * cycle
        v = sum(math.sin(ph * h + 0.5 * h) / (h ** 0.8) for h in range(1, 18))
        out.append(v * (0.4 + 0.7 * twin_pulse(cycle)))
    rasp = filt(noise(length, 21), "band", 1400, 1.5, loop=True)
    rasp = [g * (0.3 + twin_pulse(i / RATE * f0)) for i, g in enumerate(rasp)]
    out = mix(filt(out, "low", 1600, 0.7, loop=True), gain(rasp, 0.6))
    return finish(out, -3.0, loop=True)


def bike_horn():
    """A small single-note beep."""
    length = 0.4
    body = filt(saw(lambda t: 620.0, length), "low", 2400, 0.8)
    env = envelope(length, [(0, 0), (0.01, 1), (length - 0.04, 0.9), (length, 0)])
    return finish(soft_clip(multiply(body, env), 1.2), -4.0)


def boost_loop():
    length = 1.0
    hiss = filt(noise(length, 11), "band", 1800, 0.6, loop=True)
    roar = filt(noise(length, 12), "low", 400, 0.8, loop=True)
    whistle = [0.15 * math.sin(TAU * 1320 * i / RATE) * (1 + 0.3 * math.sin(TAU * 3 * i / RATE)) for i in range(n_of(length))]
    return finish(mix(hiss, gain(roar, 1.2), whistle), -4.0, loop=True)


def horn():
    length = 0.75
    a = saw(lambda t: 415.0, length)
    b = saw(lambda t: 494.0, length)
    body = filt(filt(mix(a, b), "low", 1800, 0.8), "peak", 900, 1.0, 6.0)
    env = envelope(length, [(0, 0), (0.015, 1), (length - 0.06, 0.95), (length, 0)])
    return finish(soft_clip(multiply(body, env), 1.4), -3.0)


def crash():
    length = 1.3
    thump = multiply(sweep(110, 40, 0.4, 0.5), decay_env(0.4, 0.002, 0.35))
    burst = multiply(filt(noise(length, 21), "low", 5000), decay_env(length, 0.001, 0.25))
    metal = [0.0] * n_of(length)
    for k, (f, life) in enumerate([(340, 0.5), (870, 0.7), (1460, 0.6), (2310, 0.45), (3120, 0.35)]):
        ring = filt(noise(length, 30 + k), "band", f, 25.0)
        add_into(metal, multiply(ring, decay_env(length, 0.002, life)), gain=2.5)
    tinkle = [0.0] * n_of(length)
    rng = random.Random(40)
    for _ in range(14):  # glass and bits falling
        t = rng.uniform(0.1, 0.9)
        add_into(tinkle, bell(rng.uniform(2500, 5500), 0.15, 0.1), at=t, gain=rng.uniform(0.05, 0.15))
    return finish(mix(gain(thump, 1.2), gain(burst, 0.9), metal, tinkle), -1.0)


def door_open():
    length = 0.55
    latch = multiply(filt(noise(0.05, 51), "band", 2500, 2.0), decay_env(0.05, 0.0005, 0.03))
    creak = saw(lambda t: 260 + 180 * t / length + 20 * math.sin(TAU * 9 * t), length - 0.1)
    creak = filt(filt(creak, "band", 900, 3.0), "low", 2500)
    creak = multiply(creak, envelope(length - 0.1, [(0, 0), (0.08, 0.6), (0.3, 0.4), (length - 0.1, 0)]))
    out = [0.0] * n_of(length)
    add_into(out, latch, gain=0.9)
    add_into(out, creak, at=0.08, gain=0.25)
    return finish(out, -4.0)


def door_close():
    length = 0.5
    thud = multiply(sweep(140, 55, 0.3, 0.5), decay_env(0.3, 0.002, 0.22))
    slam = multiply(filt(noise(0.3, 61), "low", 900), decay_env(0.3, 0.001, 0.15))
    latch = multiply(filt(noise(0.05, 62), "band", 3000, 2.0), decay_env(0.05, 0.0005, 0.025))
    out = [0.0] * n_of(length)
    add_into(out, thud, gain=1.0)
    add_into(out, slam, gain=0.7)
    add_into(out, latch, at=0.04, gain=0.5)
    return finish(out, -3.0)


def skid_loop():
    """Tyres squealing: a narrow band of noise and a wavering tone, periodic over one second."""
    length = 1.0
    band = filt(noise(length, 71), "band", 950, 8.0, loop=True)
    wail = [math.sin(TAU * 900 * i / RATE + 3.0 * math.sin(TAU * 6 * i / RATE)) for i in range(n_of(length))]
    return finish(mix(gain(band, 2.0), gain(wail, 0.35)), -6.0, loop=True)


def road_loop():
    length = 1.0
    rumble = filt(filt(noise(length, 81), "low", 260, 0.7, loop=True), "low", 260, 0.7, loop=True)
    grit = filt(noise(length, 82), "band", 1200, 0.9, loop=True)
    return finish(mix(gain(rumble, 3.0), gain(grit, 0.2)), -8.0, loop=True)


# ---- Weapons ----

def gunshot(seed, crack_hz, body_hz, tail, punch, length, bark_hz=None):
    crack = multiply(filt(noise(length, seed), "high", crack_hz), decay_env(length, 0.0004, 0.03))
    body = multiply(sweep(body_hz * 1.8, body_hz, 0.2, 0.3), decay_env(0.2, 0.001, 0.09))
    tail_noise = multiply(filt(noise(length, seed + 1), "low", 1400), decay_env(length, 0.004, tail))
    parts = [gain(crack, 1.0), gain(body, punch), gain(tail_noise, 0.5)]
    if bark_hz:
        bark = multiply(filt(noise(length, seed + 2), "band", bark_hz, 2.5), decay_env(length, 0.0005, 0.06))
        parts.append(gain(bark, 2.0))
    return finish(soft_clip(mix(*parts), 1.8), -1.0)


def shot_rocket():
    length = 1.1
    thump = multiply(sweep(90, 40, 0.3, 0.5), decay_env(0.3, 0.002, 0.25))
    whoosh = filt_moving(noise(length, 95), "band", lambda t: 3000 * math.exp(-t * 2.2) + 350, 1.2)
    whoosh = multiply(whoosh, envelope(length, [(0, 0), (0.03, 1), (0.35, 0.8), (length, 0)]))
    return finish(mix(gain(thump, 1.0), gain(whoosh, 1.6)), -1.5)


def whoosh(seed, low, high, length):
    centre = lambda t: low + (high - low) * math.sin(math.pi * min(1.0, t / length))
    w = filt_moving(noise(length, seed), "band", centre, 1.5)
    return finish(multiply(w, envelope(length, [(0, 0), (length * 0.45, 1), (length, 0)])), -4.0)


def hit():
    length = 0.22
    thud = multiply(sweep(160, 60, 0.15, 0.5), decay_env(0.15, 0.001, 0.1))
    smack = multiply(filt(noise(length, 111), "band", 1100, 0.9), decay_env(length, 0.0005, 0.05))
    return finish(mix(thud, gain(smack, 0.8)), -2.0)


def reload():
    length = 0.65
    out = [0.0] * n_of(length)
    for k, (t, f) in enumerate([(0.04, 3200), (0.12, 2100), (0.42, 2700), (0.47, 4200)]):
        c = multiply(filt(noise(0.06, 121 + k), "band", f, 6.0), decay_env(0.06, 0.0005, 0.035))
        add_into(out, c, at=t, gain=1.0)
    slide = multiply(filt(noise(0.2, 130), "band", 1500, 1.2), envelope(0.2, [(0, 0), (0.1, 0.3), (0.2, 0)]))
    add_into(out, slide, at=0.2)
    return finish(out, -4.0)


def explosion():
    length = 2.4
    crack = multiply(filt(noise(0.2, 141), "high", 1500), decay_env(0.2, 0.0005, 0.08))
    boom = multiply(sweep(85, 28, 1.6, 0.35), decay_env(1.6, 0.003, 1.3))
    rumble = filt(filt(noise(length, 142), "low", 320, 0.8), "low", 320, 0.8)
    rumble = multiply(rumble, decay_env(length, 0.02, 2.0))
    debris = [0.0] * n_of(length)
    rng = random.Random(143)
    for k in range(26):
        t = rng.uniform(0.15, 1.9)
        d = rng.uniform(0.02, 0.06)
        b = multiply(filt(noise(d, 150 + k), "band", rng.uniform(800, 4000), 1.5), decay_env(d, 0.001, d))
        add_into(debris, b, at=t, gain=rng.uniform(0.1, 0.35) * math.exp(-t))
    out = mix(gain(crack, 0.8), gain(boom, 1.4), gain(rumble, 4.0), debris)
    return finish(soft_clip(out, 1.5), -0.5)


def footstep(seed, tone_hz):
    length = 0.18
    heel = multiply(filt(noise(length, seed), "low", tone_hz, 0.9), decay_env(length, 0.002, 0.06))
    scuff = filt(filt(noise(length, seed + 1), "band", 2000, 1.0), "low", 3500)
    scuff = multiply(scuff, decay_env(length, 0.01, 0.1))
    knock = multiply(sweep(140, 90, 0.08), decay_env(0.08, 0.001, 0.05))
    out = [0.0] * n_of(length)
    add_into(out, heel, gain=1.0)
    add_into(out, scuff, at=0.025, gain=0.15)
    add_into(out, knock, gain=0.5)
    return finish(out, -6.0)


# ---- Voices ----

VOWELS = {  # formant frequencies and gains of an adult male voice
    "a": [(730, 1.0), (1090, 0.5), (2440, 0.25)],
    "e": [(530, 1.0), (1840, 0.45), (2480, 0.25)],
    "i": [(270, 1.0), (2290, 0.35), (3010, 0.2)],
    "o": [(570, 1.0), (840, 0.6), (2410, 0.2)],
    "u": [(300, 1.0), (870, 0.4), (2240, 0.15)],
}


def voice(syllables, f0_at, breath, seed, formant_shift=1.0):
    """Speech-like sound: a glottal buzz shaped by vowel formants, one vowel per syllable, with
    soft consonant noise between. syllables: [(start, length, vowel, loudness), ...]."""
    length = max(s + d for s, d, _, _ in syllables) + 0.05
    buzz = filt(saw(f0_at, length), "low", 3500, 0.7)
    hiss = noise(length, seed)
    n = n_of(length)
    out = [0.0] * n
    for start, dur, vowel, loud in syllables:
        a, b = n_of(start), min(n, n_of(start + dur))
        seg = buzz[a:b]
        shaped = [0.0] * len(seg)
        for f, g in VOWELS[vowel]:
            band = filt([v + breath * h for v, h in zip(seg, hiss[a:b])], "band", f * formant_shift, 6.0)
            shaped = [s + g * v for s, v in zip(shaped, band)]
        env = envelope(dur, [(0, 0), (min(0.05, dur * 0.3), 1), (dur * 0.7, 0.8), (dur, 0)])
        for i, v in enumerate(shaped):
            out[a + i] += v * env[i] * loud if i < len(env) else 0.0
        # a consonant: a breath of noise just before the vowel
        c = multiply(filt(hiss[a:a + n_of(0.04)], "band", 3500, 1.2), decay_env(0.04, 0.005, 0.04))
        add_into(out, c, at=max(0.0, start - 0.02), gain=0.12 * loud)
    return out


def murmur(k):
    rng = random.Random(300 + k)
    syllables = []
    t = 0.05
    count = rng.randint(3, 5)
    for i in range(count):
        d = rng.uniform(0.12, 0.22)
        syllables.append((t, d, rng.choice("aeiou"), rng.uniform(0.7, 1.0)))
        t += d + rng.uniform(0.02, 0.08)
    base = rng.uniform(105, 135)
    rise = rng.choice([-1, 1]) * rng.uniform(10, 25)  # a statement falls, a question rises
    f0 = lambda s: base + rise * (s / t) + 6 * math.sin(TAU * 3.1 * s + k)
    return finish(voice(syllables, f0, 0.3, 310 + k, rng.uniform(0.95, 1.08)), -4.0)


def cry(k):
    rng = random.Random(400 + k)
    length = rng.uniform(0.9, 1.3)
    top = rng.uniform(260, 340)
    vowel = "aoa"[k % 3]
    f0 = lambda s: top * (1 - 0.35 * s / length) * (1 + 0.025 * math.sin(TAU * 6.5 * s))
    out = voice([(0.02, length, vowel, 1.0)], f0, 0.9, 410 + k, 1.15)
    return finish(soft_clip(gain(out, 1.0 / (max(abs(v) for v in out) or 1)), 1.6), -4.0)


# ---- The list ----

def sounds():
    out = {
        "click": click,
        "win": jingle_win,
        "lose": jingle_lose,
        "background_loop": background_loop,
        "pickup": pickup,
        "engine_idle_loop": engine_idle_loop,
        "bike_engine_loop": bike_engine_loop,
        "bike_horn": bike_horn,
        "boost_loop": boost_loop,
        "horn": horn,
        "crash": crash,
        "door_open": door_open,
        "door_close": door_close,
        "skid_loop": skid_loop,
        "road_loop": road_loop,
        "shot_pistol": lambda: gunshot(91, 900, 170, 0.22, 0.9, 0.35),
        "shot_rifle": lambda: gunshot(92, 600, 110, 0.4, 1.3, 0.55),
        "shot_rifle2": lambda: gunshot(93, 1200, 140, 0.3, 0.8, 0.45, bark_hz=1300),
        "shot_minigun": lambda: gunshot(94, 1600, 200, 0.07, 0.6, 0.12),
        "shot_rocket": shot_rocket,
        "swing_bat": lambda: whoosh(101, 300, 1100, 0.35),
        "swing_melee": lambda: whoosh(102, 900, 3200, 0.28),
        "hit": hit,
        "reload": reload,
        "explosion": explosion,
    }
    for k, tone_hz in enumerate([420, 520, 640, 480]):
        out[f"footstep_{k + 1}"] = lambda s=500 + 2 * k, f=tone_hz: footstep(s, f)
    for k in range(5):
        out[f"murmur_{k + 1}"] = lambda k=k: murmur(k)
    for k in range(3):
        out[f"cry_{k + 1}"] = lambda k=k: cry(k)
    return out


# ---- Checks and writing ----

def check(name, x):
    """The numeric checks every sound must pass; a failure names the sound and the fault."""
    peak = max(abs(v) for v in x)
    if peak >= 0.999:
        raise SystemExit(f"{name}: peak {peak:.4f} reaches full scale")
    mean = sum(x) / len(x)
    if abs(mean) > 0.003:
        raise SystemExit(f"{name}: DC offset {mean:.4f}")
    steps = sorted(abs(b - a) for a, b in zip(x, x[1:]))
    typical = steps[int(len(steps) * 0.99)]
    if name.endswith("_loop"):
        seam = abs(x[0] - x[-1])
        if seam > max(typical, 1e-3):
            raise SystemExit(f"{name}: the loop seam jumps {seam:.4f} (99% of steps are below {typical:.4f})")
    else:
        if abs(x[0]) > 1e-3 or abs(x[-1]) > 1e-3:
            raise SystemExit(f"{name}: starts at {x[0]:.4f} and ends at {x[-1]:.4f}; a one-shot must not click")


def wav_bytes(x):
    pcm = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in x)
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    return buf.getvalue()


def main():
    made = {}
    for name, make in sounds().items():
        x = make()
        check(name, x)
        made[name + ".wav"] = wav_bytes(x)
    total = sum(len(b) for b in made.values())
    if "--check" in sys.argv:
        stale = [n for n, b in made.items()
                 if not os.path.exists(os.path.join(OUT, n)) or open(os.path.join(OUT, n), "rb").read() != b]
        if stale:
            raise SystemExit("assets/audio is out of date: " + ", ".join(sorted(stale)))
        print(f"{len(made)} sounds up to date ({total / 1e6:.2f} MB)")
        return
    os.makedirs(OUT, exist_ok=True)
    for n in os.listdir(OUT):
        if n.endswith(".wav") and n not in made:
            os.remove(os.path.join(OUT, n))
    for n, b in sorted(made.items()):
        with open(os.path.join(OUT, n), "wb") as f:
            f.write(b)
        print(f"{n:24s} {(len(b) - 44) / 2 / RATE:5.2f} s")
    print(f"wrote {len(made)} sounds to {OUT} ({total / 1e6:.2f} MB)")


if __name__ == "__main__":
    main()

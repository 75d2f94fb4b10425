#!/usr/bin/env python3
"""Synthesises every sound the client plays and encodes it.

  assets/biomes/<biome>/sounds/footsteps/<terrain>/step_NN.ogg
  assets/biomes/<biome>/sounds/ambient/<name>.ogg        (seamless loops)
  assets/biomes/toxic_wasteland/sounds/effects/geiger_counter.mp3
  assets/sounds/effects/harvest_*.ogg, harvest_complete_*.ogg, death.ogg,
  health_damage.ogg
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from synth import (SR, band, encode, env_ad, fade_edges, modes, noise, normalize,  # noqa: E402
                   periodic_lfo, place, reverb, seconds, t_axis)

STEP_TAKES = 5
AMBIENT_SECONDS = 24.0


# ------------------------------------------------------------- footsteps
def thud(rng, n, freq=90, decay=0.05, amount=1.0):
    t = t_axis(n)
    f = freq * (1 + 0.6 * np.exp(-t / 0.015))          # pitch drops as the heel lands
    phase = 2 * np.pi * np.cumsum(f) / SR
    body = np.sin(phase) * env_ad(n, 0.003, decay)
    return amount * (body + 0.4 * band(noise(rng, n), 40, 300) * env_ad(n, 0.002, decay * 0.8))


def grains(rng, n, rate, span, lo, hi, decay=0.004, start=0.0, amp_curve=None):
    """Dense short clicks (crunching snow, gravel)."""
    out = np.zeros(n)
    count = int(rate * span)
    times = np.sort(rng.uniform(start, start + span, count))
    g_len = seconds(decay * 6)
    for tt in times:
        g = noise(rng, g_len) * np.exp(-t_axis(g_len) / decay)
        a = rng.uniform(0.3, 1.0)
        if amp_curve is not None:
            a *= amp_curve((tt - start) / span)
        place(out, g * a, seconds(tt))
    return band(out, lo, hi)


def step_tundra(rng):
    """Packed snow: heel then toe, each a burst of distinct crackles over a
    soft thud, with the squeak of compressed snow."""
    n = seconds(0.42)
    crunch = np.zeros(n)
    for start, span, rate in ((0.005, 0.09, 260), (0.11, 0.08, 200)):
        crunch += grains(rng, n, rate=rate * rng.uniform(0.9, 1.1), span=span, lo=600, hi=4500,
                         decay=0.005, start=start, amp_curve=lambda u: np.sin(np.pi * min(u, 1)))
    squeak = band(noise(rng, n), 1100, 1700, soft=0.08) * env_ad(n, 0.04, 0.05) * 0.25
    x = crunch + squeak + thud(rng, n, 80, 0.04, 0.6)
    return fade_edges(normalize(x, -6))


def step_ice(rng):
    """Boot on hard ice: a sharp click with a glassy ring and a faint crack."""
    n = seconds(0.38)
    click = band(noise(rng, n), 1500, 9000) * env_ad(n, 0.0005, 0.006)
    base = rng.uniform(1900, 2500)
    ring = modes(n, [base, base * 1.71, base * 2.63, base * 3.9],
                 [0.09, 0.06, 0.04, 0.025], [0.35, 0.25, 0.15, 0.1], rng, jitter=0.03)
    crack = grains(rng, n, rate=300, span=0.04, lo=2500, hi=10000, decay=0.0015, start=0.015)
    x = click + ring * 0.6 + crack * 0.5 + thud(rng, n, 110, 0.025, 0.6)
    return fade_edges(normalize(x, -6))


def step_wasteland(rng):
    """Dry, rubbly ground: a solid thud with a little gravel scatter."""
    n = seconds(0.36)
    gravel = grains(rng, n, rate=rng.uniform(150, 220), span=0.09, lo=400, hi=3500,
                    decay=0.006, start=0.005, amp_curve=lambda u: np.exp(-2 * u))
    scuff = band(noise(rng, n), 300, 1500) * env_ad(n, 0.01, 0.05) * 0.25
    x = thud(rng, n, rng.uniform(70, 95), 0.06, 1.0) + 0.7 * gravel + scuff
    return fade_edges(normalize(x, -5))


def step_desertsand(rng):
    """Loose sand: a soft, dull swish that swells and fades, no hard edge."""
    n = seconds(0.45)
    t = t_axis(n)
    shape = np.sin(np.pi * np.clip(t / 0.32, 0, 1)) ** 2
    hiss = band(noise(rng, n), 250, 2200, soft=0.5) * shape
    sift = grains(rng, n, rate=900, span=0.25, lo=1500, hi=5000, decay=0.002, start=0.03,
                  amp_curve=lambda u: np.sin(np.pi * min(u, 1)))
    x = hiss + 0.15 * sift + thud(rng, n, 65, 0.06, 0.3)
    return fade_edges(normalize(x, -8))


FOOTSTEPS = {
    "frozen_world": {"tundra": step_tundra, "ice": step_ice},
    "toxic_wasteland": {"wasteland": step_wasteland, "desertsand": step_desertsand},
}


# ------------------------------------------------------------- ambience
def wind(rng, n, lo, hi, gust_cycles, depth=0.6, whistle=None):
    base = band(noise(rng, n), lo, hi, soft=0.4, circular=True)
    lfo = periodic_lfo(n, gust_cycles, rng)
    x = base * (1 - depth + depth * (0.5 + 0.5 * lfo))
    if whistle:
        # a narrow band whose centre wanders with the gusts
        f0, f1 = whistle
        out = np.zeros(n)
        seg = n // 48
        for k in range(48):
            centre = f0 + (f1 - f0) * (0.5 + 0.5 * lfo[k * seg])
            piece = band(noise(rng, n), centre * 0.92, centre * 1.08, soft=0.05, circular=True)
            w = np.zeros(n)
            idx = (np.arange(2 * seg) + k * seg - seg // 2) % n
            w[idx] = np.hanning(2 * seg)
            out += piece * w
        x = x + 0.5 * out * (0.5 + 0.5 * lfo) ** 2
    return x


def bubble(rng, f0):
    n = seconds(rng.uniform(0.06, 0.14))
    t = t_axis(n)
    f = f0 * (1 + 1.4 * t / t[-1])                        # rises as it pops
    return np.sin(2 * np.pi * np.cumsum(f) / SR) * env_ad(n, 0.004, n / SR / 4)


def drip(rng):
    n = seconds(0.35)
    t = t_axis(n)
    f0 = rng.uniform(900, 1600)
    f = f0 * (1 + 0.8 * np.exp(-t / 0.02))
    return np.sin(2 * np.pi * np.cumsum(f) / SR) * env_ad(n, 0.001, 0.04)


def tinkle(rng):
    n = seconds(0.5)
    base = rng.uniform(3000, 5200)
    return modes(n, [base, base * 2.3, base * 3.1], [0.12, 0.07, 0.05], [1, 0.5, 0.3], rng)


def scatter(rng, n, events, maker, gain_range):
    out = np.zeros(n)
    for _ in range(events):
        src = maker(rng) * rng.uniform(*gain_range)
        place(out, src, int(rng.uniform(0, n)), circular=True)
    return out


def ambient_toxic(rng, n):
    air = wind(rng, n, 60, 900, gust_cycles=3, depth=0.7)
    hum = band(noise(rng, n), 95, 125, soft=0.05, circular=True) * 0.5
    bubbles = scatter(rng, n, 70, lambda r: bubble(r, r.uniform(180, 420)), (0.2, 0.6))
    bubbles = reverb(bubbles, 0.6, 0.4, rng, circular=True, brightness=2500)
    creaks = scatter(rng, n, 4, lambda r: modes(seconds(0.9), [r.uniform(300, 500), 1210, 1730],
                                                [0.3, 0.2, 0.15], [0.5, 0.3, 0.2], r),
                     (0.05, 0.12))
    return normalize(air + hum + 0.8 * bubbles + creaks, -9)


def ambient_frozen(rng, n):
    air = wind(rng, n, 150, 2600, gust_cycles=4, depth=0.8, whistle=(500, 1100))
    icy = scatter(rng, n, 18, tinkle, (0.02, 0.06))
    icy = reverb(icy, 1.2, 0.6, rng, circular=True, brightness=7000)
    return normalize(air + icy, -9)


def ambient_cave(rng, n, extra):
    drone = band(noise(rng, n), 30, 160, soft=0.3, circular=True)
    drone *= 0.8 + 0.2 * periodic_lfo(n, 2, rng)
    drips = scatter(rng, n, 26, drip, (0.1, 0.35))
    drips = reverb(drips, 1.6, 0.9, rng, circular=True, brightness=5000)
    return normalize(drone + drips + extra(rng, n), -9)


def cave_bubbles(rng, n):
    b = scatter(rng, n, 25, lambda r: bubble(r, r.uniform(150, 300)), (0.05, 0.15))
    return reverb(b, 1.2, 0.7, rng, circular=True, brightness=2500)


def cave_ice(rng, n):
    b = scatter(rng, n, 10, tinkle, (0.01, 0.03))
    return reverb(b, 1.6, 0.8, rng, circular=True, brightness=7000)


AMBIENT = {
    "toxic_wasteland": ("toxic_wind", ambient_toxic),
    "frozen_world": ("frozen_wind", ambient_frozen),
    "toxic_wasteland_underground": ("toxic_cave", lambda r, n: ambient_cave(r, n, cave_bubbles)),
    "frozen_world_underground": ("frozen_cave", lambda r, n: ambient_cave(r, n, cave_ice)),
}


# ------------------------------------------------------------- Geiger
def geiger(rng):
    """Irregular counter clicks with the odd burst; loops seamlessly."""
    n = seconds(6.0)
    out = np.zeros(n)
    click_len = seconds(0.012)
    body = modes(click_len, [3400, 5100], [0.002, 0.0015], [1.0, 0.5])
    body[:20] += rng.standard_normal(20) * 0.8
    t = 0.0
    while True:
        t += rng.exponential(1 / 9.0)
        if t >= 6.0:
            break
        burst = 1 if rng.uniform() > 0.12 else rng.integers(2, 5)
        for b in range(burst):
            place(out, body * rng.uniform(0.6, 1.0), seconds(t + b * rng.uniform(0.008, 0.02)),
                  circular=True)
    hiss = band(noise(rng, n), 2000, 8000, circular=True) * 0.01
    return normalize(out + hiss, -3)


# ------------------------------------------------------------- harvesting
def chop_tree(rng):
    n = seconds(0.5)
    hit = band(noise(rng, n), 800, 6000) * env_ad(n, 0.0005, 0.008)
    wood = modes(n, [180, 310, 470, 690], [0.09, 0.07, 0.05, 0.03], [1, 0.6, 0.4, 0.25], rng, 0.03)
    thunk = band(noise(rng, n), 150, 1200) * env_ad(n, 0.001, 0.04)
    return fade_edges(normalize(reverb(hit + 0.7 * wood + 0.6 * thunk, 0.3, 0.12, rng), -3))


def chop_rock(rng):
    n = seconds(0.55)
    clink = modes(n, [2350, 3980, 5420, 7010], [0.09, 0.06, 0.04, 0.03], [1, 0.7, 0.5, 0.3], rng, 0.02)
    hit = band(noise(rng, n), 1000, 9000) * env_ad(n, 0.0003, 0.005)
    grit = grains(rng, n, 400, 0.12, 600, 5000, decay=0.003, start=0.01,
                  amp_curve=lambda u: np.exp(-3 * u))
    return fade_edges(normalize(reverb(0.5 * clink + hit + 0.6 * grit, 0.3, 0.12, rng), -3))


def metal_clang(rng, n, base, decay=0.35):
    ratios = [1.0, 2.76, 5.40, 8.93]
    return modes(n, [base * r for r in ratios], [decay, decay * 0.7, decay * 0.5, decay * 0.35],
                 [1, 0.6, 0.4, 0.25], rng, 0.02)


def chop_scrap(rng):
    n = seconds(0.8)
    clang = metal_clang(rng, n, rng.uniform(380, 460), 0.3)
    hit = band(noise(rng, n), 700, 8000) * env_ad(n, 0.0003, 0.01)
    rattle = grains(rng, n, 120, 0.25, 1500, 7000, decay=0.004, start=0.02,
                    amp_curve=lambda u: np.exp(-2 * u))
    return fade_edges(normalize(reverb(0.6 * clang + hit + 0.5 * rattle, 0.4, 0.15, rng), -3))


def crumble(rng, n, span, lo, hi, rate=350):
    return grains(rng, n, rate, span, lo, hi, decay=0.008, start=0.02,
                  amp_curve=lambda u: np.exp(-2.5 * u))


def break_tree(rng):
    n = seconds(1.8)
    t = t_axis(n)
    # a creak: buzzy low tone with a wavering pitch, then the crash
    f = 140 + 40 * np.sin(2 * np.pi * 3 * t) + 60 * t
    creak = np.sign(np.sin(2 * np.pi * np.cumsum(f) / SR)) * env_ad(n, 0.05, 0.25)
    creak = band(creak, 200, 2500) * (t < 0.6)
    crash = np.zeros(n)
    place(crash, thud(rng, seconds(0.6), 60, 0.12, 1.0), seconds(0.55))
    # branches and twigs settling after the trunk lands
    leaves = grains(rng, n, rate=500, span=0.7, lo=1200, hi=6500, decay=0.004, start=0.56,
                    amp_curve=lambda u: np.exp(-3 * u))
    wood = np.zeros(n)
    place(wood, chop_tree(rng) * 0.6, seconds(0.5))
    return fade_edges(normalize(0.35 * creak + crash + 0.3 * leaves + wood, -3), fade_out=0.1)


def break_rock(rng, ring=None, dark=False):
    n = seconds(1.3)
    lo, hi = (200, 2200) if dark else (300, 4500)
    x = crumble(rng, n, 0.8, lo, hi) + thud(rng, n, 65, 0.1, 0.9)
    if ring is not None:
        x += 0.25 * metal_clang(rng, n, ring, 0.4)
    return fade_edges(normalize(reverb(x, 0.5, 0.2, rng), -3), fade_out=0.1)


def break_scrap(rng):
    n = seconds(1.5)
    out = np.zeros(n)
    for k in range(7):
        clang = metal_clang(rng, seconds(0.7), rng.uniform(300, 900), rng.uniform(0.1, 0.3))
        place(out, clang * rng.uniform(0.3, 1.0) * np.exp(-k * 0.25), seconds(0.02 + k * rng.uniform(0.05, 0.14)))
    out += 0.5 * crumble(rng, n, 0.6, 800, 6000, rate=200)
    return fade_edges(normalize(reverb(out, 0.5, 0.2, rng), -3), fade_out=0.1)


def shatter(rng, lo_f, hi_f, goo=False):
    n = seconds(1.4)
    out = band(noise(rng, n), 2000, 12000) * env_ad(n, 0.0005, 0.03)
    for _ in range(28):
        base = rng.uniform(lo_f, hi_f)
        ping = modes(seconds(0.5), [base, base * 1.5, base * 2.2], [0.1, 0.07, 0.05], [1, 0.5, 0.3], rng)
        place(out, ping * rng.uniform(0.1, 0.4), seconds(rng.exponential(0.12)))
    if goo:
        for _ in range(6):
            place(out, bubble(rng, rng.uniform(200, 400)) * 0.4, seconds(rng.uniform(0.1, 0.6)))
    return fade_edges(normalize(reverb(out, 0.7, 0.25, rng), -3), fade_out=0.1)


BREAK_SOUNDS = {
    "tree": break_tree,
    "rock": lambda r: break_rock(r),
    "scrap_pile": break_scrap,
    "iron_ore": lambda r: break_rock(r, ring=520),
    "copper_ore": lambda r: break_rock(r, ring=330),
    "coal_ore": lambda r: break_rock(r, dark=True),
    "toxic_crystal": lambda r: shatter(r, 2200, 5200, goo=True),
    "ice_crystal": lambda r: shatter(r, 3500, 8000),
}

CHOP_SOUNDS = {"tree": chop_tree, "rock": chop_rock, "scrap": chop_scrap}


# ------------------------------------------------------------- player
def death(rng):
    n = seconds(2.2)
    t = t_axis(n)
    out = np.zeros(n)
    # the suit's alarm: three falling beeps
    for k in range(3):
        m = seconds(0.22)
        f = (880 - 160 * k) * (1 - 0.15 * t_axis(m) / 0.22)
        beep = np.sign(np.sin(2 * np.pi * np.cumsum(f) / SR)) * env_ad(m, 0.005, 0.08)
        place(out, band(beep, 300, 4000) * 0.35, seconds(k * 0.28))
    fall = np.zeros(n)
    place(fall, thud(rng, seconds(0.8), 55, 0.15, 1.0), seconds(0.9))
    place(fall, band(noise(rng, seconds(0.5)), 200, 2000) * env_ad(seconds(0.5), 0.002, 0.08) * 0.5,
          seconds(0.9))
    fade = np.sin(2 * np.pi * np.cumsum(220 * np.exp(-t / 0.8)) / SR) * env_ad(n, 0.9, 0.5) * (t > 0.9)
    return fade_edges(normalize(reverb(out + fall + 0.25 * fade, 0.8, 0.25, rng), -3), fade_out=0.2)


def health_damage(rng):
    n = seconds(0.4)
    hit = thud(rng, n, 100, 0.05, 1.0)
    t = t_axis(n)
    buzz = np.sign(np.sin(2 * np.pi * 330 * t)) * env_ad(n, 0.01, 0.08) * (t > 0.05)
    return fade_edges(normalize(hit + 0.25 * band(buzz, 200, 3000), -4))


# ------------------------------------------------------------- writing
def write_all(root):
    serial = 1
    jobs = []
    for biome, terrains in FOOTSTEPS.items():
        for terrain, maker in terrains.items():
            for take in range(STEP_TAKES):
                path = os.path.join(root, "assets", "biomes", biome, "sounds", "footsteps", terrain,
                                    f"step_{take + 1:02d}.ogg")
                jobs.append((path, maker, (biome, terrain, take)))
    for biome, (name, maker) in AMBIENT.items():
        path = os.path.join(root, "assets", "biomes", biome, "sounds", "ambient", name + ".ogg")
        jobs.append((path, lambda r, m=maker: m(r, seconds(AMBIENT_SECONDS)), (biome, name)))
    jobs.append((os.path.join(root, "assets", "biomes", "toxic_wasteland", "sounds", "effects",
                              "geiger_counter.mp3"), geiger, ("geiger",)))
    effects = os.path.join(root, "assets", "sounds", "effects")
    for kind, maker in CHOP_SOUNDS.items():
        jobs.append((os.path.join(effects, f"harvest_{kind}.ogg"), maker, ("chop", kind)))
    for kind, maker in BREAK_SOUNDS.items():
        jobs.append((os.path.join(effects, f"harvest_complete_{kind}.ogg"), maker, ("break", kind)))
    jobs.append((os.path.join(effects, "death.ogg"), death, ("death",)))
    jobs.append((os.path.join(effects, "health_damage.ogg"), health_damage, ("damage",)))

    for path, maker, key in jobs:
        seed = sum((i + 1) * ord(ch) for i, ch in enumerate("/".join(map(str, key))))
        rng = np.random.default_rng(seed)
        x = maker(rng)
        quality = 2 if "ambient" in path else 4
        encode(path, np.clip(x, -1, 1), serial=serial, quality=quality)
        serial += 1
    print(f"sounds: {len(jobs)} files")


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))

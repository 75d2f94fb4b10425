"""Seamless 32 x 32 ground textures and centre decorations of every terrain.

A texture repeats every 32 px on both axes, so a transition tile that cuts it with the
same pixel coordinates continues its neighbours without a seam. Colours come from a
short ramp per terrain (pixel-art posterisation) instead of free gradients.
"""

import math

import numpy as np
from PIL import Image, ImageDraw

from common import TILE, hexc, mix, new_image, np_rng, periodic_noise, rng, shade

# Terrain looks: ramps darkest first, plus accent colours.
LOOKS = {
    # toxic wasteland (surface)
    "toxic_water": {"kind": "water", "ramp": ["#1b3110", "#233f15", "#2c4f19", "#365f1d", "#437223"],
                    "light": "#86bb34", "foam": "#b3d65a", "shallow": "#4a7d26"},
    "wasteland": {"kind": "dirt", "ramp": ["#3d3820", "#4d4727", "#5c552d", "#6a6234", "#7a703d"],
                  "speck": "#8a5a30", "pebble": "#8d8160"},
    "ochre_sand": {"kind": "sand", "ramp": ["#8a5a26", "#9e6a2c", "#b07a33", "#c28b3d", "#d3a053"],
                   "speck": "#7d4a22"},
    # frozen world (surface)
    "frozen_water": {"kind": "water", "ramp": ["#4a7ba0", "#5587ab", "#6093b6", "#6c9fc0", "#79abca"],
                     "light": "#d8eef8", "foam": "#eef8fc", "shallow": "#8cbfd9"},
    "tundra": {"kind": "dirt", "ramp": ["#3c444c", "#48515a", "#545e67", "#616b74", "#707a82"],
               "speck": "#8a96a0", "pebble": "#7d8790", "frost": "#c9d9e6"},
    "snow": {"kind": "snow", "ramp": ["#a9bccf", "#bccbdb", "#cfdbe6", "#e0e9f1", "#f1f6fa"],
             "speck": "#ffffff"},
    # underground
    "basalt_floor_warm": {"kind": "floor", "ramp": ["#221e1b", "#2c2723", "#36302a", "#3f3831", "#4a4139"],
                          "crack": "#15120f"},
    "basalt_rock_warm": {"kind": "rock", "ramp": ["#110e0d", "#1a1614", "#241f1c", "#2f2925", "#3d3530"],
                         "vein": "#b5622a", "vein2": "#e0953f"},
    "basalt_floor_cold": {"kind": "floor", "ramp": ["#1c1f24", "#252930", "#2e333b", "#383d46", "#424853"],
                          "crack": "#111317"},
    "basalt_rock_cold": {"kind": "rock", "ramp": ["#0d0f12", "#15181c", "#1e2227", "#282d33", "#353b43"],
                         "vein": "#a4622f", "vein2": "#86c4e0"},
}


def ramp_colors(look):
    return [hexc(c) for c in look["ramp"]]


def posterise(field, colors):
    """Maps a [0, 1] field onto a colour ramp; returns (H, W, 4) uint8."""
    n = len(colors)
    idx = np.clip((field * n).astype(int), 0, n - 1)
    pal = np.array(colors, dtype=np.uint8)
    return pal[idx]


def _wrap_dist(a, b):
    d = np.abs(a - b)
    return np.minimum(d, TILE - d)


def voronoi(rs, count):
    """Distances to the nearest and second nearest of `count` wrapped seed points, and the cell index."""
    pts = rs.random((count, 2)) * TILE
    ys, xs = np.mgrid[0:TILE, 0:TILE] + 0.5
    d = np.stack([np.hypot(_wrap_dist(xs, p[0]), _wrap_dist(ys, p[1])) for p in pts])
    order = np.argsort(d, axis=0)
    d_sorted = np.take_along_axis(d, order, axis=0)
    return d_sorted[0], d_sorted[1], order[0], pts


def texture(name):
    """The seamless base texture of a terrain look, (32, 32, 4) uint8."""
    look = LOOKS[name]
    kind = look["kind"]
    colors = ramp_colors(look)
    rs = np_rng("texture", name)
    ys, xs = np.mgrid[0:TILE, 0:TILE] + 0.5
    if kind == "water":
        base = periodic_noise(TILE, 4, rs, octaves=2)
        fine = rs.random((TILE, TILE))
        field = 0.3 + 0.4 * base + 0.12 * fine
        img = posterise(np.clip(field, 0, 0.999), colors[1:])
        # a few short horizontal wave glints
        for _ in range(5):
            x, y = int(rs.integers(0, TILE)), int(rs.integers(0, TILE))
            for k in range(int(rs.integers(2, 5))):
                img[y, (x + k) % TILE] = colors[4] if k in (0,) else hexc(look["light"])
        return img
    if kind == "dirt":
        base = periodic_noise(TILE, 4, rs, octaves=2)
        clumps = periodic_noise(TILE, 16, rs, octaves=1)
        fine = rs.random((TILE, TILE))
        field = 0.1 + 0.45 * base + 0.35 * clumps + 0.08 * fine
        img = posterise(np.clip(field, 0, 0.999), colors[1:])
        specks = fine > 0.975
        img[specks] = hexc(look["speck"])
        dark = fine < 0.05
        img[dark] = colors[0]
        if "frost" in look:
            frost = (periodic_noise(TILE, 2, rs, octaves=2) > 0.62) & (rs.random((TILE, TILE)) > 0.93)
            img[frost] = hexc(look["frost"])
        return img
    if kind == "sand":
        base = periodic_noise(TILE, 2, rs, octaves=2)
        fine = rs.random((TILE, TILE))
        field = 0.15 + 0.6 * base + 0.25 * fine
        img = posterise(np.clip(field, 0, 0.999), colors[1:])
        img[fine > 0.975] = hexc(look["speck"])
        img[fine < 0.015] = colors[0]
        return img
    if kind == "snow":
        base = periodic_noise(TILE, 2, rs, octaves=3)
        fine = rs.random((TILE, TILE))
        field = 0.35 + 0.5 * base + 0.15 * fine
        img = posterise(np.clip(field, 0, 0.999), colors)
        img[fine > 0.985] = hexc(look["speck"])
        return img
    if kind == "floor":
        base = periodic_noise(TILE, 4, rs, octaves=1)
        clumps = periodic_noise(TILE, 16, rs, octaves=1)
        fine = rs.random((TILE, TILE))
        field = 0.2 + 0.2 * base + 0.45 * clumps + 0.12 * fine
        img = posterise(np.clip(field, 0, 0.999), colors[1:])
        img[fine > 0.975] = colors[0]
        return img
    if kind == "rock":
        # rough rock: lumps lit on their upper-left side, dark cracks between them
        lumps = periodic_noise(TILE, 8, rs, octaves=1)
        lit = np.roll(lumps, 1, axis=0) + np.roll(lumps, 1, axis=1) - 2 * lumps
        fine = rs.random((TILE, TILE))
        field = 0.5 + 0.5 * (lumps - 0.5) - 2.5 * lit + 0.08 * fine
        img = posterise(np.clip(field, 0, 0.999), colors[1:])
        img[lumps < 0.22] = colors[0]
        return img
    raise ValueError(kind)


# ----------------------------------------------------------------------------- decorations


def _blob(d, cx, cy, r, col, hi=None, lo=None):
    d.ellipse([cx - r, cy - r * 0.8, cx + r, cy + r * 0.8], fill=col)
    if lo:
        d.point([(cx + r * 0.5, cy + r * 0.5)], fill=lo)
    if hi:
        d.point([(cx - r * 0.4, cy - r * 0.4)], fill=hi)


def _pebbles(d, r, color, count, lo=6, hi=26):
    for _ in range(count):
        x = r.randint(lo, hi)
        y = r.randint(lo, hi)
        s = r.choice([1, 1.5, 2])
        d.ellipse([x - s, y - s * 0.7, x + s, y + s * 0.7], fill=shade(color, -0.35))
        d.point([(x - 0.5, y - 0.5)], fill=shade(color, 0.25))


def _crack(d, r, color, length=8):
    x, y = r.randint(8, 24), r.randint(8, 24)
    ang = r.random() * math.pi * 2
    for _ in range(length):
        nx = x + math.cos(ang) * 2
        ny = y + math.sin(ang) * 2
        nx = min(max(nx, 3), 28)
        ny = min(max(ny, 3), 28)
        d.line([(x, y), (nx, ny)], fill=color)
        x, y = nx, ny
        ang += r.uniform(-0.9, 0.9)
        if r.random() < 0.25:
            bx = min(max(x + math.cos(ang + 1.4) * 3, 3), 28)
            by = min(max(y + math.sin(ang + 1.4) * 3, 3), 28)
            d.line([(x, y), (bx, by)], fill=color)


def _tuft(d, r, cx, cy, color, blades=5, height=6):
    for i in range(blades):
        dx = (i - blades / 2) * 1.2 + r.uniform(-0.5, 0.5)
        top = (cx + dx * 1.6 + r.uniform(-1, 1), cy - height * r.uniform(0.6, 1.0))
        d.line([(cx + dx * 0.5, cy), top], fill=shade(color, r.uniform(-0.2, 0.2)))


def decoration(name, index):
    """A transparent 32 x 32 decoration laid over some uniform tiles of a terrain."""
    look = LOOKS[name]
    kind = look["kind"]
    img = new_image(TILE, TILE)
    d = ImageDraw.Draw(img)
    r = rng("decoration", name, index)
    c = ramp_colors(look)
    if kind == "water":
        light, foam = hexc(look["light"]), hexc(look["foam"])
        style = index % 3
        if style == 0:  # bubbles or floating ice bits
            for _ in range(r.randint(3, 6)):
                x, y, s = r.randint(7, 25), r.randint(7, 25), r.choice([1, 1, 2])
                d.ellipse([x - s, y - s, x + s, y + s], outline=foam)
        elif style == 1:  # scum / floe patch
            cx, cy = r.randint(11, 21), r.randint(11, 21)
            pts = []
            n = r.randint(6, 9)
            for i in range(n):
                a = 2 * math.pi * i / n
                rad = r.uniform(4, 8)
                pts.append((cx + math.cos(a) * rad, cy + math.sin(a) * rad * 0.7))
            d.polygon(pts, fill=mix(light, c[2], 0.35), outline=foam)
            d.line([pts[0], pts[n // 2]], fill=light)
        else:  # ripple rings
            cx, cy = r.randint(10, 22), r.randint(10, 22)
            for k in (3, 6):
                d.ellipse([cx - k * 1.4, cy - k * 0.7, cx + k * 1.4, cy + k * 0.7], outline=light if k == 3 else c[4])
        return img
    if kind in ("dirt", "sand", "snow"):
        style = index % 3
        if kind == "dirt" and style == 0:
            _crack(d, r, c[0], length=r.randint(5, 9))
            _pebbles(d, r, hexc(look["pebble"]), r.randint(2, 4))
        elif kind == "dirt" and style == 1:
            tuft_col = hexc("#8b8a4a") if name == "wasteland" else hexc("#8a8270")
            for _ in range(r.randint(1, 3)):
                _tuft(d, r, r.randint(8, 24), r.randint(12, 26), tuft_col)
        elif kind == "dirt":
            if name == "wasteland":  # a little puddle of green sludge
                cx, cy = r.randint(12, 20), r.randint(12, 20)
                lobes = [(cx + r.randint(-4, 4), cy + r.randint(-2, 2), r.randint(3, 5)) for _ in range(3)]
                for x, y, s in lobes:
                    d.ellipse([x - s - 1, y - s * 0.6 - 1, x + s + 1, y + s * 0.6 + 1], fill=hexc("#2a2a14"))
                for x, y, s in lobes:
                    d.ellipse([x - s, y - s * 0.6, x + s, y + s * 0.6], fill=hexc("#3e6a1c"))
                d.line([(lobes[0][0] - 2, lobes[0][1] - 1), (lobes[0][0] + 1, lobes[0][1] - 1)], fill=hexc("#8fc23a"))
            else:  # a frost crust patch
                cx, cy = r.randint(11, 21), r.randint(11, 21)
                for _ in range(14):
                    x = cx + r.randint(-6, 6)
                    y = cy + r.randint(-4, 4)
                    d.point([(x, y)], fill=hexc(look["frost"]))
                d.ellipse([cx - 3, cy - 2, cx + 3, cy + 2], fill=hexc("#dfe9f2"))
        elif kind == "sand" and style == 0:
            _pebbles(d, r, hexc("#a08a6a"), r.randint(3, 6))
        elif kind == "sand" and style == 1:  # a bleached bone
            x, y = r.randint(9, 15), r.randint(12, 20)
            length = r.randint(8, 12)
            bone = hexc("#e6dcc0")
            d.line([(x, y), (x + length, y + 2)], fill=bone, width=2)
            for ex, ey in ((x, y), (x + length, y + 2)):
                d.ellipse([ex - 2, ey - 2, ex + 1, ey + 1], fill=bone)
            d.line([(x, y + 2), (x + length, y + 4)], fill=hexc("#9a8a66"))
        elif kind == "sand":  # a half-buried rusty plate
            x, y = r.randint(8, 16), r.randint(10, 18)
            d.polygon([(x, y + 6), (x + 10, y + 3), (x + 12, y + 8), (x + 2, y + 10)], fill=hexc("#7a3f1f"))
            d.line([(x, y + 6), (x + 10, y + 3)], fill=hexc("#b0602c"))
            d.point([(x + 4, y + 7), (x + 8, y + 6)], fill=hexc("#3b1f10"))
        elif style == 0:  # wind ridges in the snow
            for _ in range(r.randint(2, 3)):
                x, y = r.randint(5, 14), r.randint(6, 26)
                length = r.randint(8, 14)
                d.line([(x, y), (x + length, y - 1)], fill=c[1])
                d.line([(x + 1, y - 1), (x + length - 1, y - 2)], fill=hexc("#ffffff"))
        elif style == 1:  # a stone poking out of the snow
            x, y = r.randint(10, 20), r.randint(12, 20)
            d.ellipse([x - 4, y - 3, x + 4, y + 3], fill=hexc("#4c5660"))
            d.ellipse([x - 4, y - 4, x + 3, y], fill=hexc("#f4f8fb"))
            d.point([(x + 3, y + 1)], fill=hexc("#2e353c"))
        else:  # ice sparkle
            for _ in range(r.randint(2, 4)):
                x, y = r.randint(6, 26), r.randint(6, 26)
                d.point([(x, y), (x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)], fill=hexc("#d6ecfa"))
                d.point([(x, y)], fill=hexc("#ffffff"))
        return img
    if kind == "floor":
        style = index % 3
        if style == 0:
            _pebbles(d, r, c[4], r.randint(3, 6))
        elif style == 1:
            _crack(d, r, hexc(look["crack"]), length=r.randint(6, 10))
        else:
            if name.endswith("warm"):  # pale cave mushrooms
                for _ in range(r.randint(2, 3)):
                    x, y = r.randint(8, 24), r.randint(10, 24)
                    d.line([(x, y), (x, y - 3)], fill=hexc("#8f8a78"))
                    d.ellipse([x - 2, y - 5, x + 2, y - 3], fill=hexc("#b9d46a"))
                    d.point([(x - 1, y - 5)], fill=hexc("#e6f5a0"))
            else:  # frozen puddle
                cx, cy = r.randint(11, 21), r.randint(11, 21)
                d.ellipse([cx - 7, cy - 4, cx + 7, cy + 4], fill=hexc("#506a82"))
                d.ellipse([cx - 5, cy - 3, cx + 4, cy + 2], fill=hexc("#7fa4c2"))
                d.line([(cx - 3, cy - 2), (cx + 1, cy - 2)], fill=hexc("#cfe6f5"))
        return img
    if kind == "rock":
        # warm ore veins running through the rock
        x, y = r.randint(6, 12), r.randint(8, 24)
        ang = r.uniform(-0.6, 0.6)
        vein, vein2 = hexc(look["vein"]), hexc(look["vein2"])
        for _ in range(r.randint(6, 9)):
            nx = min(max(x + math.cos(ang) * 2.5, 3), 28)
            ny = min(max(y + math.sin(ang) * 2.5, 3), 28)
            d.line([(x, y), (nx, ny)], fill=vein)
            if r.random() < 0.4:
                d.point([(nx, ny - 1)], fill=vein2)
            x, y = nx, ny
            ang += r.uniform(-0.7, 0.7)
        return img
    raise ValueError(kind)

"""Shared helpers of the asset generator: deterministic output, drawing, Tiled files.

Every script of the generator draws its pictures from code with fixed seeds, so the
same source always gives the same bytes. Run with Debian's /usr/bin/python3
(python3-pil, python3-numpy).
"""

import json
import math
import os
import random
import zlib

import numpy as np
from PIL import Image, ImageDraw

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(REPO_ROOT, "assets")
TILE = 32

# Light comes from the top left; in image coordinates (y down) this is the direction
# a lit surface faces.
LIGHT = (-0.7071, -0.7071)


def rng(*key):
    """A random source seeded from a readable key, identical on every run."""
    text = "/".join(str(k) for k in key)
    return random.Random(zlib.crc32(text.encode("utf-8")))


def np_rng(*key):
    text = "/".join(str(k) for k in key)
    return np.random.default_rng(zlib.crc32(text.encode("utf-8")))


def ensure_dir(path):
    os.makedirs(path, exist_ok=True)


def save_png(img, path):
    """Writes a PNG without time stamps or other varying chunks."""
    ensure_dir(os.path.dirname(path))
    if img.mode != "RGBA":
        img = img.convert("RGBA")
    img.save(path, format="PNG", optimize=False, compress_level=9)


def save_json(data, path):
    ensure_dir(os.path.dirname(path))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(data, f, indent=2, ensure_ascii=False)
        f.write("\n")


def save_text(text, path):
    ensure_dir(os.path.dirname(path))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


# ----------------------------------------------------------------------------- colours


def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


def mix(c1, c2, t):
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(len(c1)))


def shade(c, f):
    """Brightens (f > 0) or darkens (f < 0) a colour, keeping its alpha."""
    if f >= 0:
        rgb = [int(round(v + (255 - v) * f)) for v in c[:3]]
    else:
        rgb = [int(round(v * (1 + f))) for v in c[:3]]
    return tuple(rgb) + tuple(c[3:])


def ramp(base, n=5, lo=-0.45, hi=0.35):
    """A small shading ramp around a base colour, darkest first."""
    return [shade(base, lo + (hi - lo) * i / (n - 1)) for i in range(n)]


# ----------------------------------------------------------------------------- drawing


def new_image(w, h):
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


def facet_light(nx, ny):
    """Brightness factor in [-1, 1] of a surface facing (nx, ny) under the top-left light."""
    n = math.hypot(nx, ny)
    if n < 1e-9:
        return 0.0
    return (nx * LIGHT[0] + ny * LIGHT[1]) / n


def shifted(mask, dy, dx):
    """The mask moved by (dy, dx) without wrapping around the edges."""
    out = np.zeros_like(mask)
    h, w = mask.shape
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = mask[ys, xs]
    return out


def outline(img, color=(20, 16, 14, 255), diagonal=False):
    """Draws a one-pixel outline around every opaque region of the image."""
    a = np.array(img)
    alpha = a[:, :, 3] > 40
    grown = alpha.copy()
    shifts = [(0, 1), (0, -1), (1, 0), (-1, 0)]
    if diagonal:
        shifts += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
    for dy, dx in shifts:
        grown |= shifted(alpha, dy, dx)
    ring = grown & ~alpha
    a[ring] = color
    return Image.fromarray(a, "RGBA")


def inner_edge_darken(img, amount=0.25):
    """Darkens opaque pixels that touch transparency on their lower or right side."""
    a = np.array(img).astype(np.int32)
    alpha = a[:, :, 3] > 40
    below = shifted(alpha, -1, 0)
    right = shifted(alpha, 0, -1)
    edge = alpha & (~below | ~right)
    a[edge, :3] = (a[edge, :3] * (1 - amount)).astype(np.int32)
    return Image.fromarray(a.astype(np.uint8), "RGBA")


def ground_shadow(img, cx, cy, rx, ry, alpha=70):
    """Paints a soft elliptic contact shadow under an object (beneath what is drawn)."""
    shadow = new_image(*img.size)
    d = ImageDraw.Draw(shadow)
    for i in range(3):
        k = 1.0 - i * 0.22
        d.ellipse([cx - rx * k, cy - ry * k, cx + rx * k, cy + ry * k], fill=(0, 0, 0, int(alpha * (0.45 + 0.3 * i))))
    shadow.alpha_composite(img)
    return shadow


def polygon_bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def ellipse_polygon(cx, cy, rx, ry, n=8):
    """A convex polygon around an ellipse, rounded to whole pixels, clockwise on screen."""
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n + math.pi / n
        pts.append((int(round(cx + rx * math.cos(a))), int(round(cy + ry * math.sin(a)))))
    return pts


def periodic_noise(size, cells, rs, octaves=3, persistence=0.5):
    """Value noise in [0, 1] that repeats every `size` pixels on both axes."""
    total = np.zeros((size, size))
    amp = 1.0
    norm = 0.0
    c = cells
    for _ in range(octaves):
        grid = rs.random((c, c))
        coords = (np.arange(size) + 0.5) * c / size
        i0 = np.floor(coords).astype(int) % c
        i1 = (i0 + 1) % c
        t = coords - np.floor(coords)
        t = t * t * (3 - 2 * t)
        gy0 = grid[i0, :]
        gy1 = grid[i1, :]
        rows = gy0 * (1 - t)[:, None] + gy1 * t[:, None]
        layer = rows[:, i0] * (1 - t)[None, :] + rows[:, i1] * t[None, :]
        total += layer * amp
        norm += amp
        amp *= persistence
        c *= 2
    return total / norm


# ----------------------------------------------------------------------------- Tiled tilesets


def _fmt(v):
    if abs(v - round(v)) < 1e-9:
        return str(int(round(v)))
    return ("%.2f" % v).rstrip("0").rstrip(".")


def tsx_tile(tile_id, image=None, size=None, polygon=None, horizon=None, properties=None, rect=None):
    """One <tile> element of an image-collection tileset.

    polygon: points in image pixels; written relative to its first point, the object
    placed at that point (the way the map editor stores them).
    """
    lines = [' <tile id="%d">' % tile_id]
    if properties:
        lines.append("  <properties>")
        for k, v in properties.items():
            lines.append('   <property name="%s" value="%s"/>' % (k, v))
        lines.append("  </properties>")
    if image:
        lines.append('  <image width="%d" height="%d" source="%s"/>' % (size[0], size[1], image))
    objects = []
    oid = 1
    if polygon:
        ox, oy = polygon[0]
        pts = " ".join("%s,%s" % (_fmt(x - ox), _fmt(y - oy)) for x, y in polygon)
        objects.append('   <object id="%d" name="collision" x="%s" y="%s">\n    <polygon points="%s"/>\n   </object>'
                       % (oid, _fmt(ox), _fmt(oy), pts))
        oid += 1
    if rect:
        x, y, w, h = rect
        objects.append('   <object id="%d" name="collision" x="%s" y="%s" width="%s" height="%s"/>'
                       % (oid, _fmt(x), _fmt(y), _fmt(w), _fmt(h)))
        oid += 1
    if horizon:
        objects.append('   <object id="%d" name="horizon" x="%s" y="%s">\n    <point/>\n   </object>'
                       % (oid, _fmt(horizon[0]), _fmt(horizon[1])))
        oid += 1
    if objects:
        lines.append('  <objectgroup draworder="index" id="2">')
        lines.extend(objects)
        lines.append("  </objectgroup>")
    lines.append(" </tile>")
    return "\n".join(lines)


def write_tsx(path, name, tile_w, tile_h, tiles):
    """tiles: list of strings made by tsx_tile."""
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<tileset version="1.10" name="%s" tilewidth="%d" tileheight="%d" tilecount="%d" columns="0">\n'
            ' <grid orientation="orthogonal" width="1" height="1"/>\n' % (name, tile_w, tile_h, len(tiles)))
    save_text(head + "\n".join(tiles) + "\n</tileset>\n", path)

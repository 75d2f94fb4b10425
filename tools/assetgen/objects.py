"""Harvestable objects of every biome: ten variants per kind with their Tiled tilesets.

Each variant's tileset tile carries the image size, a collision polygon around the
part that stands on the ground (a trunk's foot, a rock's base; players walk behind
tree crowns) and a "horizon" point where the object meets the ground. Crystals and
coal lie in the open and block nobody, so their tiles carry no polygon.
"""

import math
import os

from PIL import Image, ImageDraw

from common import (ASSETS, ellipse_polygon, ground_shadow, hexc, mix, new_image, outline, rng, save_png, shade,
                    tsx_tile, write_tsx)
from shapes import add_glow, blob_outline, clip_to, faceted_rock, limb, pick, prism, snow_caps

VARIANTS = range(1, 11)

# object type folder, file prefix, image size, blocks movement
KINDS = {
    "tree": ("trees", "tree", 192, True),
    "rock": ("rocks", "rock", 48, True),
    "scrap_pile": ("scrap_piles", "scrap_pile", 64, True),
    "toxic_crystal": ("toxic_crystals", "toxic_crystal", 64, False),
    "ice_crystal": ("ice_crystals", "ice_crystal", 64, False),
    "iron_ore": ("iron_ore", "iron_ore", 48, True),
    "copper_ore": ("copper_ore", "copper_ore", 48, True),
    "coal_ore": ("coal_ore", "coal_ore", 48, False),
}

BIOME_KINDS = {
    "toxic_wasteland": ["tree", "rock", "scrap_pile", "toxic_crystal"],
    "frozen_world": ["tree", "rock", "scrap_pile", "ice_crystal"],
    "toxic_wasteland_underground": ["iron_ore", "copper_ore", "coal_ore"],
    "frozen_world_underground": ["iron_ore", "copper_ore", "coal_ore"],
}


def H(*cols):
    return [hexc(c) for c in cols]


PAL = {
    "dead_bark": H("#241a13", "#3a2a1d", "#4f3b29", "#675036", "#806a4c"),
    "sick_leaf": H("#3f3c18", "#5e5a22", "#7a742c", "#948c36", "#b3a84a"),
    "spruce": H("#0c1f24", "#143034", "#1d4244", "#295654", "#386b66"),
    "frost_bark": H("#24262c", "#363840", "#4b4e58", "#636772", "#7e828c"),
    "snow": H("#9fb6cb", "#cfdeeb", "#eef5fa", "#ffffff"),
    "ochre_rock": H("#2e1d12", "#4a2e1a", "#6a4424", "#8a5c30", "#a8783e", "#c79a58"),
    "slate_rock": H("#1e242c", "#2e3641", "#414b57", "#58636f", "#737f8b", "#97a3ad"),
    "basalt_warm": H("#0f0d0e", "#1b1819", "#282324", "#36302d", "#48403a", "#5d544b"),
    "basalt_cold": H("#0d0f13", "#171a20", "#22262d", "#2e333b", "#3e444e", "#525a65"),
    "rust": H("#3a1a0c", "#5e2c13", "#84401c", "#a85726", "#c97636", "#e0995a"),
    "steel": H("#23272c", "#363c43", "#4c545c", "#66707a", "#86909a", "#aab3bb"),
    "cold_steel": H("#1f2530", "#313a47", "#46525f", "#5f6d7b", "#7f8e9c", "#a6b4c1"),
    "toxic_glow": H("#0f3a10", "#1d6a17", "#2f9a1f", "#4fcf2a", "#8ff04f", "#d8ff9a"),
    "ice_glow": H("#2a5576", "#3f7aa0", "#5fa3c8", "#8cc8e6", "#bde4f5", "#f2fbff"),
    "iron_vein": H("#5a1a10", "#9a3020", "#c8502e", "#e27a4a"),
    "copper_vein": H("#7a3a12", "#c0621f", "#e9923a", "#ffc46a"),
    "patina": H("#1c5c52", "#2f8f7c", "#55c2a6"),
    "coal": H("#050506", "#0e0e11", "#1a1a1f", "#2a2a31", "#4a4a55", "#7c7c8a"),
}


# ----------------------------------------------------------------------------- trees


def dead_tree(r, v, frozen):
    size = 192
    img = new_image(size, size)
    d = ImageDraw.Draw(img)
    bark = PAL["frost_bark"] if frozen else PAL["dead_bark"]
    bx = 96 + r.randint(-6, 6)
    by = 174
    height = r.randint(80, 112)
    trunk_w = r.randint(9, 16)
    lean = r.uniform(-0.3, 0.3) if v in (6, 9) else r.uniform(-0.12, 0.12)
    twigs = []

    def branch(x, y, ang, length, w, depth):
        ex = x + math.sin(ang) * length
        ey = y - math.cos(ang) * length
        ex = min(max(ex, 6), size - 6)
        ey = max(ey, 6)
        limb(d, x, y, ex, ey, w, max(1, w * 0.6), bark)
        if depth == 0 or length < 7:
            twigs.append((ex, ey))
            return
        n = 2 if r.random() < 0.75 else 3
        for i in range(n):
            spread = r.uniform(0.35, 0.8)
            na = ang + (spread if i == 0 else -spread if i == 1 else r.uniform(-0.2, 0.2))
            branch(ex, ey, na, length * r.uniform(0.55, 0.78), max(1, w * 0.62), depth - 1)

    # roots
    for k in (-1, 1):
        rx = bx + k * (trunk_w / 2 + r.randint(3, 7))
        limb(d, bx + k * trunk_w * 0.2, by - 6, rx, by + 1, trunk_w * 0.5, 2, bark)
    # trunk in two or three bends
    x, y = bx, by
    segs = r.randint(2, 3)
    ang = lean
    w = trunk_w
    broken = v in (3, 8)
    for i in range(segs):
        seg_len = height / segs * (0.55 if (broken and i == segs - 1) else 1.0)
        nx = x + math.sin(ang) * seg_len
        ny = y - math.cos(ang) * seg_len
        limb(d, x, y, nx, ny, w, w * 0.72, bark)
        if i < segs - 1 or not broken:
            # side branches off this segment
            for _ in range(r.randint(1, 2)):
                t = r.uniform(0.4, 0.95)
                sx, sy = x + (nx - x) * t, y + (ny - y) * t
                side = r.choice([-1, 1])
                branch(sx, sy, ang + side * r.uniform(0.7, 1.2), height * r.uniform(0.2, 0.32), w * 0.5, 2)
        x, y, w = nx, ny, w * 0.72
        ang += r.uniform(-0.3, 0.3)
    if broken:
        # a jagged snapped top
        d.polygon([(x - w / 2, y), (x - w / 4, y - 5), (x, y - 1), (x + w / 4, y - 6), (x + w / 2, y)], fill=bark[3])
    else:
        for i in range(r.randint(2, 3)):
            branch(x, y, ang + r.uniform(-0.8, 0.8), height * r.uniform(0.15, 0.22), w, 3)
    # knot holes and bark lines on the trunk
    for _ in range(3):
        ky = by - r.randint(15, int(height * 0.6))
        d.line([(bx - 2, ky), (bx - 1, ky + 5)], fill=bark[0])
    if v in (2, 5, 9) and not frozen:
        d.ellipse([bx - 3, by - height * 0.45, bx + 2, by - height * 0.45 + 6], fill=bark[0])

    if frozen:
        img = snow_caps(img, (PAL["snow"][3], PAL["snow"][1]), depth=2, chance=0.8, r=r)
        d = ImageDraw.Draw(img)
        for ex, ey in twigs[:: max(1, len(twigs) // 6)]:
            if r.random() < 0.5:
                d.line([(ex, ey + 1), (ex, ey + r.randint(3, 6))], fill=hexc("#cfe8f6"))
    elif v in (2, 5):
        # strands of dead moss hanging from the branches
        leaf = PAL["sick_leaf"]
        for ex, ey in twigs:
            if r.random() < 0.45:
                length = r.randint(6, 16)
                d.line([(ex, ey), (ex + r.uniform(-1, 1), ey + length)], fill=leaf[1])
                d.line([(ex + 1, ey), (ex + 1, ey + length * 0.6)], fill=leaf[3])
    elif v not in (3, 8):
        # a few tufts of sickly foliage clinging to the twigs
        leaf = PAL["sick_leaf"]
        for ex, ey in twigs:
            if r.random() < (0.3 if v % 2 else 0.18):
                # a ragged, drooping clump of yellowing leaves with dead brown spots
                rad = r.randint(3, 6)
                pts = []
                for k in range(7):
                    a = k * 2 * math.pi / 7
                    rr = rad * r.uniform(0.6, 1.1)
                    pts.append((ex + math.cos(a) * rr, ey + math.sin(a) * rr * 0.8 + (2 if math.sin(a) > 0 else 0)))
                d.polygon(pts, fill=leaf[1])
                d.ellipse([ex - rad * 0.8, ey - rad * 0.75, ex + rad * 0.3, ey + rad * 0.1], fill=leaf[2])
                d.point([(ex - rad * 0.4, ey - rad * 0.5)], fill=leaf[4])
                d.point([(ex + rad * 0.3, ey + rad * 0.3), (ex - rad * 0.2, ey + rad * 0.5)], fill=bark[1])
    img = outline(img, (16, 12, 10, 255))
    img = ground_shadow(img, bx + 4, by + 1, trunk_w + 10, 5, alpha=70)
    collision = ellipse_polygon(bx, by - 3, trunk_w / 2 + 4, 6, n=8)
    return img, collision, (bx, by)


def spruce(r, v):
    size = 192
    img = new_image(size, size)
    d = ImageDraw.Draw(img)
    needles = PAL["spruce"]
    snow = PAL["snow"]
    bx = 96 + r.randint(-4, 4)
    by = 174
    height = r.randint(110, 160)
    width = r.randint(70, 120) * (0.8 if v % 3 == 0 else 1.0)
    trunk_w = r.randint(8, 12)
    limb(d, bx, by, bx, by - 26, trunk_w, trunk_w * 0.8, PAL["frost_bark"])
    tiers = r.randint(4, 6)
    top_y = by - height
    base_y = by - 18
    for i in range(tiers):
        t = i / tiers
        ty_bottom = base_y - (base_y - top_y) * t * 0.92
        ty_top = ty_bottom - (base_y - top_y) * (0.42 - 0.1 * t)
        ty_top = max(ty_top, top_y)
        hw = width / 2 * (1 - t * 0.82)
        cx = bx + r.uniform(-2, 2)
        # sawtooth lower edge
        pts = [(cx, ty_top)]
        teeth = max(3, int(hw / 6))
        for k in range(teeth + 1):
            x = cx + hw - 2 * hw * k / teeth
            y = ty_bottom + (3 if k % 2 == 0 else -2) + r.uniform(-1, 1)
            pts.append((x, y))
        pts.append((cx, ty_top))
        d.polygon(pts, fill=needles[2])
        # shaded right half, lit left half
        d.polygon([(cx, ty_top)] + [p for p in pts[1:-1] if p[0] >= cx] + [(cx, ty_bottom - 2)], fill=needles[1])
        d.polygon([(cx, ty_top), (cx - hw * 0.6, ty_bottom - 3), (cx - hw * 0.2, ty_bottom - 4)], fill=needles[3])
        # snow resting on the upper left of the tier
        sh = (ty_bottom - ty_top) * 0.38
        d.polygon([(cx, ty_top), (cx - hw * 0.55, ty_top + sh * 1.6), (cx - hw * 0.3, ty_top + sh * 1.2),
                   (cx - hw * 0.1, ty_top + sh * 1.5), (cx + hw * 0.25, ty_top + sh), (cx + hw * 0.1, ty_top + sh * 0.3)],
                  fill=snow[2])
        d.line([(cx, ty_top + 1), (cx - hw * 0.5, ty_top + sh * 1.5)], fill=snow[3])
        d.line([(cx + hw * 0.22, ty_top + sh), (cx + hw * 0.08, ty_top + sh * 0.3)], fill=snow[1])
    img = outline(img, (8, 16, 20, 255))
    img = ground_shadow(img, bx + 6, by, width * 0.35, 7, alpha=75)
    collision = ellipse_polygon(bx, by - 3, trunk_w / 2 + 4, 6, n=8)
    return img, collision, (bx, by)


def tree(biome, v):
    r = rng(biome, "tree", v)
    if biome == "frozen_world":
        if v <= 6:
            return spruce(r, v)
        return dead_tree(r, v, frozen=True)
    return dead_tree(r, v, frozen=False)


# ----------------------------------------------------------------------------- rocks and ores


def rock_body(r, size, v, ramp, snow=None, base_y=None):
    img = new_image(size, size)
    d = ImageDraw.Draw(img)
    by = base_y or size - 5
    stones = 1 if v <= 6 else 2
    shapes = []
    if stones == 1:
        rx = r.uniform(14, 21) if v % 3 else r.uniform(10, 14)
        ry = r.uniform(10, 15) if v % 3 else r.uniform(14, 18)  # every third one tall and narrow
        shapes.append((size / 2 + r.uniform(-2, 2), by - ry * 0.8, rx, ry))
    else:
        rx = r.uniform(12, 15)
        ry = r.uniform(9, 13)
        shapes.append((size / 2 - 6 + r.uniform(-1, 1), by - ry * 0.8 - 2, rx, ry))
        rx2, ry2 = r.uniform(7, 10), r.uniform(6, 8)
        shapes.append((size / 2 + 9 + r.uniform(-1, 1), by - ry2 * 0.8, rx2, ry2))
    tops = []
    for cx, cy, rx, ry in shapes:
        outer = blob_outline(r, cx, cy, rx, ry, n=r.randint(7, 10), jitter=0.15)
        tops.append(faceted_rock(d, r, outer, ramp, snow=snow))
    # a crack or two
    if v in (4, 9, 10):
        cx, cy, rx, ry = shapes[0]
        x, y = cx - rx * 0.2, cy - ry * 0.6
        for _ in range(4):
            nx, ny = x + r.uniform(-2, 3), y + r.uniform(2, 4)
            d.line([(x, y), (nx, ny)], fill=ramp[0])
            x, y = nx, ny
    xs = [s[0] - s[2] for s in shapes] + [s[0] + s[2] for s in shapes]
    left, right = min(xs), max(xs)
    return img, d, shapes, tops, (left, right, by)


def rock(biome, v):
    r = rng(biome, "rock", v)
    frozen = biome.startswith("frozen")
    ramp = PAL["slate_rock"] if frozen else PAL["ochre_rock"]
    snow = (PAL["snow"][1], PAL["snow"][2]) if frozen else None
    img, d, shapes, tops, (left, right, by) = rock_body(r, 48, v, ramp, snow=snow)
    if not frozen and v % 2 == 0:
        # olive lichen spots on the sunny faces
        for _ in range(r.randint(2, 4)):
            cx, cy, rx, ry = shapes[0]
            x, y = cx + r.uniform(-rx * 0.6, rx * 0.2), cy + r.uniform(-ry * 0.4, ry * 0.3)
            d.ellipse([x - 1.5, y - 1, x + 1.5, y + 1], fill=hexc("#7d8a3a"))
    img = outline(img, (18, 12, 8, 255) if not frozen else (14, 18, 24, 255))
    img = ground_shadow(img, (left + right) / 2 + 2, by, (right - left) / 2 + 2, 3, alpha=70)
    return img, base_polygon(shapes, by), ((left + right) / 2, by)


def base_polygon(shapes, by):
    """Collision around the footprint of one or two stones."""
    left = min(s[0] - s[2] for s in shapes) + 2
    right = max(s[0] + s[2] for s in shapes) - 2
    half = max(max(s[3] for s in shapes) * 0.5, 6.5)
    cx = (left + right) / 2
    return ellipse_polygon(cx, by - half, max((right - left) / 2, 7), half, n=8)


def vein_overlay(r, size, shapes, colors, count, nugget, glint=None):
    layer = new_image(size, size)
    d = ImageDraw.Draw(layer)
    for _ in range(count):
        cx, cy, rx, ry = r.choice(shapes)
        x, y = cx + r.uniform(-rx, rx * 0.2), cy + r.uniform(-ry, ry * 0.5)
        ang = r.uniform(-0.4, 0.4) + (0.0 if r.random() < 0.5 else math.pi / 2)
        for _ in range(r.randint(3, 6)):
            nx, ny = x + math.cos(ang) * 3, y + math.sin(ang) * 3
            d.line([(x, y), (nx, ny)], fill=colors[1], width=2)
            d.line([(x, y - 1), (nx, ny - 1)], fill=colors[2])
            x, y = nx, ny
            ang += r.uniform(-0.6, 0.6)
    for _ in range(r.randint(3, 6)):
        cx, cy, rx, ry = r.choice(shapes)
        x, y = cx + r.uniform(-rx * 0.7, rx * 0.6), cy + r.uniform(-ry * 0.7, ry * 0.4)
        d.rectangle([x, y, x + 2, y + 1], fill=nugget[0])
        d.point([(x, y)], fill=nugget[1])
    if glint:
        for _ in range(r.randint(2, 4)):
            cx, cy, rx, ry = r.choice(shapes)
            x, y = cx + r.uniform(-rx * 0.6, rx * 0.5), cy + r.uniform(-ry * 0.7, ry * 0.3)
            d.point([(x, y)], fill=glint)
    return layer


def ore(biome, kind, v):
    r = rng(biome, kind, v)
    warm = biome.startswith("toxic")
    ramp = PAL["basalt_warm"] if warm else PAL["basalt_cold"]
    img, d, shapes, tops, (left, right, by) = rock_body(r, 48, v, ramp)
    if kind == "iron_ore":
        veins = vein_overlay(r, 48, shapes, PAL["iron_vein"], r.randint(3, 4),
                             (hexc("#b0b6c0"), hexc("#f0f4f8")), glint=hexc("#dfe6ee"))
    else:
        veins = vein_overlay(r, 48, shapes, PAL["copper_vein"], r.randint(3, 4),
                             (PAL["patina"][1], PAL["patina"][2]), glint=hexc("#ffd27a"))
    img.alpha_composite(clip_to(veins, img))
    img = outline(img, (8, 6, 6, 255))
    img = ground_shadow(img, (left + right) / 2 + 2, by, (right - left) / 2 + 2, 3, alpha=90)
    return img, base_polygon(shapes, by), ((left + right) / 2, by)


def coal(biome, v):
    """A seam of coal lumps lying flat in the cave floor."""
    r = rng(biome, "coal_ore", v)
    size = 48
    img = new_image(size, size)
    d = ImageDraw.Draw(img)
    c = PAL["coal"]
    cx, cy = 24 + r.uniform(-2, 2), 30 + r.uniform(-2, 2)
    rx, ry = r.uniform(14, 19), r.uniform(8, 11)
    d.polygon(blob_outline(r, cx, cy, rx, ry, n=10, jitter=0.2, flat_bottom=False), fill=c[1])
    lumps = r.randint(5, 9)
    pts = []
    for _ in range(lumps):
        a = r.random() * 2 * math.pi
        k = math.sqrt(r.random())
        pts.append((cx + math.cos(a) * rx * 0.75 * k, cy + math.sin(a) * ry * 0.7 * k, r.uniform(3, 6)))
    for x, y, s in sorted(pts, key=lambda p: p[1]):
        outer = blob_outline(r, x, y, s, s * 0.75, n=6, jitter=0.2)
        faceted_rock(d, r, outer, c, top_scale=0.45, top_bias=0.2)
        d.point([(x - s * 0.3, y - s * 0.4)], fill=c[5])
    img = outline(img, (0, 0, 0, 255))
    return img, None, (int(round(cx)), int(round(cy + ry * 0.6)))


# ----------------------------------------------------------------------------- scrap piles


def plate(d, r, cx, cy, w, h, ang, ramp):
    ca, sa = math.cos(ang), math.sin(ang)
    corners = [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]
    pts = [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in corners]
    d.polygon(pts, fill=ramp[3])
    d.line([pts[0], pts[1]], fill=ramp[5])
    d.line([pts[3], pts[0]], fill=ramp[4])
    d.line([pts[1], pts[2]], fill=ramp[1])
    d.line([pts[2], pts[3]], fill=ramp[1])
    for t in (0.2, 0.8):
        x = pts[0][0] + (pts[1][0] - pts[0][0]) * t + (pts[3][0] - pts[0][0]) * 0.25
        y = pts[0][1] + (pts[1][1] - pts[0][1]) * t + (pts[3][1] - pts[0][1]) * 0.25
        d.point([(x, y)], fill=ramp[0])


def pipe(d, r, x0, y0, x1, y1, w, ramp):
    limb(d, x0, y0, x1, y1, w, w, [ramp[0], ramp[1], ramp[3], ramp[4], ramp[5]])
    d.ellipse([x1 - w / 2, y1 - w / 2, x1 + w / 2, y1 + w / 2], fill=ramp[2], outline=ramp[4])
    d.ellipse([x1 - w / 4, y1 - w / 4, x1 + w / 4, y1 + w / 4], fill=ramp[0])


def tire(d, cx, cy, rad):
    d.ellipse([cx - rad, cy - rad * 0.8, cx + rad, cy + rad * 0.8], fill=hexc("#1c1c1e"))
    d.arc([cx - rad, cy - rad * 0.8, cx + rad, cy + rad * 0.8], 180, 270, fill=hexc("#4a4a50"))
    d.ellipse([cx - rad * 0.45, cy - rad * 0.36, cx + rad * 0.45, cy + rad * 0.36], fill=hexc("#0a0a0b"))
    d.arc([cx - rad * 0.45, cy - rad * 0.36, cx + rad * 0.45, cy + rad * 0.36], 0, 90, fill=hexc("#5a5a60"))


def barrel(d, cx, by, w, h, ramp, band):
    d.rectangle([cx - w / 2, by - h, cx + w / 2, by], fill=ramp[3])
    d.rectangle([cx - w / 2, by - h, cx - w / 2 + 2, by], fill=ramp[4])
    d.rectangle([cx + w / 2 - 2, by - h, cx + w / 2, by], fill=ramp[1])
    for t in (0.3, 0.7):
        d.line([(cx - w / 2, by - h * t), (cx + w / 2, by - h * t)], fill=band)
    d.ellipse([cx - w / 2, by - h - 3, cx + w / 2, by - h + 3], fill=ramp[4], outline=ramp[2])


def scrap_pile(biome, v):
    r = rng(biome, "scrap_pile", v)
    frozen = biome.startswith("frozen")
    metal = PAL["cold_steel"] if frozen else PAL["steel"]
    rust = PAL["rust"]
    size = 64
    img = new_image(size, size)
    d = ImageDraw.Draw(img)
    by = 58
    mw = r.uniform(20, 28)
    mh = r.uniform(12, 20)
    cx = 32 + r.uniform(-2, 2)
    mh = r.uniform(20, 30)
    # a mound of dark debris under everything, heaped to a peak
    mound = blob_outline(r, cx, by - mh * 0.45, mw, mh * 0.55, n=11, jitter=0.12)
    d.polygon(mound, fill=hexc("#2e2822"))
    d.polygon([(cx - mw * 0.8, by - mh * 0.35), (cx - mw * 0.1, by - mh * 1.0), (cx + mw * 0.2, by - mh * 0.9),
               (cx + mw * 0.3, by - mh * 0.4)], fill=hexc("#3b332b"))
    # small debris all over the mound
    mound_mask = new_image(size, size)
    ImageDraw.Draw(mound_mask).polygon(mound, fill=(255, 255, 255, 255))
    specks = new_image(size, size)
    sd = ImageDraw.Draw(specks)
    for _ in range(70):
        x, y = cx + r.uniform(-mw, mw), by - r.uniform(0, mh * 1.1)
        col = r.choice([rust[2], rust[3], metal[2], metal[3], hexc("#4a4038"), hexc("#1c1814")])
        sd.rectangle([x, y, x + r.choice([0, 1]), y], fill=col)
    img.alpha_composite(clip_to(specks, mound_mask))
    pieces = r.randint(7, 10)
    items = []
    for i in range(pieces):
        kind = r.choice(["plate", "plate", "pipe", "pipe", "beam"])
        t = i / pieces
        items.append((by - 4 - (mh * 0.9) * (1 - t) * r.uniform(0.7, 1.0), kind))
    if v in (2, 6, 9):
        items.append((by - 6, "tire"))
    if v in (3, 7, 10):
        items.append((by - 2, "barrel"))
    if v in (4, 8):
        items.append((by - mh, "gear"))
    for y, kind in sorted(items):
        ramp = rust if r.random() < (0.4 if frozen else 0.6) else metal
        spread = max(0.25, (y - (by - mh)) / mh)
        x = cx + r.uniform(-mw * 0.75, mw * 0.75) * spread
        if kind == "plate":
            plate(d, r, x, y, r.uniform(10, 18), r.uniform(6, 10), r.uniform(-0.6, 0.6), ramp)
        elif kind == "pipe":
            length = r.uniform(12, 22)
            a = r.uniform(-0.5, 0.5) + (math.pi if r.random() < 0.5 else 0)
            pipe(d, r, x - math.cos(a) * length / 2, y - math.sin(a) * length / 2 * 0.5,
                 x + math.cos(a) * length / 2, y + math.sin(a) * length / 2 * 0.5, r.choice([4, 5, 6]), ramp)
        elif kind == "beam":
            length = r.uniform(16, 26)
            a = r.uniform(-0.35, 0.35)
            x0, y0 = x - math.cos(a) * length / 2, y - math.sin(a) * length / 2
            x1, y1 = x + math.cos(a) * length / 2, y + math.sin(a) * length / 2
            d.line([(x0, y0), (x1, y1)], fill=ramp[4], width=2)
            d.line([(x0, y0 + 2), (x1, y1 + 2)], fill=ramp[2], width=2)
            d.line([(x0, y0 + 3), (x1, y1 + 3)], fill=ramp[1])
        elif kind == "tire":
            tire(d, cx + r.choice([-1, 1]) * mw * 0.45, y - 4, r.uniform(7, 9))
        elif kind == "barrel":
            barrel(d, cx + r.choice([-1, 1]) * mw * 0.35, y, 11, 15,
                   PAL["rust"] if not frozen else PAL["cold_steel"], hexc("#c9a227"))
        elif kind == "gear":
            gx, gy, rad = cx + r.uniform(-5, 5), y - 4, 7
            for k in range(8):
                a = k * math.pi / 4
                d.rectangle([gx + math.cos(a) * rad - 1.5, gy + math.sin(a) * rad - 1.5,
                             gx + math.cos(a) * rad + 1.5, gy + math.sin(a) * rad + 1.5], fill=metal[3])
            d.ellipse([gx - rad, gy - rad, gx + rad, gy + rad], fill=metal[3], outline=metal[1])
            d.ellipse([gx - rad + 2, gy - rad + 2, gx + 1, gy + 1], fill=metal[4])
            d.ellipse([gx - 2, gy - 2, gx + 2, gy + 2], fill=metal[0])
    if frozen:
        img = snow_caps(img, (PAL["snow"][3], PAL["snow"][1]), depth=2, chance=0.9, r=r)
    img = outline(img, (14, 10, 8, 255))
    img = ground_shadow(img, cx + 3, by, mw + 3, 4, alpha=70)
    collision = ellipse_polygon(cx, by - mh * 0.4, mw * 0.85, mh * 0.4 + 2, n=10)
    return img, collision, (int(round(cx)), by)


# ----------------------------------------------------------------------------- crystals


def crystal(biome, kind, v):
    r = rng(biome, kind, v)
    toxic = kind == "toxic_crystal"
    ramp = PAL["toxic_glow"] if toxic else PAL["ice_glow"]
    size = 64
    img = new_image(size, size)
    d = ImageDraw.Draw(img)
    by = 57
    cx = 32 + r.uniform(-2, 2)
    count = 2 + (v % 5)
    specs = []
    main_len = r.uniform(30, 44)
    specs.append((cx, by - 1, r.uniform(-0.15, 0.15), main_len, r.uniform(9, 13)))
    for i in range(count - 1):
        side = -1 if i % 2 == 0 else 1
        specs.append((cx + side * r.uniform(4, 12), by - r.uniform(0, 2), side * r.uniform(0.35, 0.9),
                      main_len * r.uniform(0.35, 0.75), r.uniform(5, 9)))
    # the tallest stands behind: draw the side ones after it, the lowest last
    order = [specs[0]] + sorted(specs[1:], key=lambda s: -s[3])
    for bx, byy, ang, length, width in order:
        prism(d, bx, byy, ang, length, width, ramp)
    # rubble at the foot
    rub = PAL["basalt_warm"] if toxic else PAL["slate_rock"]
    for _ in range(r.randint(2, 4)):
        x = cx + r.uniform(-13, 13)
        d.ellipse([x - 3, by - 2, x + 3, by + 2], fill=rub[2])
        d.point([(x - 1, by - 1)], fill=rub[4])
    img = outline(img, ramp[0])
    img = add_glow(img, ramp[4], radius=3, strength=80 if toxic else 50)
    img = ground_shadow(img, cx + 2, by + 1, 14, 3, alpha=50)
    return img, None, (int(round(cx)), by)


# ----------------------------------------------------------------------------- output


def make(biome, kind, v):
    if kind == "tree":
        return tree(biome, v)
    if kind == "rock":
        return rock(biome, v)
    if kind == "scrap_pile":
        return scrap_pile(biome, v)
    if kind in ("toxic_crystal", "ice_crystal"):
        return crystal(biome, kind, v)
    if kind in ("iron_ore", "copper_ore"):
        return ore(biome, kind, v)
    if kind == "coal_ore":
        return coal(biome, v)
    raise ValueError(kind)


def _inside(poly, size):
    return [(min(max(int(round(x)), 1), size - 1), min(max(int(round(y)), 1), size - 1)) for x, y in poly]


def generate():
    for biome, kinds in BIOME_KINDS.items():
        for kind in kinds:
            folder, prefix, size, blocks = KINDS[kind]
            out = os.path.join(ASSETS, "biomes", biome, "objects", folder)
            tiles = []
            for v in VARIANTS:
                img, poly, horizon = make(biome, kind, v)
                assert img.size == (size, size), (kind, img.size)
                name = "%s_%02d.png" % (prefix, v)
                save_png(img, os.path.join(out, name))
                hz = (int(round(horizon[0])), int(round(horizon[1])))
                tiles.append(tsx_tile(v, image=name, size=img.size,
                                      polygon=_inside(poly, size) if (blocks and poly) else None, horizon=hz))
            write_tsx(os.path.join(out, folder + ".tsx"), folder, size, size, tiles)


if __name__ == "__main__":
    generate()

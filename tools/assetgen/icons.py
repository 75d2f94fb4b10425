#!/usr/bin/env python3
"""Item icons, smelter fire icons, HUD icons and the pickaxe cursor.

All images are 32 x 32 pixel art, lit from the top left, with a dark outline.
Output:
  assets/items/icons/<item_id>.png, fire_on.png, fire_off.png
  assets/ui/icons/<name>.png
  assets/sprites/pickaxe_cursor.png
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixel import Canvas, beam, contact_sheet, shade  # noqa: E402

# Material colours
WOOD = (156, 104, 58)
WOOD_DARK = (104, 66, 36)
STONE = (128, 128, 132)
IRON = (176, 182, 194)
STEEL = (150, 170, 196)
COPPER = (206, 116, 58)
RUST = (158, 78, 38)
RUST_LIGHT = (196, 112, 52)
SCRAP = (132, 136, 140)
BRICK = (168, 72, 52)
GOLD = (222, 178, 60)
TOXIC = (120, 226, 54)
ICE = (176, 232, 255)
DARK = (40, 40, 46)
WHITE = (236, 238, 242)
RED = (210, 44, 44)
GREEN = (70, 190, 80)


def rock_poly(cx, cy, rx, ry, seed, n=9):
    """An irregular convex-ish lump around (cx, cy)."""
    import numpy as np
    rng = np.random.default_rng(seed)
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n + rng.uniform(-0.2, 0.2)
        r = rng.uniform(0.8, 1.05)
        pts.append((cx + math.cos(a) * rx * r, cy + math.sin(a) * ry * r))
    return pts


# ---------------------------------------------------------------- resources
def wood(c):
    for i, (y, x0, x1) in enumerate(((7, 5, 27), (13, 3, 26), (19, 6, 28))):
        c.part(lambda d, y=y, x0=x0, x1=x1: d.rectangle((x0, y, x1, y + 5)), WOOD, noise=0.06)
        for gx in range(x0 + 3, x1 - 2, 5):
            c.pixels([(gx, y + 2), (gx + 1, y + 2)], WOOD_DARK)
        c.px(x0 + 1, y + 2, (70, 70, 74))
        c.px(x1 - 1, y + 3, (70, 70, 74))
        c.flat(lambda d, y=y, x1=x1: d.rectangle((x1 - 1, y, x1, y + 5)), shade(WOOD, 1.25))


def stone(c):
    c.part(lambda d: d.polygon(rock_poly(13, 18, 10, 8, 2)), STONE, noise=0.08, rim=2)
    c.part(lambda d: d.polygon(rock_poly(22, 22, 6, 5, 5, 7)), shade(STONE, 0.9), noise=0.08, rim=1)
    c.pixels([(9, 16), (15, 19), (12, 21)], shade(STONE, 0.7))


def ore_rock(c, fleck, seed, base=(112, 100, 92)):
    c.part(lambda d: d.polygon(rock_poly(16, 17, 12, 10, seed)), base, noise=0.07, rim=2)
    for (x, y) in ((10, 13), (17, 11), (21, 17), (13, 20), (18, 22), (8, 18)):
        c.part(lambda d, x=x, y=y: d.polygon([(x, y - 2), (x + 2, y), (x, y + 2), (x - 2, y)]),
               fleck, light=0.45, dark=0.35)


def metal_ore(c):
    ore_rock(c, (196, 204, 220), 11)


def copper_ore(c):
    ore_rock(c, COPPER, 12, base=(104, 94, 84))
    c.pixels([(12, 15), (20, 20)], (80, 170, 140))  # patina


def coal(c):
    c.part(lambda d: d.polygon(rock_poly(12, 19, 9, 8, 21, 7)), (38, 38, 42), noise=0.1, light=0.5)
    c.part(lambda d: d.polygon(rock_poly(21, 14, 8, 7, 22, 7)), (46, 44, 48), noise=0.1, light=0.5)
    c.pixels([(19, 11), (9, 16), (22, 13)], (130, 130, 140))


def circuits(c):
    board = [(4, 9), (26, 6), (28, 22), (14, 25), (12, 21), (6, 24)]
    c.part(lambda d: d.polygon(board), (44, 130, 70), noise=0.04)
    for y in (11, 15, 19):
        c.flat(lambda d, y=y: d.line((7, y + 1, 24, y - 2)), GOLD)
    c.part(lambda d: d.rectangle((13, 11, 19, 16)), (30, 30, 34), light=0.4)
    c.part(lambda d: d.rectangle((20, 16, 23, 19)), (30, 30, 34), light=0.4)
    c.pixels([(8, 20), (9, 19), (10, 20)], (20, 60, 30))  # crack
    c.pixels([(13, 10), (15, 10), (17, 10), (13, 17), (15, 17), (17, 17)], (210, 210, 200))


def toxic_resin(c):
    c.glow(16, 18, 15, TOXIC, 0.45)
    c.part(lambda d: d.ellipse((6, 13, 26, 27)), (92, 196, 40), light=0.45, rim=2)
    c.part(lambda d: d.ellipse((12, 6, 20, 17)), (92, 196, 40), light=0.45)
    c.flat(lambda d: d.ellipse((9, 16, 13, 19)), (214, 255, 160))
    c.pixels([(19, 20), (21, 22), (14, 23)], (60, 140, 30))
    c.flat(lambda d: d.ellipse((20, 15, 22, 17)), (190, 255, 120))


def crystal_shard(c, color, glow=None, cluster=True):
    if glow:
        c.glow(16, 16, 16, glow, 0.5)
    if cluster:
        c.part(lambda d: d.polygon([(6, 27), (5, 17), (9, 12), (12, 18), (12, 27)]),
               shade(color, 0.85), light=0.4)
        c.part(lambda d: d.polygon([(20, 27), (21, 15), (26, 11), (27, 20), (25, 27)]),
               shade(color, 0.85), light=0.4)
    c.part(lambda d: d.polygon([(11, 28), (11, 11), (16, 3), (21, 11), (21, 28)]), color,
           light=0.45, dark=0.35)
    c.flat(lambda d: d.line((14, 10, 14, 25)), shade(color, 1.5))
    c.flat(lambda d: d.line((18, 12, 18, 26)), shade(color, 0.8))


def irradiated_crystal(c):
    crystal_shard(c, (168, 242, 70), glow=(180, 255, 60))


def ice_crystal(c):
    crystal_shard(c, ICE)


def cryonite(c):
    c.part(lambda d: d.polygon(rock_poly(16, 18, 12, 10, 31)), (214, 234, 246), noise=0.04, rim=2)
    for pts in ([(10, 20), (13, 11), (17, 19)], [(15, 22), (20, 10), (24, 21)], [(8, 23), (11, 17), (14, 24)]):
        c.part(lambda d, p=pts: d.polygon(p), (52, 104, 214), light=0.5, dark=0.3)
    c.pixels([(20, 12), (13, 13)], (200, 230, 255))


def broken_glass(c):
    glass = (196, 228, 240)
    for pts in ([(4, 26), (10, 6), (15, 24)], [(14, 27), (21, 9), (26, 20)], [(19, 7), (27, 4), (24, 12)]):
        c.part(lambda d, p=pts: d.polygon(p), glass, alpha=200, light=0.5, dark=0.25)
    c.flat(lambda d: d.line((10, 10, 11, 18)), WHITE)
    c.flat(lambda d: d.line((21, 13, 22, 18)), WHITE)


def fasteners(c):
    # bolt
    c.part(lambda d: d.polygon(beam(6, 6, 17, 17, 4)), IRON)
    c.part(lambda d: d.polygon([(3, 6), (6, 3), (10, 7), (7, 10)]), shade(IRON, 0.95), light=0.4)
    for k in range(3):
        c.px(9 + 3 * k, 11 + 3 * k, shade(IRON, 0.6))
    # nut
    hexagon = [(21 + 6 * math.cos(a), 21 + 6 * math.sin(a)) for a in
               [math.pi / 3 * k + math.pi / 6 for k in range(6)]]
    c.part(lambda d: d.polygon(hexagon), (168, 164, 150), light=0.4)
    c.flat(lambda d: d.ellipse((19, 19, 23, 23)), (40, 40, 44))
    # screw
    c.part(lambda d: d.polygon(beam(6, 27, 14, 21, 2.5)), GOLD)
    c.part(lambda d: d.ellipse((3, 24, 9, 30)), GOLD, light=0.4)
    c.flat(lambda d: d.line((5, 27, 7, 27)), shade(GOLD, 0.5))


def rusty_sheet_metal(c):
    plate = [(3, 11), (23, 5), (29, 20), (9, 27)]
    c.part(lambda d: d.polygon(plate), (150, 110, 86), noise=0.08, rim=2)
    c.rng = __import__("numpy").random.default_rng(5)
    for (x, y, r) in ((10, 13, 3), (20, 18, 4), (14, 22, 2), (22, 9, 2)):
        c.flat(lambda d, x=x, y=y, r=r: d.ellipse((x - r, y - r, x + r, y + r)), RUST, alpha=200)
    c.pixels([(6, 12), (21, 7), (26, 19), (11, 25)], (70, 50, 40))


def rusty_rod(c):
    c.part(lambda d: d.polygon(beam(5, 27, 17, 13, 4)), RUST, noise=0.1)
    c.part(lambda d: d.polygon(beam(16, 14, 27, 6, 4)), RUST, noise=0.1)
    c.pixels([(9, 22), (20, 11), (24, 8)], RUST_LIGHT)


def old_wire(c):
    col = (170, 170, 176)
    for (box) in ((4, 8, 24, 22), (8, 6, 28, 24), (6, 11, 22, 27)):
        c.flat(lambda d, b=box: d.ellipse(b, outline=255, width=2), col)
    c.part(lambda d: d.line((22, 24, 29, 29), width=2), col)
    c.pixels([(6, 12), (10, 7), (17, 6)], WHITE)


def old_electrical_wire(c):
    c.flat(lambda d: d.ellipse((4, 7, 25, 24), outline=255, width=3), (200, 50, 46))
    c.flat(lambda d: d.ellipse((9, 10, 28, 27), outline=255, width=3), (52, 88, 200))
    c.part(lambda d: d.line((24, 25, 28, 29), width=2), COPPER)
    c.part(lambda d: d.line((3, 14, 1, 19), width=2), COPPER)
    c.pixels([(8, 9), (13, 11)], (255, 150, 140))


def old_pipe(c):
    c.part(lambda d: d.polygon(beam(7, 24, 24, 8, 8)), (128, 124, 118), noise=0.05, rim=2)
    c.part(lambda d: d.polygon(beam(4, 28, 9, 22, 11)), (110, 106, 100), light=0.4)
    c.part(lambda d: d.polygon(beam(22, 10, 27, 5, 11)), (110, 106, 100), light=0.4)
    c.flat(lambda d: d.ellipse((23, 3, 30, 10)), (30, 28, 26))
    c.flat(lambda d: d.ellipse((13, 14, 17, 18)), RUST, alpha=190)


def gear(c):
    teeth = []
    n = 10
    for k in range(n * 2):
        a = math.pi * k / n
        r = 13 if k % 2 == 0 else 10
        for da in (-0.14, 0.14):
            teeth.append((16 + r * math.cos(a + da), 16 + r * math.sin(a + da)))
    c.part(lambda d: d.polygon(teeth), (150, 154, 160), light=0.35, rim=2)
    c.flat(lambda d: d.ellipse((10, 10, 22, 22), outline=255, width=1), shade((150, 154, 160), 0.7))
    c.flat(lambda d: d.ellipse((13, 13, 19, 19)), (28, 28, 32))
    c.flat(lambda d: d.ellipse((12, 9, 16, 12)), RUST, alpha=160)


def rubber(c):
    c.part(lambda d: d.ellipse((4, 6, 28, 28)), (50, 50, 54), light=0.5, rim=2)
    c.flat(lambda d: d.ellipse((11, 12, 21, 22)), (0, 0, 0), alpha=0)
    m = c.mask(lambda d: d.ellipse((11, 12, 21, 22)))
    c.rgba[m] = 0
    c.flat(lambda d: d.arc((6, 8, 26, 26), 190, 260, width=1), (120, 120, 128))


def broken_battery(c):
    body = beam(8, 25, 23, 9, 11)
    c.part(lambda d: d.polygon(body), (60, 70, 80), light=0.35, rim=2)
    c.part(lambda d: d.polygon(beam(19, 13, 23, 9, 11.2)), (200, 170, 60), light=0.35)
    c.part(lambda d: d.polygon(beam(23, 9, 26, 6, 4)), (190, 190, 196))
    c.flat(lambda d: d.line((12, 14, 15, 18, 13, 21)), (20, 20, 24))  # crack
    c.flat(lambda d: d.ellipse((4, 24, 12, 30)), (150, 220, 60), alpha=220)  # leak


def rusty_barrel(c):
    c.part(lambda d: d.rounded_rectangle((7, 6, 25, 29), radius=3), RUST, noise=0.1, rim=2)
    for y in (11, 18, 25):
        c.part(lambda d, y=y: d.rectangle((7, y, 25, y + 1)), (110, 56, 30), light=0.2)
    c.part(lambda d: d.ellipse((7, 3, 25, 9)), (130, 70, 40), light=0.3)
    c.flat(lambda d: d.ellipse((10, 4, 22, 8)), (70, 38, 24))
    c.flat(lambda d: d.line((9, 12, 9, 23)), RUST_LIGHT)


def bulb(c):
    c.glow(16, 12, 14, (255, 240, 150), 0.35)
    c.part(lambda d: d.ellipse((8, 3, 24, 19)), (250, 240, 190), alpha=235, light=0.3)
    c.part(lambda d: d.polygon([(11, 16), (21, 16), (19, 21), (13, 21)]), (250, 240, 190), alpha=235)
    c.flat(lambda d: d.line((13, 14, 15, 9, 17, 14, 19, 9)), (230, 140, 40))
    for k, y in enumerate(range(21, 28, 2)):
        c.part(lambda d, y=y: d.rectangle((12, y, 20, y + 1)), (170, 170, 176) if k % 2 == 0 else (130, 130, 136))
    c.part(lambda d: d.rectangle((14, 28, 18, 29)), (60, 60, 64))
    c.flat(lambda d: d.ellipse((11, 6, 13, 8)), WHITE)


def steel_plate(c):
    c.part(lambda d: d.polygon([(3, 12), (21, 6), (29, 15), (11, 23)]), STEEL, light=0.5, rim=2)
    c.part(lambda d: d.polygon([(3, 12), (11, 23), (11, 26), (3, 15)]), shade(STEEL, 0.7), light=0.1)
    c.part(lambda d: d.polygon([(11, 23), (29, 15), (29, 18), (11, 26)]), shade(STEEL, 0.55), light=0.1)
    c.flat(lambda d: d.line((9, 12, 19, 9)), WHITE)


def ingot(c, color):
    top = [(5, 15), (19, 9), (27, 13), (13, 19)]
    c.part(lambda d: d.polygon([(3, 18), (13, 23), (29, 16), (29, 19), (13, 27), (3, 21)]),
           shade(color, 0.6), light=0.1)
    c.part(lambda d: d.polygon([(3, 18), (5, 15), (13, 19), (13, 23)]), shade(color, 0.8), light=0.1)
    c.part(lambda d: d.polygon([(13, 19), (27, 13), (29, 16), (13, 23)]), shade(color, 0.7), light=0.1)
    c.part(lambda d: d.polygon(top), color, light=0.4)
    c.flat(lambda d: d.line((9, 15, 18, 11)), shade(color, 1.5))


def ingot_iron(c):
    ingot(c, (186, 192, 204))


def ingot_copper(c):
    ingot(c, (222, 122, 62))


# -------------------------------------------------------------------- tools
def handle(c, x0, y0, x1, y1, w=3):
    c.part(lambda d: d.polygon(beam(x0, y0, x1, y1, w)), WOOD, noise=0.05)
    c.part(lambda d: d.polygon(beam(x0 + (x1 - x0) * 0.02, y0 + (y1 - y0) * 0.02,
                                    x0 + (x1 - x0) * 0.2, y0 + (y1 - y0) * 0.2, w + 1)), (70, 60, 56))


def pickaxe(c, color=SCRAP):
    handle(c, 5, 28, 22, 11)
    head = [(5, 8), (10, 5), (16, 4), (22, 6), (27, 10), (29, 16), (27, 16), (24, 11), (20, 9),
            (16, 8), (11, 9), (7, 11)]
    c.part(lambda d: d.polygon(head), color, light=0.45, rim=1)
    c.part(lambda d: d.rectangle((18, 6, 22, 11)), shade(color, 0.8))


def axe(c):
    handle(c, 7, 29, 21, 6)
    blade = [(16, 8), (23, 3), (29, 6), (30, 13), (26, 18), (20, 14)]
    c.part(lambda d: d.polygon(blade), SCRAP, light=0.45, rim=1)
    c.flat(lambda d: d.line((28, 7, 29, 13, 26, 16)), (220, 224, 230))
    c.part(lambda d: d.polygon([(16, 7), (21, 6), (22, 12), (17, 13)]), shade(SCRAP, 0.75))
    c.pixels([(22, 9), (24, 12)], RUST)


def drill(c):
    body = [(4, 8), (20, 8), (22, 10), (22, 16), (4, 16)]
    c.part(lambda d: d.polygon(body), (226, 166, 40), light=0.35, rim=1)
    c.part(lambda d: d.polygon([(8, 16), (15, 16), (14, 28), (7, 28)]), (60, 60, 66), light=0.3)
    c.part(lambda d: d.rectangle((22, 10, 25, 14)), (120, 120, 126))
    c.part(lambda d: d.polygon([(25, 10), (31, 12), (25, 14)]), (196, 200, 208), light=0.5)
    c.flat(lambda d: d.line((26, 11, 28, 13)), (90, 90, 96))
    c.part(lambda d: d.rectangle((15, 17, 16, 20)), (40, 40, 44))
    c.pixels([(7, 11), (10, 11), (13, 11)], (120, 80, 20))
    c.pixels([(18, 10), (19, 10)], (255, 80, 60))


def hammer(c):
    handle(c, 6, 29, 19, 12)
    head = beam(12, 6, 27, 17, 8)
    c.part(lambda d: d.polygon(head), (110, 112, 118), light=0.4, rim=1)
    c.part(lambda d: d.polygon(beam(24, 15, 27, 17, 9)), (150, 152, 158), light=0.4)


def sword(c, blade_col, guard_col, long_blade=False):
    tip = (29, 3) if long_blade else (27, 5)
    c.part(lambda d: d.polygon(beam(10, 22, tip[0] - 2, tip[1] + 2, 5)), blade_col, light=0.5, rim=1)
    c.part(lambda d: d.polygon([(tip[0] - 4, tip[1] + 1), tip, (tip[0] - 1, tip[1] + 4)]),
           blade_col, light=0.5)
    c.flat(lambda d: d.line((12, 19, tip[0] - 2, tip[1] + 1)), shade(blade_col, 1.5))
    c.part(lambda d: d.polygon(beam(5, 17, 15, 27, 4)), guard_col, light=0.4)
    c.part(lambda d: d.polygon(beam(4, 28, 10, 22, 3)), (80, 56, 40))
    c.part(lambda d: d.ellipse((2, 27, 6, 31)), guard_col)


def scrap_sword(c):
    sword(c, (150, 150, 150), (110, 90, 70))
    c.pixels([(16, 16), (17, 15), (21, 11)], RUST)


def steel_blade(c):
    sword(c, (190, 210, 232), GOLD, long_blade=True)


# -------------------------------------------------------------------- armour
def helmet(c):
    c.part(lambda d: d.chord((5, 4, 27, 30), 180, 360), SCRAP, light=0.4, rim=2)
    c.part(lambda d: d.rectangle((5, 16, 27, 22)), shade(SCRAP, 0.9))
    c.part(lambda d: d.rectangle((8, 17, 24, 20)), (30, 40, 52), light=0.5)
    c.flat(lambda d: d.line((10, 18, 14, 18)), (140, 200, 230))
    c.pixels([(8, 10), (24, 10), (16, 6)], (90, 92, 96))
    c.part(lambda d: d.rectangle((6, 22, 10, 26)), shade(SCRAP, 0.8))
    c.part(lambda d: d.rectangle((22, 22, 26, 26)), shade(SCRAP, 0.8))


def chestplate(c):
    body = [(4, 6), (11, 4), (16, 8), (21, 4), (28, 6), (27, 14), (24, 15), (24, 28), (8, 28),
            (8, 15), (5, 14)]
    c.part(lambda d: d.polygon(body), SCRAP, light=0.35, rim=2, noise=0.04)
    c.flat(lambda d: d.line((16, 10, 16, 26)), shade(SCRAP, 0.7))
    for y in (19, 23):
        c.flat(lambda d, y=y: d.line((9, y, 23, y)), shade(SCRAP, 0.75))
    c.pixels([(10, 9), (22, 9), (11, 25), (21, 25)], (80, 80, 84))
    c.flat(lambda d: d.ellipse((18, 12, 22, 16)), RUST, alpha=170)


def leggings(c):
    c.part(lambda d: d.rectangle((7, 4, 25, 10)), shade(SCRAP, 0.85), light=0.3)
    c.part(lambda d: d.polygon([(7, 10), (15, 10), (14, 29), (7, 29)]), SCRAP, light=0.35)
    c.part(lambda d: d.polygon([(17, 10), (25, 10), (25, 29), (18, 29)]), SCRAP, light=0.35)
    for y in (17, 22):
        c.flat(lambda d, y=y: d.line((7, y, 14, y)), shade(SCRAP, 0.7))
        c.flat(lambda d, y=y: d.line((18, y, 25, y)), shade(SCRAP, 0.7))
    c.pixels([(9, 6), (23, 6)], (80, 80, 84))


# ----------------------------------------------------------------- building
def brick_wall(c):
    c.part(lambda d: d.rectangle((3, 5, 28, 27)), (150, 140, 124), light=0.2)
    for row in range(5):
        y = 6 + row * 4 + (row > 0) * 0
        off = 0 if row % 2 == 0 else 4
        for x in range(4 - off, 28, 8):
            x0, x1 = max(x, 4), min(x + 6, 27)
            if x1 > x0:
                c.part(lambda d, x0=x0, x1=x1, y=y: d.rectangle((x0, y, x1, y + 2)), BRICK,
                       noise=0.06, light=0.3)
    c.part(lambda d: d.rectangle((3, 26, 28, 28)), shade(BRICK, 0.6), light=0.0)


def scrap_floor(c):
    tile = [(2, 16), (16, 8), (30, 16), (16, 24)]
    c.part(lambda d: d.polygon([(2, 16), (16, 24), (30, 16), (30, 19), (16, 27), (2, 19)]),
           (80, 84, 90), light=0.0)
    c.part(lambda d: d.polygon(tile), (140, 146, 152), light=0.35, rim=1, noise=0.03)
    for k in range(-3, 4):
        x, y = 16 + 3 * k, 16 + 1 * (k % 2) - 2
        c.pixels([(x, y), (x + 1, y + 2)], (170, 176, 182))
    c.pixels([(7, 16), (16, 11), (25, 16), (16, 21)], (60, 62, 66))


def scrap_door(c):
    c.part(lambda d: d.rectangle((7, 2, 25, 30)), (90, 80, 70), light=0.25)
    c.part(lambda d: d.rectangle((9, 4, 23, 29)), (128, 132, 138), light=0.35, noise=0.04)
    c.part(lambda d: d.rectangle((11, 6, 21, 13)), shade((128, 132, 138), 0.85))
    c.part(lambda d: d.rectangle((11, 16, 21, 27)), shade((128, 132, 138), 0.85))
    c.part(lambda d: d.rectangle((19, 15, 21, 17)), GOLD)
    c.flat(lambda d: d.ellipse((12, 20, 16, 24)), RUST, alpha=170)


# ---------------------------------------------------------------- furniture
def chest(c):
    c.part(lambda d: d.rectangle((4, 14, 28, 28)), (120, 90, 60), light=0.3, noise=0.05)
    c.part(lambda d: d.rounded_rectangle((4, 6, 28, 14), radius=3), (140, 104, 66), light=0.35)
    for x in (6, 24):
        c.part(lambda d, x=x: d.rectangle((x, 6, x + 2, 28)), (120, 124, 130), light=0.4)
    c.part(lambda d: d.rectangle((14, 11, 18, 17)), GOLD, light=0.4)
    c.px(16, 15, DARK)


def workbench(c):
    c.part(lambda d: d.rectangle((6, 15, 9, 29)), WOOD_DARK)
    c.part(lambda d: d.rectangle((23, 15, 26, 29)), WOOD_DARK)
    c.part(lambda d: d.rectangle((8, 23, 24, 25)), shade(WOOD_DARK, 0.9))
    c.part(lambda d: d.rectangle((3, 11, 29, 16)), WOOD, light=0.35, noise=0.05)
    c.part(lambda d: d.polygon(beam(8, 9, 16, 6, 2)), (80, 60, 40))
    c.part(lambda d: d.rectangle((15, 4, 18, 7)), (120, 124, 130))
    c.part(lambda d: d.rectangle((21, 7, 26, 10)), (170, 172, 176), light=0.4)


def smelter(c):
    c.part(lambda d: d.polygon([(5, 29), (5, 10), (10, 5), (22, 5), (27, 10), (27, 29)]),
           (110, 106, 100), light=0.3, noise=0.08, rim=2)
    for y in (11, 17, 23):
        c.flat(lambda d, y=y: d.line((6, y, 26, y)), (80, 76, 72))
    c.part(lambda d: d.rounded_rectangle((10, 15, 22, 26), radius=3), (40, 24, 18), light=0.0, dark=0.0)
    c.glow(16, 22, 7, (255, 150, 40), 0.5)
    c.flat(lambda d: d.polygon([(12, 26), (14, 19), (16, 23), (18, 18), (20, 26)]), (255, 140, 30))
    c.flat(lambda d: d.polygon([(14, 26), (16, 22), (18, 26)]), (255, 230, 110))
    c.part(lambda d: d.rectangle((13, 2, 19, 5)), (80, 78, 76))


def solar_panel(c):
    c.part(lambda d: d.polygon(beam(16, 21, 16, 29, 3)), (90, 90, 96))
    c.part(lambda d: d.rectangle((10, 28, 22, 29)), (70, 70, 76))
    panel = [(3, 18), (9, 5), (29, 5), (27, 18)]
    c.part(lambda d: d.polygon(panel), (34, 62, 130), light=0.5, rim=1)
    for k in (1, 2, 3):
        t = k / 4
        c.flat(lambda d, t=t: d.line((3 + 6 * t, 18 - 13 * t, 27 + 2 * t, 18 - 13 * t)), (150, 170, 200))
    for k in (1, 2):
        t = k / 3
        c.flat(lambda d, t=t: d.line((3 + 24 * t, 18, 9 + 20 * t, 5)), (150, 170, 200))
    c.pixels([(11, 7), (12, 7), (10, 9)], (220, 235, 255))


def battery_bank(c):
    c.part(lambda d: d.rectangle((3, 10, 29, 28)), (70, 74, 80), light=0.3, rim=2)
    for x in (6, 13, 20):
        c.part(lambda d, x=x: d.rectangle((x, 13, x + 5, 25)), (50, 110, 190), light=0.4)
        c.part(lambda d, x=x: d.rectangle((x + 1, 7, x + 4, 10)), (180, 180, 186))
        c.part(lambda d, x=x: d.rectangle((x + 1, 20, x + 4, 24)), (90, 220, 90), light=0.3)
    c.flat(lambda d: d.line((4, 27, 28, 27)), (40, 40, 44))


# --------------------------------------------------------------- consumables
def health_pack(c):
    c.part(lambda d: d.rounded_rectangle((3, 8, 29, 28), radius=3), (226, 226, 228), light=0.2, rim=2)
    c.part(lambda d: d.rectangle((12, 5, 20, 8)), (150, 150, 156))
    c.part(lambda d: d.rectangle((14, 11, 18, 25)), RED, light=0.3)
    c.part(lambda d: d.rectangle((9, 16, 23, 20)), RED, light=0.3)


def canned_food(c):
    c.part(lambda d: d.rectangle((8, 7, 24, 28)), (176, 180, 186), light=0.4, rim=1)
    c.part(lambda d: d.rectangle((8, 12, 24, 23)), (196, 72, 40), light=0.25)
    c.flat(lambda d: d.ellipse((13, 14, 19, 21)), (240, 210, 150))
    c.part(lambda d: d.ellipse((8, 4, 24, 10)), (200, 204, 210), light=0.3)
    c.flat(lambda d: d.ellipse((11, 5, 21, 9), outline=255), (140, 144, 150))
    c.part(lambda d: d.ellipse((7, 26, 25, 30)), (150, 154, 160), light=0.0)
    c.flat(lambda d: d.ellipse((18, 17, 21, 21)), RUST, alpha=150)


# ------------------------------------------------------------------ fire
def fire_on(c):
    c.glow(16, 20, 15, (255, 140, 30), 0.45)
    c.part(lambda d: d.polygon(beam(6, 27, 26, 24, 4)), WOOD_DARK)
    c.part(lambda d: d.polygon(beam(6, 24, 26, 28, 4)), WOOD)
    c.flat(lambda d: d.polygon([(8, 25), (7, 16), (11, 10), (12, 15), (15, 4), (19, 12), (21, 9),
                                (25, 17), (24, 25)]), (236, 84, 24))
    c.flat(lambda d: d.polygon([(11, 25), (11, 19), (14, 14), (16, 18), (19, 13), (21, 19),
                                (21, 25)]), (255, 170, 40))
    c.flat(lambda d: d.polygon([(13, 25), (14, 20), (16, 22), (18, 19), (19, 25)]), (255, 240, 150))


def fire_off(c):
    c.part(lambda d: d.polygon(beam(6, 27, 26, 24, 4)), (70, 60, 54))
    c.part(lambda d: d.polygon(beam(6, 24, 26, 28, 4)), (90, 80, 70))
    c.part(lambda d: d.ellipse((9, 21, 23, 27)), (110, 108, 106), noise=0.1, light=0.2)
    c.flat(lambda d: d.polygon([(12, 21), (11, 16), (14, 12), (15, 17), (18, 10), (20, 16),
                                (21, 21)]), (160, 160, 166), alpha=110)
    c.pixels([(13, 24), (17, 23)], (180, 60, 30))


ITEM_ICONS = {
    "resource_wood": wood,
    "resource_stone": stone,
    "resource_metal": metal_ore,
    "resource_circuits": circuits,
    "resource_toxic_resin": toxic_resin,
    "resource_irradiated_crystal": irradiated_crystal,
    "resource_ice_crystal": ice_crystal,
    "resource_cryonite": cryonite,
    "resource_broken_glass": broken_glass,
    "resource_fasteners": fasteners,
    "resource_rusty_sheet_metal": rusty_sheet_metal,
    "resource_rusty_rod": rusty_rod,
    "resource_old_wire": old_wire,
    "resource_old_electrical_wire": old_electrical_wire,
    "resource_old_pipe": old_pipe,
    "resource_gear": gear,
    "resource_rubber": rubber,
    "resource_broken_battery": broken_battery,
    "resource_rusty_barrel": rusty_barrel,
    "resource_bulb": bulb,
    "tool_scrap_pickaxe": pickaxe,
    "tool_scrap_axe": axe,
    "tool_scrap_drill": drill,
    "tool_scrap_hammer": hammer,
    "weapon_melee_scrap_sword": scrap_sword,
    "armor_helmet_scrap": helmet,
    "armor_chest_scrap": chestplate,
    "armor_legs_scrap": leggings,
    "building_brick_wall": brick_wall,
    "building_scrap_floor": scrap_floor,
    "building_scrap_door": scrap_door,
    "furniture_chest": chest,
    "furniture_workbench": workbench,
    "furniture_smelter": smelter,
    "furniture_solar_panel": solar_panel,
    "furniture_battery": battery_bank,
    "consumable_health_pack": health_pack,
    "consumable_scrap_canned_food": canned_food,
    "resource_steel": steel_plate,
    "resource_copper": copper_ore,
    "resource_coal": coal,
    "ingot_iron": ingot_iron,
    "ingot_copper": ingot_copper,
    "weapon_melee_steel_blade": steel_blade,
}

FIRE_ICONS = {"fire_on": fire_on, "fire_off": fire_off}


def render(fn, seed):
    c = Canvas(32, seed=seed)
    fn(c)
    c.outline()
    return c.image()


def seed_of(name):
    return sum((i + 1) * ord(ch) for i, ch in enumerate(name)) % 100003


def write_all(root, sheet_path=None):
    import hud
    item_dir = os.path.join(root, "assets", "items", "icons")
    ui_dir = os.path.join(root, "assets", "ui", "icons")
    sprite_dir = os.path.join(root, "assets", "sprites")
    for d in (item_dir, ui_dir, sprite_dir):
        os.makedirs(d, exist_ok=True)
    shown = []
    for name, fn in list(ITEM_ICONS.items()) + list(FIRE_ICONS.items()):
        im = render(fn, seed_of(name))
        im.save(os.path.join(item_dir, name + ".png"), format="PNG", optimize=False)
        shown.append(im)
    for name, fn in hud.HUD_ICONS.items():
        im = render(fn, seed_of(name))
        im.save(os.path.join(ui_dir, name + ".png"), format="PNG", optimize=False)
        shown.append(im)
    cursor = hud.pickaxe_cursor()
    cursor.save(os.path.join(sprite_dir, "pickaxe_cursor.png"), format="PNG", optimize=False)
    shown.append(cursor)
    if sheet_path:
        contact_sheet(shown, scale=4, columns=10).save(sheet_path)
    print(f"icons: {len(ITEM_ICONS)} items, {len(FIRE_ICONS)} fire, {len(hud.HUD_ICONS)} HUD, 1 cursor")


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    write_all(root, sys.argv[2] if len(sys.argv) > 2 else None)

"""Drill holes: eight digging frames and the three finished states (64 x 64).

The digging frames widen and deepen the hole and pile up the dug-out earth; the
finished hole either holds a ladder (seen from the surface going down, or from the
cave going up into the light) or is choked with rubble.
"""

import math
import os

from PIL import ImageDraw

from common import ASSETS, hexc, new_image, outline, rng, save_png
from shapes import blob_outline, faceted_rock

OUT = os.path.join(ASSETS, "sprites", "drill_hole")
EARTH = [hexc(c) for c in ("#1e1712", "#35291f", "#4c3b2c", "#64503c", "#7d6850", "#9a8668")]
STONE = [hexc(c) for c in ("#24221f", "#38342f", "#4e4942", "#67615a", "#837c73", "#a39b90")]
DARK = hexc("#070605")
WOOD = [hexc(c) for c in ("#2a1a10", "#4a2e1a", "#7a5030", "#a07048")]
CX, CY = 32, 36


def spoil(d, r, radius, amount):
    """Dug-out earth heaped around the hole."""
    for _ in range(amount):
        a = r.uniform(0, 2 * math.pi)
        dist = radius + r.uniform(1, 6)
        x, y = CX + math.cos(a) * dist, CY + math.sin(a) * dist * 0.62
        s = r.uniform(1.5, 3.5)
        col = EARTH[r.randint(2, 4)]
        d.ellipse([x - s, y - s * 0.7, x + s, y + s * 0.7], fill=col)
        d.point([(x - s * 0.4, y - s * 0.4)], fill=EARTH[5])


def pit(d, rx, ry, depth):
    """The hole: far inner wall lit, bottom dark in proportion to its depth."""
    d.ellipse([CX - rx - 1, CY - ry - 1, CX + rx + 1, CY + ry + 1], fill=EARTH[1])
    d.ellipse([CX - rx, CY - ry, CX + rx, CY + ry], fill=EARTH[3])
    wall = max(1.5, ry * (0.25 + 0.2 * (1 - depth)))
    d.ellipse([CX - rx + 1, CY - ry + wall, CX + rx - 1, CY + ry], fill=EARTH[1] if depth < 0.6 else EARTH[0])
    if depth >= 0.5:
        d.ellipse([CX - rx * 0.7, CY - ry + wall * 1.6, CX + rx * 0.7, CY + ry * 0.85], fill=DARK)
    # crisp lit lip on the near (lower) rim
    d.arc([CX - rx, CY - ry, CX + rx, CY + ry], 20, 160, fill=EARTH[5])


def cracks(d, r, radius, count):
    for _ in range(count):
        a = r.uniform(0, 2 * math.pi)
        x, y = CX + math.cos(a) * radius, CY + math.sin(a) * radius * 0.62
        for _ in range(3):
            nx = x + math.cos(a) * r.uniform(2, 4) + r.uniform(-1, 1)
            ny = y + math.sin(a) * r.uniform(1.5, 3) * 0.62 + r.uniform(-1, 1)
            d.line([(x, y), (nx, ny)], fill=EARTH[0])
            x, y = nx, ny


def frame(n):
    r = rng("drill_hole", n)
    img = new_image(64, 64)
    d = ImageDraw.Draw(img)
    p = n / 8.0
    rx = 5 + 15 * p
    ry = rx * 0.62
    cracks(d, r, rx + 1, 3 + n)
    spoil(d, r, rx, 4 + 4 * n)
    pit(d, rx, ry, p)
    if n <= 2:
        # first bite: loose chips scattered over the ground
        for _ in range(6):
            x, y = CX + r.uniform(-9, 9), CY + r.uniform(-6, 6)
            d.point([(x, y)], fill=EARTH[4])
    return outline(img, (18, 13, 10, 255))


def ladder(d, x0, y0, x1, y1, width_top, width_bot, rungs, fade_to=None):
    """Two rails from (x0, y0) to (x1, y1) with rungs between them."""
    for side in (-1, 1):
        d.line([(x0 + side * width_top / 2, y0), (x1 + side * width_bot / 2, y1)], fill=WOOD[2], width=2)
        d.line([(x0 + side * width_top / 2 - 1, y0), (x1 + side * width_bot / 2 - 1, y1)], fill=WOOD[3])
    for i in range(rungs):
        t = (i + 0.5) / rungs
        y = y0 + (y1 - y0) * t
        w = width_top + (width_bot - width_top) * t
        x = x0 + (x1 - x0) * t
        col = WOOD[2] if fade_to is None or t < fade_to else WOOD[1]
        d.line([(x - w / 2, y), (x + w / 2, y)], fill=col)


def success_ladder():
    """Open hole on the surface with a ladder going down into the dark."""
    img = frame(8)
    d = ImageDraw.Draw(img)
    ladder(d, CX + 2, CY - 18, CX, CY + 6, 12, 8, 6, fade_to=0.55)
    # the deep end of the shaft swallows the ladder
    d.ellipse([CX - 7, CY + 1, CX + 7, CY + 9], fill=DARK)
    # the ladder's top is lashed to a stake at the far rim
    d.rectangle([CX + 9, CY - 22, CX + 11, CY - 13], fill=WOOD[1])
    d.line([(CX + 8, CY - 17), (CX + 12, CY - 16)], fill=hexc("#b8a070"))
    return outline(img, (18, 13, 10, 255))


def ground_ladder():
    """The same shaft seen from the cave: a ladder rising into daylight."""
    r = rng("drill_hole", "ground")
    img = new_image(64, 64)
    d = ImageDraw.Draw(img)
    spoil(d, r, 16, 14)
    for side in (-1, 1):
        d.line([(CX + side * 6, 4), (CX + side * 6, CY + 10)], fill=WOOD[2], width=2)
        d.line([(CX + side * 6 - 1, 4), (CX + side * 6 - 1, CY + 10)], fill=WOOD[3])
    for y in range(8, CY + 10, 5):
        d.line([(CX - 5, y), (CX + 5, y)], fill=WOOD[2])
        d.point([(CX - 5, y - 1)], fill=WOOD[3])
    # feet of the ladder in the rubble
    d.ellipse([CX - 9, CY + 8, CX - 3, CY + 12], fill=STONE[2])
    d.ellipse([CX + 3, CY + 8, CX + 9, CY + 12], fill=STONE[2])
    img = outline(img, (18, 13, 10, 255))
    # daylight falling down the shaft onto the cave floor, under everything else
    light = new_image(64, 64)
    ld = ImageDraw.Draw(light)
    for k, a in ((1.0, 45), (0.75, 70), (0.5, 100)):
        ld.ellipse([CX - 20 * k, CY + 6 - 10 * k, CX + 20 * k, CY + 6 + 10 * k], fill=(255, 236, 170, a))
    light.alpha_composite(img)
    return light


def failed_blocked():
    """A hole choked by a boulder and rubble: nothing gets through here."""
    r = rng("drill_hole", "blocked")
    img = frame(8)
    d = ImageDraw.Draw(img)
    for _ in range(9):
        x, y = CX + r.uniform(-14, 14), CY + r.uniform(-6, 6)
        s = r.uniform(3, 6)
        faceted_rock(d, r, blob_outline(r, x, y, s, s * 0.75, n=6), STONE, top_scale=0.45)
    faceted_rock(d, r, blob_outline(r, CX + 1, CY - 2, 11, 8, n=8), STONE)
    # crack across the boulder
    d.line([(CX - 3, CY - 8), (CX, CY - 4), (CX - 1, CY), (CX + 3, CY + 3)], fill=STONE[0])
    return outline(img, (18, 13, 10, 255))


def generate():
    for n in range(1, 9):
        save_png(frame(n), os.path.join(OUT, "drill_hole_%02d.png" % n))
    save_png(success_ladder(), os.path.join(OUT, "drill_hole_success_ladder.png"))
    save_png(ground_ladder(), os.path.join(OUT, "drill_hole_ground_ladder.png"))
    save_png(failed_blocked(), os.path.join(OUT, "drill_hole_failed_blocked.png"))


if __name__ == "__main__":
    generate()

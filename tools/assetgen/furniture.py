"""Placeable furniture: one 64 x 64 image per facing, lit images for the furnace,
a configuration file and a tileset with the facing of every tile and its footprint.

The image is centred on the furniture's tile; the object stands on the tile's lower
edge (image y 48) and its footprint polygon covers the ground it occupies.
"""

import math
import os

from PIL import ImageDraw

from common import ASSETS, ground_shadow, hexc, mix, new_image, outline, rng, save_json, save_png, shade, tsx_tile, \
    write_tsx
from shapes import add_glow

DIRECTIONS = ["S", "E", "N", "W"]
SIZE = 64
BASE_Y = 50
FURN_DIR = os.path.join(ASSETS, "building", "furniture")


def H(*cols):
    return [hexc(c) for c in cols]


WOOD = H("#2a1a10", "#4a2e1a", "#6a4426", "#8a5c34", "#a87848")
IRON = H("#1e2226", "#30363c", "#474f57", "#626c75", "#838e97", "#aab4bc")
RUST = H("#3a1a0c", "#5e2c13", "#84401c", "#a85726", "#c97636")
STONE = H("#2a2624", "#3e3935", "#55504a", "#6e6860", "#8a847a")
FIRE = H("#5a1a05", "#b8400c", "#f07a1a", "#ffc040", "#fff0a0")
PANEL = H("#0f1c3a", "#183060", "#22478a", "#3a6cb8", "#7aa8e0")
GREEN = hexc("#5cf05a")


def box(d, x0, x1, y_top, y_bot, depth, ramp, top_ramp=None):
    """A block seen from the front and slightly above: top face above the front face.

    Returns the rectangles (front, top) as (x0, y0, x1, y1)."""
    top_ramp = top_ramp or ramp
    front = (x0, y_top, x1, y_bot)
    top = (x0, y_top - depth, x1, y_top)
    d.rectangle(top, fill=top_ramp[3])
    d.line([(x0, y_top - depth), (x1, y_top - depth)], fill=top_ramp[4])
    d.line([(x0, y_top - depth), (x0, y_top)], fill=top_ramp[4])
    d.rectangle(front, fill=ramp[2])
    d.line([(x0, y_top), (x1, y_top)], fill=ramp[3])
    d.line([(x0, y_top), (x0, y_bot)], fill=ramp[3])
    d.line([(x1, y_top), (x1, y_bot)], fill=ramp[1])
    d.line([(x0, y_bot), (x1, y_bot)], fill=ramp[0])
    return front, top


def rivets(d, pts, ramp):
    for x, y in pts:
        d.point([(x, y)], fill=ramp[-1])
        d.point([(x + 1, y + 1)], fill=ramp[0])


# ----------------------------------------------------------------------------- pieces


def chest(d, facing, lit):
    side = facing in ("E", "W")
    w = 22 if side else 32
    x0, x1 = 32 - w // 2, 32 + w // 2 - 1
    front, top = box(d, x0, x1, BASE_Y - 15, BASE_Y, 12, WOOD)
    # planks: grain lines on the front and on the lid
    for y in (BASE_Y - 7, BASE_Y - 3):
        d.line([(x0 + 1, y), (x1 - 1, y)], fill=WOOD[1])
    for y in (top[1] + 4, top[1] + 8):
        d.line([(x0 + 1, y), (x1 - 1, y)], fill=WOOD[2])
    for x, y in ((x0 + 6, BASE_Y - 5), (x1 - 9, BASE_Y - 2), (x0 + 11, top[1] + 6)):
        d.line([(x, y), (x + 3, y)], fill=WOOD[4])
    # iron bands and corner plates
    for bx in ((x0 + 3, x1 - 4) if not side else (x0 + 4,)):
        d.rectangle([bx, top[1], bx + 2, BASE_Y], fill=IRON[3])
        d.line([(bx, top[1]), (bx, BASE_Y)], fill=IRON[4])
    d.line([(x0, BASE_Y - 11), (x1, BASE_Y - 11)], fill=WOOD[0])  # lid seam
    for cx in (x0, x1 - 2):  # riveted corner plates
        d.rectangle([cx, BASE_Y - 3, cx + 2, BASE_Y], fill=IRON[2])
        d.rectangle([cx, top[1], cx + 2, top[1] + 2], fill=IRON[3])
    rivets(d, [(bx + 1, BASE_Y - 9) for bx in ((x0 + 3, x1 - 4) if not side else (x0 + 4,))], IRON)
    if facing == "S":
        d.rectangle([29, BASE_Y - 13, 34, BASE_Y - 7], fill=IRON[3], outline=IRON[1])
        d.rectangle([31, BASE_Y - 10, 32, BASE_Y - 8], fill=IRON[0])  # keyhole
    elif facing == "N":
        for hx in (x0 + 8, x1 - 9):
            d.rectangle([hx, BASE_Y - 13, hx + 2, BASE_Y - 10], fill=IRON[2])
    else:
        d.arc([x0 + 10, BASE_Y - 10, x0 + 16, BASE_Y - 5], 180, 360, fill=IRON[4])  # handle
        lx = x1 - 1 if facing == "E" else x0
        d.rectangle([lx, BASE_Y - 13, lx + 1, BASE_Y - 7], fill=IRON[4])  # latch seen edge-on
    return (x0 + 1, x1 - 1, 14)


def furnace(d, facing, lit):
    side = facing in ("E", "W")
    w = 24 if side else 30
    x0, x1 = 32 - w // 2, 32 + w // 2 - 1
    front, top = box(d, x0, x1, BASE_Y - 22, BASE_Y, 10, STONE)
    # stone courses
    for y in range(BASE_Y - 18, BASE_Y, 5):
        d.line([(x0 + 1, y), (x1 - 1, y)], fill=STONE[1])
        off = 0 if (y // 5) % 2 else 4
        for x in range(x0 + 2 + off, x1, 8):
            d.line([(x, y), (x, y + 4)], fill=STONE[1])
    # chimney at the back
    cx = 32 + (5 if facing == "W" else -5 if facing == "E" else 7)
    d.rectangle([cx - 3, top[1] - 9, cx + 3, top[1] + 4], fill=RUST[2])
    d.line([(cx - 3, top[1] - 9), (cx - 3, top[1] + 4)], fill=RUST[4])
    d.line([(cx + 3, top[1] - 9), (cx + 3, top[1] + 4)], fill=RUST[0])
    d.rectangle([cx - 4, top[1] - 11, cx + 4, top[1] - 9], fill=RUST[3])
    if lit:
        d.point([(cx - 1, top[1] - 13), (cx + 2, top[1] - 15), (cx, top[1] - 17)], fill=FIRE[3])
    if facing == "S":
        # arched fire door
        d.rectangle([25, BASE_Y - 14, 38, BASE_Y - 2], fill=IRON[1])
        d.pieslice([25, BASE_Y - 20, 38, BASE_Y - 8], 180, 360, fill=IRON[1])
        inner = FIRE[2] if lit else hexc("#0c0a09")
        d.rectangle([27, BASE_Y - 12, 36, BASE_Y - 3], fill=inner)
        d.pieslice([27, BASE_Y - 18, 36, BASE_Y - 8], 180, 360, fill=inner)
        if lit:
            d.polygon([(28, BASE_Y - 3), (30, BASE_Y - 12), (32, BASE_Y - 6), (34, BASE_Y - 14), (35, BASE_Y - 3)],
                      fill=FIRE[3])
            d.polygon([(30, BASE_Y - 3), (32, BASE_Y - 8), (34, BASE_Y - 3)], fill=FIRE[4])
        d.line([(25, BASE_Y - 2), (38, BASE_Y - 2)], fill=IRON[4])
    elif side:
        ex = x1 - 2 if facing == "E" else x0
        d.rectangle([ex, BASE_Y - 17, ex + 2, BASE_Y - 3], fill=FIRE[2] if lit else IRON[1])  # door seen edge-on
        for vy in (BASE_Y - 16, BASE_Y - 12):  # vents
            vx = x0 + 5 if facing == "E" else x1 - 12
            d.rectangle([vx, vy, vx + 7, vy + 1], fill=FIRE[1] if lit else STONE[0])
    else:
        d.rectangle([28, BASE_Y - 9, 35, BASE_Y - 7], fill=STONE[0])  # ash slot at the back
        if lit:
            d.line([(29, BASE_Y - 8), (34, BASE_Y - 8)], fill=FIRE[1])
    return (x0 + 1, x1 - 1, 14)


def solar_panel(d, facing, lit):
    # post and foot
    d.rectangle([30, BASE_Y - 16, 33, BASE_Y], fill=IRON[2])
    d.line([(30, BASE_Y - 16), (30, BASE_Y)], fill=IRON[4])
    d.rectangle([25, BASE_Y - 2, 38, BASE_Y], fill=IRON[1])
    if facing in ("S", "N"):
        # the panel tilts towards its facing: seen from the south it shows its cells
        x0, x1, y0, y1 = 12, 51, BASE_Y - 38, BASE_Y - 16
        if facing == "S":
            d.polygon([(x0 + 3, y0), (x1 - 3, y0), (x1, y1), (x0, y1)], fill=PANEL[1])
            for i in range(1, 6):
                t = i / 6
                xa = x0 + 3 + (x1 - x0 - 6) * t
                xb = x0 + (x1 - x0) * t
                d.line([(xa, y0), (xb, y1)], fill=PANEL[0])
            for j in range(1, 3):
                y = y0 + (y1 - y0) * j / 3
                d.line([(x0 + 3 - 3 * j / 3, y), (x1 - 3 + 3 * j / 3, y)], fill=PANEL[0])
            d.line([(x0 + 6, y0 + 2), (x0 + 14, y0 + 2)], fill=PANEL[4])  # sky reflection
            d.line([(x0 + 5, y0 + 9), (x0 + 10, y0 + 9)], fill=PANEL[3])
            d.polygon([(x0 + 3, y0), (x1 - 3, y0), (x1 - 3, y0 + 1), (x0 + 3, y0 + 1)], fill=IRON[5])
        else:
            d.polygon([(x0, y0 + 4), (x1, y0 + 4), (x1 - 3, y1), (x0 + 3, y1)], fill=IRON[2])
            d.line([(x0, y0 + 4), (x1, y0 + 4)], fill=IRON[4])
            d.line([(x0 + 4, y1 - 2), (31, y0 + 6)], fill=IRON[1])
            d.line([(x1 - 4, y1 - 2), (32, y0 + 6)], fill=IRON[1])
            d.rectangle([27, y1 - 6, 36, y1 - 2], fill=IRON[1])  # junction box
        return (20, 43, 12)
    # seen from the side: a slanted slab
    sgn = 1 if facing == "E" else -1
    top = (32 - sgn * 14, BASE_Y - 40)
    bot = (32 + sgn * 12, BASE_Y - 18)
    d.line([top, bot], fill=PANEL[2], width=4)
    d.line([(top[0], top[1] - 1), (bot[0], bot[1] - 1)], fill=PANEL[4])
    d.line([(32, BASE_Y - 17), (32 - sgn * 6, BASE_Y - 27)], fill=IRON[2], width=2)  # strut
    return (24, 39, 12)


def battery(d, facing, lit):
    side = facing in ("E", "W")
    w = 20 if side else 30
    x0, x1 = 32 - w // 2, 32 + w // 2 - 1
    front, top = box(d, x0, x1, BASE_Y - 18, BASE_Y, 12, IRON)
    # cell caps on the top face
    n = 2 if side else 3
    for i in range(n):
        cx = x0 + 5 + i * (w - 10) / max(1, n - 1)
        cy = top[1] + 6
        d.ellipse([cx - 3, cy - 2, cx + 3, cy + 2], fill=RUST[3] if i % 2 else IRON[4], outline=IRON[0])
        d.point([(cx - 1, cy - 1)], fill=IRON[5])
    if facing == "S":
        d.rectangle([x0 + 3, BASE_Y - 15, x0 + 14, BASE_Y - 9], fill=hexc("#0d1a10"))
        d.rectangle([x0 + 4, BASE_Y - 14, x0 + 10, BASE_Y - 10], fill=GREEN)  # charge gauge
        for i, c in enumerate((GREEN, GREEN, hexc("#f0c040"))):
            d.point([(x1 - 9 + i * 3, BASE_Y - 13)], fill=c)
        d.line([(x0 + 1, BASE_Y - 5), (x1 - 1, BASE_Y - 5)], fill=hexc("#c9a227"))  # warning stripe
        for x in range(x0 + 2, x1, 4):
            d.point([(x, BASE_Y - 4)], fill=hexc("#1a1a1a"))
    elif side:
        for vy in range(BASE_Y - 15, BASE_Y - 3, 3):
            d.line([(x0 + 3, vy), (x1 - 3, vy)], fill=IRON[0])
        ex = x1 - 1 if facing == "E" else x0 + 1
        d.point([(ex, BASE_Y - 13)], fill=GREEN)
    else:
        # cables out of the back
        d.line([(x0 + 6, BASE_Y - 12), (x0 + 3, BASE_Y + 2)], fill=hexc("#b02a20"), width=2)
        d.line([(x1 - 6, BASE_Y - 12), (x1 - 3, BASE_Y + 2)], fill=hexc("#1a1a1a"), width=2)
    return (x0 + 1, x1 - 1, 14)


def workbench(d, facing, lit):
    side = facing in ("E", "W")
    w = 24 if side else 36
    x0, x1 = 32 - w // 2, 32 + w // 2 - 1
    # legs
    for lx in (x0 + 1, x1 - 3):
        d.rectangle([lx, BASE_Y - 12, lx + 2, BASE_Y], fill=WOOD[1])
    # a low shelf between the legs holding spare plates
    d.rectangle([x0 + 2, BASE_Y - 5, x1 - 2, BASE_Y - 3], fill=WOOD[2])
    d.line([(x0 + 2, BASE_Y - 5), (x1 - 2, BASE_Y - 5)], fill=WOOD[3])
    d.rectangle([x0 + 5, BASE_Y - 9, x1 - 8, BASE_Y - 6], fill=IRON[2])
    d.line([(x0 + 5, BASE_Y - 9), (x1 - 8, BASE_Y - 9)], fill=IRON[4])
    d.rectangle([x0 + 3, BASE_Y - 12, x1 - 3, BASE_Y - 10], fill=WOOD[0])  # shadow under the top
    front, top = box(d, x0, x1, BASE_Y - 16, BASE_Y - 12, 14, WOOD)
    # a scrap-metal vice, a saw and a hammer on the top
    vx = x1 - 8 if facing in ("S", "E") else x0 + 3
    d.rectangle([vx, top[1] - 3, vx + 5, top[1] + 4], fill=IRON[3], outline=IRON[0])
    d.line([(vx, top[1] - 3), (vx + 5, top[1] - 3)], fill=IRON[5])
    if not side:
        d.polygon([(x0 + 4, top[1] + 4), (x0 + 15, top[1] + 3), (x0 + 15, top[1] + 7), (x0 + 5, top[1] + 7)],
                  fill=IRON[4])
        d.line([(x0 + 4, top[1] + 7), (x0 + 15, top[1] + 7)], fill=IRON[1])
        d.rectangle([x0 + 15, top[1] + 3, x0 + 18, top[1] + 7], fill=WOOD[4])
    hx = 32 if not side else 30
    d.line([(hx - 4, top[1] + 10), (hx + 4, top[1] + 8)], fill=WOOD[4], width=2)  # hammer handle
    d.rectangle([hx + 3, top[1] + 6, hx + 6, top[1] + 10], fill=IRON[2])
    if facing == "S":
        d.rectangle([29, BASE_Y - 15, 35, BASE_Y - 13], fill=WOOD[0])  # drawer pull
    return (x0 + 1, x1 - 1, 12)


FURNITURE = {
    # asset name: (drawing, has lit images, object name shown in tools)
    "scrap_chest": (chest, False),
    "scrap_furnace": (furnace, True),
    "scrap_solar_panel": (solar_panel, False),
    "scrap_battery": (battery, False),
    "scrap_workbench": (workbench, False),
}


def render(draw_fn, facing, lit):
    img = new_image(SIZE, SIZE)
    d = ImageDraw.Draw(img)
    foot = draw_fn(d, facing, lit)
    img = outline(img, (14, 11, 10, 255))
    if lit:
        img = add_glow(img, FIRE[3], radius=3, strength=60)
    fx0, fx1, depth = foot
    img = ground_shadow(img, (fx0 + fx1) / 2 + 3, BASE_Y + 1, (fx1 - fx0) / 2 + 4, 3, alpha=70)
    polygon = [(fx0, BASE_Y - depth), (fx1, BASE_Y - depth), (fx1, BASE_Y), (fx0, BASE_Y)]
    return img, polygon


def generate():
    for name, (fn, has_lit) in FURNITURE.items():
        out = os.path.join(FURN_DIR, name)
        tiles = []
        for tid, facing in enumerate(DIRECTIONS):
            img, poly = render(fn, facing, False)
            file = "%s_%s.png" % (name, facing)
            save_png(img, os.path.join(out, file))
            if has_lit:
                lit_img, _ = render(fn, facing, True)
                save_png(lit_img, os.path.join(out, "%s_on_%s.png" % (name, facing)))
            tiles.append(tsx_tile(tid, image=file, size=img.size, polygon=poly, horizon=(32, BASE_Y),
                                  properties={"direction": facing}))
        write_tsx(os.path.join(out, name + ".tsx"), name, SIZE, SIZE, tiles)
        save_json({"name": name, "directions": DIRECTIONS, "preview_offset_y": 0, "scale": 1.0,
                   "image_size": [SIZE, SIZE]}, os.path.join(out, name + ".json"))


if __name__ == "__main__":
    generate()

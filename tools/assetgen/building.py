"""Built tiles: the brick wall (face and top) with its tileset, and the scrap floor plate.

A wall image is 32 px wide and 64 px tall and stands on its tile: the lower half is
the tile itself, the upper half rises over the tile behind it. The face shows the
coping on top and the bricks in front; the top image, used when another wall stands
in front of it, shows only coping, which repeats every 32 px so a run of walls going
north reads as one continuous wall top.
"""

import os

import numpy as np
from PIL import Image, ImageDraw

from common import ASSETS, hexc, np_rng, save_png, shade, tsx_tile, write_tsx

BRICK = [hexc(c) for c in ("#3b1d14", "#5a2b1c", "#7a3b24", "#95502f", "#ad6a3e")]
MORTAR = hexc("#2a2420")
COPING = [hexc(c) for c in ("#3a2a24", "#54403a", "#6b534a", "#85695d", "#a08272")]

WALL_DIR = os.path.join(ASSETS, "building", "walls", "brick")
FLOOR_DIR = os.path.join(ASSETS, "building", "floors", "scrap")


def coping(img, y0, y1, rs):
    """Stone coping slabs seen from above, seams every 16 px, lit from the top left."""
    d = ImageDraw.Draw(img)
    d.rectangle([0, y0, 31, y1 - 1], fill=COPING[2])
    a = np.array(img)
    noise = rs.random((y1 - y0, 32))
    region = a[y0:y1, :, :3].astype(int)
    region[noise > 0.85] = COPING[3][:3]
    region[noise < 0.1] = COPING[1][:3]
    a[y0:y1, :, :3] = region
    img.paste(Image.fromarray(a, "RGBA"))
    d = ImageDraw.Draw(img)
    for sy in range(y0, y1, 16):
        d.line([(0, sy), (31, sy)], fill=COPING[0])  # seam
        d.line([(0, sy + 1), (31, sy + 1)], fill=COPING[4])  # lit edge below the seam
    d.line([(0, y0), (0, y1 - 1)], fill=COPING[3])  # lit left edge of the wall top
    d.line([(31, y0), (31, y1 - 1)], fill=COPING[1])  # shaded right edge


def bricks(img, y0, y1, rs):
    """Brick courses of 4 px with 16 px bricks, offset by half a brick each course."""
    d = ImageDraw.Draw(img)
    d.rectangle([0, y0, 31, y1 - 1], fill=MORTAR)
    row = 0
    for y in range(y0, y1, 5):
        off = 0 if row % 2 == 0 else 8
        for x in range(-16 + off, 32, 16):
            tone = BRICK[2 + int(rs.integers(0, 2))]
            d.rectangle([x, y, x + 14, y + 3], fill=tone)
            d.line([(x, y), (x + 14, y)], fill=shade(tone, 0.18))  # lit upper edge
            d.line([(x + 14, y + 1), (x + 14, y + 3)], fill=BRICK[1])  # shaded right end
            if rs.random() < 0.25:
                d.point([(x + int(rs.integers(2, 12)), y + 2)], fill=BRICK[0])
        row += 1


def wall_face(rs):
    img = Image.new("RGBA", (32, 64), (0, 0, 0, 0))
    coping(img, 0, 30, rs)
    d = ImageDraw.Draw(img)
    d.line([(0, 30), (31, 30)], fill=COPING[4])  # front edge of the coping catches the light
    d.line([(0, 31), (31, 31)], fill=COPING[1])
    bricks(img, 32, 62, rs)
    d.rectangle([0, 62, 31, 63], fill=BRICK[0])  # damp, shaded foot of the wall
    return img


def wall_top(rs):
    img = Image.new("RGBA", (32, 64), (0, 0, 0, 0))
    coping(img, 0, 64, rs)
    return img


def scrap_floor(rs):
    """A riveted, worn metal plate with a bevel so neighbouring plates stay apart."""
    base = [hexc(c) for c in ("#2b2e31", "#3d4246", "#50565b", "#656c72", "#7e868c")]
    img = Image.new("RGBA", (32, 32), base[2])
    a = np.array(img)
    noise = rs.random((32, 32))
    a[noise > 0.88, :3] = base[3][:3]
    a[noise < 0.08, :3] = base[1][:3]
    img = Image.fromarray(a, "RGBA")
    d = ImageDraw.Draw(img)
    # raised tread bars, alternating direction like a checker plate
    for gy in range(4, 28, 6):
        for gx in range(4, 28, 6):
            if ((gx + gy) // 6) % 2 == 0:
                d.line([(gx, gy + 2), (gx + 2, gy)], fill=base[4])
                d.line([(gx + 1, gy + 3), (gx + 3, gy + 1)], fill=base[1])
            else:
                d.line([(gx, gy), (gx + 2, gy + 2)], fill=base[4])
                d.line([(gx + 1, gy + 1), (gx + 3, gy + 3)], fill=base[1])
    # rust creeping in from one corner
    for _ in range(40):
        x, y = int(rs.integers(20, 31)), int(rs.integers(20, 31))
        if (31 - x) + (31 - y) < 12:
            d.point([(x, y)], fill=hexc("#7a4220") if rs.random() < 0.6 else hexc("#a0582a"))
    # bevel: lit top and left, dark bottom and right
    d.line([(0, 0), (31, 0)], fill=base[4])
    d.line([(0, 0), (0, 31)], fill=base[4])
    d.line([(0, 31), (31, 31)], fill=base[0])
    d.line([(31, 0), (31, 31)], fill=base[0])
    for x, y in ((3, 3), (28, 3), (3, 28), (28, 28)):
        d.point([(x, y)], fill=base[0])
        d.point([(x - 1, y - 1)], fill=base[4])
    return img


def generate():
    rs = np_rng("building", "brick")
    face = wall_face(rs)
    top = wall_top(rs)
    save_png(face, os.path.join(WALL_DIR, "brick_wall.png"))
    save_png(top, os.path.join(WALL_DIR, "brick_wall_top.png"))
    # The wall blocks its own tile: the lower half of its image.
    footprint = [(0, 32), (32, 32), (32, 64), (0, 64)]
    tiles = [
        tsx_tile(0, image="brick_wall.png", size=face.size, polygon=footprint, horizon=(16, 64)),
        tsx_tile(1, image="brick_wall_top.png", size=top.size, polygon=footprint, horizon=(16, 64)),
    ]
    write_tsx(os.path.join(WALL_DIR, "brick_wall.tsx"), "brick_wall", 32, 64, tiles)
    save_png(scrap_floor(np_rng("building", "floor")), os.path.join(FLOOR_DIR, "scrap_floor_tile.png"))


if __name__ == "__main__":
    generate()

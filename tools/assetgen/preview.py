"""Contact sheet docs/art/preview.png: every terrain set as a small furnished scene,
all object variants per biome, building pieces, furniture, drill holes, and, when
present, the astronaut and the icons.

Everything is read back from the shipped files, so the sheet shows what the game
will load. Scenes place objects the way the client does: the image centred on its
tile centre, drawn in order of the point where it meets the ground.
"""

import glob
import os
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFont

from common import ASSETS, REPO_ROOT, TILE, rng, save_png
from objects import BIOME_KINDS, KINDS
from terrain_preview import TerrainRenderer, sample_vertices

OUT = os.path.join(REPO_ROOT, "docs", "art", "preview.png")
BG = (24, 24, 28, 255)
PANEL = (36, 37, 42, 255)
TEXT = (230, 230, 235, 255)
SUB = (150, 155, 165, 255)
WIDTH = 1600
MARGIN = 24

SCENE_COLS, SCENE_ROWS = 24, 14


def font(size, bold=True):
    names = ["LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"]
    for folder in (os.path.join(ASSETS, "fonts"), "/usr/share/fonts/truetype/liberation2",
                   "/usr/share/fonts/truetype/liberation"):
        for n in names:
            p = os.path.join(folder, n)
            if os.path.isfile(p):
                return ImageFont.truetype(p, size)
    return ImageFont.load_default()


def load(path):
    return Image.open(path).convert("RGBA")


def horizons(tsx_path):
    """tile id -> horizon point from a tileset."""
    out = {}
    if not os.path.isfile(tsx_path):
        return out
    for t in ET.parse(tsx_path).getroot().findall("tile"):
        for o in t.iter("object"):
            if o.find("point") is not None and (o.get("name") or "").lower() == "horizon":
                out[int(t.get("id"))] = (float(o.get("x")), float(o.get("y")))
    return out


class Scene:
    """Terrain plus y-sorted sprites placed on tile centres."""

    def __init__(self, biome, underground, seed):
        self.vertices = sample_vertices(SCENE_COLS, SCENE_ROWS, underground, seed)
        self.image = TerrainRenderer(biome).render(self.vertices, seed=len(seed))
        self.sprites = []  # (ground y, x, y, image)
        self.used = set()

    def uniform(self, tx, ty):
        v = self.vertices
        c = {v[ty, tx], v[ty, tx + 1], v[ty + 1, tx], v[ty + 1, tx + 1]}
        return c.pop() if len(c) == 1 else None

    def free_tiles(self, terrain, r, count, margin=1):
        tiles = [(tx, ty) for ty in range(margin, SCENE_ROWS - margin) for tx in range(margin, SCENE_COLS - margin)
                 if self.uniform(tx, ty) == terrain and (tx, ty) not in self.used]
        r.shuffle(tiles)
        out = []
        for t in tiles:
            if len(out) == count:
                break
            if any(abs(t[0] - u[0]) < 2 and abs(t[1] - u[1]) < 2 for u in self.used):
                continue
            self.used.add(t)
            out.append(t)
        return out

    def place(self, tx, ty, img, ground_y_in_image):
        cx, cy = tx * TILE + TILE // 2, ty * TILE + TILE // 2
        x, y = cx - img.width // 2, cy - img.height // 2
        self.sprites.append((y + ground_y_in_image, x, y, img))

    def place_on_tile(self, tx, ty, img, ground_y):
        """A sprite standing on the lower edge of its tile (walls)."""
        x = tx * TILE + TILE // 2 - img.width // 2
        y = (ty + 1) * TILE - img.height
        self.sprites.append((y + ground_y, x, y, img))

    def render(self):
        out = self.image.copy()
        for _, x, y, img in sorted(self.sprites, key=lambda s: (s[0], s[1])):
            out.alpha_composite(img, (x, y))
        return out


def caption(img, text):
    """Writes a small caption with a shadow into the top-left corner of a scene."""
    d = ImageDraw.Draw(img)
    f = font(14)
    d.text((9, 7), text, font=f, fill=(0, 0, 0, 200))
    d.text((8, 6), text, font=f, fill=TEXT)
    return img


def object_images(biome, kind):
    folder, prefix, _, _ = KINDS[kind]
    d = os.path.join(ASSETS, "biomes", biome, "objects", folder)
    hz = horizons(os.path.join(d, folder + ".tsx"))
    return [(load(os.path.join(d, "%s_%02d.png" % (prefix, v))), hz.get(v, (0, 0))[1]) for v in range(1, 11)]


def furniture_image(name, facing, lit=False):
    d = os.path.join(ASSETS, "building", "furniture", name)
    return load(os.path.join(d, "%s_%s%s.png" % (name, "on_" if lit else "", facing)))


def surface_scene(biome, seed, furnish):
    s = Scene(biome, False, seed)
    r = rng("preview", biome)
    counts = {"tree": 7, "rock": 5, "scrap_pile": 3, "toxic_crystal": 3, "ice_crystal": 3}
    furnish(s, r)
    for kind in BIOME_KINDS[biome]:
        imgs = object_images(biome, kind)
        terrains = [1] if kind == "tree" else [1, 2]
        for i, (tx, ty) in enumerate(s.free_tiles(r.choice(terrains), r, counts[kind])):
            img, gy = imgs[(i * 3 + len(kind)) % 10]
            s.place(tx, ty, img, gy)
    return s.render()


def room(s, r, pieces):
    """A small walled room with a floor and a door gap, furnished inside."""
    wall_dir = os.path.join(ASSETS, "building", "walls", "brick")
    face, top = load(os.path.join(wall_dir, "brick_wall.png")), load(os.path.join(wall_dir, "brick_wall_top.png"))
    floor = load(os.path.join(ASSETS, "building", "floors", "scrap", "scrap_floor_tile.png"))
    cands = [(tx, ty) for ty in range(3, SCENE_ROWS - 7) for tx in range(3, SCENE_COLS - 8)
             if all(s.uniform(tx + i, ty + j) in (1, 2) for i in range(6) for j in range(5))]
    if not cands:
        return
    x0, y0 = cands[len(cands) // 2]
    w, h = 6, 5
    for j in range(h):
        for i in range(w):
            s.used.add((x0 + i, y0 + j))
            edge = i in (0, w - 1) or j in (0, h - 1)
            door = j == h - 1 and i == 2
            if edge and not door:
                # a wall whose southern neighbour is also a wall shows its top
                south_wall = j + 1 < h and (i in (0, w - 1) or (j + 1 == h - 1 and i != 2))
                s.place_on_tile(x0 + i, y0 + j, top if south_wall else face, 64)
            elif not edge or door:
                s.image.alpha_composite(floor, ((x0 + i) * TILE, (y0 + j) * TILE))
    for k, (name, facing, lit) in enumerate(pieces):
        img = furniture_image(name, facing, lit)
        s.place(x0 + 1 + k, y0 + 1 + (k % 2), img, 50)
    hole = load(os.path.join(ASSETS, "sprites", "drill_hole", "drill_hole_success_ladder.png"))
    ht = s.free_tiles(1, r, 1)
    if ht:
        s.image.alpha_composite(hole, (ht[0][0] * TILE + 16 - 32, ht[0][1] * TILE + 16 - 32))


def underground_scene(biome, seed):
    s = Scene(biome, True, seed)
    r = rng("preview", biome)
    for kind, n in (("iron_ore", 4), ("copper_ore", 4), ("coal_ore", 4)):
        imgs = object_images(biome, kind)
        for i, (tx, ty) in enumerate(s.free_tiles(0, r, n)):
            img, gy = imgs[(i * 3 + len(kind)) % 10]
            if kind == "coal_ore":
                gy = -1000  # coal lies flat: under everything else
            s.place(tx, ty, img, gy)
    ht = s.free_tiles(0, r, 1)
    if ht:
        hole = load(os.path.join(ASSETS, "sprites", "drill_hole", "drill_hole_ground_ladder.png"))
        s.image.alpha_composite(hole, (ht[0][0] * TILE - 16, ht[0][1] * TILE - 16))
    return s.render()


class Sheet:
    def __init__(self):
        self.blocks = []  # (image, x, y)
        self.y = MARGIN

    def title(self, text, sub=None):
        img = Image.new("RGBA", (WIDTH - 2 * MARGIN, 44 if sub else 30), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        d.text((0, 0), text, font=font(22), fill=TEXT)
        if sub:
            d.text((0, 26), sub, font=font(13, bold=False), fill=SUB)
        self.add(img)

    def add(self, img, gap=12):
        self.blocks.append((img, MARGIN, self.y))
        self.y += img.height + gap

    def row(self, images, gap=16, label=None, bg=None, pad=6, scale=1):
        """A row of images on an optional background strip."""
        scaled = [i.resize((i.width * scale, i.height * scale), Image.NEAREST) for i in images]
        h = max(i.height for i in scaled) + 2 * pad
        w = sum(i.width for i in scaled) + gap * (len(scaled) - 1) + 2 * pad
        lw = 150 if label else 0
        strip = Image.new("RGBA", (w + lw, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(strip)
        if label:
            d.text((0, h // 2 - 8), label, font=font(13, bold=False), fill=SUB)
        if bg:
            d.rectangle([lw, 0, lw + w - 1, h - 1], fill=bg)
        x = lw + pad
        for i in scaled:
            strip.alpha_composite(i, (x, h - pad - i.height))
            x += i.width + gap
        self.add(strip, gap=8)

    def render(self):
        out = Image.new("RGBA", (WIDTH, self.y + MARGIN), BG)
        for img, x, y in self.blocks:
            out.alpha_composite(img, (x, y))
        return out


GROUND_BG = {
    "toxic_wasteland": (90, 83, 48, 255),
    "frozen_world": (84, 94, 103, 255),
    "toxic_wasteland_underground": (54, 48, 42, 255),
    "frozen_world_underground": (46, 51, 59, 255),
}


def grid(images, cols, cell, bg):
    rows = (len(images) + cols - 1) // cols
    out = Image.new("RGBA", (cols * cell, rows * cell), bg)
    for i, img in enumerate(images):
        x, y = (i % cols) * cell, (i // cols) * cell
        out.alpha_composite(img, (x + (cell - img.width) // 2, y + (cell - img.height) // 2))
    return out


def character_section(sheet):
    base = os.path.join(ASSETS, "characters", "astronaut")
    order = ["south", "south-east", "east", "north-east", "north", "north-west", "west", "south-west"]
    stills = [os.path.join(base, "rotations", d + ".png") for d in order]
    if not all(os.path.isfile(p) for p in stills):
        return
    sheet.title("Astronaut", "eight directions; walk cycles; actions (south)")
    sheet.row([load(p) for p in stills], gap=12, bg=GROUND_BG["toxic_wasteland"], scale=2)
    for d in ("south", "east", "north"):
        frames = sorted(glob.glob(os.path.join(base, "animations", "walk", d, "frame_*.png")))
        if frames:
            sheet.row([load(p) for p in frames], gap=8, label="walk " + d, bg=GROUND_BG["frozen_world"], scale=2)
    for action in ("picking-up", "throw-object", "drinking"):
        frames = sorted(glob.glob(os.path.join(base, "animations", action, "south", "frame_*.png")))
        if frames:
            sheet.row([load(p) for p in frames], gap=8, label=action, bg=GROUND_BG["frozen_world"], scale=2)
    frames = sorted(glob.glob(os.path.join(base, "animations", "custom-death", "south", "frame_*.png")))
    if frames:
        sheet.row([load(p) for p in frames], gap=8, label="death", bg=GROUND_BG["frozen_world"], scale=2)


def icon_section(sheet):
    items = sorted(glob.glob(os.path.join(ASSETS, "items", "icons", "*.png")))
    ui = sorted(glob.glob(os.path.join(ASSETS, "ui", "icons", "*.png")))
    cursor = os.path.join(ASSETS, "sprites", "pickaxe_cursor.png")
    if not items and not ui:
        return
    sheet.title("Icons", "items, HUD and cursor")
    if items:
        cell = 40
        sheet.add(grid([load(p) for p in items], (WIDTH - 2 * MARGIN) // (cell * 2), cell, PANEL)
                  .resize(((WIDTH - 2 * MARGIN) // (cell * 2) * cell * 2,
                           ((len(items) + (WIDTH - 2 * MARGIN) // (cell * 2) - 1) // ((WIDTH - 2 * MARGIN) // (cell * 2)))
                           * cell * 2), Image.NEAREST))
    extra = [load(p) for p in ui] + ([load(cursor)] if os.path.isfile(cursor) else [])
    if extra:
        sheet.row(extra, gap=14, bg=PANEL, scale=2)


def generate():
    sheet = Sheet()
    sheet.title("MOREVANTH world art", "all images drawn by tools/assetgen; regenerate with tools/assetgen/generate.sh")

    sheet.title("Terrain", "toxic wasteland and frozen world: water, ground, desert/snow; their caves: floor and rock "
                "(tiles chosen by corners as in the game; uniform tiles rotated and decorated)")
    toxic = surface_scene("toxic_wasteland", "toxic", lambda s, r: room(
        s, r, [("scrap_chest", "S", False), ("scrap_furnace", "S", True), ("scrap_workbench", "S", False)]))
    frozen = surface_scene("frozen_world", "frozen", lambda s, r: room(
        s, r, [("scrap_battery", "S", False), ("scrap_solar_panel", "S", False), ("scrap_chest", "E", False)]))
    pair = Image.new("RGBA", (toxic.width * 2 + 16, toxic.height), (0, 0, 0, 0))
    pair.paste(caption(toxic, "toxic wasteland"), (0, 0))
    pair.paste(caption(frozen, "frozen world"), (toxic.width + 16, 0))
    sheet.add(pair)
    ug1 = underground_scene("toxic_wasteland_underground", "toxic-cave")
    ug2 = underground_scene("frozen_world_underground", "frozen-cave")
    pair = Image.new("RGBA", (ug1.width * 2 + 16, ug1.height), (0, 0, 0, 0))
    pair.paste(caption(ug1, "toxic wasteland caves"), (0, 0))
    pair.paste(caption(ug2, "frozen world caves"), (ug1.width + 16, 0))
    sheet.add(pair)

    sheet.title("Tilesets", "16 corner tiles, then decorations; solid tiles beside (2x)")
    sets = []
    for biome in ("toxic_wasteland", "frozen_world", "toxic_wasteland_underground", "frozen_world_underground"):
        for ts in sorted(os.listdir(os.path.join(ASSETS, "biomes", biome))):
            p = os.path.join(ASSETS, "biomes", biome, ts, "tileset.png")
            if os.path.isfile(p):
                sets.append(load(p))
    sheet.row(sets[:3], gap=20, scale=2, pad=0)
    sheet.row(sets[3:], gap=20, scale=2, pad=0)

    for biome, kinds in BIOME_KINDS.items():
        sheet.title("Objects: " + biome.replace("_", " "), "variants 1 to 10")
        for kind in kinds:
            imgs = [i for i, _ in object_images(biome, kind)]
            scale = 1 if imgs[0].width > 100 else 2
            trimmed = imgs
            if kind == "tree":
                trimmed = [i.crop((30, 40, 162, 192)) for i in imgs]
            sheet.row(trimmed, gap=6 if scale == 2 else 0, label=kind, bg=GROUND_BG[biome], scale=scale)

    sheet.title("Building and furniture", "wall face and top, floor; furniture facing S, E, N, W (furnace lit after)")
    wall_dir = os.path.join(ASSETS, "building", "walls", "brick")
    sheet.row([load(os.path.join(wall_dir, "brick_wall.png")), load(os.path.join(wall_dir, "brick_wall_top.png")),
               load(os.path.join(ASSETS, "building", "floors", "scrap", "scrap_floor_tile.png"))],
              label="brick wall, floor", bg=GROUND_BG["toxic_wasteland"], scale=2)
    for name in ("scrap_chest", "scrap_furnace", "scrap_solar_panel", "scrap_battery", "scrap_workbench"):
        imgs = [furniture_image(name, f) for f in ("S", "E", "N", "W")]
        if name == "scrap_furnace":
            imgs += [furniture_image(name, f, lit=True) for f in ("S", "E", "N", "W")]
        sheet.row(imgs, gap=4, label=name, bg=GROUND_BG["toxic_wasteland"], scale=2)

    sheet.title("Drill hole", "digging frames 1 to 8; open from above, open from below, blocked")
    hole_dir = os.path.join(ASSETS, "sprites", "drill_hole")
    names = ["drill_hole_%02d" % i for i in range(1, 9)] + [
        "drill_hole_success_ladder", "drill_hole_ground_ladder", "drill_hole_failed_blocked"]
    sheet.row([load(os.path.join(hole_dir, n + ".png")) for n in names], gap=4, bg=GROUND_BG["toxic_wasteland"],
              scale=2)

    character_section(sheet)
    icon_section(sheet)
    save_png(sheet.render(), OUT)


if __name__ == "__main__":
    generate()

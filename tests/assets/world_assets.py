"""Checks of the world's asset files, run by check_assets.py: biome configurations and
terrain tilesets, harvestable objects, walls and floor, furniture and drill holes.

Every file the programs look up must exist and parse; image sizes must agree with
their tilesets; terrain tilesets must hold all 16 corner patterns; collision shapes
and horizon points must lie where the art is. Standard library only (PNG decoded
here).

checks(root) returns functions(errors), each named after what it checks, in the
style of check_assets.py.
"""

import itertools
import json
import os
import struct
import xml.etree.ElementTree as ET
import zlib

SURFACE_BIOMES = ["toxic_wasteland", "frozen_world"]
UNDERGROUND_BIOMES = [b + "_underground" for b in SURFACE_BIOMES]

# resource type -> (object folder, file prefix, image size, blocks movement)
OBJECT_KINDS = {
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
FURNITURE = ["scrap_chest", "scrap_furnace", "scrap_solar_panel", "scrap_battery", "scrap_workbench"]
LIT_FURNITURE = ["scrap_furnace"]
HOLE_FILES = ["drill_hole_%02d.png" % n for n in range(1, 9)] + [
    "drill_hole_ground_ladder.png", "drill_hole_success_ladder.png", "drill_hole_failed_blocked.png"]
SERVER_INSET_PX = 5.0
CORNERS = ("NW", "NE", "SW", "SE")


class Fail(Exception):
    pass


# ----------------------------------------------------------------------------- files


def read_png(path):
    """Decodes an 8-bit non-interlaced PNG. Returns (width, height, RGBA rows or None)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Fail("%s is not a PNG" % path)
    pos = 8
    idat = b""
    ihdr = None
    while pos < len(data):
        if pos + 12 > len(data):
            raise Fail("%s: truncated chunk" % path)
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            raise Fail("%s: bad CRC in %s" % (path, ctype))
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"IEND":
            break
        pos += 12 + length
    if ihdr is None:
        raise Fail("%s: no IHDR" % path)
    w, h, depth, ctype, _, _, interlace = ihdr
    raw = zlib.decompress(idat)
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace != 0:
        return w, h, None  # valid, but not a layout decoded pixel by pixel here
    stride = w * channels
    if len(raw) != h * (stride + 1):
        raise Fail("%s: image data has %d bytes, expected %d" % (path, len(raw), h * (stride + 1)))
    rows = []
    prev = bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
            elif ft != 0:
                raise Fail("%s: bad filter %d" % (path, ft))
        rows.append(bytes(line))
        prev = line
    return w, h, rows if channels == 4 else None


def alpha_at(rows, x, y):
    return rows[y][x * 4 + 3]


class Files:
    def __init__(self, root):
        self.root = root
        self.assets = os.path.join(root, "assets")
        self._png = {}

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def png(self, path):
        if path not in self._png:
            if not os.path.isfile(path):
                raise Fail("missing " + self.rel(path))
            self._png[path] = read_png(path)
        return self._png[path]

    def json(self, path):
        if not os.path.isfile(path):
            raise Fail("missing " + self.rel(path))
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def tsx(self, path):
        """tile id -> {image, width, height, polygon, horizon, properties}, read like the game does."""
        if not os.path.isfile(path):
            raise Fail("missing " + self.rel(path))
        root = ET.parse(path).getroot()
        if root.tag != "tileset":
            raise Fail("%s: root is <%s>" % (self.rel(path), root.tag))
        tiles = {}
        for t in root.findall("tile"):
            info = {"image": None, "polygon": None, "horizon": None, "properties": {}}
            img = t.find("image")
            if img is not None:
                info["image"] = img.get("source")
                info["width"] = int(img.get("width"))
                info["height"] = int(img.get("height"))
            props = t.find("properties")
            if props is not None:
                for p in props.findall("property"):
                    info["properties"][p.get("name")] = p.get("value")
            group = t.find("objectgroup")
            for o in (group.findall("object") if group is not None else []):
                ox, oy = float(o.get("x", 0)), float(o.get("y", 0))
                if o.find("point") is not None:
                    if info["horizon"] is None and (o.get("name") or "").lower() in ("horizon", "horizont"):
                        info["horizon"] = (ox, oy)
                    continue
                if info["polygon"] is not None:
                    continue
                poly = o.find("polygon")
                if poly is not None:
                    info["polygon"] = [(ox + float(a), oy + float(b))
                                       for a, b in (pair.split(",") for pair in poly.get("points").split())]
                elif o.get("width") is not None and o.get("height") is not None:
                    w, h = float(o.get("width")), float(o.get("height"))
                    info["polygon"] = [(ox, oy), (ox + w, oy), (ox + w, oy + h), (ox, oy + h)]
            tiles[int(t.get("id"))] = info
        return tiles


# ----------------------------------------------------------------------------- geometry


def polygon_area(pts):
    a = 0.0
    for i in range(len(pts)):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % len(pts)]
        a += x1 * y2 - x2 * y1
    return abs(a) / 2


def point_in_polygon(x, y, pts):
    """Even-odd rule with the comparisons the game uses."""
    inside = False
    for i in range(len(pts)):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
        if min(y1, y2) < y <= max(y1, y2) and x <= max(x1, x2):
            if x1 == x2 or x <= (y - y1) * (x2 - x1) / (y2 - y1) + x1:
                inside = not inside
    return inside


def check_shape(tile, w, h, rows, need_polygon, label):
    """Polygon inside the image, wide enough to survive the server's inset, over opaque art;
    a horizon point where the art meets the ground."""
    poly = tile["polygon"]
    if need_polygon:
        if not poly or len(poly) < 3:
            raise Fail("%s has no collision polygon" % label)
        for x, y in poly:
            if not (0 <= x <= w and 0 <= y <= h):
                raise Fail("%s polygon point (%g, %g) outside the %dx%d image" % (label, x, y, w, h))
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        if min(max(xs) - min(xs), max(ys) - min(ys)) <= 2 * SERVER_INSET_PX:
            raise Fail("%s polygon narrower than the server inset allows" % label)
        if polygon_area(poly) < 40:
            raise Fail("%s polygon area too small" % label)
        if rows is not None:
            cx, cy = sum(xs) / len(xs), sum(ys) / len(ys)
            if not point_in_polygon(cx, cy, poly):
                raise Fail("%s polygon centre outside the polygon" % label)
            ix, iy = min(int(cx), w - 1), min(int(cy), h - 1)
            if alpha_at(rows, ix, iy) < 128:
                raise Fail("%s polygon centre (%d, %d) lies on a transparent pixel" % (label, ix, iy))
    elif poly:
        raise Fail("%s has a collision polygon, but the server never blocks on this kind" % label)
    hz = tile["horizon"]
    if hz is None:
        raise Fail("%s has no horizon point" % label)
    if not (0 <= hz[0] <= w and 0 <= hz[1] <= h):
        raise Fail("%s horizon point outside the image" % label)
    if poly:
        # harvest range and depth order use the horizon, movement the polygon: both
        # describe the same foot of the object
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        if not (min(xs) - 4 <= hz[0] <= max(xs) + 4 and min(ys) - 4 <= hz[1] <= max(ys) + 4):
            raise Fail("%s horizon point (%g, %g) is away from the collision shape" % (label, hz[0], hz[1]))
    if rows is not None:
        x0, y0 = int(hz[0]), int(hz[1])
        if not any(alpha_at(rows, x, y) >= 128
                   for x in range(max(0, x0 - 3), min(w, x0 + 4)) for y in range(max(0, y0 - 3), min(h, y0 + 4))):
            raise Fail("%s horizon point (%g, %g) is not at the art" % (label, hz[0], hz[1]))


def check_tileset_images(files, tiles, folder, label):
    for tid, t in tiles.items():
        if not t["image"]:
            raise Fail("%s tile %d has no image" % (label, tid))
        w, h, _ = files.png(os.path.join(folder, t["image"]))
        if (w, h) != (t["width"], t["height"]):
            raise Fail("%s tile %d: %s is %dx%d, tileset says %dx%d"
                       % (label, tid, t["image"], w, h, t["width"], t["height"]))


# ----------------------------------------------------------------------------- terrain


def tile_pixels(rows, x0, y0):
    return [rows[y][x0 * 4:(x0 + 32) * 4] for y in range(y0, y0 + 32)]


def wang_tileset(files, biome, ts):
    folder = os.path.join(files.assets, "biomes", biome, ts)
    w, h, rows = files.png(os.path.join(folder, "tileset.png"))
    meta = files.json(os.path.join(folder, "metadata.json"))
    ids = set()
    patterns = {}
    for t in meta["tileset_data"]["tiles"]:
        b = t["bounding_box"]
        if b["x"] < 0 or b["y"] < 0 or b["x"] + b["width"] > w or b["y"] + b["height"] > h:
            raise Fail("tile %s bounding box outside tileset.png" % t["id"])
        if (b["width"], b["height"]) != (32, 32):
            raise Fail("tile %s is not 32 x 32" % t["id"])
        if t["id"] in ids:
            raise Fail("duplicate tile id %s" % t["id"])
        ids.add(t["id"])
        c = t["corners"]
        if any(c.get(k) not in ("lower", "upper") for k in CORNERS):
            raise Fail("tile %s corners %s" % (t["id"], c))
        patterns.setdefault(tuple(c[k] for k in CORNERS), t)
    if len(patterns) != 16:
        raise Fail("only %d of the 16 corner patterns" % len(patterns))
    base = meta["base_tile_ids"]
    first = {side: patterns[(side,) * 4]["id"] for side in ("lower", "upper")}
    if base.get("lower") != first["lower"] or base.get("upper") != first["upper"]:
        raise Fail("base_tile_ids %s are not the first uniform tiles %s" % (base, first))
    if rows is None:
        raise Fail("tileset.png is not RGBA")
    # the tile each corner pattern selects covers the ground completely
    for t in patterns.values():
        b = t["bounding_box"]
        if any(alpha_at(rows, x, y) != 255 for y in range(b["y"], b["y"] + 32) for x in range(b["x"], b["x"] + 32)):
            raise Fail("tile %s has transparent pixels" % t["id"])
    # A border whose two corners show the same terrain is that terrain's plain
    # border, so the tile joins any neighbour without a seam.
    base_px = {side: tile_pixels(rows, patterns[(side,) * 4]["bounding_box"]["x"],
                                 patterns[(side,) * 4]["bounding_box"]["y"]) for side in ("lower", "upper")}
    for pat, t in patterns.items():
        px = tile_pixels(rows, t["bounding_box"]["x"], t["bounding_box"]["y"])
        nw, ne, sw, se = pat
        borders = (("top", nw, ne, lambda p: p[0]), ("bottom", sw, se, lambda p: p[31]),
                   ("left", nw, sw, lambda p: [r[0:4] for r in p]), ("right", ne, se, lambda p: [r[124:128] for r in p]))
        for name, a, b, cut in borders:
            if a == b and cut(px) != cut(base_px[a]):
                raise Fail("tile %s: %s border differs from the plain %s terrain" % (t["id"], name, a))


def biome_config(files, biome):
    folder = os.path.join(files.assets, "biomes", biome)
    cfg = files.json(os.path.join(folder, "biome_config.json"))
    order = []
    terrains = {}
    for e in cfg["terrain_layers"]:
        if not isinstance(e.get("id"), int) or not isinstance(e.get("tileset"), str):
            raise Fail("entry without integer id and tileset: %s" % e)
        if e.get("tileset_terrain", "lower") not in ("lower", "upper"):
            raise Fail("bad tileset_terrain in %s" % e)
        if e["tileset"] not in order:
            order.append(e["tileset"])
        terrains.setdefault(e["tileset"], {})[e["id"]] = e
    expected = {0, 1} if biome.endswith("_underground") else {0, 1, 2}
    ids = {tid for ts in terrains.values() for tid in ts}
    if ids != expected:
        raise Fail("terrain ids %s, expected %s" % (sorted(ids), sorted(expected)))
    for tid in expected:
        if not any(terrains[ts].get(tid, {}).get("primary") for ts in order):
            raise Fail("terrain %d has no primary tileset" % tid)
    # every mix of terrains one tile can show finds a tileset holding all of them
    for n in range(2, len(expected) + 1):
        for combo in itertools.combinations(sorted(expected), n):
            if not any(set(combo) <= set(terrains[ts]) for ts in order):
                raise Fail("no tileset holds terrains %s together" % (combo,))
    corner_choice(files, folder, order, terrains, sorted(expected))
    for ts in order:
        tfolder = os.path.join(folder, ts)
        meta = files.json(os.path.join(tfolder, "metadata.json"))
        _, _, rows = files.png(os.path.join(tfolder, "tileset.png"))
        by_id = {t["id"]: t for t in meta["tileset_data"]["tiles"]}
        for tid, e in terrains[ts].items():
            rend = e.get("rendering", {})
            side = e.get("tileset_terrain", "lower")
            if rend.get("type") == "solid_tile":
                sw, sh, srows = files.png(os.path.join(tfolder, rend["file"]))
                if (sw, sh) != (32, 32):
                    raise Fail("%s/%s is %dx%d" % (ts, rend["file"], sw, sh))
                # the uniform tile of the tileset shows the same ground as the solid image,
                # so uniform areas meet the transitions without a seam
                if e.get("primary") and srows is not None and rows is not None:
                    b = by_id[meta["base_tile_ids"][side]]["bounding_box"]
                    if tile_pixels(rows, b["x"], b["y"]) != [srows[y][:32 * 4] for y in range(32)]:
                        raise Fail("%s base %s tile differs from %s" % (ts, side, rend["file"]))
            ov = rend.get("wang_center_overlay", {})
            if ov.get("enabled"):
                decorations = [t for t in meta["tileset_data"]["tiles"] if all(t["corners"][k] == side for k in CORNERS)]
                if len(decorations) < 2:
                    raise Fail("%s: overlay enabled for terrain %d but no decoration tiles" % (ts, tid))
                if not 0 <= ov.get("coverage", 0.1) <= 1:
                    raise Fail("%s: overlay coverage out of range" % ts)


def reduce_corners(corners):
    """The client's reduction of terrain ids to the two sides of a tileset."""
    if 0 in corners:
        return tuple(0 if c == 0 else 1 for c in corners)
    return tuple(1 if c == 2 else 0 for c in corners)


def corner_choice(files, folder, order, terrains, ids):
    """Every corner tuple the world can produce gets a tile, chosen as the client does,
    and the side the client reduces each terrain to is the side the configuration
    gives that terrain in the chosen tileset."""
    metas = {ts: files.json(os.path.join(folder, ts, "metadata.json")) for ts in order}
    for corners in itertools.product(ids, repeat=4):
        values = set(corners)
        if len(values) == 1:
            if not any(terrains[ts].get(corners[0], {}).get("primary") for ts in order):
                raise Fail("uniform %s has no primary tileset" % (corners,))
            continue
        chosen = next((ts for ts in order if values <= set(terrains[ts])), None)
        if chosen is None:
            raise Fail("corners %s: no tileset holds all of them" % (corners,))
        reduced = reduce_corners(corners)
        for c, side in zip(corners, reduced):
            configured = terrains[chosen][c].get("tileset_terrain", "lower")
            if configured != ("lower" if side == 0 else "upper"):
                raise Fail("corners %s: terrain %d is drawn as %s in %s, configured %s"
                           % (corners, c, "lower" if side == 0 else "upper", chosen, configured))
        match = None
        for t in metas[chosen]["tileset_data"]["tiles"]:
            vals = tuple(0 if t["corners"].get(k) == "lower" else 1 for k in CORNERS)
            if vals == reduced:
                match = t
                break
        if match is None:
            raise Fail("corners %s: %s has no tile for %s" % (corners, chosen, reduced))


# ----------------------------------------------------------------------------- objects and building


def objects(files, biome, kind):
    folder_name, prefix, size, blocks = OBJECT_KINDS[kind]
    folder = os.path.join(files.assets, "biomes", biome, "objects", folder_name)
    tiles = files.tsx(os.path.join(folder, folder_name + ".tsx"))
    if sorted(tiles) != list(range(1, 11)):
        raise Fail("tile ids %s, expected 1 to 10" % sorted(tiles))
    check_tileset_images(files, tiles, folder, folder_name)
    for v in range(1, 11):
        t = tiles[v]
        name = "%s_%02d.png" % (prefix, v)
        if t["image"] != name:
            raise Fail("tile %d shows %s, expected %s" % (v, t["image"], name))
        w, h, rows = files.png(os.path.join(folder, name))
        if (w, h) != (size, size):
            raise Fail("%s is %dx%d, expected %dx%d" % (name, w, h, size, size))
        check_shape(t, w, h, rows, blocks, "%s variant %d" % (kind, v))
        if kind == "tree":
            # players walk behind the crown: the shape hugs the foot of the trunk
            xs = [p[0] for p in t["polygon"]]
            if min(p[1] for p in t["polygon"]) < h * 0.75 or max(xs) - min(xs) > 48:
                raise Fail("tree %d polygon covers more than the foot of the trunk" % v)


def wall(files):
    folder = os.path.join(files.assets, "building", "walls", "brick")
    tiles = files.tsx(os.path.join(folder, "brick_wall.tsx"))
    if sorted(tiles) != [0, 1]:
        raise Fail("tile ids %s, expected 0 and 1" % sorted(tiles))
    check_tileset_images(files, tiles, folder, "brick_wall")
    for tid, name in ((0, "brick_wall.png"), (1, "brick_wall_top.png")):
        if tiles[tid]["image"] != name:
            raise Fail("tile %d shows %s, expected %s" % (tid, tiles[tid]["image"], name))
        w, h, rows = files.png(os.path.join(folder, name))
        if (w, h) != (32, 64):
            raise Fail("%s is %dx%d, expected 32x64" % (name, w, h))
        check_shape(tiles[tid], w, h, rows, True, "wall tile %d" % tid)


def floor(files):
    w, h, _ = files.png(os.path.join(files.assets, "building", "floors", "scrap", "scrap_floor_tile.png"))
    if (w, h) != (32, 32):
        raise Fail("%dx%d, expected 32x32" % (w, h))


def furniture(files, name):
    folder = os.path.join(files.assets, "building", "furniture", name)
    cfg = files.json(os.path.join(folder, name + ".json"))
    dirs = cfg.get("directions")
    if not isinstance(dirs, list) or not dirs or not all(isinstance(d, str) and d for d in dirs):
        raise Fail("directions %r" % (dirs,))
    if "S" not in dirs:
        raise Fail("no S direction, the default facing")
    if not isinstance(cfg.get("preview_offset_y", 0), (int, float)):
        raise Fail("preview_offset_y is not a number")
    if not isinstance(cfg.get("scale", 1.0), (int, float)) or cfg.get("scale", 1.0) <= 0:
        raise Fail("scale is not a positive number")
    tiles = files.tsx(os.path.join(folder, name + ".tsx"))
    check_tileset_images(files, tiles, folder, name)
    facing = {}
    for tid, t in tiles.items():
        d = t["properties"].get("direction")
        if d:
            if d in facing:
                raise Fail("direction %s on two tiles" % d)
            facing[d] = tid
    if sorted(facing) != sorted(dirs):
        raise Fail("tileset directions %s, configuration %s" % (sorted(facing), sorted(dirs)))
    for d in dirs:
        t = tiles[facing[d]]
        img = "%s_%s.png" % (name, d)
        if t["image"] != img:
            raise Fail("direction %s shows %s, expected %s" % (d, t["image"], img))
        w, h, rows = files.png(os.path.join(folder, img))
        if (w, h) != (64, 64):
            raise Fail("%s is %dx%d, expected 64x64" % (img, w, h))
        check_shape(t, w, h, rows, True, "%s %s" % (name, d))
        if name in LIT_FURNITURE:
            lw, lh, _ = files.png(os.path.join(folder, "%s_on_%s.png" % (name, d)))
            if (lw, lh) != (64, 64):
                raise Fail("lit image of %s is %dx%d" % (d, lw, lh))


def hole(files, name):
    w, h, rows = files.png(os.path.join(files.assets, "sprites", "drill_hole", name))
    if (w, h) != (64, 64):
        raise Fail("%dx%d, expected 64x64" % (w, h))
    if rows is not None and not any(alpha_at(rows, x, y) for y in range(h) for x in range(w)):
        raise Fail("image is empty")


# ----------------------------------------------------------------------------- list of checks


def _step(name, fn, *args):
    def run(errors):
        try:
            fn(*args)
        except Exception as e:  # a broken file is a finding, and the other checks go on
            errors.append("%s: %s" % (name, e if isinstance(e, Fail) else "%s: %s" % (type(e).__name__, e)))
    run.__name__ = name
    return run


def checks(root):
    """One function(errors) per world asset check."""
    files = Files(root)
    out = []
    for biome in SURFACE_BIOMES + UNDERGROUND_BIOMES:
        out.append(_step("biome_config %s" % biome, biome_config, files, biome))
        try:
            cfg = files.json(os.path.join(files.assets, "biomes", biome, "biome_config.json"))
            tilesets = list(dict.fromkeys(e["tileset"] for e in cfg["terrain_layers"]))
        except Exception:
            tilesets = []  # the config check above reports why
        for ts in tilesets:
            out.append(_step("tileset %s/%s" % (biome, ts), wang_tileset, files, biome, ts))
        for kind in BIOME_KINDS[biome]:
            out.append(_step("objects %s/%s" % (biome, kind), objects, files, biome, kind))
    out.append(_step("brick_wall", wall, files))
    out.append(_step("scrap_floor", floor, files))
    for name in FURNITURE:
        out.append(_step("furniture %s" % name, furniture, files, name))
    for name in HOLE_FILES:
        out.append(_step("drill_hole %s" % name, hole, files, name))
    return out

"""Terrain transition tilesets and biome configurations.

Each tileset folder holds "tileset.png" with the 16 corner patterns of two terrains
(bit 8 = NW, 4 = NE, 2 = SW, 1 = SE set when that corner shows the upper terrain;
tile id = that bit pattern), then the centre decorations, and "metadata.json"
describing every tile. The uniform look of a terrain is a separate solid image in the
folder of the tileset that is primary for it.
"""

import math
import os

import numpy as np
from PIL import Image

from common import ASSETS, TILE, hexc, np_rng, periodic_noise, save_json, save_png, shade
from terrain_textures import LOOKS, decoration, texture

CORNER_NAMES = ("NW", "NE", "SW", "SE")
DECORATIONS_PER_TERRAIN = 6
COLUMNS = 4


# Transition styles decide what happens along the border between the two terrains.
TILESETS = {
    # biome folder -> list of tilesets (folder, lower look, upper look, style, solid files)
    "toxic_wasteland": [
        ("wasteland_desert", "wasteland", "ochre_sand", "drift"),
        ("water_wasteland", "toxic_water", "wasteland", "shore"),
    ],
    "frozen_world": [
        ("tundra_snow", "tundra", "snow", "drift"),
        ("water_tundra", "frozen_water", "tundra", "shore"),
    ],
    "toxic_wasteland_underground": [
        ("floor_rock", "basalt_floor_warm", "basalt_rock_warm", "cliff"),
    ],
    "frozen_world_underground": [
        ("floor_rock", "basalt_floor_cold", "basalt_rock_cold", "cliff"),
    ],
}

SOLID_FILE = {look: look + "_solid.png" for look in LOOKS}


def _smooth(t):
    return t * t * (3 - 2 * t)


def corner_bits(tile_id):
    return ((tile_id >> 3) & 1, (tile_id >> 2) & 1, (tile_id >> 1) & 1, tile_id & 1)


def wang_tile(corners, lower, upper, style, edge_noise, fleck, lower_look=None):
    """Composes one transition tile. corners: (NW, NE, SW, SE), 1 = upper terrain."""
    nw, ne, sw, se = corners
    ys, xs = np.mgrid[0:TILE, 0:TILE] + 0.5
    u = xs / TILE
    v = ys / TILE
    su, sv = _smooth(u), _smooth(v)
    w = nw * (1 - su) * (1 - sv) + ne * su * (1 - sv) + sw * (1 - su) * sv + se * su * sv
    # gradient of the smooth field: points from the lower towards the upper terrain
    dsu = 6 * u * (1 - u)
    dsv = 6 * v * (1 - v)
    gx = dsu * ((ne - nw) * (1 - sv) + (se - sw) * sv)
    gy = dsv * ((sw - nw) * (1 - su) + (se - ne) * su)
    wn = w + 0.6 * (edge_noise - 0.5)
    d = wn - 0.5
    is_upper = d > 0
    out = np.where(is_upper[:, :, None], upper, lower).astype(np.int32)

    gl = np.hypot(gx, gy) + 1e-9
    # outward normal of the upper region (towards the lower terrain)
    nx, ny = -gx / gl, -gy / gl
    facing_light = nx * -0.7071 + ny * -0.7071  # 1 = upper edge faces the light
    has_edge = gl > 1e-3

    def paint(mask, color):
        out[mask] = color

    def scale(mask, f):
        if f >= 0:
            out[mask, :3] = out[mask, :3] + (255 - out[mask, :3]) * f
        else:
            out[mask, :3] = out[mask, :3] * (1 + f)

    if style == "shore":
        lo_look = lower_look
        shallow = hexc(lo_look["shallow"])
        foam = hexc(lo_look["foam"])
        # shallow water near the shore, a foam line right at it
        paint((~is_upper) & (d > -0.16) & (fleck > 0.35), shallow)
        paint((~is_upper) & (d > -0.05), foam)
        # wet, darker ground along the water, and a lit or shaded bank edge
        scale(is_upper & (d < 0.07), -0.32)
        bank = is_upper & (d >= 0.07) & (d < 0.13) & has_edge
        scale(bank & (facing_light > 0.2), 0.18)
        scale(bank & (facing_light < -0.2), -0.22)
    elif style == "drift":
        # loose grains of the upper terrain blown over the lower one, and a soft rim
        paint((~is_upper) & (d > -0.12) & (fleck > 0.72), upper[(~is_upper) & (d > -0.12) & (fleck > 0.72)])
        rim = is_upper & (d < 0.05) & has_edge
        scale(rim & (facing_light > 0.0), 0.12)
        scale(rim & (facing_light <= 0.0), -0.14)
        scale((~is_upper) & (d > -0.04), -0.12)
    elif style == "cliff":
        # The rock stands up. Where it faces the viewer (south) its vertical face shows
        # as a dark, streaked band; elsewhere its top edge has a rim, lit towards the
        # light. The floor is shaded at the foot of the rock, most on the far side
        # from the light.
        facing_viewer = ny > 0.35
        # every band stays inside |d| < 0.19: the noise never reaches further at a tile
        # border whose two corners agree, so such borders keep the plain terrain
        face = is_upper & (d < 0.15) & has_edge & facing_viewer
        streak = ((xs.astype(int) + (ys.astype(int) // 3)) % 3 == 0)
        scale(face, -0.1)
        scale(face & streak, -0.3)
        scale(face & (d < 0.03), -0.5)  # the foot of the face
        scale(is_upper & (d >= 0.15) & (d < 0.19) & has_edge & facing_viewer, 0.35)  # top edge above the face
        rim = is_upper & (d < 0.06) & has_edge & ~facing_viewer
        scale(rim & (facing_light > -0.2), 0.35)
        scale(rim & (facing_light <= -0.2), -0.3)
        shadow = (~is_upper) & (d > -0.14) & has_edge
        scale(shadow & (facing_light < 0.2), -0.3)
        scale(shadow & (facing_light >= 0.2), -0.12)
    out[:, :, 3] = 255
    return np.clip(out, 0, 255).astype(np.uint8)


def build_tileset(biome, folder, lower_name, upper_name, style):
    lower = texture(lower_name)
    upper = texture(upper_name)
    rs = np_rng("tileset-noise", biome, folder)
    edge_noise = periodic_noise(TILE, 3, rs, octaves=2, persistence=0.35)
    edge_noise = (edge_noise - edge_noise.min()) / (edge_noise.max() - edge_noise.min())
    fleck = rs.random((TILE, TILE))

    tiles = []  # (id, corners dict, image array)
    for tid in range(16):
        bits = corner_bits(tid)
        if tid == 0:
            img = lower.copy()
        elif tid == 15:
            img = upper.copy()
        else:
            img = wang_tile(bits, lower, upper, style, edge_noise, fleck, LOOKS[lower_name])
        corners = {n: ("upper" if b else "lower") for n, b in zip(CORNER_NAMES, bits)}
        tiles.append((tid, corners, img))
    next_id = 16
    for side, name in (("lower", lower_name), ("upper", upper_name)):
        for i in range(DECORATIONS_PER_TERRAIN):
            deco = np.array(decoration(name, i))
            corners = {n: side for n in CORNER_NAMES}
            tiles.append((next_id, corners, deco))
            next_id += 1

    rows = (len(tiles) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGBA", (COLUMNS * TILE, rows * TILE), (0, 0, 0, 0))
    entries = []
    for i, (tid, corners, arr) in enumerate(tiles):
        x, y = (i % COLUMNS) * TILE, (i // COLUMNS) * TILE
        sheet.paste(Image.fromarray(arr, "RGBA"), (x, y))
        entries.append({
            "id": tid,
            "bounding_box": {"x": x, "y": y, "width": TILE, "height": TILE},
            "corners": corners,
            "kind": "transition" if 0 < tid < 15 else ("base" if tid in (0, 15) else "decoration"),
        })
    out_dir = os.path.join(ASSETS, "biomes", biome, folder)
    save_png(sheet, os.path.join(out_dir, "tileset.png"))
    save_json({
        "name": folder,
        "tile_size": TILE,
        "terrains": {"lower": lower_name, "upper": upper_name},
        "tileset_data": {"tiles": entries},
        "base_tile_ids": {"lower": 0, "upper": 15},
    }, os.path.join(out_dir, "metadata.json"))
    # solid uniform tiles of both terrains beside the tileset
    save_png(Image.fromarray(lower, "RGBA"), os.path.join(out_dir, SOLID_FILE[lower_name]))
    save_png(Image.fromarray(upper, "RGBA"), os.path.join(out_dir, SOLID_FILE[upper_name]))


def _rendering(look, coverage):
    return {
        "type": "solid_tile",
        "file": SOLID_FILE[look],
        "random_rotation": True,
        "wang_center_overlay": {
            "enabled": True,
            "coverage": coverage,
            "random_rotation": True,
            "rotations": [0, 90, 180, 270],
        },
    }


def _layer(tid, name, tileset, side, primary, look, coverage):
    return {
        "id": tid,
        "name": name,
        "tileset": tileset,
        "tileset_terrain": side,
        "primary": primary,
        "rendering": _rendering(look, coverage),
    }


def biome_configs():
    """Terrain layers of every biome folder.

    The ground-desert tileset is named first so that tiles mixing only those two use
    it; the water tileset also lists desert (drawn as ground) so that a tile touching
    water, ground and desert at once still finds a tileset.
    """
    cfg = {}
    cfg["toxic_wasteland"] = {
        "biome_id": "toxic_wasteland",
        "display_name": "Toxic Wasteland",
        "layer": 0,
        "terrain_layers": [
            _layer(1, "wasteland", "wasteland_desert", "lower", True, "wasteland", 0.1),
            _layer(2, "desert", "wasteland_desert", "upper", True, "ochre_sand", 0.3),
            _layer(0, "water", "water_wasteland", "lower", True, "toxic_water", 0.3),
            _layer(1, "wasteland", "water_wasteland", "upper", False, "wasteland", 0.1),
            _layer(2, "desert", "water_wasteland", "upper", False, "wasteland", 0.1),
        ],
    }
    cfg["frozen_world"] = {
        "biome_id": "frozen_world",
        "display_name": "Frozen World",
        "layer": 0,
        "terrain_layers": [
            _layer(1, "tundra", "tundra_snow", "lower", True, "tundra", 0.1),
            _layer(2, "snow", "tundra_snow", "upper", True, "snow", 0.3),
            _layer(0, "water", "water_tundra", "lower", True, "frozen_water", 0.3),
            _layer(1, "tundra", "water_tundra", "upper", False, "tundra", 0.1),
            _layer(2, "snow", "water_tundra", "upper", False, "tundra", 0.1),
        ],
    }
    for biome, warmth in (("toxic_wasteland", "warm"), ("frozen_world", "cold")):
        cfg[biome + "_underground"] = {
            "biome_id": biome + "_underground",
            "display_name": cfg[biome]["display_name"] + " Caves",
            "layer": 1,
            "terrain_layers": [
                _layer(0, "floor", "floor_rock", "lower", True, "basalt_floor_" + warmth, 0.15),
                _layer(1, "rock", "floor_rock", "upper", True, "basalt_rock_" + warmth, 0.3),
            ],
        }
    return cfg


def generate():
    for biome, sets in TILESETS.items():
        for folder, lower, upper, style in sets:
            build_tileset(biome, folder, lower, upper, style)
    for biome, cfg in biome_configs().items():
        save_json(cfg, os.path.join(ASSETS, "biomes", biome, "biome_config.json"))


if __name__ == "__main__":
    generate()

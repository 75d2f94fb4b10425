"""Draws small terrain maps from the shipped tileset files, picking tiles the way the
game client does (corner reduction, first matching tile, solid uniform tiles with
occasional rotated decorations), so the contact sheet shows what players will see."""

import json
import os
import random

import numpy as np
from PIL import Image

from common import ASSETS, TILE, np_rng, periodic_noise


class TerrainRenderer:
    def __init__(self, biome):
        self.biome = biome
        self.dir = os.path.join(ASSETS, "biomes", biome)
        with open(os.path.join(self.dir, "biome_config.json"), encoding="utf-8") as f:
            self.config = json.load(f)
        self.order = []
        self.terrains = {}
        for entry in self.config["terrain_layers"]:
            ts = entry["tileset"]
            if ts not in self.order:
                self.order.append(ts)
                self.terrains[ts] = {}
            self.terrains[ts][entry["id"]] = entry
        self.tilesets = {ts: self._load(ts) for ts in self.order}

    def _load(self, folder):
        path = os.path.join(self.dir, folder)
        sheet = Image.open(os.path.join(path, "tileset.png")).convert("RGBA")
        with open(os.path.join(path, "metadata.json"), encoding="utf-8") as f:
            meta = json.load(f)
        tiles = {}
        for t in meta["tileset_data"]["tiles"]:
            b = t["bounding_box"]
            tiles[t["id"]] = sheet.crop((b["x"], b["y"], b["x"] + b["width"], b["y"] + b["height"]))
        return {"tiles": tiles, "meta": meta, "folder": folder}

    def _choose(self, corners):
        values = set(corners)
        if len(values) == 1:
            v = corners[0]
            for ts in self.order:
                e = self.terrains[ts].get(v)
                if e and e.get("primary"):
                    return ts
        for ts in self.order:
            if values <= set(self.terrains[ts].keys()):
                return ts
        return None

    @staticmethod
    def _reduce(corners):
        s = set(corners)
        if 0 in s:
            return tuple(0 if c == 0 else 1 for c in corners)
        return tuple(1 if c == 2 else 0 for c in corners)

    def _match(self, ts, corners):
        red = self._reduce(corners)
        meta = ts["meta"]
        for t in meta["tileset_data"]["tiles"]:
            c = t["corners"]
            vals = tuple(0 if c[k] == "lower" else 1 for k in ("NW", "NE", "SW", "SE"))
            if vals == red:
                return ts["tiles"][t["id"]]
        return ts["tiles"][meta["base_tile_ids"]["lower"]]

    def tile(self, corners, rs):
        name = self._choose(corners)
        if name is None:
            return None
        ts = self.tilesets[name]
        if len(set(corners)) == 1:
            entry = self.terrains[name][corners[0]]
            rend = entry.get("rendering", {})
            if rend.get("type") == "solid_tile":
                img = Image.open(os.path.join(self.dir, name, rend["file"])).convert("RGBA")
                ov = rend.get("wang_center_overlay", {})
                if ov.get("enabled") and rs.random() < ov.get("coverage", 0.1):
                    side = entry.get("tileset_terrain", "lower")
                    cands = [t["id"] for t in ts["meta"]["tileset_data"]["tiles"]
                             if all(t["corners"][k] == side for k in ("NW", "NE", "SW", "SE"))]
                    deco = ts["tiles"][rs.choice(cands)]
                    if ov.get("random_rotation"):
                        deco = deco.rotate(rs.choice(ov.get("rotations", [0, 90, 180, 270])))
                    img.alpha_composite(deco)
                if rend.get("random_rotation", True):
                    img = img.rotate(90 * rs.randrange(4))
                return img
        return self._match(ts, corners)

    def render(self, vertices, seed=1):
        """vertices: (rows + 1, cols + 1) array of terrain ids, row 0 at the top."""
        rows, cols = vertices.shape[0] - 1, vertices.shape[1] - 1
        out = Image.new("RGBA", (cols * TILE, rows * TILE), (0, 0, 0, 255))
        rs = random.Random(seed)
        for y in range(rows):
            for x in range(cols):
                c = (int(vertices[y, x]), int(vertices[y, x + 1]), int(vertices[y + 1, x]), int(vertices[y + 1, x + 1]))
                t = self.tile(c, rs)
                if t is not None:
                    out.alpha_composite(t, (x * TILE, y * TILE))
        return out


def sample_vertices(cols, rows, underground, seed):
    """A made-up vertex map that shows every kind of transition."""
    rs = np_rng("preview-map", seed)
    n = periodic_noise(64, 3, rs, octaves=3)[: rows + 1, : cols + 1]
    ys, xs = np.mgrid[0: rows + 1, 0: cols + 1]
    if underground:
        # winding tunnels where one of two noise fields is near its middle, widened by one
        a = periodic_noise(64, 4, rs, octaves=2)[: rows + 1, : cols + 1]
        b = periodic_noise(64, 6, rs, octaves=2)[: rows + 1, : cols + 1]
        open_ = (np.abs(a - 0.5) < 0.06) | (np.abs(b - 0.5) < 0.05)
        grown = open_.copy()
        grown[1:, :] |= open_[:-1, :]
        grown[:-1, :] |= open_[1:, :]
        grown[:, 1:] |= open_[:, :-1]
        grown[:, :-1] |= open_[:, 1:]
        return np.where(grown, 0, 1)
    grad = xs / cols
    field = 0.55 * n + 0.75 * grad
    v = np.ones_like(xs)
    v[field < 0.45] = 0
    v[field > 0.95] = 2
    return v

#!/usr/bin/env python3
"""Checks the shipped assets: every file the programs look for exists, decodes
and is sane.  Run: /usr/bin/python3 tests/assets/check_assets.py [repo root]
Exits 1 and lists every problem when something is wrong; the last line reads
"N passed, M failed" (one count per check).

The world's assets (terrain, objects, building, furniture, drill holes) are checked
by world_assets.py beside this file; its checks join the list below."""
import json
import os
import re
import subprocess
import sys
import tempfile
import wave

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import world_assets  # noqa: E402 - the folder of this file is on the path only now

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))

DIRECTIONS = ["south", "south-east", "east", "north-east", "north", "north-west", "west",
              "south-west"]


def path(*parts):
    return os.path.join(ROOT, *parts)


# ------------------------------------------------------------- items
def registered_item_ids():
    """Ids of the items the registry defines, read from the shared sources:
    the enum order of ItemType pairs its members with the id strings."""
    header = open(path("shared", "item_types.h"), encoding="utf-8").read()
    body = re.search(r"enum class ItemType\s*{([^}]*)}", header).group(1)
    members = re.findall(r"\b([A-Z][A-Z0-9_]+)\b", body)
    ids_src = open(path("shared", "item_types.cpp"), encoding="utf-8").read()
    ids_block = re.search(r"ITEM_TYPE_IDS\s*=\s*{([^}]*)}", ids_src).group(1)
    ids = re.findall(r'"([a-z0-9_]+)"', ids_block)
    if len(members) < len(ids):
        raise RuntimeError("ItemType members and ids do not pair up")
    by_member = dict(zip(members, ids))
    table = open(path("shared", "item_table.cpp"), encoding="utf-8").read()
    used = re.findall(r"ItemType::([A-Z0-9_]+)", table)
    return [by_member[m] for m in dict.fromkeys(used)]


def check_image(rel, size=None, errors=None):
    full = path(rel)
    if not os.path.isfile(full):
        errors.append(f"missing image {rel}")
        return None
    try:
        im = Image.open(full)
        im.load()
    except Exception as e:  # noqa: BLE001 - any decoder failure is a finding
        errors.append(f"unreadable image {rel}: {e}")
        return None
    if size and im.size != size:
        errors.append(f"{rel}: size {im.size}, expected {size}")
    rgba = im.convert("RGBA")
    if rgba.getextrema()[3][1] == 0:
        errors.append(f"{rel}: fully transparent")
    return rgba


def check_item_icons(errors):
    ids = registered_item_ids()
    if len(ids) != 44:
        errors.append(f"item table lists {len(ids)} items, expected 44")
    for item_id in ids:
        check_image(f"assets/items/icons/{item_id}.png", (32, 32), errors)
    for name in ("fire_on", "fire_off"):
        check_image(f"assets/items/icons/{name}.png", None, errors)


HUD_ICONS = ["food", "zoom", "night", "radiation", "day", "health_gain", "health_loss", "cold",
             "sunrise", "sunset", "dot_green", "dot_orange", "dot_red", "surface", "underground"]


def check_ui_images(errors):
    for name in HUD_ICONS:
        check_image(f"assets/ui/icons/{name}.png", None, errors)
    check_image("assets/sprites/pickaxe_cursor.png", (32, 32), errors)


# ------------------------------------------------------------- character
def frames_in(rel_dir):
    full = path(rel_dir)
    if not os.path.isdir(full):
        return []
    return sorted(f for f in os.listdir(full) if re.fullmatch(r"frame_.*\.png", f))


def check_astronaut(errors):
    base = "assets/characters/astronaut"
    sizes = set()
    for d in DIRECTIONS:
        im = check_image(f"{base}/rotations/{d}.png", None, errors)
        if im is not None:
            sizes.add(im.size)
    for action, need in (("walk", 4), ("picking-up", 2), ("throw-object", 2), ("drinking", 2)):
        for d in DIRECTIONS:
            rel = f"{base}/animations/{action}/{d}"
            frames = frames_in(rel)
            if len(frames) < need:
                errors.append(f"{rel}: {len(frames)} frames, expected at least {need}")
            for f in frames:
                im = check_image(f"{rel}/{f}", None, errors)
                if im is not None:
                    sizes.add(im.size)
    for source in ("south", "north-east", "north-west"):
        rel = f"{base}/animations/custom-death/{source}"
        frames = frames_in(rel)
        if len(frames) < 2:
            errors.append(f"{rel}: {len(frames)} frames, expected at least 2")
        for f in frames:
            check_image(f"{rel}/{f}", None, errors)
    if len(sizes) > 1:
        errors.append(f"astronaut frames differ in size: {sorted(sizes)}")


# ------------------------------------------------------------- translations
def flatten(tree, prefix=""):
    out = {}
    for k, v in tree.items():
        key = prefix + k
        if isinstance(v, dict):
            out.update(flatten(v, key + "."))
        else:
            out[key] = v
    return out


REQUIRED_KEYS = [
    "items.generic_material_desc", "crafting.success", "crafting.unknown_recipe",
    "crafting.missing_station", "crafting.missing_items", "crafting.inventory_full",
    "chat.time_usage", "chat.time_set", "chat.layer_usage", "chat.layer_blocked",
    "chat.layer_switched", "chat.unknown_command", "chat.dig_success", "chat.dig_failed",
    "chat.backup_done", "chat.backup_failed", "chat.backup_busy",
    "ui.crafting.title", "ui.crafting.button", "ui.crafting.empty", "ui.crafting.requires",
    "ui.crafting.search_placeholder", "ui.crafting.station_label", "ui.death.title",
    "ui.death.stats", "ui.death.respawn", "ui.debug.pos", "ui.debug.time", "ui.debug.zoom",
    "ui.debug.connected", "ui.debug.disconnected", "ui.debug.offline",
    "ui.environment.radiation_status", "ui.environment.cold_status", "ui.hud.hp", "ui.hud.food",
    "ui.inventory.title", "ui.inventory.player_title", "ui.inventory.chest_title",
    "ui.inventory.furnace_title", "ui.knowledge.title", "ui.knowledge.empty",
    "ui.knowledge.filter_all", "ui.knowledge.filter_toxic", "ui.knowledge.filter_frozen",
    "ui.knowledge.search_placeholder", "ui.knowledge.select_hint", "ui.knowledge.no_desc",
    "ui.ladder.blocked", "ui.ladder.down", "ui.ladder.up", "ui.layer.status", "ui.layer.surface",
    "ui.layer.underground", "ui.minimap.hint_close",
] + [f"ui.equipment.{s}" for s in ("head", "chest", "legs", "weapon", "tool", "extra", "jetpack",
                                   "shield")] \
  + [f"ui.time_icon.{s}" for s in ("sunrise", "day", "sunset", "night")] \
  + [f"ui.crafting.section.{s}" for s in ("tools", "furniture", "building", "consumable",
                                          "materials", "other")]

# placeholders each text must offer, by key
REQUIRED_PLACEHOLDERS = {
    "crafting.success": {"item", "qty"}, "chat.time_set": {"time"}, "chat.layer_switched": {"layer"},
    "chat.unknown_command": {"command"}, "chat.backup_done": {"file"}, "ui.death.stats": {"deaths", "playtime"},
    "ui.debug.pos": {"x", "y"}, "ui.debug.time": {"value"}, "ui.debug.zoom": {"value"},
    "ui.environment.radiation_status": {"value"}, "ui.environment.cold_status": {"value"},
    "ui.layer.status": {"layer"},
}


def placeholders(text):
    return set(re.findall(r"(?<!{){([a-z_]+)(?::[^}]*)?}(?!})", text))


def recipe_stations():
    try:
        book = json.load(open(path("assets", "recipes", "crafting.json"), encoding="utf-8"))
    except (OSError, ValueError):
        return set()
    found = set()

    def walk(node):
        if isinstance(node, dict):
            for k, v in node.items():
                if k == "stations" and isinstance(v, list):
                    found.update(str(s).strip() for s in v if isinstance(s, str) and s.strip())
                else:
                    walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)
    walk(book)
    return found


def check_translations(errors):
    tables = {}
    for code in ("en", "cs"):
        rel = f"assets/i18n/{code}.json"
        try:
            with open(path(rel), encoding="utf-8") as f:
                tree = json.load(f)
        except (OSError, ValueError) as e:
            errors.append(f"{rel}: {e}")
            return
        if not isinstance(tree, dict):
            errors.append(f"{rel}: top level is not an object")
            return
        flat = flatten(tree)
        for k, v in flat.items():
            if not isinstance(v, str) or not v.strip():
                errors.append(f"{rel}: {k} is not a non-empty text")
        tables[code] = flat
    en, cs = tables["en"], tables["cs"]
    for k in sorted(set(en) - set(cs)):
        errors.append(f"cs.json lacks {k}")
    for k in sorted(set(cs) - set(en)):
        errors.append(f"en.json lacks {k}")
    required = list(REQUIRED_KEYS)
    for item_id in registered_item_ids():
        required += [f"items.{item_id}.{s}" for s in ("name", "desc", "short_desc")]
    required += [f"ui.crafting.station.{s}" for s in sorted(recipe_stations())]
    for code, flat in tables.items():
        for k in required:
            if k not in flat:
                errors.append(f"{code}.json lacks required key {k}")
    for k in set(en) & set(cs):
        if isinstance(en[k], str) and isinstance(cs[k], str) and placeholders(en[k]) != placeholders(cs[k]):
            errors.append(f"{k}: placeholders differ between en and cs")
    for k, names in REQUIRED_PLACEHOLDERS.items():
        for code, flat in tables.items():
            if k in flat and not names <= placeholders(flat[k]):
                errors.append(f"{code}.json {k} lacks placeholders {sorted(names - placeholders(flat[k]))}")


# ------------------------------------------------------------- sounds
def decode(full):
    """Samples (floats, mono) and rate of an .ogg/.mp3/.wav file, or raises."""
    with tempfile.TemporaryDirectory() as tmp:
        src = full
        if full.lower().endswith(".mp3"):
            src = os.path.join(tmp, "mp3.wav")
            subprocess.run(["lame", "--quiet", "--decode", full, src], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wav = os.path.join(tmp, "out.wav")
        subprocess.run(["sox", src, "-b", "16", "-c", "1", wav], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        with wave.open(wav) as w:
            rate = w.getframerate()
            raw = w.readframes(w.getnframes())
    import numpy as np
    return np.frombuffer(raw, "<i2").astype(float) / 32768.0, rate


def check_sound(rel, min_s, max_s, errors, loop=False):
    import numpy as np
    full = path(rel)
    if not os.path.isfile(full):
        errors.append(f"missing sound {rel}")
        return
    try:
        x, rate = decode(full)
    except (subprocess.CalledProcessError, OSError, wave.Error) as e:
        errors.append(f"{rel}: does not decode: {e}")
        return
    dur = len(x) / rate
    if not (min_s <= dur <= max_s):
        errors.append(f"{rel}: {dur:.2f} s, expected {min_s}..{max_s} s")
    if len(x) == 0:
        return
    peak = float(np.max(np.abs(x)))
    rms = float(np.sqrt(np.mean(x ** 2)))
    if rms < 0.005:
        errors.append(f"{rel}: nearly silent (rms {rms:.4f})")
    if peak >= 0.999:
        errors.append(f"{rel}: clipped (peak {peak:.3f})")
    if loop:
        # the jump from the last sample back to the first must look like any other step
        steps = np.abs(np.diff(x))
        seam = abs(x[0] - x[-1])
        if seam > max(4 * np.percentile(steps, 99.9), 0.02):
            errors.append(f"{rel}: audible seam at the loop point ({seam:.3f})")


TERRAIN_NAMES = {"frozen_world": ("tundra", "ice"), "toxic_wasteland": ("wasteland", "desertsand")}
SOUND_EXT = (".wav", ".ogg", ".mp3")


def sound_files_below(rel_dir):
    found = []
    for dirpath, _, files in os.walk(path(rel_dir)):
        for f in files:
            if f.lower().endswith(SOUND_EXT):
                found.append(os.path.relpath(os.path.join(dirpath, f), ROOT))
    return sorted(found)


def check_sounds(errors):
    for biome, names in TERRAIN_NAMES.items():
        for name in names:
            files = sound_files_below(f"assets/biomes/{biome}/sounds/footsteps/{name}")
            if len(files) < 3:
                errors.append(f"{biome}/{name}: {len(files)} footstep files, expected at least 3")
            for rel in files:
                check_sound(rel, 0.08, 1.0, errors)
        ambient = sound_files_below(f"assets/biomes/{biome}/sounds/ambient")
        if not ambient:
            errors.append(f"{biome}: no ambient loop")
    for biome_dir in sorted(os.listdir(path("assets", "biomes"))):
        for rel in sound_files_below(f"assets/biomes/{biome_dir}/sounds/ambient"):
            check_sound(rel, 20.0, 600.0, errors, loop=True)
    check_sound("assets/biomes/toxic_wasteland/sounds/effects/geiger_counter.mp3", 1.0, 60.0, errors)
    effects = "assets/sounds/effects"
    for kind in ("tree", "rock", "scrap"):
        check_sound(f"{effects}/harvest_{kind}.ogg", 0.1, 3.0, errors)
    for kind in ("tree", "rock", "scrap_pile", "iron_ore", "copper_ore", "toxic_crystal",
                 "ice_crystal", "coal_ore"):
        check_sound(f"{effects}/harvest_complete_{kind}.ogg", 0.2, 5.0, errors)
    check_sound(f"{effects}/death.ogg", 0.3, 6.0, errors)
    check_sound(f"{effects}/health_damage.ogg", 0.1, 2.0, errors)


# ------------------------------------------------------------- fonts
def check_fonts(errors):
    for name in ("LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"):
        full = path("assets", "fonts", name)
        if not os.path.isfile(full):
            errors.append(f"missing font {name}")
        elif open(full, "rb").read(4) not in (b"\x00\x01\x00\x00", b"true"):
            errors.append(f"{name}: not a TrueType file")
    if not os.path.isfile(path("assets", "fonts", "LICENSE-LiberationSans.txt")):
        errors.append("font licence text missing beside the font")


# ------------------------------------------------------------- shaders
# Every program the client builds: (vertex or fragment file, the names its
# callers set or bind, which must appear in it).
SHADERS = {
    "shaders/sprite.vert": ["u_projection", "in_position", "in_uv", "in_color"],
    "shaders/sprite.frag": ["u_texture"],
    "shaders/shape.vert": ["u_projection", "in_position", "in_color"],
    "shaders/shape.frag": [],
    "shaders/fullscreen.vert": ["v_uv"],
    "shaders/copy.frag": ["u_texture", "u_tint"],
    "shaders/lights/cone_light_vs.glsl": ["in_vert", "in_uv", "in_instance_position", "in_instance_radius",
                                         "in_instance_attenuation", "in_instance_color", "cam_center",
                                         "view_size", "offset"],
    "shaders/lights/cone_light_fs.glsl": ["ambient_brightness", "room_mask_enabled", "wall_mask_enabled",
                                         "room_mask", "wall_mask", "room_origin", "room_size", "tile_size"],
    "shaders/lights/light_multiply.frag": ["ambient", "light_buffer"],
}


def check_shaders(errors):
    for rel, names in SHADERS.items():
        full = path("assets", rel)
        if not os.path.isfile(full):
            errors.append(f"missing shader assets/{rel}")
            continue
        text = open(full, encoding="utf-8").read()
        lines = text.splitlines()
        if not lines or not lines[0].startswith("// Program:"):
            errors.append(f"assets/{rel}: the first line does not name the program using it")
        if "#version 330 core" not in text:
            errors.append(f"assets/{rel}: not '#version 330 core'")
        for name in names:
            if not re.search(rf"\b{re.escape(name)}\b", text):
                errors.append(f"assets/{rel}: {name} missing")


CHECKS = [check_item_icons, check_ui_images, check_astronaut, check_translations, check_sounds,
          check_fonts, check_shaders] + world_assets.checks(ROOT)


def main():
    errors = []
    passed = failed = 0
    for check in CHECKS:
        before = len(errors)
        try:
            check(errors)
        except Exception as e:  # noqa: BLE001 - report and go on with the other checks
            errors.append(f"{check.__name__} failed: {e!r}")
        status = "ok" if len(errors) == before else f"{len(errors) - before} problem(s)"
        if len(errors) == before:
            passed += 1
        else:
            failed += 1
        print(f"{check.__name__}: {status}")
    for e in errors:
        print("  " + e)
    print(f"{passed} passed, {failed} failed")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

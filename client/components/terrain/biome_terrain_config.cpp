/*
 * Reads the terrain layers from a biome's JSON text and answers whether a terrain's plain tiles
 * may be turned. Errors in the document as a whole make the parse fail with a reason, while a bad
 * field falls back to its default and a list item that is not an object is skipped. Names pass
 * through is_plain_asset_name, so an entry holds either a single path component or an empty
 * string.
 */
#include "client/components/terrain/biome_terrain_config.h"

#include <algorithm>
#include <cmath>

#include "shared/json_value.h"
#include "shared/value.h"

namespace morevanth {
namespace {

bool bool_or(const Map& m, std::string_view key, bool fallback) {
  const Value* v = m.find(key);
  if (v == nullptr) return fallback;
  return v->as_bool().value_or(fallback);
}

std::string plain_name(const Map& m, std::string_view key) {
  const std::string s = m.get_str(key);
  return is_plain_asset_name(s) ? s : std::string();
}

TerrainOverlayConfig read_overlay(const Map* m) {
  TerrainOverlayConfig o;
  if (m == nullptr) return o;
  o.enabled = bool_or(*m, "enabled", o.enabled);
  if (const Value* v = m->find("coverage")) {
    // A value of 1.7 becomes 1.0, while a non-finite one keeps the default of 0.1.
    if (const auto d = v->as_number(); d && std::isfinite(*d)) o.coverage = std::clamp(*d, 0.0, 1.0);
  }
  o.random_rotation = bool_or(*m, "random_rotation", o.random_rotation);
  if (const Array* list = m->get_array("rotations")) {
    // A list in the file replaces the default turns completely, so an empty list leaves no
    // rotations.
    o.rotations.clear();
    for (const Value& r : *list) {
      const auto d = r.as_number();
      // The range check comes before rounding so that the result fits an int: 89.6 becomes 90, and
      // 1e9 is dropped.
      if (d && std::isfinite(*d) && std::fabs(*d) < 1e6)
        o.rotations.push_back(static_cast<int>(std::lround(*d)));
      if (o.rotations.size() >= 64) break;
    }
  }
  return o;
}

}  // namespace

bool is_plain_asset_name(std::string_view name) {
  // Refusing a leading dot rules out "." and "..", and the character set below has no path
  // separators, so a name cannot lead out of its folder.
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '-' || ch == '.';
  });
}

std::optional<BiomeTerrainConfig> parse_biome_terrain_config(std::string_view json_text, std::string* error) {
  const auto fail = [&](const char* why) -> std::optional<BiomeTerrainConfig> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (json_text.size() > kMaxBiomeConfigBytes) return fail("biome configuration too large");
  const auto parsed = value_from_json_text(json_text, 16);
  if (!parsed) return fail("biome configuration is not valid JSON");
  const Map* root = parsed->as_map();
  if (root == nullptr) return fail("biome configuration is not a JSON object");
  BiomeTerrainConfig out;
  const Array* layers = root->get_array("terrain_layers");
  // A missing layer list counts as success with no layers, unlike the failures above.
  if (layers == nullptr) return out;
  for (const Value& item : *layers) {
    const Map* m = item.as_map();
    if (m == nullptr) continue;
    TerrainLayerEntry e;
    // A missing or non-integer id stays empty and then matches no terrain in later lookups.
    if (const Value* id = m->find("id")) e.id = id->as_int();
    e.tileset = plain_name(*m, "tileset");
    e.primary = bool_or(*m, "primary", false);
    e.upper = m->get_str("tileset_terrain", "lower") == "upper";
    // Without a rendering object the struct's defaults stand, with random rotation on and the
    // overlay off.
    if (const Map* r = m->get_map("rendering")) {
      e.rendering.type = r->get_str("type");
      e.rendering.file = plain_name(*r, "file");
      e.rendering.random_rotation = bool_or(*r, "random_rotation", true);
      e.rendering.overlay = read_overlay(r->get_map("wang_center_overlay"));
    }
    out.layers.push_back(std::move(e));
    if (out.layers.size() >= 256) break;
  }
  return out;
}

bool terrain_random_rotation_enabled(const BiomeTerrainConfig* config, std::int64_t terrain_id) {
  if (config == nullptr) return true;
  const TerrainLayerEntry* first = nullptr;
  for (const TerrainLayerEntry& e : config->layers) {
    // If the first match forbids turning and a later primary one allows it, the answer is true: a
    // primary entry ends the search at once.
    if (e.id != terrain_id) continue;
    if (e.primary) return e.rendering.random_rotation;
    if (first == nullptr) first = &e;
  }
  return first == nullptr ? true : first->rendering.random_rotation;
}

}  // namespace morevanth

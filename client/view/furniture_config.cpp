/*
 * Turns a furniture piece's JSON text into a bounded configuration and keeps the results by item
 * id. A lookup tries the stored entries first, then derives the art name from the id, reads that
 * art's file and hands its text to the parser. Only a successful parse is stored, so a failed
 * lookup goes back to the disk on the next call. Entries set directly share the same map and so
 * take precedence over the file.
 */
#include "client/view/furniture_config.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "shared/collision_art.h"
#include "shared/json_value.h"

namespace morevanth {

namespace {

constexpr std::size_t kMaxDirections = 16;
constexpr double kMaxOffset = 4096.0;

bool plain_name(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  for (const char c : s) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<FurnitureConfig> parse_furniture_config(std::string_view json_text, std::string* error) {
  const std::optional<Value> parsed = value_from_json_text(json_text, 8);
  const Map* map = parsed ? parsed->as_map() : nullptr;
  if (map == nullptr) {
    if (error != nullptr) *error = parsed ? "not a JSON object" : "not valid JSON";
    return std::nullopt;
  }
  FurnitureConfig config;
  if (const Array* dirs = map->get_array("directions")) {
    for (const Value& d : *dirs) {
      const std::string* name = d.as_str();
      // Skipped entries do not count toward the limit, so bad names never crowd out usable ones.
      if (name == nullptr || !plain_name(*name) || config.directions.size() >= kMaxDirections) continue;
      config.directions.push_back(*name);
    }
  }
  if (const Value* v = map->find("preview_offset_y")) {
    // The finite check comes first because a NaN would pass through the clamp; 5000 becomes 4096.
    if (const auto n = v->as_number(); n && std::isfinite(*n))
      config.offset_y = std::clamp(*n, -kMaxOffset, kMaxOffset);
  }
  if (const Value* v = map->find("scale")) {
    if (const auto n = v->as_number(); n && std::isfinite(*n) && *n > 0.0) config.scale = std::min(*n, 16.0);
  }
  return config;
}

std::string next_furniture_direction(const std::vector<std::string>& directions, std::string_view current) {
  if (directions.empty()) return std::string(current);
  const auto it = std::find(directions.begin(), directions.end(), current);
  // The not-found test must come first, as advancing the end iterator is invalid. With S, E, N, W,
  // E gives N and W wraps to S.
  if (it == directions.end() || std::next(it) == directions.end()) return directions.front();
  return *std::next(it);
}

const FurnitureConfig* FurnitureConfigs::find(std::string_view furniture_item_id) {
  if (const auto it = loaded_.find(furniture_item_id); it != loaded_.end()) return &it->second;
  const std::string_view art = furniture_art_name(furniture_item_id);
  if (art.empty() || dir_.empty()) return nullptr;
  std::ifstream in(dir_ / art / (std::string(art) + ".json"), std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  auto config = parse_furniture_config(text.str());
  if (!config) return nullptr;
  // Map nodes do not move, so the returned pointer stays valid while other entries are added.
  return &loaded_.insert_or_assign(std::string(furniture_item_id), std::move(*config)).first->second;
}

void FurnitureConfigs::set(std::string_view furniture_item_id, FurnitureConfig config) {
  loaded_.insert_or_assign(std::string(furniture_item_id), std::move(config));
}

}  // namespace morevanth

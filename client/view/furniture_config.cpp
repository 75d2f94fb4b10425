#include "client/view/furniture_config.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "shared/collision_art.h"
#include "shared/json_value.h"

namespace morevanth {

namespace {

constexpr std::size_t MAX_DIRECTIONS = 16;
constexpr std::size_t MAX_DIRECTION_LENGTH = 16;
constexpr double MAX_PREVIEW_OFFSET = 512.0;
constexpr double MIN_SCALE = 0.05, MAX_SCALE = 16.0;

std::optional<double> finite_number(const Map& m, std::string_view key) {
  const Value* v = m.find(key);
  if (v == nullptr) return std::nullopt;
  const auto n = v->as_number();
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

}  // namespace

std::optional<FurnitureConfig> parse_furniture_config(std::string_view json_text) {
  const auto parsed = value_from_json_text(json_text, 8);
  if (!parsed) return std::nullopt;
  const Map* m = parsed->as_map();
  if (m == nullptr) return std::nullopt;
  FurnitureConfig config;
  if (const Array* list = m->get_array("directions")) {
    for (const Value& v : *list) {
      const std::string* s = v.as_str();
      if (s == nullptr || s->empty() || s->size() > MAX_DIRECTION_LENGTH) continue;
      if (config.directions.size() >= MAX_DIRECTIONS) break;
      config.directions.push_back(*s);
    }
  }
  if (const auto off = finite_number(*m, "preview_offset_y")) {
    config.preview_offset_y = std::clamp(*off, -MAX_PREVIEW_OFFSET, MAX_PREVIEW_OFFSET);
  }
  if (const auto scale = finite_number(*m, "scale"); scale && *scale > 0.0) {
    config.scale = std::clamp(*scale, MIN_SCALE, MAX_SCALE);
  }
  return config;
}

std::string next_furniture_direction(const std::vector<std::string>& directions, std::string_view current) {
  if (directions.empty()) return std::string(current);
  const auto it = std::find(directions.begin(), directions.end(), current);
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
  return &loaded_.insert_or_assign(std::string(furniture_item_id), std::move(*config)).first->second;
}

void FurnitureConfigs::set(std::string_view furniture_item_id, FurnitureConfig config) {
  loaded_.insert_or_assign(std::string(furniture_item_id), std::move(config));
}

}  // namespace morevanth

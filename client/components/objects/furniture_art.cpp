#include "client/components/objects/furniture_art.h"

#include <fmt/core.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "shared/collision_art.h"
#include "shared/json_value.h"

namespace morevanth {
namespace {

constexpr std::size_t kMaxConfigBytes = 64 * 1024;
constexpr std::size_t kMaxDirections = 16;
constexpr double kMaxOffset = 4096.0;

// A facing becomes part of a file name: short and plain only.
bool plain_name(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  for (const char c : s) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot be opened";
    return std::nullopt;
  }
  std::string text(kMaxConfigBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxConfigBytes) {
    if (error != nullptr) *error = "too large";
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::string_view furniture_image_asset(std::string_view furniture_id) {
  if (furniture_id == "furniture_workbench") return "scrap_workbench";
  return furniture_art_name(furniture_id);
}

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
      if (name == nullptr || !plain_name(*name) || config.directions.size() >= kMaxDirections) continue;
      config.directions.push_back(*name);
    }
  }
  if (const Value* v = map->find("preview_offset_y")) {
    if (const auto n = v->as_number(); n && std::isfinite(*n))
      config.offset_y = std::clamp(*n, -kMaxOffset, kMaxOffset);
  }
  if (const Value* v = map->find("scale")) {
    if (const auto n = v->as_number(); n && std::isfinite(*n) && *n > 0.0) config.scale = std::min(*n, 16.0);
  }
  return config;
}

const FurnitureArt* FurnitureArtCache::find(std::string_view furniture_id) {
  if (const auto it = loaded_.find(furniture_id); it != loaded_.end()) {
    return it->second ? &*it->second : nullptr;
  }
  std::optional<FurnitureArt>& slot = loaded_[std::string(furniture_id)];
  const std::string_view asset = furniture_image_asset(furniture_id);
  if (asset.empty()) return nullptr;
  const std::filesystem::path dir =
      std::filesystem::path("assets") / "building" / "furniture" / std::string(asset);
  const std::filesystem::path config_path = assets_.runtime_root() / dir / (std::string(asset) + ".json");
  std::string error;
  std::optional<FurnitureConfig> config;
  if (const auto text = read_small_file(config_path, &error)) config = parse_furniture_config(*text, &error);
  if (!config) {
    if (log_)
      log_(fmt::format("[red]❌ Furniture configuration {} not read: {}[/red]", config_path.string(), error));
    return nullptr;
  }
  FurnitureArt art;
  art.config = std::move(*config);
  for (const std::string& d : art.config.directions) {
    const std::string stem = std::string(asset) + "_";
    if (auto image = assets_.atlas_sprite((dir / (stem + d + ".png")).string()))
      art.images.emplace(d, *image);
    if (auto lit = assets_.atlas_sprite((dir / (stem + "on_" + d + ".png")).string(), true))
      art.lit.emplace(d, *lit);
  }
  slot = std::move(art);
  return &*slot;
}

}  // namespace morevanth

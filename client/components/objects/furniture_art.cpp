/*
 * Loads the configuration and facing images of a furniture item on first request and keeps the
 * answer, so later requests are a map search. The id gives an asset folder, its small JSON file
 * gives the facings, and each facing's pictures go onto the atlas. A failure is kept too, so it is
 * neither retried nor logged again.
 */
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

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot be opened";
    return std::nullopt;
  }
  // One byte more than the limit is asked for: a file of exactly 65536 bytes passes, while reading
  // 65537 shows it is larger.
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

const FurnitureArt* FurnitureArtCache::find(std::string_view furniture_id) {
  if (const auto it = loaded_.find(furniture_id); it != loaded_.end()) {
    return it->second ? &*it->second : nullptr;
  }
  // The empty slot is stored before any work, so the early returns below leave it as the record of
  // "no art". Map nodes do not move, which keeps this reference and the returned pointers valid as
  // other ids are added.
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
    // A facing whose picture gets no atlas place is left out, so a direction listed in the
    // configuration may have no image.
    if (auto image = assets_.atlas_sprite((dir / (stem + d + ".png")).string()))
      art.images.emplace(d, *image);
    if (auto lit = assets_.atlas_sprite((dir / (stem + "on_" + d + ".png")).string(), true))
      art.lit.emplace(d, *lit);
  }
  slot = std::move(art);
  return &*slot;
}

}  // namespace morevanth

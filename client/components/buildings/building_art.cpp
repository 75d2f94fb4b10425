/*
 * Fills the building images and the wall tileset's horizon points from disk. load() puts three
 * images on the shared atlas, each absent on its own failure, then reads the tileset text under a
 * size cap and passes it to parse_horizon_points(). Drawing code reads the results through
 * optionals, so it must test each one before use.
 */
#include "client/components/buildings/building_art.h"

#include <tinyxml2.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "client/gfx/image.h"
#include "shared/console.h"

namespace morevanth {
namespace {

constexpr std::size_t kMaxTilesetBytes = 1u << 20;

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<gfx::TextureRegion> load_into(gfx::TextureAtlas& atlas, const std::filesystem::path& file) {
  std::string error;
  const auto image = gfx::load_image(file.string(), &error);
  if (!image || image->width <= 0 || image->height <= 0) {
    console_print("⚠️ Building texture not loaded: {} ({})", file.string(), error);
    return std::nullopt;
  }
  const gfx::TextureRegion region = atlas.add(*image);
  if (!region.valid()) return std::nullopt;
  return region;
}

}  // namespace

std::map<int, glm::vec2> parse_horizon_points(std::string_view tsx_text) {
  std::map<int, glm::vec2> out;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(tsx_text.data(), tsx_text.size()) != tinyxml2::XML_SUCCESS) return out;
  const tinyxml2::XMLElement* tileset = doc.FirstChildElement("tileset");
  if (tileset == nullptr) return out;
  for (const auto* tile = tileset->FirstChildElement("tile"); tile != nullptr;
       tile = tile->NextSiblingElement("tile")) {
    int id = 0;
    if (tile->QueryIntAttribute("id", &id) != tinyxml2::XML_SUCCESS) continue;
    // The contains test skips a tile's remaining groups once it has a point, because the break
    // further down leaves only the object loop of one group.
    for (const auto* group = tile->FirstChildElement("objectgroup"); group != nullptr && !out.contains(id);
         group = group->NextSiblingElement("objectgroup")) {
      for (const auto* object = group->FirstChildElement("object"); object != nullptr;
           object = object->NextSiblingElement("object")) {
        const char* name = object->Attribute("name");
        if (name == nullptr || object->FirstChildElement("point") == nullptr) continue;
        const std::string n = lower(name);
        if (n != "horizon" && n != "horizont") continue;
        float x = 0.0F, y = 0.0F;
        if (object->QueryFloatAttribute("x", &x) != tinyxml2::XML_SUCCESS ||
            object->QueryFloatAttribute("y", &y) != tinyxml2::XML_SUCCESS || !std::isfinite(x) ||
            !std::isfinite(y)) {
          // An object with a missing or non-finite coordinate does not use up the tile's chance: a
          // later object with a matching name can still supply the point.
          continue;
        }
        out.emplace(id, glm::vec2{x, y});
        break;
      }
    }
  }
  return out;
}

void BuildingArt::load(const std::filesystem::path& assets_root) {
  const auto dir = assets_root / "building";
  floor_ = load_into(atlas_, dir / "floors" / "scrap" / "scrap_floor_tile.png");
  wall_face_ = load_into(atlas_, dir / "walls" / "brick" / "brick_wall.png");
  wall_top_ = load_into(atlas_, dir / "walls" / "brick" / "brick_wall_top.png");
  const auto tsx = dir / "walls" / "brick" / "brick_wall.tsx";
  std::ifstream in(tsx, std::ios::binary);
  if (!in) {
    console_print("⚠️ Building tileset not found: {}", tsx.string());
    return;
  }
  // One byte more than the cap is requested, so an oversized file shows itself by filling the
  // buffer. A file of exactly 1048576 bytes still passes, and the resize below cuts the text to
  // what was really read.
  std::string text(kMaxTilesetBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxTilesetBytes) {
    console_print("⚠️ Building tileset too large: {}", tsx.string());
    return;
  }
  horizon_ = parse_horizon_points(text);
  if (!horizon_.empty()) {
    console_print("🎯 Loaded {} horizon points for building tileset brick_wall", horizon_.size());
  }
}

std::optional<glm::vec2> BuildingArt::horizon(int variant) const {
  const auto it = horizon_.find(variant);
  if (it == horizon_.end()) return std::nullopt;
  return it->second;
}

void BuildingArt::set_images(std::optional<gfx::TextureRegion> floor, std::optional<gfx::TextureRegion> face,
                             std::optional<gfx::TextureRegion> top) {
  floor_ = floor;
  wall_face_ = face;
  wall_top_ = top;
}

}  // namespace morevanth

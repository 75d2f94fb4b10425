/*
 * Loads the icon images into one atlas, keyed by file name without extension, and adds them by key
 * to a sprite batch that the caller fills and draws.
 */
#include "client/components/hud/hud_icons.h"

#include <array>
#include <string>

#include "client/gfx/image.h"

namespace morevanth {

void HudIcons::load(const std::filesystem::path& icon_dir) {
  static constexpr std::array<const char*, 15> kNames = {
      "food",    "zoom",   "night",     "radiation",  "day",     "health_gain", "health_loss", "cold",
      "sunrise", "sunset", "dot_green", "dot_orange", "dot_red", "surface",     "underground"};
  for (const char* name : kNames) {
    std::error_code ec;
    const std::filesystem::path path = icon_dir / (std::string(name) + ".png");
    // The error_code overload keeps a failing file check from throwing; the name is skipped.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::string error;
    if (auto image = gfx::load_image(path.string(), &error)) atlas_.add(name, *image);
  }
}

std::optional<gfx::TextureRegion> HudIcons::find(std::string_view key) const {
  return atlas_.find(std::string(key));
}

bool HudIcons::add(gfx::SpriteBatch& batch, std::string_view key, float x, float center_y, float size,
                   gfx::Color tint) const {
  const auto region = find(key);
  // An unknown key leaves the batch unchanged and answers false.
  if (!region || !region->valid()) return false;
  // A centre of 100 and a size of 18 give a lower edge of 91.
  batch.add(*region, x, center_y - size / 2.0F, size, size, tint);
  return true;
}

}  // namespace morevanth

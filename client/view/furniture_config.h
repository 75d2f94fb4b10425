// A furniture piece's art configuration ("<art>.json" in its folder under
// assets/building/furniture): the facings it can be placed in, in turning
// order, how far its preview is lifted and how it is scaled. The file is
// user-editable, so every field is checked and a bad one falls back.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

struct FurnitureConfig {
  std::vector<std::string> directions;  // in the file's order, e.g. "S", "E", "N", "W"
  double offset_y = 0.0;                // world pixels the picture is lifted
  double scale = 1.0;
};

// Reads a configuration text; nothing (with the reason in `error`) when it is
// not a JSON object. Unusable fields keep their defaults; facings that are not
// short plain names (they become parts of file names) are left out.
std::optional<FurnitureConfig> parse_furniture_config(std::string_view json_text,
                                                      std::string* error = nullptr);

// The facing after `current` in the list, wrapping; a facing not in the list
// gives the first. An empty list keeps `current`.
std::string next_furniture_direction(const std::vector<std::string>& directions, std::string_view current);

// Configurations by furniture item id, read once from the assets folder (a
// missing file is looked up again next time, as it may still appear).
class FurnitureConfigs {
 public:
  explicit FurnitureConfigs(std::filesystem::path furniture_dir = {}) : dir_(std::move(furniture_dir)) {}
  // Null for furniture without art or without a readable configuration.
  const FurnitureConfig* find(std::string_view furniture_item_id);
  // Direct entry for tests and tools.
  void set(std::string_view furniture_item_id, FurnitureConfig config);

 private:
  std::filesystem::path dir_;
  std::map<std::string, FurnitureConfig, std::less<>> loaded_;
};

}  // namespace morevanth

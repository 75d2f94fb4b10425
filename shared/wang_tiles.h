// Corner-based transition tilesets: every tile of a set says which of its four
// corners show the set's "lower" terrain and which its "upper" one. To draw a
// world tile the client reduces the terrain ids at the tile's four vertices to
// the set's two sides and takes the first tile whose corners match. This file
// holds the set's description (read from its metadata.json) and the matching;
// the pixels are cut out by the client's tileset loader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

// Corner order of a tileset tile as seen in its image: NW (top-left), NE, SW, SE.
using WangCorners = std::array<std::int64_t, 4>;

struct WangBox {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
};

struct WangTileEntry {
  std::string id;                      // numbers are kept as their decimal text
  std::optional<WangCorners> corners;  // absent when a corner is missing or unreadable
  std::optional<WangBox> box;          // absent when the bounding box is unreadable
};

struct WangTileset {
  std::vector<WangTileEntry> tiles;  // in file order, which decides ties
  std::string lower_id;              // the tile showing only the lower terrain
  std::string upper_id;              // the tile showing only the upper terrain
};

// Largest metadata file and tile list accepted (the file is user-editable).
inline constexpr std::size_t kMaxWangMetadataBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxWangTiles = 4096;

// Parses metadata.json. Nothing (with the reason in `error`) when the text is not
// a JSON object, is too large, or has no `tileset_data.tiles` list.
std::optional<WangTileset> parse_wang_metadata(std::string_view json_text, std::string* error = nullptr);

// The world's corner terrain ids reduced to the set's two sides: when 0 is among
// them (or they are only 0 and 1) every non-zero corner is upper; otherwise
// (1 and 2, or other non-zero ids) 2 is upper and the rest lower.
WangCorners reduce_wang_corners(const WangCorners& world);

// Id of the first entry whose corners equal the reduced pattern; the lower base
// tile's id when none does.
const std::string& match_wang_tile(const WangTileset& tileset, const WangCorners& world);

}  // namespace morevanth

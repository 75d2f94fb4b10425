// Reading of Tiled tileset (.tsx) files: per tile its id, its own image size,
// its first usable collision outline, its horizon point and its `direction`
// property. Both programs read the same files through this one reader, so the
// shapes the client predicts with are the shapes the server enforces.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/shape_types.h"

namespace morevanth {

struct TilesetTile {
  std::optional<ImageSize> image;
  std::optional<ShapePolygon> collision;
  // Where the object meets the ground (the object named "horizon"), in image
  // pixels; drawing order and reach tests measure from it.
  std::optional<ShapePoint> horizon;
  std::string direction;  // empty when the tile declares none
};

struct TilesetData {
  std::map<int, TilesetTile> tiles;  // by tile id
};

// A tileset that cannot be read or does not have the expected structure.
class TilesetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tilesets are hand-edited files; anything larger than this is refused rather
// than parsed.
inline constexpr std::size_t MAX_TILESET_FILE_BYTES = 8u * 1024u * 1024u;

// Parses the XML text of a tileset. Throws TilesetError on malformed input.
TilesetData parse_tileset(std::string_view xml_text);

// Reads and parses a tileset file. Throws TilesetError when it cannot be read
// or parsed.
TilesetData read_tileset_file(const std::filesystem::path& path);

}  // namespace morevanth

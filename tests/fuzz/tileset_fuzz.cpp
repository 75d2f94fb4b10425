// Fuzz target for the .tsx tileset reader and the shape preparation that follows
// it at start-up. Invariants (abort on violation): parsing either succeeds or
// raises TilesetError (nothing else escapes); every image size is positive;
// every collision outline has at least three finite points; preparing an outline
// never fails in any other way than answering nothing, and a prepared shape has
// finite bounds and area.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "server/collision/prepared_shape.h"
#include "shared/tileset_file.h"
#include "shared/constants.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using morevanth::fuzz::check;

using namespace morevanth;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  TilesetData data;
  try {
    data = parse_tileset(text);
  } catch (const TilesetError&) {
    return 0;
  }
  for (const auto& [id, tile] : data.tiles) {
    check(id >= 0, "tile ids are not negative");
    if (tile.image) check(tile.image->width > 0 && tile.image->height > 0, "image sizes are positive");
    if (!tile.collision) continue;
    check(tile.collision->size() >= 3, "outlines have three points");
    for (const ShapePoint& p : *tile.collision)
      check(std::isfinite(p.x) && std::isfinite(p.y), "outline points are finite");
    const auto shape = PreparedShape::build_inset(*tile.collision, SERVER_COLLISION_INSET_PX);
    if (!shape) continue;
    const ShapeBounds b = shape->bounds();
    check(
        std::isfinite(b.min_x) && std::isfinite(b.max_x) && std::isfinite(b.min_y) && std::isfinite(b.max_y),
        "prepared bounds are finite");
    check(std::isfinite(shape->area()) && shape->area() >= 0.0, "prepared area is finite");
    (void)shape->contains_strictly((b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2);
  }
  return 0;
}

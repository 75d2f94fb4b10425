// JSON forms of chunk grids as stored in the chunks table: tiles and building
// layers as 16 arrays of 16 integers ([local y][local x]), corners as 16 arrays
// of 16 arrays [nw, ne, sw, se].
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/world/chunk.h"

namespace morevanth {

std::string tile_grid_to_json(const std::vector<TileRow>& grid);
std::string corner_grid_to_json(const std::vector<CornerRow>& grid);

// Nothing unless the text is a full 16 by 16 grid of integers (any valid JSON
// spelling of it is accepted, e.g. 1.0 for 1).
std::optional<std::vector<TileRow>> tile_grid_from_json(std::string_view text);
std::optional<std::vector<CornerRow>> corner_grid_from_json(std::string_view text);

}  // namespace morevanth

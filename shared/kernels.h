// The hot numeric kernels of movement prediction (client) and movement validation
// and water proximity (server). Both sides call exactly these functions, so their
// results agree to the bit. Each is a plain loop over small flat arrays with early
// exit and no allocation, called once per planned move with all sub-steps or
// probes at once.
#pragma once

#include <cstdint>
#include <span>

namespace morevanth {

// Result of water_grid_min_distance when the window holds no water; callers treat
// any result of at least WATER_NONE_THRESHOLD as "no water".
inline constexpr double WATER_NONE = 1e18;
inline constexpr double WATER_NONE_THRESHOLD = 1e17;

// A move is checked in sub-steps of at most one pixel, and in at most this many.
inline constexpr int MAX_MOVE_SUBSTEPS = 20;

// Number of sub-steps a move of (dx, dy) px is checked in: one per pixel of the
// longer component (a remainder up to 1e-9 px does not count), 1..20. A
// non-finite move takes the most.
int move_substep_count(double dx, double dy);

// Index of the first blocked sub-step of a move, or `steps` when none is blocked.
// Sub-step i probes (start + step * (i + 1)). `tile_data` is a tiles_h x tiles_w
// grid of terrain ids (rows first; element 0 is tile (base_tile_x, base_tile_y))
// and blocks where the id is 1 (rock) when underground. `corner_data` is a
// tiles_h x tiles_w x 4 grid of corner terrain ids and blocks on the surface
// where any corner is 0 (water). A probe outside the window never blocks: that
// terrain is not loaded and the authority decides. A grid smaller than its
// dimensions claim is treated as absent (nothing blocks).
int terrain_check_substeps(double start_feet_x, double start_feet_y, double step_dx, double step_dy,
                           int steps, double tile_size, int base_tile_x, int base_tile_y, int tiles_w,
                           int tiles_h, std::span<const std::int32_t> tile_data,
                           std::span<const std::int32_t> corner_data, bool is_underground);

// Even-odd ray casting. A point exactly on an edge follows the comparisons of the
// loop (for the unit square: right and top edges inside, left and bottom
// outside); client and server depend on these exact comparisons. Fewer than
// three vertices: outside.
bool point_in_polygon_inner(double x, double y, std::span<const double> poly_x,
                            std::span<const double> poly_y);

// True as soon as one probe lies inside the polygon; probes outside the bounding
// box are skipped without the polygon test.
bool batch_probes_in_polygon(std::span<const double> probes_x, std::span<const double> probes_y,
                             double bbox_min_x, double bbox_max_x, double bbox_min_y, double bbox_max_y,
                             std::span<const double> poly_x, std::span<const double> poly_y);

// Smallest squared distance from (world_x, world_y) to the lower-left corner of a
// water tile (terrain id 0) of a grid_h x grid_w window whose element 0 is tile
// (origin_tile_x, origin_tile_y); WATER_NONE when there is none. Compare the
// result with a squared radius.
double water_grid_min_distance(std::span<const std::int32_t> terrain_grid, int grid_h, int grid_w,
                               int origin_tile_x, int origin_tile_y, double world_x, double world_y,
                               double tile_size);

}  // namespace morevanth

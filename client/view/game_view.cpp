/*
 * Sets up the view's dependencies and answers questions about the mirrored state: who the local
 * player is, which biome folder applies, which resources are near a point and how much an
 * inventory holds. The constructor replaces absent dependencies with defaults, so the other
 * methods can call the clock, the effects and the translation without checking; only the requests
 * pointer may stay null. Resource lookups depend on a grid that has to be rebuilt when resources
 * change, and both sides must compute cells the same way.
 */
#include "client/view/game_view.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "client/services/i18n.h"
#include "client/view/wire_checks.h"
#include "shared/runtime_paths.h"

namespace morevanth {

ViewClock ViewClock::system() {
  return {[] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
          },
          [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
          }};
}

// When no effects are given, effects_ points at this object's own no_effects_ member, so a copied
// view would point into another view. Only the address is taken here, since no_effects_ is
// constructed later in declaration order.
GameView::GameView(GameViewDeps deps)
    : requests_(deps.requests),
      effects_(deps.effects != nullptr ? deps.effects : &no_effects_),
      translate_(std::move(deps.translate)),
      clock_(std::move(deps.clock)),
      runtime_root_(std::move(deps.runtime_root)),
      log_network_errors_(deps.log_network_errors) {
  const ViewClock system = ViewClock::system();
  // Each clock function is filled in separately, so a caller may replace just one of them.
  if (!clock_.monotonic) clock_.monotonic = system.monotonic;
  if (!clock_.wall) clock_.wall = system.wall;
  if (runtime_root_.empty()) runtime_root_ = get_runtime_root();
  if (!translate_) {
    translate_ = [](std::string_view key, std::string_view default_text, const Map& params) {
      return get_i18n().t(key, default_text, params);
    };
  }
  state_.world.last_inventory_total_qty = inventory_total_quantity(state_.inventory);
}

void GameView::setup() {
  state_.player.use_sprites = effects_->has_character(PLAYER_CHARACTER);
  if (state_.connection.biome_id) effects_->load_biome_resources(resolve_biome_assets_id());
  effects_->load_static_data();
}

std::int64_t GameView::local_player_id() const {
  // An id of zero or below from the transport counts as not known yet.
  const std::int64_t from_transport = requests_ != nullptr ? requests_->player_id() : 0;
  return from_transport > 0 ? from_transport : state_.connection.welcome_player_id;
}

std::string GameView::translate(std::string_view key, std::string_view default_text,
                                const Map& params) const {
  return translate_(key, default_text, params);
}

std::string GameView::resolve_biome_assets_id() const {
  if (!state_.connection.biome_id) return {};
  const std::string& biome = *state_.connection.biome_id;
  if (state_.connection.layer() == 1) {
    const std::string underground = biome + "_underground";
    std::error_code ec;
    // The error_code overload keeps a file system failure from throwing; it then counts as a
    // missing folder and the surface biome's id is returned.
    if (std::filesystem::exists(runtime_root_ / "assets" / "biomes" / underground / "biome_config.json",
                                ec)) {
      return underground;
    }
  }
  return biome;
}

void GameView::rebuild_resource_spatial_grid() {
  auto& grid = state_.world.resource_spatial_grid;
  grid.clear();
  const double size = state_.world.spatial_grid_size;
  for (const auto& [id, entity] : state_.world.resource_entities) {
    const double x = entity->get_number("x"), y = entity->get_number("y");
    // Rounding down keeps cells equally wide across zero: with a cell size of 100, x = -50 goes to
    // cell -1 instead of sharing cell 0 with x = 50.
    grid[{static_cast<std::int64_t>(std::floor(x / size)), static_cast<std::int64_t>(std::floor(y / size))}]
        .push_back(id);
  }
}

std::vector<std::int64_t> GameView::nearby_resource_ids(double x, double y, double radius) const {
  std::vector<std::int64_t> out;
  const auto& grid = state_.world.resource_spatial_grid;
  if (grid.empty()) {
    for (const auto& [id, e] : state_.world.resource_entities) out.push_back(id);
    return out;
  }
  // This check protects the integer casts below. An empty grid has already been answered above,
  // even for an unusable position.
  if (!is_sane_coordinate(x) || !is_sane_coordinate(y) || !std::isfinite(radius)) return out;
  const double size = state_.world.spatial_grid_size;
  const auto cx = static_cast<std::int64_t>(std::floor(x / size));
  const auto cy = static_cast<std::int64_t>(std::floor(y / size));
  // The extra cell covers a point near its cell's edge. With a cell size of 256, a radius of 512
  // gives a reach of 3, so 7 by 7 cells are searched. Whole cells are returned, so some ids can
  // lie beyond the radius.
  const auto reach = static_cast<std::int64_t>(std::floor(std::clamp(radius, 0.0, 1.0e6) / size)) + 1;
  for (std::int64_t gy = cy - reach; gy <= cy + reach; ++gy) {
    for (std::int64_t gx = cx - reach; gx <= cx + reach; ++gx) {
      auto it = grid.find({gx, gy});
      if (it != grid.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
  }
  return out;
}

std::int64_t GameView::inventory_total_quantity(const Inventory& inventory) {
  std::int64_t total = 0;
  for (const auto& [slot, stack] : inventory.items()) total += stack.quantity;
  for (int i = 0; i < EQUIPMENT_SLOT_COUNT; ++i) {
    const auto& stack = inventory.get_equipped(equipment_slot_at(i));
    if (stack) total += stack->quantity;
  }
  return total;
}

std::vector<std::pair<std::string, std::int64_t>> GameView::inventory_totals_by_item_id(
    const Map& inventory) {
  std::vector<std::pair<std::string, std::int64_t>> totals;
  // The linear search over a vector preserves first-occurrence order, which a map sorted by id
  // would lose.
  auto add = [&](const Value& v) {
    const Map* stack = v.as_map();
    if (stack == nullptr) return;
    const std::string id = stack->get_str("item_id");
    const std::int64_t qty = stack->get_int("quantity", 0);
    if (id.empty() || qty <= 0) return;
    auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& e) { return e.first == id; });
    if (it == totals.end()) {
      totals.emplace_back(id, qty);
    } else if (it->second < INT64_MAX - qty) {
      // A quantity that would bring the sum to INT64_MAX or above is left out and the earlier
      // total stays. The subtraction in the test cannot overflow because quantities here are
      // positive.
      it->second += qty;
    }
  };
  if (const Map* items = inventory.get_map("items")) {
    for (const auto& [slot, v] : *items) add(v);
  }
  if (const Map* equipment = inventory.get_map("equipment")) {
    for (const auto& [slot, v] : *equipment) add(v);
  }
  return totals;
}

}  // namespace morevanth

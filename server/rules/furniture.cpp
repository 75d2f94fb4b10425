/*
 * Handles requests to place, take down, open and close furniture, and advances the smelters on the
 * simulation tick. A request is parsed and checked first, and a failed check returns without a
 * reply. Opening enters the player in openers_, which then decides who may move items, who hears
 * state messages and whether the piece can be taken down. The tick runs from update_smelting into
 * smelter_step, which advances the stored state map and uses notify_clock_ to space out progress
 * messages. Both tables are keyed by furniture id, while the entity manager holds the pieces
 * themselves.
 */
#include "server/rules/furniture.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/rules/building.h"
#include "server/rules/furniture_contents.h"
#include "server/rules/inventory_actions_request.h"
#include "server/rules/rule_context.h"
#include "server/rules/smelting.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/item_registry.h"
#include "shared/messages.h"

namespace morevanth {
namespace {

constexpr std::string_view DEFAULT_DIRECTION = "S";

// Callers get a tile and work from its centre, so the exact point sent within the tile does not
// matter to them. Coordinates larger than 1e10 in size are refused before the tile is computed.
std::optional<TileTarget> read_tile(const Map& req) {
  const std::optional<double> x = request::real(req.find(field::WORLD_X), 0.0);
  const std::optional<double> y = request::real(req.find(field::WORLD_Y), 0.0);
  if (!x || !y || std::fabs(*x) > 1e10 || std::fabs(*y) > 1e10) return std::nullopt;
  return tile_target_at(*x, *y);
}

// Answers the nearest piece within 12.8 px on the layer, or null. Placing and removing share this
// lookup, so the piece that blocks a tile is also the one the hammer takes from it. On equal
// distances the first one listed stays.
FurnitureEntity* furniture_near(const RuleContext& ctx, double x, double y, int layer) {
  FurnitureEntity* best = nullptr;
  double best_distance = 0.0;
  for (Entity* e :
       ctx.entities.get_entities_near(x, y, FURNITURE_OCCUPIED_RADIUS, ENTITY_TYPES::FURNITURE, layer)) {
    auto* f = dynamic_cast<FurnitureEntity*>(e);
    if (f == nullptr) continue;
    const double d = std::hypot(f->x - x, f->y - y);
    if (best == nullptr || d < best_distance) {
      best = f;
      best_distance = d;
    }
  }
  return best;
}

// An empty id or a quantity of 0 or less is ignored, so callers can pass an add_item remainder
// without testing it first.
void drop_at(RuleContext& ctx, double x, double y, int layer, const std::string& item_id, int quantity) {
  if (item_id.empty() || quantity <= 0) return;
  auto item = std::make_unique<ItemEntity>(x, y, item_id, quantity);
  item->layer_id = layer;
  ctx.entities.add_entity(std::move(item));
}

// Every content slot of a chest or smelter, in the order they spill.
std::vector<ContentSlot> contents_of(const FurnitureEntity& f) {
  // Slots that read as empty are left out, so a position in this list is not a slot number.
  std::vector<ContentSlot> out;
  if (f.is_chest()) {
    if (const Array* slots = f.state.get_array("slots")) {
      for (const Value& v : *slots) {
        if (auto s = read_content_slot(&v)) out.push_back(*s);
      }
    }
  } else if (f.is_smelter()) {
    for (std::string_view key : {"fuel", "input", "output"}) {
      if (auto s = read_content_slot(f.state.find(key))) out.push_back(*s);
    }
  }
  return out;
}

}  // namespace

// Carries the full state instead of a difference, so a receiver does not depend on earlier
// messages.
Map furniture_state_message(const FurnitureEntity& furniture) {
  return Map{{field::TYPE, msg::FURNITURE_STATE},
             {field::ENTITY_ID, furniture.id},
             {field::FURNITURE_ID, furniture.furniture_id},
             {field::STATE, furniture.state}};
}

// The checks all come before the first change, so a refused placement leaves the item in the
// inventory and the world as it was.
void FurnitureRules::place_furniture(RuleContext& ctx, Player& player, const Map& req) {
  const std::optional<TileTarget> tile = read_tile(req);
  const std::optional<std::string> item_id = request::text(req.find(field::ITEM_ID));
  const std::optional<std::string> direction =
      request::text(req.find(field::DIRECTION), std::string(DEFAULT_DIRECTION));
  if (!tile || !item_id || !direction || direction->size() > FURNITURE_DIRECTION_MAX_LENGTH) return;
  const ItemPtr def = get_item(*item_id);
  if (!def || def->category != ItemCategory::FURNITURE || !player.inventory.has_item(*item_id, 1)) return;
  // Written as a negated <= so that a NaN distance is refused; a plain > would let it through.
  if (!(distance_to_feet(player, tile->centre_x, tile->centre_y) <= BUILD_PLACE_RANGE_SERVER)) return;
  if (furniture_near(ctx, tile->centre_x, tile->centre_y, player.layer_id) != nullptr) return;
  if (!ctx.entities
           .get_entities_near(tile->centre_x, tile->centre_y, FURNITURE_RESOURCE_CLEARANCE,
                              ENTITY_TYPES::RESOURCE, player.layer_id)
           .empty()) {
    return;
  }
  // The piece stands exactly on the tile centre, the point furniture_near measures from, so a
  // second request for this tile finds it at distance 0.
  ctx.entities.add_entity(std::make_unique<FurnitureEntity>(tile->centre_x, tile->centre_y, *item_id,
                                                            *direction, player.layer_id, player.id));
  player.inventory.remove_item(*item_id, 1);
  ctx.events.inventory_changed(player.id);
}

// The contents spill onto the ground, while the piece itself goes to the inventory first and to
// the ground only if it does not fit.
void FurnitureRules::remove_furniture(RuleContext& ctx, Player& player, const Map& req) {
  const std::optional<TileTarget> tile = read_tile(req);
  if (!tile || !player.inventory.has_item(BUILD_HAMMER_ID, 1)) return;
  if (!(distance_to_feet(player, tile->centre_x, tile->centre_y) <= BUILD_PLACE_RANGE_SERVER)) return;
  FurnitureEntity* furniture = furniture_near(ctx, tile->centre_x, tile->centre_y, player.layer_id);
  // An open piece stays put, even for the player who has it open, so this removal cannot leave an
  // openers_ entry for a piece that is gone.
  if (furniture == nullptr || opener_of(furniture->id)) return;

  // Copied because the steps after remove_entity still need these values and must not read them
  // through the furniture pointer.
  const std::int64_t id = furniture->id;
  const std::string furniture_id = furniture->furniture_id;
  const int layer = player.layer_id;
  for (const ContentSlot& s : contents_of(*furniture)) {
    drop_at(ctx, tile->centre_x, tile->centre_y, layer, s.item_id, s.quantity);
  }
  ctx.entities.remove_entity(id);
  notify_clock_.erase(id);
  // The answer is what did not fit: 0 makes the drop below do nothing, 1 puts the piece on the
  // ground.
  const int rest = player.inventory.add_item(furniture_id, 1);
  drop_at(ctx, tile->centre_x, tile->centre_y, layer, furniture_id, rest);
  ctx.events.inventory_changed(player.id);
}

void FurnitureRules::furniture_open(RuleContext& ctx, Player& player, const Map& req) {
  const std::optional<std::int64_t> id = request::integer(req.find(field::ENTITY_ID));
  if (!id) return;
  auto* furniture = ctx.entities.get_as<FurnitureEntity>(*id);
  if (furniture == nullptr || furniture->layer_id != player.layer_id) return;
  if (!(distance_to_feet(player, furniture->x, furniture->y) <= FURNITURE_OPEN_RANGE)) return;
  const std::optional<std::int64_t> opener = opener_of(*id);
  // The current opener may open the piece again and simply gets a fresh state message; another
  // player is refused until the entry is cleared.
  if (opener && *opener != player.id) return;
  openers_[*id] = player.id;
  ctx.events.send_to_player(player.id, furniture_state_message(*furniture));
}

void FurnitureRules::furniture_close(RuleContext& /*ctx*/, Player& player, const Map& req) {
  const std::optional<std::int64_t> id = request::integer(req.find(field::ENTITY_ID));
  if (!id) return;
  auto it = openers_.find(*id);
  // A close request from someone other than the recorded opener is ignored, so it cannot end
  // another player's session.
  if (it != openers_.end() && it->second == player.id) openers_.erase(it);
}

// The table is keyed by furniture, so the entries are searched by value. One player can have
// several, because opening a piece does not close the others.
void FurnitureRules::close_all_for_player(std::int64_t player_id) {
  std::erase_if(openers_, [player_id](const auto& entry) { return entry.second == player_id; });
}

std::optional<std::int64_t> FurnitureRules::opener_of(std::int64_t furniture_id) const {
  auto it = openers_.find(furniture_id);
  if (it == openers_.end()) return std::nullopt;
  return it->second;
}

void FurnitureRules::notify_opener(RuleContext& ctx, const FurnitureEntity& furniture) {
  if (const std::optional<std::int64_t> opener = opener_of(furniture.id)) {
    ctx.events.send_to_player(*opener, furniture_state_message(furniture));
  }
}

// An idle smelter only tries to start here. When it does start, this step's dt is not used, and
// smelting advances from the next call on.
void FurnitureRules::smelter_step(RuleContext& ctx, FurnitureEntity& smelter, double dt) {
  if (!smelter.state.get_bool("smelting", false)) {
    if (try_auto_start_smelting(smelter.state)) {
      ctx.entities.mark_entity_dirty(smelter.id);
      notify_clock_[smelter.id] = 0.0;
      notify_opener(ctx, smelter);
    }
    return;
  }
  const SmeltStep step = smelt_tick(smelter.state, dt);
  if (step.stored) ctx.entities.mark_entity_dirty(smelter.id);
  // A missing entry is created at 0, which covers a smelter whose state already says it is
  // smelting without a start having gone through this table.
  double& clock = notify_clock_[smelter.id];
  if (step.changed) {
    clock = 0.0;
    notify_opener(ctx, smelter);
  } else if (step.active) {
    // With a dt of 0.1 the clock passes 0.25 on the third step. It then restarts from 0 instead of
    // carrying the excess, so notices come every 0.3 seconds at that rate.
    clock += dt;
    if (clock >= SMELTER_NOTIFY_INTERVAL) {
      clock = 0.0;
      notify_opener(ctx, smelter);
    }
  }
  // Erased last, because clock refers into this entry and would dangle if the entry went earlier.
  if (!step.active) notify_clock_.erase(smelter.id);
}

void FurnitureRules::update_smelting(RuleContext& ctx, double dt) {
  // A copy: a step's messages must not be able to change the list being walked.
  std::vector<std::int64_t> smelters;
  for (const std::int64_t id : ctx.entities.ids_of_type(ENTITY_TYPES::FURNITURE)) {
    const auto* f = ctx.entities.get_as<FurnitureEntity>(id);
    if (f != nullptr && f->is_smelter()) smelters.push_back(id);
  }
  for (const std::int64_t id : smelters) {
    // Looked up again by id, since an earlier smelter's step may have changed which entities
    // exist.
    auto* smelter = ctx.entities.get_as<FurnitureEntity>(id);
    if (smelter == nullptr) continue;
    // Each smelter has its own try, so one that throws does not stop the rest from advancing in
    // this tick.
    try {
      smelter_step(ctx, *smelter, dt);
    } catch (const std::exception& e) {
      console_print(std::string("⚠️ Smelter ") + std::to_string(id) + " failed: " + e.what());
    }
  }
}

}  // namespace morevanth

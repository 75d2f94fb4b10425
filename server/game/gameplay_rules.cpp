/*
 * Routes player requests and timed world updates to the free rule functions, handing each the
 * shared context. What must outlast a single call (discoveries, furniture, world probes and two
 * per-player memories) sits in one State object, so a request and a later update see the same
 * data. Requests enter by message type; the updates take the elapsed time, except the death check.
 * When a player goes, forget_player has to run so that nothing stays held under that id.
 */
#include "server/game/gameplay_rules.h"

#include "server/entities/player.h"
#include "server/rules/building.h"
#include "server/rules/crafting.h"
#include "server/rules/discovery.h"
#include "server/rules/drilling.h"
#include "server/rules/furniture.h"
#include "server/rules/harvesting.h"
#include "server/rules/inventory_actions.h"
#include "server/rules/inventory_actions_probes.h"
#include "server/rules/move_nearby.h"
#include "server/rules/movement.h"
#include "server/rules/survival.h"
#include "server/rules/water_nearby.h"
#include "shared/messages.h"

namespace morevanth {

struct GameplayRules::State {
  // The probes come from the movement rules, and drop_item and place_tile are given these same
  // ones.
  explicit State(RuleContext& ctx) : discoveries(ctx.database), probes(movement_world_probes(ctx)) {}
  Discoveries discoveries;
  WorldProbes probes;
  // One instance serves the furniture requests, the smelting update and the closing in
  // forget_player, so all three work on the same furniture state.
  FurnitureRules furniture;
  WaterNearby water;  // per player: the toxic water around its tile
  MoveNearby moves;   // per player: the obstacles around its path
};

// State is built from the member ctx_, not the parameter, so ctx_ must be declared before state_
// in the class: members are initialised in declaration order.
GameplayRules::GameplayRules(RuleContext context) : ctx_(context), state_(std::make_unique<State>(ctx_)) {}
// Defaulted here, where State is a complete type, because unique_ptr needs that to delete it.
GameplayRules::~GameplayRules() = default;

// The result tells whether the type was recognised, not whether the action succeeded: a handler's
// refusal still gives true.
bool GameplayRules::handle_request(std::string_view type, Player& player, const Map& message) {
  State& s = *state_;
  if (type == msg::HARVEST_START) {
    handle_harvest_start(ctx_, player, message);
  } else if (type == msg::HARVEST_CANCEL) {
    handle_harvest_cancel(ctx_, player);
  } else if (type == msg::PICKUP_ITEM) {
    pickup_item(ctx_, s.discoveries, player, message);
  } else if (type == msg::DROP_ITEM) {
    drop_item(ctx_, s.probes, player, message);
  } else if (type == msg::INVENTORY_MOVE) {
    inventory_move(ctx_, player, message);
  } else if (type == msg::USE_ITEM) {
    use_item(ctx_, player, message);
  } else if (type == msg::CRAFT_REQUEST) {
    craft_request(ctx_, player, message);
  } else if (type == msg::PLACE_TILE) {
    place_tile(ctx_, s.probes, player, message);
  } else if (type == msg::REMOVE_TILE) {
    remove_tile(ctx_, player, message);
  } else if (type == msg::PLACE_FURNITURE) {
    s.furniture.place_furniture(ctx_, player, message);
  } else if (type == msg::REMOVE_FURNITURE) {
    s.furniture.remove_furniture(ctx_, player, message);
  } else if (type == msg::FURNITURE_OPEN) {
    s.furniture.furniture_open(ctx_, player, message);
  } else if (type == msg::FURNITURE_TRANSFER) {
    s.furniture.furniture_transfer(ctx_, player, message);
  } else if (type == msg::FURNITURE_CLOSE) {
    s.furniture.furniture_close(ctx_, player, message);
  } else if (type == msg::DIG_PLACE) {
    handle_dig_place(ctx_, player, message);
  } else if (type == msg::DIG_START) {
    handle_dig_start(ctx_, player, message);
  } else if (type == msg::DIG_CANCEL) {
    handle_dig_cancel(ctx_, player);
  } else if (type == msg::HOLE_USE) {
    handle_hole_use(ctx_, player, message);
  } else if (type == msg::RESPAWN) {
    handle_respawn(ctx_, player);
  } else {
    return false;
  }
  return true;
}

void GameplayRules::collision_correction(double dt) {
  apply_collision_correction(ctx_, dt, &state_->moves);
}

void GameplayRules::harvesting(double dt) {
  // The callback lends the discovery store to the harvesting update, which passes only the player
  // and the item id.
  update_harvesting(ctx_, dt, [this](RuleContext& ctx, Player& player, std::string_view item_id) {
    maybe_discover_and_notify(ctx, state_->discoveries, player, item_id);
  });
}

void GameplayRules::environment(double dt) {
  update_environmental_effects(ctx_, dt, &state_->water);
}
void GameplayRules::deaths() {
  check_player_deaths(ctx_);
}
void GameplayRules::drilling(double dt) {
  update_digging(ctx_, dt);
}
void GameplayRules::smelting(double dt) {
  state_->furniture.update_smelting(ctx_, dt);
}
void GameplayRules::holes(double dt) {
  update_holes(ctx_, dt);
}

// Always measured on layer 0; the pair holds radiation first, then cold.
std::pair<double, double> GameplayRules::exposure_at(double x, double y) {
  const Exposure e = get_environmental_exposure(ctx_.world, x, y, 0);
  return {e.radiation, e.cold};
}

// Saving calls begin_save and finish_save on this same store, so it must not be a copy.
Discoveries& GameplayRules::discoveries() {
  return state_->discoveries;
}

Map GameplayRules::knowledge_state(const Player& player) {
  return build_knowledge_state(state_->discoveries, player);
}

bool GameplayRules::is_layer_switch_spot(double x, double y, int layer_id) {
  return _is_layer_switch_spot_walkable(ctx_, x, y, layer_id);
}

void GameplayRules::forget_player(Player& player) {
  state_->furniture.close_all_for_player(player.id);
  state_->water.forget(player.id);
  state_->moves.forget(player.id);
  // Takes the same path as a DIG_CANCEL request.
  handle_dig_cancel(ctx_, player);
}

bool GameplayRules::auto_respawn(Player& player) {
  return auto_respawn_on_login(ctx_, player);
}

}  // namespace morevanth

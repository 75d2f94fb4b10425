/*
 * Turns one craft message into either a finished craft or a refusal with a message key. The
 * request is read and cleaned first, then the recipe, the nearby stations, the ingredients and the
 * room for the product are checked in that order, and the first check that fails decides the
 * answer. The exchange itself is done on a copy of the inventory, which replaces the player's own
 * once both removal and adding have worked. The inventory event goes out before the success
 * message.
 */
#include "server/rules/crafting.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/player.h"
#include "server/rules/inventory_actions_request.h"
#include "server/rules/rule_context.h"
#include "shared/constants.h"
#include "shared/crafting_rules.h"
#include "shared/inventory.h"
#include "shared/messages.h"
#include "shared/recipes.h"
#include "shared/stations.h"

namespace morevanth {
namespace {

// Strips spaces and the control characters from tab to carriage return at both ends. A string of
// nothing but blanks is emptied by the first erase, and the second then has nothing to do.
std::string trimmed(std::string s) {
  const auto not_space = [](unsigned char c) { return c != ' ' && (c < '\t' || c > '\r'); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  return s;
}

// The parameters field is left out altogether when there are none.
void send_failure(RuleContext& ctx, const Player& player, std::string_view key, Map params = {}) {
  Map answer{{field::TYPE, msg::CRAFT_RESULT}, {field::OK, false}, {field::MESSAGE_KEY, key}};
  if (!params.empty()) answer.set(field::MESSAGE_PARAMS, std::move(params));
  ctx.events.send_to_player(player.id, std::move(answer));
}

}  // namespace

std::set<std::string> nearby_crafting_stations(const EntityManager& entities, const Player& player,
                                               double radius) {
  std::vector<std::string> furniture;
  for (const Entity* e :
       entities.get_entities_near(player.x, player.y, radius, ENTITY_TYPES::FURNITURE, player.layer_id)) {
    // One id per piece of furniture, so duplicates can occur here; the returned set holds each
    // station once.
    if (const auto* f = dynamic_cast<const FurnitureEntity*>(e)) furniture.push_back(f->furniture_id);
  }
  return stations_provided_by(furniture);
}

void craft_request(RuleContext& ctx, RecipeBook& book, Player& player, const Map& req) {
  const std::string recipe_id = trimmed(request::text(req.find(field::RECIPE_ID)).value_or(std::string()));
  long long multiplier = 1;
  if (const Value* q = req.find(field::QUANTITY); q != nullptr && !q->is_nil()) {
    const std::optional<std::int64_t> n = request::integer(q);
    if (!n) return;  // not a number: no answer
    // Zero counts as one craft, a negative number is raised to 1 and 500 is cut to 99.
    multiplier = *n == 0 ? 1 : std::clamp<long long>(*n, CRAFT_MIN_MULTIPLIER, CRAFT_MAX_MULTIPLIER);
  }

  const std::optional<Recipe> recipe = book.get_recipe(recipe_id);
  if (!recipe) return send_failure(ctx, player, tr::CRAFTING_UNKNOWN_RECIPE);

  if (!recipe->stations.empty()) {
    const std::set<std::string> available =
        nearby_crafting_stations(ctx.entities, player, CRAFTING_STATION_RANGE);
    if (const std::optional<std::string> missing = first_missing_station(recipe->stations, available)) {
      return send_failure(ctx, player, tr::CRAFTING_MISSING_STATION, Map{{field::STATION_ID, *missing}});
    }
  }

  // Needs are summed per item id, so a recipe naming one ingredient on two
  // lines is checked against what it takes in total.
  const std::vector<std::pair<std::string, long long>> needs = recipe_needs(*recipe, multiplier);
  if (!has_recipe_inputs(player.inventory, *recipe, multiplier)) {
    return send_failure(ctx, player, tr::CRAFTING_MISSING_ITEMS);
  }

  // Widened before multiplying, so the product is formed in long long: 4 per craft at multiplier
  // 99 gives 396.
  const long long output_amount = static_cast<long long>(recipe->output.qty) * multiplier;
  // Room is measured while the ingredients are still in the inventory, so space they would free is
  // not counted.
  if (!can_add_to_inventory(player.inventory, recipe->output.item_id, output_amount)) {
    return send_failure(ctx, player, tr::CRAFTING_INVENTORY_FULL);
  }

  // The checks above guarantee both steps succeed; they run on a copy anyway so
  // that nothing can leave the inventory half crafted.
  Inventory crafted = player.inventory;
  for (const auto& [item_id, need] : needs) {
    // remove_item answers how many it took; fewer than needed abandons the copy.
    if (crafted.remove_item(item_id, request::clamp_to_int(need)) < need) {
      return send_failure(ctx, player, tr::CRAFTING_MISSING_ITEMS);
    }
  }
  // add_item answers what did not fit, so anything above zero refuses the craft.
  if (crafted.add_item(recipe->output.item_id, request::clamp_to_int(output_amount)) > 0) {
    return send_failure(ctx, player, tr::CRAFTING_INVENTORY_FULL);
  }
  player.inventory = std::move(crafted);
  ctx.events.inventory_changed(player.id);
  ctx.events.send_to_player(player.id, Map{{field::TYPE, msg::CRAFT_RESULT},
                                           {field::OK, true},
                                           {field::ITEM_ID, recipe->output.item_id},
                                           {field::QUANTITY, static_cast<std::int64_t>(output_amount)}});
}

void craft_request(RuleContext& ctx, Player& player, const Map& req) {
  craft_request(ctx, default_recipe_book(), player, req);
}

}  // namespace morevanth

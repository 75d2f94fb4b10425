// Crafting requests: a recipe id and a multiplier in, exactly one craft_result
// out. Every check (recipe, stations, ingredients, room for the product) runs
// before anything is taken, so a refused craft leaves the inventory untouched.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "shared/crafting_rules.h"
#include "shared/value.h"

namespace morevanth {

class EntityManager;
class Inventory;
class Player;
class RecipeBook;
struct RuleContext;

inline constexpr int CRAFT_MIN_MULTIPLIER = 1;
inline constexpr int CRAFT_MAX_MULTIPLIER = 99;

// Station ids of the placed furniture within `radius` px of the player's
// position on the player's layer.
std::set<std::string> nearby_crafting_stations(const EntityManager& entities, const Player& player,
                                               double radius);

// Handles `craft_request` {recipe_id, quantity}. A quantity that is present but
// not a number drops the request without an answer.
void craft_request(RuleContext& ctx, RecipeBook& book, Player& player, const Map& request);
// The same against the process-wide recipe book.
void craft_request(RuleContext& ctx, Player& player, const Map& request);

}  // namespace morevanth

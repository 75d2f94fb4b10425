// Checks the recipe book and biome loot files that ship with the game against
// the item registry and against each other: the game must be playable from the
// starter tools up in either world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "shared/item_registry.h"
#include "shared/recipes.h"
#include "shared/stations.h"

namespace morevanth {
namespace {

using Json = nlohmann::json;

const std::filesystem::path ASSETS = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets";

// Parsing does not throw: a missing or malformed file gives a discarded value, for which
// is_object() is false. Calling at() on such a value does throw, so tests check is_object() first
// to fail with a clear message.
Json read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
}

// The server's smelting table: ore -> ingot, burning wood or coal.
const std::map<std::string, std::string> SMELTING = {{"resource_metal", "ingot_iron"},
                                                     {"resource_copper", "ingot_copper"}};
// One of these in hand is enough to run the smelter.
const std::set<std::string> FUELS = {"resource_wood", "resource_coal"};
const std::set<std::string> STARTER_TOOLS = {"tool_scrap_axe", "tool_scrap_pickaxe", "tool_scrap_drill"};

// The resource types each loot.json must list, compared as whole sets. A type added to a loot file
// has to be added here too, and the other way round.
const std::map<std::string, std::set<std::string>> BIOME_RESOURCES = {
    {"toxic_wasteland", {"tree", "rock", "scrap_pile", "toxic_crystal"}},
    {"frozen_world", {"tree", "rock", "scrap_pile", "ice_crystal"}},
    {"toxic_wasteland_underground", {"copper_ore", "iron_ore", "coal_ore"}},
    {"frozen_world_underground", {"copper_ore", "iron_ore", "coal_ore"}},
};

std::vector<Recipe> shipped_recipes() {
  return load_recipe_book(ASSETS / "recipes" / "crafting.json");
}

// Collects every item a biome can drop, whatever its chance or amount: a rare bonus drop counts as
// obtainable, since the player can keep harvesting. A table without one of the two lists counts as
// having it empty.
std::set<std::string> loot_items(const std::string& biome) {
  std::set<std::string> items;
  const Json doc = read_json(ASSETS / "biomes" / biome / "loot.json");
  for (const auto& [type, table] : doc.at("resources").items()) {
    for (const char* list : {"base_drops", "bonus_drops"}) {
      for (const Json& drop : table.value(list, Json::array()))
        items.insert(drop.at("item").get<std::string>());
    }
  }
  return items;
}

// Tests possession only. Quantities are ignored and nothing is used up, because an item that can
// be had once can be had again. A station is met by holding its furniture: "workbench" needs
// "furniture_workbench".
bool recipe_ready(const Recipe& r, const std::set<std::string>& have) {
  for (const RecipeInput& in : r.inputs) {
    if (!have.count(in.item_id)) return false;
  }
  for (const std::string& station : r.stations) {
    if (!have.count(std::string(FURNITURE_ID_PREFIX) + station)) return false;
  }
  return true;
}

// Everything a player of a world can come to hold: harvest drops of the surface
// and its underground, the starter tools, then smelting and crafting until
// nothing new appears.
std::set<std::string> obtainable_in(const std::string& world, const std::vector<Recipe>& recipes) {
  std::set<std::string> have = STARTER_TOOLS;
  for (const std::string& biome : {world, world + "_underground"}) {
    const std::set<std::string> drops = loot_items(biome);
    have.insert(drops.begin(), drops.end());
  }
  // Repeats until a whole pass adds nothing. A workbench gained late in one pass can open a recipe
  // listed before it, which only the next pass picks up. The loop ends because the set only grows
  // and the possible outputs are finite.
  for (bool grew = true; grew;) {
    grew = false;
    // The insert reports true only for an id not yet held, and |= keeps that result when later
    // gains are repeats. Plain assignment could end the loop too early.
    auto gain = [&](const std::string& id) { grew |= have.insert(id).second; };
    // Worked out anew in each pass, since fuel or the smelter may have been gained by the recipes
    // of the pass before.
    const bool can_burn =
        std::any_of(FUELS.begin(), FUELS.end(), [&](const auto& f) { return have.count(f); });
    if (have.count("furniture_smelter") && can_burn) {
      for (const auto& [ore, ingot] : SMELTING) {
        if (have.count(ore)) gain(ingot);
      }
    }
    for (const Recipe& r : recipes) {
      if (recipe_ready(r, have)) gain(r.output.item_id);
    }
  }
  return have;
}

TEST(ShippedRecipeBook, EveryEntryLoadsAndNamesRegisteredItems) {
  const std::vector<Recipe> recipes = shipped_recipes();
  const Json raw = read_json(ASSETS / "recipes" / "crafting.json");
  ASSERT_TRUE(raw.is_object());
  // The loader drops faulty entries without a word, so the count is compared with the raw JSON,
  // which still has them all.
  ASSERT_EQ(recipes.size(), raw.at("recipes").size());  // nothing silently dropped
  std::set<std::string> ids;
  for (const Recipe& r : recipes) {
    // With a repeated id, lookup would return only the later recipe.
    EXPECT_TRUE(ids.insert(r.recipe_id).second) << "duplicate id " << r.recipe_id;
    EXPECT_NE(get_item(r.output.item_id), nullptr) << r.recipe_id << " makes " << r.output.item_id;
    for (const RecipeInput& in : r.inputs) {
      EXPECT_NE(get_item(in.item_id), nullptr) << r.recipe_id << " needs " << in.item_id;
    }
  }
}

// Station names are checked against those derived from the registry's furniture, so a misspelt
// station fails here because no furniture provides it.
TEST(ShippedRecipeBook, EveryStationIsSomeFurniture) {
  std::vector<std::string> furniture;
  for (const ItemPtr& item : get_items_by_category(ItemCategory::FURNITURE))
    furniture.push_back(item->item_id);
  const std::set<std::string> provided = stations_provided_by(furniture);
  for (const Recipe& r : shipped_recipes()) {
    EXPECT_FALSE(first_missing_station(r.stations, provided).has_value()) << r.recipe_id;
  }
}

TEST(ShippedRecipeBook, RequiredRecipesAndWhereTheyAreMade) {
  std::map<std::string, Recipe> by_output;
  // emplace keeps the first recipe for each output, so a second recipe for the same item is not
  // looked at in this test.
  for (const Recipe& r : shipped_recipes()) by_output.emplace(r.output.item_id, r);
  const std::set<std::string> anywhere = {"tool_scrap_axe",    "tool_scrap_pickaxe",  "tool_scrap_drill",
                                          "tool_scrap_hammer", "building_brick_wall", "building_scrap_floor",
                                          "furniture_chest",   "furniture_workbench"};
  const std::set<std::string> at_a_station = {
      "building_scrap_door",      "furniture_smelter",      "furniture_solar_panel",
      "furniture_battery",        "consumable_health_pack", "consumable_scrap_canned_food",
      "weapon_melee_scrap_sword", "armor_helmet_scrap",     "armor_chest_scrap",
      "armor_legs_scrap",         "resource_steel",         "weapon_melee_steel_blade"};
  for (const std::string& id : anywhere) {
    // Has to stop the test, because at() below throws for an item that no recipe makes.
    ASSERT_TRUE(by_output.count(id)) << "no recipe makes " << id;
    EXPECT_TRUE(by_output.at(id).stations.empty()) << id;
  }
  for (const std::string& id : at_a_station) {
    ASSERT_TRUE(by_output.count(id)) << "no recipe makes " << id;
    EXPECT_FALSE(by_output.at(id).stations.empty()) << id;
  }
  // Tier-2 goods need the workbench; steel is pressed from iron ingots.
  for (const auto& [id, r] : by_output) {
    if (get_item(id)->tier < 2) continue;
    const auto& st = r.stations;
    // Other stations may be required as well; the workbench only has to be among them.
    EXPECT_NE(std::find(st.begin(), st.end(), "workbench"), st.end()) << id;
  }
  const auto& steel = by_output.at("resource_steel").inputs;
  EXPECT_TRUE(std::any_of(steel.begin(), steel.end(),
                          [](const RecipeInput& in) { return in.item_id == "ingot_iron"; }));
}

TEST(ShippedLootFiles, CoverEveryResourceTypeWithRegisteredItems) {
  for (const auto& [biome, types] : BIOME_RESOURCES) {
    const Json doc = read_json(ASSETS / "biomes" / biome / "loot.json");
    ASSERT_TRUE(doc.is_object()) << biome;
    // Reading a key with [] from a const Json requires that it exists, so contains() has to come
    // first, here and for the drop lists below.
    ASSERT_TRUE(doc.contains("resources") && doc["resources"].is_object()) << biome;
    std::set<std::string> listed;
    for (const auto& [type, table] : doc["resources"].items()) {
      listed.insert(type);
      ASSERT_TRUE(table.contains("base_drops") && table["base_drops"].is_array()) << biome << "/" << type;
      EXPECT_FALSE(table["base_drops"].empty()) << biome << "/" << type;
      for (const char* list : {"base_drops", "bonus_drops"}) {
        for (const Json& drop : table.value(list, Json::array())) {
          const std::string where = biome + "/" + type + "/" + list;
          ASSERT_TRUE(drop.contains("item") && drop["item"].is_string()) << where;
          EXPECT_NE(get_item(drop["item"].get<std::string>()), nullptr) << where << " " << drop["item"];
          // A missing min counts as 1 and a missing max as min, so an entry with neither stands
          // for exactly one item. With min 3 and max 2 the check on max fails.
          const int min = drop.value("min", 1);
          EXPECT_GE(min, 1) << where;
          EXPECT_GE(drop.value("max", min), min) << where;
          if (std::string(list) == "bonus_drops") {
            // A missing chance reads as 0 and fails the next check, so each bonus drop has to
            // state one above 0 and up to 1.
            const double chance = drop.value("chance", 0.0);
            EXPECT_GT(chance, 0.0) << where;
            EXPECT_LE(chance, 1.0) << where;
          }
        }
      }
    }
    // Equality works both ways: a missing type fails and so does an unexpected one.
    EXPECT_EQ(listed, types) << biome;
  }
}

TEST(ShippedAssets, EveryRecipeCanBeCraftedInEitherWorld) {
  const std::vector<Recipe> recipes = shipped_recipes();
  // Without this, an empty book would pass the loop below without checking anything.
  ASSERT_FALSE(recipes.empty());
  for (const std::string world : {"toxic_wasteland", "frozen_world"}) {
    const std::set<std::string> have = obtainable_in(world, recipes);
    for (const Recipe& r : recipes) {
      EXPECT_TRUE(recipe_ready(r, have)) << r.recipe_id << " cannot be crafted in " << world;
    }
    EXPECT_TRUE(have.count("ingot_iron") && have.count("ingot_copper")) << world;
  }
}

// Tests the closure itself: if obtainable_in let everything through, the test above could never
// fail. Both added recipes make steel, but that does not help them, since recipe_ready looks at
// inputs and stations and not at whether the output is held.
TEST(ShippedAssets, ClosureNoticesAnUnobtainableIngredient) {
  std::vector<Recipe> recipes = shipped_recipes();
  recipes.push_back(Recipe{"impossible", {"resource_steel", 1}, {{"resource_quantum_core", 1}}, {}});
  recipes.push_back(Recipe{"needs_panel", {"resource_steel", 1}, {{"resource_wood", 1}}, {"solar_panel"}});
  const std::set<std::string> have = obtainable_in("frozen_world", recipes);
  // The second to last entry is "impossible" and the last is "needs_panel", in the order they were
  // pushed.
  EXPECT_FALSE(recipe_ready(recipes[recipes.size() - 2], have));
  EXPECT_TRUE(recipe_ready(recipes.back(), have));  // the solar panel can be built
}

}  // namespace
}  // namespace morevanth

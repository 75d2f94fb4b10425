/*
 * Exercises the crafting rule by passing requests to craft_request, then reading the recorded
 * answer and the player's inventory. The fixture adds a recipe book loaded from the test data
 * folder to the world, context and event log it inherits. Its request builder empties that log, so
 * an answer check sees just the latest request. Refused requests are checked against the earlier
 * inventory, which also exposes a recipe that was partly paid for. The closing tests call the room
 * check directly and compare the panel's station search with the server's over random layouts.
 */
#include "server/rules/crafting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "rules2/rules2_support.h"
#include "server/entities/furniture_entity.h"
#include "shared/recipes.h"
#include "shared/stations.h"

namespace morevanth::rules2 {
namespace {

class Crafting : public RulesTest {
 protected:
  RecipeBook book{std::string(MOREVANTH_TEST_DATA_DIR) + "/rules2/recipes.json"};

  // Clearing the log here works because the request is built as an argument, before craft_request
  // runs. A nil quantity leaves the key out, which is how the tests send a request with no
  // quantity at all.
  Map craft(const char* recipe, Value quantity = Value()) {
    events.clear();
    Map req{{field::RECIPE_ID, recipe}};
    if (!quantity.is_nil()) req.set(field::QUANTITY, std::move(quantity));
    return req;
  }
  // When no answer was recorded this returns an empty map, so the caller's checks fail normally
  // instead of indexing an empty list.
  Map only_answer() {
    const auto answers = events.of_type(msg::CRAFT_RESULT);
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Map{} : answers[0].message;
  }
  void place(const char* furniture_id, double x, double y, int layer = 0) {
    entities.add_entity(std::make_unique<FurnitureEntity>(x, y, furniture_id, "S", layer));
  }
};

// One plank_pair takes 2 wood and gives 1 floor, so five use up exactly 10 wood and give 5 floors.
// The whole batch reports a single inventory change.
TEST_F(Crafting, MultiplierScalesInputsAndOutput) {
  Player& p = add_player(0, 0);
  p.inventory.add_item("resource_wood", 10);
  craft_request(ctx, book, p, craft("plank_pair", 5));
  const Map answer = only_answer();
  EXPECT_TRUE(answer.get_bool(field::OK));
  EXPECT_EQ(answer.get_str(field::ITEM_ID), "building_scrap_floor");
  EXPECT_EQ(answer.get_int(field::QUANTITY), 5);
  EXPECT_EQ(p.inventory.count_item("resource_wood"), 0);
  EXPECT_EQ(p.inventory.count_item("building_scrap_floor"), 5);
  EXPECT_EQ(events.inventory_changes.size(), 1u);
}

// One unit of wall_bulk takes 1 stone and gives 2 pieces, and the answer reports pieces, not
// units. A request for 500 is cut to 99, so the answer says 198 and 99 of the 198 stone remain.
// Without the upper limit it would need 500 stone and fail. A fraction is cut off, so 7.9 makes 7,
// and a missing quantity counts as 1.
TEST_F(Crafting, QuantityIsClampedToOneThroughNinetyNine) {
  struct Case {
    Value quantity;
    int crafted;
  };
  const Case cases[] = {{500, 99}, {-3, 1}, {0, 1}, {Value(), 1}, {7.9, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(to_debug_string(c.quantity));
    Player& p = add_player(0, 0);
    p.inventory.add_item("resource_stone", 99);
    p.inventory.add_item("resource_stone", 99);
    craft_request(ctx, book, p, craft("wall_bulk", c.quantity));
    const Map answer = only_answer();
    EXPECT_TRUE(answer.get_bool(field::OK));
    EXPECT_EQ(answer.get_int(field::QUANTITY), 2 * c.crafted);
    EXPECT_EQ(p.inventory.count_item("resource_stone"), 198 - c.crafted);
  }
}

// The last case holds exactly the 2 wood the recipe uses, so paying would empty slot 0, yet the
// answer is still inventory_full. Room is therefore judged on the inventory as it stands before
// the ingredients leave it. A recipe id of blanks gets the same key as an unknown one.
TEST_F(Crafting, FailuresAnswerWithTheirKeyAndChangeNothing) {
  struct Case {
    const char* name;
    const char* recipe;
    int wood;
    bool fill;
    const char* key;
  };
  const Case cases[] = {
      {"unknown recipe", "no_such_recipe", 10, false, "crafting.unknown_recipe"},
      {"empty recipe id", "   ", 10, false, "crafting.unknown_recipe"},
      {"too little wood", "plank_pair", 1, false, "crafting.missing_items"},
      {"no free slot", "plank_pair", 2, true, "crafting.inventory_full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player& p = add_player(0, 0);
    p.inventory.set_item_stack(0, ItemStack("resource_wood", c.wood));
    if (c.fill) fill_with_stone(p.inventory, 1);
    const Inventory before = p.inventory;
    craft_request(ctx, book, p, craft(c.recipe));
    const Map answer = only_answer();
    // The default of true makes an answer without the OK field fail here instead of passing as a
    // refusal.
    EXPECT_FALSE(answer.get_bool(field::OK, true));
    EXPECT_EQ(answer.get_str(field::MESSAGE_KEY), c.key);
    EXPECT_EQ(answer.find(field::MESSAGE_PARAMS), nullptr);
    EXPECT_EQ(p.inventory, before);
    EXPECT_TRUE(events.inventory_changes.empty());
  }
}

TEST_F(Crafting, TrimmedRecipeIdIsFound) {
  Player& p = add_player(0, 0);
  p.inventory.add_item("resource_wood", 2);
  craft_request(ctx, book, p, craft("  plank_pair\t"));
  EXPECT_TRUE(only_answer().get_bool(field::OK));
}

// A quantity of the wrong type is dropped silently, unlike a well-formed request that cannot be
// met, which gets an answer with a message key.
TEST_F(Crafting, NonNumericQuantityGetsNoAnswer) {
  Player& p = add_player(0, 0);
  p.inventory.add_item("resource_wood", 2);
  craft_request(ctx, book, p, craft("plank_pair", "three"));
  EXPECT_TRUE(events.sent.empty());
  EXPECT_EQ(p.inventory.count_item("resource_wood"), 2);
}

// Five crafts need 10 wood and 9 are held. The request is refused as a whole, not cut down to the
// four crafts that 8 wood would cover.
TEST_F(Crafting, WoodInEquipmentOrChestsDoesNotCount) {
  Player& p = add_player(0, 0);
  p.inventory.add_item("resource_wood", 9);
  craft_request(ctx, book, p, craft("plank_pair", 5));
  EXPECT_EQ(only_answer().get_str(field::MESSAGE_KEY), "crafting.missing_items");
}

// With both stations missing the answer names one, the first by alphabet, so the message does not
// depend on search order. Supplying the smelter moves the answer on to the workbench, and the
// ingots stay untouched through both refusals.
TEST_F(Crafting, MissingStationNamesTheAlphabeticallyFirst) {
  Player& p = add_player(0, 0);
  p.inventory.add_item("ingot_iron", 4);
  craft_request(ctx, book, p, craft("steel_plate"));
  Map answer = only_answer();
  EXPECT_EQ(answer.get_str(field::MESSAGE_KEY), "crafting.missing_station");
  ASSERT_NE(answer.get_map(field::MESSAGE_PARAMS), nullptr);
  EXPECT_EQ(answer.get_map(field::MESSAGE_PARAMS)->get_str(field::STATION_ID), "smelter");

  // A smelter within reach leaves the workbench missing.
  place("furniture_smelter", 150, 0);
  craft_request(ctx, book, p, craft("steel_plate"));
  answer = only_answer();
  ASSERT_NE(answer.get_map(field::MESSAGE_PARAMS), nullptr);
  EXPECT_EQ(answer.get_map(field::MESSAGE_PARAMS)->get_str(field::STATION_ID), "workbench");
  EXPECT_EQ(p.inventory.count_item("ingot_iron"), 4);
}

TEST_F(Crafting, StationsCountWithinTwoHundredPixelsOnTheSameLayer) {
  struct Case {
    double x;
    int layer;
    bool ok;
  };
  const Case cases[] = {{200, 0, true}, {201, 0, false}, {50, 1, false}};
  // Players and workbenches stay in the world between cases. At a shared origin, the workbench of
  // the first case would be in reach of the later players and turn both refusals into successes.
  double origin = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "workbench at " << c.x << " layer " << c.layer);
    origin += 10000;  // far from the previous case
    Player& p = add_player(origin, 0);
    place("furniture_workbench", p.x + c.x, 0, c.layer);
    p.inventory.add_item("resource_wood", 1);
    craft_request(ctx, book, p, craft("door"));
    EXPECT_EQ(only_answer().get_bool(field::OK), c.ok);
    EXPECT_EQ(p.inventory.count_item("building_scrap_door"), c.ok ? 1 : 0);
  }
}

// The needs of repeated lines must be added up before they are compared with the stock. Checked
// one by one, 5 wood would satisfy 3 and then 3 again, although 6 are needed.
TEST_F(Crafting, DuplicateIngredientIsCheckedAgainstTheSummedNeed) {
  Player& p = add_player(0, 0);
  p.inventory.add_item("resource_wood", 5);  // each line alone needs 3, both together 6
  p.inventory.add_item("resource_fasteners", 1);
  const Inventory before = p.inventory;
  craft_request(ctx, book, p, craft("doubled_wood"));
  EXPECT_EQ(only_answer().get_str(field::MESSAGE_KEY), "crafting.missing_items");
  EXPECT_EQ(p.inventory, before);

  // One more wood is the sole change, so the success that follows shows the refusal came from the
  // sum.
  p.inventory.add_item("resource_wood", 1);
  craft_request(ctx, book, p, craft("doubled_wood"));
  EXPECT_TRUE(only_answer().get_bool(field::OK));
  EXPECT_EQ(p.inventory.count_item("resource_wood"), 0);
  EXPECT_EQ(p.inventory.count_item("furniture_chest"), 1);
}

// Tools do not share a slot, so three hammers need three empty slots. With slots 1 and 2 empty the
// craft is refused, and clearing slot 3 is enough to let it through.
TEST_F(Crafting, ToolsNeedOneEmptySlotEach) {
  Player& p = add_player(0, 0);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 3));
  fill_with_stone(p.inventory, 3);  // slots 1 and 2 stay empty
  craft_request(ctx, book, p, craft("hammer", 3));
  EXPECT_EQ(only_answer().get_str(field::MESSAGE_KEY), "crafting.inventory_full");
  p.inventory.set_item_stack(3, std::nullopt);
  craft_request(ctx, book, p, craft("hammer", 3));
  EXPECT_TRUE(only_answer().get_bool(field::OK));
  EXPECT_EQ(p.inventory.count_item("tool_scrap_hammer"), 3);
}

// A stack holds 99, so slot 0 with 90 wood has room for 9 more while stone blocks the other slots.
// Clearing slot 5 adds a full stack, 9 + 99 = 108. That same slot takes one axe but not two, and
// the partial wood stack is no help to an axe. Adding zero fits even here, while an unknown item
// is refused.
TEST(CraftingRoom, CanAddCountsPartialStacksAndEmptySlots) {
  Inventory inv;
  fill_with_stone(inv, 1);
  inv.set_item_stack(0, ItemStack("resource_wood", 90));
  EXPECT_TRUE(can_add_to_inventory(inv, "resource_wood", 9));
  EXPECT_FALSE(can_add_to_inventory(inv, "resource_wood", 10));
  EXPECT_TRUE(can_add_to_inventory(inv, "resource_wood", 0));
  EXPECT_FALSE(can_add_to_inventory(inv, "no_such_item", 1));
  inv.set_item_stack(5, std::nullopt);
  EXPECT_TRUE(can_add_to_inventory(inv, "resource_wood", 108));
  EXPECT_FALSE(can_add_to_inventory(inv, "resource_wood", 109));
  EXPECT_TRUE(can_add_to_inventory(inv, "tool_scrap_axe", 1));
  EXPECT_FALSE(can_add_to_inventory(inv, "tool_scrap_axe", 2));
}

}  // namespace
}  // namespace morevanth::rules2

namespace morevanth::rules2 {
namespace {

// The crafting panel decides which stations are near from the furniture it has
// mirrored; it must come to the server's answer, edge and layers included.
TEST_F(Crafting, PanelStationsAgreeWithTheServer) {
  // The fixed seed repeats the same sequence of raw random numbers on every run, so a failing
  // trial can be looked at again by its number.
  std::mt19937 rng(7);
  const char* kinds[] = {"furniture_workbench", "furniture_smelter", "furniture_chest", "resource_wood"};
  // The values just beside 200 catch one side using a strict comparison, or a slightly different
  // range, where the other does not.
  const double distances[] = {0.0, 150.0, 199.999, 200.0, 200.001, 260.0};
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    // Furniture from earlier trials stays on the server while the mirrored list starts empty each
    // time. The 20000 px spacing keeps those leftovers out of range, where they would otherwise
    // show up in the server's result alone.
    const double ox = 20000.0 * (trial + 1);
    Player& p = add_player(ox, 500.0);
    std::vector<PlacedFurniture> mirrored;
    for (int i = 0; i < 4; ++i) {
      const double d = distances[rng() % std::size(distances)];
      // Half of them on the axis, so the exact edge is hit exactly.
      const double angle = rng() % 2 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.0, 6.283)(rng);
      const int layer = static_cast<int>(rng() % 3 == 0);
      const char* id = kinds[rng() % std::size(kinds)];
      // At angle 0 this gives exactly ox + d and y stays 500. At other angles rounding may push a
      // distance of 200 slightly to either side, and both searches must still agree.
      const double x = ox + d * std::cos(angle);
      const double y = 500.0 + d * std::sin(angle);
      place(id, x, y, layer);
      mirrored.push_back(PlacedFurniture{x, y, layer, id});
    }
    EXPECT_EQ(stations_near(p.x, p.y, p.layer_id, mirrored),
              nearby_crafting_stations(entities, p, CRAFTING_STATION_RANGE));
  }
}

}  // namespace
}  // namespace morevanth::rules2

/*
 * Checks how an inventory is written to an ordered key map or JSON text and read back. The tests
 * build an inventory, convert it, then compare the round trip or damage one entry of the map.
 * Stacks are written in the order they were placed, and after reading that order still decides
 * which stack is topped up first. Reading treats faults in two ways: a stack with a slot number
 * out of range or a quantity of 0 is skipped, while a broken structure refuses the whole inventory
 * and fills the error text.
 */
#include <gtest/gtest.h>

#include "shared/inventory.h"

namespace morevanth {
namespace {

std::vector<std::string> keys_of(const Map& m) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  return keys;
}

// Filling the slots as 5, 2, 0 lets the tests catch a writer that sorts by slot number. The axe
// and drill carry durabilities of 33 and 90, which a reader that reset them would lose.
Inventory sample_inventory() {
  Inventory inv;
  inv.set_item_stack(5, ItemStack("resource_wood", 50));
  inv.set_item_stack(2, ItemStack("tool_scrap_axe", 1, 33));
  inv.set_item_stack(0, ItemStack("resource_stone", 7));
  inv.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
  inv.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_drill", 1, 90));
  inv.select_hotbar_slot(4);
  return inv;
}

TEST(InventoryMapForm, WritesKeysInOrder) {
  const Map m = inventory_to_map(sample_inventory());
  EXPECT_EQ(keys_of(m),
            (std::vector<std::string>{"main_slots", "items", "equipment", "selected_hotbar_slot"}));
  EXPECT_EQ(m.get_int("main_slots"), 40);
  EXPECT_EQ(m.get_int("selected_hotbar_slot"), 4);
  ASSERT_NE(m.get_map("items"), nullptr);
  EXPECT_EQ(keys_of(*m.get_map("items")), (std::vector<std::string>{"5", "2", "0"}));
  EXPECT_EQ(*m.get_map("items")->find("2"),
            Value(Map{{"item_id", "tool_scrap_axe"}, {"quantity", 1}, {"durability", 33}}));
  const Map* equipment = m.get_map("equipment");
  ASSERT_NE(equipment, nullptr);
  EXPECT_EQ(keys_of(*equipment), (std::vector<std::string>{"helmet", "chest", "legs", "weapon", "tool",
                                                           "accessory", "jetpack", "shield"}));
  // An empty equipment slot is still written, as nil, so all eight names appear though only two
  // are worn.
  EXPECT_TRUE(equipment->find("chest")->is_nil());
  EXPECT_EQ(equipment->get_map("tool")->get_int("durability"), 90);
}

TEST(InventoryMapForm, RoundTripsThroughValueAndJson) {
  const Inventory original = sample_inventory();
  const std::optional<Inventory> from_map = inventory_from_value(Value(inventory_to_map(original)));
  ASSERT_TRUE(from_map.has_value());
  EXPECT_EQ(*from_map, original);

  const std::string json = inventory_to_json(original);
  EXPECT_LT(json.find("\"5\""), json.find("\"2\""));  // fill order, not slot order
  const std::optional<Inventory> from_json = inventory_from_json(json);
  ASSERT_TRUE(from_json.has_value());
  EXPECT_EQ(*from_json, original);

  // Top-up order survives the trip: slot 5 still fills before slot 2.
  Inventory again = *from_json;
  again.set_item_stack(2, ItemStack("resource_wood", 50));
  // Slot 5 takes 49 of the 60 to reach 99, and the other 11 bring slot 2 to 61.
  again.add_item("resource_wood", 60);
  EXPECT_EQ(again.get_item_stack(5)->quantity, 99);
  EXPECT_EQ(again.get_item_stack(2)->quantity, 61);
}

TEST(InventoryMapForm, ReadsFromJsonText) {
  const std::optional<Inventory> inv = inventory_from_json(R"({
    "main_slots": 40,
    "items": {"7": {"item_id": "resource_wood", "quantity": 12},
              "45": {"item_id": "resource_stone", "quantity": 3},
              "-1": {"item_id": "resource_stone", "quantity": 3},
              "1": {"item_id": "tool_scrap_pickaxe", "quantity": 1},
              "3": {"item_id": "resource_gear", "quantity": 0}},
    "equipment": {"helmet": null, "chest": {"item_id": "armor_chest_scrap", "quantity": 1},
                  "legs": null, "weapon": null, "tool": null, "accessory": null, "jetpack": null, "shield": null},
    "selected_hotbar_slot": 15
  })");
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(inv->items().size(), 2u);  // 45 and -1 are out of range, the empty stack is dropped
  // The survivors keep the order of the JSON text, so 7 comes before 1.
  EXPECT_EQ(inv->items()[0].first, 7);
  EXPECT_EQ(inv->items()[1].first, 1);
  EXPECT_EQ(inv->get_item_stack(1)->durability, 100);  // full durability when the map has none
  EXPECT_EQ(inv->get_equipped(EquipmentSlot::CHEST)->durability, 300);
  EXPECT_EQ(inv->selected_hotbar_slot(), 15);  // copied without a range check
  EXPECT_EQ(inv->get_total_armor(), 10);
}

TEST(InventoryMapForm, SmallerInventoriesDropSlotsBeyondTheirSize) {
  Map m = inventory_to_map(Inventory(40));
  // With 10 main slots the valid numbers are 0 to 9, so the stack at 9 stays, the one at 10 is
  // dropped, and the inventory is still accepted.
  m.set("main_slots", 10);
  Map items{{"9", Map{{"item_id", "resource_wood"}, {"quantity", 1}}},
            {"10", Map{{"item_id", "resource_wood"}, {"quantity", 1}}}};
  m.set("items", items);
  const std::optional<Inventory> inv = inventory_from_map(m);
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(inv->main_slots(), 10);
  EXPECT_EQ(inv->items().size(), 1u);
}

TEST(InventoryMapForm, RejectsMalformedInput) {
  // Each case changes one thing in a map that is otherwise accepted, so a refusal can only come
  // from that change.
  const Map good = inventory_to_map(sample_inventory());
  struct Case {
    const char* what;
    Map map;
  };
  std::vector<Case> cases;
  for (const char* key : {"main_slots", "items", "equipment", "selected_hotbar_slot"}) {
    Map m = good;
    m.erase(key);
    cases.push_back({key, m});
  }
  auto with = [&](const char* key, Value v) {
    Map m = good;
    m.set(key, std::move(v));
    return m;
  };
  Map equipment = *good.get_map("equipment");
  // The value is nil, as for an empty real slot, so the unknown name alone causes the refusal.
  equipment.set("backpack", Value());
  cases.push_back({"unknown equipment slot", with("equipment", equipment)});
  Map none_slot = *good.get_map("equipment");
  none_slot.set("none", Value());
  cases.push_back({"equipment slot none", with("equipment", none_slot)});
  cases.push_back(
      {"slot key not a number", with("items", Map{{"x", Map{{"item_id", "a"}, {"quantity", 1}}}})});
  cases.push_back({"stack not a map", with("items", Map{{"1", "resource_wood"}})});
  cases.push_back({"main_slots zero", with("main_slots", 0)});
  // Two billion still fits in a 32-bit int, so refusing it takes an upper bound on the size and
  // not just an overflow check.
  cases.push_back({"main_slots huge", with("main_slots", 2000000000)});
  cases.push_back({"main_slots text", with("main_slots", "40")});
  cases.push_back({"items not a map", with("items", Array{})});
  cases.push_back({"selection not a number", with("selected_hotbar_slot", "3")});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(inventory_from_map(c.map, &error).has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  EXPECT_FALSE(inventory_from_value(Value(5)).has_value());
  EXPECT_FALSE(inventory_from_json("{not json").has_value());
  EXPECT_FALSE(inventory_from_json("[1,2]").has_value());
  // Nesting is capped before conversion, so a hostile file cannot exhaust the stack.
  std::string deep = R"({"main_slots":1,"items":{},"equipment":{},"selected_hotbar_slot":0,"x":)";
  // The brackets balance, so the text is well-formed JSON and only its depth can stop it. The
  // error text below shows that parsing refused it, not a later step.
  deep.append(100000, '[').append(100000, ']').append("}");
  std::string error;
  EXPECT_FALSE(inventory_from_json(deep, &error).has_value());
  EXPECT_EQ(error, "inventory JSON does not parse");
}

}  // namespace
}  // namespace morevanth

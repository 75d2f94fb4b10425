/*
 * Checks the item registry and the map form of an item. Built-in items are looked up by id, enum
 * value, category or tier, and the lists keep the order of registration. The registry is shared by
 * the whole process, so tests that replace a definition put the old one back, and the one that
 * adds an id does so in a child process. Lookups are remembered, so some tests ask both before and
 * after registering to see that no stale answer survives. The serialisation tests change only
 * copies and maps.
 */
#include "shared/item_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace morevanth {
namespace {

TEST(ItemRegistry, HoldsTheFortyFourItemsInDeclarationOrder) {
  const std::vector<ItemPtr> items = ITEM_REGISTRY.items();
  ASSERT_EQ(items.size(), 44u);
  EXPECT_EQ(ITEM_REGISTRY.size(), 44u);
  // The enum value doubles as the index: the first 44 ItemType values have to stay in step with
  // the order of registration, so an item inserted in only one of the two shifts the later pairs
  // apart.
  for (int i = 0; i < 44; ++i) {
    EXPECT_EQ(items[static_cast<std::size_t>(i)]->item_id, item_type_id(static_cast<ItemType>(i))) << i;
  }
  EXPECT_EQ(items.front()->item_id, "resource_wood");
  EXPECT_EQ(items.back()->item_id, "weapon_melee_steel_blade");
}

// These ids have an enum value and a text that convert both ways, yet no item behind them, so
// callers must expect null even for a declared ItemType.
TEST(ItemRegistry, DeclaredButUndefinedIdsFindNothing) {
  for (ItemType t :
       {ItemType::RESOURCE_ALIEN_ALLOY, ItemType::RESOURCE_QUANTUM_CORE, ItemType::WEAPON_MELEE_PLASMA_SWORD,
        ItemType::WEAPON_RANGED_PISTOL, ItemType::WEAPON_RANGED_RIFLE, ItemType::WEAPON_RANGED_SHOTGUN,
        ItemType::CONSUMABLE_ENERGY_CELL}) {
    EXPECT_EQ(get_item(t), nullptr) << item_type_id(t);
    EXPECT_EQ(item_type_from_id(item_type_id(t)), t);
  }
  EXPECT_EQ(get_item("weapon_ranged_pistol"), nullptr);
  EXPECT_EQ(get_item(""), nullptr);
  EXPECT_FALSE(item_type_from_id("no_such_item").has_value());
}

TEST(ItemRegistry, TextsAreExact) {
  struct Case {
    const char* id;
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {"resource_metal", "Metal Ore", "Raw metal ore. Needs refining but valuable."},
      {"resource_coal", "Coal",
       "Black combustible rock. Burns hot and long\u2014essential for smelting and fuel."},
      {"furniture_chest", "Storage Chest", "Basic storage container. Holds 20 slots."},
      {"consumable_scrap_canned_food", "Scrap Canned Food",
       "Old canned food with questionable contents found in scrap. Restores 10-30% hunger."},
      {"weapon_melee_scrap_sword", "Scrap Sword", "A blade made from sharp scrap metal. Better than fists!"},
      {"resource_steel", "Steel Plate", "Refined steel. Much stronger than scrap."},
  };
  for (const Case& c : cases) {
    const ItemPtr item = get_item(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->name, c.name);
    EXPECT_EQ(item->description, c.description);
  }
}

TEST(ItemRegistry, StatsSlotsAndStackSizes) {
  struct Case {
    const char* id;
    ItemCategory category;
    int stack;
    EquipmentSlot slot;
    int tier;
    // Fields not named in a row keep their defaults, and the whole block is compared, so a stray
    // value such as armor on a tool fails too.
    ItemStats stats;
  };
  const Case cases[] = {
      {"tool_scrap_pickaxe",
       ItemCategory::TOOL,
       1,
       EquipmentSlot::TOOL,
       1,
       {.mining_speed = 1.0, .durability = 100, .max_durability = 100, .range = 1.5}},
      {"tool_scrap_axe",
       ItemCategory::TOOL,
       1,
       EquipmentSlot::TOOL,
       1,
       {.mining_speed = 1.2, .durability = 100, .max_durability = 100, .range = 1.5}},
      {"tool_scrap_drill",
       ItemCategory::TOOL,
       1,
       EquipmentSlot::TOOL,
       1,
       {.mining_speed = 0.0, .durability = 120, .max_durability = 120, .range = 1.5}},
      {"tool_scrap_hammer",
       ItemCategory::TOOL,
       1,
       EquipmentSlot::TOOL,
       1,
       {.mining_speed = 0.0, .durability = 120, .max_durability = 120, .range = 1.5}},
      {"weapon_melee_scrap_sword",
       ItemCategory::WEAPON,
       1,
       EquipmentSlot::WEAPON,
       1,
       {.damage = 15, .attack_speed = 1.2, .durability = 150, .max_durability = 150, .range = 2.0}},
      {"armor_helmet_scrap",
       ItemCategory::ARMOR,
       1,
       EquipmentSlot::HELMET,
       1,
       {.armor = 5, .durability = 200, .max_durability = 200}},
      {"armor_chest_scrap",
       ItemCategory::ARMOR,
       1,
       EquipmentSlot::CHEST,
       1,
       {.armor = 10, .durability = 300, .max_durability = 300}},
      {"armor_legs_scrap",
       ItemCategory::ARMOR,
       1,
       EquipmentSlot::LEGS,
       1,
       {.armor = 8, .durability = 250, .max_durability = 250}},
      {"weapon_melee_steel_blade",
       ItemCategory::WEAPON,
       1,
       EquipmentSlot::WEAPON,
       2,
       {.damage = 35, .attack_speed = 1.5, .durability = 300, .max_durability = 300, .range = 2.5}},
  };
  for (const Case& c : cases) {
    const ItemPtr item = get_item(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->category, c.category) << c.id;
    EXPECT_EQ(item->stack_size, c.stack) << c.id;
    EXPECT_EQ(item->equipment_slot, c.slot) << c.id;
    EXPECT_EQ(item->tier, c.tier) << c.id;
    ASSERT_TRUE(item->stats.has_value()) << c.id;
    EXPECT_EQ(*item->stats, c.stats) << c.id;
  }
  // Categories without a stat block keep none; consumables stack to 20.
  for (const char* id :
       {"resource_wood", "building_brick_wall", "furniture_smelter", "consumable_health_pack"}) {
    EXPECT_FALSE(get_item(id)->stats.has_value()) << id;
    EXPECT_EQ(get_item(id)->equipment_slot, EquipmentSlot::NONE) << id;
  }
  EXPECT_EQ(get_item("consumable_health_pack")->stack_size, 20);
  EXPECT_EQ(get_item("consumable_scrap_canned_food")->stack_size, 20);
  EXPECT_EQ(get_item("resource_bulb")->stack_size, 99);
}

TEST(ItemRegistry, TileIdsAndIcons) {
  // Wall and floor share tile id 1 and the door has none, so a tile id cannot be used to find a
  // single item.
  EXPECT_EQ(get_item("building_brick_wall")->tile_id, 1);
  EXPECT_EQ(get_item("building_scrap_floor")->tile_id, 1);
  EXPECT_FALSE(get_item("building_scrap_door")->tile_id.has_value());
  EXPECT_FALSE(get_item("resource_wood")->tile_id.has_value());
  for (const ItemPtr& item : ITEM_REGISTRY.items()) {
    ASSERT_TRUE(item->sprite.has_value()) << item->item_id;
    EXPECT_EQ(*item->sprite, "assets/items/icons/" + item->item_id + ".png");
  }
}

TEST(ItemRegistry, QueriesByCategoryAndTierKeepRegistrationOrder) {
  std::vector<std::string> tools;
  for (const ItemPtr& item : get_items_by_category(ItemCategory::TOOL)) tools.push_back(item->item_id);
  EXPECT_EQ(tools, (std::vector<std::string>{"tool_scrap_pickaxe", "tool_scrap_axe", "tool_scrap_drill",
                                             "tool_scrap_hammer"}));
  std::vector<std::string> tier2;
  for (const ItemPtr& item : get_items_by_tier(2)) tier2.push_back(item->item_id);
  EXPECT_EQ(tier2, (std::vector<std::string>{"resource_steel", "resource_copper", "resource_coal",
                                             "ingot_iron", "ingot_copper", "weapon_melee_steel_blade"}));
  // These 38 and the six of tier 2 above make up all 44 items, which is why tier 3 is empty.
  EXPECT_EQ(get_items_by_tier(1).size(), 38u);
  EXPECT_EQ(get_items_by_category(ItemCategory::FURNITURE).size(), 5u);
  EXPECT_TRUE(get_items_by_tier(3).empty());
}

// Weapons and armour get a default stat block without asking for one; a resource gets none.
TEST(ItemRegistry, MakeItemGivesStatCategoriesADefaultBlock) {
  EXPECT_EQ(make_item("x", "X", "", ItemCategory::WEAPON).stats, ItemStats{});
  EXPECT_EQ(make_item("x", "X", "", ItemCategory::ARMOR).stats, ItemStats{});
  EXPECT_FALSE(make_item("x", "X", "", ItemCategory::RESOURCE).stats.has_value());
}

// Restores the built-in definition of an id when a test replaced it.
class RegistryRestore {
 public:
  // Looks the definition up before the test changes it, so this object must be created ahead of
  // the first register_item call.
  explicit RegistryRestore(std::string_view id) : saved_(get_item(id)) {}
  // Runs at the end of the test, also when a failed ASSERT leaves it early. An id that was unknown
  // at the start saved nothing, so nothing is put back for it.
  ~RegistryRestore() {
    if (saved_) register_item(*saved_);
  }

 private:
  ItemPtr saved_;
};

TEST(ItemRegistry, RegisteringAgainReplacesEvenAfterALookup) {
  RegistryRestore restore("resource_stone");
  // This lookup comes first so that the registry has a remembered answer to discard when the id is
  // registered again.
  const ItemPtr before = get_item("resource_stone");
  ASSERT_EQ(before->stack_size, 99);
  Item changed = *before;
  changed.stack_size = 7;
  register_item(changed);
  EXPECT_EQ(get_item("resource_stone")->stack_size, 7);
  EXPECT_EQ(before->stack_size, 99);                               // older pointers stay valid and unchanged
  EXPECT_EQ(ITEM_REGISTRY.items()[1]->item_id, "resource_stone");  // keeps its place
  EXPECT_EQ(ITEM_REGISTRY.size(), 44u);
}

// Adding a new id cannot be undone, so it runs in a child process.
TEST(ItemRegistry, AbsentAnswersAreForgottenOnRegister) {
  // The parent judges the child by its exit status, so all the conditions are folded into one flag
  // and turned into 0 or 1. The new item has to raise the count from 44 to 45 and stand last in
  // the order.
  EXPECT_EXIT(
      {
        const bool absent_first = get_item("test_only_gadget") == nullptr;  // remembered as absent
        register_item(make_item("test_only_gadget", "Gadget", "for tests", ItemCategory::RESOURCE, 5));
        const ItemPtr found = get_item("test_only_gadget");
        const bool ok = absent_first && found && found->stack_size == 5 && ITEM_REGISTRY.size() == 45 &&
                        ITEM_REGISTRY.items().back()->item_id == "test_only_gadget";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ItemRegistry, LookupsStayCorrectBeyondTheMemoCapacity) {
  // Each round asks for 600 unknown ids and then the 44 real ones. The second round repeats the
  // same questions, so answers must come out right whether they were remembered or pushed out in
  // between.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 600; ++i) EXPECT_EQ(get_item("unknown_" + std::to_string(i)), nullptr);
    for (int i = 0; i < 44; ++i) {
      const ItemPtr item = get_item(static_cast<ItemType>(i));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->item_id, item_type_id(static_cast<ItemType>(i)));
    }
  }
}

TEST(ItemRegistry, ConcurrentReadersSeeOldOrNewDefinitionWhileRegistering) {
  RegistryRestore restore("resource_rubber");
  const Item original = *get_item("resource_rubber");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    // The lambda captures stop and bad by reference, so the threads must be joined before those
    // two go out of scope.
    readers.emplace_back([&] {
      while (!stop.load()) {
        const ItemPtr item = get_item("resource_rubber");
        // 99 is the original size and 42 the replacement; null or another number means a reader
        // saw neither the old nor the new definition.
        if (!item || (item->stack_size != 99 && item->stack_size != 42)) bad.fetch_add(1);
        if (!get_item("resource_wood")) bad.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    Item changed = original;
    // The last round has i at 1999, which is odd, so the final definition has 99 again.
    changed.stack_size = (i % 2 == 0) ? 42 : 99;
    register_item(changed);
  }
  // The flag must be set before joining, as the readers loop until they see it and join would
  // otherwise wait forever.
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(get_item("resource_rubber")->stack_size, 99);
}

TEST(ItemSerialisation, MapFormRoundTrip) {
  const ItemPtr sword = get_item("weapon_melee_scrap_sword");
  const Map m = item_to_map(*sword);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"item_id", "name", "description", "category", "stack_size",
                                            "equipment_slot", "tier", "stats"}));
  EXPECT_EQ(m.get_str("category"), "weapon");
  EXPECT_EQ(m.get_str("equipment_slot"), "weapon");
  ASSERT_NE(m.get_map("stats"), nullptr);
  EXPECT_EQ(m.get_map("stats")->get_int("damage"), 15);
  // Seven entries are written although the stats table above sets just five for this sword, so
  // fields at their defaults are not left out.
  EXPECT_EQ(m.get_map("stats")->size(), 7u);
  EXPECT_FALSE(m.contains("sprite"));

  const std::optional<Item> back = item_from_map(m);
  ASSERT_TRUE(back.has_value());
  Item expected = *sword;
  // The map form leaves out the sprite, so the item read back differs from the registered one in
  // that field.
  expected.sprite.reset();
  EXPECT_EQ(*back, expected);

  EXPECT_FALSE(item_to_map(*get_item("resource_wood")).contains("stats"));
}

TEST(ItemSerialisation, ReadingDropsTileIdTakesSpriteAndNeedsKeys) {
  Map wall = item_to_map(*get_item("building_brick_wall"));
  // The sprite is added by hand because item_to_map does not write one, while item_from_map takes
  // it if it is there.
  wall.set("sprite", "icons/wall.png");
  const std::optional<Item> back = item_from_map(wall);
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->tile_id.has_value());
  EXPECT_EQ(back->sprite, "icons/wall.png");

  // Takes out one required key at a time. Stats and sprite are not in the list because an item can
  // be read without them.
  for (const char* key :
       {"item_id", "name", "description", "category", "stack_size", "equipment_slot", "tier"}) {
    Map broken = wall;
    broken.erase(key);
    std::string error;
    EXPECT_FALSE(item_from_map(broken, &error).has_value()) << key;
    EXPECT_FALSE(error.empty());
  }
  Map bad_category = wall;
  bad_category.set("category", "vehicle");
  EXPECT_FALSE(item_from_map(bad_category).has_value());
  Map bad_slot = wall;
  bad_slot.set("equipment_slot", "hat");
  EXPECT_FALSE(item_from_map(bad_slot).has_value());

  // A weapon read without stats still gets the default stat block.
  Map sword = item_to_map(*get_item("weapon_melee_scrap_sword"));
  sword.erase("stats");
  // The sword's own numbers, such as damage 15, are gone here; reading does not fetch them from
  // the registry by id.
  EXPECT_EQ(item_from_map(sword)->stats, ItemStats{});
}

TEST(ItemRegistry, ListingNamesCountAndTiers) {
  const std::string listing = item_registry_listing();
  EXPECT_NE(listing.find("Tier 1:"), std::string::npos);
  EXPECT_NE(listing.find("Tier 2:"), std::string::npos);
  EXPECT_NE(listing.find("Steel Blade (weapon) damage 35, armor 0"), std::string::npos);
}

}  // namespace
}  // namespace morevanth

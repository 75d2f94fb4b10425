// The chest clicks of the inventory panel handled by the server's own rules:
// each click's request moves what the click quantity promises (a right click
// half, Ctrl one, Shift up to ten, a plain click everything) in the direction
// the click means.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/view/overlay_model.h"
#include "client/view/recording_view_requests.h"
#include "inventory_server.h"
#include "shared/recipes.h"
#include "shipped_texts.h"

namespace morevanth {
namespace {

// Joins the client's overlay model to the test server without a network: a click records a
// request, the server handles it, and sync() copies the answer back. The server holds the truth
// and `state` is the client's copy, so each change has to end with a sync.
struct ChestAtHand : testing::ShippedTexts {
  testing::InventoryServer server;
  GameViewState state;
  RecordingViewRequests requests;
  OverlayModel model;
  std::int64_t chest = 0;

  ChestAtHand()
      : ShippedTexts("en"),
        model(texts(), load_recipe_book(std::filesystem::path(MOREVANTH_SOURCE_DIR) / RECIPE_BOOK_PATH)) {
    // The chest has to exist and be open on the server before a transfer is asked for, and its id
    // is what ties the two sides together from here on.
    chest = server.add_furniture("furniture_chest", 20.0, -30.0);
    server.handle(Map{{"type", "furniture_open"}, {"entity_id", chest}});
    // What the interaction rules do when the player opens the chest.
    state.panels.inventory_mode = "chest";
    // The panels' state names the open chest. It is set before the tab opens, and the chest
    // lookups below go through it.
    state.panels.active_furniture_id = chest;
    model.open_tab(state, OverlayTab::kInventory, &requests);
  }

  // Sets the server's side first and then copies it over, so the next click starts with both sides
  // equal.
  void give(const Inventory& inventory) {
    server.set_inventory(inventory);
    sync();
  }
  // The server's answers as the client applies them.
  void sync() {
    // The client's inventory is replaced before the model is told of it, and the chest's contents
    // follow, so the checks after a click see both halves of the transfer.
    state.inventory = server.inventory();
    model.inventory_replaced(state.inventory);
    model.inventory().apply_furniture_state(state.panels, chest, server.furniture_state(chest));
  }
  // A click on a slot; every request it sends goes to the server.
  void click(const ScreenRect& slot, int button, std::uint16_t modifiers = 0) {
    // Drops the requests of earlier clicks, so that actions[0] below is the one this click made.
    requests.actions.clear();
    model.mouse_press(state, slot.x + 25.0F, slot.y + 25.0F, button, modifiers, &requests);
    // A click must send exactly one request, and the check guards the actions[0] after it. A
    // failed ASSERT leaves only this helper; the calling test runs on and then sees unchanged
    // quantities.
    ASSERT_EQ(requests.action_types(), std::vector<std::string>{"furniture_transfer"});
    server.handle(requests.actions[0]);
    sync();
  }
  // Sums over all chest slots, since an item may lie in several stacks. Without a known chest
  // state the loop does not run and the total is 0.
  int in_chest(std::string_view item_id) {
    int total = 0;
    const Map* f = model.inventory().furniture_state(state.panels);
    for (int i = 0; f != nullptr && i < InventoryPanelLayout::kChestSlots; ++i) {
      const auto stack = furniture_slot_stack(*f, InventoryMode::kChest, i);
      if (stack && stack->item_id == item_id) total += stack->quantity;
    }
    return total;
  }
  // Returns the first slot that holds the item, or nothing if it is absent or the chest's state is
  // unknown.
  std::optional<int> chest_slot_of(std::string_view item_id) {
    const Map* f = model.inventory().furniture_state(state.panels);
    for (int i = 0; f != nullptr && i < InventoryPanelLayout::kChestSlots; ++i) {
      const auto stack = furniture_slot_stack(*f, InventoryMode::kChest, i);
      if (stack && stack->item_id == item_id) return i;
    }
    return std::nullopt;
  }
};

// The steps run on one chest and each starts from the result of the one before. Of 25 stones, Ctrl
// puts in 1 (1/24) and Shift 10 more (11/14). The right click takes back half of 11 rounded down,
// 5 (6/19), Shift takes the remaining 6 (0/25), and the plain click puts all 25 in. The two counts
// add up to 25 after each step, so nothing is lost or doubled.
TEST(FurnitureTransferWireTest, ChestClickQuantitiesAsTheServerMovesThem) {
  ChestAtHand h;
  Inventory inventory(PLAYER_MAIN_SLOTS);
  inventory.set_item_stack(11, ItemStack("resource_stone", 25));
  h.give(inventory);
  const InventoryPanelLayout& l = h.model.layouts().inventory;

  struct Step {
    const char* what;
    bool from_chest;
    int button;
    std::uint16_t modifiers;
    int chest_after, player_after;
  };
  const std::vector<Step> steps = {
      {"Ctrl: one into the chest", false, 1, kPanelModCtrl, 1, 24},
      {"Shift: ten more", false, 1, kPanelModShift, 11, 14},
      {"right: half of the 11 back", true, 3, 0, 6, 19},
      {"Shift from the chest: up to ten, here all six", true, 1, kPanelModShift, 0, 25},
      {"plain: the whole stack in", false, 1, 0, 25, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.from_chest) {
      const std::optional<int> slot = h.chest_slot_of("resource_stone");
      ASSERT_TRUE(slot.has_value());
      h.click(l.chest[static_cast<std::size_t>(*slot)], s.button, s.modifiers);
    } else {
      std::optional<int> from;
      // The slot is looked up anew at each step, because stones coming back from the chest need
      // not land in slot 11 where they began.
      for (int n = 0; n < PLAYER_MAIN_SLOTS && !from; ++n) {
        const ItemStack* st = h.state.inventory.get_item_stack(n);
        if (st != nullptr && st->item_id == "resource_stone") from = n;
      }
      ASSERT_TRUE(from.has_value());
      h.click(l.grid[static_cast<std::size_t>(*from)], s.button, s.modifiers);
    }
    EXPECT_EQ(h.in_chest("resource_stone"), s.chest_after);
    EXPECT_EQ(h.state.inventory.count_item("resource_stone"), s.player_after);
  }
}

}  // namespace
}  // namespace morevanth

// The overlay and the inventory panel without a window: where the panel, tabs,
// columns and slots lie, which slot is under a point, what a drag, a click on
// a chest or smelter slot and each key sends, and which tab shows after each key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/view/overlay_model.h"
#include "client/view/recording_view_requests.h"
#include "shared/inventory_moves.h"
#include "shared/recipes.h"
#include "shipped_texts.h"

namespace morevanth {
namespace {

ScreenRect rect(float x, float y, float w, float h) {
  return ScreenRect{x, y, w, h};
}

// One window size and where everything must lie in it. Rectangles are x, y, width and height with
// y growing upward, so y is the lower edge and top() is y plus height. Of the hotbar just x
// varies, its y is 20 at these sizes.
struct LayoutCase {
  int w, h;
  ScreenRect panel, content, close, tab0, list, detail;
  float grid0_x, grid0_y, hotbar_x;
};

TEST(OverlayLayoutTest, PanelColumnsAndGridFollowTheWindowSize) {
  // The numbers can be worked out by hand. At 1280 x 720 the panel takes 78 percent of the width
  // (998.4) and 72 percent of the height (518.4), cut to whole pixels and centred: 141 + 998 + 141
  // = 1280. The content starts 16 px inside it. The ten grid columns span 9 * 55 + 50 = 545 px, so
  // in the 598 px detail column they start at 509 + 26 = 535.
  const std::vector<LayoutCase> cases = {
      {1280, 720, rect(141, 101, 998, 518), rect(157, 117, 966, 432), rect(1099, 567, 26, 26),
       rect(157, 553, 170, 54), rect(173, 133, 320, 366), rect(509, 133, 598, 366), 535, 433, 365},
      {1920, 1080, rect(211, 151, 1497, 777), rect(227, 167, 1465, 691), rect(1668, 876, 26, 26),
       rect(227, 862, 170, 54), rect(243, 183, 320, 625), rect(579, 183, 1097, 625), 855, 742, 685},
      // A narrow window: the list keeps 220 px and the grid starts at the column's edge.
      {800, 600, rect(88, 84, 624, 432), rect(104, 100, 592, 346), rect(672, 464, 26, 26),
       rect(104, 450, 170, 54), rect(120, 116, 220, 280), rect(356, 116, 324, 280), 356, 330, 125},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const OverlayLayouts l = overlay_layouts(c.w, c.h);
    EXPECT_EQ(l.overlay.panel, c.panel);
    EXPECT_EQ(l.overlay.content, c.content);
    EXPECT_EQ(l.overlay.close, c.close);
    EXPECT_EQ(l.overlay.tabs[0], c.tab0);
    // Tabs are 170 px wide with a 10 px gap, a step of 180, so the third starts 360 px after the
    // first.
    EXPECT_EQ(l.overlay.tabs[2].x, c.tab0.x + 360.0F);
    EXPECT_EQ(l.inventory.list, c.list);
    EXPECT_EQ(l.inventory.detail, c.detail);
    // Slot 0 is the top left one. Numbers run to the right and then down, which with y upward
    // means a smaller y for later rows.
    EXPECT_EQ(l.inventory.grid[0], rect(c.grid0_x, c.grid0_y, 50, 50));
    // Slot 39 is the last column of the fourth row.
    EXPECT_EQ(l.inventory.grid[39], rect(c.grid0_x + 9 * 55, c.grid0_y - 3 * 55, 50, 50));
    // The hotbar is centred as ten steps of 55 px, the last gap included: (1280 - 550) / 2 = 365.
    EXPECT_EQ(l.inventory.hotbar_slot(0), rect(c.hotbar_x, 20, 50, 50));
    // The title strip hangs from the top of the content and is as wide as the list, whose own top
    // lies 16 px below it: 499 against 515 at 1280 x 720.
    EXPECT_EQ(l.inventory.list_title, rect(c.list.x, c.content.top() - 34, c.list.w, 34));
  }
  // An unknown window size is laid out as 1280 x 720.
  EXPECT_EQ(overlay_layout(0, 0).panel, rect(141, 101, 998, 518));
}

// The chest, the smelter and the equipment share the left column, so their rectangles overlap. The
// layout computes all of them at once, and which set counts depends on the panel's mode.
TEST(OverlayLayoutTest, LeftColumnSlotsAt1280x720) {
  const InventoryPanelLayout l = overlay_layouts(1280, 720).inventory;
  // Five columns of 55 px steps are 270 px wide without the last gap, centred in the 320 px list:
  // 173 + 25 = 198.
  EXPECT_EQ(l.chest[0], rect(198, 433, 50, 50));
  // The last of the 20 slots is in column 4 of row 3: 198 + 4 * 55 = 418 and 433 - 3 * 55 = 268.
  EXPECT_EQ(l.chest[19], rect(418, 268, 50, 50));
  EXPECT_EQ(l.furnace[0], rect(273, 326, 50, 50));  // input
  EXPECT_EQ(l.furnace[1], rect(273, 256, 50, 50));  // fuel
  EXPECT_EQ(l.furnace[2], rect(353, 291, 50, 50));  // output
  // Equipment fills the left side from top to bottom first, then the right side. Rows are 62 px
  // apart, so the fourth lies at 433 - 3 * 62 = 247.
  EXPECT_EQ(l.equip[0], rect(177, 433, 50, 50));    // helmet, top left
  EXPECT_EQ(l.equip[3], rect(177, 247, 50, 50));    // weapon, bottom left
  EXPECT_EQ(l.equip[4], rect(341, 433, 50, 50));    // tool, top right
  EXPECT_EQ(l.equip[7], rect(341, 247, 50, 50));    // shield
  // The preview fits in the strip under the equipment, inside the column.
  EXPECT_GE(l.preview.y, l.list.y);
  // 247 is the lower edge of the bottom equipment row. A preview reaching above it would be drawn
  // across the weapon and shield slots.
  EXPECT_LE(l.preview.top(), 247.0F);
  EXPECT_GT(l.preview.h, 90.0F);
}

// The lookups are pure geometry. They know neither the mode nor whether a slot holds a stack, so a
// caller has to ask just the one that fits what is shown.
TEST(OverlayLayoutTest, SlotUnderAPoint) {
  const OverlayLayouts all = overlay_layouts(1280, 720);
  const InventoryPanelLayout& l = all.inventory;
  // What the four lookups must answer for one point. An empty optional means that no slot of that
  // kind lies there.
  struct Probe {
    float x, y;
    std::optional<int> hotbar, grid, equip, chest;
  };
  // Both edges of a slot belong to it, and the 5 px between slots belong to none: grid slot 0
  // covers 535 to 585 and slot 1 starts at 590, so 587 misses both. The last probe hits two kinds
  // at once, since equipment slot 2 covers y 309 to 359 and chest slot 10 covers y 323 to 373.
  const std::vector<Probe> probes = {
      {560, 458, std::nullopt, 0, std::nullopt, std::nullopt},             // grid slot 0
      {535, 433, std::nullopt, 0, std::nullopt, std::nullopt},             // its corner counts
      {587, 458, std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // the gap after it
      {1055 + 25, 268 + 25, std::nullopt, 39, std::nullopt, std::nullopt},
      {365 + 3 * 55 + 25, 45, 3, std::nullopt, std::nullopt, std::nullopt},  // hotbar slot 3
      {365 + 9 * 55 + 50, 70, 9, std::nullopt, std::nullopt, std::nullopt},  // its far corner
      {360, 45, std::nullopt, std::nullopt, std::nullopt, std::nullopt},     // left of the hotbar
      {200, 330, std::nullopt, std::nullopt, 2, 10},                         // legs, or chest slot 10
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(l.hotbar_slot_at(p.x, p.y), p.hotbar);
    EXPECT_EQ(l.grid_slot_at(p.x, p.y), p.grid);
    EXPECT_EQ(l.equip_slot_at(p.x, p.y), p.equip);
    EXPECT_EQ(l.chest_slot_at(p.x, p.y), p.chest);
  }
  // The second tab covers x 337 to 507, and this point is at 348.
  EXPECT_EQ(all.overlay.tab_at(157 + 170 + 20 + 1, 560), OverlayTab::kKnowledge);
  EXPECT_EQ(all.overlay.tab_at(157 + 170 + 5, 560), std::nullopt);  // between two tabs
}

// How much a click on a furniture or inventory slot asks for, given the mouse button, the modifier
// keys and the size of the stack.
TEST(OverlayLayoutTest, TransferQuantities) {
  struct Case {
    int button;
    std::uint16_t mods;
    int total;
    std::int64_t expected;
  };
  // The right button (3) takes half, rounded down but at least one: 7 gives 3 and 1 gives 1. With
  // the left button, Shift takes up to ten, so 25 gives 10 and 7 gives 7, Ctrl takes one, and no
  // modifier gives -1, which stands for the whole stack.
  const std::vector<Case> cases = {
      {3, 0, 7, 3}, {1, kPanelModShift, 7, 7},   {1, kPanelModCtrl, 7, 1},  {1, 0, 7, -1},
      {3, 0, 1, 1}, {1, kPanelModShift, 25, 10}, {3, kPanelModShift, 9, 4},  // the right button halves
                                                                             // whatever the modifiers
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transfer_quantity(c.button, c.mods, c.total), c.expected)
        << c.button << " " << c.mods << " " << c.total;
  }
}

// A view state, a model and the requests it sends, at 1280 x 720.
struct Overlay : testing::ShippedTexts {
  GameViewState state;
  RecordingViewRequests requests;
  OverlayModel model;

  // The base class is built before the members, so texts() can be used to build the model. The
  // recipe book is read from the source tree, so the crafting tests run on the real recipes and
  // must not assume which one comes first.
  Overlay()
      : ShippedTexts("en"),
        model(texts(), load_recipe_book(std::filesystem::path(MOREVANTH_SOURCE_DIR) / RECIPE_BOOK_PATH)) {}

  // Taken from the model itself, so that presses aim at the rectangles it tests them against.
  const InventoryPanelLayout& inv() const { return model.layouts().inventory; }
  static float cx(const ScreenRect& r) { return r.x + r.w / 2.0F; }
  static float cy(const ScreenRect& r) { return r.y + r.h / 2.0F; }

  // A failed ASSERT in a helper returns from the helper, not from the test that called it, so the
  // test would still run on with a closed overlay.
  void open_inventory() {
    model.open_tab(state, OverlayTab::kInventory, &requests);
    ASSERT_TRUE(state.panels.overlay_visible);
  }
  // Mode and entity id are set before opening, as the panel reads both. The contents come last,
  // because a state is kept just for the entity that is active at that moment.
  void open_furniture(std::string mode, std::int64_t id, Map furniture_state) {
    state.panels.inventory_mode = std::move(mode);
    state.panels.active_furniture_id = id;
    open_inventory();
    model.inventory().apply_furniture_state(state.panels, id, furniture_state);
  }
  // Presses the middle of a rectangle. The result tells whether the overlay took the press, and
  // false leaves it to the world.
  bool press(const ScreenRect& r, int button = 1, std::uint16_t mods = 0) {
    return model.mouse_press(state, cx(r), cy(r), button, mods, &requests);
  }
  // Releases the left button. A drag begun with the right one has to call mouse_release itself
  // with button 3.
  bool release(float x, float y) { return model.mouse_release(state, x, y, 1, &requests); }
  bool release(const ScreenRect& r) { return release(cx(r), cy(r)); }
  bool key(char k) { return model.key_press(state, k, &requests); }
  const ItemStack* main(int slot) const { return state.inventory.get_item_stack(slot); }
  // Turns the optional into a pointer, so that an empty equipment slot compares equal to nullptr
  // in the same way as an empty main slot.
  const ItemStack* equipped(EquipmentSlot slot) const {
    const auto& s = state.inventory.get_equipped(slot);
    return s ? &*s : nullptr;
  }
};

// The expected request comes from the shared builder, so these cases check which two places are
// named, not how the message spells them.
Map move_of(const StackLocation& src, const StackLocation& dst) {
  Map m = inventory_move_request(src, dst);
  return m;
}

// A release has three kinds of outcome: a move, a drop, or the stack put back with nothing sent.
// Moves and drops also change the local inventory at once. No server answers in these tests, so
// whatever the checks find was done by the client.
TEST(InventoryDragTest, ReleaseOutcomes) {
  const StackLocation helmet = StackLocation::equipment(EquipmentSlot::HELMET);
  // fill runs before the overlay opens, act does the mouse work, sent is the full list of requests
  // in order, and check looks at the inventory afterwards.
  struct Case {
    std::string name;
    std::function<void(Overlay&)> fill;
    std::function<void(Overlay&)> act;
    std::vector<Map> sent;
    std::function<void(const Overlay&)> check;
  };
  const std::vector<Case> cases = {
      {"swap two stacks",
       [](Overlay& o) {
         o.state.inventory.set_item_stack(12, ItemStack("resource_wood", 5));
         o.state.inventory.set_item_stack(20, ItemStack("resource_stone", 3));
       },
       [](Overlay& o) {
         o.press(o.inv().grid[12]);
         o.release(o.inv().grid[20]);
       },
       {move_of(StackLocation::main(12), StackLocation::main(20))},
       [](const Overlay& o) {
         EXPECT_EQ(o.main(12)->item_id, "resource_stone");
         EXPECT_EQ(o.main(20)->item_id, "resource_wood");
       }},
      {"merge into a stack of the same item, the rest stays",
       [](Overlay& o) {
         o.state.inventory.set_item_stack(5, ItemStack("resource_wood", 60));
         o.state.inventory.set_item_stack(15, ItemStack("resource_wood", 70));
       },
       [](Overlay& o) {
         o.press(o.inv().grid[5], 3);  // the right button drags the whole stack too
         o.model.mouse_release(o.state, Overlay::cx(o.inv().grid[15]), Overlay::cy(o.inv().grid[15]), 3,
                               &o.requests);
       },
       {move_of(StackLocation::main(5), StackLocation::main(15))},
       [](const Overlay& o) {
         // 60 + 70 = 130 is more than a stack of 99 holds, so 29 pieces move and 31 stay behind.
         EXPECT_EQ(o.main(15)->quantity, 99);
         EXPECT_EQ(o.main(5)->quantity, 31);
       }},
      {"a helmet onto the weapon slot is refused",
       [](Overlay& o) { o.state.inventory.set_item_stack(14, ItemStack("armor_helmet_scrap")); },
       [](Overlay& o) {
         o.press(o.inv().grid[14]);
         // Slot 3 is the weapon. The client judges the fit itself before sending, so a refused
         // release produces no request and needs no undo.
         o.release(o.inv().equip[3]);
       },
       {},
       [](const Overlay& o) {
         EXPECT_EQ(o.main(14)->item_id, "armor_helmet_scrap");
         EXPECT_EQ(o.equipped(EquipmentSlot::WEAPON), nullptr);
       }},
      {"a helmet onto the helmet slot is worn",
       [](Overlay& o) { o.state.inventory.set_item_stack(14, ItemStack("armor_helmet_scrap")); },
       [](Overlay& o) {
         o.press(o.inv().grid[14]);
         o.release(o.inv().equip[0]);
       },
       {move_of(StackLocation::main(14), helmet)},
       [](const Overlay& o) {
         EXPECT_EQ(o.main(14), nullptr);
         ASSERT_NE(o.equipped(EquipmentSlot::HELMET), nullptr);
       }},
      {"the worn helmet onto wood would put wood on the head: refused",
       [](Overlay& o) {
         o.state.inventory.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
         o.state.inventory.set_item_stack(22, ItemStack("resource_wood", 4));
       },
       [](Overlay& o) {
         o.press(o.inv().equip[0]);
         // A move onto a filled slot is a swap, so the fit is checked in both directions: the wood
         // would have to go where the helmet came from.
         o.release(o.inv().grid[22]);
       },
       {},
       [](const Overlay& o) {
         ASSERT_NE(o.equipped(EquipmentSlot::HELMET), nullptr);
         EXPECT_EQ(o.main(22)->item_id, "resource_wood");
       }},
      {"the worn helmet onto an empty slot comes off",
       [](Overlay& o) {
         o.state.inventory.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
       },
       [](Overlay& o) {
         o.press(o.inv().equip[0]);
         // With an empty target nothing travels back to the head, so just the helmet's own fit
         // matters, and a main slot takes it.
         o.release(o.inv().grid[23]);
       },
       {move_of(helmet, StackLocation::main(23))},
       [](const Overlay& o) {
         EXPECT_EQ(o.equipped(EquipmentSlot::HELMET), nullptr);
         EXPECT_EQ(o.main(23)->item_id, "armor_helmet_scrap");
       }},
      {"back onto its own slot: nothing",
       [](Overlay& o) { o.state.inventory.set_item_stack(7, ItemStack("resource_stone", 2)); },
       [](Overlay& o) {
         o.press(o.inv().grid[7]);
         // Three pixels in from the corner is still slot 7, so the source and the target are the
         // same place.
         o.release(o.inv().grid[7].x + 3, o.inv().grid[7].y + 3);
       },
       {},
       [](const Overlay& o) { EXPECT_EQ(o.main(7)->quantity, 2); }},
      {"inside the panel but on no slot: put back",
       [](Overlay& o) { o.state.inventory.set_item_stack(7, ItemStack("resource_stone", 2)); },
       [](Overlay& o) {
         o.press(o.inv().grid[7]);
         // This point is at y 137, inside the panel, which starts at 101, but well under the
         // lowest grid row at 268.
         o.release(Overlay::cx(o.inv().detail), o.inv().detail.y + 4);
       },
       {},
       [](const Overlay& o) { EXPECT_EQ(o.main(7)->quantity, 2); }},
      {"out of the window's panel: dropped toward the facing",
       [](Overlay& o) {
         o.state.inventory.set_item_stack(7, ItemStack("resource_stone", 2));
         // Angles are degrees counted from east towards north, and the request carries their
         // cosine and sine: 90 gives (0, 1), where 0 would give (1, 0).
         o.state.player.facing_angle = 90.0;  // north
       },
       [](Overlay& o) {
         o.press(o.inv().grid[7]);
         // Left of the panel, which starts at x 141, and above its top at 619. Leaving the panel
         // is what turns a release into a drop.
         o.release(40.0F, 650.0F);
       },
       {Map{{"type", "drop_item"},
            {"src_type", "main"},
            {"src_slot", 7},
            {"facing_dx", 0.0},
            {"facing_dy", 1.0}}},
       [](const Overlay& o) { EXPECT_EQ(o.main(7), nullptr); }},
      {"between two hotbar slots, below the panel: put back, not dropped",
       [](Overlay& o) { o.state.inventory.set_item_stack(7, ItemStack("resource_stone", 2)); },
       [](Overlay& o) {
         o.press(o.inv().grid[7]);
         // Slot 4 ends at x 635 and slot 5 starts at 640, so 637 is in the gap. The point is
         // outside the panel, yet the hotbar strip has to count as inside, or a slightly missed
         // slot would throw the stack away.
         o.release(o.inv().hotbar_slot(4).right() + 2.0F, 45.0F);
       },
       {},
       [](const Overlay& o) { EXPECT_EQ(o.main(7)->quantity, 2); }},
      {"from the hotbar under the panel into the grid",
       [](Overlay& o) { o.state.inventory.set_item_stack(2, ItemStack("resource_wood", 9)); },
       [](Overlay& o) {
         o.press(o.inv().hotbar_slot(2));
         // With the overlay open, one press on the hotbar does two things: it selects the slot and
         // starts a drag. Hotbar slot 2 is main slot 2, the same stack that the grid shows in its
         // first row.
         EXPECT_EQ(o.state.inventory.selected_hotbar_slot(), 2);
         o.release(o.inv().grid[31]);
       },
       {move_of(StackLocation::main(2), StackLocation::main(31))},
       [](const Overlay& o) {
         EXPECT_EQ(o.main(2), nullptr);
         EXPECT_EQ(o.main(31)->quantity, 9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new overlay for each case, so that no stack, drag or request is carried over to the next.
    Overlay o;
    c.fill(o);
    o.open_inventory();
    c.act(o);
    // The counts must agree before the loop below, which uses the same index for both lists.
    ASSERT_EQ(o.requests.actions.size(), c.sent.size());
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      const Map& got = o.requests.actions[i];
      // Just the expected keys are compared, so a request may carry further ones without failing
      // here.
      for (const auto& [key, value] : c.sent[i]) {
        const Value* v = got.find(key);
        ASSERT_NE(v, nullptr) << key;
        // Directions come from a sine and a cosine, and the cosine of 90 degrees is not exactly 0
        // in floating point, so numbers with a fraction are compared within a tolerance.
        if (value.is_float()) {
          ASSERT_TRUE(v->as_number().has_value()) << key;
          EXPECT_NEAR(*v->as_number(), *value.as_number(), 1e-9) << key;
        } else {
          EXPECT_EQ(*v, value) << key;
        }
      }
    }
    // However the release ends, no drag may be left, or the next release would act on an old
    // stack.
    EXPECT_FALSE(o.model.inventory().drag().has_value());
    c.check(o);
  }
}

TEST(InventoryDragTest, SourceShowsEmptyWhileDraggedAndAnUpdateThatTakesItEndsTheDrag) {
  Overlay o;
  o.state.inventory.set_item_stack(4, ItemStack("resource_wood", 6));
  o.open_inventory();
  ASSERT_TRUE(o.press(o.inv().grid[4]));
  ASSERT_TRUE(o.model.inventory().drag().has_value());
  // The dragged stack hangs on the mouse, so its source slot is drawn empty. The panel asks
  // shown_stack for this rather than reading the inventory directly.
  EXPECT_EQ(o.model.inventory().shown_stack(o.state.inventory, StackLocation::main(4)), nullptr);
  EXPECT_FALSE(o.model.inventory().hovered(o.state, o.inv()).has_value());  // no tooltip while dragging

  // The server's update changes the quantity: the drag goes on with the new stack.
  o.state.inventory.set_item_stack(4, ItemStack("resource_wood", 8));
  // To be called after the inventory has changed, since the drag is compared with what its source
  // slot holds now.
  o.model.inventory_replaced(o.state.inventory);
  ASSERT_TRUE(o.model.inventory().drag().has_value());
  EXPECT_EQ(o.model.inventory().drag()->stack.quantity, 8);
  // Another item in the source: the drag ends and nothing is sent on release.
  o.state.inventory.set_item_stack(4, ItemStack("resource_stone", 1));
  o.model.inventory_replaced(o.state.inventory);
  EXPECT_FALSE(o.model.inventory().drag().has_value());
  // The release lands on a valid slot, so a drag that was still alive would send a move here.
  o.release(o.inv().grid[9]);
  EXPECT_TRUE(o.requests.actions.empty());
}

// With a furniture panel open, a click on a slot is a request for a transfer and not the start of
// a drag. The local stacks stay as they are until the server sends new ones.
TEST(InventoryFurnitureTest, ClicksAskForTransfersAndNothingMovesLocally) {
  // One entry for each chest slot. All are left empty but slot 3.
  Array slots(20);
  slots[3] = Value(Map{{"item_id", "resource_wood"}, {"quantity", 7}});
  Overlay o;
  o.state.inventory.set_item_stack(11, ItemStack("resource_stone", 25));
  o.open_furniture("chest", 42, Map{{"slots", slots}});
  const ScreenRect chest3 = o.inv().chest[3];
  // The four clicks on this stack of 7 ask in turn for 3 (half), 7 (Shift, up to ten), 1 (Ctrl)
  // and -1 (the whole). The stack stays at 7 throughout, as no click changes it.
  o.press(chest3, 3);
  o.press(chest3, 1, kPanelModShift);
  o.press(chest3, 1, kPanelModCtrl);
  o.press(chest3, 1);
  o.press(o.inv().chest[4], 3);  // empty: the whole (nothing)
  // A click in the grid goes the other way, from the player into the chest, and Shift limits the
  // 25 stones to 10.
  o.press(o.inv().grid[11], 1, kPanelModShift);
  o.press(o.inv().grid[12], 1);  // empty grid slot: no transfer
  std::vector<std::int64_t> quantities;
  std::vector<std::string> routes;
  for (const Map& m : o.requests.actions) {
    ASSERT_EQ(m.get_str("type"), "furniture_transfer");
    EXPECT_EQ(m.get_int("entity_id"), 42);
    quantities.push_back(m.get_int("quantity"));
    // Written as source and slot on both sides. The -1 at the end of a route is the target slot,
    // meaning that no particular one is asked for.
    routes.push_back(m.get_str("from_source") + std::to_string(m.get_int("from_slot")) + ">" +
                     m.get_str("to_source") + std::to_string(m.get_int("to_slot")));
  }
  EXPECT_EQ(quantities, (std::vector<std::int64_t>{3, 7, 1, -1, -1, 10}));
  // Six routes for seven clicks: the empty chest slot still sends a request, the empty grid slot
  // does not.
  EXPECT_EQ(routes, (std::vector<std::string>{"chest3>player-1", "chest3>player-1", "chest3>player-1",
                                              "chest3>player-1", "chest4>player-1", "player11>chest-1"}));
  EXPECT_EQ(o.main(11)->quantity, 25);
  EXPECT_FALSE(o.model.inventory().drag().has_value());

  // A state sent for another entity is not shown.
  o.model.inventory().apply_furniture_state(o.state.panels, 43, Map{});
  ASSERT_NE(o.model.inventory().furniture_state(o.state.panels), nullptr);
  // Still 7, which shows both that the clicks took nothing and that the state for entity 43 did
  // not replace the one for 42.
  EXPECT_EQ(
      furniture_slot_stack(*o.model.inventory().furniture_state(o.state.panels), InventoryMode::kChest, 3)
          ->quantity,
      7);

  // Closing sends one furniture_close and the next opening shows the character again.
  o.requests.actions.clear();
  // Q is the key of the tab that is showing, so it closes the overlay. The requests were cleared
  // first, to leave the close as the single one in the list.
  ASSERT_TRUE(o.key('q'));
  EXPECT_EQ(o.requests.action_types(), std::vector<std::string>{"furniture_close"});
  // Mode and entity id are reset along with the close. Otherwise Q would reopen the panel on a
  // chest the player may have left.
  EXPECT_EQ(o.state.panels.inventory_mode, "player_preview");
  EXPECT_FALSE(o.state.panels.active_furniture_id.has_value());
  EXPECT_EQ(o.model.inventory().furniture_state(o.state.panels), nullptr);
}

// Furniture contents arrive as loosely typed data, so reading a slot has to end in an empty
// optional for anything that is not a proper stack.
TEST(InventoryFurnitureTest, SmelterSlotsAndMalformedEntries) {
  // Slots 0, 1 and 2 are the input, the fuel and the output. Here the first is a stack, the second
  // has an item but quantity 0, and the third is a string.
  const Map smelter{{"input", Map{{"item_id", "resource_metal"}, {"quantity", 4}}},
                    {"fuel", Map{{"item_id", "resource_coal"}, {"quantity", 0}}},
                    {"output", "not a stack"}};
  EXPECT_EQ(furniture_slot_stack(smelter, InventoryMode::kFurnace, 0)->quantity, 4);
  EXPECT_FALSE(furniture_slot_stack(smelter, InventoryMode::kFurnace, 1).has_value());
  EXPECT_FALSE(furniture_slot_stack(smelter, InventoryMode::kFurnace, 2).has_value());
  // A smelter has three slots, so index 3 is out of range. The chest reads below fail in two more
  // ways: slots that is no array, and index 7 in an array of 2.
  EXPECT_FALSE(furniture_slot_stack(smelter, InventoryMode::kFurnace, 3).has_value());
  EXPECT_FALSE(furniture_slot_stack(Map{{"slots", 5}}, InventoryMode::kChest, 0).has_value());
  EXPECT_FALSE(furniture_slot_stack(Map{{"slots", Array(2)}}, InventoryMode::kChest, 7).has_value());

  Overlay o;
  o.open_furniture("furnace", 9, smelter);
  // Half of the 4 pieces in the input slot.
  o.press(o.inv().furnace[0], 3);
  ASSERT_EQ(o.requests.actions.size(), 1U);
  EXPECT_EQ(o.requests.actions[0].get_str("from_source"), "furnace");
  EXPECT_EQ(o.requests.actions[0].get_int("from_slot"), 0);
  EXPECT_EQ(o.requests.actions[0].get_int("quantity"), 2);
  // The equipment grid under the smelter takes no presses.
  o.state.inventory.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe"));
  o.press(o.inv().equip[4]);
  EXPECT_FALSE(o.model.inventory().drag().has_value());
}

TEST(OverlayKeysTest, TabKeysToggleAndSwitch) {
  Overlay o;
  struct Step {
    char key;
    bool visible;
    std::string tab;
  };
  // The key of the tab that is showing closes the overlay, and any other tab key switches without
  // closing. The closed overlay keeps its last tab, as in the fourth step, where crafting is
  // hidden but still named.
  const std::vector<Step> steps = {
      {'q', true, "inventory"}, {'i', true, "knowledge"}, {'c', true, "crafting"},   {'c', false, "crafting"},
      {'i', true, "knowledge"}, {'q', true, "inventory"}, {'q', false, "inventory"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(1, s.key));
    EXPECT_TRUE(o.key(s.key));
    EXPECT_EQ(o.state.panels.overlay_visible, s.visible);
    EXPECT_EQ(o.state.panels.overlay_tab, s.tab);
    // inventory_open follows from the other two fields and must change with them, on closing and
    // on switching to another tab alike.
    EXPECT_EQ(o.state.panels.inventory_open, s.visible && s.tab == "inventory");
  }
}

TEST(OverlayKeysTest, EscapeClosesOnlyWhatIsOpen) {
  Overlay o;
  // False hands the key on to the caller, true keeps it from going further.
  EXPECT_FALSE(o.model.key_press(o.state, kPanelKeyEscape, &o.requests));  // nothing open: the world's rule
  // An enlarged map collapses first, whether the overlay shows or not, and the
  // key goes no further (it would quit the game).
  o.state.panels.minimap_expanded = true;
  EXPECT_TRUE(o.model.key_press(o.state, kPanelKeyEscape, &o.requests));
  EXPECT_FALSE(o.state.panels.minimap_expanded);
  o.key('q');
  o.state.panels.minimap_expanded = true;
  EXPECT_TRUE(o.model.key_press(o.state, kPanelKeyEscape, &o.requests));
  EXPECT_FALSE(o.state.panels.minimap_expanded);
  // One Escape undoes one thing: the first collapses the map and leaves the overlay up, the second
  // closes the overlay.
  EXPECT_TRUE(o.state.panels.overlay_visible);
  EXPECT_TRUE(o.model.key_press(o.state, kPanelKeyEscape, &o.requests));
  EXPECT_FALSE(o.state.panels.overlay_visible);
  // A tab key collapses an enlarged map.
  o.state.panels.minimap_expanded = true;
  o.key('c');
  EXPECT_FALSE(o.state.panels.minimap_expanded);
}

TEST(OverlayKeysTest, ActiveSearchTakesTheKeysAndEndsWhenTheTabCloses) {
  Overlay o;
  o.key('c');
  const ScreenRect search = o.model.layouts().crafting.list.search;
  // Clicking the box is what starts the typing. The tab alone does not.
  ASSERT_TRUE(o.press(search));
  ASSERT_TRUE(o.model.search_active(o.state));
  // A typed letter arrives twice, as a key press and then as text. The press is taken without
  // effect and the text is added to the query, which is why it reads "q" and not "qq".
  EXPECT_TRUE(o.key('q'));  // typed into the box, not the inventory key
  EXPECT_TRUE(o.model.text(o.state, "q"));
  EXPECT_EQ(o.state.panels.overlay_tab, "crafting");
  EXPECT_EQ(o.model.crafting().query(), "q");
  EXPECT_TRUE(o.key('1'));
  EXPECT_EQ(o.state.inventory.selected_hotbar_slot(), 0);  // not a hotbar key while typing
  // Escape ends the typing; the next Escape closes.
  EXPECT_TRUE(o.model.key_press(o.state, kPanelKeyEscape, &o.requests));
  EXPECT_TRUE(o.state.panels.overlay_visible);
  // The typing is started again, so that it is active at the moment the overlay closes.
  o.press(search);
  o.state.panels.overlay_visible = true;
  o.model.close(o.state, &o.requests);
  // Reopened by its key, the box no longer takes that key's letter.
  o.key('c');
  EXPECT_FALSE(o.model.search_active(o.state));
  EXPECT_FALSE(o.model.text(o.state, "c"));
}

TEST(OverlayKeysTest, HotbarNumbersAndTheDropKey) {
  Overlay o;
  // The keys follow their order on the keyboard, so 0 comes after 9 and selects the last slot.
  const std::vector<std::pair<char, int>> numbers = {{'1', 0}, {'5', 4}, {'9', 8}, {'0', 9}};
  for (const auto& [k, slot] : numbers) {
    EXPECT_TRUE(o.key(k));
    EXPECT_EQ(o.state.inventory.selected_hotbar_slot(), slot);
  }
  EXPECT_FALSE(o.key('x'));
  EXPECT_FALSE(o.key('e'));  // the interact key is the interaction rules'
  // F with the overlay closed drops the selected slot, when it holds a stack.
  EXPECT_TRUE(o.key('f'));
  // The loop ended on key 0, so slot 9 is selected, and it is still empty. F is taken all the
  // same, but there is nothing to send.
  EXPECT_TRUE(o.requests.actions.empty());
  o.state.inventory.set_item_stack(9, ItemStack("resource_wood", 3));
  o.state.player.facing_angle = 0.0;
  EXPECT_TRUE(o.key('f'));
  ASSERT_EQ(o.requests.action_types(), std::vector<std::string>{"drop_item"});
  EXPECT_EQ(o.requests.actions[0].get_int("src_slot"), 9);
  EXPECT_NEAR(o.requests.actions[0].get_number("facing_dx"), 1.0, 1e-9);
  // Open: F drops what is under the mouse.
  o.requests.actions.clear();
  o.state.inventory.set_item_stack(25, ItemStack("resource_stone", 3));
  o.open_inventory();
  const ScreenRect g25 = o.inv().grid[25];
  // F has no position of its own and uses the last mouse motion to find the slot.
  o.model.mouse_motion(o.state, Overlay::cx(g25), Overlay::cy(g25));
  EXPECT_TRUE(o.key('f'));
  ASSERT_EQ(o.requests.actions.size(), 1U);
  EXPECT_EQ(o.requests.actions[0].get_int("src_slot"), 25);
  EXPECT_NE(o.main(25), nullptr);  // gone when the server's inventory says so
  // While dragging, F drops the dragged stack, which does not come back.
  o.requests.actions.clear();
  o.press(o.inv().grid[25]);
  const ScreenRect g2 = o.inv().grid[2];
  // The mouse moves on to slot 2, so the request can show whether F follows the dragged stack or
  // the slot under the mouse.
  o.model.mouse_motion(o.state, Overlay::cx(g2), Overlay::cy(g2));
  EXPECT_TRUE(o.key('f'));
  ASSERT_EQ(o.requests.actions.size(), 1U);
  EXPECT_EQ(o.requests.actions[0].get_int("src_slot"), 25);
  // Unlike the drop by hovering above, a dragged stack leaves the local inventory at once, as it
  // does when it is released outside the panel.
  EXPECT_EQ(o.main(25), nullptr);
  EXPECT_FALSE(o.model.inventory().drag().has_value());
  // Without a transport F is taken and does nothing.
  o.state.inventory.set_item_stack(25, ItemStack("resource_stone", 3));
  o.requests.actions.clear();
  EXPECT_TRUE(o.model.key_press(o.state, 'f', nullptr));
  EXPECT_NE(o.main(25), nullptr);
}

TEST(OverlayMouseTest, OpenOverlayTakesEveryPressClosedOnlyTheHotbar) {
  Overlay o;
  o.state.inventory.set_item_stack(6, ItemStack("resource_wood", 3));
  // Closed: a press on the hotbar selects without dragging; elsewhere it is the world's.
  EXPECT_TRUE(o.press(o.inv().hotbar_slot(6)));
  EXPECT_EQ(o.state.inventory.selected_hotbar_slot(), 6);
  EXPECT_FALSE(o.model.inventory().drag().has_value());
  // This point would be inside the panel if it were open. With the overlay closed the press, the
  // release and the wheel are all passed on.
  EXPECT_FALSE(o.model.mouse_press(o.state, 640, 400, 1, 0, &o.requests));
  EXPECT_FALSE(o.model.mouse_release(o.state, 640, 400, 1, &o.requests));
  EXPECT_FALSE(o.model.wheel(o.state, 640, 400, 1.0F));

  o.open_inventory();
  // The middle button does nothing in the panel, but it is still taken, as is a press beside the
  // panel, so that the world behind does not react.
  EXPECT_TRUE(o.model.mouse_press(o.state, 640, 400, 2, 0, &o.requests));  // middle
  EXPECT_TRUE(o.model.mouse_press(o.state, 5, 5, 1, 0, &o.requests));      // outside the panel
  EXPECT_TRUE(o.model.wheel(o.state, 640, 400, 1.0F));
  EXPECT_TRUE(o.model.mouse_motion(o.state, 10, 10));
  // The tab buttons switch, the close button closes.
  const OverlayLayout& l = o.model.layouts().overlay;
  o.press(l.tabs[2]);
  EXPECT_EQ(o.state.panels.overlay_tab, "crafting");
  EXPECT_FALSE(o.state.panels.inventory_open);
  o.press(l.close);
  EXPECT_FALSE(o.state.panels.overlay_visible);
}

TEST(OverlayMouseTest, HoveredSlotTooltipAndCodexFocus) {
  Overlay o;
  o.state.inventory.set_item_stack(3, ItemStack("consumable_scrap_canned_food", 2));
  o.state.inventory.set_item_stack(17, ItemStack("resource_wood", 2));
  o.state.inventory.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe"));
  o.open_inventory();
  // The order matters: the motion stores the mouse position, publish_hover works out the slot from
  // it, and after that the shared panel state can be read.
  const auto hover_at = [&](const ScreenRect& r) {
    o.model.mouse_motion(o.state, Overlay::cx(r), Overlay::cy(r));
    o.model.inventory().publish_hover(o.state, o.inv());
    return o.state.panels.hovered_slot;
  };
  auto slot = hover_at(o.inv().hotbar_slot(3));
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->source, "main");
  // A main slot is published by its number and an equipment slot by its name, so readers must look
  // at source before they use slot.
  EXPECT_EQ(slot->slot, Value(3));
  slot = hover_at(o.inv().equip[4]);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->source, "equip");
  EXPECT_EQ(slot->slot, Value("tool"));
  EXPECT_FALSE(hover_at(o.inv().grid[30]).has_value());  // empty

  const ItemTexts t = o.texts();
  const std::string food = item_display_name(t, "consumable_scrap_canned_food");
  // The first key label is added for both items, the second just for the food, which can be
  // consumed.
  EXPECT_EQ(inventory_tooltip_text(t, "consumable_scrap_canned_food", "I", "E"), food + " (I) (E)");
  EXPECT_EQ(inventory_tooltip_text(t, "resource_wood", "I", "E"),
            item_display_name(t, "resource_wood") + " (I)");
  // A name that already ends in the key's mark, in whatever case, must not get it a second time.
  const ItemTexts marked{[](std::string_view, std::string_view) { return std::string("Wood (i)"); },
                         [](std::string_view) { return std::nullopt; }};
  EXPECT_EQ(inventory_tooltip_text(marked, "resource_wood", "I", "E"), "Wood (i)");

  // The codex key opens the codex on the item under the mouse.
  hover_at(o.inv().grid[17]);
  o.model.codex().add_known_item("resource_wood");
  o.key('i');
  EXPECT_EQ(o.state.panels.overlay_tab, "knowledge");
  EXPECT_EQ(o.model.codex().selected(), std::optional<std::string>("resource_wood"));
}

TEST(OverlayMouseTest, CraftButtonSendsOneCraftWhenTheInputsAreHeld) {
  Overlay o;
  o.key('c');
  CraftingBook& book = o.model.crafting();
  const CraftingPanelLayout& layout = o.model.layouts().crafting;
  // The first recipe that needs no station, clicked in the list.
  const std::vector<CraftingEntry>& entries = book.entries();
  std::optional<int> index;
  // The index counts list rows, headers included, since that is what a click hits. The header test
  // comes first, so that recipe_index is read for recipe rows alone.
  for (std::size_t i = 0; i < entries.size() && !index; ++i) {
    if (!entries[i].header && book.recipes()[entries[i].recipe_index].stations.empty())
      index = static_cast<int>(i);
  }
  ASSERT_TRUE(index.has_value());
  book.scroll_rows(*index, layout.list.visible_rows);
  // Rows on the screen count from the top visible one. The scroll is read back from the book
  // rather than assumed, so the click hits the right row even if the list moved less than asked.
  o.press(layout.list.row(*index - book.scroll()));
  const Recipe* recipe = book.selected();
  ASSERT_NE(recipe, nullptr);
  // Confirms that the click chose a recipe without a station, as otherwise a refused craft could
  // be down to the missing station.
  ASSERT_TRUE(recipe->stations.empty());

  o.press(layout.craft_button);
  EXPECT_TRUE(o.requests.actions.empty());  // nothing held
  // The inputs for exactly one craft.
  for (const RecipeInput& input : recipe->inputs) o.state.inventory.add_item(input.item_id, input.qty);
  o.press(layout.craft_button);
  ASSERT_EQ(o.requests.action_types(), std::vector<std::string>{"craft_request"});
  EXPECT_EQ(o.requests.actions[0].get_str("recipe_id"), recipe->recipe_id);
  EXPECT_EQ(o.requests.actions[0].get_int("quantity"), 1);
}

TEST(OverlayMouseTest, InfoButtonListsAndSelectsTheProductInTheCodex) {
  Overlay o;
  o.key('c');
  const Recipe* recipe = o.model.crafting().selected();
  ASSERT_NE(recipe, nullptr);
  // The product must be unknown to the codex at first, so that its later place in the list can be
  // put down to the button.
  const std::string product = recipe->output.item_id;
  ASSERT_EQ(o.model.codex().known().count(product), 0U);
  o.press(o.model.layouts().crafting.info_button);
  EXPECT_EQ(o.state.panels.overlay_tab, "knowledge");
  EXPECT_TRUE(o.state.panels.overlay_visible);
  EXPECT_EQ(o.model.codex().selected(), std::optional<std::string>(product));
  const auto& listed = o.model.codex().items();
  EXPECT_NE(std::find(listed.begin(), listed.end(), product), listed.end());
  // Looking something up is local, so the server hears nothing of it.
  EXPECT_TRUE(o.requests.actions.empty());
}

}  // namespace
}  // namespace morevanth

// Keys and buttons over the world: held keys, toggles, zoom and the hotbar wheel.
#include "client/view/world_keys.h"

#include <gtest/gtest.h>

#include "client/view/game_view_state.h"
#include "client/view/key_codes.h"

namespace morevanth {
namespace {

TEST(WorldKeys, HeldKeysAreTrackedAndADeadPlayersKeysAreIgnored) {
  GameViewState s;
  world_key_down(s, keys::letter('w'), 0, false);
  world_key_down(s, keys::letter('d'), 0, true);  // a repeat still counts as held
  EXPECT_TRUE(s.input.keys_pressed.contains(keys::letter('w')));
  EXPECT_TRUE(s.input.keys_pressed.contains(keys::letter('d')));
  world_key_up(s, keys::letter('w'));
  EXPECT_FALSE(s.input.keys_pressed.contains(keys::letter('w')));

  // Death makes the key handler swallow the press: it reports the key as consumed but does not
  // record it as held.
  s.player.is_dead = true;
  const WorldKeyOutcome out = world_key_down(s, keys::letter('s'), 0, false);
  EXPECT_TRUE(out.consumed);
  EXPECT_FALSE(s.input.keys_pressed.contains(keys::letter('s')));
}

TEST(WorldKeys, MTogglesTheMinimapShiftMTheSoundAndRepeatsToggleNothing) {
  GameViewState s;
  EXPECT_TRUE(world_key_down(s, keys::letter('m'), 0, false).consumed);
  EXPECT_TRUE(s.panels.minimap_expanded);
  world_key_down(s, keys::letter('m'), 0, true);
  EXPECT_TRUE(s.panels.minimap_expanded);
  // The sound switch comes back as a flag in the outcome for the caller to act on, while the
  // minimap is toggled directly in the state. Shift+M must leave the minimap as it was.
  const WorldKeyOutcome sound = world_key_down(s, keys::letter('m'), keys::MOD_SHIFT, false);
  EXPECT_TRUE(sound.toggle_sound);
  EXPECT_TRUE(s.panels.minimap_expanded);

  world_key_down(s, keys::F4, 0, false);
  world_key_down(s, keys::F5, 0, false);
  EXPECT_TRUE(s.input.show_movement_debug);
  EXPECT_TRUE(s.reconciliation.movement_diagnostics);
}

TEST(WorldKeys, ZoomStepsStayWithinTheirLimitsAndTheMiddleButtonResets) {
  GameViewState s;
  // Steps are a tenth, so the whole range from 0.5 to 3.0 is 25 presses; 30 overrun either limit
  // and show the clamping. Five presses up from 0.5 then give 1.0.
  for (int i = 0; i < 30; ++i) world_key_down(s, keys::PLUS, 0, false);
  EXPECT_DOUBLE_EQ(s.chunks.camera_zoom, 3.0);
  for (int i = 0; i < 30; ++i) world_key_down(s, keys::MINUS, 0, false);
  EXPECT_DOUBLE_EQ(s.chunks.camera_zoom, 0.5);
  for (int i = 0; i < 5; ++i) world_key_down(s, keys::EQUALS, 0, false);
  EXPECT_DOUBLE_EQ(s.chunks.camera_zoom, 1.0);  // steps land back on whole tenths
  // Moves the zoom away from 1.0 first, so that the middle click has something to reset.
  world_key_down(s, keys::KP_PLUS, 0, false);
  world_middle_click(s);
  EXPECT_DOUBLE_EQ(s.chunks.camera_zoom, 1.0);
}

TEST(WorldKeys, TheWheelWalksTheHotbarWithWrapUnlessAPanelIsOpen) {
  GameViewState s;
  // There are ten slots, 0 to 9: one step back from 0 wraps to 9, and one step forward from 9
  // wraps to 0.
  EXPECT_TRUE(world_wheel(s, 1.0F));  // up: previous, wrapping to the last slot
  EXPECT_EQ(s.inventory.selected_hotbar_slot(), 9);
  EXPECT_TRUE(world_wheel(s, -1.0F));
  EXPECT_EQ(s.inventory.selected_hotbar_slot(), 0);
  // Only the sign of the wheel value counts: -2.0 still moves a single slot.
  world_wheel(s, -2.0F);
  EXPECT_EQ(s.inventory.selected_hotbar_slot(), 1);
  // With the inventory open the wheel is reported as not handled, and the selection stays.
  s.panels.inventory_open = true;
  EXPECT_FALSE(world_wheel(s, -1.0F));
  EXPECT_EQ(s.inventory.selected_hotbar_slot(), 1);
}

}  // namespace
}  // namespace morevanth

// The overlay's input model: which tab shows, what the tab keys, Escape, the
// close button and the tab buttons do, and where each mouse event, key and
// typed text goes (the inventory panel, the knowledge codex, the crafting
// book). PanelState is kept true to what is shown; the models of the three
// tabs are owned here. Screen pixels, y up.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/view/codex_panel_layout.h"
#include "client/view/crafting_book.h"
#include "client/view/crafting_panel_layout.h"
#include "client/view/game_view_state.h"
#include "client/view/inventory_panel.h"
#include "client/view/inventory_panel_layout.h"
#include "client/view/knowledge_codex.h"
#include "client/view/overlay_layout.h"
#include "client/view/view_requests.h"
#include "shared/recipes.h"

namespace morevanth {

// The rebindable keys the overlay answers to, with the labels shown beside
// the tab names and in tooltips.
struct OverlayKeys {
  std::int32_t inventory = 'q', knowledge = 'i', crafting = 'c', interact = 'e';
  std::string inventory_label = "Q", knowledge_label = "I", crafting_label = "C", interact_label = "E";
};

// The layouts of one window size.
struct OverlayLayouts {
  OverlayLayout overlay;
  InventoryPanelLayout inventory;
  CodexPanelLayout codex;
  CraftingPanelLayout crafting;
};
OverlayLayouts overlay_layouts(int window_width, int window_height);

class OverlayModel {
 public:
  OverlayModel(ItemTexts texts, std::vector<Recipe> recipes, OverlayKeys keys = {});

  // A tab key: on the tab already shown the overlay closes, else it opens on
  // that tab (the codex on `focus` when given).
  void open_tab(GameViewState& state, OverlayTab tab, ViewRequests* requests,
                std::optional<std::string> focus = std::nullopt);
  // A click on a tab: shows it (no change when it shows already).
  void switch_tab(GameViewState& state, OverlayTab tab);
  // Hides the overlay; an open chest or smelter is closed on the server too.
  void close(GameViewState& state, ViewRequests* requests);
  OverlayTab tab(const GameViewState& state) const;

  // Input, in window pixels with y up. Each answers whether it was used.
  bool key_press(GameViewState& state, std::int32_t key, ViewRequests* requests);
  bool text(GameViewState& state, std::string_view text);
  bool mouse_press(GameViewState& state, float x, float y, int button, std::uint16_t modifiers,
                   ViewRequests* requests);
  bool mouse_release(GameViewState& state, float x, float y, int button, ViewRequests* requests);
  bool mouse_motion(GameViewState& state, float x, float y);
  bool wheel(GameViewState& state, float x, float y, float dy);
  // A search box of the shown tab takes the typing.
  bool search_active(const GameViewState& state) const;

  // The window size the layouts follow (1280 x 720 until told).
  void set_window_size(int width, int height);
  const OverlayLayouts& layouts() const { return layouts_; }
  // The crafting stations in reach (the crafting tab's colours and button).
  void set_stations(std::set<std::string> stations) { stations_ = std::move(stations); }
  const std::set<std::string>& stations() const { return stations_; }

  // After the server replaced the inventory.
  void inventory_replaced(const Inventory& inventory) { inventory_.reconcile(inventory); }

  InventoryPanel& inventory() { return inventory_; }
  const InventoryPanel& inventory() const { return inventory_; }
  KnowledgeCodex& codex() { return codex_; }
  CraftingBook& crafting() { return crafting_; }
  const OverlayKeys& keys() const { return keys_; }

 private:
  void show(GameViewState& state, OverlayTab tab);
  void end_searches();

  OverlayKeys keys_;
  InventoryPanel inventory_;
  KnowledgeCodex codex_;
  CraftingBook crafting_;
  OverlayLayouts layouts_;
  std::set<std::string> stations_;
};

}  // namespace morevanth

/*
 * Routes keys, text and mouse events to whichever of the inventory, codex and crafting models is
 * showing. The shown tab is not stored here: it is read from the PanelState inside the view state
 * on each event, and show and close write it back. The rectangles for hit tests come from
 * layouts_, rebuilt when the window size changes. Most handlers report an event as used while the
 * overlay is open, even if no tab acted on it.
 */
#include "client/view/overlay_model.h"

namespace morevanth {

// The overlay comes first because the tab layouts are cut from its content rectangle. The
// inventory takes the width stored in the overlay, not the parameter, so it follows the fallback
// size too.
OverlayLayouts overlay_layouts(int window_width, int window_height) {
  OverlayLayouts l;
  l.overlay = overlay_layout(window_width, window_height);
  l.inventory = inventory_panel_layout(l.overlay.window_width, l.overlay.content);
  l.codex = codex_panel_layout(l.overlay.content);
  l.crafting = crafting_panel_layout(l.overlay.content);
  return l;
}

OverlayModel::OverlayModel(ItemTexts texts, std::vector<Recipe> recipes, OverlayKeys keys)
    : keys_(std::move(keys)),
      codex_(texts),
      crafting_(std::move(recipes), texts),
      layouts_(overlay_layouts(1280, 720)) {}

void OverlayModel::set_window_size(int width, int height) {
  if (width == layouts_.overlay.window_width && height == layouts_.overlay.window_height) return;
  layouts_ = overlay_layouts(width, height);
}

// An unknown stored name counts as the inventory. The answer says nothing about visibility, which
// callers check on their own.
OverlayTab OverlayModel::tab(const GameViewState& state) const {
  return overlay_tab_from_name(state.panels.overlay_tab).value_or(OverlayTab::kInventory);
}

void OverlayModel::end_searches() {
  // A search left active would take the letter of the key that reopens its tab.
  codex_.set_search_active(false);
  crafting_.set_search_active(false);
}

void OverlayModel::show(GameViewState& state, OverlayTab tab) {
  PanelState& panels = state.panels;
  // Must be read before the fields below change, or leaving the inventory would go unnoticed and
  // its drag would live on under another tab.
  const bool was_inventory = inventory_tab_open(panels);
  panels.overlay_visible = true;
  panels.overlay_tab = std::string(overlay_tab_name(tab));
  panels.inventory_open = tab == OverlayTab::kInventory;
  if (was_inventory && !panels.inventory_open) inventory_.cancel_drag();
}

void OverlayModel::open_tab(GameViewState& state, OverlayTab tab, ViewRequests* requests,
                            std::optional<std::string> focus) {
  // Visibility has to be tested as well, since close leaves overlay_tab as it was; without it, the
  // key of the last tab could not reopen the overlay. Focus goes unused when the press closes.
  if (state.panels.overlay_visible && this->tab(state) == tab) {
    close(state, requests);
    return;
  }
  end_searches();
  show(state, tab);
  if (tab == OverlayTab::kKnowledge) codex_.open(std::move(focus));
}

void OverlayModel::switch_tab(GameViewState& state, OverlayTab tab) {
  // A click on the current tab returns before end_searches, so it leaves an active search running.
  if (this->tab(state) == tab) return;
  end_searches();
  show(state, tab);
  if (tab == OverlayTab::kKnowledge) codex_.open();
}

void OverlayModel::close(GameViewState& state, ViewRequests* requests) {
  PanelState& panels = state.panels;
  // Sent before the reset below, which discards the id. With null requests the local state is
  // still cleared, but no message goes out.
  if (panels.active_furniture_id && requests != nullptr)
    requests->send_furniture_close(*panels.active_furniture_id);
  panels.active_furniture_id.reset();
  panels.inventory_mode = "player_preview";
  panels.overlay_visible = false;
  panels.inventory_open = false;
  panels.hovered_slot.reset();
  inventory_.forget_furniture();
  inventory_.cancel_drag();
  end_searches();
}

bool OverlayModel::search_active(const GameViewState& state) const {
  if (!state.panels.overlay_visible) return false;
  switch (tab(state)) {
    case OverlayTab::kKnowledge:
      return codex_.search_active();
    case OverlayTab::kCrafting:
      return crafting_.search_active();
    case OverlayTab::kInventory:
      break;
  }
  return false;
}

bool OverlayModel::key_press(GameViewState& state, std::int32_t key, ViewRequests* requests) {
  PanelState& panels = state.panels;
  // Comes before every other key, so Escape and the tab keys reach an active search box instead of
  // closing or switching the overlay.
  if (search_active(state)) {
    // search_active is false on the inventory tab, so the other case can only be crafting.
    if (tab(state) == OverlayTab::kKnowledge) {
      search_box_key(codex_, key);
    } else {
      search_box_key(crafting_, key);
    }
    return true;  // a search box takes every key
  }
  if (key == kPanelKeyEscape) {
    // An enlarged minimap collapses first; the overlay stays.
    if (panels.minimap_expanded) {
      panels.minimap_expanded = false;
      return true;
    }
    if (!panels.overlay_visible) return false;
    close(state, requests);
    return true;
  }
  // Answers true even when open_tab closes the overlay, since the key was used either way.
  const auto open = [&](OverlayTab t, std::optional<std::string> focus = std::nullopt) {
    panels.minimap_expanded = false;
    open_tab(state, t, requests, std::move(focus));
    return true;
  };
  if (key == keys_.inventory) return open(OverlayTab::kInventory);
  if (key == keys_.knowledge) {
    std::optional<std::string> focus;
    // The hovered item is looked up before open_tab changes the state, so the codex can open on
    // it.
    if (const auto hover = inventory_.hovered(state, layouts_.inventory)) focus = hover->stack.item_id;
    return open(OverlayTab::kKnowledge, std::move(focus));
  }
  if (key == keys_.crafting) return open(OverlayTab::kCrafting);
  // The interact key belongs to the interaction rules (using the hovered item).
  if (key == keys_.interact) return false;
  return inventory_.key_press(state, layouts_.inventory, key, requests);
}

bool OverlayModel::text(GameViewState& state, std::string_view text) {
  if (!state.panels.overlay_visible) return false;
  switch (tab(state)) {
    case OverlayTab::kKnowledge:
      return search_box_text(codex_, text);
    case OverlayTab::kCrafting:
      return search_box_text(crafting_, text);
    case OverlayTab::kInventory:
      break;
  }
  return false;
}

bool OverlayModel::mouse_press(GameViewState& state, float x, float y, int button, std::uint16_t modifiers,
                               ViewRequests* requests) {
  if (!state.panels.overlay_visible) {
    // Closed: only the hotbar takes a press (selecting its slot).
    return inventory_.mouse_press(state, layouts_.inventory, x, y, button, modifiers, requests);
  }
  const OverlayLayout& o = layouts_.overlay;
  const OverlayTab shown = tab(state);
  // On the other two tabs a right click does nothing but is still used up.
  if (button == kPanelRightButton) {
    if (shown == OverlayTab::kInventory) {
      inventory_.mouse_press(state, layouts_.inventory, x, y, button, modifiers, requests);
    }
    return true;
  }
  if (button != kPanelLeftButton) return true;
  // The close button and the tabs are tested before the content, so a press on them never reaches
  // the shown tab's model.
  if (o.close.contains(x, y)) {
    close(state, requests);
    return true;
  }
  if (const std::optional<OverlayTab> clicked = o.tab_at(x, y)) {
    switch_tab(state, *clicked);
    return true;
  }
  switch (shown) {
    case OverlayTab::kInventory:
      inventory_.mouse_press(state, layouts_.inventory, x, y, button, modifiers, requests);
      break;
    case OverlayTab::kKnowledge:
      codex_mouse_press(codex_, layouts_.codex, x, y, button);
      break;
    case OverlayTab::kCrafting: {
      // The callbacks capture state by reference and requests by pointer, so they are meant for
      // this press alone.
      CraftingPanelActions actions;
      actions.craft = [requests](const std::string& recipe_id, int quantity) {
        if (requests != nullptr) requests->send_craft_request(recipe_id, quantity);
      };
      actions.open_in_codex = [this, &state, requests](const std::string& item_id) {
        codex_.add_known_item(item_id);
        // Crafting is the shown tab here, so open_tab switches to the codex rather than toggling
        // the overlay shut.
        open_tab(state, OverlayTab::kKnowledge, requests, item_id);
      };
      crafting_mouse_press(crafting_, layouts_.crafting, x, y, button, state.inventory, stations_, actions);
      break;
    }
  }
  return true;
}

bool OverlayModel::mouse_release(GameViewState& state, float x, float y, int button, ViewRequests* requests) {
  if (!state.panels.overlay_visible) return false;
  if (tab(state) == OverlayTab::kInventory) {
    inventory_.mouse_release(state, layouts_.inventory, layouts_.overlay.panel, x, y, button, requests);
  }
  return true;
}

bool OverlayModel::mouse_motion(GameViewState& state, float x, float y) {
  // Passed on even while the overlay is closed, so the inventory panel's pointer position does not
  // go stale.
  inventory_.mouse_motion(x, y);
  return state.panels.overlay_visible;
}

bool OverlayModel::wheel(GameViewState& state, float x, float y, float dy) {
  if (!state.panels.overlay_visible) return false;
  switch (tab(state)) {
    case OverlayTab::kKnowledge:
      codex_mouse_scroll(codex_, layouts_.codex, x, y, dy);
      break;
    case OverlayTab::kCrafting:
      crafting_mouse_scroll(crafting_, layouts_.crafting, x, y, dy);
      break;
    case OverlayTab::kInventory:
      break;
  }
  // The hotbar does not turn under an open overlay.
  return true;
}

}  // namespace morevanth

/*
 * Connects the overlay's model with the window and the views. Events go to model_, which changes
 * the game view's state and gets the request sink; update then brings the model, the panel flags
 * and the icon loading up to date once a frame, and draw picks the views for the shown tab. setup
 * must come first, as it stores the view that the calls from outside the frame loop rely on. The
 * window size is handed to the model before its layouts are used, so that hits and drawing agree.
 */
#include "client/components/overlay/overlay_component.h"

#include "client/components/overlay/codex_tab_view.h"
#include "client/components/overlay/crafting_tab_view.h"
#include "client/services/settings.h"
#include "client/view/crafting_stations.h"
#include "client/view/game_view.h"
#include "shared/recipes.h"

namespace morevanth {
namespace {

constexpr gfx::Color kTooltipShadow{0, 0, 0, 220};
constexpr gfx::Color kDragSquare{40, 40, 50, 200};

// The first function asks the process's i18n at each call and so follows a language change. The
// second holds a reference to english, which must outlive the returned texts.
ItemTexts process_texts(const I18n& english) {
  return ItemTexts{
      [](std::string_view key, std::string_view fallback) { return get_i18n().t(key, fallback); },
      [&english](std::string_view key) -> std::optional<std::string> {
        // A missing key gives nullopt, so the caller can tell it from a translated text.
        if (!english.has(key)) return std::nullopt;
        return english.t(key);
      }};
}

}  // namespace

// Held through a pointer, so the definitions of these two views are needed in this file alone.
struct OverlayComponent::TabViews {
  CodexTabView codex;
  CraftingTabView crafting;
};

OverlayKeys overlay_keys_from_settings() {
  const ClientSettings settings = load_settings();
  // Key code 0 means an unknown name and becomes nullopt, so get_keybind doesn't take it for a
  // real key.
  const KeyNameLookup lookup = [](std::string_view name) -> std::optional<std::int32_t> {
    const std::int32_t code = gfx::key_from_name(std::string(name));
    if (code == 0) return std::nullopt;
    return code;
  };
  OverlayKeys keys;
  const Keybind inventory = get_keybind("inventory", settings, lookup);
  const Keybind knowledge = get_keybind("knowledge", settings, lookup);
  const Keybind crafting = get_keybind("crafting", settings, lookup);
  const Keybind interact = get_keybind("interact", settings, lookup);
  keys.inventory = inventory.code;
  keys.inventory_label = inventory.label;
  keys.knowledge = knowledge.code;
  keys.knowledge_label = knowledge.label;
  keys.crafting = crafting.code;
  keys.crafting_label = crafting.label;
  keys.interact = interact.code;
  keys.interact_label = interact.label;
  return keys;
}

// The order matters: texts_ refers to english_, and model_ takes texts_ and reads the recipe path
// from wiring_, so those members must be built before it. The English table gets a callback that
// drops what it is told.
OverlayComponent::OverlayComponent(OverlayWiring wiring)
    : wiring_(std::move(wiring)),
      english_(get_i18n().base_dir(), "en", [](std::string_view) {}),
      texts_(process_texts(english_)),
      model_(texts_, load_recipe_book(wiring_.runtime_root / RECIPE_BOOK_PATH), wiring_.keys),
      tabs_(std::make_unique<TabViews>()) {}

// Defined here, where TabViews is complete, because destroying the pointer's target needs the full
// type.
OverlayComponent::~OverlayComponent() = default;

void OverlayComponent::setup(FrameContext& frame) {
  // Kept as a plain pointer, so the view must outlive its use here.
  view_ = &frame.view;
  model_.codex().set_known_items(frame.view.state().known_items);
  model_.set_window_size(frame.window_width, frame.window_height);
  // Warmed now so that the first opening of a tab does not wait for its fonts
  // or pictures, and every item icon loads over the first frames (a few per frame).
  for (const int size : {10, 11, 12}) frame.core.font(gfx::FontStyle::kRegular, size);
  for (const int size : {8, 10, 11, 12, 14, 16}) frame.core.font(gfx::FontStyle::kBold, size);
  if (wiring_.assets != nullptr) {
    std::vector<std::string> ids;
    // Requests the whole registry at once; update's pump does the loading.
    for (const ItemPtr& item : ITEM_REGISTRY.items()) ids.push_back(item->item_id);
    wiring_.assets->item_icons().request(ids);
    InventoryTabView::warm(*wiring_.assets);
  }
}

void OverlayComponent::apply_furniture_state(std::int64_t entity_id, const Map& furniture_state) {
  // Before setup there is no state to write to, and the furniture state is dropped.
  if (view_ == nullptr) return;
  model_.inventory().apply_furniture_state(view_->state().panels, entity_id, furniture_state);
}

void OverlayComponent::close_overlay() {
  if (view_ != nullptr) model_.close(view_->state(), wiring_.requests);
}

// Returns what the model answers, or false when the event isn't passed on. Keys and text also give
// way to an active chat line; mouse events don't.
bool OverlayComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  GameViewState& state = frame.view.state();
  // The death screen, the drill lock and the chat line come first.
  if (state.player.is_dead || state.input.drill_locked) return false;
  // The model tests hits against its layouts, which have to fit the current window first.
  model_.set_window_size(frame.window_width, frame.window_height);
  const auto x = static_cast<float>(event.x);
  // Window events count y from the top and the layouts from the bottom: in a window 720 high, y 20
  // becomes 700.
  const auto y = static_cast<float>(frame.window_height - event.y);
  using Type = gfx::WindowEvent::Type;
  switch (event.type) {
    case Type::kKeyDown:
      if (state.chat.active) return false;
      // A held tab key would open and close the overlay over and over.
      if (event.repeat && !model_.search_active(state)) return false;
      return model_.key_press(state, event.key, wiring_.requests);
    case Type::kText:
      return !state.chat.active && model_.text(state, event.text);
    case Type::kMouseMove:
      return model_.mouse_motion(state, x, y);
    case Type::kMouseDown:
      return model_.mouse_press(state, x, y, event.button, event.modifiers, wiring_.requests);
    case Type::kMouseUp:
      return model_.mouse_release(state, x, y, event.button, wiring_.requests);
    case Type::kWheel:
      return model_.wheel(state, x, y, event.wheel_y);
    default:
      return false;
  }
}

void OverlayComponent::update(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  model_.set_window_size(frame.window_width, frame.window_height);
  // Runs before the hover is published, so that the hover is worked out after the model has seen
  // the current inventory.
  model_.inventory_replaced(state.inventory);
  model_.inventory().publish_hover(state, model_.layouts().inventory);
  // Stations in reach are looked up just while the crafting tab shows; at other times the model
  // keeps its last set.
  if (state.panels.overlay_visible && model_.tab(state) == OverlayTab::kCrafting) {
    model_.set_stations(stations_in_reach(state));
  }
  // Whoever opened the inventory tab (a key here, a chest's opening elsewhere),
  // the panel state says it is open exactly while it shows.
  state.panels.inventory_open = inventory_tab_open(state.panels);
  const bool searching = model_.search_active(state);
  // The flag is written on a change alone. Written each frame, it would overwrite the value that
  // the chat line needs for its own typing.
  if (searching != search_was_active_) {
    search_was_active_ = searching;
    // The chat line's component turns the window's text input on for it.
    state.input.text_input_active = searching;
  }
  // The preview's clock stands still while another tab or mode shows, so the character goes on
  // turning from the pose where it stopped.
  if (inventory_tab_open(state.panels) && inventory_mode_of(state.panels) == InventoryMode::kPlayerPreview) {
    preview_s_ += frame.dt_s;
  }
  if (wiring_.assets != nullptr) wiring_.assets->item_icons().pump(frame.frame);
  // Told once, in the first update with a callback set, since the value is a constant.
  if (!hotbar_told_ && wiring_.on_hotbar_y) {
    hotbar_told_ = true;
    wiring_.on_hotbar_y(InventoryPanelLayout::kHotbarY);
  }
}

// Draws in the panel pass and needs the assets; the helpers below rely on that check.
void OverlayComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kPanels || wiring_.assets == nullptr) return;
  const GameViewState& state = frame.view.state();
  model_.set_window_size(frame.window_width, frame.window_height);
  const OverlayLayouts& l = model_.layouts();
  ItemIconAtlas& icons = wiring_.assets->item_icons();
  // With the overlay hidden, the hotbar and its tooltip are still drawn.
  if (!state.panels.overlay_visible) {
    hotbar_.draw(frame.core, icons, l.inventory, state.inventory, model_.inventory());
    draw_tooltip(frame);
    return;
  }
  const OverlayTab shown = model_.tab(state);
  const InventoryPanel& panel = model_.inventory();
  chrome_.draw(frame.core, l.overlay, shown, model_.keys(),
               l.overlay.close.contains(panel.mouse_x(), panel.mouse_y()));
  // Later calls land on top: the hotbar over the tab, the dragged stack over both, the tooltip
  // last. The other two tabs show no hotbar.
  if (shown == OverlayTab::kInventory) {
    inventory_tab_.draw(frame.core, *wiring_.assets, l.inventory, state, panel, preview_s_);
    hotbar_.draw(frame.core, icons, l.inventory, state.inventory, panel);
    draw_drag(frame);
    draw_tooltip(frame);
  } else if (shown == OverlayTab::kKnowledge) {
    tabs_->codex.draw(frame.core, icons, model_.codex(), l.codex, texts_, frame.now_s);
  } else {
    tabs_->crafting.draw(frame.core, icons, model_.crafting(), l.crafting, texts_, state.inventory,
                         model_.stations(), frame.now_s);
  }
}

// Sets up the one tooltip label anew each time, as the hovered item, the key labels or the
// language may have changed.
void OverlayComponent::draw_tooltip(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  const InventoryPanel& panel = model_.inventory();
  const std::optional<PanelHover> hover = panel.hovered(state, model_.layouts().inventory);
  if (!hover) return;
  gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kBold, 12);
  if (font == nullptr) return;
  const OverlayKeys& keys = model_.keys();
  tooltip_.set_font(*font, gfx::AnchorX::kLeft, gfx::AnchorY::kBottom);
  tooltip_.set_colors(gfx::kWhite, kTooltipShadow);
  tooltip_.set_text(
      inventory_tooltip_text(texts_, hover->stack.item_id, keys.knowledge_label, keys.interact_label));
  tooltip_batch_.clear();
  // The text's bottom left corner sits 14 right of the pointer and 18 above it.
  const float x = panel.mouse_x() + 14.0F, y = panel.mouse_y() + 18.0F;
  // The shadow goes in before the text, one pixel right and one down, so the text covers it.
  tooltip_.draw_shadow(tooltip_batch_, x, y, 1.0F, -1.0F);
  tooltip_.draw_text(tooltip_batch_, x, y);
  frame.core.draw(tooltip_batch_);
}

// Rebuilt on each call, since the square follows the mouse; nothing would be gained by comparing a
// key.
void OverlayComponent::draw_drag(FrameContext& frame) {
  const std::optional<PanelDrag>& drag = model_.inventory().drag();
  if (!drag) return;
  drag_layers_.clear();
  drag_labels_.restart();
  const InventoryPanel& panel = model_.inventory();
  // Taking off the grab offset keeps the stack under the point where it was picked up: mouse x 300
  // with grab_dx 20 puts the left edge at 280.
  const float x = panel.mouse_x() - drag->grab_dx, y = panel.mouse_y() - drag->grab_dy;
  drag_layers_.under.add_rect(x, y, InventoryPanelLayout::kSlot, InventoryPanelLayout::kSlot, kDragSquare);
  StackPainter painter(wiring_.assets->item_icons(), frame.core, drag_labels_);
  painter.paint(drag_layers_, drag->stack, x, y, StackStyle{10, true, true});
  drag_layers_.draw(frame.core);
}

}  // namespace morevanth

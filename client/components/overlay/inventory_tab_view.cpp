/*
 * Draws the tab in two parts: stored layers that are rebuilt when the key or dirty_ asks for it,
 * and a small sprite batch refilled each frame. draw copies what the tab depends on into key_, and
 * rebuild with its helpers then reads the inventory, mode and furniture from that copy. One
 * StackPainter serves both columns, and its pending icons keep dirty_ set, so the tab is rebuilt
 * until they have arrived. The live sprites go on top of the layers.
 */
#include "client/components/overlay/inventory_tab_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "client/services/i18n.h"

namespace morevanth {
namespace {

constexpr gfx::Color kBorder{70, 70, 90, 255};
constexpr gfx::Color kSlot{40, 40, 50, 255};
constexpr gfx::Color kHotbarRowSlot{50, 50, 60, 255};
constexpr gfx::Color kSelected{80, 100, 120, 255};
constexpr gfx::Color kTitleBar{40, 40, 50, 255};
constexpr gfx::Color kGrey{150, 150, 150, 255};
constexpr gfx::Color kArrow{100, 100, 100, 180};
constexpr gfx::Color kArrowLit{255, 180, 50, 255};
constexpr gfx::Color kFuelTrack{40, 40, 40, 180};
constexpr gfx::Color kFuelFill{80, 200, 80, 220};

// The character's turn: south, then clockwise seen from above.
constexpr std::array<const char*, 8> kPreviewFacings = {"south", "south-west", "west", "north-west",
                                                        "north", "north-east", "east", "south-east"};

// An i18n key with the text given as its fallback.
struct EquipLabel {
  const char* key;
  const char* fallback;
};
// Indexed with the same i as equipment_slot_at and layout.equip in add_left_column, so the order
// here must match theirs, and there must be at least kEquipSlots entries.
constexpr std::array<EquipLabel, 8> kEquipLabels = {{{"ui.equipment.head", "Hlava"},
                                                     {"ui.equipment.chest", "Hrudník"},
                                                     {"ui.equipment.legs", "Nohy"},
                                                     {"ui.equipment.weapon", "Zbraň"},
                                                     {"ui.equipment.tool", "Nástroj"},
                                                     {"ui.equipment.extra", "Doplněk"},
                                                     {"ui.equipment.jetpack", "Jetpack"},
                                                     {"ui.equipment.shield", "Štít"}}};

void slot_frame(gfx::ShapeBatch& shapes, const ScreenRect& r, gfx::Color fill) {
  shapes.add_rect(r.x, r.y, r.w, r.h, fill);
  shapes.add_rect_outline(r.x, r.y, r.w, r.h, 2.0F, kBorder);
}

bool smelting(const Map& state) {
  return state.get_bool("smelting");
}

}  // namespace

// preview_seconds is left out of the key and goes straight to draw_live; in the key it would force
// a rebuild on each frame of the character's turn.
void InventoryTabView::draw(gfx::RenderCore& core, AssetManager& assets, const InventoryPanelLayout& layout,
                            const GameViewState& state, const InventoryPanel& panel, double preview_seconds) {
  // Just the source slot is kept from the drag. Moving the mouse with a stack in hand therefore
  // leaves the key equal, while picking up or dropping changes it.
  std::optional<StackLocation> drag_source;
  if (panel.drag()) drag_source = panel.drag()->source;
  // May be null, for which the key holds an empty optional; gaining or losing the state counts as
  // a change.
  const Map* furniture = panel.furniture_state(state.panels);
  const std::string& language = get_i18n().language();
  // Compared in place: a frame that changes nothing copies nothing.
  const bool same =
      key_ && key_->content == layout.content && key_->mode == state.panels.inventory_mode &&
      key_->inventory == state.inventory && key_->drag_source == drag_source &&
      (furniture != nullptr ? key_->furniture && *key_->furniture == *furniture : !key_->furniture) &&
      key_->language == language;
  if (dirty_ || !same) {
    // The key must be complete before rebuild runs, because rebuild takes its data from key_. The
    // furniture is filled in separately, as there may be none to copy.
    key_ = Key{layout.content, state.panels.inventory_mode, state.inventory, drag_source, std::nullopt,
               language};
    if (furniture != nullptr) key_->furniture = *furniture;
    rebuild(core, assets.item_icons(), layout, panel);
  }
  layers_.draw(core);
  draw_live(core, assets, layout, preview_seconds);
}

// Starts from empty layers, adds frames, titles and the grid, then the left column. Needs key_ to
// be set, and leaves dirty_ telling whether another pass is due.
void InventoryTabView::rebuild(gfx::RenderCore& core, ItemIconAtlas& icons,
                               const InventoryPanelLayout& layout, const InventoryPanel& panel) {
  using L = InventoryPanelLayout;
  layers_.clear();
  labels_.restart();
  gfx::ShapeBatch& under = layers_.under;
  under.add_rect_outline(layout.list.x, layout.list.y, layout.list.w, layout.list.h, 1.0F, kBorder);
  under.add_rect_outline(layout.detail.x, layout.detail.y, layout.detail.w, layout.detail.h, 1.0F, kBorder);
  for (const ScreenRect& bar : {layout.list_title, layout.detail_title}) {
    under.add_rect(bar.x, bar.y, bar.w, bar.h, kTitleBar);
    under.add_rect_outline(bar.x, bar.y, bar.w, bar.h, 1.0F, kBorder);
  }
  const InventoryMode mode = inventory_mode_from_name(key_->mode);
  const I18n& i18n = get_i18n();
  // A mode other than chest or furnace gets the character's title, matching the equipment column
  // that add_left_column falls through to.
  const std::string left_title = mode == InventoryMode::kChest ? i18n.t("ui.inventory.chest_title", "TRUHLA")
                                 : mode == InventoryMode::kFurnace
                                     ? i18n.t("ui.inventory.furnace_title", "PEC")
                                     : i18n.t("ui.inventory.player_title", "POSTAVA");
  gfx::FontAtlas* title_font = core.font(gfx::FontStyle::kBold, 12);
  const auto title = [&](const ScreenRect& bar, const std::string& text) {
    labels_.add_plain(layers_.text, title_font, text, bar.x + bar.w / 2.0F, bar.y + bar.h / 2.0F,
                      gfx::AnchorX::kCenter, gfx::AnchorY::kCenter, gfx::kWhite);
  };
  title(layout.list_title, left_title);
  title(layout.detail_title, i18n.t("ui.inventory.title", "INVENTÁŘ"));

  const Inventory& inventory = key_->inventory;
  const int selected = inventory.selected_hotbar_slot();
  StackPainter painter(icons, core, labels_);
  for (int n = 0; n < L::kGridSlots; ++n) {
    const ScreenRect& r = layout.grid[static_cast<std::size_t>(n)];
    // The selected colour is tested first, so it wins over the tint of the hotbar row, which is
    // grid slots below kHotbarSlots.
    slot_frame(under, r, n == selected ? kSelected : (n < L::kHotbarSlots ? kHotbarRowSlot : kSlot));
    if (const ItemStack* s = panel.shown_stack(inventory, StackLocation::main(n))) {
      painter.paint(layers_, *s, r.x, r.y, StackStyle{10, false, true});
    }
  }
  // Shares the painter with the grid so that icons missing in either column are counted together.
  add_left_column(painter, core, layout, panel);
  // Must come after the last paint: asked earlier, it would miss icons still loading in the left
  // column, and those would stay absent until something else changed.
  dirty_ = painter.icons_pending();
}

// Fills the column for the mode in key_: chest slots, the smelter's three slots with its arrow and
// bar, or the labelled equipment.
void InventoryTabView::add_left_column(StackPainter& painter, gfx::RenderCore& core,
                                       const InventoryPanelLayout& layout, const InventoryPanel& panel) {
  const InventoryMode mode = inventory_mode_from_name(key_->mode);
  const StackStyle furniture_style{10, true, false};
  if (mode == InventoryMode::kChest) {
    for (int i = 0; i < InventoryPanelLayout::kChestSlots; ++i) {
      const ScreenRect& r = layout.chest[static_cast<std::size_t>(i)];
      slot_frame(layers_.under, r, kSlot);
      // Without furniture state the empty frames are still drawn, so the column keeps its shape
      // until the state is there.
      if (!key_->furniture) continue;
      if (const auto s = furniture_slot_stack(*key_->furniture, mode, i)) {
        painter.paint(layers_, *s, r.x, r.y, furniture_style);
      }
    }
    return;
  }
  if (mode == InventoryMode::kFurnace) {
    // The order is input, fuel, output, as add_smelter reads the same three rectangles.
    for (int i = 0; i < 3; ++i) {
      const ScreenRect& r = layout.furnace[static_cast<std::size_t>(i)];
      slot_frame(layers_.under, r, kSlot);
      if (!key_->furniture) continue;
      if (const auto s = furniture_slot_stack(*key_->furniture, mode, i)) {
        painter.paint(layers_, *s, r.x, r.y, furniture_style);
      }
    }
    add_smelter(layout);
    return;
  }
  gfx::FontAtlas* label_font = core.font(gfx::FontStyle::kRegular, 10);
  const I18n& i18n = get_i18n();
  for (int i = 0; i < InventoryPanelLayout::kEquipSlots; ++i) {
    const ScreenRect& r = layout.equip[static_cast<std::size_t>(i)];
    slot_frame(layers_.under, r, kSlot);
    labels_.add_plain(layers_.text, label_font, i18n.t(kEquipLabels[i].key, kEquipLabels[i].fallback),
                      r.right() + InventoryPanelLayout::kEquipLabelGap, r.y + r.h / 2.0F, gfx::AnchorX::kLeft,
                      gfx::AnchorY::kCenter, kGrey);
    const StackLocation where = StackLocation::equipment(equipment_slot_at(i));
    if (const ItemStack* s = panel.shown_stack(key_->inventory, where)) {
      painter.paint(layers_, *s, r.x, r.y, StackStyle{10, false, true});
    }
  }
}

// Adds the progress arrow and the fuel bar to the upper layer. They belong to the stored batches,
// so they advance when a new furniture state changes the key, not with time.
void InventoryTabView::add_smelter(const InventoryPanelLayout& layout) {
  if (!key_->furniture) return;
  const Map& state = *key_->furniture;
  const ScreenRect& input = layout.furnace[0];
  const ScreenRect& fuel = layout.furnace[1];
  const ScreenRect& output = layout.furnace[2];
  // The arrow runs from 56 right of the input slot's left edge to 6 short of the output slot, 25
  // above the input's bottom edge.
  const float x0 = input.x + 56.0F, x1 = output.x - 6.0F, y = input.y + 25.0F;
  gfx::ShapeBatch& over = layers_.over;
  // Draws the shaft up to to_x; the head sits at x1 whatever to_x is, which is why a partly filled
  // arrow leaves it out.
  const auto arrow = [&](float to_x, bool head, gfx::Color c) {
    over.add_line(x0, y, to_x, y, 2.0F, c);
    if (head) {
      over.add_line(x1, y, x1 - 5.0F, y + 4.0F, 2.0F, c);
      over.add_line(x1, y, x1 - 5.0F, y - 4.0F, 2.0F, c);
    }
  };
  // The grey arrow goes in first at full length, so the lit one covers it from the left.
  arrow(x1, true, kArrow);
  const double total = state.get_number("smelt_total", 10.0);
  // A total of zero or less would spoil the division, so no progress is drawn then.
  if (smelting(state) && total > 0.0) {
    // Clamped so the lit shaft stays within the grey one. Progress 4 of 10 gives 0.4, a shaft of
    // two fifths without a head; from 0.95 the head lights up too.
    const double fraction = std::clamp(state.get_number("smelt_progress") / total, 0.0, 1.0);
    arrow(x0 + static_cast<float>(fraction) * (x1 - x0), fraction >= 0.95, kArrowLit);
  }
  const double burn = state.get_number("fuel_burn_time");
  if (smelting(state) && burn > 0.0) {
    const double remaining = std::clamp(state.get_number("fuel_remaining") / burn, 0.0, 1.0);
    over.add_rect(fuel.x + 2.0F, fuel.y + 2.0F, 46.0F, 3.0F, kFuelTrack);
    // Rounded down to whole pixels: half the fuel gives 23 of 46, and 0.99 gives 45, so the bar is
    // full only at 1.0.
    over.add_rect(fuel.x + 2.0F, fuel.y + 2.0F, std::floor(46.0F * static_cast<float>(remaining)), 3.0F,
                  kFuelFill);
  }
}

namespace {

constexpr const char* kFireOn = "assets/items/icons/fire_on.png";
constexpr const char* kFireOff = "assets/items/icons/fire_off.png";

// Any step is accepted, as it wraps round the eight facings: step 9 gives south-west again.
std::string preview_pose_path(std::size_t step) {
  return std::string("assets/characters/astronaut/rotations/") +
         kPreviewFacings[step % kPreviewFacings.size()] + ".png";
}

}  // namespace

// Asks for the pictures by the same paths and the same second argument as draw_live, so a picture
// added there belongs here too.
void InventoryTabView::warm(AssetManager& assets) {
  for (std::size_t step = 0; step < kPreviewFacings.size(); ++step)
    assets.atlas_sprite(preview_pose_path(step), true);
  assets.atlas_sprite(kFireOn, true);
  assets.atlas_sprite(kFireOff, true);
}

// Refills the live batch with the smelter's fire or the character's pose; a chest gets neither,
// nor does a preview area without height. Reads key_ unchecked, so it must run after draw has set
// it. The mode is compared by name here, not as an InventoryMode.
void InventoryTabView::draw_live(gfx::RenderCore& core, AssetManager& assets,
                                 const InventoryPanelLayout& layout, double preview_seconds) {
  live_sprites_.clear();
  if (key_->mode == "furnace") {
    // A furnace whose state is absent shows the fire as out.
    const bool lit = key_->furniture && smelting(*key_->furniture);
    if (const auto fire = assets.atlas_sprite(lit ? kFireOn : kFireOff, true)) {
      const ScreenRect& fuel = layout.furnace[1];
      live_sprites_.add_centered(fire->region, fuel.x + 25.0F, fuel.y + 62.0F, 20.0F, 20.0F);
    }
  } else if (key_->mode != "chest" && layout.preview.h > 0.0F) {
    // Each pose lasts half a second and a full turn four. At 5.2 s the floor of 10.4 is 10, and 10
    // % 8 = 2 is west. Negative times are raised to 0 before the cast, as a negative double has no
    // defined value as an unsigned number.
    const auto step = static_cast<std::size_t>(std::max(0.0, std::floor(preview_seconds / 0.5))) % 8;
    if (const auto pose = assets.atlas_sprite(preview_pose_path(step), true)) {
      live_sprites_.add(pose->region, layout.preview.x, layout.preview.y, layout.preview.w, layout.preview.h);
    }
  }
  if (!live_sprites_.empty()) core.draw(live_sprites_);
}

}  // namespace morevanth

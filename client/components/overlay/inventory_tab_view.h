// The inventory tab inside the overlay: both columns with their title bars,
// the 40 grid slots with the selected hotbar slot lit, and in the left column
// the equipment beside the turning character, or the open chest, or the
// smelter with its progress arrow, fire and fuel bar. Rebuilt only when what
// it shows changes; the character's turn and the smelter's fire are the only
// parts drawn anew each frame.
#pragma once

#include <optional>
#include <string>

#include "client/components/assets/asset_manager.h"
#include "client/components/overlay/stack_painter.h"
#include "client/components/overlay/ui_layers.h"
#include "client/view/inventory_panel.h"

namespace morevanth {

class InventoryTabView {
 public:
  void draw(gfx::RenderCore& core, AssetManager& assets, const InventoryPanelLayout& layout,
            const GameViewState& state, const InventoryPanel& panel, double now_s);
  void invalidate() { dirty_ = true; }
  // Puts the pictures that change while the tab shows (the turning character,
  // the smelter's fire) on the atlas now, so that opening the tab adds none.
  static void warm(AssetManager& assets);

 private:
  struct Key {
    ScreenRect content;
    std::string mode;
    Inventory inventory;
    std::optional<StackLocation> drag_source;
    std::optional<Map> furniture;
    std::string language;
    friend bool operator==(const Key&, const Key&) = default;
  };
  void rebuild(gfx::RenderCore& core, ItemIconAtlas& icons, const InventoryPanelLayout& layout,
               const InventoryPanel& panel);
  void add_left_column(StackPainter& painter, gfx::RenderCore& core, const InventoryPanelLayout& layout,
                       const InventoryPanel& panel);
  void add_smelter(const InventoryPanelLayout& layout);
  void draw_live(gfx::RenderCore& core, AssetManager& assets, const InventoryPanelLayout& layout,
                 double now_s);

  UiLayers layers_;
  LabelPool labels_;
  gfx::SpriteBatch live_sprites_;
  std::optional<Key> key_;
  bool dirty_ = true;
};

}  // namespace morevanth

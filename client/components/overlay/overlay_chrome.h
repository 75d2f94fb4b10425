// The overlay's frame: the panel with its border, the three tab buttons with
// their key labels and the close button (lit under the mouse). Rebuilt when
// the window size, the shown tab, the hover or the language change.
#pragma once

#include <optional>
#include <string>

#include "client/components/overlay/ui_layers.h"
#include "client/view/overlay_model.h"

namespace morevanth {

class OverlayChrome {
 public:
  static constexpr gfx::Color kBackground{20, 20, 25, 230};
  static constexpr gfx::Color kBorder{70, 70, 90, 255};

  void draw(gfx::RenderCore& core, const OverlayLayout& layout, OverlayTab shown, const OverlayKeys& keys,
            bool close_hovered);

 private:
  struct Key {
    int w = 0, h = 0;
    OverlayTab shown = OverlayTab::kInventory;
    bool close_hovered = false;
    std::string language;
    std::string labels;
    friend bool operator==(const Key&, const Key&) = default;
  };
  UiLayers layers_;
  LabelPool labels_;
  std::optional<Key> key_;
};

}  // namespace morevanth

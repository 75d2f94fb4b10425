/*
 * Builds the panel, tab buttons and close button into stored layers and draws those each frame. A
 * key made from the arguments and the current language decides whether the layers are built anew.
 * The layout's rectangles are not part of that key; the window size stands for them, so a layout
 * that changed at the same size would not show.
 */
#include "client/components/overlay/overlay_chrome.h"

#include <array>

#include "client/services/i18n.h"

namespace morevanth {
namespace {

constexpr gfx::Color kActiveTab{60, 60, 80, 255};
constexpr gfx::Color kTab{40, 40, 50, 255};
constexpr gfx::Color kClose{35, 35, 46, 255};
constexpr gfx::Color kCloseHovered{45, 45, 58, 255};

}  // namespace

void OverlayChrome::draw(gfx::RenderCore& core, const OverlayLayout& layout, OverlayTab shown,
                         const OverlayKeys& keys, bool close_hovered) {
  const I18n& i18n = get_i18n();
  // The key labels are joined into one string, as they matter here just for noticing a changed
  // binding.
  Key key{layout.window_width,
          layout.window_height,
          shown,
          close_hovered,
          i18n.language(),
          keys.inventory_label + keys.knowledge_label + keys.crafting_label};
  // Empty until the first draw, which therefore builds the layers.
  if (!key_ || !(*key_ == key)) {
    key_ = key;
    layers_.clear();
    labels_.restart();
    const ScreenRect& p = layout.panel;
    layers_.under.add_rect(p.x, p.y, p.w, p.h, kBackground);
    layers_.under.add_rect_outline(p.x, p.y, p.w, p.h, 2.0F, kBorder);
    // The order must match layout.tabs and kOverlayTabs, since one index reads all three;
    // otherwise a name would sit on another tab's button.
    const std::array<std::string, 3> names = {
        i18n.t("ui.inventory.title", "INVENTORY") + " (" + keys.inventory_label + ")",
        i18n.t("ui.knowledge.title", "KNOWLEDGE") + " (" + keys.knowledge_label + ")",
        i18n.t("ui.crafting.title", "CRAFTING") + " (" + keys.crafting_label + ")"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      const ScreenRect& t = layout.tabs[i];
      // The shown tab differs in its fill and in its bold font.
      const bool active = kOverlayTabs[i] == shown;
      layers_.under.add_rect(t.x, t.y, t.w, t.h, active ? kActiveTab : kTab);
      layers_.under.add_rect_outline(t.x, t.y, t.w, t.h, 1.0F, kBorder);
      labels_.add_plain(
          layers_.text, core.font(active ? gfx::FontStyle::kBold : gfx::FontStyle::kRegular, 12), names[i],
          t.x + t.w / 2.0F, t.y + t.h / 2.0F, gfx::AnchorX::kCenter, gfx::AnchorY::kCenter, gfx::kWhite);
    }
    const ScreenRect& c = layout.close;
    // The hover colour is baked into the stored layers, so close_hovered has to be in the key.
    layers_.under.add_rect(c.x, c.y, c.w, c.h, close_hovered ? kCloseHovered : kClose);
    layers_.under.add_rect_outline(c.x, c.y, c.w, c.h, 1.0F, kBorder);
    labels_.add_plain(layers_.text, core.font(gfx::FontStyle::kBold, 12), "X", c.x + c.w / 2.0F,
                      c.y + c.h / 2.0F, gfx::AnchorX::kCenter, gfx::AnchorY::kCenter, gfx::kWhite);
  }
  layers_.draw(core);
}

}  // namespace morevanth

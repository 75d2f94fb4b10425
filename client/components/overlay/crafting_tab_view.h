// The crafting tab drawn from the crafting book and its layout: the list of
// sections and recipes with the search box and scroll bar, and the selected
// recipe's product, ingredient lines (what is held of what is needed), the
// stations, a picture, the short description and the craft button.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "client/components/assets/item_icon_atlas.h"
#include "client/components/overlay/ui_layers.h"
#include "client/view/crafting_panel_layout.h"

namespace morevanth {

class CraftingTabView {
 public:
  void draw(gfx::RenderCore& core, ItemIconAtlas& icons, CraftingBook& book,
            const CraftingPanelLayout& layout, const ItemTexts& texts, const Inventory& inventory,
            const std::set<std::string>& stations, double now_s);
  // How many times the tab was laid out anew (an unchanged frame reuses its batches).
  std::size_t rebuilds() const { return rebuilds_; }

 private:
  void draw_detail(gfx::RenderCore& core, ItemIconAtlas& icons, const Recipe& recipe,
                   const CraftingPanelLayout& layout, const ItemTexts& texts, const Inventory& inventory,
                   const std::set<std::string>& stations);

  // What the tab showed last; it is drawn anew only when this changes.
  struct Shown {
    ScreenRect content;
    std::string query;
    bool search_active = false;
    bool caret_on = false;
    std::string selected;
    int scroll = 0;
    std::string language;
    Inventory inventory;
    std::set<std::string> stations;
    bool icons_pending = false;
  };
  bool unchanged(const CraftingBook& book, const CraftingPanelLayout& layout, const Inventory& inventory,
                 const std::set<std::string>& stations, bool caret_on) const;

  UiLayers layers_;
  LabelPool labels_;
  std::optional<Shown> shown_;
  std::size_t rebuilds_ = 0;
};

}  // namespace morevanth

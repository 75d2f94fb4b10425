// The crafting tab drawn from the crafting book and its layout: the list of
// sections and recipes with the search box and scroll bar, and the selected
// recipe's product, ingredient lines (what is held of what is needed), the
// stations, a picture, the short description and the craft button.
#pragma once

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

 private:
  void draw_detail(gfx::RenderCore& core, ItemIconAtlas& icons, const Recipe& recipe,
                   const CraftingPanelLayout& layout, const ItemTexts& texts, const Inventory& inventory,
                   const std::set<std::string>& stations);

  UiLayers layers_;
  LabelPool labels_;
};

}  // namespace morevanth

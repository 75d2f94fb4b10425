// The knowledge tab drawn from the codex and its layout: the biome filter
// tabs, the list of discovered items with the search box and scroll bar, and
// the selected item's name, icon and description.
#pragma once

#include "client/components/assets/item_icon_atlas.h"
#include "client/components/overlay/ui_layers.h"
#include "client/view/codex_panel_layout.h"

namespace morevanth {

class CodexTabView {
 public:
  void draw(gfx::RenderCore& core, ItemIconAtlas& icons, KnowledgeCodex& codex,
            const CodexPanelLayout& layout, const ItemTexts& texts, double now_s);

 private:
  // The registry icon, or the placeholder square while it loads or when there is none.
  void icon_or_placeholder(ItemIconAtlas& icons, const std::string& item_id, const ScreenRect& r);

  UiLayers layers_;
  LabelPool labels_;
};

}  // namespace morevanth

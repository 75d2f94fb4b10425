// The knowledge tab drawn from the codex and its layout: the biome filter
// tabs, the list of discovered items with the search box and scroll bar, and
// the selected item's name, icon and description.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "client/components/assets/item_icon_atlas.h"
#include "client/components/overlay/ui_layers.h"
#include "client/view/codex_panel_layout.h"

namespace morevanth {

class CodexTabView {
 public:
  void draw(gfx::RenderCore& core, ItemIconAtlas& icons, KnowledgeCodex& codex,
            const CodexPanelLayout& layout, const ItemTexts& texts, double now_s);
  // How many times the tab was laid out anew (an unchanged frame reuses its batches).
  std::size_t rebuilds() const { return rebuilds_; }

 private:
  // The registry icon, or the placeholder square while it loads or when there is none.
  void icon_or_placeholder(ItemIconAtlas& icons, const std::string& item_id, const ScreenRect& r);

  // What the tab showed last; it is drawn anew only when this changes.
  struct Shown {
    ScreenRect content;
    std::string query;
    bool search_active = false;
    bool caret_on = false;
    std::optional<std::string> selected;
    int scroll = 0;
    std::string filter;
    std::set<std::string> known;
    std::string language;
    bool icons_pending = false;
  };
  bool unchanged(const KnowledgeCodex& codex, const CodexPanelLayout& layout, bool caret_on) const;

  UiLayers layers_;
  LabelPool labels_;
  std::optional<Shown> shown_;
  std::size_t rebuilds_ = 0;
};

}  // namespace morevanth

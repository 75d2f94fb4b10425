// The knowledge codex's model: the items the player has discovered, the biome
// filter tabs that appear once an item of that biome is known, the search, the
// sorted list (recomputed only when stale), the selection and the scroll.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/view/item_texts.h"

namespace morevanth {

struct CodexTab {
  std::string key;        // "all", "toxic_wasteland", "frozen_world"
  std::string label_key;  // translation key of its label
};

// The biome an item belongs to, or empty.
std::string_view codex_item_biome(std::string_view item_id);

class KnowledgeCodex {
 public:
  static constexpr int ROW_HEIGHT_PX = 44;

  explicit KnowledgeCodex(ItemTexts texts, std::set<std::string> hidden = {});

  // A `knowledge_state`: replaces the known set (empty ids dropped).
  void set_known_items(const std::vector<std::string>& ids);
  // A `knowledge_update`, or the crafting panel's info button.
  void add_known_item(std::string_view id);
  const std::set<std::string>& known() const { return known_; }

  // Shows the codex; a known focus item is selected, an unknown selection cleared.
  void open(std::optional<std::string> focus = std::nullopt);

  // "all" first, then each biome tab with a known item of its biome.
  std::vector<CodexTab> visible_tabs() const;
  const std::string& filter() const { return filter_; }
  // A click on a tab; a selection outside a biome filter is dropped.
  void set_filter(std::string_view key);

  // The filtered ids, sorted by displayed name (recomputed when stale).
  const std::vector<std::string>& items();
  const std::optional<std::string>& selected() const { return selected_; }
  void select_row(std::size_t index);

  bool search_active() const { return search_active_; }
  void set_search_active(bool active) { search_active_ = active; }
  const std::string& query() const { return query_; }
  void type_text(std::string_view text);
  void backspace();

  int scroll() const { return scroll_; }
  void scroll_rows(int delta, int visible_rows);

 private:
  void after_known_change();
  bool tab_visible(std::string_view key) const;

  ItemTexts texts_;
  std::set<std::string> hidden_;
  std::set<std::string> known_;
  std::string filter_ = "all";
  std::optional<std::string> selected_;
  std::string query_;
  bool search_active_ = false;
  int scroll_ = 0;
  std::vector<std::string> items_;
  bool stale_ = true;
};

}  // namespace morevanth

/*
 * Holds the set of known items and derives from it the filtered, searched and sorted list that the
 * codex shows. Changes to the known set, filter or query only mark the list stale and reset the
 * scroll; items() rebuilds it on the next read. Row numbers refer to that list, so selecting and
 * scrolling go through items() first.
 */
#include "client/view/knowledge_codex.h"

#include <algorithm>
#include <utility>

#include "shared/utf8_text.h"

namespace morevanth {
namespace {

constexpr std::string_view ALL = "all";
constexpr std::string_view TOXIC = "toxic_wasteland";
constexpr std::string_view FROZEN = "frozen_world";

}  // namespace

// Items outside these four ids get an empty view and so appear only under the "all" filter.
std::string_view codex_item_biome(std::string_view id) {
  if (id == "resource_toxic_resin" || id == "resource_irradiated_crystal") return TOXIC;
  if (id == "resource_ice_crystal" || id == "resource_cryonite") return FROZEN;
  return {};
}

KnowledgeCodex::KnowledgeCodex(ItemTexts texts, std::set<std::string> hidden)
    : texts_(std::move(texts)), hidden_(std::move(hidden)) {}

// Must run after each change of known_: it drops a selection that is no longer known and leaves a
// biome filter whose last item has gone, since that tab is no longer offered.
void KnowledgeCodex::after_known_change() {
  if (selected_ && known_.count(*selected_) == 0) selected_.reset();
  if (!tab_visible(filter_)) filter_ = ALL;
  scroll_ = 0;
  stale_ = true;
}

void KnowledgeCodex::set_known_items(const std::vector<std::string>& ids) {
  known_.clear();
  for (const std::string& id : ids) {
    if (!id.empty() && hidden_.count(id) == 0) known_.insert(id);
  }
  after_known_change();
}

// Adding an id already known leaves the set as it was but still resets the scroll and rebuilds the
// list.
void KnowledgeCodex::add_known_item(std::string_view id) {
  if (id.empty() || hidden_.count(std::string(id)) != 0) return;
  known_.insert(std::string(id));
  after_known_change();
}

// An unknown focus is ignored and the earlier selection stays if still known. The filter and query
// are left alone, so the focused item may be absent from the current list.
void KnowledgeCodex::open(std::optional<std::string> focus) {
  if (focus && known_.count(*focus) != 0) {
    selected_ = std::move(focus);
  } else if (selected_ && known_.count(*selected_) == 0) {
    selected_.reset();
  }
}

bool KnowledgeCodex::tab_visible(std::string_view key) const {
  if (key == ALL) return true;
  return std::any_of(known_.begin(), known_.end(),
                     [&](const std::string& id) { return codex_item_biome(id) == key; });
}

std::vector<CodexTab> KnowledgeCodex::visible_tabs() const {
  std::vector<CodexTab> tabs{{std::string(ALL), "ui.knowledge.filter_all"}};
  if (tab_visible(TOXIC)) tabs.push_back({std::string(TOXIC), "ui.knowledge.filter_toxic"});
  if (tab_visible(FROZEN)) tabs.push_back({std::string(FROZEN), "ui.knowledge.filter_frozen"});
  return tabs;
}

void KnowledgeCodex::set_filter(std::string_view key) {
  if (!tab_visible(key)) return;
  filter_ = std::string(key);
  scroll_ = 0;
  stale_ = true;
  // The selection survives a filter change only if the item belongs to the new tab.
  if (selected_ && filter_ != ALL && codex_item_biome(*selected_) != filter_) selected_.reset();
}

// The returned reference is to the cached list, whose contents change at the next rebuild after a
// mutation.
const std::vector<std::string>& KnowledgeCodex::items() {
  if (!stale_) return items_;
  const std::string needle = normalized_query(query_);
  // Pairs sort by name first and id second, so items sharing a name keep a fixed order.
  std::vector<std::pair<std::string, std::string>> named;  // (displayed name, id)
  for (const std::string& id : known_) {
    if (filter_ != ALL && codex_item_biome(id) != filter_) continue;
    if (!needle.empty() && !item_matches_query(texts_, id, needle)) continue;
    named.emplace_back(item_display_name(texts_, id), id);
  }
  // UTF-8 bytes compare in code point order.
  std::sort(named.begin(), named.end());
  items_.clear();
  for (auto& [name, id] : named) items_.push_back(std::move(id));
  stale_ = false;
  return items_;
}

void KnowledgeCodex::select_row(std::size_t index) {
  const std::vector<std::string>& list = items();
  // A row past the end leaves the selection unchanged.
  if (index < list.size()) selected_ = list[index];
}

// The query is kept as typed and normalized only when the list is rebuilt, so a trailing space
// survives until the next word follows it.
void KnowledgeCodex::type_text(std::string_view text) {
  if (!search_active_) return;
  utf8_append_printable(query_, text);
  scroll_ = 0;
  stale_ = true;
}

void KnowledgeCodex::backspace() {
  if (!search_active_ || query_.empty()) return;
  utf8_pop_back(query_);
  scroll_ = 0;
  stale_ = true;
}

void KnowledgeCodex::scroll_rows(int delta, int visible_rows) {
  const int count = static_cast<int>(items().size());
  // The last offset still fills the view: 30 items with 12 visible rows stop at 18. A list shorter
  // than the view stays at 0, and a row count below 1 is treated as 1.
  scroll_ = std::clamp(scroll_ + delta, 0, std::max(0, count - std::max(1, visible_rows)));
}

}  // namespace morevanth

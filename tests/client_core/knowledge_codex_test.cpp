#include "client/view/knowledge_codex.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace morevanth {
namespace {

// A small table in place of the language files: Czech names for two items.
ItemTexts czech_texts() {
  static const std::map<std::string, std::string, std::less<>> cs = {
      {"items.resource_wood.name", "Dřevo"},
      {"items.resource_toxic_resin.name", "Toxická pryskyřice"},
      {"items.resource_ice_crystal.name", "Ledový krystal"},
  };
  static const std::map<std::string, std::string, std::less<>> en = {
      {"items.resource_wood.name", "Wood"},
      {"items.resource_toxic_resin.name", "Toxic Resin"},
  };
  return ItemTexts{[](std::string_view key, std::string_view fallback) {
                     const auto it = cs.find(key);
                     return it != cs.end() ? it->second : std::string(fallback);
                   },
                   [](std::string_view key) -> std::optional<std::string> {
                     const auto it = en.find(key);
                     if (it == en.end()) return std::nullopt;
                     return it->second;
                   }};
}

std::vector<std::string> tab_keys(const KnowledgeCodex& codex) {
  std::vector<std::string> keys;
  for (const CodexTab& t : codex.visible_tabs()) keys.push_back(t.key);
  return keys;
}

TEST(KnowledgeCodex, BiomeTabsAppearWithTheirItemsAndSelectionsFollowTheKnownSet) {
  KnowledgeCodex codex(czech_texts(), {"secret_item"});
  codex.set_known_items({"resource_wood", "", "secret_item", "resource_stone"});
  EXPECT_EQ(codex.known(), (std::set<std::string>{"resource_stone", "resource_wood"}));
  EXPECT_EQ(tab_keys(codex), std::vector<std::string>{"all"});

  codex.add_known_item("resource_toxic_resin");
  EXPECT_EQ(tab_keys(codex), (std::vector<std::string>{"all", "toxic_wasteland"}));

  // A frozen filter deselects an item of no biome; the toxic tab lists only its items.
  codex.select_row(0);
  ASSERT_TRUE(codex.selected());
  codex.set_filter("frozen_world");  // not visible: ignored
  EXPECT_EQ(codex.filter(), "all");
  codex.add_known_item("resource_ice_crystal");
  codex.set_filter("frozen_world");
  EXPECT_FALSE(codex.selected());
  EXPECT_EQ(codex.items(), std::vector<std::string>{"resource_ice_crystal"});

  // A state without the filter's items falls back to "all"; a selection no
  // longer known is cleared.
  codex.select_row(0);
  codex.set_known_items({"resource_wood"});
  EXPECT_EQ(codex.filter(), "all");
  EXPECT_FALSE(codex.selected());

  // Opening on an item discovered from the crafting panel selects it.
  codex.add_known_item("tool_scrap_axe");
  codex.open("tool_scrap_axe");
  EXPECT_EQ(codex.selected(), std::optional<std::string>("tool_scrap_axe"));
  codex.open("never_seen");
  EXPECT_EQ(codex.selected(), std::optional<std::string>("tool_scrap_axe"));
}

TEST(KnowledgeCodex, SortedByShownNameAndSearchedInBothLanguages) {
  KnowledgeCodex codex(czech_texts());
  codex.set_known_items({"resource_wood", "resource_toxic_resin", "resource_ice_crystal"});
  // Dřevo < Ledový krystal < Toxická pryskyřice.
  EXPECT_EQ(codex.items(),
            (std::vector<std::string>{"resource_wood", "resource_ice_crystal", "resource_toxic_resin"}));

  struct Case {
    std::string query;
    std::vector<std::string> found;
  };
  for (const Case& c :
       std::vector<Case>{{"DŘEV", {"resource_wood"}},
                         {"resin", {"resource_toxic_resin"}},    // English name
                         {"ice_cry", {"resource_ice_crystal"}},  // the id
                         {"  ", {"resource_wood", "resource_ice_crystal", "resource_toxic_resin"}}}) {
    SCOPED_TRACE(c.query);
    codex.set_search_active(true);
    while (!codex.query().empty()) codex.backspace();
    codex.type_text(c.query);
    EXPECT_EQ(codex.items(), c.found);
  }
}

}  // namespace
}  // namespace morevanth

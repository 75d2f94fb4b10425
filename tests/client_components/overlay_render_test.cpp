// The hotbar drawn by the real render core, read back: at the bottom centre
// of the window, the selected slot lit, a click on another slot moving the light.
#include <gtest/gtest.h>

#include <memory>

#include "client/components/overlay/codex_tab_view.h"
#include "client/components/overlay/crafting_tab_view.h"
#include "client/components/overlay/list_pane_painter.h"
#include "client/components/overlay/overlay_component.h"
#include "client/view/game_view.h"
#include "client/view/recording_view_requests.h"
#include "client_gfx/gl_test_window.h"
#include "shared/recipes.h"

namespace morevanth {
namespace {

using gfx::testing::GlTest;

class OverlayRenderTest : public GlTest {
 protected:
  GameView view;
  RecordingViewRequests requests;
  std::unique_ptr<AssetManager> assets = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
  gfx::Camera2D world = gfx::Camera2D(gfx::testing::kWindowWidth, gfx::testing::kWindowHeight);
  gfx::Camera2D ui = ui_camera();

  FrameContext frame() {
    return FrameContext{view, *core_, world, ui, gfx::testing::kWindowWidth, gfx::testing::kWindowHeight,
                        1.0,  0.016,  1};
  }
  std::vector<std::uint8_t> render(OverlayComponent& overlay, FrameContext& f) {
    return render_ui_frame(gfx::Color{10, 10, 10, 255}, gfx::BlendMode::kAlpha,
                           [&] { overlay.draw(DrawPass::kPanels, f); });
  }
};

TEST_F(OverlayRenderTest, HotbarAtTheBottomCentreWithTheSelectedSlotLit) {
  OverlayComponent overlay(
      OverlayWiring{MOREVANTH_SOURCE_DIR, assets.get(), &requests, OverlayKeys{}, nullptr});
  FrameContext f = frame();
  overlay.setup(f);
  const int w = gfx::testing::kWindowWidth, h = gfx::testing::kWindowHeight;
  // 550 px of slots centred in 320: slot 4 spans x 105..154 and slot 5 x 160..209,
  // both 20..69 px above the bottom edge (rows 170..219 from the top).
  const int row = h - 45;
  view.state().inventory.select_hotbar_slot(4);
  auto pixels = render(overlay, f);
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 115, row), HotbarView::kSelected));
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 185, row), gfx::Color{40, 40, 50, 255}));
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 185, h - 100), gfx::Color{10, 10, 10, 255}));  // above it
  // The selected slot's white outline runs along its left edge, where the bar's centring puts it.
  EXPECT_GT(at(pixels, w, 105, row).r, 200);
  EXPECT_LT(at(pixels, w, 103, row).r, 100);

  // A click on slot 5 selects it (window y counts from the top).
  gfx::WindowEvent press;
  press.type = gfx::WindowEvent::Type::kMouseDown;
  press.button = 1;
  press.x = 185;
  press.y = row;
  EXPECT_TRUE(overlay.on_event(press, f));
  EXPECT_EQ(view.state().inventory.selected_hotbar_slot(), 5);
  pixels = render(overlay, f);
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 185, row), HotbarView::kSelected));
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 130, row), gfx::Color{40, 40, 50, 255}));
  EXPECT_LT(at(pixels, w, 105, row).r, 100);
}

TEST_F(OverlayRenderTest, TabKeysShowTheOverlayWithTheirTabLit) {
  OverlayComponent overlay(
      OverlayWiring{MOREVANTH_SOURCE_DIR, assets.get(), &requests, OverlayKeys{}, nullptr});
  FrameContext f = frame();
  overlay.setup(f);
  const int w = gfx::testing::kWindowWidth, h = gfx::testing::kWindowHeight;
  // In 320 x 240 the panel spans x 35..283; the tab row lies 140..193 px above
  // the bottom, the inventory tab at x 51..220 and the knowledge tab from 231.
  const int tab_row = h - 150;
  gfx::WindowEvent key;
  key.type = gfx::WindowEvent::Type::kKeyDown;
  key.key = 'q';
  EXPECT_TRUE(overlay.on_event(key, f));
  overlay.update(f);
  EXPECT_TRUE(view.state().panels.inventory_open);
  auto pixels = render(overlay, f);
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 60, tab_row), gfx::Color{60, 60, 80, 255}));
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 240, tab_row), gfx::Color{40, 40, 50, 255}));

  key.key = 'i';
  EXPECT_TRUE(overlay.on_event(key, f));
  overlay.update(f);
  EXPECT_FALSE(view.state().panels.inventory_open);
  pixels = render(overlay, f);
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 60, tab_row), gfx::Color{40, 40, 50, 255}));
  EXPECT_TRUE(gfx::testing::same_rgb(at(pixels, w, 240, tab_row), gfx::Color{60, 60, 80, 255}));

  // While the chat line is open the keys are the chat's.
  view.state().chat.active = true;
  key.key = 'q';
  EXPECT_FALSE(overlay.on_event(key, f));
  EXPECT_EQ(view.state().panels.overlay_tab, "knowledge");
}

TEST_F(OverlayRenderTest, DeadPlayersKeysAreLeftToTheDeathScreen) {
  OverlayComponent overlay(
      OverlayWiring{MOREVANTH_SOURCE_DIR, assets.get(), &requests, OverlayKeys{}, nullptr});
  FrameContext f = frame();
  overlay.setup(f);
  view.state().player.is_dead = true;
  gfx::WindowEvent key;
  key.type = gfx::WindowEvent::Type::kKeyDown;
  key.key = 'q';
  EXPECT_FALSE(overlay.on_event(key, f));
  EXPECT_FALSE(view.state().panels.overlay_visible);
}

TEST_F(OverlayRenderTest, TextWrapsAtBlanksWithinTheWidth) {
  gfx::FontAtlas* font = core_->font(gfx::FontStyle::kRegular, 12);
  ASSERT_NE(font, nullptr);
  const float two_words = font->measure_width("alpha beta");
  EXPECT_EQ(wrap_to_width(*font, "alpha beta gamma", two_words + 1.0F), "alpha beta\ngamma");
  EXPECT_EQ(wrap_to_width(*font, "alpha beta gamma", two_words - 1.0F), "alpha\nbeta\ngamma");
  // A word wider than the line keeps a line of its own; runs of blanks collapse.
  EXPECT_EQ(wrap_to_width(*font, "a  extraordinarily b", font->measure_width("a b")),
            "a\nextraordinarily\nb");
  EXPECT_EQ(wrap_to_width(*font, "", 100.0F), "");
}

TEST_F(OverlayRenderTest, TabsAreLaidOutAgainOnlyWhenWhatTheyShowChanges) {
  const ItemTexts texts{[](std::string_view, std::string_view fallback) { return std::string(fallback); },
                        [](std::string_view) { return std::nullopt; }};
  CraftingBook book(load_recipe_book(std::filesystem::path(MOREVANTH_SOURCE_DIR) / RECIPE_BOOK_PATH), texts);
  KnowledgeCodex codex(texts);
  codex.set_known_items({"resource_wood", "tool_scrap_axe"});
  const ScreenRect content{10, 10, 300, 220};
  const CraftingPanelLayout crafting_layout = crafting_panel_layout(content);
  const CodexPanelLayout codex_layout = codex_panel_layout(content);
  Inventory inventory(PLAYER_MAIN_SLOTS);
  ItemIconAtlas& icons = assets->item_icons();
  CraftingTabView crafting;
  CodexTabView codex_view;
  const auto frame_at = [&](double t) {
    render_ui_frame(gfx::Color{10, 10, 10, 255}, gfx::BlendMode::kAlpha, [&] {
      crafting.draw(*core_, icons, book, crafting_layout, texts, inventory, {}, t);
      codex_view.draw(*core_, icons, codex, codex_layout, texts, t);
    });
  };
  frame_at(1.0);
  icons.load_all();  // the icons the first frame asked for
  frame_at(1.1);
  const std::size_t crafting_base = crafting.rebuilds(), codex_base = codex_view.rebuilds();
  for (int i = 0; i < 30; ++i) frame_at(1.2 + 0.01 * i);
  EXPECT_EQ(crafting.rebuilds(), crafting_base);
  EXPECT_EQ(codex_view.rebuilds(), codex_base);

  inventory.add_item("resource_wood", 5);  // ingredient counts change
  codex.add_known_item("resource_stone");
  frame_at(1.6);
  EXPECT_EQ(crafting.rebuilds(), crafting_base + 1);
  EXPECT_EQ(codex_view.rebuilds(), codex_base + 1);
  icons.load_all();  // the stone's icon, asked for just now
  // An active search box blinks its caret twice a second.
  book.set_search_active(true);
  frame_at(2.0);
  frame_at(2.1);
  EXPECT_EQ(crafting.rebuilds(), crafting_base + 2);
  frame_at(2.6);
  EXPECT_EQ(crafting.rebuilds(), crafting_base + 3);
}

}  // namespace
}  // namespace morevanth

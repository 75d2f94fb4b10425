/*
 * Covers the window and holds back input while the player is dead. Both the click test and the
 * drawing take the button's place from death_screen_layout with the current window size, so the
 * area that reacts is the one shown. The mouse is stored with y counted downwards, as events give
 * it, and flipped for the hover test.
 */
#include "client/components/hud/death_screen_component.h"

#include "client/services/i18n.h"
#include "client/view/game_view.h"
#include "client/view/hud_format.h"

namespace morevanth {
namespace {

constexpr gfx::Color kVeil{80, 0, 0, 140};
constexpr gfx::Color kTitle{255, 50, 50, 255};
constexpr gfx::Color kTitleShadow{0, 0, 0, 180};
constexpr gfx::Color kStats{220, 220, 220, 255};

}  // namespace

bool DeathScreenComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  using Type = gfx::WindowEvent::Type;
  // Tracked while the player is alive too, so the button can light up on the first frame of the
  // death screen without a mouse move.
  if (event.type == Type::kMouseMove || event.type == Type::kMouseDown) {
    mouse_x_ = event.x;
    mouse_y_down_ = event.y;
  }
  if (!frame.view.state().player.is_dead) return false;
  // While dead every key is ignored, and nothing under the death screen takes clicks.
  if (event.type == Type::kKeyDown || event.type == Type::kText) return true;
  if (event.type != Type::kMouseDown) return false;
  const DeathScreenLayout layout = death_screen_layout(frame.window_width, frame.window_height);
  // Without requests the press is still consumed but nothing is sent. is_dead is not touched here,
  // so the screen stays until the state changes elsewhere.
  if (requests_ != nullptr &&
      death_click_requests_respawn(layout, frame.window_height, event.button, event.x, event.y)) {
    requests_->send_respawn();
  }
  return true;  // nothing under the death screen takes clicks
}

void DeathScreenComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kDeathScreen) return;
  const LocalPlayerState& p = frame.view.state().player;
  if (!p.is_dead) return;
  gfx::FontAtlas* title_font = frame.core.font(gfx::FontStyle::kBold, 42);
  gfx::FontAtlas* stats_font = frame.core.font(gfx::FontStyle::kRegular, 16);
  gfx::FontAtlas* button_font = frame.core.font(gfx::FontStyle::kBold, 18);
  const int w = frame.window_width;
  const int h = frame.window_height;
  const DeathScreenLayout l = death_screen_layout(w, h);
  // mouse_x_ is -1 until the first mouse event, which keeps the button unlit. In a window 720
  // high, a mouse 500 from the top is tested at y 220.
  const bool hover =
      mouse_x_ >= 0 && l.button.contains(static_cast<float>(mouse_x_), static_cast<float>(h - mouse_y_down_));

  shapes_.clear();
  shapes_.add_rect(0.0F, 0.0F, static_cast<float>(w), static_cast<float>(h), kVeil);
  shapes_.add_rect(l.button.x, l.button.y, l.button.w, l.button.h, hover ? kButtonHover : kButton);
  frame.core.draw(shapes_);
  // Checked after the shapes are drawn, so a missing font costs only the texts, not the veil or
  // the button.
  if (title_font == nullptr || stats_font == nullptr || button_font == nullptr) return;

  I18n& i18n = get_i18n();
  title_.set_font(*title_font, gfx::AnchorX::kCenter, gfx::AnchorY::kCenter);
  title_.set_colors(kTitle, kTitleShadow);
  title_.set_text(i18n.t("ui.death.title", "YOU DIED"));
  stats_.set_font(*stats_font);
  stats_.set_anchor(gfx::AnchorX::kCenter, gfx::AnchorY::kCenter);
  stats_.set_color(kStats);
  stats_.set_text(i18n.t("ui.death.stats", "Deaths: {deaths}  |  Playtime: {playtime}",
                         Map{{"deaths", p.deaths}, {"playtime", format_playtime(p.total_playtime_seconds)}}));
  button_label_.set_font(*button_font);
  button_label_.set_anchor(gfx::AnchorX::kCenter, gfx::AnchorY::kCenter);
  button_label_.set_color(gfx::kWhite);
  button_label_.set_text(i18n.t("ui.death.respawn", "RESPAWN"));

  text_.clear();
  title_.draw_shadow(text_, l.center_x, l.title_y, 2.0F, 2.0F);
  title_.draw_text(text_, l.center_x, l.title_y);
  stats_.draw_into(text_, l.center_x, l.stats_y);
  // The label is anchored at its centre, so half the button's height is added to its lower edge.
  button_label_.draw_into(text_, l.center_x, l.button.y + l.button.h / 2.0F);
  frame.core.draw(text_);
}

}  // namespace morevanth

/*
 * Gathers the figures of the status display and draws them with their icons. update() collects
 * frame times, the player's name and the vitals; draw() then works in a fixed order. Texts come
 * first because icons are placed by the measured width of the rows, and the tooltip comes last
 * because it tests the mouse against the rectangle draw_icons() has just stored. Text changes and
 * resizes only set batch_dirty_; the layout itself happens in rebuild_text_batch().
 */
#include "client/components/hud/hud_component.h"

#include <cmath>

#include "client/services/i18n.h"
#include "client/view/game_view.h"
#include "client/view/hud_format.h"

namespace morevanth {
namespace {

constexpr gfx::Color kShadow{0, 0, 0, 210};
constexpr gfx::Color kTooltipShadow{0, 0, 0, 220};
constexpr gfx::Color kYellow{255, 255, 0, 255};
constexpr gfx::Color kCyan{0, 255, 255, 255};
constexpr gfx::Color kRustOrange{255, 107, 53, 255};
constexpr float kHotbarYWhenAbsent = 16.0F;
constexpr std::size_t kFpsFrames = 60;

}  // namespace

// The model gets its translator as a function, which asks get_i18n() at each lookup instead of
// holding on to one result.
HudComponent::HudComponent(HudWiring wiring)
    : wiring_(std::move(wiring)),
      model_([](std::string_view key, std::string_view fallback, const Map& params) {
        return get_i18n().t(key, fallback, params);
      }) {}

void HudComponent::setup(FrameContext& /*frame*/) {
  // Done here and not in the constructor because loading needs a current GL context.
  icons_.load(wiring_.runtime_root / "assets" / "ui" / "icons");
}

bool HudComponent::on_event(const gfx::WindowEvent& event, FrameContext& /*frame*/) {
  // Only notes the pointer for the tooltip and never consumes, so clicks on the display reach the
  // components behind it.
  if (event.type == gfx::WindowEvent::Type::kMouseMove || event.type == gfx::WindowEvent::Type::kMouseDown) {
    mouse_x_ = static_cast<float>(event.x);
    mouse_y_down_ = static_cast<float>(event.y);
  }
  return false;
}

void HudComponent::resized(int /*width*/, int /*height*/) {
  batch_dirty_ = true;
}

void HudComponent::update(FrameContext& frame) {
  // A NaN or infinite time would spoil the running sum for good, since subtracting it later does
  // not bring the sum back.
  if (frame.dt_s > 0.0 && std::isfinite(frame.dt_s)) {
    frame_times_.push_back(frame.dt_s);
    frame_time_sum_ += frame.dt_s;
    while (frame_times_.size() > kFpsFrames) {
      frame_time_sum_ -= frame_times_.front();
      frame_times_.pop_front();
    }
  }
  GameViewState& state = frame.view.state();
  if (wiring_.requests != nullptr && wiring_.requests->connected()) {
    std::string name = wiring_.requests->username();
    // An empty name never replaces a known one. last_username_ must be assigned before the move
    // below, which gives the string away.
    if (!name.empty() && name != last_username_) {
      last_username_ = name;
      state.connection.player_username = std::move(name);
    }
  }
  vitals_.update(state, frame.view.monotonic_now(), wiring_.on_damage);
}

float HudComponent::row_y(Row row, int height) const {
  const float top = static_cast<float>(height) - 30.0F;
  switch (row) {
    case kEnvironment:
      return 30.0F;
    case kTitle:
      return top;
    default:
      // The enum value is the line number, so reordering Row moves rows on screen. At height 720
      // the top is 690, and kLayer, with value 3, sits at 690 - 66 = 624.
      return top - 22.0F * static_cast<float>(row);
  }
}

void HudComponent::apply_texts(FrameContext& frame) {
  gfx::FontAtlas* bold = frame.core.font(gfx::FontStyle::kBold, 14);
  gfx::FontAtlas* regular = frame.core.font(gfx::FontStyle::kRegular, 14);
  gfx::FontAtlas* title = frame.core.font(gfx::FontStyle::kBold, 24);
  // Until all three fonts have been there once, fonts_ready_ stays false and draw() shows nothing
  // of the display.
  if (bold == nullptr || regular == nullptr || title == nullptr) return;
  if (!fonts_ready_) {
    fonts_ready_ = true;
    for (int r = 0; r < kRowCount; ++r) {
      const bool is_bold = r == kSeed || r == kZoom || r == kTime;
      rows_[r].set_font(r == kTitle ? *title : (is_bold ? *bold : *regular),
                        r == kTitle ? gfx::AnchorX::kCenter : gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline);
      const gfx::Color color = r == kSeed || r == kTime ? kYellow
                               : r == kZoom             ? kCyan
                               : r == kTitle            ? kRustOrange
                                                        : gfx::kWhite;
      rows_[r].set_colors(color, kShadow);
    }
    // The title is constant, so it is set once here and left out of the updates below.
    rows_[kTitle].set_text("MOREVANTH");
  }

  const GameViewState& s = frame.view.state();
  HudInputs in;
  in.seed = s.connection.world_seed;
  // Frames divided by their total time, which weighs long frames properly: 60 frames of 0.02 s sum
  // to 1.2 s and give 50. Before the first valid frame it is 0.
  in.fps = frame_time_sum_ > 0.0 ? static_cast<double>(frame_times_.size()) / frame_time_sum_ : 0.0;
  in.x = s.player.x;
  in.y = s.player.y;
  in.layer = s.connection.layer();
  in.game_time = s.player.game_time;
  in.zoom = s.chunks.camera_zoom;
  in.has_network = wiring_.requests != nullptr;
  in.connected = in.has_network && wiring_.requests->connected();
  in.ping_ms = in.has_network ? wiring_.requests->ping_ms() : 0;
  const std::string biome = s.connection.biome_id.value_or("");
  in.biome = biome;
  in.radiation = s.player.radiation;
  in.cold = s.player.cold;
  // On false the rows and the batch stay as they are; on true the texts are set again and the
  // batch is marked for a rebuild.
  if (!model_.tick(in)) return;
  const HudTexts& t = model_.texts();
  rows_[kSeed].set_text(t.seed);
  rows_[kFps].set_text(t.fps);
  rows_[kPosition].set_text(t.position);
  rows_[kLayer].set_text(t.layer);
  rows_[kStatus].set_text(t.status);
  rows_[kZoom].set_text(t.zoom);
  rows_[kTime].set_text(t.time);
  rows_[kEnvironment].set_text(t.environment);
  batch_dirty_ = true;
}

void HudComponent::rebuild_text_batch(int width, int height) {
  // The size is compared besides the flag, so a new window size is caught even without a call of
  // resized().
  if (!batch_dirty_ && width == batch_width_ && height == batch_height_) return;
  batch_dirty_ = false;
  batch_width_ = width;
  batch_height_ = height;
  text_batch_.clear();
  const auto x_of = [&](int r) {
    if (r == kTitle) return static_cast<float>(width / 2);
    // The environment row starts at 38 to leave room for its icon, which spans x 10 to 34.
    return r == kEnvironment ? 38.0F : 10.0F;
  };
  // All shadows go in before any text, so one row's shadow does not fall on another row's letters.
  for (int r = 0; r < kRowCount; ++r)
    rows_[r].draw_shadow(text_batch_, x_of(r), row_y(Row(r), height), 1.0F, -1.0F);
  for (int r = 0; r < kRowCount; ++r) rows_[r].draw_text(text_batch_, x_of(r), row_y(Row(r), height));
}

void HudComponent::draw_icons(FrameContext& frame) {
  const int h = frame.window_height;
  const GameViewState& s = frame.view.state();
  icon_batch_.clear();
  if (!rows_[kZoom].empty()) {
    icons_.add(icon_batch_, "zoom", 10.0F + rows_[kZoom].text.width() + 8.0F, row_y(kZoom, h) + 6.0F, 18.0F);
  }
  // Kept as a member because draw_tooltip() builds its text from the same key.
  time_icon_key_ = std::string(time_of_day_icon(s.player.game_time));
  {
    const float text_w = rows_[kTime].text.width();
    // Centres the icon under the time text: a width of 100 gives 10 + 30 = 40. A text narrower
    // than the icon leaves it at the margin.
    const float left = text_w > 40.0F ? 10.0F + (text_w - 40.0F) / 2.0F : 10.0F;
    const float cy = row_y(kTime, h) - 28.0F;
    // The rectangle starts 20 below cy because icons_.add() takes the vertical centre, and both
    // must cover the same square.
    time_icon_rect_ = ScreenRect{left, cy - 20.0F, 40.0F, 40.0F};
    icons_.add(icon_batch_, time_icon_key_, left, cy, 40.0F);
  }
  if (!rows_[kLayer].empty()) {
    const bool under = s.connection.layer() != 0;
    icons_.add(icon_batch_, under ? "underground" : "surface", 10.0F + rows_[kLayer].text.width() + 4.0F,
               row_y(kLayer, h) + (under ? 5.0F : 7.0F), 18.0F);
  }
  // Without requests there is no connection to report, so no dot is drawn.
  if (wiring_.requests != nullptr && !rows_[kStatus].empty()) {
    icons_.add(icon_batch_, connection_dot_icon(wiring_.requests->connected(), wiring_.requests->ping_ms()),
               10.0F + rows_[kStatus].text.width() + 4.0F, row_y(kStatus, h) + 5.0F, 18.0F);
  }
  if (!rows_[kEnvironment].empty()) {
    const EnvironmentReading reading =
        environment_reading(s.connection.biome_id.value_or(""), s.player.radiation, s.player.cold);
    if (!reading.icon.empty()) icons_.add(icon_batch_, reading.icon, 38.0F - 28.0F, 30.0F + 5.0F, 24.0F);
  }
  if (!icon_batch_.empty()) frame.core.draw(icon_batch_);
}

void HudComponent::draw_tooltip(FrameContext& frame) {
  const float mx = mouse_x_;
  // Events count y from the top, the rectangle from the bottom.
  const float my = static_cast<float>(frame.window_height) - mouse_y_down_;
  const bool inside = mouse_x_ >= 0.0F && time_icon_rect_ && time_icon_rect_->contains(mx, my);
  if (!inside) {
    tooltip_.set_text("");
    return;
  }
  gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kBold, 12);
  if (font == nullptr) return;
  tooltip_.set_font(*font, gfx::AnchorX::kLeft, gfx::AnchorY::kBottom);
  tooltip_.set_colors(gfx::kWhite, kTooltipShadow);
  // For the key "night" this looks up "ui.time_icon.night", with the capitalised key as the
  // fallback.
  tooltip_.set_text(get_i18n().t("ui.time_icon." + time_icon_key_, capitalised(time_icon_key_)));
  tooltip_batch_.clear();
  tooltip_.draw_shadow(tooltip_batch_, mx + 14.0F, my + 18.0F, 1.0F, -1.0F);
  tooltip_.draw_text(tooltip_batch_, mx + 14.0F, my + 18.0F);
  frame.core.draw(tooltip_batch_);
}

void HudComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kHud) return;
  apply_texts(frame);
  if (!fonts_ready_) return;
  // With no hotbar set, 16 puts the vitals panel at y 16 - 10 = 6.
  const float hotbar = hotbar_y_.value_or(kHotbarYWhenAbsent);
  vitals_.draw(frame.core, frame.view.state(), icons_, vitals_geometry(frame.window_width, hotbar),
               frame.view.monotonic_now(), get_i18n().language());
  draw_icons(frame);
  rebuild_text_batch(frame.window_width, frame.window_height);
  if (!text_batch_.empty()) frame.core.draw(text_batch_);
  draw_tooltip(frame);
}

}  // namespace morevanth

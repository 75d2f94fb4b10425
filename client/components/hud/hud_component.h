// The head-up display: the status column with its icons in the top-left corner,
// the title, the environment reading, the vitals panel and the time-of-day
// tooltip. Texts are looked at every 15th frame and relaid only on change; all
// status texts and their shadows draw as one batch rebuilt only when one changes.
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "client/components/component.h"
#include "client/components/hud/hud_icons.h"
#include "client/components/hud/shadowed_label.h"
#include "client/components/hud/vitals_panel.h"
#include "client/view/death_screen_layout.h"
#include "client/view/hud_texts.h"
#include "client/view/view_requests.h"

namespace morevanth {

struct HudWiring {
  std::filesystem::path runtime_root;
  ViewRequests* requests = nullptr;  // null: offline (no transport at all)
  std::function<void()> on_damage;   // the damage sound
};

class HudComponent final : public Component {
 public:
  explicit HudComponent(HudWiring wiring);

  void setup(FrameContext& frame) override;
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;
  void resized(int width, int height) override;

  // The bottom of the hotbar in UI pixels, when an inventory panel shows one.
  void set_hotbar_y(std::optional<float> y) { hotbar_y_ = y; }

  const HudTexts& texts() const { return model_.texts(); }
  const VitalsPanel& vitals() const { return vitals_; }

 private:
  enum Row { kSeed, kFps, kPosition, kLayer, kStatus, kZoom, kTime, kEnvironment, kTitle, kRowCount };

  void apply_texts(FrameContext& frame);
  void rebuild_text_batch(int width, int height);
  void draw_icons(FrameContext& frame);
  void draw_tooltip(FrameContext& frame);
  float row_y(Row row, int height) const;

  HudWiring wiring_;
  HudTextModel model_;
  HudIcons icons_;
  VitalsPanel vitals_;
  std::array<ShadowedLabel, kRowCount> rows_;
  gfx::SpriteBatch text_batch_;
  gfx::SpriteBatch icon_batch_;
  gfx::SpriteBatch tooltip_batch_;
  ShadowedLabel tooltip_;
  bool fonts_ready_ = false;
  bool batch_dirty_ = true;
  int batch_width_ = 0, batch_height_ = 0;
  std::optional<float> hotbar_y_;
  std::deque<double> frame_times_;
  double frame_time_sum_ = 0.0;
  std::string last_username_;
  float mouse_x_ = -1.0F, mouse_y_down_ = -1.0F;
  std::optional<ScreenRect> time_icon_rect_;
  std::string time_icon_key_;
};

}  // namespace morevanth

#include "client/components/minimap/minimap_component.h"

#include <SDL_keycode.h>

#include "client/services/i18n.h"
#include "client/view/game_view.h"

namespace morevanth {
namespace {

constexpr gfx::Color PANEL_BACKGROUND{20, 20, 25, 230};
constexpr gfx::Color PANEL_BORDER{70, 70, 90, 255};
constexpr gfx::Color DIM{0, 0, 0, 120};
constexpr gfx::Color MARKER{255, 90, 40, 255};
constexpr gfx::Color MARKER_OUTLINE{0, 0, 0, 255};
constexpr gfx::Color HINT{200, 200, 200, 255};
constexpr int HINT_SIZE = 11;

}  // namespace

bool MinimapComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  PanelState& panels = frame.view.state().panels;
  // While the overlay is open the map is hidden and takes nothing.
  if (panels.overlay_visible) return false;
  if (event.type == gfx::WindowEvent::Type::kMouseDown) {
    // Window events count y from the top; the panel is laid out from the bottom.
    return model_.on_mouse_press(event.x, frame.window_height - event.y, event.button, frame.window_width,
                                 frame.window_height, panels);
  }
  return false;
}

void MinimapComponent::update(FrameContext& frame) {
  // The frame update leaves the map alone while the overlay is open.
  if (frame.view.state().panels.overlay_visible) return;
  refresh(frame);
}

void MinimapComponent::refresh(FrameContext& frame) {
  if (model_.update(frame.view.state())) upload_picture();
}

void MinimapComponent::upload_picture() {
  const MiniMapPicture& pic = model_.picture();
  gfx::Texture& texture = model_.expanded() ? expanded_texture_ : normal_texture_;
  if (texture.valid() && texture.width() == pic.width && texture.height() == pic.height) {
    texture.update_region(gfx::PixelRect{0, 0, pic.width, pic.height}, pic.rgba.data());
  } else {
    texture = gfx::Texture(pic.width, pic.height, gfx::PixelFormat::kRgba8, pic.rgba.data());
    // The picture is drawn a little smaller than it is: nearest sampling would
    // drop whole rows of the one-pixel gaps.
    texture.set_linear_filter(true);
  }
  picture_batch_.clear();  // refilled with the new region on the next draw
}

void MinimapComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kMinimap) return;
  const GameViewState& state = frame.view.state();
  // Hidden under the overlay: at 1280 x 720 it would cover the close button.
  if (state.panels.overlay_visible || !state.connection.welcomed) return;
  refresh(frame);

  const MiniMapConfig& config = model_.config();
  const MiniMapRect rect = model_.panel_rect(frame.window_width, frame.window_height);
  gfx::ShapeBatch& shapes = panel_shapes_;
  shapes.clear();
  const auto left = static_cast<float>(rect.left);
  const auto bottom = static_cast<float>(rect.bottom);
  const auto size = static_cast<float>(rect.width);
  if (model_.expanded()) {
    shapes.add_rect(0, 0, static_cast<float>(frame.window_width), static_cast<float>(frame.window_height),
                    DIM);
  }
  shapes.add_rect(left, bottom, size, size, PANEL_BACKGROUND);
  shapes.add_rect_outline(left, bottom, size, size, 1.0F, PANEL_BORDER);
  frame.core.draw(shapes);  // the panel, under the picture

  const gfx::Texture& texture = model_.expanded() ? expanded_texture_ : normal_texture_;
  if (model_.has_picture() && texture.valid()) {
    if (picture_batch_.empty()) {
      const auto inner = static_cast<float>(rect.width - 2 * config.padding_px);
      picture_batch_.add(texture.region(), left + static_cast<float>(config.padding_px),
                         bottom + static_cast<float>(config.padding_px), inner, inner);
    }
    frame.core.draw(picture_batch_);
  }
  const float cx = left + size / 2.0F;
  const float cy = bottom + size / 2.0F;
  gfx::ShapeBatch& marker = frame.core.scratch_shapes();
  marker.add_circle(cx, cy, 3.0F, MARKER);
  marker.add_circle_outline(cx, cy, 4.0F, 1.0F, MARKER_OUTLINE);

  if (model_.expanded()) {
    if (gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kRegular, HINT_SIZE)) {
      if (hint_label_.font() != font) {
        hint_label_.set_font(*font);
        hint_label_.set_color(HINT);
        hint_label_.set_anchor(gfx::AnchorX::kLeft, gfx::AnchorY::kTop);
      }
      // set_text keeps the layout while the text (language included) is unchanged.
      hint_label_.set_text(get_i18n().t("ui.minimap.hint_close", "M / click = close"));
      hint_label_.draw_into(frame.core.scratch_sprites(), left + 10.0F, bottom - 18.0F);
    }
  }
}

}  // namespace morevanth

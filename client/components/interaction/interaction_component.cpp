/*
 * Translates window events and frame ticks into calls on one InteractionController, which holds
 * the interaction rules. Events are first observed, which ends left-button holding and serves the
 * interact key while the overlay is open, and then handled if they arrive here. Each update passes
 * the controller the mouse's current world point and afterwards matches the cursor to its answer.
 * The drill gate at the end shares that controller and swallows input while its drill is locked.
 */
#include "client/components/interaction/interaction_component.h"

#include <string>

#include "client/components/characters/characters_component.h"
#include "client/view/game_view.h"
#include "client/view/key_codes.h"
#include "shared/console.h"

namespace morevanth {

namespace {

constexpr std::int32_t kRotateKey = keys::letter('R');
constexpr int kLeftButton = 1;

// Keys and the mouse act on the world only while nothing else has the keyboard.
bool keys_free(const GameViewState& s) {
  return !s.player.is_dead && !s.chat.active && !s.input.text_input_active && !s.input.drill_locked;
}

}  // namespace

// The wiring member is declared before the controller, so runtime_root is already in place when
// the furniture path is built from it. The hooks start empty and are filled in the body. The
// facing hook captures `this`, so the component must stay at its address while the controller can
// call it.
InteractionComponent::InteractionComponent(InteractionWiring wiring)
    : wiring_(std::move(wiring)),
      controller_(InteractionHooks{}, wiring_.runtime_root / "assets" / "building" / "furniture") {
  InteractionHooks& hooks = controller_.hooks();
  hooks.effects = wiring_.effects;
  if (wiring_.characters != nullptr) {
    hooks.face_local = [this](double dx, double dy, double lock_s) {
      // Looked up on every call, since there may be no local sprite at that moment.
      if (DirectionalSprite8Way* sprite = wiring_.characters->local_sprite()) {
        sprite->face_towards_vector(dx, dy, lock_s, frame_now_s_);
      }
    };
  }
  controller_.set_shapes(wiring_.shapes);
}

void InteractionComponent::setup(FrameContext& /*frame*/) {
  const std::filesystem::path sprites = wiring_.runtime_root / "assets" / "sprites";
  std::string error;
  if (auto hole = gfx::load_image((sprites / "drill_hole" / "drill_hole_08.png").string(), &error)) {
    // The shorter side counts: a 40 by 32 picture would give a hole side of 32.
    controller_.placement().set_hole_side(std::min(hole->width, hole->height));
  } else {
    controller_.placement().set_hole_side(0.0);  // without the picture no hole can be placed
  }
  const std::filesystem::path cursor = sprites / "pickaxe_cursor.png";
  // Without the file the cursor image stays empty, and apply_cursor then leaves the window's
  // cursor alone.
  if (!std::filesystem::exists(cursor)) return;
  // SDL takes cursor rows top-down, as the image is stored: no flip.
  if (auto image = gfx::load_image(cursor.string(), &error)) {
    cursor_image_ = gfx::resize_nearest(*image, kCursorSize, kCursorSize);
  } else {
    console_print("❌ Failed to load pickaxe cursor: " + error);
  }
}

WorldPoint InteractionComponent::mouse_world(const FrameContext& frame) const {
  const auto& input = frame.view.state().input;
  // Converted anew on each call, so a resting mouse still points at the right spot after the
  // camera has moved.
  const glm::vec2 p = frame.world_camera.screen_to_world(
      {static_cast<float>(input.mouse_x), static_cast<float>(input.mouse_y)});
  return {p.x, p.y};
}

void InteractionComponent::observe_event(const gfx::WindowEvent& event, FrameContext& frame) {
  GameView& view = frame.view;
  auto& s = view.state();
  // Refreshed here as well as in update, because a click handled before the next update can
  // already turn the character and needs the current time for its lock.
  frame_now_s_ = frame.now_s;
  using Type = gfx::WindowEvent::Type;
  // A release ends holding wherever it lands, also over a panel that takes it.
  if (event.type == Type::kMouseUp && event.button == kLeftButton) controller_.left_release(view);
  // The overlay has the keys while it is open; the interact key still eats or
  // uses the item hovered in it.
  if (event.type == Type::kKeyDown && event.key == wiring_.interact_key) {
    // Cleared on every key-down, repeats included, so the mark covers a single press and never
    // leaks into the next one.
    interact_taken_ = false;
    if (!event.repeat && s.panels.overlay_visible && keys_free(s)) {
      controller_.consume_hovered(view);
      // Set whether or not an item was hovered: on_event then consumes this same press and does
      // not start a world interaction with it.
      interact_taken_ = true;
    }
  }
}

bool InteractionComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  GameView& view = frame.view;
  auto& s = view.state();
  using Type = gfx::WindowEvent::Type;
  switch (event.type) {
    case Type::kMouseDown:
      if (event.button != kLeftButton || s.player.is_dead || s.input.drill_locked) return false;
      return controller_.left_press(view, mouse_world(frame), view.monotonic_now());
    case Type::kMouseMove:
      // Motion drives drags but is never consumed, so later receivers still get it.
      controller_.mouse_moved(view, mouse_world(frame), view.monotonic_now());
      return false;
    case Type::kKeyDown:
      if (event.key == wiring_.interact_key) {
        if (interact_taken_) return true;
        // Key repeats are refused, so holding the key interacts once.
        if (event.repeat || !keys_free(s) || s.panels.overlay_visible) return false;
        return controller_.interact(view);
      }
      // R turns the next furniture piece and is still seen as held below.
      if (event.key == kRotateKey && !event.repeat && keys_free(s)) controller_.rotate_furniture(view);
      return false;
    default:
      return false;
  }
}

void InteractionComponent::update(FrameContext& frame) {
  frame_now_s_ = frame.now_s;
  GameView& view = frame.view;
  // Runs before apply_cursor, which reads the harvest state this call may change.
  controller_.update(view, frame.dt_s, mouse_world(frame), view.monotonic_now());
  apply_cursor(frame);
}

void InteractionComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kPreviews) return;
  GameViewState& s = frame.view.state();
  // The plan is worked out afresh for each drawn frame from the current state and mouse point, so
  // nothing has to be invalidated when the item in hand changes.
  const PreviewPlan plan =
      plan_placement_preview(s, controller_.placement(), controller_.furniture_configs(), mouse_world(frame));
  preview_.draw(frame.core, wiring_.assets, plan);
}

void InteractionComponent::apply_cursor(FrameContext& frame) {
  if (!cursor_image_ || frame.window == nullptr) return;
  const bool want = controller_.harvest_cursor();
  // The window is touched only when the wanted state changes, not every frame.
  if (want == cursor_shown_) return;
  // The image is swapped for an empty one when the pickaxe is no longer wanted. The two offsets
  // are 32 / 2 = 16, the middle of the picture.
  frame.window->set_cursor(want ? *cursor_image_ : gfx::Image{}, kCursorSize / 2, kCursorSize / 2);
  cursor_shown_ = want;
}

bool DrillLockGateComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  GameView& view = frame.view;
  // Once the drill is unlocked or the player has died, everything passes through untouched.
  if (!controller_.drill().locked() || view.state().player.is_dead) return false;
  using Type = gfx::WindowEvent::Type;
  switch (event.type) {
    case Type::kKeyDown:
      if (event.key == keys::ESCAPE && !event.repeat) controller_.cancel_drill(view);
      // Other keys and repeats of Escape are swallowed too, without cancelling anything.
      return true;
    case Type::kKeyUp:
    case Type::kText:
    case Type::kMouseDown:
    case Type::kMouseUp:
    case Type::kMouseMove:
    case Type::kWheel:
      return true;
    // Event types outside the list, which are neither keys, text nor mouse, still go on.
    default:
      return false;
  }
}

}  // namespace morevanth

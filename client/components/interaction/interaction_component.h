// The mouse on the world and the interact keys: each frame it runs the
// headless interaction rules with the mouse's world point (held harvest,
// drill supervision, ping, pickup, hover, reach) and shows the pickaxe cursor
// over a harvest target. It takes the left clicks no panel above it took, the
// mouse motion for drags, E (ladder, chest or smelter; with the overlay open,
// eating or using the hovered item) and R (turning the next furniture piece);
// a left release ends harvesting and drags wherever it happens. It draws the
// placement preview of the item in hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "client/components/component.h"
#include "client/components/interaction/placement_preview_view.h"
#include "client/gfx/image.h"
#include "client/view/interaction_controller.h"

namespace morevanth {

class CharactersComponent;
class MovementShapes;

struct InteractionWiring {
  std::filesystem::path runtime_root;
  ViewEffects* effects = nullptr;             // sounds and the local character's actions
  CharactersComponent* characters = nullptr;  // turns the local character towards its work
  const MovementShapes* shapes = nullptr;     // resource outlines for the placement checks
  std::int32_t interact_key = 'e';            // from the settings
  AssetManager* assets = nullptr;             // the preview ghosts' pictures
};

class InteractionComponent final : public Component {
 public:
  static constexpr int kCursorSize = 32;

  explicit InteractionComponent(InteractionWiring wiring);

  void setup(FrameContext& frame) override;
  void observe_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  void update(FrameContext& frame) override;
  // The placement preview (kPreviews).
  void draw(DrawPass pass, FrameContext& frame) override;

  InteractionController& controller() { return controller_; }
  bool pickaxe_cursor_loaded() const { return cursor_image_.has_value(); }
  bool pickaxe_cursor_shown() const { return cursor_shown_; }

 private:
  WorldPoint mouse_world(const FrameContext& frame) const;
  void apply_cursor(FrameContext& frame);

  InteractionWiring wiring_;
  InteractionController controller_;
  PlacementPreviewView preview_;
  std::optional<gfx::Image> cursor_image_;
  bool cursor_shown_ = false;
  double frame_now_s_ = 0.0;     // the characters' clock, for the facing lock
  bool interact_taken_ = false;  // the interact key of this press was handled while the overlay had it
};

// While the drill lock is on, the player stands still and only Escape acts
// (it cancels the drill): this sits above every panel and takes every key and
// mouse event, except while the player is dead (the death screen has them).
class DrillLockGateComponent final : public Component {
 public:
  explicit DrillLockGateComponent(InteractionController& controller) : controller_(controller) {}
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;

 private:
  InteractionController& controller_;
};

}  // namespace morevanth

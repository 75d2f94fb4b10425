// An animated character seen from above in eight directions: it shows the still
// of its direction while standing, walks through its direction's walk frames
// while moving, and plays actions (picking up, throwing, drinking, dying) on
// top, once, looping or held on the last frame. A direction without images
// falls back: north-east and north-west to north, every other to south.
//
// Frames advance at most one per update: the timer restarts from 0 whenever it
// reaches the frame duration, so an update of 0.25 s advances one frame.
// No GL here: the sprite only chooses which atlas region to show.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/components/characters/character_frames.h"

namespace morevanth {

class DirectionalSprite8Way {
 public:
  static constexpr double kFrameDuration = 0.1;

  DirectionalSprite8Way() = default;
  explicit DirectionalSprite8Way(std::shared_ptr<const CharacterFrames> frames, double scale = 1.0);

  // One of the eight direction names; anything else is ignored.
  void set_direction(std::string_view direction, bool reset_walk_frame = true);
  // Turns to the direction of (dx, dy) without restarting the walk cycle and,
  // with `lock_seconds`, holds it that long. False for a (near) zero vector.
  bool face_towards_vector(double dx, double dy, std::optional<double> lock_seconds, double now);
  void lock_direction(double seconds, double now);
  void clear_direction_lock() { lock_until_ = 0.0; }
  bool is_direction_locked(double now) const { return now < lock_until_; }

  // Moving when either component is non-zero; while moving and not locked the
  // direction follows the velocity (a new direction restarts the walk cycle).
  void update_velocity(double vx, double vy, double now);

  // False when the action has no frames in any direction.
  bool play_action(std::string_view key, bool loop = false, bool restart = true,
                   bool hold_last_frame = false);
  void stop_action();
  bool is_action_playing() const { return !action_.empty(); }
  const std::string& active_action() const { return action_; }

  void update_animation(double dt);

  // The region to draw; absent while the character has no image to show.
  const std::optional<gfx::TextureRegion>& texture() const { return texture_; }
  int direction() const { return direction_; }
  std::string_view direction_name() const;
  bool moving() const { return moving_; }
  int walk_frame() const { return walk_frame_; }
  int action_frame() const { return action_frame_; }
  double scale() const { return scale_; }
  const CharacterFrames* frames() const { return frames_.get(); }

 private:
  // The frames of the active action for the current direction or its fallback.
  const FrameList* action_frames() const;
  const FrameList* walk_frames() const;
  void end_action();
  void update_texture();

  std::shared_ptr<const CharacterFrames> frames_;
  double scale_ = 1.0;
  int direction_ = 6;  // south
  bool moving_ = false;
  int walk_frame_ = 0;
  int action_frame_ = 0;
  double timer_ = 0.0;
  std::string action_;
  bool action_loops_ = false;
  bool hold_last_frame_ = false;
  double lock_until_ = 0.0;
  std::optional<gfx::TextureRegion> texture_;
};

// The direction a direction without images borrows from (north for the two
// northern diagonals, south for everything else).
int fallback_direction(int direction);

}  // namespace morevanth

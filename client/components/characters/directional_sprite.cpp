/*
 * Chooses which image a character shows from its direction, its movement and an optional action.
 * Callers change the inputs through update_velocity, set_direction, face_towards_vector and
 * play_action, then call update_animation once per frame to advance the frames. update_texture
 * makes the final choice: an action comes before walking, and walking before the still. Walk and
 * action share one timer, and an empty action_ means that no action is playing.
 */
#include "client/components/characters/directional_sprite.h"

#include <cmath>
#include <utility>

#include "shared/geometry.h"

namespace morevanth {
namespace {

constexpr int kNorth = 2;
constexpr int kNorthEast = 1;
constexpr int kNorthWest = 3;
constexpr int kSouth = DIRECTION_SOUTH;

int direction_index(std::string_view name) {
  for (std::size_t i = 0; i < DIRECTION_INDEX_TO_STRING.size(); ++i) {
    if (DIRECTION_INDEX_TO_STRING[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const FrameList* non_empty(const FrameList& frames) {
  return frames.empty() ? nullptr : &frames;
}

}  // namespace

// Indices 1 and 3 give 2 (north). Everything else gives south, including north itself, so a
// character without north images shows its south ones.
int fallback_direction(int direction) {
  return direction == kNorthEast || direction == kNorthWest ? kNorth : kSouth;
}

DirectionalSprite8Way::DirectionalSprite8Way(std::shared_ptr<const CharacterFrames> frames, double scale)
    : frames_(std::move(frames)), scale_(scale) {
  update_texture();
}

std::string_view DirectionalSprite8Way::direction_name() const {
  return DIRECTION_INDEX_TO_STRING[static_cast<std::size_t>(direction_)];
}

void DirectionalSprite8Way::set_direction(std::string_view direction, bool reset_walk_frame) {
  const int index = direction_index(direction);
  if (index < 0) return;
  direction_ = index;
  if (reset_walk_frame) walk_frame_ = 0;
  update_texture();
}

bool DirectionalSprite8Way::face_towards_vector(double dx, double dy, std::optional<double> lock_seconds,
                                                double now) {
  // A vector that is not finite or is almost zero has no usable direction, so direction and lock
  // stay untouched and the caller gets false.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  if (std::abs(dx) < 0.000001 && std::abs(dy) < 0.000001) return false;
  direction_ = velocity_to_direction_index(dx, dy);
  if (lock_seconds) lock_direction(*lock_seconds, now);
  update_texture();
  return true;
}

void DirectionalSprite8Way::lock_direction(double seconds, double now) {
  // With now at 12.0 and 0.5 seconds the direction is held until just before 12.5. A new lock
  // replaces a running one even if it ends sooner; a zero, negative or infinite duration leaves
  // the running one in place.
  if (seconds > 0.0 && std::isfinite(seconds)) lock_until_ = now + seconds;
}

// A velocity that is not finite counts as standing. When only the moving flag changes, the texture
// is not refreshed here, so update_animation has to follow.
void DirectionalSprite8Way::update_velocity(double vx, double vy, double now) {
  if (!std::isfinite(vx) || !std::isfinite(vy)) vx = vy = 0.0;
  moving_ = vx != 0.0 || vy != 0.0;
  if (!moving_ || is_direction_locked(now)) return;
  const int next = velocity_to_direction_index(vx, vy);
  if (next == direction_) return;
  direction_ = next;
  walk_frame_ = 0;
  update_texture();
}

bool DirectionalSprite8Way::play_action(std::string_view key, bool loop, bool restart, bool hold_last_frame) {
  const DirectionFrames* frames = frames_ ? frames_->action(key) : nullptr;
  if (frames == nullptr) return false;
  // Compared before action_ is overwritten. An action that has ended left action_ empty, so asking
  // for it again counts as a new one and starts at frame 0 even without restart.
  const bool same = action_ == key;
  action_ = std::string(key);
  action_loops_ = loop;
  hold_last_frame_ = hold_last_frame;
  // Another action starts from its first frame even without a restart.
  if (restart || !same) {
    action_frame_ = 0;
    timer_ = 0.0;
  }
  update_texture();
  return true;
}

void DirectionalSprite8Way::stop_action() {
  end_action();
  timer_ = 0.0;
  update_texture();
}

void DirectionalSprite8Way::end_action() {
  action_.clear();
  action_frame_ = 0;
  hold_last_frame_ = false;
  action_loops_ = false;
}

// Tries the current direction, then its fallback. The result is null or a list with at least one
// frame, which the modulo by size() in update_texture relies on.
const FrameList* DirectionalSprite8Way::action_frames() const {
  if (action_.empty() || !frames_) return nullptr;
  const DirectionFrames* frames = frames_->action(action_);
  if (frames == nullptr) return nullptr;
  if (const FrameList* own = non_empty((*frames)[static_cast<std::size_t>(direction_)])) return own;
  return non_empty((*frames)[static_cast<std::size_t>(fallback_direction(direction_))]);
}

const FrameList* DirectionalSprite8Way::walk_frames() const {
  if (!frames_) return nullptr;
  if (const FrameList* own = non_empty(frames_->walk[static_cast<std::size_t>(direction_)])) return own;
  return non_empty(frames_->walk[static_cast<std::size_t>(fallback_direction(direction_))]);
}

void DirectionalSprite8Way::update_animation(double dt) {
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  if (!action_.empty()) {
    const FrameList* frames = action_frames();
    if (frames == nullptr) {
      end_action();
    } else {
      timer_ += dt;
      // The remainder is thrown away: at 0.016 s per update the seventh one reaches 0.112 and the
      // timer returns to 0, not 0.012.
      if (timer_ >= kFrameDuration) {
        timer_ = 0.0;
        ++action_frame_;
        const int count = static_cast<int>(frames->size());
        // With three frames the index goes 0, 1, 2 and then 3, which either wraps to 0, is held at
        // 2, or ends the action so that the update_texture below shows the walk or still image in
        // the same update.
        if (action_frame_ >= count) {
          if (action_loops_) {
            action_frame_ = 0;
          } else if (hold_last_frame_) {
            action_frame_ = count - 1;
          } else {
            end_action();
          }
        }
      }
    }
    update_texture();
    return;
  }
  if (!moving_) {
    walk_frame_ = 0;
    update_texture();
    return;
  }
  timer_ += dt;
  if (timer_ >= kFrameDuration) {
    timer_ = 0.0;
    const FrameList* frames = walk_frames();
    // A count of 1 when there are no walk frames avoids a modulo by zero and keeps the index at 0.
    // With four frames, 3 becomes (3 + 1) % 4 = 0.
    const int count = frames == nullptr ? 1 : static_cast<int>(frames->size());
    walk_frame_ = (walk_frame_ + 1) % count;
  }
  update_texture();
}

void DirectionalSprite8Way::update_texture() {
  if (!frames_) return;
  if (!action_.empty()) {
    if (const FrameList* frames = action_frames()) {
      // A turn during the action may switch to a list with fewer frames, so the index is wrapped
      // to stay inside it.
      texture_ = (*frames)[static_cast<std::size_t>(action_frame_) % frames->size()];
      return;
    }
    // No images for this direction or its fallback: the action ends and the choice falls through
    // to walking or standing.
    end_action();
  }
  if (moving_) {
    if (const FrameList* frames = walk_frames()) {
      texture_ = (*frames)[static_cast<std::size_t>(walk_frame_) % frames->size()];
    }
    return;
  }
  // When neither still exists, the previous texture stays, so the character does not vanish on
  // turning.
  const auto& own = frames_->stills[static_cast<std::size_t>(direction_)];
  const auto& fallback = frames_->stills[static_cast<std::size_t>(fallback_direction(direction_))];
  if (own) {
    texture_ = own;
  } else if (fallback) {
    texture_ = fallback;
  }
}

}  // namespace morevanth

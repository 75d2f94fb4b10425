// What a part of the window that draws, listens or plays looks like to the
// frame: terrain, buildings and darkness, lighting, characters, markers and
// effects, previews, HUD, chat, panels, minimap, sound. Each implements only the
// hooks it needs. The game owns the list; drawing follows the list's order
// within each pass, input goes to the list from its end (the top of the screen)
// back and stops at the first component that consumes it.
#pragma once

#include <cstdint>
#include <vector>

#include "client/gfx/camera2d.h"
#include "client/gfx/color.h"
#include "client/gfx/render_core.h"
#include "client/gfx/texture_atlas.h"
#include "client/gfx/window.h"

namespace morevanth {

class GameView;

// The passes of one frame, in drawing order. The world passes draw under the
// world camera straight on the window; kLight then lights that picture (ambient,
// flashlights, room darkness, biome tint) and may use off-screen buffers of its
// own, leaving the window bound; the passes from kWorldEffects to kTint draw on
// the lit picture, still in world coordinates; the rest draw under the UI camera.
enum class DrawPass {
  kGround,
  kFloors,
  kHoles,
  kDrops,
  kResources,
  kSorted,  // drawn by the frame from what the components put into the y-sort list
  kHealthBars,
  kSnow,
  kWorldText,
  kLight,
  kWorldEffects,
  kPreviews,
  kPopups,
  kWorldLabels,
  kTint,
  kHud,
  kChat,
  kPanels,
  kMinimap,
  kDeathScreen,
};

// Who a y-sorted sprite belongs to; equal depth keys keep this order.
enum class SortTier : std::uint8_t { kLocalPlayer, kRemotePlayer, kWall, kFurniture, kResource };

// One sprite of the depth-sorted pass. Larger keys are drawn first.
struct YSortEntry {
  double key = 0.0;
  SortTier tier = SortTier::kResource;
  // Stable identity of the thing drawn (entity id, wall tile key), so the
  // frame keeps its sorted batch while the sequence of identities is unchanged.
  std::uint64_t identity = 0;
  gfx::TextureRegion region;
  float center_x = 0.0F;
  float center_y = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
  gfx::Color tint = gfx::kWhite;
  float rotation_deg = 0.0F;
  // Walls only: the face dims while the local player stands in the band just
  // behind it (its depth key is the wall's horizon line). False for a wall top
  // and for a wall with another wall tile directly above it.
  bool may_see_through = false;
};

// Everything a component sees of the current frame.
struct FrameContext {
  GameView& view;
  gfx::RenderCore& core;
  gfx::Camera2D& world_camera;
  gfx::Camera2D& ui_camera;
  int window_width = 0;
  int window_height = 0;
  double now_s = 0.0;  // monotonic seconds since the game started
  double dt_s = 0.0;   // seconds since the previous frame's update
  std::uint64_t frame = 0;
  // The window (cursor, text input, clipboard); null in tests without one.
  gfx::Window* window = nullptr;
};

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Once, after the window, the render core and the view exist.
  virtual void setup(FrameContext& /*frame*/) {}
  // Every input event, before any component may consume it: for what must
  // happen whoever takes the event (a released key or button ends holding).
  virtual void observe_event(const gfx::WindowEvent& /*event*/, FrameContext& /*frame*/) {}
  // An input event; true when consumed (no component below sees it).
  virtual bool on_event(const gfx::WindowEvent& /*event*/, FrameContext& /*frame*/) { return false; }
  // Once per frame after the network messages were applied.
  virtual void update(FrameContext& /*frame*/) {}
  // Adds this frame's depth-sorted sprites.
  virtual void collect_sorted(FrameContext& /*frame*/, std::vector<YSortEntry>& /*out*/) {}
  virtual void draw(DrawPass /*pass*/, FrameContext& /*frame*/) {}
  virtual void resized(int /*width*/, int /*height*/) {}
  virtual void shutdown() {}
};

}  // namespace morevanth

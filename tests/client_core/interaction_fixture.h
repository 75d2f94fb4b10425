// A headless view with the interaction rules on it: recording doubles, a
// hand-driven clock, a hand-made tree picture in the art table, and builders
// for holes and furniture.
#pragma once

#include <string>
#include <vector>

#include "client/view/interaction_controller.h"
#include "view_fixture.h"

namespace morevanth::testing {

// A 64 x 96 tree: opaque everywhere but a gap between two branches (columns
// 40-47 of rows 0-39) and one faint pixel (column 10, row 5, alpha 10); it
// meets the ground at (32, 90).
inline ResourceArtInfo tree_art() {
  ResourceArtInfo art;
  art.width = 64;
  art.height = 96;
  art.horizon = ShapePoint{32.0, 90.0};
  art.alpha.assign(64 * 96, 255);
  for (int row = 0; row < 40; ++row) {
    for (int col = 40; col < 48; ++col) art.alpha[row * 64 + col] = 0;
  }
  art.alpha[5 * 64 + 10] = 10;
  return art;
}

// The world point in the middle of a picture pixel, for a 64 x 96 picture centred on (cx, cy).
inline WorldPoint tree_pixel(double cx, double cy, int column, int row) {
  return {cx + column + 0.5 - 32.0, cy + 48.0 - row - 0.5};
}

inline Map hole(std::int64_t id, double x, double y, Value trough = Value(), double progress = 0.0,
                std::int64_t layer = 0) {
  Map m{{"id", id},
        {"type", 6},
        {"x", x},
        {"y", y},
        {"vx", 0.0},
        {"vy", 0.0},
        {"layer_id", layer},
        {"frame", 1},
        {"dig_progress", progress}};
  if (!trough.is_nil()) m.set("trough", std::move(trough));
  return m;
}

inline Map furniture(std::int64_t id, double x, double y, std::string furniture_id, std::int64_t layer = 0) {
  return Map{{"id", id},
             {"type", 7},
             {"x", x},
             {"y", y},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", layer},
             {"furniture_id", std::move(furniture_id)},
             {"direction", "S"}};
}

struct InteractionFixture : ViewFixture {
  std::vector<std::string> logs;
  struct Face {
    double dx, dy, lock;
  };
  std::vector<Face> faces;
  InteractionController ctl{hooks()};
  std::int64_t seq = 0;

  explicit InteractionFixture(double x = 0.0, double y = 0.0) {
    apply(welcome(x, y));
    s().resource_art.set("tree", 1, tree_art());
    requests.actions.clear();
  }

  InteractionHooks hooks() {
    InteractionHooks h;
    h.effects = &effects;
    h.log = [this](const std::string& line) { logs.push_back(line); };
    h.face_local = [this](double dx, double dy, double lock) { faces.push_back({dx, dy, lock}); };
    return h;
  }

  // Replaces the mirrored entities with these and the local player where it
  // stands (one state update).
  void world(Array entities) {
    entities.push_back(player(7, s().player.x, s().player.y));
    apply(state_update(std::move(entities), 400.0, ++seq));
  }

  // Puts a stack of the item into main slot 0 and selects it.
  void hold(const std::string& item_id, int quantity = 1) {
    apply(inventory_update(inventory_map({{0, stack(item_id, quantity)}})));
    s().inventory.select_hotbar_slot(0);
  }

  void frame(double dt, WorldPoint mouse = {}) {
    mono += dt;
    ctl.update(view, dt, mouse, mono);
  }

  std::size_t count(std::string_view type) const {
    std::size_t n = 0;
    for (const auto& t : requests.action_types()) n += t == type ? 1 : 0;
    return n;
  }
};

}  // namespace morevanth::testing

// The client's prediction against the server's move correction on one shared
// world: walking into every kind of obstacle from eight directions, the client
// never ends further along than the server lets a player go; in the open the
// two agree to half a pixel at every frame rate; from any spot the server can
// hand out next to an obstacle, the client can walk away from it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "client/view/movement_prediction.h"
#include "client_core/movement_server_world.h"
#include "client_core/view_fixture.h"
#include "shared/geometry.h"

namespace morevanth {
namespace {

// What stands where: the middle of what blocks, as a feet point.
struct Obstacle {
  std::string name;
  double x = 0.0, y = 0.0;
};

// The server's world and a client view fed with its wire forms.
struct SharedWorld {
  testing::ServerWorld server;
  testing::ViewFixture client;
  MovementShapes shapes;

  SharedWorld() {
    const std::filesystem::path assets = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets";
    shapes.load_building(assets);
    shapes.load_resources(assets, server.biome_id(), server.biome_id());
  }
  void mirror_to_client(int layer) {
    client.apply(testing::welcome(0.0, 0.0, server.biome_id()));
    if (layer != 0) client.view.apply_layer_change(layer);
    client.apply(Map{{"type", "chunk_data"}, {"layer_id", layer}, {"chunks", server.chunk_payloads(layer)}});
    Array snapshots = server.entity_snapshots(layer);
    snapshots.push_back(testing::player(7, 0.0, 0.0, layer));
    client.apply(testing::state_update(std::move(snapshots)));
  }
  std::pair<double, double> server_walk(double x, double y, double vx, double vy, double s, int layer = 0) {
    return server.walk(x, y, vx, vy, s, layer);
  }
  bool server_standable(double x, double y, int layer = 0) { return server.standable(x, y, layer); }
  // The client's walk: frames of `dt` while the key is held, until the
  // prediction is blocked (the client sends its stop on that frame).
  std::pair<double, double> client_walk(double x, double y, double vx, double vy, double seconds, double dt) {
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) {
      const PredictedMove m = client_predict_move_no_slide(client.s(), shapes, x, y, vx, vy, dt);
      x = m.x;
      y = m.y;
      if (m.blocked) break;
    }
    return {x, y};
  }
};

constexpr double kSpeed = 200.0;
constexpr std::array<double, 3> kFrameTimes = {1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0};
// Walks last a whole number of frames at every rate above.
constexpr double kWalkS = 5.0 / 6.0;

class MovementAgreement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    w_ = new SharedWorld();
    SharedWorld& w = *w_;
    w.server.make_land(0, 1);
    // A short river: tiles x 20, y 18..22.
    for (int ty = 18; ty <= 22; ++ty) w.server.set_water(20, ty);
    // Walls: three stacked (the lower two drawn as middle pieces) and one alone.
    for (int ty = 3; ty <= 5; ++ty) w.server.set_wall(-5, ty);
    w.server.set_wall(-5, 12);
    struct Res {
      const char* type;
      int variant;
      double x, y;
    };
    for (const Res& r : {Res{"tree", 1, 100, 100}, Res{"tree", 3, 100, 350}, Res{"rock", 2, 300, 100},
                         Res{"rock", 5, 300, 350}, Res{"scrap_pile", 4, 500, 100}}) {
      w.server.add_resource(r.type, r.variant, r.x, r.y);
    }
    struct Furn {
      const char* id;
      const char* dir;
      double x, y;
    };
    // "Q" and "" are facings no tileset declares: the server falls back.
    for (const Furn& f : {Furn{"furniture_chest", "S", 500, 350}, Furn{"furniture_chest", "E", 700, 100},
                          Furn{"furniture_chest", "N", 700, 350}, Furn{"furniture_chest", "W", 900, 100},
                          Furn{"furniture_smelter", "Q", 900, 350}, Furn{"furniture_battery", "", 100, 600},
                          Furn{"furniture_solar_panel", "W", 700, 600}}) {
      w.server.add_furniture(f.id, f.dir, f.x, f.y);
    }
    w.server.add_hole(300, 600, std::nullopt);  // being drilled
    w.server.add_hole(500, 600, true);          // a ladder: walkable
    w.mirror_to_client(0);
  }
  static void TearDownTestSuite() {
    delete w_;
    w_ = nullptr;
  }

  // The middles of what blocks, as feet points.
  static std::vector<Obstacle> obstacles() {
    SharedWorld& w = *w_;
    std::vector<Obstacle> out;
    for (const auto& [id, e] : w.client.s().world.resource_entities) {
      SpriteFrame frame;
      const CollisionOutline* o =
          w.shapes.resource_outline(e->get_str("resource_type"), e->get_int("variant_id"), frame);
      if (o == nullptr) continue;
      out.push_back({e->get_str("resource_type"), o->centre_x + e->get_number("x") - frame.centre_x,
                     frame.height - o->centre_y + e->get_number("y") - frame.centre_y});
    }
    for (const auto& [id, e] : w.client.s().world.furniture_entities) {
      const CollisionOutline* o =
          w.shapes.furniture_outline(e->get_str("furniture_id"), e->get_str("direction"));
      if (o == nullptr) continue;
      out.push_back({e->get_str("furniture_id") + "/" + e->get_str("direction"),
                     o->centre_x + e->get_number("x") - 32.0,
                     64.0 - o->centre_y + e->get_number("y") - 32.0});
    }
    out.push_back({"hole", 300, 600});
    out.push_back({"ladder", 500, 600});
    out.push_back({"water", 20 * 32 + 16, 20 * 32 + 16});
    out.push_back({"wall_stack", -5 * 32 + 16, 4 * 32 + 16});
    out.push_back({"wall_alone", -5 * 32 + 16, 12 * 32 + 16});
    return out;
  }

  static SharedWorld* w_;
};

SharedWorld* MovementAgreement::w_ = nullptr;

TEST_F(MovementAgreement, TheFixtureHasEveryKindOfObstacle) {
  SharedWorld& w = *w_;
  // Each obstacle blocks the server at its middle (except the finished hole),
  // so the paths below really run into something.
  int blocking = 0;
  for (const Obstacle& o : obstacles()) {
    SCOPED_TRACE(o.name);
    const bool blocks = !w.server_standable(o.x, o.y + PLAYER_FEET_OFFSET_Y);
    EXPECT_EQ(blocks, o.name != "ladder");
    EXPECT_EQ(client_point_collides(w.client.s(), w.shapes, o.x, o.y), o.name != "ladder");
    blocking += blocks ? 1 : 0;
  }
  EXPECT_GE(blocking, 15);
  EXPECT_GT(w.shapes.outline_count(), 30u);
}

TEST_F(MovementAgreement, IntoEveryObstacleTheClientNeverEndsBeyondTheServer) {
  SharedWorld& w = *w_;
  int runs = 0, stopped_by_server = 0;
  for (const Obstacle& o : obstacles()) {
    for (int k = 0; k < 8; ++k) {
      const double a = k * std::numbers::pi / 4.0;
      const double dir_x = -std::cos(a), dir_y = -std::sin(a);  // towards the middle
      const double sx = o.x - dir_x * 90.0;
      const double sy = o.y - dir_y * 90.0 + PLAYER_FEET_OFFSET_Y;
      if (!w.server_standable(sx, sy)) continue;
      const auto server = w.server_walk(sx, sy, dir_x * kSpeed, dir_y * kSpeed, kWalkS);
      const double server_progress = (server.first - sx) * dir_x + (server.second - sy) * dir_y;
      stopped_by_server += server_progress < 166.0 ? 1 : 0;
      for (double dt : kFrameTimes) {
        SCOPED_TRACE(o.name + " from " + std::to_string(k * 45) + " deg at dt " + std::to_string(dt));
        const auto client = w.client_walk(sx, sy, dir_x * kSpeed, dir_y * kSpeed, kWalkS, dt);
        const double client_progress = (client.first - sx) * dir_x + (client.second - sy) * dir_y;
        EXPECT_LE(client_progress, server_progress + 1e-6);
        // The client stays close to where the server stops (a margin, not a gulf).
        EXPECT_GE(client_progress, server_progress - 24.0);
        ++runs;
      }
    }
  }
  EXPECT_GE(runs, 3 * 8 * 15);
  EXPECT_GE(stopped_by_server, 8 * 14);
}

TEST_F(MovementAgreement, InTheOpenClientAndServerEndWithinHalfAPixel) {
  SharedWorld& w = *w_;
  for (int k = 0; k < 16; ++k) {
    const double a = k * std::numbers::pi / 8.0;
    const double vx = kSpeed * std::cos(a), vy = kSpeed * std::sin(a);
    const double sx = -300.0, sy = -280.0;
    const auto server = w.server_walk(sx, sy, vx, vy, 0.5);
    EXPECT_NEAR(std::hypot(server.first - sx, server.second - sy), 100.0, 1e-6);
    for (double dt : kFrameTimes) {
      SCOPED_TRACE(std::to_string(k) + " at dt " + std::to_string(dt));
      const auto client = w.client_walk(sx, sy, vx, vy, 0.5, dt);
      EXPECT_LE(std::hypot(client.first - server.first, client.second - server.second), 0.5);
    }
  }
}

TEST_F(MovementAgreement, FromEverySpotTheServerHandsOutNextToAnObstacleTheClientWalksAway) {
  SharedWorld& w = *w_;
  int spots = 0;
  for (const Obstacle& o : obstacles()) {
    if (o.name == "ladder") continue;
    for (int k = 0; k < 16; ++k) {
      const double a = k * std::numbers::pi / 8.0;
      const double ux = std::cos(a), uy = std::sin(a);
      // The first standable feet point on the way out from the middle, then
      // the points up to 5 px further: every one of them the server accepts.
      // Spots that the obstacle still surrounds further out (the server lets a
      // player stand in the seam between two stacked wall pieces) are inside
      // it, not beside it: the ring starts where the ray stays free for 12 px.
      auto free_at = [&](double d) {
        return w.server_standable(o.x + ux * d, o.y + uy * d + PLAYER_FEET_OFFSET_Y);
      };
      auto stays_free = [&](double d) {
        for (double e = 0.0; e <= 12.0; e += 0.25) {
          if (!free_at(d + e)) return false;
        }
        return true;
      };
      double r = 0.0;
      while (r < 120.0 && !stays_free(r)) r += 0.25;
      ASSERT_LT(r, 120.0) << o.name;
      for (double extra = 0.0; extra <= 5.0; extra += 0.5) {
        const double x = o.x + ux * (r + extra);
        const double y = o.y + uy * (r + extra) + PLAYER_FEET_OFFSET_Y;
        if (!w.server_standable(x, y)) continue;
        SCOPED_TRACE(o.name + " at " + std::to_string(k * 22.5) + " deg, " + std::to_string(r + extra) +
                     " px");
        for (double dt : kFrameTimes) {
          const PredictedMove m =
              client_predict_move_no_slide(w.client.s(), w.shapes, x, y, ux * kSpeed, uy * kSpeed, dt);
          EXPECT_FALSE(m.blocked);
          EXPECT_NEAR(std::hypot(m.x - x, m.y - y), kSpeed * dt, 1e-9);
        }
        ++spots;
      }
    }
  }
  EXPECT_GT(spots, 16 * 18 * 5);
}

TEST_F(MovementAgreement, UndergroundRockStopsBothAndTheClientFirst) {
  SharedWorld w;
  w.server.make_land(1, 0);
  w.server.set_rock(5, 5);
  w.mirror_to_client(1);
  for (int k = 0; k < 8; ++k) {
    const double a = k * std::numbers::pi / 4.0;
    const double dx = -std::cos(a), dy = -std::sin(a);
    const double sx = 176.0 - dx * 80.0, sy = 176.0 - dy * 80.0 + PLAYER_FEET_OFFSET_Y;
    const auto server = w.server_walk(sx, sy, dx * kSpeed, dy * kSpeed, kWalkS, 1);
    const double sp = (server.first - sx) * dx + (server.second - sy) * dy;
    EXPECT_LT(sp, 80.0);
    for (double dt : kFrameTimes) {
      const auto client = w.client_walk(sx, sy, dx * kSpeed, dy * kSpeed, kWalkS, dt);
      EXPECT_LE((client.first - sx) * dx + (client.second - sy) * dy, sp + 1e-6);
    }
  }
}

}  // namespace
}  // namespace morevanth

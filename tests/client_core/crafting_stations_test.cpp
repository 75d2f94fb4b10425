// The stations the crafting tab counts as nearby: the mirrored furniture within
// the server's crafting range of the local player, on the player's layer.
#include "client/view/crafting_stations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "view_fixture.h"

namespace morevanth {
namespace {

// One piece of furniture as a test places it, in world pixels; the test turns it into the map form
// in which the client mirrors entities.
struct Placed {
  const char* furniture_id;
  double x, y;
  std::int64_t layer;
};

// The player stands at (100, 100) and the range is 200 px with its end included: x 300 is exactly
// 200 away and counts, 300.5 does not. The smelter at y -80 is 180 away. An item that is no
// station adds nothing, even right under the player.
TEST(CraftingStations, FurnitureWithinRangeOnTheSameLayerProvidesItsStation) {
  struct Case {
    const char* name;
    std::int64_t player_layer;
    std::vector<Placed> furniture;
    std::set<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nothing placed", 0, {}, {}},
      {"a workbench 150 px away", 0, {{"furniture_workbench", 250, 100, 0}}, {"workbench"}},
      {"exactly at the range", 0, {{"furniture_workbench", 300, 100, 0}}, {"workbench"}},
      {"just beyond it", 0, {{"furniture_smelter", 300.5, 100, 0}}, {}},
      {"under the player, one layer down", 0, {{"furniture_workbench", 100, 100, 1}}, {}},
      {"underground, both below", 1, {{"furniture_smelter", 100, 120, 1}}, {"smelter"}},
      {"two stations and an item that is none",
       0,
       {{"furniture_workbench", 90, 90, 0},
        {"furniture_smelter", 100, -80, 0},
        {"resource_wood", 100, 100, 0}},
       {"smelter", "workbench"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ViewFixture fx;
    GameViewState& s = fx.view.state();
    // The layer is read from the connection state and the position from the player state, so both
    // have to be set.
    s.connection.layer_id = c.player_layer;
    s.player.x = 100;
    s.player.y = 100;
    std::int64_t id = 1;
    for (const Placed& p : c.furniture) {
      s.world.furniture_entities[id++] = std::make_shared<const Map>(
          Map{{"furniture_id", p.furniture_id}, {"x", p.x}, {"y", p.y}, {"layer_id", p.layer}});
    }
    // The result is a set, so the order in which the furniture was placed does not matter.
    EXPECT_EQ(stations_in_reach(s), c.expected);
  }
}

}  // namespace
}  // namespace morevanth

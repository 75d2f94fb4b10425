/*
 * Checks how entities are filed into 512 px grid cells and found again by position. The first
 * tests pin the arithmetic, from coordinate to cell and from radius to block of cells; the next
 * ones run radius queries, one of them against a brute-force walk over the same entities. The last
 * group covers ids, dirty tracking and re-filing. A query looks in the cell where an entity was
 * last filed, so after a position is written directly, update must run before the entity can be
 * found there. Each test builds its own manager, so ids start at 1 every time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

// Sorting by id lets the tests compare results as sets, whatever order the query returns them in.
std::vector<std::int64_t> ids_of(const std::vector<Entity*>& entities) {
  std::vector<std::int64_t> ids;
  for (const Entity* e : entities) ids.push_back(e->id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The layer is set before the manager takes ownership; afterwards the returned id is the caller's
// handle to the item.
std::int64_t add_item(EntityManager& em, double x, double y, int layer = 0) {
  auto item = std::make_unique<ItemEntity>(x, y, "resource_wood");
  item->layer_id = layer;
  return em.add_entity(std::move(item));
}

TEST(GridCell, FloorDivisionTowardMinusInfinity) {
  struct Case {
    double x, y;
    std::int64_t cx, cy;
  };
  // Truncation would put -0.1 in cell 0 together with +0.1; floor gives -1. The border -512
  // belongs to cell -1, and -512.5 falls into -2. The 1e300 row expects a clamp to two billion,
  // since converting so large a double to an integer is undefined.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{511.9, 512, 0, 1}, Case{-0.1, -512, -1, -1},
                        Case{-512.5, 1024, -2, 2}, Case{1e300, -1e300, 2000000000, -2000000000}}) {
    const GridCell cell = SpatialGrid::cell_of(c.x, c.y);
    EXPECT_EQ(cell.cx, c.cx) << c.x;
    EXPECT_EQ(cell.cy, c.cy) << c.y;
  }
}

TEST(GridReach, RadiusDecidesTheBlockOfCellsScanned) {
  struct Case {
    double radius;
    std::int64_t reach;  // block side is 2 * reach + 1
  };
  // Every row fits floor(radius / 512) + 1: 511.9 gives 1, a 3 x 3 block, while 512 already gives
  // 2, a 5 x 5 block.
  for (const Case& c :
       {Case{0, 1}, Case{200, 1}, Case{511.9, 1}, Case{512, 2}, Case{600, 2}, Case{1024, 3}}) {
    EXPECT_EQ(grid_reach_for_radius(c.radius), c.reach) << c.radius;
  }
}

TEST(EntitiesNear, CellScanFindsExactlyWhatAFullWalkFinds) {
  EntityManager em;
  // Items on a lattice that straddles cell borders (512 px) on both sides of 0, on two layers.
  for (double x = -1400.0; x <= 1400.0; x += 37.0) {
    // The integer division puts diagonal bands of items on alternating layers. The abs comes
    // before the remainder so negative sums work too: -22 / 7 is -3, which becomes layer 1 and not
    // -1.
    for (double y = -1400.0; y <= 1400.0; y += 41.0)
      add_item(em, x, y, std::abs(static_cast<int>(x + y) / 7) % 2);
  }
  add_item(em, 512.0, -512.0);  // exactly on a border
  struct Case {
    double x, y, radius;
  };
  // The third case sits exactly 200 above the border item at (512, -512), so it tests an inclusive
  // radius and a cell border together.
  for (const Case& c :
       {Case{0, 0, 200}, Case{511.5, -511.5, 200}, Case{512.0, -312.0, 200.0}, Case{-700, 300, 64},
        Case{100, 100, 0}, Case{-1000, -1000, 600}, Case{300, 900, 1100}}) {
    for (const std::optional<int> layer :
         {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{1}}) {
      // The reference answer ignores the grid: it visits every entity and applies the layer and
      // distance conditions directly.
      std::vector<Entity*> all;
      em.for_each_entity([&](const Entity& e) {
        const double dx = e.x - c.x;
        const double dy = e.y - c.y;
        // An empty layer accepts both layers. Squared distances avoid a root, and <= keeps items
        // lying exactly on the circle.
        if ((!layer || e.layer_id == *layer) && dx * dx + dy * dy <= c.radius * c.radius)
          all.push_back(em.get_entity(e.id));
      });
      std::vector<Entity*> found;
      em.collect_entities_near(found, c.x, c.y, c.radius, std::nullopt, layer);
      EXPECT_EQ(ids_of(found), ids_of(all)) << c.x << ", " << c.y << " r " << c.radius;
      // Guards against two empty lists agreeing. Smaller radii are exempt because they may rightly
      // match nothing: no lattice point lies on (100, 100) for radius 0.
      if (c.radius >= 200) {
        EXPECT_FALSE(found.empty()) << c.x << ", " << c.y;
      }
    }
  }
}

TEST(EntitiesNear, Radius200FindsAcrossTheNeighbouringCell) {
  EntityManager em;
  // Query near a cell corner: the hit lies in cell (-1, -1), inside the 3 x 3 block.
  const auto near = add_item(em, 10.0 - 120.0, 10.0 - 160.0);  // exactly 200 away (3-4-5)
  // 121 and 160 give 40241 against 200 squared = 40000, so this item shares the neighbouring cell
  // but lies just outside the circle.
  const auto outside = add_item(em, 10.0 - 121.0, 10.0 - 160.0);
  const auto result = ids_of(em.get_entities_near(10.0, 10.0, 200.0));
  EXPECT_EQ(result, std::vector<std::int64_t>{near});
  (void)outside;
}

TEST(EntitiesNear, Radius600ReachesTwoCellsAwayAndIncludesTheBoundary) {
  EntityManager em;
  // (5 - 600) lies in cell -2: only a 5 x 5 block finds it.
  const auto west = add_item(em, 5.0 - 600.0, 5.0);
  const auto north = add_item(em, 5.0, 5.0 + 600.0);
  // 360 and 480 square to 129600 + 230400 = 360000, which is 600 squared.
  const auto diagonal = add_item(em, 5.0 + 360.0, 5.0 - 480.0);  // 600 exactly
  // Lands in cell -2 like the west item, so only the distance test can reject it.
  add_item(em, 5.0 - 600.5, 5.0);
  // x = 1105 is in cell 2, still inside the scanned 5 x 5 block, but 1100 away.
  add_item(em, 5.0 + 1100.0, 5.0);
  const auto result = ids_of(em.get_entities_near(5.0, 5.0, 600.0));
  std::vector<std::int64_t> want{west, north, diagonal};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(result, want);
}

TEST(EntitiesNear, LayerAndTypeFilters) {
  EntityManager em;
  // All four entities share one point, so only the layer and type filters can tell them apart.
  const auto surface_item = add_item(em, 100, 100, 0);
  const auto cave_item = add_item(em, 100, 100, 1);
  auto node = std::make_unique<ResourceNode>(100, 100, "coal_ore");
  node->layer_id = 1;
  const auto cave_node = em.add_entity(std::move(node));
  const auto player = em.add_entity(std::make_unique<Player>(100, 100, "ada"));

  // Expected ids are written in ascending order, which is the order they were added in, to match
  // the sorted result.
  EXPECT_EQ(ids_of(em.get_entities_near(100, 100, 10, std::nullopt, 0)),
            (std::vector<std::int64_t>{surface_item, player}));
  EXPECT_EQ(ids_of(em.get_entities_near(100, 100, 10, std::nullopt, 1)),
            (std::vector<std::int64_t>{cave_item, cave_node}));
  EXPECT_EQ(ids_of(em.get_entities_near(100, 100, 10, ENTITY_TYPES::ITEM, 1)),
            std::vector<std::int64_t>{cave_item});
  EXPECT_EQ(ids_of(em.get_entities_near(100, 100, 10, ENTITY_TYPES::PLAYER)),
            std::vector<std::int64_t>{player});
  EXPECT_EQ(em.get_entities_near(100, 100, 10, ENTITY_TYPES::HOLE).size(), 0u);
}

TEST(EntitiesNear, HugeRadiusStillFindsEverythingAndNegativeFindsNothing) {
  EntityManager em;
  add_item(em, -1e6, 5e5);
  add_item(em, 3e6, -2e6);
  // This radius reaches about 1.95e9 cells each way, far too many to step through one by one, so
  // the query must not depend on visiting the whole block.
  EXPECT_EQ(em.get_entities_near(0, 0, 1e12).size(), 2u);
  // Centred on the first item on purpose: its distance is 0, and squaring -1 gives 1, so a bare
  // squared comparison would wrongly match it.
  EXPECT_EQ(em.get_entities_near(-1e6, 5e5, -1.0).size(), 0u);
}

TEST(EntityManager, IdsStartAtOneAndAreNeverReused) {
  EntityManager em;
  auto item = std::make_unique<ItemEntity>(0, 0, "resource_wood");
  item->id = 99;  // ignored
  EXPECT_EQ(em.add_entity(std::move(item)), 1);
  EXPECT_EQ(add_item(em, 0, 0), 2);
  // Removes the highest id, so a scheme that took the largest live id plus one would hand out 2
  // again.
  em.remove_entity(2);
  EXPECT_EQ(em.get_entity(2), nullptr);
  EXPECT_EQ(add_item(em, 0, 0), 3);
  em.remove_entity(12345);  // unknown: nothing happens
  EXPECT_EQ(em.entity_count(), 2u);
}

TEST(EntityManager, PlayersAreTrackedButNeverDirty) {
  EntityManager em;
  const auto pid = em.add_entity(std::make_unique<Player>(0, 0, "ada"));
  const auto iid = add_item(em, 0, 0);
  EXPECT_EQ(em.players().size(), 1u);
  EXPECT_FALSE(em.is_dirty(pid));
  EXPECT_TRUE(em.is_dirty(iid));
  // An explicit mark on a player must also have no effect.
  em.mark_entity_dirty(pid);
  EXPECT_FALSE(em.is_dirty(pid));
  em.remove_entity(pid);
  EXPECT_TRUE(em.players().empty());
}

TEST(EntityManager, UpdateMovesPlayersAndRefilesThemButSkipsStaticKinds) {
  EntityManager em;
  auto player = std::make_unique<Player>(500.0, 0.0, "ada");
  player->vx = 6000.0;
  const auto pid = em.add_entity(std::move(player));
  auto item = std::make_unique<ItemEntity>(0.0, 0.0, "resource_wood");
  item->vx = 100.0;  // static kinds are not moved by the step
  const auto iid = em.add_entity(std::move(item));
  // Only the player is in the stepped set; the item is stored but not ticked.
  EXPECT_EQ(em.ticked_count(), 1u);

  em.update(1.0);  // 500 -> 6500: cell (0, 0) -> (12, 0)
  EXPECT_DOUBLE_EQ(em.get_entity(pid)->x, 6500.0);
  // Had the step moved the item, x would be 100.
  EXPECT_EQ(em.get_entity(iid)->x, 0.0);
  // A tight query around the new position only works if the player was re-filed.
  EXPECT_EQ(ids_of(em.get_entities_near(6500.0, 0.0, 10.0)), std::vector<std::int64_t>{pid});
}

TEST(EntityManager, EntitiesMovedOutsideUpdateAreRefiledByTheNextUpdate) {
  EntityManager em;
  const auto pid = em.add_entity(std::make_unique<Player>(0.0, 0.0, "ada"));
  em.get_entity(pid)->x = 5000.0;  // e.g. a respawn teleport
  // The player is still filed in cell 0, while the query scans around cell 9 (5000 / 512 = 9.77),
  // so the new position alone is not enough.
  EXPECT_TRUE(em.get_entities_near(5000.0, 0.0, 10.0).empty());
  // A zero time step moves nothing, which leaves re-filing as the only effect that can make the
  // next query succeed.
  em.update(0.0);
  EXPECT_EQ(ids_of(em.get_entities_near(5000.0, 0.0, 10.0)), std::vector<std::int64_t>{pid});
  const std::size_t cells = em.grid_cell_count();
  EXPECT_EQ(cells, 1u);  // the empty old cell was dropped
}

TEST(EntityManager, RemovedEntitiesLeaveTheGrid) {
  EntityManager em;
  const auto a = add_item(em, 0, 0);
  // Both items share cell (0, 0), so removing the first must leave the cell and its other entry in
  // place.
  const auto b = add_item(em, 1, 1);
  em.remove_entity(a);
  EXPECT_EQ(ids_of(em.get_entities_near(0, 0, 10)), std::vector<std::int64_t>{b});
  em.remove_entity(b);
  // The cell goes with its last entity, so emptied cells do not pile up.
  EXPECT_EQ(em.grid_cell_count(), 0u);
}

}  // namespace
}  // namespace morevanth

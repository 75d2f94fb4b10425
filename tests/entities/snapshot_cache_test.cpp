// The map forms of static kinds are built once and reused until the entity
// changes; these tests observe the reuse through a field changed without
// telling the entity, which only shows after mark_dirty.
#include <gtest/gtest.h>

#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"

namespace morevanth {
namespace {

TEST(SnapshotCache, StaticKindsReuseTheirMapFormUntilMarkedDirty) {
  ItemEntity item(0, 0, "resource_wood", 2);
  ResourceNode node(0, 0, "rock");
  Hole hole(0, 0, 2);
  FurnitureEntity chest(0, 0, "furniture_chest");

  // These first calls build and store each map. The writes below must come after them, or the new
  // values would already be in the first build and nothing stale could be seen.
  EXPECT_EQ(item.to_dict().get_str("item_id"), "resource_wood");
  EXPECT_EQ(node.to_dict().get_str("resource_type"), "rock");
  EXPECT_EQ(hole.to_dict().get_int("frame"), 2);
  EXPECT_EQ(chest.to_dict().get_str("direction"), "S");

  item.item_id = "resource_stone";
  node.resource_type = "tree";
  hole.frame = 5;
  chest.direction = "N";
  // The fields now differ from the stored maps, so the old values here show that assigning a field
  // does not by itself trigger a rebuild.
  EXPECT_EQ(item.to_dict().get_str("item_id"), "resource_wood");
  EXPECT_EQ(node.to_dict().get_str("resource_type"), "rock");
  EXPECT_EQ(hole.to_dict().get_int("frame"), 2);
  EXPECT_EQ(chest.to_dict().get_str("direction"), "S");

  item.mark_dirty();
  node.mark_dirty();
  hole.mark_dirty();
  chest.mark_dirty();
  EXPECT_EQ(item.to_dict().get_str("item_id"), "resource_stone");
  EXPECT_EQ(node.to_dict().get_str("resource_type"), "tree");
  EXPECT_EQ(hole.to_dict().get_int("frame"), 5);
  EXPECT_EQ(chest.to_dict().get_str("direction"), "N");
}

TEST(SnapshotCache, RepeatedCallsReturnTheSameCachedMap) {
  ItemEntity item(0, 0, "resource_wood");
  // to_dict returns a reference, so equal addresses mean both calls handed out one stored map and
  // not two equal ones.
  const Map* first = &item.to_dict();
  const Map* second = &item.to_dict();
  EXPECT_EQ(first, second);
  EXPECT_EQ(*first, *second);
}

TEST(SnapshotCache, PositionAndIdChangesNeverShowStaleCoordinates) {
  ItemEntity item(10, 20, "resource_wood");
  EXPECT_EQ(item.to_dict().get_number("x"), 10.0);
  // Unlike item_id in the first test, x, layer_id and id are written without mark_dirty, yet the
  // next map must carry all three.
  item.x = 30;
  item.layer_id = 1;
  item.id = 44;
  const Map& m = item.to_dict();
  EXPECT_EQ(m.get_number("x"), 30.0);
  EXPECT_EQ(m.get_int("layer_id"), 1);
  EXPECT_EQ(m.get_int("id"), 44);
}

TEST(SnapshotCache, ResourceHarvestProgressShowsEveryTickWithoutRevisionBump) {
  ResourceNode node(0, 0, "tree");  // 3 s per cycle
  node.start_harvest(5);
  EXPECT_EQ(node.to_dict().get_number("harvest_progress"), 0.0);
  // Read after start_harvest, so only the plain field writes below lie between the two revision
  // reads.
  const std::int64_t rev = node.persist_revision();
  for (int tick = 1; tick <= 3; ++tick) {
    // What the harvesting rule mirrors onto the node each tick.
    node.harvest_progress = 0.75 * tick;
    node.harvester_id = 6;
    // Progress is elapsed seconds over the 3 s cycle: tick 1 gives 0.75 / 3 = 0.25, tick 3 gives
    // 2.25 / 3 = 0.75.
    EXPECT_DOUBLE_EQ(node.to_dict().get_number("harvest_progress"), 0.25 * tick);
    EXPECT_EQ(node.to_dict().get_int("harvester_id"), 6);
  }
  EXPECT_EQ(node.persist_revision(), rev);
  node.being_harvested = false;
  // The fallback is true, so a missing key cannot pass as false.
  EXPECT_FALSE(node.to_dict().get_bool("being_harvested", true));
}

TEST(SnapshotCache, PlayersAreRebuiltEveryTime) {
  Player p(0, 0, "ada");
  EXPECT_EQ(p.to_dict().get_number("hunger"), 100.0);
  // No mark_dirty here: a reused map would still say 100.
  p.hunger = 50.0;
  EXPECT_EQ(p.to_dict().get_number("hunger"), 50.0);
}

}  // namespace
}  // namespace morevanth

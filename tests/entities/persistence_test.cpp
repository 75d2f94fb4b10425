/*
 * Runs the entity registry against an in-memory store to check what is loaded, what is written and
 * which entities stay dirty. Load tests put raw rows into the store and read back the entities
 * built from them. Save tests go through save_all_entities, or through its two halves:
 * prepare_entity_save copies the rows, and write_entity_save later stores that copy, possibly on
 * another thread. An entity's persist_revision is compared with its saved_revision to tell whether
 * a stored copy is still current. The last save tests change, store or remove an entity between
 * the two halves, where a careless write would lose data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "fake_entity_store.h"
#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/item_entity.h"
#include "server/entities/resource_node.h"
#include "server/world/resource_variants.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

using test::FakeEntityStore;
using test::Gate;

// Builds a row in the shape load_entities returns: the position, layer and kind sit at the top
// level, and the kind's own fields are nested under data.
Map row(std::int64_t id, const char* kind, double x, double y, Map data, int layer = 0) {
  return Map{{"entity_id", id}, {"layer_id", layer}, {"entity_type", kind}, {"x", x},
             {"y", y},          {"data", data}};
}

// Gives a load fixed world settings, so that defaults taken from the world can be told from values
// stored in a row.
EntityLoadContext context() {
  EntityLoadContext ctx;
  ctx.seed = 1234;
  ctx.biome_id = "frozen_world";
  // Distinctive stand-in for the generator's hash, so the test sees which tile was asked for.
  ctx.variant_for_tile = [](std::int64_t tx, std::int64_t ty, std::int64_t seed) {
    // The remainder in C++ keeps the sign of the dividend, so 10 is added and the remainder taken
    // again to stay in 0..9 for negative tiles; the result is 1..10. Tile (2, -2) with seed 1234
    // gives 6 - 10 + 1234 = 1230, hence variant 1.
    return static_cast<int>(1 + ((tx * 3 + ty * 5 + seed) % 10 + 10) % 10);
  };
  return ctx;
}

// Loads with the console captured, for tests that do not look at the output.
int load_quietly(EntityManager& em, const EntityLoadContext& ctx) {
  // Only one stdout capture can be active at a time in gtest, so this helper must not be called
  // while a test is already capturing.
  testing::internal::CaptureStdout();
  const int loaded = em.load_entities_from_db(ctx);
  testing::internal::GetCapturedStdout();
  return loaded;
}

TEST(LoadEntities, NextIdIsOneAboveTheLargestStoredId) {
  FakeEntityStore store;
  // The largest id is neither first nor last, so the next id has to come from the maximum and not
  // from the last row read.
  store.raw_rows = {row(7, "item", 0, 0, Map{{"item_id", "resource_wood"}}),
                    row(41, "resource", 48, 48, Map{{"resource_type", "rock"}}),
                    row(3, "hole", 0, 0, Map{{"frame", 2}})};
  // The store is declared before the manager in these tests because the manager keeps using its
  // address; locals are destroyed in reverse order, so the store outlives it.
  EntityManager em(&store);
  testing::internal::CaptureStdout();
  EXPECT_EQ(em.load_entities_from_db(context()), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "💾 Loaded 3 entities from database\n");
  EXPECT_EQ(em.get_entity(41)->id, 41);
  EXPECT_EQ(em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood")), 42);
  // Loaded entities start clean; the new one is dirty.
  EXPECT_FALSE(em.is_dirty(41));
  EXPECT_EQ(em.get_entity(41)->persist_revision(), 0);
  EXPECT_TRUE(em.is_dirty(42));
}

TEST(EntitiesByType, LoadedAddedAndRemovedIdsStayAscendingPerType) {
  FakeEntityStore store;
  // Stored out of order, with one duplicate id that must not be indexed twice.
  store.raw_rows = {row(9, "hole", 0, 0, Map{{"frame", 2}}),
                    row(4, "item", 0, 0, Map{{"item_id", "resource_wood"}}),
                    row(2, "hole", 0, 0, Map{{"frame", 2}}), row(6, "hole", 0, 0, Map{{"frame", 2}}),
                    row(6, "item", 0, 0, Map{{"item_id", "resource_wood"}})};
  EntityManager em(&store);
  // Five rows give four entities: id 6 appears first as a hole and then as an item, and the first
  // row wins. That is why 6 is listed among the holes and the items hold only 4.
  EXPECT_EQ(load_quietly(em, context()), 4);
  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(em.ids_of_type(ENTITY_TYPES::HOLE), (Ids{2, 6, 9}));
  EXPECT_EQ(em.ids_of_type(ENTITY_TYPES::ITEM), (Ids{4}));
  EXPECT_TRUE(em.ids_of_type(ENTITY_TYPES::FURNITURE).empty());

  // Ids continue above the largest loaded one, 9, so the smelter gets 10 and the hole 11. After 6
  // is removed the holes are 2, 9 and 11, still ascending.
  const std::int64_t smelter = em.add_entity(std::make_unique<FurnitureEntity>(0, 0, "furniture_smelter"));
  const std::int64_t hole = em.add_entity(std::make_unique<Hole>(32, 32));
  em.remove_entity(6);
  em.remove_entity(4);
  em.remove_entity(777);  // unknown: changes nothing
  EXPECT_EQ(em.ids_of_type(ENTITY_TYPES::HOLE), (Ids{2, 9, hole}));
  EXPECT_TRUE(em.ids_of_type(ENTITY_TYPES::ITEM).empty());
  EXPECT_EQ(em.ids_of_type(ENTITY_TYPES::FURNITURE), (Ids{smelter}));
  // Every indexed id is a live entity of that type.
  for (const int type : {ENTITY_TYPES::HOLE, ENTITY_TYPES::FURNITURE}) {
    for (const std::int64_t id : em.ids_of_type(type)) {
      ASSERT_NE(em.get_entity(id), nullptr) << id;
      EXPECT_EQ(em.get_entity(id)->entity_type, type) << id;
    }
  }
}

// One bad row must not stop the load. Two rows have kinds that are not restored from this table,
// one has text as its id and one has text as its x; only row 11 becomes an entity, so the next id
// is 12.
TEST(LoadEntities, UnknownKindsAndUnusableRowsAreIgnored) {
  FakeEntityStore store;
  store.raw_rows = {row(5, "enemy", 0, 0, Map{}), row(6, "unknown", 0, 0, Map{}),
                    Map{{"entity_id", "nine"}, {"entity_type", "item"}, {"x", 0.0}, {"y", 0.0}},
                    Map{{"entity_id", 10}, {"entity_type", "item"}, {"x", "east"}, {"y", 0.0}},
                    row(11, "item", 0, 0, Map{{"item_id", "resource_wood"}})};
  EntityManager em(&store);
  EXPECT_EQ(load_quietly(em, context()), 1);
  EXPECT_EQ(em.entity_count(), 1u);
  EXPECT_EQ(em.next_id(), 12);
}

// Values stored in a row win, and gaps are filled from the kind's table, the tile or the world.
// The four rows cover a row with nearly everything missing, one with stored values, a kind that
// derives no variant and an unknown kind.
TEST(LoadEntities, ResourceDefaults) {
  FakeEntityStore store;
  store.raw_rows = {
      // Old tree row: variant from tile ((80-16)/32, (-48-16)/32) = (2, -2), biome of the world.
      row(1, "resource", 80, -48, Map{{"resource_type", "tree"}}),
      row(2, "resource", 80, -48, Map{{"resource_type", "rock"}, {"variant_id", 9}, {"health", 30}}, 0),
      row(3, "resource", 16, 16, Map{{"resource_type", "coal_ore"}, {"biome_id", "frozen_world_underground"}},
          1),
      row(4, "resource", -20, 16, Map{{"resource_type", "mystery_heap"}, {"variant_id", nullptr}}),
  };
  EntityManager em(&store);
  load_quietly(em, context());

  auto* tree = em.get_as<ResourceNode>(1);
  ASSERT_NE(tree, nullptr);
  // Only the row's position was stored, so this shows that the tile and the world's seed both
  // reached the variant function.
  EXPECT_EQ(tree->variant_id, context().variant_for_tile(2, -2, 1234));
  EXPECT_EQ(tree->biome_id, "frozen_world");
  EXPECT_EQ(tree->health, 100.0);

  auto* rock = em.get_as<ResourceNode>(2);
  EXPECT_EQ(rock->variant_id, 9);
  // The stored health is kept while the maximum still comes from the kind's table, so a damaged
  // node does not come back whole or with a lower maximum.
  EXPECT_EQ(rock->health, 30.0);
  EXPECT_EQ(rock->max_health, 150.0);

  auto* coal = em.get_as<ResourceNode>(3);
  EXPECT_FALSE(coal->variant_id.has_value());  // only trees, rocks and scrap piles derive one
  EXPECT_EQ(coal->biome_id, "frozen_world_underground");
  EXPECT_EQ(coal->layer_id, 1);

  // An unknown kind borrows the scrap pile's health but keeps its own name, and no variant is
  // derived for it. A variant stored as nil counts as missing.
  auto* heap = em.get_as<ResourceNode>(4);
  EXPECT_EQ(heap->resource_type, "mystery_heap");
  EXPECT_EQ(heap->health, 80.0);
  EXPECT_FALSE(heap->variant_id.has_value());
}

TEST(LoadEntities, TileOfAnOldRowTruncatesTowardZero) {
  FakeEntityStore store;
  // (-20 - 16) / 32 = -1.125 -> tile -1 (not -2); (10 - 16) / 32 = -0.19 -> 0.
  store.raw_rows = {row(1, "resource", -20, 10, Map{{"resource_type", "scrap_pile"}})};
  // Both start at a value the tile calculation cannot give here, so a variant function that was
  // not called would fail the checks.
  std::int64_t seen_x = 99, seen_y = 99;
  EntityLoadContext ctx = context();
  // This records the tile it was asked for through references to locals, so the context must not
  // be used after the test returns. Rounding down instead would ask for tile (-2, -1).
  ctx.variant_for_tile = [&](std::int64_t tx, std::int64_t ty, std::int64_t) {
    seen_x = tx;
    seen_y = ty;
    return 3;
  };
  EntityManager em(&store);
  load_quietly(em, ctx);
  EXPECT_EQ(seen_x, -1);
  EXPECT_EQ(seen_y, 0);
  EXPECT_EQ(em.get_as<ResourceNode>(1)->variant_id, 3);
}

// Stored state is laid over the kind's initial state key by key. A chest saved with only a label
// keeps its twenty empty slots, and a smelter saved with two keys keeps its initial smelt_total. A
// row without a furniture id and with text as its state becomes a chest with the initial state.
TEST(LoadEntities, ChestWithoutSlotsKeepsTwentyEmptySlots) {
  FakeEntityStore store;
  store.raw_rows = {row(1, "furniture", 0, 0,
                        Map{{"furniture_id", "furniture_chest"}, {"state", Map{{"label", "loot"}}}}, 1),
                    row(2, "furniture", 0, 0,
                        Map{{"furniture_id", "furniture_smelter"},
                            {"direction", "E"},
                            {"owner_player_id", 12},
                            {"state", Map{{"smelting", true}, {"smelt_progress", 4.5}}}}),
                    row(3, "furniture", 0, 0, Map{{"state", "garbage"}})};
  EntityManager em(&store);
  load_quietly(em, context());

  auto* chest = em.get_as<FurnitureEntity>(1);
  ASSERT_NE(chest, nullptr);
  ASSERT_NE(chest->state.get_array("slots"), nullptr);
  EXPECT_EQ(chest->state.get_array("slots")->size(), 20u);
  EXPECT_EQ(chest->state.get_str("label"), "loot");
  EXPECT_EQ(chest->layer_id, 1);
  EXPECT_EQ(chest->direction, "S");

  auto* smelter = em.get_as<FurnitureEntity>(2);
  EXPECT_TRUE(smelter->state.get_bool("smelting"));
  EXPECT_EQ(smelter->state.get_number("smelt_progress"), 4.5);
  EXPECT_EQ(smelter->state.get_number("smelt_total"), 10.0);  // kept from the initial state
  EXPECT_EQ(smelter->direction, "E");
  EXPECT_EQ(smelter->owner_player_id, 12);

  auto* fallback = em.get_as<FurnitureEntity>(3);
  EXPECT_EQ(fallback->furniture_id, "furniture_chest");
  EXPECT_EQ(fallback->state.get_array("slots")->size(), 20u);
}

// Without a stored dig_progress the value is worked out from the frame as (frame - 1) / 7: frame 8
// gives 1.0, frame 4 gives 3/7, and a missing frame counts as 1 and gives 0. The first hole is
// therefore full but has no outcome, so it needs finalising.
TEST(LoadEntities, HoleRows) {
  FakeEntityStore store;
  store.raw_rows = {row(1, "hole", 0, 0, Map{{"frame", 8}}),  // written by an older version
                    row(2, "hole", 0, 0, Map{{"frame", 4}}),
                    row(3, "hole", 0, 0, Map{{"frame", 8}, {"trough", true}, {"dig_progress", 1.0}}, 1),
                    row(4, "hole", 0, 0, Map{})};
  EntityManager em(&store);
  load_quietly(em, context());

  auto* old = em.get_as<Hole>(1);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->dig_progress, 1.0);
  EXPECT_FALSE(old->trough.has_value());
  EXPECT_TRUE(old->needs_finalisation);
  EXPECT_DOUBLE_EQ(em.get_as<Hole>(2)->dig_progress, 3.0 / 7.0);
  EXPECT_EQ(em.get_as<Hole>(3)->trough, true);
  EXPECT_EQ(em.get_as<Hole>(3)->layer_id, 1);
  EXPECT_FALSE(em.get_as<Hole>(3)->needs_finalisation);
  EXPECT_EQ(em.get_as<Hole>(4)->frame, 1);
  EXPECT_EQ(em.get_as<Hole>(4)->dig_progress, 0.0);
}

TEST(SaveEntities, RowsRoundTripThroughTheStore) {
  FakeEntityStore store;
  {
    // The inner scope ends the first manager before the second one loads, so everything checked
    // afterwards can only have come through the store.
    EntityManager em(&store);
    auto node = std::make_unique<ResourceNode>(48, 80, "tree", 6, "toxic_wasteland");
    node->health = 60;
    em.add_entity(std::move(node));
    em.add_entity(std::make_unique<ItemEntity>(1, 2, "resource_wood", 5));
    auto chest = std::make_unique<FurnitureEntity>(3, 4, "furniture_chest", "W", 1, 77);
    // Two slots instead of the initial twenty show on reload that a stored slots array replaces
    // the default one whole and is not merged into it.
    chest->state.set("slots", Array{Map{{"item_id", "resource_wood"}, {"quantity", 3}}, Value()});
    em.add_entity(std::move(chest));
    em.add_entity(std::make_unique<Hole>(5, 6, 3, false, Value(0.3), 77));
    testing::internal::CaptureStdout();
    EXPECT_EQ(em.save_all_entities(false), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "💾 Saved 4 dirty entities to database\n");
  }
  EXPECT_EQ(store.rows.at(1).kind, "resource");
  EXPECT_EQ(store.rows.at(2).kind, "item");
  EXPECT_EQ(store.rows.at(3).kind, "furniture");
  EXPECT_EQ(store.rows.at(3).layer_id, 1);
  EXPECT_EQ(store.rows.at(4).kind, "hole");

  EntityManager em(&store);
  EXPECT_EQ(load_quietly(em, context()), 4);
  auto* tree = em.get_as<ResourceNode>(1);
  EXPECT_EQ(tree->health, 60.0);
  // This cannot be a derived value: tile (1, 2) with the test's seed would give 8. The biome
  // likewise differs from the one in the context.
  EXPECT_EQ(tree->variant_id, 6);
  EXPECT_EQ(tree->biome_id, "toxic_wasteland");
  EXPECT_EQ(em.get_as<ItemEntity>(2)->quantity(), 5);
  auto* chest = em.get_as<FurnitureEntity>(3);
  EXPECT_EQ(chest->direction, "W");
  EXPECT_EQ(chest->owner_player_id, 77);
  EXPECT_EQ(chest->state.get_array("slots")->size(), 2u);
  auto* hole = em.get_as<Hole>(4);
  EXPECT_EQ(hole->frame, 3);
  EXPECT_EQ(hole->trough, false);
  // Deriving progress from frame 3 would give 2/7, about 0.286, so 0.3 shows that the stored value
  // was used.
  EXPECT_DOUBLE_EQ(hole->dig_progress, 0.3);
  EXPECT_EQ(hole->owner_player_id, 77);
}

TEST(SaveEntities, OnlyChangedEntitiesAreWrittenUnlessForced) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto a = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  const auto b = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_stone"));
  em.add_entity(std::make_unique<Player>(0, 0, "ada"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(em.save_all_entities(false), 2);
  EXPECT_EQ(em.dirty_count(), 0u);
  EXPECT_EQ(em.save_all_entities(false), 0);  // nothing changed: nothing written, nothing printed
  // The item itself did not change, yet it is written again. Marking must therefore raise the
  // revision as well as list the id, since a listed id with an already stored revision is dropped,
  // as the next test shows.
  em.mark_entity_dirty(b);
  EXPECT_EQ(em.save_all_entities(false), 1);
  EXPECT_EQ(em.save_all_entities(true), 2);  // every non-player entity, changed or not
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "💾 Saved 2 dirty entities to database\n"
            "💾 Saved 1 dirty entities to database\n"
            "💾 Saved 2 entities to database (force)\n");
  EXPECT_EQ(store.rows.count(a), 1u);
  EXPECT_EQ(store.rows.size(), 2u);  // players never go into this table
}

// Being dirty means being listed, and the revisions decide whether a listed entity needs writing.
// A save that finds the two revisions equal removes the id from the list without touching the
// store.
TEST(SaveEntities, ADirtyIdWhoseRevisionWasAlreadyStoredIsDroppedWithoutWriting) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  em.save_entity(id);  // stored at once by a rule
  EXPECT_FALSE(em.is_dirty(id));
  EXPECT_EQ(store.saves, 1);
  em.mark_entity_dirty(id);
  // Sets the state by hand in which the id is listed although its latest revision counts as
  // stored.
  em.get_entity(id)->set_saved_revision(em.get_entity(id)->persist_revision());
  EXPECT_TRUE(em.is_dirty(id));
  EXPECT_EQ(em.save_all_entities(false), 0);
  EXPECT_FALSE(em.is_dirty(id));
  EXPECT_EQ(store.saves, 1);
}

TEST(SaveEntities, NothingWithoutAStore) {
  EntityManager em;
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  EXPECT_EQ(em.save_all_entities(true), 0);
  em.save_entity(id);
  // With no store nothing was kept, so the mark must stay; clearing it would claim a write that
  // never took place.
  EXPECT_TRUE(em.is_dirty(id));
}

// Without deferred writes the row is deleted during remove_entity itself and the dirty mark goes
// with it, so no later save is needed to finish the removal.
TEST(SaveEntities, RemovingAnEntityDeletesItsRow) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  em.save_entity(id);
  ASSERT_EQ(store.rows.count(id), 1u);
  em.remove_entity(id);
  EXPECT_EQ(store.rows.count(id), 0u);
  EXPECT_FALSE(em.is_dirty(id));
}

// The loop changes an entity between copying the rows and the worker writing them.
TEST(SaveDuringChanges, EntityChangedAfterItsRowWasCopiedStaysDirty) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto changed = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  const auto steady = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_stone"));
  // The batch holds quantity 1 together with the revision it was copied at. Both rows are written,
  // but a mark is cleared only if the live entity is still at the copied revision, so the later
  // change to 9 waits for the next save.
  EntitySaveBatch batch = em.prepare_entity_save(false);
  em.get_as<ItemEntity>(changed)->set_quantity(9);
  em.mark_entity_dirty(changed);
  testing::internal::CaptureStdout();
  EXPECT_EQ(em.write_entity_save(batch), 2);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(em.is_dirty(changed));
  EXPECT_FALSE(em.is_dirty(steady));
  EXPECT_EQ(store.rows.at(changed).data.get_int("quantity"), 1);  // the copy, not the live record
  testing::internal::CaptureStdout();
  EXPECT_EQ(em.save_all_entities(false), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(store.rows.at(changed).data.get_int("quantity"), 9);
  EXPECT_FALSE(em.is_dirty(changed));
}

// The same with a real worker thread held inside the store while the loop thread
// changes the entity it is writing.
TEST(SaveDuringChanges, ChangeWhileTheWorkerIsWritingKeepsTheEntityDirty) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  Gate writing, resume;
  // Runs on the worker just before the row is stored. It reports that the write has begun and then
  // holds the worker there, which makes the overlap certain without relying on timing.
  store.on_save = [&](std::int64_t) {
    writing.open();
    resume.wait();
  };
  EntitySaveBatch batch = em.prepare_entity_save(false);
  // Written by the worker and read only after join, which orders the two accesses, so a plain int
  // is enough.
  int written = -1;
  testing::internal::CaptureStdout();
  // Avoid ASSERT checks from here to the join: they return early, and destroying a thread that was
  // not joined ends the whole program.
  std::thread worker([&] { written = em.write_entity_save(batch); });
  // Waiting here ensures that the change below falls after the write began and not before it.
  writing.wait();
  em.get_as<ItemEntity>(id)->set_quantity(4);  // the loop keeps changing entities
  em.mark_entity_dirty(id);
  // The worker stays blocked in the store until this call, so join would hang if it came first.
  resume.open();
  worker.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(em.is_dirty(id));
  // The finished write records the revision that was copied, not the live one, and this gap makes
  // the next save write the entity again.
  EXPECT_GT(em.get_entity(id)->persist_revision(), em.get_entity(id)->saved_revision());
}

// The removal has already deleted the row, so writing the older copy would bring the entity back
// at the next load. The write must check that the entity still exists, and it counts 0 rows.
TEST(SaveDuringChanges, EntityRemovedDuringASaveIsNotWrittenBack) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  EntitySaveBatch batch = em.prepare_entity_save(false);
  em.remove_entity(id);  // harvested / picked up while the save runs
  EXPECT_EQ(em.write_entity_save(batch), 0);
  EXPECT_EQ(store.rows.count(id), 0u);
}

// Here the copy holds quantity 1 while save_entity has already stored 6 at a newer revision.
// Writing the copy would undo that change, so the batch skips the row, counts 0, and the entity
// stays clean.
TEST(SaveDuringChanges, OlderCopyNeverOverwritesARowStoredMeanwhile) {
  FakeEntityStore store;
  EntityManager em(&store);
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  EntitySaveBatch batch = em.prepare_entity_save(false);
  em.get_as<ItemEntity>(id)->set_quantity(6);
  em.save_entity(id);  // a rule stores the change at once
  EXPECT_EQ(em.write_entity_save(batch), 0);
  EXPECT_EQ(store.rows.at(id).data.get_int("quantity"), 6);
  EXPECT_FALSE(em.is_dirty(id));
}

TEST(LoadEntities, WithoutAVariantFunctionTheGeneratorsSurfaceVariantIsUsed) {
  test::FakeEntityStore store;
  store.raw_rows = {Map{{"entity_id", 1},
                        {"layer_id", 0},
                        {"entity_type", "resource"},
                        {"x", 336.0},
                        {"y", -80.0},
                        {"data", Map{{"resource_type", "rock"}}}}};
  EntityManager em(&store);
  // Leaves variant_for_tile unset, which makes the load fall back to the generator's own function
  // with this seed.
  EntityLoadContext ctx;
  ctx.seed = 99;
  load_quietly(em, ctx);
  // Tile ((336 - 16) / 32, (-80 - 16) / 32) = (10, -3).
  EXPECT_EQ(em.get_as<ResourceNode>(1)->variant_id, surface_variant_id(10, -3, 99));
}

}  // namespace
}  // namespace morevanth

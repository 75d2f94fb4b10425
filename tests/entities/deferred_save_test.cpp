// Deferred writes and a save copied over several steps: the batch written must
// be the registry as it was in the step that finished the copy.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_entity_store.h"
#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"

namespace morevanth {
namespace {

using test::FakeEntityStore;

int write_quietly(EntityManager& em, const EntitySaveBatch& batch) {
  testing::internal::CaptureStdout();
  const int n = em.write_entity_save(batch);
  testing::internal::GetCapturedStdout();
  return n;
}

TEST(DeferredWrites, NothingReachesTheStoreBetweenSaves) {
  FakeEntityStore store;
  EntityManager em(&store);
  em.set_deferred_writes(true);
  const auto kept = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  const auto gone = em.add_entity(std::make_unique<ItemEntity>(5, 5, "resource_stone"));
  write_quietly(em, em.prepare_entity_save(false));
  ASSERT_EQ(store.rows.size(), 2u);

  em.get_as<ItemEntity>(kept)->set_quantity(7);
  em.save_entity(kept);  // only marks it
  em.remove_entity(gone);
  EXPECT_EQ(store.rows.at(kept).data.get_int("quantity"), 1);
  EXPECT_EQ(store.rows.count(gone), 1u);
  EXPECT_EQ(em.pending_delete_count(), 1u);

  const EntitySaveBatch batch = em.prepare_entity_save(false);
  EXPECT_EQ(em.pending_delete_count(), 0u);
  write_quietly(em, batch);
  EXPECT_EQ(store.rows.at(kept).data.get_int("quantity"), 7);
  EXPECT_EQ(store.rows.count(gone), 0u);
}

TEST(DeferredWrites, ARowCopiedBeforeItsEntityWasRemovedIsWrittenThenDeletedByTheNextSave) {
  FakeEntityStore store;
  EntityManager em(&store);
  em.set_deferred_writes(true);
  const auto id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_wood"));
  const EntitySaveBatch first = em.prepare_entity_save(false);
  em.remove_entity(id);  // after the copy: this save still holds the entity
  EXPECT_EQ(write_quietly(em, first), 1);
  EXPECT_EQ(store.rows.count(id), 1u);
  write_quietly(em, em.prepare_entity_save(false));
  EXPECT_EQ(store.rows.count(id), 0u);
}

TEST(SlicedSaveCopy, TheBatchShowsTheStepThatFinishedTheCopy) {
  FakeEntityStore store;
  EntityManager em(&store);
  em.set_deferred_writes(true);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 500; ++i)
    ids.push_back(em.add_entity(std::make_unique<ItemEntity>(i, 0, "resource_wood", 1)));

  EntitySaveCursor cursor = em.begin_entity_save(false);
  int slices = 0;
  while (!em.continue_entity_save(cursor, std::chrono::microseconds(0))) ++slices;
  EXPECT_GT(slices, 1);  // a zero budget still copies a few rows per slice

  // Changes between the copy and the save's instant.
  em.get_as<ItemEntity>(ids[3])->set_quantity(33);
  em.mark_entity_dirty(ids[3]);
  em.remove_entity(ids[4]);
  const auto late = em.add_entity(std::make_unique<ItemEntity>(9, 9, "resource_stone", 2));

  const EntitySaveBatch batch = em.finish_entity_save(std::move(cursor));
  // Changed after the instant: not in this batch.
  em.get_as<ItemEntity>(ids[5])->set_quantity(55);
  em.mark_entity_dirty(ids[5]);

  write_quietly(em, batch);
  EXPECT_EQ(store.rows.at(ids[3]).data.get_int("quantity"), 33);
  EXPECT_EQ(store.rows.count(ids[4]), 0u);
  EXPECT_EQ(store.rows.at(late).data.get_int("quantity"), 2);
  EXPECT_EQ(store.rows.at(ids[5]).data.get_int("quantity"), 1);
  EXPECT_EQ(store.rows.size(), 500u);
  EXPECT_TRUE(em.is_dirty(ids[5]));
  EXPECT_FALSE(em.is_dirty(ids[3]));
}

// Beginning a save takes the whole dirty set at once; nothing it held may be
// forgotten: not a row whose write failed, not a save that never got written.
TEST(SlicedSaveCopy, TakenIdsStayDirtyUntilStoredAndComeBackWhenNotStored) {
  FakeEntityStore store;
  EntityManager em(&store);
  em.set_deferred_writes(true);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 50; ++i)
    ids.push_back(em.add_entity(std::make_unique<ItemEntity>(i, 0, "resource_wood", 1)));

  // A save begun and dropped (its batch never written).
  EntitySaveCursor dropped = em.begin_entity_save(false);
  EXPECT_TRUE(em.is_dirty(ids[0]));
  EXPECT_EQ(em.dirty_count(), 50u);
  static_cast<void>(dropped);

  store.on_save = [failing = ids[7]](std::int64_t id) {
    if (id == failing) throw std::runtime_error("disk full");
  };
  write_quietly(em, em.prepare_entity_save(false));
  EXPECT_EQ(store.rows.size(), 49u);
  EXPECT_TRUE(em.is_dirty(ids[7]));
  EXPECT_FALSE(em.is_dirty(ids[8]));
  EXPECT_EQ(em.dirty_count(), 1u);

  store.on_save = nullptr;
  write_quietly(em, em.prepare_entity_save(false));
  EXPECT_EQ(store.rows.size(), 50u);
  EXPECT_EQ(em.dirty_count(), 0u);
}

}  // namespace
}  // namespace morevanth

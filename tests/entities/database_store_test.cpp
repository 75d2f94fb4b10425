// The registry against the real SQLite world database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "server/database/database.h"
#include "server/entities/database_entity_store.h"
#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/item_entity.h"
#include "server/entities/resource_node.h"

namespace morevanth {
namespace {

// Gives each test its own directory, named after the process id and the test name, so test
// processes running side by side do not share a world.db.
class DatabaseStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("morevanth_entities_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, since old rows would
    // change the counts and ids.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "world.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(DatabaseStoreTest, SavedEntitiesComeBackAfterARestart) {
  std::int64_t node_id = 0, item_id = 0, chest_id = 0, hole_id = 0, gone_id = 0;
  testing::internal::CaptureStdout();
  {
    Database db(path_);
    db.connect();
    DatabaseEntityStore store(db);
    EntityManager em(&store);
    auto node = std::make_unique<ResourceNode>(80, -48, "rock", 4, "frozen_world");
    // Damaged before saving, so the 130 health read back proves that the current value is stored
    // and not the starting one.
    node->take_damage(20);
    node_id = em.add_entity(std::move(node));
    item_id = em.add_entity(std::make_unique<ItemEntity>(5.5, 6.25, "resource_wood", 12));
    auto chest = std::make_unique<FurnitureEntity>(32, 64, "furniture_chest", "N", 1);
    Array slots(CHEST_SLOTS, Value());
    // Only slot 3 is filled. After the reload it must still be slot 3 of 20, so empty slots have
    // to be stored too.
    slots[3] = Map{{"item_id", "resource_stone"}, {"quantity", 7}};
    chest->state.set("slots", slots);
    chest_id = em.add_entity(std::move(chest));
    hole_id = em.add_entity(std::make_unique<Hole>(0, 0, 5, std::nullopt, Value(0.5), 3));
    gone_id = em.add_entity(std::make_unique<ItemEntity>(0, 0, "resource_stone"));
    EXPECT_EQ(em.save_all_entities(false), 5);
    // Removed after its row was written, so the removal has to reach the stored row as well.
    // Otherwise the load below would return 5 entities instead of 4.
    em.remove_entity(gone_id);
    // Commits the saved rows and the removal together.
    db.save_all();
    db.close();
  }
  Database db(path_);
  db.connect();
  DatabaseEntityStore store(db);
  // A new manager on a new connection shares no memory with the first, so whatever it finds came
  // from the file.
  EntityManager em(&store);
  EXPECT_EQ(em.load_entities_from_db(EntityLoadContext{}), 4);
  testing::internal::GetCapturedStdout();

  auto* node = em.get_as<ResourceNode>(node_id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->health, 130.0);
  EXPECT_EQ(node->variant_id, 4);
  EXPECT_EQ(node->biome_id, "frozen_world");
  auto* item = em.get_as<ItemEntity>(item_id);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->quantity(), 12);
  EXPECT_EQ(item->x, 5.5);
  auto* chest = em.get_as<FurnitureEntity>(chest_id);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->layer_id, 1);
  const Array* slots = chest->state.get_array("slots");
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->size(), 20u);
  EXPECT_EQ((*slots)[3].as_map()->get_int("quantity"), 7);
  auto* hole = em.get_as<Hole>(hole_id);
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->dig_progress, 0.5);
  EXPECT_EQ(hole->owner_player_id, 3);
  EXPECT_EQ(em.get_entity(gone_id), nullptr);
  // The removed entity had the highest id, and its row is gone, so that id is handed out again. If
  // the ids were 1 to 5, the largest stored is 4 and the next is 5.
  EXPECT_EQ(em.next_id(), gone_id);  // 1 + the largest id still stored
}

}  // namespace
}  // namespace morevanth

/*
 * Feeds hand-built server messages into a game view and checks both the state it keeps and the
 * outside calls it makes. Each test applies welcome() before its first snapshot, then sends
 * snapshots in a fixed order, because removals, sounds and pick-ups come from the difference
 * between one snapshot and the one before. State is read through s(), recorded calls through
 * effects and requests, and tests that depend on elapsed time add to mono. The last test drives
 * two views side by side, one on full snapshots and one on deltas, and compares their entities.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "view_fixture.h"

namespace morevanth::testing {
namespace {

// The Map comes in by value, so the caller's entity stays as it was and a resource() result can be
// wrapped in place. Progress is a fraction of the whole harvest, not seconds.
Map harvested(Map r, std::int64_t harvester, double progress) {
  r.set("being_harvested", true);
  r.set("harvester_id", harvester);
  r.set("harvest_progress", progress);
  return r;
}

TEST(GameViewState, PartitionsEntitiesAndAppliesTheLocalPlayer) {
  ViewFixture f;
  f.apply(welcome());
  Map me = player(7, 10.0, 20.0);
  me.set("health", 55.0);
  me.set("radiation", 40);
  me.set("cold", 500);
  me.set("harvesting_target", 300);
  me.set("move_ack", 12);
  // Six entries are well formed and five must be skipped without losing the rest: id 0, a type
  // given as text, a NaN coordinate, a coordinate of 1e12, and a bare number where a map belongs.
  // That is why the entity count below is 6 and not 11.
  f.apply(state_update(Array{me, player(8, 50, 50), resource(300, 0, 0), item(400, 5, 5),
                             Map{{"id", 500}, {"type", 6}, {"x", 1.0}, {"y", 1.0}},
                             Map{{"id", 600}, {"type", 7}, {"x", 1.0}, {"y", 1.0}},
                             Map{{"id", 0}, {"type", 5}}, Map{{"id", 700}, {"type", "5"}},
                             Map{{"id", 701}, {"type", 5}, {"x", std::numeric_limits<double>::quiet_NaN()}},
                             Map{{"id", 702}, {"type", 5}, {"x", 1e12}}, Value(3)},
                       1500.0, 99));
  const auto& w = f.s().world;
  EXPECT_EQ(w.entities.size(), 6u);
  EXPECT_EQ(w.resource_entities.size(), 1u);
  EXPECT_EQ(w.item_entities.size(), 1u);
  EXPECT_EQ(w.hole_entities.size(), 1u);
  EXPECT_EQ(w.furniture_entities.size(), 1u);
  // The time is not stored as sent: 1500 goes in and 60 is kept, which fits a wrap at 1440.
  EXPECT_EQ(f.s().player.game_time, 60.0);
  EXPECT_EQ(f.s().reconciliation.last_state_seq, 99);
  EXPECT_EQ(f.s().reconciliation.server_x, 10.0);
  EXPECT_EQ(f.s().reconciliation.server_move_ack, 12);
  EXPECT_EQ(f.s().player.health, 55.0);
  EXPECT_EQ(f.s().player.radiation_target, 40.0);
  // Cold was sent as 500 and is capped at 100, while the radiation of 40 passes through unchanged.
  EXPECT_EQ(f.s().player.cold_target, 100.0);
  EXPECT_EQ(w.last_harvesting_target, 300);
  EXPECT_EQ(f.effects.count("update_geiger"), 1u);
  // Resource 300 lies at 0,0, about 14.1 from the point 10,10, and is still returned for a reach
  // of 10. Callers therefore can't treat the reach as an exact straight-line limit.
  EXPECT_EQ(f.view.nearby_resource_ids(10, 10, 10), (std::vector<std::int64_t>{300}));
  EXPECT_TRUE(f.view.nearby_resource_ids(5000, 5000, 10).empty());
}

TEST(GameViewState, PlayersUpdateKeepsOnlyListedRemotePlayersAndCountsStuckTicks) {
  ViewFixture f;
  f.apply(welcome());
  // This snapshot puts player 9 in place to be dropped later, and gives player 7 the position that
  // the first players_update is compared with. Without that earlier position the three updates
  // could not yield three stuck ticks.
  f.apply(state_update(Array{player(7, 0, 0), player(8, 1, 1), player(9, 2, 2), resource(300, 0, 0)}));
  f.s().player.vx = 200.0;
  // The server has applied the move that started this walk and still walks it.
  f.s().reconciliation.velocity_start_seq = 4;
  // A tick counts as stuck here with the local velocity set, the server reporting the same
  // velocity, and move_ack (4) having reached velocity_start_seq (4), while the position stays at
  // 0,0.
  Map walking = player(7, 0, 0);
  walking.set("vx", 200.0);
  walking.set("move_ack", 4);
  for (int i = 0; i < 3; ++i) {
    f.apply(Map{{"type", "players_update"}, {"players", Array{walking, player(8, 3, 3)}}});
  }
  const auto& w = f.s().world;
  EXPECT_TRUE(w.entities.contains(7));
  EXPECT_TRUE(w.entities.contains(8));
  EXPECT_FALSE(w.entities.contains(9));
  EXPECT_TRUE(w.entities.contains(300));
  EXPECT_EQ(w.entities.at(8)->get_number("x"), 3.0);
  EXPECT_EQ(f.s().reconciliation.server_stuck_ticks, 3);  // each unmoved snapshot while pushing
  // Moving from x 0 to x 5 clears the count at once instead of lowering it by one.
  f.apply(Map{{"type", "players_update"}, {"players", Array{player(7, 5, 0)}}});
  EXPECT_EQ(f.s().reconciliation.server_stuck_ticks, 0);
  // A players value that is not an array must not be taken for an empty list, which would empty
  // the player set.
  f.apply(Map{{"type", "players_update"}, {"players", "nope"}});
  EXPECT_TRUE(w.entities.contains(7));
}

TEST(GameViewState, RemoteHarvestHitsAndBrokenResources) {
  ViewFixture f;
  f.apply(welcome());
  f.apply(state_update(Array{player(7, 0, 0), player(8, 40, 0), harvested(resource(300, 50, 0), 8, 0.1)}));
  // The first sight of a harvest already under way counts as a hit, so sound and swing start
  // without waiting for the next step.
  EXPECT_EQ(f.effects.count("play_harvest_sound tree 50 0"), 1u);
  EXPECT_EQ(f.effects.count("play_remote_action 8 throw_object false"), 1u);
  // The same step: no new hit. The next step (3 s harvest, 0.7 s period): one more.
  f.apply(state_update(Array{player(7, 0, 0), player(8, 40, 0), harvested(resource(300, 50, 0), 8, 0.15)}));
  EXPECT_EQ(f.effects.count("play_harvest_sound"), 1u);
  // Steps are whole periods of elapsed harvest time: 0.1 x 3 s = 0.3 s and 0.15 x 3 s = 0.45 s
  // both fall in step 0, while 0.3 x 3 s = 0.9 s is past 0.7 s and so in step 1.
  f.apply(state_update(Array{player(7, 0, 0), player(8, 40, 0), harvested(resource(300, 50, 0), 8, 0.3)}));
  EXPECT_EQ(f.effects.count("play_harvest_sound"), 2u);
  // The node breaks: one completion effect at its last position, the remote pickup and the sound.
  f.apply(state_update(Array{player(7, 0, 0), player(8, 40, 0)}));
  ASSERT_EQ(f.s().feedback.harvest_complete_fx.size(), 1u);
  EXPECT_EQ(f.s().feedback.harvest_complete_fx[0].x, 50.0);
  EXPECT_EQ(f.effects.count("play_remote_action 8 picking_up"), 1u);
  EXPECT_EQ(f.effects.count("play_harvest_complete_sound tree 50 0 attenuated"), 1u);
  EXPECT_EQ(f.effects.count("remove_resource_sprite"), 0u);  // it never had a sprite
}

TEST(GameViewState, ItemsPickedUpByANearbyRemotePlayerAnimateThatPlayer) {
  ViewFixture f;
  f.apply(welcome());
  f.apply(state_update(
      Array{player(7, 500, 0), player(8, 0, 0), player(9, 300, 0), item(400, 90, 0), item(401, 200, 0)}));
  f.apply(state_update(Array{player(7, 500, 0), player(8, 0, 0), player(9, 300, 0)}));
  // 400 is 90 px from player 8; 401 is nearest to 9 but 100 px away.
  EXPECT_EQ(f.effects.with_prefix("play_remote_action"),
            (std::vector<std::string>{"play_remote_action 8 picking_up false"}));
}

TEST(GameViewState, ResourceSpritesAreQueuedOnceAndDroppedWhenTheNodeGoes) {
  ViewFixture f;
  f.effects.resource_textures.insert({"tree", 1});
  f.apply(welcome());
  Map no_variant = resource(302, 0, 0);
  no_variant.erase("variant_id");
  f.apply(state_update(Array{player(7, 0, 0), resource(300, 0, 0), resource(301, 0, 0, "rock"), no_variant}));
  // Only the tree with variant 1 has a texture registered. The rock has no texture and 302 has no
  // variant to look one up by, so neither may enter the queue.
  EXPECT_EQ(f.s().resource_sprites.build_queue, (std::deque<std::int64_t>{300}));
  f.s().resource_sprites.resource_sprites.insert(300);  // the drawing side built it
  f.apply(state_update(Array{player(7, 0, 0)}));
  EXPECT_EQ(f.effects.count("remove_resource_sprite 300"), 1u);
  EXPECT_TRUE(f.s().resource_sprites.resource_sprites.empty());
}

TEST(GameViewLayers, ALayerChangeInAStateSnapshotPlaysNothingForTheOldLayer) {
  ViewFixture f;
  f.apply(welcome());
  f.apply(Map{{"type", "chunk_data"}, {"chunks", Map{{"0,0", Map{{"tiles", Array(256, Value(1))}}}}}});
  f.effects.resource_textures.insert({"tree", 1});
  f.apply(state_update(Array{player(7, 0, 0), player(8, 30, 0), harvested(resource(300, 10, 0), 8, 0.5),
                             resource(301, 20, 0), item(400, 25, 0)}));
  f.s().resource_sprites.resource_sprites.insert(301);
  // Both logs are emptied here so that the counts below cover the layer change alone and not the
  // surface setup, which already played a harvest hit.
  f.effects.calls.clear();
  f.requests.chunk_requests.clear();

  // Underground: everything of the surface is gone from this snapshot.
  Map me = player(7, 0, 0, 1);
  me.set("radiation", 0);
  f.apply(state_update(Array{me, player(9, 5, 5, 1)}));
  EXPECT_EQ(f.s().connection.layer(), 1);
  EXPECT_TRUE(f.s().feedback.harvest_complete_fx.empty());
  EXPECT_EQ(f.effects.count("play_harvest_complete_sound"), 0u);
  EXPECT_EQ(f.effects.count("play_remote_action"), 0u);
  EXPECT_EQ(f.effects.count("remove_remote_visuals 8"), 1u);
  EXPECT_EQ(f.effects.count("remove_resource_sprite 301"), 1u);
  EXPECT_EQ(f.effects.count("release_chunk_batch 0 0 0"), 1u);
  EXPECT_TRUE(f.s().chunks.loaded_chunks.empty());
  EXPECT_TRUE(f.s().chunks.chunk_tile_build_queue.empty());
  // The snapshot says radiation 0, yet the target becomes 30: on layer 1 the sent value is not
  // used as it stands.
  EXPECT_EQ(f.s().player.radiation_target, 30.0);
  EXPECT_EQ(f.s().player.cold_target, 30.0);
  // This tree has an underground folder of its own in the assets.
  EXPECT_EQ(f.view.resolve_biome_assets_id(), "toxic_wasteland_underground");
  EXPECT_EQ(f.effects.count("preload_biome_terrain toxic_wasteland_underground"), 1u);
  // Surface chunks arriving late are dropped; the next pass asks for the underground.
  f.apply(Map{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", Map{{"0,0", Map{{"tiles", Array{1}}}}}}});
  EXPECT_TRUE(f.s().chunks.loaded_chunks.empty());
  // One second has now passed since the layer change, which still lies inside the 1.25 s quiet
  // period checked further down.
  f.mono += 1.0;
  f.view.manage_chunks();
  ASSERT_EQ(f.requests.chunk_requests.size(), 1u);
  EXPECT_EQ(f.requests.chunk_requests[0].layer_id, 1);

  // Within 1.25 s a vanishing node still plays nothing; after it, it does.
  f.apply(state_update(Array{me, resource(310, 0, 0, "rock", 1)}));
  f.apply(state_update(Array{me}));
  EXPECT_TRUE(f.s().feedback.harvest_complete_fx.empty());
  // This brings the time since the layer change to 1.0 + 2.0 = 3.0 s, past the quiet period. A new
  // node, 311, is needed because 310 has already vanished.
  f.mono += 2.0;
  f.apply(state_update(Array{me, resource(311, 0, 0, "rock", 1)}));
  f.apply(state_update(Array{me}));
  EXPECT_EQ(f.s().feedback.harvest_complete_fx.size(), 1u);
}

// The compact stream: a delta client ends every step with the entity set a full
// snapshot client has, over a scripted session of spawns, changes, removals and
// a layer change and back.
TEST(GameViewDelta, DeltaStreamMirrorsTheSameEntitiesAsFullSnapshots) {
  ViewFixture full, delta;
  full.apply(welcome());
  delta.apply(welcome());
  // The fixed seed makes the session repeatable with a given standard library, so a failing step
  // number can be reproduced.
  std::mt19937 rng(7);
  std::map<std::int64_t, Map> world;  // the server's view of what the receiver sees
  std::map<std::int64_t, Map> sent;   // what the delta receiver was last sent
  std::int64_t layer = 0;
  std::int64_t next_id = 100;
  world[7] = player(7, 0, 0);
  auto step = [&](int n, bool layer_switch) {
    if (layer_switch) {
      layer = 1 - layer;
      world.clear();
      world[7] = player(7, 0, 0, layer);
    }
    std::uniform_int_distribution<int> op(0, 3);
    for (int i = 0; i < 4; ++i) {
      switch (op(rng)) {
        case 0:
          world[next_id] = resource(next_id, n, i, "tree", layer);
          ++next_id;
          break;
        case 1:
          // The map is ordered by id and new nodes count up from 100, so the last entry is the
          // newest node and player 7 stays first. The size check keeps the player from being
          // erased.
          if (world.size() > 1) world.erase(std::prev(world.end())->first);
          break;
        case 2:
          world[7].set("x", static_cast<double>(n));
          break;
        default:
          if (world.size() > 1) std::next(world.begin())->second.set("health", n);
      }
    }
    Array entities, upsert, remove;
    for (const auto& [id, e] : world) {
      entities.emplace_back(e);
      auto it = sent.find(id);
      // The delta is built from the end result of the step, not from its operations: a node
      // spawned and erased within one step appears in neither list. On a layer switch every entity
      // is sent, changed or not.
      if (layer_switch || it == sent.end() || !(it->second == e)) upsert.emplace_back(e);
    }
    for (const auto& [id, e] : sent) {
      if (!world.contains(id)) remove.emplace_back(id);
    }
    // Updated even when the delta below is only queued, so each delta builds on the one before it
    // and merging must keep their order.
    sent = world;
    full.apply(state_update(entities, 400.0 + n, n));
    Map d{{"type", "state_delta"},
          {"game_time", 400.0 + n},
          {"state_seq", n},
          {"upsert", upsert},
          {"remove", remove}};
    if (layer_switch) d.set("full", true);
    // Three of every four deltas go through the hand-off and are merged there
    // before one drain; the fourth is applied at once.
    if (n % 4 == 1) {
      // The queue is empty at this point, because the step before drained it; otherwise this delta
      // would overtake older ones. After steps 2 and 3 of each four the delta view lags behind, so
      // the comparison is skipped there.
      delta.apply(std::move(d));
    } else {
      delta.view.on_network_message(std::move(d));
      if (n % 4 == 0) delta.view.drain_network_messages();
    }
    if (n % 4 == 0 || n % 4 == 1) {
      std::map<std::int64_t, Map> a, b;
      // Entities are held through pointers, so they are copied out to compare field values and not
      // addresses.
      for (const auto& [id, e] : full.s().world.entities) a[id] = *e;
      for (const auto& [id, e] : delta.s().world.entities) b[id] = *e;
      EXPECT_EQ(a, b) << "step " << n;
      EXPECT_EQ(full.s().world.resource_entities.size(), delta.s().world.resource_entities.size());
      EXPECT_EQ(full.s().connection.layer(), delta.s().connection.layer());
    }
  };
  // The switches take both routes: step 40 is the last of a merged batch, step 81 is applied at
  // once. Step 120 ends on a drain, so the final state is compared too.
  for (int n = 1; n <= 120; ++n) step(n, n == 40 || n == 81);
  EXPECT_EQ(full.s().connection.layer(), 0);
  // Guards against a session that hardly spawns anything: more than 50 nodes must have been
  // created.
  EXPECT_GT(next_id, 150);
}

}  // namespace
}  // namespace morevanth::testing

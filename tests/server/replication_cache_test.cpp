// Snapshots kept between replication passes must always equal what a fresh
// build would give: the players' maps refreshed in place, and the encodings
// reused only while an entity's snapshot is unchanged.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "server/net/udp_send_queue.h"
#include "server/replication/player_snapshots.h"
#include "server/replication/signatures.h"
#include "server/replication/snapshot_encodings.h"
#include "shared/protocol.h"

namespace morevanth {
namespace {

// What a pass used to build from scratch for one player.
PlayerSnapshot fresh_snapshot(const Player& p, double now) {
  PlayerSnapshot out;
  out.own = p.to_dict();
  out.pub = out.own;
  out.pub.erase("harvesting_target");
  out.pub.erase("harvest_progress");
  if (p.last_move_seq) {
    out.own.set("move_ack", *p.last_move_seq);
    if (p.last_move_time) {
      out.own.set("move_age_ms",
                  static_cast<std::int64_t>(std::max(0.0, (now - *p.last_move_time) * 1000.0)));
    }
  }
  return out;
}

TEST(PlayerSnapshots, RefreshedInPlaceTheyEncodeAsAFreshBuildThroughEveryChange) {
  EntityManager entities;
  const auto a = entities.add_entity(std::make_unique<Player>(10.0, 20.0, "alice"));
  const auto b = entities.add_entity(std::make_unique<Player>(5000.0, 20.0, "bob"));
  Player& pa = *entities.get_as<Player>(a);
  Player& pb = *entities.get_as<Player>(b);
  PlayerSnapshots snaps;
  // Each step changes the players the way the rules do between passes.
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] {
        pa.x = 11.5;
        pa.harvesting_target = 77;
        pa.harvest_progress = 0.25;
        pa.last_move_seq = 4;
      },
      [&] { pa.last_move_time = 99.0; },
      [&] {
        pa.facing_direction = "north_east";
        pa.harvesting_target.reset();
        pa.last_move_time.reset();
        pb.is_dead = true;
        pb.username = "a_rather_long_player_name";
      },
      [&] { pa.last_move_seq.reset(); },
      [&] {
        pa.last_move_seq = 5;
        pa.last_move_time = 100.0;
      },
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    snaps.refresh(entities, 100.5);
    for (const Player* p : {&pa, &pb}) {
      const PlayerSnapshot expected = fresh_snapshot(*p, 100.5);
      EXPECT_EQ(Protocol::pack(snaps.own_of(p->id)), Protocol::pack(expected.own)) << "step " << i;
      // Asked for every other refresh only: a public snapshot skipped for a
      // while must still come back current.
      if (i % 2 == 1) {
        EXPECT_EQ(Protocol::pack(snaps.public_of(p->id)), Protocol::pack(expected.pub)) << "step " << i;
      }
    }
  }
  std::vector<const Map*> list;
  snaps.list_for(entities, pa, 1536.0, list);
  ASSERT_EQ(list.size(), 1u);  // bob is out of range
  EXPECT_EQ(list[0], &snaps.own_of(a));
  pb.x = 1500.0;
  list.clear();
  snaps.list_for(entities, pb, 1536.0, list);
  EXPECT_EQ(list, (std::vector<const Map*>{&snaps.public_of(a), &snaps.own_of(b)}));

  // Players are listed where the refresh found them; a player that came after
  // it has no snapshot to list yet.
  pa.x = 5000.0;
  list.clear();
  snaps.list_for(entities, pb, 1536.0, list);
  EXPECT_EQ(list, (std::vector<const Map*>{&snaps.public_of(a), &snaps.own_of(b)}));
  const auto c = entities.add_entity(std::make_unique<Player>(10.0, 20.0, "carol"));
  EXPECT_THROW(snaps.list_for(entities, *entities.get_as<Player>(c), 1536.0, list), std::out_of_range);

  entities.remove_entity(b);
  snaps.refresh(entities, 101.0);
  EXPECT_THROW(snaps.own_of(b), std::out_of_range);
}

TEST(SnapshotEncodings, ReusedWhileUnchangedAndRedoneOnEveryKindOfChange) {
  EntityManager entities;
  const auto id = entities.add_entity(std::make_unique<ResourceNode>(64.0, 64.0, "rock"));
  auto& node = *entities.get_as<ResourceNode>(id);
  SnapshotEncodings cache;
  auto check = [&](const char* what) {
    cache.end_pass();  // entities change between passes, never during one
    const EncodedSnapshot& form = cache.of(node);
    EXPECT_EQ(*form.packed, Protocol::pack(node.to_dict())) << what;
    EXPECT_EQ(form.state_sig, state_signature_entry(node.to_dict())) << what;
    return form.packed;
  };
  const auto first = check("first");
  EXPECT_EQ(check("unchanged"), first);  // the same bytes, not a new encoding
  node.health -= 1;                      // shown through the cached map, no revision bump
  const auto hit = check("health");
  EXPECT_NE(hit, first);
  node.x += 32.0;
  const auto moved = check("moved");
  EXPECT_NE(moved, hit);
  node.mark_dirty();
  const auto dirty = check("marked dirty");
  EXPECT_NE(dirty, moved);

  // Every receiver of one pass is given the encoding the first one was given,
  // without a check: a change shows from the next pass on.
  node.health -= 1;
  EXPECT_EQ(&cache.of(node), &cache.of(node));
  EXPECT_EQ(cache.of(node).packed, dirty);
  EXPECT_NE(check("next pass"), dirty);

  // A removed entity's encoding is let go after enough passes without it.
  for (int i = 0; i < 600; ++i) cache.end_pass(8);
  EXPECT_EQ(cache.size(), 0u);

  // The freed slot goes to the next entity asked for; the one that held it
  // before still names it, and gets its own encoding, not the newcomer's.
  const std::uint32_t freed = node.encoding_slot;
  const auto other_id = entities.add_entity(std::make_unique<ResourceNode>(900.0, 64.0, "tree"));
  auto& other = *entities.get_as<ResourceNode>(other_id);
  EXPECT_EQ(*cache.of(other).packed, Protocol::pack(other.to_dict()));
  EXPECT_EQ(other.encoding_slot, freed);
  EXPECT_EQ(node.encoding_slot, freed);
  check("after its slot was taken");
  EXPECT_NE(node.encoding_slot, freed);
  EXPECT_EQ(*cache.of(other).packed, Protocol::pack(other.to_dict()));
  EXPECT_EQ(cache.size(), 2u);

  // An entity of another registry can carry the same id and a slot number of
  // this cache: its own snapshot is what comes back.
  EntityManager elsewhere;
  const auto twin_id = elsewhere.add_entity(std::make_unique<ResourceNode>(64.0, 4000.0, "tree"));
  auto& twin = *elsewhere.get_as<ResourceNode>(twin_id);
  twin.id = node.id;
  twin.encoding_slot = node.encoding_slot;
  EXPECT_EQ(*cache.of(twin).packed, Protocol::pack(twin.to_dict()));
  EXPECT_NE(*cache.of(twin).packed, Protocol::pack(node.to_dict()));
}

// A receiver's whole list at once: in list order, each one the entity's own
// current encoding, also for entities listed twice, new to the cache, or
// changed since the last pass.
TEST(SnapshotEncodings, ListLookupMatchesOneByOne) {
  EntityManager entities;
  std::vector<Entity*> nodes;
  for (int i = 0; i < 40; ++i) {
    const auto id = entities.add_entity(
        std::make_unique<ResourceNode>(64.0 * i, 32.0 * (i % 5), i % 3 != 0 ? "tree" : "rock"));
    nodes.push_back(entities.get_entity(id));
  }
  SnapshotEncodings cache;
  std::vector<Entity*> list;
  std::vector<const EncodedSnapshot*> out;
  auto check_pass = [&](const char* what) {
    out.assign(1, nullptr);  // appended after what is there
    cache.of_each(list, out);
    ASSERT_EQ(out.size(), list.size() + 1) << what;
    EXPECT_EQ(out[0], nullptr) << what;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(out[i + 1], &cache.of(*list[i])) << what << " " << i;
      EXPECT_EQ(*out[i + 1]->packed, Protocol::pack(list[i]->to_dict())) << what << " " << i;
    }
    cache.end_pass();
  };
  // The first half only: the other half is new to the cache later.
  list.assign(nodes.begin(), nodes.begin() + 20);
  list.push_back(nodes[3]);
  check_pass("first");
  list = nodes;
  std::swap(list[0], list[39]);
  list.insert(list.begin() + 10, nodes[25]);
  static_cast<ResourceNode*>(nodes[7])->health -= 2;
  static_cast<ResourceNode*>(nodes[30])->health -= 1;
  nodes[12]->x += 16.0;
  check_pass("changed, and new ones");
}

TEST(UdpSendQueue, SendsEverythingInOrderAndRefusesOnceStopped) {
  const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  int size = 1 << 20;
  ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(receiver, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  sockaddr_storage to{};
  std::memcpy(&to, &addr, sizeof addr);
  {
    UdpSendQueue queue;
    queue.start(sender);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(queue.post(to, sizeof addr, "datagram " + std::to_string(i)));
    queue.stop();  // sends what is queued first
    EXPECT_FALSE(queue.post(to, sizeof addr, "late"));
    EXPECT_EQ(queue.datagrams_dropped(), 0u);
  }
  char buffer[64];
  for (int i = 0; i < 300; ++i) {
    const ssize_t n = ::recv(receiver, buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_GT(n, 0) << i;
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "datagram " + std::to_string(i));
  }
  EXPECT_LT(::recv(receiver, buffer, sizeof buffer, MSG_DONTWAIT), 0);
  ::close(receiver);
  ::close(sender);
}

}  // namespace
}  // namespace morevanth

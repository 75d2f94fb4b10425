// Encoded snapshots of entities, kept between replication passes. Most entities
// near a player (resource nodes, furniture, dropped items) do not change from
// one pass to the next; their MessagePack bytes and change-digest entry are made
// once and reused until the entity's snapshot changes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace morevanth {

class Entity;
class Map;

// One snapshot's encoding and its part of the state_update digest. The bytes
// are shared so that a pass can hand them to a worker while the cache moves on.
struct EncodedSnapshot {
  std::shared_ptr<const std::string> packed;
  std::string state_sig;
  // A pass numbers the distinct snapshots it sends; these say which pass last
  // gave this one its number, so a lookup costs no hashing.
  mutable std::uint64_t numbered_in = 0;
  mutable std::uint32_t number = 0;
};

class SnapshotEncodings {
 public:
  // The current encoding of the entity's snapshot (calls to_dict() on the
  // first request of a pass). The reference stays valid until end_pass().
  // Entities do not change during a pass: a later request in the same pass is
  // answered with the first one's encoding, unchecked.
  const EncodedSnapshot& of(const Entity& entity);

  // of() for each entity in turn, appended to `out`: what a receiver's list
  // needs, faster than one call at a time.
  void of_each(const std::vector<Entity*>& entities, std::vector<const EncodedSnapshot*>& out);

  // Ends a pass: entries not asked for during the last `keep_passes` passes
  // (entities removed or far from every player) are dropped now and then.
  void end_pass(std::uint64_t keep_passes = 64);

  std::size_t size() const { return live_; }

 private:
  // Entries sit in slots that the entity names (Entity::encoding_slot): a pass
  // asks for thousands of them, and a slot is found without hashing, next to
  // the entity's own fields. A deque keeps entries in place as it grows.
  // What a lookup reads comes first, and an entry starts a cache line: a
  // lookup that hits reads one line.
  struct alignas(64) Entry {
    // The entity and its id: an address reused by a later entity, or an entity
    // of another registry with the same id, does not match both.
    const Entity* entity = nullptr;
    std::int64_t entity_id = 0;
    std::uint64_t used_pass = 0;
    std::uint64_t generation = 0;
    bool used = false;
    EncodedSnapshot form;
  };
  Entry& slot_for(const Entity& entity);

  std::deque<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::uint64_t pass_ = 0;
};

// Encoding and digest entry of a map built for one pass (players' snapshots).
EncodedSnapshot encode_snapshot(const Map& m);
// The same with the bytes in the compact player form (its digest entry is the full form's).
EncodedSnapshot encode_compact_player(const Map& m);

}  // namespace morevanth

#include "server/replication/snapshot_encodings.h"

#include "server/entities/entity.h"
#include "server/replication/signatures.h"
#include "shared/compact_players.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

constexpr std::uint64_t PRUNE_EVERY_PASSES = 256;

}  // namespace

EncodedSnapshot encode_snapshot(const Map& m) {
  return EncodedSnapshot{std::make_shared<const std::string>(Protocol::pack(m)), state_signature_entry(m)};
}

EncodedSnapshot encode_compact_player(const Map& m) {
  std::string bytes;
  pack_compact_player(bytes, m);
  return EncodedSnapshot{std::make_shared<const std::string>(std::move(bytes)), state_signature_entry(m)};
}

SnapshotEncodings::Entry& SnapshotEncodings::slot_for(const Entity& entity) {
  const std::uint32_t hint = entity.encoding_slot;
  if (hint < entries_.size()) {
    Entry& entry = entries_[hint];
    if (entry.used && entry.entity == &entity && entry.entity_id == entity.id) return entry;
  }
  std::uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  Entry& entry = entries_[slot];
  entry = Entry{};
  entry.entity = &entity;
  entry.entity_id = entity.id;
  entry.used = true;
  entity.encoding_slot = slot;
  ++live_;
  return entry;
}

const EncodedSnapshot& SnapshotEncodings::of(const Entity& entity) {
  Entry& entry = slot_for(entity);
  // Nothing changes entities during a pass: one check per entity and pass
  // serves every receiver that lists it (in a crowd, every receiver).
  if (entry.used_pass == pass_ && entry.form.packed) return entry.form;
  entry.used_pass = pass_;
  const Map& m = entity.to_dict();
  const std::uint64_t generation = entity.snapshot_generation();
  if (!entry.form.packed || entry.generation != generation) {
    entry.form = encode_snapshot(m);
    entry.generation = generation;
  }
  return entry.form;
}

void SnapshotEncodings::of_each(const std::vector<Entity*>& entities,
                                std::vector<const EncodedSnapshot*>& out) {
  // Entities and their entries lie all over the heap, and a lookup mostly
  // waits for memory: the entity is fetched a few places ahead, then its entry
  // once the entity (naming the slot) has arrived, so the fetches overlap.
  // The check of a snapshot reads the first few lines of the entity (see
  // ResourceNode); fetching past the end of a smaller one does no harm.
  constexpr std::size_t ENTITY_AHEAD = 8;
  constexpr std::size_t ENTRY_AHEAD = 4;
  constexpr std::size_t ENTITY_LINES = 4;
  const std::size_t n = entities.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + ENTITY_AHEAD < n) {
      const char* e = reinterpret_cast<const char*>(entities[i + ENTITY_AHEAD]);
      for (std::size_t line = 0; line < ENTITY_LINES; ++line) __builtin_prefetch(e + 64 * line);
    }
    if (i + ENTRY_AHEAD < n) {
      const std::uint32_t hint = entities[i + ENTRY_AHEAD]->encoding_slot;
      if (hint < entries_.size()) __builtin_prefetch(&entries_[hint]);
    }
    out.push_back(&of(*entities[i]));
  }
}

void SnapshotEncodings::end_pass(std::uint64_t keep_passes) {
  ++pass_;
  if (pass_ % PRUNE_EVERY_PASSES != 0) return;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (!entry.used || pass_ - entry.used_pass <= keep_passes) continue;
    entry = Entry{};
    free_.push_back(static_cast<std::uint32_t>(i));
    --live_;
  }
}

}  // namespace morevanth

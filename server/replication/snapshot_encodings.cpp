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

const EncodedSnapshot& SnapshotEncodings::of(const Entity& entity) {
  const Map& m = entity.to_dict();
  const std::uint64_t generation = entity.snapshot_generation();
  Entry& entry = entries_[entity.id];
  entry.used_pass = pass_;
  if (!entry.form.packed || entry.generation != generation) {
    entry.form = encode_snapshot(m);
    entry.generation = generation;
  }
  return entry.form;
}

void SnapshotEncodings::end_pass(std::uint64_t keep_passes) {
  ++pass_;
  if (pass_ % PRUNE_EVERY_PASSES != 0) return;
  std::erase_if(entries_, [&](const auto& item) { return pass_ - item.second.used_pass > keep_passes; });
}

}  // namespace morevanth

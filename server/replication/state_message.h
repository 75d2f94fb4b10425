// The state message of one receiver in one pass: `state_update` with the whole
// list, or for a connection that asked for `state_delta` only what changed
// since its last message. The state pass decides on the loop thread which
// entries go in (choose_state_entries) and puts the bytes together on a worker
// (assemble_state_message) from encodings shared by every receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/replication/state_delta.h"

namespace morevanth {

struct StateMessageForm {
  bool delta = false;
  bool full = false;                  // delta only: the entries are the whole list
  std::vector<std::int64_t> removes;  // delta only
};

// The list positions that go into the receiver's message, and its form. With
// `delta` (the receiver's memory; null for state_update) the memory is
// brought up to date as if the message had been sent.
void choose_state_entries(StateDeltaMemory* delta, int layer, const std::vector<std::int64_t>& ids,
                          const std::vector<const Encoding*>& encodings, std::vector<std::size_t>& positions,
                          StateMessageForm& form);

// `state_update` {type, entities, game_time, state_seq}, or
// `state_delta` {type, upsert, remove, game_time, state_seq[, full: true]},
// with `entries` the encoded snapshots in order.
std::string assemble_state_message(const StateMessageForm& form,
                                   const std::vector<const std::string*>& entries, double game_time,
                                   std::int64_t state_seq);

}  // namespace morevanth
